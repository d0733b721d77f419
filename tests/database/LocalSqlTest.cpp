#include "database/LocalSql.h"

#include "database/DatabaseError.h"

#include <gtest/gtest.h>

namespace relata {
namespace {

TEST(LocalSql, TranslatesForEachBackend)
{
    struct Case {
        const char* name;
        const char* local;
        const char* sqlite;
        const char* postgres;
    };
    const Case cases[] = {
        {"string constant", R"(where ativo<>"Inativo")", "where ativo<>'Inativo'", "where ativo<>'Inativo'"},
        {"quotes inside constants", R"(x = "O""Brien's" or y = 'it''s')", "x = 'O\"Brien''s' or y = 'it''s'",
         "x = 'O\"Brien''s' or y = 'it''s'"},
        {"null placement in every order item", "select a from t\norder by ag.descricao, ap.nome",
         "select a from t\norder by ag.descricao, ap.nome",
         "select a from t\norder by ag.descricao nulls first, ap.nome nulls first"},
        {"descending puts nulls last", "select a from t order by a desc , b ",
         "select a from t order by a desc , b ", "select a from t order by a desc nulls last , b nulls first "},
        {"explicit placement is kept", "select a from t order by a nulls last", "select a from t order by a nulls last",
         "select a from t order by a nulls last"},
        {"order by inside parentheses is left alone", "select (select max(x) from u order by x) from t",
         "select (select max(x) from u order by x) from t", "select (select max(x) from u order by x) from t"},
        {"order list ends before limit", "select a from t order by a limit 3", "select a from t order by a limit 3",
         "select a from t order by a nulls first limit 3"},
        {"words inside constants are not keywords", R"(select "order by" from t)", "select 'order by' from t",
         "select 'order by' from t"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(translateLocalSql(QString::fromUtf8(c.local), DatabaseDriver::Sqlite).toStdString(), c.sqlite)
            << c.name;
        EXPECT_EQ(translateLocalSql(QString::fromUtf8(c.local), DatabaseDriver::Postgres).toStdString(), c.postgres)
            << c.name;
    }
}

TEST(LocalSql, CountingStatementLeavesOutOnlyTheTopLevelOrder)
{
    struct Case {
        const char* name;
        const char* local;
        const char* counting;
    };
    const Case cases[] = {
        {"the program's query", "select a from t\nwhere ativo<>\"Inativo\"\norder by ag.descricao, ap.nome",
         "select a from t\nwhere ativo<>'Inativo'\n"},
        {"no order", "select a from t", "select a from t"},
        {"limit and offset stay", "select a from t order by a desc, (b) limit 3 offset 1",
         "select a from t limit 3 offset 1"},
        {"order inside parentheses stays", "select (select max(x) from u order by x) from t",
         "select (select max(x) from u order by x) from t"},
        {"words inside constants are not keywords", R"(select "order by" from t)", "select 'order by' from t"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(translateLocalSqlForCount(QString::fromUtf8(c.local)).toStdString(), c.counting) << c.name;
    EXPECT_THROW(translateLocalSqlForCount(u"where a = \"Inativo order by a"), EngineError);
}

TEST(LocalSql, UnclosedConstantIsAnError)
{
    EXPECT_THROW(translateLocalSql(u"where a = \"Inativo", DatabaseDriver::Sqlite), EngineError);
    EXPECT_THROW(translateLocalSql(u"where a = 'x", DatabaseDriver::Postgres), EngineError);
}

} // namespace
} // namespace relata

#include "database/Database.h"

#include "core/Cp1252.h"
#include "database/CleanText.h"
#include "database/SqlCursor.h"
#include "tests/support/SqliteFixture.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace relata {
namespace {

// Rows read straight from SQLite must be the values Qt's driver gives for the
// same rows, texts SQLite reads in its own way (malformed UTF-8) included;
// their quick Windows-1252 texts are those values' texts cleaned.
TEST(SqliteRows, ValuesAreTheOnesQtReads)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath("valores.db");
    testing::writeSqliteDatabase(
        file, {"create table v (n integer, a)",
               "insert into v values (1, 'plain')",
               "insert into v values (2, 'Pão de Açúcar €5 “aspas” – Ω')",
               "insert into v values (3, 'emoji 😀 here')",
               "insert into v values (4, '')",
               "insert into v values (5, null)",
               "insert into v values (6, 42)",
               "insert into v values (7, -0.125)",
               "insert into v values (8, x'00ff10')",
               "insert into v values (9, 'a' || char(0) || 'b')",
               // malformed: a lone continuation byte, an overlong form, a cut sequence, an encoded surrogate,
               // a sequence followed by a stray continuation byte, a noncharacter
               "insert into v values (10, cast(x'41bf42' as text))",
               "insert into v values (11, cast(x'c0af' as text))",
               "insert into v values (12, cast(x'41e282' as text))",
               "insert into v values (13, cast(x'eda080' as text))",
               "insert into v values (14, cast(x'c3a7a7' as text))",
               "insert into v values (15, cast(x'efbfbf' as text))",
               "insert into v values (16, 1e300)",
               // runs of plain characters longer than eight bytes, read eight at a time, ended by each of
               // what ends a run: an accent, a NUL, a malformed sequence, the text's end
               "insert into v values (17, 'ARGAMASSA COLANTE AC-I CINZA 20KG')",
               "insert into v values (18, 'TORNEIRA DE METAL CROMADA PARA COZINHA, REGISTRO 1/2 POLEGADA ç')",
               "insert into v values (19, 'ABCDEFGHIJ' || char(0) || 'KLMNOPQRSTUVWXYZ')",
               "insert into v values (20, cast(x'3132333435363738393031bf3132333435363738' as text))",
               "insert into v values (21, 'Pão de forma integral fatiado 500 g - pacote com 20 fatias €')",
               // controls inside runs of plain characters: the three a clean text keeps, and others
               "insert into v values (22, 'ABCDEFGHIJ' || char(1) || 'KLMNOPQRSTUVWXYZ')",
               "insert into v values (23, 'COLUNA UM' || char(9) || 'COLUNA DOIS' || char(13, 10) || 'FIM DA LINHA')",
               "insert into v values (24, 'ABCDEFGH' || char(31) || 'ç' || char(27))",
               "insert into v values (25, 'ABCDEFGHIJ' || char(65534) || 'KLMNOPQRSTUVWXYZ')"});

    DatabaseAlias alias;
    alias.name = "LOJASYS";
    alias.driver = DatabaseDriver::Sqlite;
    alias.database = file;
    auto database = Database::open(alias);
    const QString statement = QStringLiteral("select n, a from v order by n");
    std::unique_ptr<SqlCursor> cursor = database->execute(statement, "QryTeste");

    QSqlDatabase reference = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("reference"));
    reference.setDatabaseName(file);
    ASSERT_TRUE(reference.open());
    {
        QSqlQuery query(reference);
        query.setForwardOnly(true);
        ASSERT_TRUE(query.exec(statement));
        for (int pass = 0; pass < 2; ++pass) {
            int rows = 0;
            while (query.next()) {
                ASSERT_TRUE(cursor->next()) << "row " << rows;
                ++rows;
                const QVariant expected = query.value(1);
                const QVariant actual = cursor->value(1);
                EXPECT_EQ(cursor->isNull(1), query.isNull(1)) << "row " << rows;
                EXPECT_EQ(actual.typeId(), expected.typeId()) << "row " << rows;
                EXPECT_EQ(actual, expected) << "row " << rows;
                std::string text = "untouched";
                if (cursor->text(1, text)) {
                    EXPECT_EQ(expected.typeId(), QMetaType::QString) << "row " << rows;
                    QString clean = expected.toString();
                    cleanText(clean);
                    EXPECT_EQ(text, toCp1252(clean)) << "row " << rows;
                } else {
                    EXPECT_EQ(text, "untouched");
                    EXPECT_TRUE(expected.typeId() != QMetaType::QString || expected.isNull()) << "row " << rows;
                }
                double number = 0;
                EXPECT_EQ(cursor->real(1, number), expected.typeId() == QMetaType::Double) << "row " << rows;
                if (expected.typeId() == QMetaType::Double) {
                    EXPECT_EQ(number, expected.toDouble());
                }
            }
            EXPECT_EQ(rows, 25);
            EXPECT_FALSE(cursor->next());
            // both run again from the start
            cursor->rewind();
            query.finish();
            ASSERT_TRUE(query.exec(statement));
        }
    }
    reference.close();
    reference = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("reference"));
}

} // namespace
} // namespace relata

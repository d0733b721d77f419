// Texts leave the database layer without the characters XML 1.0 forbids:
// the rule itself, and a dataset over SQLite giving every text cleaned, in
// Unicode and in Windows-1252, whichever way the row is read.

#include "database/CleanText.h"

#include "database/Database.h"
#include "database/Query.h"
#include "database/Table.h"
#include "tests/support/SqliteFixture.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace relata {
namespace {

// One character as a text, for the ones a literal cannot hold.
QString ch(char16_t unit)
{
    return QString(QChar(unit));
}

// A single UTF-16 unit, so putting it in place of another unit leaves the text's length and the
// positions after it unchanged. Both tests build their expected texts from it.
const QString kReplacement = ch(QChar::ReplacementCharacter);

// The text with every character outside printable ASCII as <U+xxxx>, for messages.
std::string visible(const QString& text)
{
    QString out;
    // Goes unit by unit, not by code point, so U+1F600 shows as <U+d83d><U+de00>. The tests
    // compare these forms rather than the texts themselves: a lone surrogate has no valid UTF-8,
    // and toStdString would lose which one it was.
    for (const QChar c : text)
        out += (c.unicode() < 0x20 || c.unicode() >= 0x7F) ? QStringLiteral("<U+%1>").arg(uint(c.unicode()), 4, 16, QChar(u'0'))
                                                             : QString(c);
    return out.toStdString();
}

TEST(CleanText, ReplacesWhatXmlForbidsOneForOne)
{
    struct Case {
        const char* name;
        QString text;
        QString expected;
    };
    // Outside the basic plane, so it takes two units, D83D and DE00. Each would be forbidden
    // alone; together they are one allowed character.
    const QString pair = QString::fromUcs4(U"\U0001F600");
    // The surrogate rows check that a unit is judged with its neighbour. In "two high surrogates
    // then a low" the units a, D800, D83D, DE00 become a, FFFD, D83D, DE00: the first high finds
    // no low after it and is replaced alone, and the next one must still be examined as the start
    // of a pair.
    const Case cases[] = {
        {"plain", QStringLiteral("Pão de Açúcar € 5"), QStringLiteral("Pão de Açúcar € 5")},
        {"empty", QString(), QString()},
        {"NUL inside", "a" + ch(0) + "b", "a" + kReplacement + "b"},
        {"NUL at both ends", ch(0) + "ab" + ch(0), kReplacement + "ab" + kReplacement},
        {"U+0001", QStringLiteral("a\u0001b"), QStringLiteral("a") + kReplacement + "b"},
        {"U+0008", QStringLiteral("a\bb"), QStringLiteral("a") + kReplacement + "b"},
        {"U+000B and U+000C", QStringLiteral("a\v\fb"), QStringLiteral("a") + kReplacement + kReplacement + "b"},
        {"U+001F", QStringLiteral("a\u001Fb"), QStringLiteral("a") + kReplacement + "b"},
        {"tab, line feed, carriage return kept", QStringLiteral("a\tb\nc\rd"), QStringLiteral("a\tb\nc\rd")},
        {"U+007F and C1 controls kept", QStringLiteral("a\u007F\u0085\u009Fb"), QStringLiteral("a\u007F\u0085\u009Fb")},
        {"U+FFFE", QStringLiteral("a") + QChar(0xFFFE) + "b", QStringLiteral("a") + kReplacement + "b"},
        {"U+FFFF", QStringLiteral("a") + QChar(0xFFFF) + "b", QStringLiteral("a") + kReplacement + "b"},
        {"U+FFFD kept", QStringLiteral("a") + kReplacement + "b", QStringLiteral("a") + kReplacement + "b"},
        {"U+FDD0 kept", QStringLiteral("a\uFDD0b"), QStringLiteral("a\uFDD0b")},
        {"surrogate pair kept", "a" + pair + "b", "a" + pair + "b"},
        {"pair at the end kept", "ab" + pair, "ab" + pair},
        {"lone high surrogate", QStringLiteral("a") + QChar(0xD800) + "b", QStringLiteral("a") + kReplacement + "b"},
        {"lone high surrogate at the end", QStringLiteral("ab") + QChar(0xDBFF), QStringLiteral("ab") + kReplacement},
        {"lone low surrogate", QStringLiteral("a") + QChar(0xDC00) + "b", QStringLiteral("a") + kReplacement + "b"},
        {"two high surrogates then a low", "a" + ch(0xD800) + pair,
         QStringLiteral("a") + kReplacement + pair},
        {"low before high", "a" + ch(0xDC00) + ch(0xD800) + "b",
         QStringLiteral("a") + kReplacement + kReplacement + "b"},
        {"every kind at once", ch(1) + ch(0xFFFE) + "\t" + ch(0xDFFF) + ch(0),
         kReplacement + kReplacement + "\t" + kReplacement + kReplacement},
    };
    for (const Case& c : cases) {
        // cleanText changes its argument in place; c.text stays as it was for the size and
        // isCleanText checks below.
        QString text = c.text;
        cleanText(text);
        EXPECT_EQ(visible(text), visible(c.expected)) << c.name;
        EXPECT_EQ(text.size(), c.text.size()) << c.name << ": one for one";
        // The check has to agree with the cleaning: a text counts as clean exactly when cleaning
        // would leave it alone. That includes the empty text and one that already holds U+FFFD.
        EXPECT_EQ(isCleanText(c.text), c.text == c.expected) << c.name;
        // Cleaning a second time would find nothing to do.
        EXPECT_TRUE(isCleanText(text)) << c.name;
    }
}

class CleanDatasetText : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    // Writes a new database file from the statements and opens it under an alias. The caller owns
    // the result and must keep it alive as long as the datasets made on it.
    std::unique_ptr<Database> open(const QStringList& statements)
    {
        const QString file = dir.filePath("loja.db");
        testing::writeSqliteDatabase(file, statements);
        DatabaseAlias alias;
        alias.name = "LOJASYS";
        alias.database = file;
        return Database::open(alias);
    }

    // Removes the folder when the fixture is destroyed, which is after the test body's locals, the
    // database among them, are gone.
    QTemporaryDir dir;
};

// Each text as a short value and inside a run of plain characters longer
// than the eight bytes SQLite's rows are scanned by, read as Unicode (the
// product tables) and as Windows-1252 (the pages), on a query with declared
// fields and on a table without.
TEST_F(CleanDatasetText, EveryTextIsCleanedHoweverItIsRead)
{
    struct Case {
        const char* name;
        const char* sql;       // an SQLite expression for the text
        QString unicode;       // what unicodeText() gives
        std::string cp1252;    // what asString() and displayText() give
    };
    const QString& r = kReplacement;
    // U+FFFD has no Windows-1252 code, so each replacement reads as "?" there. The bytes ED A0 80
    // of the encoded surrogate are U+D800 in three-byte form and must give one replacement, not
    // three. In the long runs the odd character starts at byte 12 of the text, with twelve letters
    // on each side.
    const Case cases[] = {
        {"plain", "'Arroz 5 kg'", "Arroz 5 kg", "Arroz 5 kg"},
        {"NUL", "'a' || char(0) || 'b'", "a" + r + "b", "a?b"},
        {"U+0001", "'a' || char(1) || 'b'", "a" + r + "b", "a?b"},
        {"U+001F", "'a' || char(31) || 'b'", "a" + r + "b", "a?b"},
        {"tab, line feed, carriage return", "'a' || char(9, 10, 13) || 'b'", "a\t\n\rb", "a\t\n\rb"},
        {"U+FFFE", "'a' || char(65534) || 'b'", "a" + r + "b", "a?b"},
        {"U+FFFF", "'a' || char(65535) || 'b'", "a" + r + "b", "a?b"},
        {"encoded lone surrogate", "cast(x'61eda08062' as text)", "a" + r + "b", "a?b"},
        {"accent and control", "'pão' || char(1)", QStringLiteral("pão") + r, "p\xE3o?"},
        {"in a long run: NUL", "'ABCDEFGHIJKL' || char(0) || 'MNOPQRSTUVWX'", "ABCDEFGHIJKL" + r + "MNOPQRSTUVWX",
         "ABCDEFGHIJKL?MNOPQRSTUVWX"},
        {"in a long run: U+0002", "'ABCDEFGHIJKL' || char(2) || 'MNOPQRSTUVWX'", "ABCDEFGHIJKL" + r + "MNOPQRSTUVWX",
         "ABCDEFGHIJKL?MNOPQRSTUVWX"},
        {"in a long run: tab kept", "'ABCDEFGHIJKL' || char(9) || 'MNOPQRSTUVWX'", "ABCDEFGHIJKL\tMNOPQRSTUVWX",
         "ABCDEFGHIJKL\tMNOPQRSTUVWX"},
        {"in a long run: U+FFFF", "'ABCDEFGHIJKL' || char(65535) || 'MNOPQRSTUVWX'",
         "ABCDEFGHIJKL" + r + "MNOPQRSTUVWX", "ABCDEFGHIJKL?MNOPQRSTUVWX"},
    };
    QStringList statements = {"create table t (n integer, texto varchar(60))"};
    // n is the case's index, so the query's "order by n" returns the rows in the order of the
    // array. The table is given no order and has to return them as inserted, since the loop below
    // pairs rows with cases by position alone.
    for (std::size_t i = 0; i < std::size(cases); ++i)
        statements << QStringLiteral("insert into t values (%1, %2)").arg(i).arg(QString::fromUtf8(cases[i].sql));
    auto database = open(statements);

    std::vector<FieldDef> fields = {{"texto", FieldType::String, 60, "t", "texto"}};
    Query query(*database, "QryTeste", {"select texto from t order by n"}, fields);
    Table table(*database, "Table1", "t");
    const QLocale brazil(QLocale::Portuguese, QLocale::Brazil);
    // The casts give both pointers the common base type, which the braced list needs to have a
    // single element type.
    for (Dataset* dataset : {static_cast<Dataset*>(&query), static_cast<Dataset*>(&table)}) {
        dataset->open();
        const int field = dataset->fieldIndex(u"texto");
        ASSERT_GE(field, 0);
        for (const Case& c : cases) {
            // Stops the test at a missing row instead of reading fields past the end.
            ASSERT_FALSE(dataset->eof()) << c.name;
            // the page text first on one pass, the Unicode text first on the other
            if (dataset == &query) {
                // Reading in opposite orders on the two datasets shows that neither form depends
                // on the other having been read first.
                EXPECT_EQ(dataset->asString(field), c.cp1252) << dataset->name().toStdString() << ": " << c.name;
                EXPECT_EQ(visible(dataset->unicodeText(field)), visible(c.unicode))
                    << dataset->name().toStdString() << ": " << c.name;
            } else {
                EXPECT_EQ(visible(dataset->unicodeText(field)), visible(c.unicode))
                    << dataset->name().toStdString() << ": " << c.name;
                // The table checks displayText where the query checks asString, so both
                // Windows-1252 readings are covered. For a text the locale must make no
                // difference.
                EXPECT_EQ(dataset->displayText(field, brazil), c.cp1252)
                    << dataset->name().toStdString() << ": " << c.name;
            }
            dataset->next();
        }
        // Exactly one row per case, with none left over.
        EXPECT_TRUE(dataset->eof());
    }
}

} // namespace
} // namespace relata

#include "database/SqliteRows.h"

#include "core/ProgramMessages.h"

#include "core/Cp1252.h"
#include "database/CleanText.h"
#include "database/DatabaseError.h"

#include <QByteArray>
#include <QSqlQuery>
#include <QSqlResult>
#include <QString>

#include <sqlite3.h>

#include <cstdint>
#include <cstring>

namespace relata {
namespace {

bool isContinuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

bool isPlainAscii(unsigned char byte)
{
    return byte >= 0x20 && byte < 0x80;
}

// The controls a clean text keeps.
bool isKeptControl(unsigned char byte)
{
    return byte == '\t' || byte == '\n' || byte == '\r';
}

// The length of the run of plain ASCII characters (32 to 127) at text, looked
// at eight bytes at a time.
int plainRun(const unsigned char* text, int size)
{
    constexpr std::uint64_t kHighBits = 0x8080808080808080u;
    constexpr std::uint64_t kBlanks = 0x2020202020202020u;
    int i = 0;
    for (; i + 8 <= size; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, text + i, sizeof word);
        // a byte of 128 or more, or one below the blank
        if ((word & kHighBits) != 0 || ((word - kBlanks) & ~word & kHighBits) != 0)
            break;
    }
    while (i < size && isPlainAscii(text[i]))
        ++i;
    return i;
}

// Windows-1252 bytes of UTF-8 text whose every character SQLite itself would
// read as the same code point and that cleanText() would keep: plain one-,
// two- and three-byte sequences. False for anything SQLite reads in a way of
// its own (malformed or overlong sequences, surrogates, characters beyond 16
// bits) and for the characters cleanText() replaces (controls, NUL, U+FFFE,
// U+FFFF), which the caller then takes through SQLite's UTF-16 as Qt does.
bool wellFormedUtf8ToCp1252(const unsigned char* text, int size, std::string& out)
{
    // most texts are plain ASCII, copied as they stand, in runs
    int i = plainRun(text, size);
    out.assign(reinterpret_cast<const char*>(text), static_cast<std::size_t>(i));
    while (i < size) {
        const unsigned char lead = text[i];
        if (isPlainAscii(lead)) {
            const int run = plainRun(text + i, size - i);
            out.append(reinterpret_cast<const char*>(text + i), static_cast<std::size_t>(run));
            i += run;
        } else if (isKeptControl(lead)) {
            out.push_back(static_cast<char>(lead));
            ++i;
        } else if (lead >= 0xC2 && lead <= 0xDF && i + 1 < size && isContinuation(text[i + 1])) {
            out.push_back(unicodeToCp1252(char32_t(lead & 0x1F) << 6 | char32_t(text[i + 1] & 0x3F)));
            i += 2;
        } else if (lead >= 0xE0 && lead <= 0xEF && i + 2 < size && isContinuation(text[i + 1])
                   && isContinuation(text[i + 2])) {
            const char32_t codePoint =
                char32_t(lead & 0x0F) << 12 | char32_t(text[i + 1] & 0x3F) << 6 | char32_t(text[i + 2] & 0x3F);
            if (codePoint < 0x800 || (codePoint >= 0xD800 && codePoint <= 0xDFFF) || codePoint >= 0xFFFE)
                return false;
            out.push_back(unicodeToCp1252(codePoint));
            i += 3;
        } else {
            return false;
        }
    }
    return true;
}

// The text as Qt's driver reads it.
QString utf16Text(sqlite3_stmt* statement, int column)
{
    const void* text = sqlite3_column_text16(statement, column);
    const int bytes = sqlite3_column_bytes16(statement, column);
    return QString(static_cast<const QChar*>(text), bytes / static_cast<int>(sizeof(QChar)));
}

} // namespace

std::unique_ptr<SqliteRows> SqliteRows::of(const QSqlQuery& query)
{
    const QVariant handle = query.result()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3_stmt*") != 0)
        return nullptr;
    sqlite3_stmt* statement = *static_cast<sqlite3_stmt* const*>(handle.constData());
    if (statement == nullptr)
        return nullptr;
    return std::make_unique<SqliteRows>(statement);
}

bool SqliteRows::next(const std::string& what)
{
    if (firstStepTaken_) {
        firstStepTaken_ = false;
        return sqlite3_data_count(statement_) > 0;
    }
    const int result = sqlite3_step(statement_);
    if (result == SQLITE_ROW)
        return true;
    if (result == SQLITE_DONE) {
        sqlite3_reset(statement_); // ends the read, as Qt's driver does
        return false;
    }
    // SQLite's own words, as Qt's driver takes them: after the reset that
    // tells the cause of a generic error, before it for any other
    sqlite3* database = sqlite3_db_handle(statement_);
    if (result == SQLITE_ERROR)
        sqlite3_reset(statement_);
    QString reason = QString::fromUtf8(sqlite3_errmsg(database)).trimmed();
    if (result != SQLITE_ERROR)
        sqlite3_reset(statement_);
    if (reason.isEmpty())
        reason = QStringLiteral("Unable to fetch row");
    throw EngineError(Message(MessageKey::MsgDbNextRowFailed, {what, reason.toStdString()}));
}

bool SqliteRows::isNull(int column) const
{
    return sqlite3_column_type(statement_, column) == SQLITE_NULL;
}

QVariant SqliteRows::value(int column) const
{
    switch (sqlite3_column_type(statement_, column)) {
    case SQLITE_BLOB:
        return QByteArray(static_cast<const char*>(sqlite3_column_blob(statement_, column)),
                          sqlite3_column_bytes(statement_, column));
    case SQLITE_INTEGER:
        return QVariant(static_cast<qlonglong>(sqlite3_column_int64(statement_, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(statement_, column));
    case SQLITE_NULL:
        return QVariant(QMetaType::fromType<QString>());
    default:
        return utf16Text(statement_, column);
    }
}

bool SqliteRows::text(int column, std::string& out) const
{
    // One call for the column's value instead of three for its type, text
    // and size; the value is read under the connection's lock, as SQLite
    // asks for a value taken that way.
    sqlite3_mutex* lock = sqlite3_db_mutex(sqlite3_db_handle(statement_));
    sqlite3_mutex_enter(lock);
    sqlite3_value* value = sqlite3_column_value(statement_, column);
    const bool isText = sqlite3_value_type(value) == SQLITE_TEXT;
    const unsigned char* utf8 = isText ? sqlite3_value_text(value) : nullptr;
    const int size = isText ? sqlite3_value_bytes(value) : 0;
    sqlite3_mutex_leave(lock);
    if (!isText)
        return false;
    if (!wellFormedUtf8ToCp1252(utf8, size, out)) {
        QString text = utf16Text(statement_, column);
        cleanText(text);
        out = toCp1252(text);
    }
    return true;
}

bool SqliteRows::unicodeText(int column, QString& out) const
{
    if (sqlite3_column_type(statement_, column) != SQLITE_TEXT)
        return false;
    out = utf16Text(statement_, column);
    return true;
}

bool SqliteRows::real(int column, double& out) const
{
    if (sqlite3_column_type(statement_, column) != SQLITE_FLOAT)
        return false;
    out = sqlite3_column_double(statement_, column);
    return true;
}

} // namespace relata

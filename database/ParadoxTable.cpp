/*
 * Opens a Paradox table through pxlib and turns its columns and records into Qt values. The
 * constructor runs the checks of ParadoxHeader on the file first and hands the same open file to
 * pxlib only when they pass. From then on the checked header drives the work: columns() and
 * readRecord() both walk header_.fields, so their results match by position. Text passes through
 * one code page, chosen when the table is opened.
 */
#include "database/ParadoxTable.h"

#include "core/ProgramMessages.h"

#include "database/CodePage.h"
#include "database/DatabaseError.h"

#include <QDate>
#include <QFile>

// pxlib's header declares its functions without C linkage
extern "C" {
#include <paradox.h>
}

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace relata {
namespace {

constexpr qint64 kMillisecondsPerDay = 86400000;

std::string utf8(const QString& text)
{
    return text.toStdString();
}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// pxlib reports its errors through a callback; the last one is kept for the message.
void keepError(pxdoc_t*, int, const char* message, void* data)
{
    *static_cast<std::string*>(data) = message ? message : "";
}

// Returns exactly count bytes or throws; a short read counts as a failure, so callers need not
// check the length.
std::string readAt(std::FILE* file, std::int64_t offset, std::size_t count, const std::string& fileName)
{
    std::string bytes(count, '\0');
    if (std::fseek(file, long(offset), SEEK_SET) != 0 || std::fread(bytes.data(), 1, count, file) != count)
        throw EngineError(
            Message(MessageKey::MsgParadoxReadFailed, {fileName, std::to_string(count), std::to_string(offset)}));
    return bytes;
}

// Day 730120 becomes Julian day 2451545 and gives 2000-01-01.
QString dateText(long days)
{
    return QDate::fromJulianDay(kParadoxJulianDayBeforeYear1 + days).toString(Qt::ISODate);
}

// 45000000 milliseconds give 12:30:00; this ISO format leaves out fractions of a second.
QString timeText(long milliseconds)
{
    return QTime::fromMSecsSinceStartOfDay(int(milliseconds % kMillisecondsPerDay)).toString(Qt::ISODate);
}

// Counts milliseconds on the same day scale as dateText(). 63082413000000 splits into day 730120
// and 45000000 milliseconds, giving 2000-01-01 12:30:00. Splitting before the conversion to long
// keeps both parts small enough for a 32-bit long.
QString timestampText(double milliseconds)
{
    const qint64 whole = qint64(milliseconds);
    return dateText(long(whole / kMillisecondsPerDay)) + u' ' + timeText(long(whole % kMillisecondsPerDay));
}

} // namespace

// The document works on file and writes its errors into lastError, so both must outlive it. They
// do, because the destructor's body runs before the members are destroyed.
struct ParadoxTable::Private {
    std::unique_ptr<std::FILE, FileCloser> file;
    pxdoc_t* doc = nullptr;
    std::string lastError;
    std::unique_ptr<CodePage> codePage;
    std::string record;

    ~Private()
    {
        if (doc) {
            PX_close(doc);
            PX_delete(doc);
        }
    }

    // pxlib hands out copies made with its own allocator.
    QString takeText(char* value, const CodePage& page)
    {
        // Takes over value: it is decoded first, then released through the document's own free
        // function, and must not be used afterwards.
        const QString text = page.decode(value);
        doc->free(doc, value);
        return text;
    }
};

// The steps depend on each other: the block check needs the parsed header, and so does the choice
// of code page. If one of them throws, d is already built, so its destructor closes the file and
// releases the document.
ParadoxTable::ParadoxTable(const QString& path) : path_(path), d(std::make_unique<Private>())
{
    const std::string fileName = utf8(path);
    d->file.reset(std::fopen(QFile::encodeName(path).constData(), "rb"));
    if (!d->file)
        throw EngineError(Message(MessageKey::MsgParadoxCannotOpen, {fileName, std::strerror(errno)}));
    std::FILE* file = d->file.get();
    if (std::fseek(file, 0, SEEK_END) != 0)
        throw EngineError(fileName + ": the table file cannot be read from any position.");
    const std::int64_t size = std::ftell(file);
    // The header size is a 16-bit number, at most 65535, so 0x10000 bytes hold any complete
    // header; a smaller file is read whole.
    const std::size_t headerBytes = std::size_t(std::min<std::int64_t>(size, 0x10000));
    header_ = ParadoxHeader::parse(readAt(file, 0, headerBytes, fileName), size, fileName);
    header_.checkBlocks(
        [&](int block) { return readAt(file, header_.blockOffset(block), ParadoxHeader::kBlockHeaderSize, fileName); },
        fileName);
    d->codePage = std::make_unique<CodePage>(codePage());
    // The checks leave the file position behind the last block header read, while pxlib is to
    // start from the beginning.
    std::rewind(file);

    // The null arguments leave pxlib with its own memory functions; the last one is the string
    // that keepError() receives as data.
    d->doc = PX_new3(keepError, nullptr, nullptr, nullptr, &d->lastError);
    if (!d->doc)
        throw EngineError(fileName + ": the Paradox library could not start.");
    if (PX_open_fp(d->doc, file) < 0)
        throw EngineError(fileName + ": the Paradox library cannot read the table: " + d->lastError + ".");
    // The record buffer and the steps through it follow header_, but pxlib fills the buffer by its
    // own reading. A different record size could overrun the buffer, and a different field count
    // would break the match by index.
    if (PX_get_recordsize(d->doc) != header_.recordSize || PX_get_num_fields(d->doc) != int(header_.fields.size()))
        throw EngineError(fileName + ": the Paradox library reads the header differently from its own layout.");
    d->record.resize(std::size_t(header_.recordSize));
}

// Defined here because destroying d needs the complete Private.
ParadoxTable::~ParadoxTable() = default;

int ParadoxTable::codePage() const
{
    // Tables older than version 4.0 give no code page, and a newer header may hold 0; both get the
    // default.
    return header_.codePage > 0 ? header_.codePage : kDefaultCodePage;
}

// The declared types must suit what readRecord() delivers: dates and times as text, whole numbers
// and logicals as qint64, the other numbers as double. An alpha field of 20 bytes becomes
// VARCHAR(20).
std::vector<ColumnInfo> ParadoxTable::columns() const
{
    std::vector<ColumnInfo> result;
    for (const ParadoxField& field : header_.fields) {
        ColumnInfo column;
        column.name = d->codePage->decode(field.name);
        switch (field.type) {
        case ParadoxType::Alpha:
            column.type = FieldType::String;
            column.width = field.size;
            column.declaredType = QStringLiteral("VARCHAR(%1)").arg(field.size);
            break;
        case ParadoxType::Number:
        case ParadoxType::Money:
        case ParadoxType::Bcd:
            column.type = FieldType::Float;
            column.declaredType = QStringLiteral("DOUBLE");
            break;
        case ParadoxType::Short:
        case ParadoxType::Long:
        case ParadoxType::AutoIncrement:
            column.type = FieldType::Integer;
            column.declaredType = QStringLiteral("INTEGER");
            break;
        case ParadoxType::Logical:
            column.declaredType = QStringLiteral("BOOLEAN");
            break;
        case ParadoxType::Date:
            column.type = FieldType::Date;
            column.declaredType = QStringLiteral("DATE");
            break;
        case ParadoxType::Time:
            // Time shares FieldType::Date with dates and timestamps; the declared type is what
            // tells them apart.
            column.declaredType = QStringLiteral("TIME");
            column.type = FieldType::Date;
            break;
        case ParadoxType::Timestamp:
            column.type = FieldType::Date;
            column.declaredType = QStringLiteral("TIMESTAMP");
            break;
        default:
            column.declaredType = QStringLiteral("BLOB");
            break;
        }
        result.push_back(column);
    }
    return result;
}

// Here n counts from 0, while the error message counts from 1. The previous content of values is
// dropped, so a deleted record leaves it empty and returns false; otherwise it gets one entry per
// field.
bool ParadoxTable::readRecord(qint64 n, QVariantList& values)
{
    int deleted = 0;
    pxdatablockinfo_t block{};
    if (!PX_get_record2(d->doc, int(n), d->record.data(), &deleted, &block)) {
        throw EngineError(utf8(path_) + ": record " + std::to_string(n + 1) + " of " + std::to_string(header_.recordCount)
                          + " cannot be read" + (d->lastError.empty() ? std::string() : ": " + d->lastError)
                          + ". The table may be damaged.");
    }
    values.clear();
    if (deleted)
        return false;
    char* data = d->record.data();
    // data moves on by field.size on both paths through the loop, blank or not; skipping that step
    // once would shift the fields that follow.
    for (std::size_t i = 0; i < header_.fields.size(); ++i) {
        const ParadoxField& field = header_.fields[i];
        QVariant value;
        // a blank field is all zero bytes; pxlib sees that for some types only
        if (std::all_of(data, data + field.size, [](char byte) { return byte == 0; })) {
            values.push_back(value);
            data += field.size;
            continue;
        }
        switch (field.type) {
        case ParadoxType::Alpha: {
            char* text = nullptr;
            // When pxlib reports no value, value stays null, and the same holds for the other
            // types below.
            if (PX_get_data_alpha(d->doc, data, field.size, &text) > 0 && text)
                value = d->takeText(text, *d->codePage);
            break;
        }
        case ParadoxType::Number:
        case ParadoxType::Money: {
            double number = 0;
            if (PX_get_data_double(d->doc, data, field.size, &number) > 0)
                value = number;
            break;
        }
        case ParadoxType::Bcd: {
            char* text = nullptr;
            const int decimals = PX_get_field(d->doc, int(i))->px_fdc;
            if (PX_get_data_bcd(d->doc, reinterpret_cast<unsigned char*>(data), decimals, &text) > 0 && text)
                value = d->takeText(text, *d->codePage).toDouble();
            break;
        }
        case ParadoxType::Short: {
            short number = 0;
            if (PX_get_data_short(d->doc, data, field.size, &number) > 0)
                value = qint64(number);
            break;
        }
        case ParadoxType::Long:
        case ParadoxType::AutoIncrement:
        case ParadoxType::Date:
        case ParadoxType::Time: {
            long number = 0;
            // These types share one 4-byte integer reading and differ in its meaning: days for a
            // date, milliseconds since midnight for a time, and the number itself for the rest.
            if (PX_get_data_long(d->doc, data, field.size, &number) > 0) {
                if (field.type == ParadoxType::Date)
                    value = dateText(number);
                else if (field.type == ParadoxType::Time)
                    value = timeText(number);
                else
                    value = qint64(number);
            }
            break;
        }
        case ParadoxType::Timestamp: {
            double milliseconds = 0;
            if (PX_get_data_double(d->doc, data, field.size, &milliseconds) > 0)
                value = timestampText(milliseconds);
            break;
        }
        case ParadoxType::Logical: {
            char flag = 0;
            // Stored as 1 or 0, whatever nonzero byte pxlib returns for true.
            if (PX_get_data_byte(d->doc, data, field.size, &flag) > 0)
                value = qint64(flag != 0);
            break;
        }
        default:
            break; // memo, binary, graphic, OLE: kept in the ".MB" file, not read
        }
        values.push_back(value);
        // The sizes add up to the record size, as readFields() has checked, so after the last
        // field data stands exactly at the end of the buffer.
        data += field.size;
    }
    return true;
}

} // namespace relata

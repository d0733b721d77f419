/*
 * Builds a Paradox table through pxlib, one fixed-size record at a time. The constructor creates
 * the file from the field list and sizes a single record buffer, which each addRow() clears, fills
 * field by field and hands to pxlib. Rows must come before close(), which finishes the file and
 * marks it as kept; a writer destroyed without it deletes what it created. pxlib's error messages
 * are collected through a callback and end up in the text of the EngineError.
 */
#include "database/ParadoxWriter.h"

#include "database/CodePage.h"
#include "database/DatabaseError.h"

#include <QDate>
#include <QFile>

// pxlib's header declares its functions without C linkage
extern "C" {
#include <paradox.h>
}

#include <cstdlib>
#include <cstring>

namespace relata {
namespace {

// The data pointer is the lastError given to PX_new3; a null message becomes an empty string,
// which fail() then leaves out.
void keepError(pxdoc_t*, int, const char* message, void* data)
{
    *static_cast<std::string*>(data) = message ? message : "";
}

} // namespace

struct ParadoxWriter::Private {
    QString path;
    std::vector<ParadoxField> fields;
    std::unique_ptr<CodePage> codePage;
    std::string lastError;
    pxdoc_t* doc = nullptr;
    std::string record;
    bool closed = false;

    std::string fail(const std::string& what) const
    {
        return path.toStdString() + ": " + what + (lastError.empty() ? std::string() : ": " + lastError) + ".";
    }
};

ParadoxWriter::ParadoxWriter(const QString& path, const std::vector<ParadoxField>& fields, int codePage)
    : d(std::make_unique<Private>())
{
    d->path = path;
    d->fields = fields;
    d->codePage = std::make_unique<CodePage>(codePage);
    // Checked before anything is created. A throwing constructor never runs the destructor, so the
    // file already there is not removed either.
    if (QFile::exists(path))
        throw EngineError(path.toStdString() + " already exists; it is not replaced.");
    d->doc = PX_new3(keepError, nullptr, nullptr, nullptr, &d->lastError);
    if (!d->doc)
        throw EngineError(d->fail("the Paradox library could not start"));
    // pxlib takes the field array and its names over and frees them with free()
    auto* descriptions = static_cast<pxfield_t*>(std::calloc(fields.size(), sizeof(pxfield_t)));
    // Sums the field sizes: sizes 20, 8 and 2 make a 30-byte record with fields at offsets 0, 20
    // and 28, the same steps addRow() takes.
    int recordSize = 0;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        descriptions[i].px_fname = strdup(fields[i].name.c_str());
        descriptions[i].px_ftype = char(fields[i].type);
        descriptions[i].px_flen = fields[i].size;
        recordSize += fields[i].size;
    }
    if (PX_create_file(d->doc, descriptions, int(fields.size()), QFile::encodeName(path).constData(),
                       pxfFileTypNonIndexDB) < 0)
        throw EngineError(d->fail("cannot create the table"));
    PX_set_value(d->doc, "codepage", float(codePage));
    d->record.resize(std::size_t(recordSize));
}

ParadoxWriter::~ParadoxWriter()
{
    // Null once close() has run, so pxlib's document is released only once, and here before the
    // unfinished file is removed.
    if (d->doc) {
        PX_close(d->doc);
        PX_delete(d->doc);
    }
    if (!d->closed)
        QFile::remove(d->path);
}

void ParadoxWriter::addRow(const QVariantList& values)
{
    // Wipes the previous row, since a null value writes nothing and its field must stay all zero
    // bytes, Paradox's blank.
    std::fill(d->record.begin(), d->record.end(), '\0');
    char* data = d->record.data();
    for (std::size_t i = 0; i < d->fields.size(); ++i) {
        const ParadoxField& field = d->fields[i];
        // A row shorter than the field list leaves the remaining fields blank; surplus values are
        // ignored.
        const QVariant value = int(i) < values.size() ? values[int(i)] : QVariant();
        if (!value.isNull()) {
            switch (field.type) {
            case ParadoxType::Alpha: {
                std::string text = d->codePage->encode(value.toString());
                // Cut after encoding, because the size counts bytes of the code page: "ABCDE" in a
                // field of 3 is stored as "ABC". Shorter text is not lengthened.
                text.resize(std::min(text.size(), std::size_t(field.size)));
                PX_put_data_alpha(d->doc, data, field.size, text.data());
                break;
            }
            case ParadoxType::Number:
            case ParadoxType::Money:
                PX_put_data_double(d->doc, data, field.size, value.toDouble());
                break;
            case ParadoxType::Short:
                PX_put_data_short(d->doc, data, field.size, short(value.toInt()));
                break;
            case ParadoxType::Date:
                // Turns Qt's Julian day into a count from the constant's day: a date ten days
                // after it is stored as 10.
                PX_put_data_long(d->doc, data, field.size, int(value.toDate().toJulianDay() - kParadoxJulianDayBeforeYear1));
                break;
            case ParadoxType::Logical:
                PX_put_data_byte(d->doc, data, field.size, char(value.toBool() ? 1 : 0));
                break;
            default:
                PX_put_data_long(d->doc, data, field.size, value.toInt());
                break;
            }
        }
        // Also moves past blank fields, so the later ones keep their offsets.
        data += field.size;
    }
    if (PX_put_record(d->doc, d->record.data()) < 0)
        throw EngineError(d->fail("writing a record failed"));
}

void ParadoxWriter::close()
{
    PX_close(d->doc);
    PX_delete(d->doc);
    d->doc = nullptr;
    // Tells the destructor to leave the finished file in place.
    d->closed = true;
}

} // namespace relata

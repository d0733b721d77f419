/*
 * Runs a dataset's statement and presents the result one record at a time as typed field values.
 * open() executes the statement, binds the fields and steps onto the first record; first() and
 * next() then move the same cursor. Each of these three ends a move with readRecord(), which
 * converts the current row into values_, so that eof_, position_ and values_ describe the same
 * place. Moving or counting on a closed dataset throws DatabaseError.
 */
#include "platform/Dataset.h"

#include "platform/Cp1252.h"
#include "platform/Database.h"
#include "platform/DatabaseError.h"
#include "platform/RegionalFormat.h"
#include "platform/SqlCursor.h"

#include <QDateTime>

namespace relata {
namespace {

std::string utf8(const QString& text)
{
    return text.toStdString();
}

QString generalFloat(double value, const QLocale& locale)
{
    // Fifteen significant digits hide binary rounding noise: 0.30000000000000004 comes out as 0.3.
    QString text = QString::number(value, 'g', 15);
    text.replace(u'.', locale.decimalPoint());
    return text;
}

const FieldValue& nullValue()
{
    static const FieldValue value;
    return value;
}

} // namespace

Dataset::Dataset(const Database& database, QString name) : database_(database), name_(std::move(name)) {}

Dataset::~Dataset() = default;

void Dataset::open()
{
    // Closing first means that a throw from statement(), execute() or bindFields() leaves the
    // dataset without a cursor, as cursor_ is set after all three have succeeded.
    close();
    const QString statementText = statement();
    std::unique_ptr<SqlCursor> cursor = database_.execute(statementText, name_);
    fields_ = bindFields(*cursor);
    statement_ = statementText;
    cursor_ = std::move(cursor);
    position_ = 0;
    recordCount_ = -1;
    eof_ = !cursor_->next();
    readRecord();
}

void Dataset::close()
{
    cursor_.reset();
    fields_.clear();
    values_.clear();
    eof_ = true;
    position_ = 0;
    recordCount_ = -1;
}

void Dataset::first()
{
    if (!active())
        throw DatabaseError(utf8(name_) + ": Cannot perform this operation on a closed dataset");
    // At position 0 the cursor is still on the first record, or the result is empty, so the rewind
    // is saved.
    if (position_ == 0)
        return;
    cursor_->rewind();
    position_ = 0;
    eof_ = !cursor_->next();
    readRecord();
}

void Dataset::next()
{
    if (!active())
        throw DatabaseError(utf8(name_) + ": Cannot perform this operation on a closed dataset");
    if (eof_)
        return;
    // The step past the last record counts too: after three records position_ is 3 with eof_ set,
    // so first() knows that it must rewind.
    ++position_;
    eof_ = !cursor_->next();
    readRecord();
}

qint64 Dataset::recordCount() const
{
    if (!active())
        throw DatabaseError(utf8(name_) + ": Cannot perform this operation on a closed dataset");
    // Counting takes a query of its own, so it waits until somebody asks and is then kept; -1
    // marks a count not yet taken since open().
    if (recordCount_ < 0)
        recordCount_ = database_.count(statement_, name_);
    return recordCount_;
}

int Dataset::fieldIndex(QStringView fieldName) const
{
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        if (fields_[i].def.name.compare(fieldName, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

bool Dataset::isNull(int index) const
{
    return std::holds_alternative<std::monostate>(value(index));
}

std::string Dataset::asString(int index) const
{
    const FieldValue& v = value(index);
    if (const auto* text = std::get_if<std::string>(&v))
        return *text;
    // Numbers and dates are written independently of any locale here, with a decimal point and as
    // yyyy-MM-dd; a null gives an empty string.
    if (const auto* number = std::get_if<double>(&v))
        return QString::number(*number, 'g', 15).toStdString();
    if (const auto* integer = std::get_if<std::int64_t>(&v))
        return std::to_string(*integer);
    if (const auto* date = std::get_if<QDate>(&v))
        return date->toString(Qt::ISODate).toStdString();
    return {};
}

std::string Dataset::displayText(int index, const QLocale& locale) const
{
    const FieldValue& v = value(index);
    if (const auto* number = std::get_if<double>(&v)) {
        const QString& format = field(index).displayFormat;
        return toCp1252(format.isEmpty() ? generalFloat(*number, locale) : formatFloat(*number, format, locale));
    }
    if (const auto* date = std::get_if<QDate>(&v))
        return toCp1252(shortDateText(*date, locale));
    return asString(index);
}

void Dataset::readRecord()
{
    // Past the end each field reads as null rather than keeping the last record's value.
    values_.assign(fields_.size(), nullValue());
    if (eof_)
        return;
    for (std::size_t i = 0; i < fields_.size(); ++i)
        values_[i] = convert(fields_[i]);
}

FieldValue Dataset::convert(const BoundField& field) const
{
    if (cursor_->isNull(field.column))
        return {};
    const QVariant v = cursor_->value(field.column);
    // SQLite stores what it is given whatever the column's type; a value that
    // does not fit is kept as the text it is rather than stopping the run.
    switch (field.def.type) {
    case FieldType::String:
    case FieldType::Other:
        break;
    case FieldType::Float: {
        if (v.typeId() == QMetaType::Double)
            return v.toDouble();
        bool ok = false;
        // Text in a float column is parsed with a decimal point whatever the user's locale, and
        // blanks around it are ignored.
        const double number = v.typeId() == QMetaType::QString ? QLocale::c().toDouble(v.toString().trimmed(), &ok)
                                                               : v.toDouble(&ok);
        if (ok)
            return number;
        break;
    }
    case FieldType::Integer: {
        bool ok = false;
        const qlonglong number = v.toLongLong(&ok);
        if (ok)
            return static_cast<std::int64_t>(number);
        break;
    }
    case FieldType::Date: {
        if (v.typeId() == QMetaType::QDate)
            return v.toDate();
        if (v.typeId() == QMetaType::QDateTime)
            return v.toDateTime().date();
        // The first ten characters are the date part, so "2024-03-05 10:20:00" gives 5 March 2024.
        const QDate date = QDate::fromString(v.toString().left(10), Qt::ISODate);
        if (date.isValid())
            return date;
        break;
    }
    }
    // A Float, Integer or Date field can therefore hold a string, which is why asString() and
    // displayText() test the value held and not the field's declared type.
    return toCp1252(v.toString());
}

} // namespace relata

#include "database/Dataset.h"

#include "core/ProgramMessages.h"

#include "core/Cp1252.h"
#include "database/CleanText.h"
#include "database/Database.h"
#include "database/DatabaseError.h"
#include "core/NumberFormat.h"
#include "core/RegionalFormat.h"
#include "database/SqlCursor.h"

#include <QDateTime>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <unordered_map>

namespace relata {
namespace {

std::string utf8(const QString& text)
{
    return text.toStdString();
}

QString generalFloat(double value, const QLocale& locale)
{
    QString text = QString::number(value, 'g', 15);
    text.replace(u'.', locale.decimalPoint());
    return text;
}

} // namespace

// A field's display format with the texts it gave. A shop's prices repeat
// (a hundred thousand products have some thousands of prices), and looking
// a text up costs a small part of formatting it again. The texts are kept by
// the value's bits (so that -0 and 0 keep texts of their own) and forgotten
// all at once when kMostTexts are kept, so that memory stays bounded on lists
// of any length.
struct Dataset::DisplayFormat {
    DisplayFormat(const QString& format, const QLocale& locale) : format(format, locale) {}

    std::string text(double value)
    {
        const auto bits = std::bit_cast<std::uint64_t>(value);
        if (const auto kept = texts.find(bits); kept != texts.end())
            return kept->second;
        if (texts.size() == kMostTexts)
            texts.clear();
        return texts.emplace(bits, format.formatCp1252(value)).first->second;
    }

    static constexpr std::size_t kMostTexts = 32768;
    NumberFormat format;
    std::unordered_map<std::uint64_t, std::string> texts;
};

Dataset::Dataset(const Database& database, QString name) : database_(database), name_(std::move(name)) {}

Dataset::~Dataset() = default;

void Dataset::open()
{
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
    valueRead_.clear();
    formats_.clear();
    eof_ = true;
    position_ = 0;
    recordCount_ = -1;
}

void Dataset::first()
{
    if (!active())
        throw DatabaseError(Message(MessageKey::MsgDatasetClosed, {utf8(name_)}));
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
        throw DatabaseError(Message(MessageKey::MsgDatasetClosed, {utf8(name_)}));
    if (eof_)
        return;
    ++position_;
    eof_ = !cursor_->next();
    readRecord();
}

qint64 Dataset::recordCount() const
{
    if (!active())
        throw DatabaseError(Message(MessageKey::MsgDatasetClosed, {utf8(name_)}));
    if (recordCount_ < 0)
        recordCount_ = database_.count(countStatement(statement_), name_);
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
        if (field(index).displayFormat.isEmpty())
            return toCp1252(generalFloat(*number, locale));
        return displayFormat(index, locale).text(*number);
    }
    if (const auto* date = std::get_if<QDate>(&v))
        return toCp1252(shortDateText(*date, locale));
    return asString(index);
}

QString Dataset::unicodeText(int index) const
{
    const FieldValue& v = value(index);
    if (!std::holds_alternative<std::string>(v))
        return QString::fromStdString(asString(index)); // numbers and dates are ASCII
    const int column = fields_.at(static_cast<std::size_t>(index)).column;
    QString text;
    if (!cursor_->unicodeText(column, text))
        text = cursor_->value(column).toString();
    cleanText(text);
    return text;
}

Dataset::DisplayFormat& Dataset::displayFormat(int index, const QLocale& locale) const
{
    // read once per field and locale: a price column formats a number per record
    if (formats_.empty() || !(formatsLocale_ == locale)) {
        formats_.clear();
        formats_.resize(fields_.size());
        formatsLocale_ = locale;
    }
    std::unique_ptr<DisplayFormat>& format = formats_.at(static_cast<std::size_t>(index));
    if (!format)
        format = std::make_unique<DisplayFormat>(field(index).displayFormat, locale);
    return *format;
}

void Dataset::readRecord()
{
    values_.resize(fields_.size());
    valueRead_.assign(fields_.size(), eof_ ? 1 : 0);
    if (eof_)
        std::fill(values_.begin(), values_.end(), FieldValue{});
}

void Dataset::readValue(std::size_t index) const
{
    // The cursor's quick reads give what convert() makes of the same value;
    // a text goes into the string the field held before, reusing its room.
    const BoundField& field = fields_[index];
    FieldValue& value = values_[index];
    valueRead_[index] = 1;
    const bool isText = field.def.type == FieldType::String || field.def.type == FieldType::Other;
    if (isText) {
        std::string* text = std::get_if<std::string>(&value);
        if (text == nullptr)
            text = &value.emplace<std::string>();
        if (cursor_->text(field.column, *text))
            return;
    } else if (field.def.type == FieldType::Float) {
        double number = 0;
        if (cursor_->real(field.column, number)) {
            value = number;
            return;
        }
    }
    value = convert(field);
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
        const QDate date = QDate::fromString(v.toString().left(10), Qt::ISODate);
        if (date.isValid())
            return date;
        break;
    }
    }
    QString text = v.toString();
    cleanText(text);
    return toCp1252(text);
}

} // namespace relata

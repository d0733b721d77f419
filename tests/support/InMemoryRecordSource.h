#pragma once
// A few records held in the test, read by the band engine as any data source:
// the engine's tests need no database. Values are Windows-1252 texts; a
// source can be closed, show its values through a display function, and
// fail part-way through a walk.

#include "report/ReportRecordSource.h"

#include <QString>

#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace relata::testing {

class InMemoryRecordSource : public ReportRecordSource {
public:
    struct Column {
        QString name;
        bool numeric = false;
    };
    using Row = std::vector<std::string>;

    InMemoryRecordSource(std::vector<Column> columns, std::vector<Row> rows)
        : columns_(std::move(columns)), rows_(std::move(rows))
    {
    }

    // One text column, one record per value.
    static InMemoryRecordSource column(const QString& name, std::vector<std::string> values)
    {
        std::vector<Row> rows;
        for (std::string& value : values)
            rows.push_back({std::move(value)});
        return InMemoryRecordSource({{name}}, std::move(rows));
    }

    bool active() const override { return opened; }
    void first() override
    {
        ++firstCalls;
        position_ = 0;
    }
    void next() override
    {
        if (failAt > 0 && position_ + 1 >= static_cast<std::size_t>(failAt))
            throw std::runtime_error(failure);
        if (!eof())
            ++position_;
    }
    bool eof() const override { return !opened || position_ >= rows_.size(); }
    std::int64_t recordCount() const override { return static_cast<std::int64_t>(rows_.size()); }

    int fieldIndex(QStringView name) const override
    {
        for (std::size_t i = 0; i < columns_.size(); ++i) {
            if (name.compare(columns_[i].name, Qt::CaseInsensitive) == 0)
                return static_cast<int>(i);
        }
        return -1;
    }
    bool isNumeric(int field) const override { return columns_.at(static_cast<std::size_t>(field)).numeric; }
    std::string keyText(int field) const override { return value(field); }
    std::string displayText(int field) const override { return display ? display(value(field)) : value(field); }

    bool opened = true;
    // next() throws failure instead of moving past record number failAt
    // (counted from 1), as a lost connection would; 0: never.
    int failAt = 0;
    std::string failure = "the records could not be read";
    // The display text of a value; empty: the value itself.
    std::function<std::string(const std::string&)> display;
    int firstCalls = 0;

private:
    std::string value(int field) const
    {
        return rows_.at(position_).at(static_cast<std::size_t>(field));
    }

    std::vector<Column> columns_;
    std::vector<Row> rows_;
    std::size_t position_ = 0;
};

} // namespace relata::testing

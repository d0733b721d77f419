#pragma once
// A dataset over one whole table, named as the program names it
// ("Parametr.DB"); its fields are whatever the table defines.

#include "database/Dataset.h"

namespace relata {

class Table : public Dataset {
public:
    Table(const Database& database, QString name, QString tableName);

    const QString& tableName() const { return tableName_; }

protected:
    QString statement() const override;
    std::vector<BoundField> bindFields(const SqlCursor& cursor) const override;

private:
    QString tableName_;
};

} // namespace relata

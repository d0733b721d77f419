#pragma once
// A dataset over a statement written in local SQL (see LocalSql.h), with
// persistent fields: the fields the program declares, in its order, each
// checked against the result when the query opens.

#include "database/Dataset.h"

#include <QStringList>

namespace relata {

class Query : public Dataset {
public:
    // sqlLines are joined by line breaks. Without persistent fields the
    // query's fields are the result's columns with the driver's types.
    Query(const Database& database, QString name, QStringList sqlLines, std::vector<FieldDef> persistentFields = {});

    const QString& sql() const { return sql_; }

protected:
    QString statement() const override;
    // The statement without its ORDER BY: counting needs no sort.
    QString countStatement(const QString& ranStatement) const override;
    // A declared field needs a result column of its name, the same base type
    // in its origin column, and for a String the same declared width:
    // "QryConsulta: Size mismatch for field 'nome', expecting: 60 actual: 59".
    std::vector<BoundField> bindFields(const SqlCursor& cursor) const override;

private:
    QString sql_;
    std::vector<FieldDef> persistentFields_;
};

} // namespace relata

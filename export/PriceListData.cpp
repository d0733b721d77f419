/*
 * Opens the product query and the parameters table over one database connection and gives out
 * their records and display texts. The open() overloads narrow down from the aliases file to a
 * registry to one alias, and the last does the work. The datasets refer to the database, so they
 * are created after it and released before it. Until open() has made them, the accessors throw a
 * DatabaseError.
 */
#include "export/PriceListData.h"

#include "core/Cp1252.h"
#include "database/Database.h"
#include "core/RegionalFormat.h"

namespace relata {

const QStringList& PriceListData::consultaSql()
{
    // The left join keeps products whose group is not found, with a null grupo. Sorting by group
    // description first puts the products of a group next to each other, which a group break on
    // groupKey() relies on.
    static const QStringList lines = {
        QStringLiteral("select ap.codigo, ap.nome, ap.referencia, ap.unidade, ap.ncm, ap.preco_vend, "
                       "ag.descricao as grupo,ap.cod_forn from "),
        QStringLiteral("acadprod ap"),
        QStringLiteral("left join acadgprd ag on (ap.grupo=ag.codigo)"),
        QStringLiteral("where ativo<>\"Inativo\""),
        QStringLiteral("order by ag.descricao, ap.nome"),
    };
    return lines;
}

const std::vector<FieldDef>& PriceListData::consultaFields()
{
    // The fields stand in the order of the select list, under its result names: the group's
    // DESCRICAO is "grupo" here because the query renames it.
    static const std::vector<FieldDef> fields = {
        {"codigo", FieldType::String, 20, "Acadprod.DB", "CODIGO"},
        {"nome", FieldType::String, 60, "Acadprod.DB", "NOME"},
        {"referencia", FieldType::String, 15, "Acadprod.DB", "REFERENCIA"},
        {"unidade", FieldType::String, 3, "Acadprod.DB", "UNIDADE"},
        {"ncm", FieldType::String, 20, "Acadprod.DB", "NCM"},
        {"preco_vend", FieldType::Float, 0, "Acadprod.DB", "PRECO_VEND", "###,##0.00"},
        {"grupo", FieldType::String, 30, "ACADGPRD.DB", "DESCRICAO"},
        {"cod_forn", FieldType::String, 20, "Acadprod.DB", "COD_FORN"},
    };
    return fields;
}

PriceListData::PriceListData(QLocale locale) : locale_(std::move(locale)) {}

PriceListData::~PriceListData()
{
    closeDatasets();
}

void PriceListData::open()
{
    open(AliasRegistry::load());
}

void PriceListData::open(const AliasRegistry& registry)
{
    open(registry.find(QString::fromLatin1(kAliasName)));
}

void PriceListData::open(const DatabaseAlias& alias)
{
    // Everything from an earlier open() is dropped before connecting, so a connection that fails
    // leaves this object closed and not half on the old data.
    closeDatasets();
    database_.reset();
    grupoField_ = -1;

    // the query's two tables and the parameters, so that a Paradox folder copies only these
    database_ = Database::open(alias, {QStringLiteral("Acadprod.DB"), QStringLiteral("ACADGPRD.DB"),
                                       QString::fromLatin1(kParametersTable)});
    consulta_ = std::make_unique<Query>(*database_, QStringLiteral("QryConsulta"), consultaSql(), consultaFields());
    consulta_->open();
    // Looked up after the query has opened. If opening throws, the index stays -1 while consulta_
    // is already set, and groupKey() tests both for that reason.
    grupoField_ = consulta_->fieldIndex(u"grupo");
    parametros_ = std::make_unique<Table>(*database_, QStringLiteral("Table1"), QString::fromLatin1(kParametersTable));
    parametros_->open();
}

void PriceListData::closeDatasets()
{
    // the datasets' cursors go before their database
    parametros_.reset();
    consulta_.reset();
}

bool PriceListData::active() const
{
    return consulta_ && consulta_->active() && parametros_ && parametros_->active();
}

Query& PriceListData::QryConsulta()
{
    if (!consulta_)
        throw DatabaseError("QryConsulta: Cannot perform this operation on a closed dataset");
    return *consulta_;
}

std::unique_ptr<Query> PriceListData::OpenConsultaCopy() const
{
    if (!database_)
        throw DatabaseError("QryConsulta: Cannot perform this operation on a closed dataset");
    // The copy belongs to the caller and is not recorded here, so closeDatasets() does not release
    // it.
    auto copy = std::make_unique<Query>(*database_, QStringLiteral("QryConsulta"), consultaSql(), consultaFields());
    copy->open();
    return copy;
}

Table& PriceListData::Table1()
{
    if (!parametros_)
        throw DatabaseError("Table1: Cannot perform this operation on a closed dataset");
    return *parametros_;
}

std::string PriceListData::displayText(const Dataset& dataset, int field) const
{
    return dataset.displayText(field, locale_);
}

std::string PriceListData::groupKey() const
{
    if (!consulta_ || grupoField_ < 0)
        throw DatabaseError("QryConsulta: Cannot perform this operation on a closed dataset");
    return consulta_->asString(grupoField_);
}

std::string PriceListData::dateText(QDate date) const
{
    // Converted to Windows-1252 to match the encoding of displayText().
    return toCp1252(shortDateText(date, locale_));
}

} // namespace relata

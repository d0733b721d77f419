#pragma once
// A made-up shop for trying the price list and measuring it: product groups
// and products with Portuguese names, some inactive, one whose group does not
// exist, prices from cents to thousands, and a parameters table with the
// company name. The same options always give the same rows, whatever the
// format they are written in.

#include <QIODevice>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdint>
#include <functional>
#include <vector>

namespace relata {

struct DemoShopOptions {
    std::int64_t products = 600;
    bool emptyParameters = false; // the parameters table without a record

    bool operator==(const DemoShopOptions&) const = default;
};

struct DemoTable {
    QString name;
    QStringList columns;
    QStringList types; // declarations valid in SQLite and PostgreSQL alike
};

enum class DemoShopFormat {
    Sqlite,     // a database file
    SqlScript,  // a script for psql that (re)creates the tables and loads the rows
    Paradox,    // a folder of Paradox tables, as the shop's old program keeps them
};

class DemoShop {
public:
    static constexpr std::int64_t kMaxProducts = 10'000'000;

    // Throws std::invalid_argument for a product count outside 0..kMaxProducts.
    explicit DemoShop(DemoShopOptions options = {});

    // acadgprd, acadprod, parametr.
    static const std::vector<DemoTable>& tables();
    static QString createStatement(const DemoTable& table);

    // Calls row for every row of the table, in order; values in column order,
    // a null QVariant for NULL. Product rows are made as they are handed out,
    // so a million of them take no memory.
    void forEachRow(const DemoTable& table, const std::function<void(const QVariantList&)>& row) const;

    // Writes the shop to output. An existing output is kept unless force is
    // set; the file appears only when it is complete. For Paradox, output is
    // a folder (made when missing) that receives "ACADGPRD.DB", "Acadprod.DB"
    // and "Parametr.DB" in code page 850; the tables it already holds are
    // kept unless force is set. Throws Exception (FileError, EngineError)
    // with a message naming the file.
    void write(const QString& output, DemoShopFormat format, bool force) const;

    // The script form: drops and recreates the three tables in one transaction.
    void writeSqlScript(QIODevice& out) const;

    // The file names of the Paradox tables, in the order of tables().
    static const QStringList& paradoxFileNames();

private:
    void writeSqlite(const QString& path) const;
    void writeParadox(const QString& folder, bool force) const;

    DemoShopOptions options_;
};

} // namespace relata

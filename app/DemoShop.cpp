/*
 * Generates the rows of a small shop database from fixed seeds and writes them as a SQLite file, a
 * psql script or a folder of Paradox tables. tables() describes the columns once, and forEachRow()
 * produces matching values that each writer receives through a callback, so the three forms hold
 * the same data. write() is the entry point: it checks the target, has the data written under a
 * temporary name and renames it when complete. The generator keeps no state between calls; each
 * pass over the products starts its random numbers afresh.
 */
#include "app/DemoShop.h"

#include "database/DatabaseError.h"
#include "database/ParadoxImport.h"
#include "database/ParadoxWriter.h"
#include "database/SqliteWriter.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>

#include <cmath>
#include <random>
#include <stdexcept>

namespace relata {
namespace {

// A product group and the parts its product names are built from. The texts are UTF-8. Both cent
// limits must be above zero, because forEachRow() takes their logarithms.
struct Group {
    int code;
    const char* description;
    // The fallback unit; unitOf() prefers one that it can read from the size.
    const char* unit;
    const char* ncm;
    int minCents;
    int maxCents;
    std::vector<const char*> bases;
    std::vector<const char*> sizes;
};

// Code 13 repeats a description, as shops that registered a group twice have;
// no product names group 99.
const std::vector<Group>& groups()
{
    // The drinks group must stay first and keep code 1: forEachRow() reuses the first description
    // for the duplicate group and moves some products of code 1 into it. Changing the number of
    // bases or sizes changes the shuffle, and so the products of every group.
    static const std::vector<Group> list = {
        {1, "Bebidas", "UN", "2202.10.00", 150, 15000,
         {"Refrigerante Cola", "Refrigerante Guaraná", "Suco de Laranja", "Suco de Uva Integral", "Água Mineral sem Gás",
          "Água com Gás", "Cerveja Pilsen", "Vinho Tinto Seco", "Chá Mate", "Energético", "Cachaça Envelhecida",
          "Água de Coco"},
         {"350 mL", "500 mL", "600 mL", "1 L", "1,5 L", "2 L"}},
        {2, "Mercearia", "UN", "1006.30.21", 200, 4000,
         {"Arroz Agulhinha", "Feijão Carioca", "Feijão Preto", "Açúcar Refinado", "Café Torrado e Moído",
          "Farinha de Trigo", "Macarrão Espaguete", "Óleo de Soja", "Sal Refinado", "Fubá Mimoso", "Molho de Tomate",
          "Biscoito Cream Cracker", "Achocolatado em Pó"},
         {"200 g", "400 g", "500 g", "1 kg", "2 kg", "5 kg"}},
        {3, "Laticínios", "UN", "0401.20.10", 250, 6000,
         {"Leite Integral", "Leite Desnatado", "Iogurte Natural", "Queijo Muçarela", "Requeijão Cremoso",
          "Manteiga com Sal", "Creme de Leite", "Leite Condensado", "Queijo Minas Frescal", "Bebida Láctea de Morango"},
         {"170 g", "200 g", "250 g", "395 g", "500 g", "1 L"}},
        {4, "Frios e Embutidos", "KG", "1601.00.00", 300, 9000,
         {"Presunto Cozido Fatiado", "Mortadela Defumada", "Salame Italiano", "Linguiça Calabresa", "Peito de Peru",
          "Salsicha Hot Dog", "Bacon em Cubos", "Apresuntado"},
         {"150 g", "200 g", "500 g", "1 kg"}},
        {5, "Hortifrúti", "KG", "0808.10.00", 5, 1500,
         {"Maçã Gala", "Banana Prata", "Laranja Pera", "Limão Tahiti", "Tomate Italiano", "Batata Inglesa",
          "Cebola Roxa", "Alface Crespa", "Cenoura", "Mamão Formosa", "Abóbora Cabotiá", "Pimentão Verde"},
         {"kg", "bandeja 500 g", "maço", "dúzia", "unidade"}},
        {6, "Açougue", "KG", "0201.30.00", 1500, 15000,
         {"Picanha Bovina", "Contrafilé", "Alcatra em Bife", "Carne Moída de Patinho", "Costela Suína",
          "Filé de Frango", "Coxa e Sobrecoxa", "Lombo Suíno", "Fraldinha", "Acém em Cubos"},
         {"kg", "bandeja 1 kg", "peça", "resfriado kg"}},
        {7, "Padaria e Confeitaria", "UN", "1905.90.90", 10, 3500,
         {"Pão Francês", "Pão de Forma Integral", "Bolo de Fubá", "Pão de Queijo Congelado", "Rosca de Coco",
          "Sonho de Creme", "Torrada Tradicional", "Broa de Milho"},
         {"unidade", "pacote 400 g", "kg", "500 g"}},
        {8, "Limpeza", "UN", "3402.20.00", 150, 5000,
         {"Detergente Neutro", "Sabão em Pó", "Água Sanitária", "Desinfetante Lavanda", "Amaciante de Roupas",
          "Esponja Dupla Face", "Limpador Multiuso", "Saco de Lixo", "Sabão em Barra", "Álcool 70%"},
         {"500 mL", "1 L", "2 L", "5 L", "1 kg", "pacote c/ 3"}},
        {9, "Higiene e Perfumaria", "UN", "3306.10.00", 200, 6000,
         {"Sabonete Hidratante", "Creme Dental", "Xampu Anticaspa", "Condicionador", "Desodorante Aerossol",
          "Papel Higiênico Folha Dupla", "Escova de Dentes", "Fio Dental", "Hidratante Corporal", "Absorvente Noturno"},
         {"90 g", "150 mL", "200 mL", "400 mL", "12 rolos", "50 m"}},
        {10, "Utilidades Domésticas", "UN", "7323.93.00", 500, 45000,
         {"Panela de Pressão", "Jogo de Copos", "Frigideira Antiaderente", "Garrafa Térmica", "Pote Hermético",
          "Tábua de Corte", "Assadeira Retangular", "Jogo de Talheres", "Pano de Prato", "Lixeira com Pedal"},
         {"pequeno", "médio", "grande", "4,5 L", "6 peças", "24 peças"}},
        {11, "Ferramentas e Ferragens", "UN", "8205.20.00", 5, 499990,
         {"Martelo de Unha", "Chave de Fenda", "Alicate Universal", "Trena", "Parafuso Sextavado", "Prego com Cabeça",
          "Furadeira de Impacto", "Fita Isolante", "Serrote", "Cadeado"},
         {"pequeno", "médio", "grande", "5 m", "caixa c/ 100", "20 mm"}},
        {12, "Papelaria", "UN", "4820.20.00", 5, 9000,
         {"Caderno Universitário", "Caneta Esferográfica Azul", "Lápis Preto nº 2", "Borracha Branca",
          "Papel Sulfite A4", "Cola Branca", "Tesoura Escolar", "Marca-Texto Amarelo", "Pasta com Elástico",
          "Apontador com Depósito"},
         {"unidade", "10 matérias", "pacote c/ 500", "caixa c/ 12", "90 g"}},
    };
    return list;
}

const std::vector<const char*> kBrands = {"Bom Sabor", "Da Fazenda", "São Jorge",  "Vitória",
                                          "Estrela",   "Primavera",  "Ouro Fino", "Boa Safra"};

constexpr int kDuplicateGroupCode = 13;
// Given to a single product and absent from the group table, so that a price list meets a product
// whose group cannot be looked up.
constexpr int kMissingGroupCode = 99;
constexpr std::uint32_t kSeed = 20240611;

// The same numbers on every machine: mt19937 is fully specified, the
// standard's distributions are not.
class Random {
public:
    explicit Random(std::uint32_t seed) : engine_(seed) {}
    // Scales a 32-bit draw to 0..n-1 by keeping the upper half of a 64-bit product. For n = 100, a
    // draw of 2147483648 (half the range) gives 50. The widening to 64 bits must come before the
    // multiplication, or the upper half would be lost.
    std::uint32_t below(std::uint32_t n) { return static_cast<std::uint32_t>((std::uint64_t(engine_()) * n) >> 32); }
    // Divides by 2 to the 32nd, so the result is at least 0 and always below 1.
    double unit() { return engine_() / 4294967296.0; }

private:
    std::mt19937 engine_;
};

// Positions in the lists, not codes: group 0 is the group whose code is 1.
struct Combination {
    int group;
    int base;
    int brand;
    int size;
};

// Lists each pairing of base, brand and size within each group, then shuffles them so that
// consecutive products come from mixed groups. The first group alone gives 12 bases x 8 brands x 6
// sizes = 576 entries.
std::vector<Combination> shuffledCombinations()
{
    std::vector<Combination> all;
    for (int g = 0; g < static_cast<int>(groups().size()); ++g) {
        for (int b = 0; b < static_cast<int>(groups()[g].bases.size()); ++b)
            for (int brand = 0; brand < static_cast<int>(kBrands.size()); ++brand)
                for (int s = 0; s < static_cast<int>(groups()[g].sizes.size()); ++s)
                    all.push_back({g, b, brand, s});
    }
    // A seed of its own keeps the shuffle's number sequence apart from the one that fills the
    // product fields.
    Random random(kSeed ^ 0x5EED);
    // A Fisher-Yates shuffle written out by hand, because the way std::shuffle draws its numbers
    // is left to each library and the order would differ between platforms. The start at size() -
    // 1 relies on the list not being empty.
    for (std::size_t i = all.size() - 1; i > 0; --i)
        std::swap(all[i], all[random.below(static_cast<std::uint32_t>(i + 1))]);
    return all;
}

// Makes a 13-digit EAN code: the prefix 789, nine random digits and a check digit. It uses nine
// draws from the caller's generator.
QString ean13(Random& random)
{
    QString digits = QStringLiteral("789");
    for (int i = 0; i < 9; ++i)
        digits += QChar(u'0' + random.below(10));
    // The weights alternate 1, 3, 1, 3 from the left. For 789100000000 the sum is 7 + 24 + 9 + 3 =
    // 43, so the check digit is 10 - 3 = 7. The outer remainder turns 10 into 0 when the sum is a
    // multiple of ten.
    int sum = 0;
    for (int i = 0; i < 12; ++i)
        sum += (digits[i].unicode() - u'0') * (i % 2 ? 3 : 1);
    return digits + QChar(u'0' + (10 - sum % 10) % 10);
}

// Reads the unit of sale from the size text and falls back on the group's unit. "5 kg" gives KG
// even in a group sold by UN, "caixa c/ 12" gives CX, and "500 g" matches no rule. The space in "
// kg" keeps the test to a separate word.
QString unitOf(const Group& group, const QString& size)
{
    if (size == u"kg" || size.endsWith(QStringLiteral(" kg")))
        return QStringLiteral("KG");
    if (size == QString::fromUtf8("dúzia"))
        return QStringLiteral("DZ");
    if (size.startsWith(QStringLiteral("caixa")))
        return QStringLiteral("CX");
    if (size.startsWith(QStringLiteral("pacote")))
        return QStringLiteral("PCT");
    return QString::fromLatin1(group.unit);
}

// Turns a value into SQL text by its QVariant type, so forEachRow() must hand out numbers as int,
// 64-bit integer or double. Any type not listed is quoted as a string.
QString sqlLiteral(const QVariant& value)
{
    if (value.isNull())
        return QStringLiteral("NULL");
    switch (value.typeId()) {
    case QMetaType::Double:
        // The shortest digits that read back as the same double, with a point as decimal separator
        // whatever the system locale: 15.9 stays 15.9.
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QMetaType::Int:
    case QMetaType::LongLong:
        return value.toString();
    case QMetaType::QDate:
        return u'\'' + value.toDate().toString(Qt::ISODate) + u'\'';
    default: {
        QString text = value.toString();
        // A quote inside a text is doubled, so d'água is written as 'd''água' and does not end the
        // literal early.
        text.replace(u'\'', QStringLiteral("''"));
        return u'\'' + text + u'\'';
    }
    }
}

} // namespace

DemoShop::DemoShop(DemoShopOptions options) : options_(options)
{
    // Zero is accepted and gives a product table without rows.
    if (options_.products < 0 || options_.products > kMaxProducts) {
        throw std::invalid_argument("the number of products must be from 0 to " + std::to_string(kMaxProducts)
                                    + ", not " + std::to_string(options_.products));
    }
}

const std::vector<DemoTable>& DemoShop::tables()
{
    // Columns and types run in parallel, and the column order is the order of the values in
    // forEachRow(). The declarations are also parsed by paradoxField(), so a new kind of type
    // needs a case there. The table order must match paradoxFileNames().
    static const std::vector<DemoTable> list = {
        {"acadgprd", {"codigo", "descricao"}, {"integer primary key", "varchar(30)"}},
        {"acadprod",
         {"codigo", "nome", "referencia", "unidade", "ncm", "preco_vend", "grupo", "cod_forn", "ativo", "estoque",
          "data_cadastro"},
         {"varchar(20) primary key", "varchar(60)", "varchar(15)", "varchar(3)", "varchar(20)", "double precision",
          "integer", "varchar(20)", "varchar(10)", "double precision", "date"}},
        {"parametr",
         {"RAZAO_SOCIAL", "FANTASIA", "CNPJ", "CIDADE", "UF"},
         {"varchar(60)", "varchar(40)", "varchar(18)", "varchar(40)", "varchar(2)"}},
    };
    return list;
}

QString DemoShop::createStatement(const DemoTable& table)
{
    QStringList columns;
    for (int i = 0; i < table.columns.size(); ++i)
        columns << table.columns[i] + u' ' + table.types[i];
    return QStringLiteral("create table %1 (%2)").arg(table.name, columns.join(QStringLiteral(", ")));
}

// Chooses the generator by table name; a name other than the two tested first is treated as the
// product table. The callback runs synchronously, and an exception it throws ends the pass.
void DemoShop::forEachRow(const DemoTable& table, const std::function<void(const QVariantList&)>& row) const
{
    if (table.name == u"acadgprd") {
        for (const Group& group : groups())
            row({group.code, QString::fromUtf8(group.description)});
        row({kDuplicateGroupCode, QString::fromUtf8(groups().front().description)});
        return;
    }
    if (table.name == u"parametr") {
        if (!options_.emptyParameters) {
            row({QString::fromUtf8("Mercearia São José Ltda."), QString::fromUtf8("Armazém São José"),
                 QStringLiteral("12.345.678/0001-90"), QString::fromUtf8("São João del-Rei"), QStringLiteral("MG")});
        }
        return;
    }
    const std::vector<Combination> combinations = shuffledCombinations();
    // The draws below form one sequence, and some are made only when an earlier one allows it.
    // Adding, removing or reordering a draw therefore changes every later value, not just its own
    // field.
    Random random(kSeed);
    const QDate firstDay(2015, 1, 1);
    for (std::int64_t i = 0; i < options_.products; ++i) {
        // When there are more products than combinations the list starts over. The second round
        // adds "nº 2" to the names, the third "nº 3", so that they differ from the first.
        const Combination& c = combinations[static_cast<std::size_t>(i % std::int64_t(combinations.size()))];
        const std::int64_t round = i / std::int64_t(combinations.size());
        const Group& group = groups()[static_cast<std::size_t>(c.group)];
        const QString size = QString::fromUtf8(group.sizes[static_cast<std::size_t>(c.size)]);
        QString name = QString::fromUtf8(group.bases[static_cast<std::size_t>(c.base)]) + u' '
                       + QString::fromUtf8(kBrands[static_cast<std::size_t>(c.brand)]) + u' ' + size;
        if (round > 0)
            name += QString::fromUtf8(" nº %1").arg(round + 1);

        // Out of 100 values, 0 to 5 mean inactive, 6 and 7 a promotion and the other 92 active.
        const std::uint32_t status = random.below(100);
        const QString ativo = status < 6   ? QStringLiteral("Inativo")
                              : status < 8 ? QString::fromUtf8("Promoção")
                                           : QStringLiteral("Ativo");
        const QVariant referencia =
            random.below(100) < 85 ? QVariant(QStringLiteral("REF-%1").arg(random.below(100000), 5, 10, QChar(u'0')))
                                   : QVariant();
        const QVariant codForn = random.below(100) < 90 ? QVariant(ean13(random)) : QVariant();
        QVariant price;
        // About one product in 250 has no price and is handed out as NULL.
        if (random.below(250) != 0) {
            // Prices are spread evenly over the logarithm, so cheap goods are as common as dear
            // ones within a wide range. For limits of 150 and 15000 cents, a draw of 0.5 gives the
            // geometric mean, 1500 cents, or 15.00. Rounding happens in cents, before the
            // division.
            const double low = std::log(group.minCents);
            const double high = std::log(group.maxCents);
            price = std::round(std::exp(low + (high - low) * random.unit())) / 100.0;
        }
        int groupCode = group.code;
        // About a fifth of the drinks go to the duplicate code. For other groups the test stops at
        // the first condition and draws no number.
        if (groupCode == 1 && random.below(5) == 0)
            groupCode = kDuplicateGroupCode;
        // Hits exactly one product in any shop that is not empty: index 200, code 000201, for 600
        // products, and the only one when there is just one. It comes last so that it overrides
        // the duplicate code.
        if (i == options_.products / 3)
            groupCode = kMissingGroupCode;
        // Kept as a double to match the column's type, although the values are whole numbers from
        // 0 to 499.
        const double stock = random.below(500);
        // The dates run from 2015-01-01 to 2024-12-28, 3649 days later.
        const QDate registered = firstDay.addDays(random.below(3650));

        // Codes are padded to six digits, 000001 first; from product 1000000 on they are seven
        // digits long.
        row({QStringLiteral("%1").arg(i + 1, 6, 10, QChar(u'0')), name, referencia, unitOf(group, size),
             QString::fromLatin1(group.ncm), price, groupCode, codForn, ativo, stock, registered});
    }
}

void DemoShop::writeSqlScript(QIODevice& out) const
{
    // Compares the count with the UTF-8 length in bytes, so a short write is reported as well as a
    // failed one. The encoding must agree with the client_encoding set in the script.
    auto put = [&](const QString& text) {
        const QByteArray bytes = text.toUtf8();
        if (out.write(bytes) != bytes.size())
            throw FileError("Cannot write the SQL script: " + out.errorString().toStdString() + ".");
    };
    // Everything up to the final commit is one transaction. PostgreSQL also rolls back dropped and
    // created tables, so a load that stops at an error leaves the former tables in place.
    put(QStringLiteral("-- Demo shop for Lista de Preços: %1 products. Load with: psql -v ON_ERROR_STOP=1 -f FILE\n"
                       "set client_encoding = 'UTF8';\n"
                       "begin;\n"
                       "drop table if exists acadprod, acadgprd, parametr;\n")
            .arg(options_.products));
    // Rows are grouped into multi-row inserts, which bounds the text held in memory: 600 products
    // become one statement of 500 rows and one of 100.
    constexpr int kRowsPerInsert = 500;
    for (const DemoTable& table : tables()) {
        put(createStatement(table) + QStringLiteral(";\n"));
        const QString head = QStringLiteral("insert into %1 (%2) values\n").arg(table.name, table.columns.join(u", "));
        int inBatch = 0;
        QString batch;
        forEachRow(table, [&](const QVariantList& values) {
            QStringList literals;
            for (const QVariant& value : values)
                literals << sqlLiteral(value);
            batch += (inBatch == 0 ? head : QStringLiteral(",\n")) + u'(' + literals.join(u", ") + u')';
            if (++inBatch == kRowsPerInsert) {
                put(batch + QStringLiteral(";\n"));
                batch.clear();
                inBatch = 0;
            }
        });
        // Writes the last, partly filled batch. An empty table, or a row count that is a multiple
        // of 500, leaves nothing here and must not produce a lone semicolon.
        if (inBatch > 0)
            put(batch + QStringLiteral(";\n"));
    }
    put(QStringLiteral("commit;\n"));
}

// Each table is created before its rows are begun, and the commit comes after the last table. The
// writer is local, so it is gone before write() renames or removes the file.
void DemoShop::writeSqlite(const QString& path) const
{
    SqliteWriter writer(path);
    for (const DemoTable& table : tables()) {
        writer.execute(createStatement(table));
        writer.beginRows(table.name, table.columns);
        forEachRow(table, [&](const QVariantList& values) { writer.addRow(values); });
    }
    writer.commit();
}

const QStringList& DemoShop::paradoxFileNames()
{
    // the spellings of the old program's folders, whose names differ in case
    static const QStringList names = {QStringLiteral("ACADGPRD.DB"), QStringLiteral("Acadprod.DB"),
                                      QStringLiteral("Parametr.DB")};
    return names;
}

namespace {

constexpr int kParadoxCodePage = 850;

// Derives a Paradox field from the SQL declaration. Only the start is compared for varchar and
// integer, so "varchar(20) primary key" gives an Alpha field of size 20. "date" must match
// exactly, and everything else, such as double precision, becomes an 8-byte Number.
ParadoxField paradoxField(const QString& column, const QString& declaration)
{
    static const QRegularExpression width(QStringLiteral("^varchar\\((\\d+)\\)"));
    ParadoxField field;
    field.name = column.toUpper().toStdString();
    const QRegularExpressionMatch match = width.match(declaration);
    if (match.hasMatch()) {
        field.type = ParadoxType::Alpha;
        field.size = match.captured(1).toInt();
    } else if (declaration.startsWith(QStringLiteral("integer"))) {
        field.type = ParadoxType::Long;
        field.size = 4;
    } else if (declaration == u"date") {
        field.type = ParadoxType::Date;
        field.size = 4;
    } else {
        field.type = ParadoxType::Number;
        field.size = 8;
    }
    return field;
}

} // namespace

// Replaces the tables one by one, each written in full under a temporary name first. A folder that
// already exists is fine for mkpath().
void DemoShop::writeParadox(const QString& folder, bool force) const
{
    if (!QDir().mkpath(folder))
        throw FileError("Cannot create the folder " + folder.toStdString() + ".");
    for (std::size_t t = 0; t < tables().size(); ++t) {
        const DemoTable& table = tables()[t];
        const QString existing = findParadoxTableFile(folder, table.name);
        if (!existing.isEmpty() && !force) {
            throw FileError(existing.toStdString()
                            + " already exists. Choose another folder, or add --force to replace the tables.");
        }
        std::vector<ParadoxField> fields;
        for (int i = 0; i < table.columns.size(); ++i)
            fields.push_back(paradoxField(table.columns[i], table.types[i]));
        const QString path = QDir(folder).filePath(paradoxFileNames()[qsizetype(t)]);
        // The process id keeps two runs into the same folder from writing to the same temporary
        // file.
        const QString partial = path + QStringLiteral(".partial-%1").arg(QCoreApplication::applicationPid());
        {
            // The block ends the writer's life before the file is renamed.
            ParadoxWriter writer(partial, fields, kParadoxCodePage);
            forEachRow(table, [&](const QVariantList& values) { writer.addRow(values); });
            writer.close();
        }
        // QFile::rename() does not overwrite, so the former table has to go first. It is removed
        // by the name the search returned, which may be spelled differently from path.
        if (!existing.isEmpty() && !QFile::remove(existing)) {
            QFile::remove(partial);
            throw FileError("Cannot replace " + existing.toStdString() + ".");
        }
        if (!QFile::rename(partial, path)) {
            QFile::remove(partial);
            throw FileError("Cannot create " + path.toStdString() + ".");
        }
    }
}

void DemoShop::write(const QString& output, DemoShopFormat format, bool force) const
{
    // Here the output is a folder, so the checks for a single file below do not apply and
    // writeParadox() makes its own.
    if (format == DemoShopFormat::Paradox) {
        writeParadox(output, force);
        return;
    }
    const QFileInfo target(output);
    if (target.exists() && !force)
        throw FileError(output.toStdString() + " already exists. Choose another name, or add --force to replace it.");
    // Even with force, a folder or other non-file at this name is refused.
    if (target.exists() && !target.isFile())
        throw FileError(output.toStdString() + " is not a file; it is not replaced.");
    const QString partial =
        output + QStringLiteral(".partial-%1").arg(QCoreApplication::applicationPid());
    // Must come before the try block, whose handler deletes the partial file: a file that was
    // already there is left alone.
    if (QFileInfo::exists(partial))
        throw FileError(partial.toStdString() + " is in the way; remove it and try again.");
    try {
        if (format == DemoShopFormat::Sqlite) {
            writeSqlite(partial);
        } else {
            QFile file(partial);
            if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
                throw FileError("Cannot create " + partial.toStdString() + ": " + file.errorString().toStdString() + ".");
            writeSqlScript(file);
            // Buffered data may fail to reach the disk only now, and the destructor of QFile could
            // not report it.
            if (!file.flush())
                throw FileError("Cannot write " + partial.toStdString() + ": " + file.errorString().toStdString() + ".");
        }
    } catch (...) {
        // Removes the unfinished file, then passes the original exception on with its type
        // unchanged.
        QFile::remove(partial);
        throw;
    }
    // The former output is touched only once the new file is complete. If it cannot be removed, it
    // stays and the new file is discarded.
    if (target.exists() && !QFile::remove(output)) {
        QFile::remove(partial);
        throw FileError("Cannot replace " + output.toStdString() + ".");
    }
    if (!QFile::rename(partial, output)) {
        QFile::remove(partial);
        throw FileError("Cannot create " + output.toStdString() + ".");
    }
}

} // namespace relata

// Writes a demo shop database for trying the price list without a shop of
// one's own, or for measuring it with many products.
//   listaprecos-demoshop [--products N] [--empty-parameters] [--sql | --paradox] [--force] OUTPUT

#include "app/DemoShop.h"
#include "core/Exception.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>
#include <stdexcept>

namespace {

// The default and the limit are written out as text here, while the check in main reads
// DemoShop::kMaxProducts and the default comes from DemoShopOptions; a change to either must be
// repeated in this text.
const char* const kUsage =
    "usage: listaprecos-demoshop [--products N] [--empty-parameters] [--sql | --paradox] [--force] OUTPUT\n"
    "\n"
    "Writes a demo shop for the price list: an SQLite database file, or with --sql\n"
    "a script that loads the same shop into PostgreSQL (psql -v ON_ERROR_STOP=1 -f OUTPUT),\n"
    "or with --paradox the folder OUTPUT with the shop's Paradox tables.\n"
    "\n"
    "  --products N        number of products (default 600, at most 10000000)\n"
    "  --empty-parameters  leave the parameters table without a record\n"
    "  --sql               write the PostgreSQL script instead of a database file\n"
    "  --paradox           write Paradox tables into the folder OUTPUT (driver=paradox,\n"
    "                      directory=OUTPUT); slow for many products (about 2 ms each)\n"
    "  --force             replace OUTPUT when it exists\n"
    "\n"
    "Point the alias LOJASYS at the file in ~/.config/relata/aliases.ini:\n"
    "  [LOJASYS]\n"
    "  driver=sqlite\n"
    "  database=/path/to/OUTPUT\n";

int usageError(const QString& message)
{
    // The converted bytes live until the end of the full expression, so the pointer stays valid
    // for the call.
    std::fprintf(stderr, "listaprecos-demoshop: %s\n\n%s", message.toLocal8Bit().constData(), kUsage);
    // Status 2 marks a wrong command line, as opposed to 1 for a shop that could not be written.
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    relata::DemoShopOptions options;
    relata::DemoShopFormat format = relata::DemoShopFormat::Sqlite;
    bool force = false;
    QString output;

    // Drops the program's own name.
    const QStringList arguments = application.arguments().mid(1);
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == u"--help" || argument == u"-h") {
            // Help ends the run at once, so arguments after it are not checked, but a wrong one
            // before it has already ended in a usage error.
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (argument == u"--products") {
            if (i + 1 >= arguments.size())
                return usageError(QStringLiteral("--products needs a number"));
            bool ok = false;
            // Advancing i consumes the value, so the loop does not meet it again as OUTPUT.
            // Whatever follows is taken as the number: "--products --sql" fails here with ok
            // false.
            options.products = arguments[++i].toLongLong(&ok);
            // Zero is accepted and gives a shop without products. The message below quotes
            // arguments[i], which is by now the value and not the option.
            if (!ok || options.products < 0 || options.products > relata::DemoShop::kMaxProducts) {
                return usageError(QStringLiteral("--products takes a number from 0 to %1, not \"%2\"")
                                      .arg(relata::DemoShop::kMaxProducts)
                                      .arg(arguments[i]));
            }
        } else if (argument == u"--empty-parameters") {
            options.emptyParameters = true;
        } else if (argument == u"--sql") {
            // The format options overwrite each other, so the last one wins: "--sql --paradox"
            // writes Paradox tables.
            format = relata::DemoShopFormat::SqlScript;
        } else if (argument == u"--paradox") {
            format = relata::DemoShopFormat::Paradox;
        } else if (argument == u"--force") {
            // Only recorded here; write receives it and deals with an existing OUTPUT.
            force = true;
        } else if (argument.startsWith(u'-') && argument != u"-") {
            // This test must stay after the known options, since it catches everything else that
            // starts with a dash. A lone "-" passes it and is taken as an output name.
            return usageError(QStringLiteral("unknown option %1").arg(argument));
        } else if (output.isEmpty()) {
            output = argument;
        } else {
            return usageError(QStringLiteral("only one OUTPUT, not also \"%1\"").arg(argument));
        }
    }
    if (output.isEmpty())
        return usageError(QStringLiteral("no OUTPUT file named"));

    try {
        // Nothing is written before the whole command line has been accepted.
        relata::DemoShop(options).write(output, format, force);
    } catch (const relata::Exception& error) {
        std::fprintf(stderr, "listaprecos-demoshop: %s\n", error.what());
        return 1;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "listaprecos-demoshop: %s\n", error.what());
        return 1;
    }
    // The count is the requested one, or the default when --products was not given. The cast makes
    // the argument match %lld whatever integer type the option has.
    std::printf("%s: demo shop with %lld products written\n", output.toLocal8Bit().constData(),
                static_cast<long long>(options.products));
    return 0;
}

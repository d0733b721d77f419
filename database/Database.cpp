/*
 * Opens an SQLite file, a PostgreSQL database or a folder of Paradox tables through Qt SQL, and
 * reads tables, columns and rows from it. Database::open checks the alias, connects and probes;
 * Paradox tables are instead copied into an SQLite database in memory, which the rest then treats
 * like SQLite. The Database keeps one connection for lookups and counts, while execute gives each
 * cursor a connection of its own. A cursor reads SQLite's rows directly where it can and through
 * QSqlQuery otherwise. Failures of opening, lookups and statements are thrown as EngineError with
 * the alias or the caller's description in the message.
 */
#include "database/Database.h"

#include "core/ProgramMessages.h"

#include "database/DatabaseError.h"
#include "database/ParadoxImport.h"
#include "database/SqlCursor.h"
#include "database/SqliteReadOnlyFile.h"
#include "database/SqliteRows.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

#include <atomic>

namespace relata {

// A named Qt connection that is removed again when this goes.
class QtConnection {
public:
    // memoryUri: a Paradox folder's in-memory copy, shared by every
    // connection of its Database; file: how an SQLite file is opened.
    QtConnection(const DatabaseAlias& alias, const QString& memoryUri, const SqliteReadOnlyFile* file);
    ~QtConnection();
    QtConnection(const QtConnection&) = delete;
    QtConnection& operator=(const QtConnection&) = delete;

    QSqlDatabase& database() { return database_; }

private:
    QString name_;
    QSqlDatabase database_;
};

// What a cursor needs to run without its Database. Members are destroyed from the last to the
// first, so connection stands at the top to outlive the query made on it.
struct SqlCursor::Private {
    std::unique_ptr<QtConnection> connection;
    std::unique_ptr<QSqlQuery> query;
    // SQLite's rows read directly (nullptr on PostgreSQL, where Qt reads them)
    std::unique_ptr<SqliteRows> rows;
    // Kept for rewind(), which runs the same SQL again.
    QString statement;
    std::string what;
    // Shared with the Database, so the check at the end of the rows still works when the Database
    // has gone first.
    std::shared_ptr<const SqliteReadOnlyFile> file; // SQLite only
};

struct Database::Private {
    DatabaseAlias alias;
    QString memoryUri; // Paradox only
    std::shared_ptr<const SqliteReadOnlyFile> file; // SQLite only
    // For Paradox this connection also keeps the copied tables alive: SQLite drops a shared
    // in-memory database when its last connection closes.
    std::unique_ptr<QtConnection> connection;
};

namespace {

// Numbers both the connection names and the in-memory databases, and is atomic so that two threads
// never draw the same number. If a Paradox folder is opened first, it takes 0 for its memory name
// and its connection becomes "relata-1".
std::atomic<int> connectionCounter{0};

std::string utf8(const QString& text)
{
    return text.toStdString();
}

// Falls back from the database's text to the driver's and then to a fixed phrase, so that a
// message never ends in an empty reason.
std::string errorText(const QSqlError& error)
{
    // the database's own words; Qt's driver text only says which call failed
    QString text = error.databaseText().trimmed();
    if (text.isEmpty())
        text = error.driverText().trimmed();
    return utf8(text.isEmpty() ? QStringLiteral("unknown error") : text);
}

// A setting of the aliases file as a message quotes it: cut, so that a
// damaged file cannot make a message of megabytes.
std::string quoted(const QString& setting)
{
    return utf8(aliasFileExcerpt(setting));
}

std::string aliasPlace(const DatabaseAlias& alias)
{
    return Message(MessageKey::MsgDbAliasPlace, {utf8(alias.name), utf8(describeAlias(alias))});
}

// Paradox falls to the SQLite driver as well, since its tables are queried from their in-memory
// copy.
QString driverName(DatabaseDriver driver)
{
    return driver == DatabaseDriver::Postgres ? QStringLiteral("QPSQL") : QStringLiteral("QSQLITE");
}

// "Customer.DB" gives "Customer": the extension goes whatever its case, while the name keeps its
// own, and callers lower it where they need to.
QString baseTableName(const QString& programName)
{
    QString name = programName.trimmed();
    if (name.endsWith(QStringLiteral(".db"), Qt::CaseInsensitive))
        name.chop(3);
    return name;
}

// Sorts a declared type by the words it contains, in an order that matters because the first hit
// wins. "VARCHAR(30)" gives String with width 30 and "DATETIME" gives Date, but "INTERVAL" gives
// Integer because it contains INT. Width stays 0 for anything but text, so "NUMERIC(10,2)" gives
// Float and 0.
FieldType sqliteType(const QString& declared, int* width)
{
    const QString upper = declared.toUpper();
    *width = 0;
    if (upper.contains(QStringLiteral("INT")))
        return FieldType::Integer;
    if (upper.contains(QStringLiteral("CHAR")) || upper.contains(QStringLiteral("CLOB"))
        || upper.contains(QStringLiteral("TEXT"))) {
        // Matches a single number in parentheses only. A length too large for an int leaves the
        // width at 0, which is what toInt() returns when it fails.
        static const QRegularExpression size(QStringLiteral("\\(\\s*(\\d+)\\s*\\)"));
        const QRegularExpressionMatch match = size.match(upper);
        if (match.hasMatch())
            *width = match.captured(1).toInt();
        return FieldType::String;
    }
    if (upper.isEmpty() || upper.contains(QStringLiteral("BLOB")))
        return FieldType::Other;
    if (upper.contains(QStringLiteral("REAL")) || upper.contains(QStringLiteral("FLOA"))
        || upper.contains(QStringLiteral("DOUB")))
        return FieldType::Float;
    if (upper.contains(QStringLiteral("DATE")) || upper.contains(QStringLiteral("TIME")))
        return FieldType::Date;
    // Has to come before the last line, which would take a boolean for a number.
    if (upper.contains(QStringLiteral("BOOL")))
        return FieldType::Other;
    return FieldType::Float; // NUMERIC, DECIMAL, MONEY
}

// Compares whole names as information_schema spells them, not fragments as sqliteType does.
// Timestamps are matched by their beginning because the name goes on with "with time zone" or
// "without time zone". A plain time of day gives Other here, whereas sqliteType makes it a Date.
FieldType postgresType(const QString& dataType)
{
    static const QStringList strings = {QStringLiteral("character varying"), QStringLiteral("character"),
                                        QStringLiteral("text")};
    static const QStringList floats = {QStringLiteral("double precision"), QStringLiteral("real"),
                                       QStringLiteral("numeric"), QStringLiteral("money")};
    static const QStringList integers = {QStringLiteral("smallint"), QStringLiteral("integer"),
                                         QStringLiteral("bigint")};
    if (strings.contains(dataType))
        return FieldType::String;
    if (floats.contains(dataType))
        return FieldType::Float;
    if (integers.contains(dataType))
        return FieldType::Integer;
    if (dataType == u"date" || dataType.startsWith(QStringLiteral("timestamp")))
        return FieldType::Date;
    return FieldType::Other;
}

// Types a column of a result rather than of a table, so that computed columns are covered too. It
// works from the type Qt reports and needs no declared type name.
FieldType typeOfMetaType(QMetaType type)
{
    switch (type.id()) {
    case QMetaType::QString:
    case QMetaType::QChar:
        return FieldType::String;
    case QMetaType::Double:
    case QMetaType::Float:
        return FieldType::Float;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return FieldType::Integer;
    case QMetaType::QDate:
    case QMetaType::QDateTime:
        return FieldType::Date;
    default:
        return FieldType::Other;
    }
}

// Runs before a connection is made, because Qt would otherwise report only that the driver is not
// loaded. The message can then name the package to install.
void requireDriver(const DatabaseAlias& alias)
{
    if (QSqlDatabase::isDriverAvailable(driverName(alias.driver)))
        return;
    const char* package = alias.driver == DatabaseDriver::Postgres ? "libqt6sql6-psql" : "libqt6sql6-sqlite";
    throw EngineError(
        Message(MessageKey::MsgDbDriverMissing, {aliasPlace(alias), utf8(driverName(alias.driver)), package}));
}

// The server's words quote the setting they failed on, whole or as much of
// it as their buffer holds ("could not translate host name "..." to
// address"): cut there as ours are.
std::string reasonWithSettingsCut(const std::string& reason, const DatabaseAlias& alias)
{
    QString text = QString::fromStdString(reason);
    for (const QString* setting : {&alias.host, &alias.database, &alias.user}) {
        // A setting short enough to be quoted whole comes back unchanged and needs no search.
        const QString cut = aliasFileExcerpt(*setting);
        if (cut == *setting)
            continue;
        // The head is one character longer than the part the excerpt keeps, so it matches only
        // where the text runs on past the cut. This relies on aliasFileExcerpt marking its cut
        // with "... (" after the kept part.
        const QStringView head = QStringView(*setting).left(cut.indexOf(QStringLiteral("... (")) + 1);
        // Each hit is extended for as long as text and setting agree, since the server may have
        // quoted only a part. With an excerpt that keeps 60 characters, the head has 61; if the
        // server quoted 255 of them, length grows from 61 to 255 and that stretch is replaced. The
        // search resumes behind the inserted excerpt, so it is not searched again.
        for (qsizetype at = text.indexOf(head); at >= 0; at = text.indexOf(head, at + cut.size())) {
            qsizetype length = head.size();
            while (at + length < text.size() && length < setting->size() && text[at + length] == (*setting)[length])
                ++length;
            text.replace(at, length, cut);
        }
    }
    return utf8(text);
}

std::unique_ptr<QtConnection> connect(const DatabaseAlias& alias, const QString& memoryUri = {},
                                      const SqliteReadOnlyFile* file = nullptr)
{
    auto connection = std::make_unique<QtConnection>(alias, memoryUri, file);
    if (!connection->database().open()) {
        const std::string reason = reasonWithSettingsCut(errorText(connection->database().lastError()), alias);
        if (alias.driver == DatabaseDriver::Postgres) {
            throw EngineError(Message(MessageKey::MsgDbCannotConnect,
                                      {aliasPlace(alias), reason, utf8(alias.name), utf8(alias.sourceFile)}));
        }
        throw EngineError(Message(MessageKey::MsgDbCannotOpenFile, {aliasPlace(alias), reason}));
    }
    if (alias.driver != DatabaseDriver::Postgres) {
        // SQLite may sort a large ORDER BY with helper threads; it changes
        // no result, and the writer's core is idle until the first page.
        // Four of them sort and merge a million products' rows in little more
        // than half the time one takes; more gain nothing to be seen.
        QSqlQuery(connection->database()).exec(QStringLiteral("PRAGMA threads = 4"));
    }
    // A negative cache_size counts kibibytes; a positive one would count pages.
    if (alias.driver == DatabaseDriver::Sqlite) {
        // Every read goes once through the tables, front to back: SQLite's
        // default of 2 MB for its page cache (and as much again for the
        // ORDER BY's sort, which takes the same bound before it spills to a
        // temporary file) holds nothing that is read twice. 256 KB costs no
        // time to be seen at a million products and saves 3 MB. Not for the
        // Paradox tables, whose database is that cache.
        QSqlQuery(connection->database()).exec(QStringLiteral("PRAGMA cache_size = -256"));
    }
    return connection;
}

} // namespace

// Only registers and configures the connection; connect() opens it. The name must be unique in the
// process, because addDatabase replaces an existing connection of the same name.
QtConnection::QtConnection(const DatabaseAlias& alias, const QString& memoryUri, const SqliteReadOnlyFile* file)
    : name_(QStringLiteral("relata-%1").arg(connectionCounter.fetch_add(1)))
{
    database_ = QSqlDatabase::addDatabase(driverName(alias.driver), name_);
    if (alias.driver == DatabaseDriver::Paradox) {
        database_.setDatabaseName(memoryUri);
        // Without this option SQLite would take the "file:" address for an ordinary file name and
        // lose the in-memory mode and the shared cache.
        database_.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI"));
        return;
    }
    if (alias.driver == DatabaseDriver::Sqlite) {
        const SqliteReadOnlyFile looked(alias.database);
        // The local object serves a caller that passed none. It lives to the end of this block,
        // which is long enough for the name and the options to be taken from it.
        if (!file)
            file = &looked;
        database_.setDatabaseName(file->databaseName());
        database_.setConnectOptions(file->connectOptions());
        return;
    }
    // PostgreSQL from here on. A host, port or user the alias leaves out is not set, so libpq
    // applies its own defaults. The connect options give up on a silent server after ten seconds
    // and make transactions read-only unless a statement asks otherwise.
    database_.setDatabaseName(alias.database);
    if (!alias.host.isEmpty())
        database_.setHostName(alias.host);
    if (alias.port > 0)
        database_.setPort(alias.port);
    if (!alias.user.isEmpty())
        database_.setUserName(alias.user);
    // no password: libpq finds it in ~/.pgpass, PGPASSFILE or PGPASSWORD itself
    database_.setConnectOptions(
        QStringLiteral("connect_timeout=10;options='-c default_transaction_read_only=on'"));
}

QtConnection::~QtConnection()
{
    database_.close();
    // The member is itself a handle on the connection. It must let go before removeDatabase(), or
    // Qt warns that the connection is still in use.
    database_ = QSqlDatabase();
    QSqlDatabase::removeDatabase(name_);
}

// ---------------------------------------------------------------- SqlCursor

SqlCursor::SqlCursor(std::unique_ptr<Private> d) : d(std::move(d)) {}

SqlCursor::~SqlCursor()
{
    if (d)
        d->query.reset(); // before its connection goes
}

// Describes the executed statement rather than a row, so it can be asked before the first next().
QStringList SqlCursor::columnNames() const
{
    QStringList names;
    const QSqlRecord record = d->query->record();
    for (int i = 0; i < record.count(); ++i)
        names << record.fieldName(i);
    return names;
}

FieldType SqlCursor::columnType(int column) const
{
    // A column number outside the result yields an empty field, whose unknown type ends as Other.
    return typeOfMetaType(d->query->record().field(column).metaType());
}

// Moves to the next row and returns false at the end. It has to be called once before the first
// row can be read, also after rewind().
bool SqlCursor::next()
{
    if (d->rows) {
        if (d->rows->next(d->what))
            return true;
    } else if (d->query->next()) {
        // QSqlQuery::next() returns false for the end and for a failure alike; only lastError()
        // tells them apart, so a broken read is not taken for a complete one.
        return true;
    } else if (d->query->lastError().isValid()) {
        throw EngineError(Message(MessageKey::MsgDbNextRowFailed, {d->what, errorText(d->query->lastError())}));
    }
    // Reached only when the rows have run out. A caller that stops reading earlier gets no such
    // check of the file.
    if (d->file)
        d->file->checkUnchanged(d->what);
    return false;
}

// Runs the statement anew, since a forward-only query cannot step back. The rows may therefore
// differ from the first pass if the data changed in between.
void SqlCursor::rewind()
{
    // The direct reader works on the query's running statement, so it goes before finish() resets
    // that statement and is made again after the new execution.
    d->rows.reset();
    d->query->finish();
    if (!d->query->exec(d->statement))
        throw EngineError(Message(MessageKey::MsgDbStatementRejected, {d->what, errorText(d->query->lastError())}));
    d->rows = SqliteRows::of(*d->query);
}

bool SqlCursor::isNull(int column) const
{
    return d->rows ? d->rows->isNull(column) : d->query->isNull(column);
}

QVariant SqlCursor::value(int column) const
{
    return d->rows ? d->rows->value(column) : d->query->value(column);
}

// False means that the fast path does not apply, not that the column is null, and the caller then
// turns to value(). Without a direct reader, as on PostgreSQL, out is left untouched. real() and
// unicodeText() follow the same pattern.
bool SqlCursor::text(int column, std::string& out) const
{
    return d->rows && d->rows->text(column, out);
}

bool SqlCursor::real(int column, double& out) const
{
    return d->rows && d->rows->real(column, out);
}

bool SqlCursor::unicodeText(int column, QString& out) const
{
    return d->rows && d->rows->unicodeText(column, out);
}

// ---------------------------------------------------------------- Database

Database::Database(std::unique_ptr<Private> d) : d(std::move(d)) {}
Database::~Database() = default;

// The tables list matters for Paradox only, where it names what to copy at once. The order of the
// checks decides which message the user sees: a missing driver first, then a missing file, then
// whatever the connection or the probe reports.
std::unique_ptr<Database> Database::open(const DatabaseAlias& alias, const QStringList& tables)
{
    requireDriver(alias);
    if (alias.driver == DatabaseDriver::Paradox)
        return openParadox(alias, tables);
    if (alias.driver == DatabaseDriver::Sqlite) {
        const QFileInfo file(alias.database);
        // Checked ahead of SQLite, whose own error for a file it cannot open does not say whether
        // the path is absent or names a folder.
        if (!file.exists()) {
            throw EngineError(Message(MessageKey::MsgDbFileMissing, {aliasPlace(alias), quoted(alias.database),
                                                                     utf8(alias.name), utf8(alias.sourceFile)}));
        }
        if (!file.isFile())
            throw EngineError(Message(MessageKey::MsgDbNotAFile, {aliasPlace(alias), quoted(alias.database)}));
    }
    auto d = std::make_unique<Private>();
    d->alias = alias;
    // Made once and handed to this connection and to those of later cursors, so that they all open
    // the file in the same way.
    if (alias.driver == DatabaseDriver::Sqlite)
        d->file = std::make_shared<const SqliteReadOnlyFile>(alias.database);
    d->connection = connect(alias, {}, d->file.get());
    // SQLite opens lazily: only a first read shows a damaged or foreign file
    QSqlQuery probe(d->connection->database());
    const QString probeSql = alias.driver == DatabaseDriver::Sqlite ? QStringLiteral("select count(*) from sqlite_master")
                                                                    : QStringLiteral("select 1");
    // An SQLite database without tables passes, since the count then gives one row holding 0.
    if (!probe.exec(probeSql)) {
        throw EngineError(Message(alias.driver == DatabaseDriver::Sqlite ? MessageKey::MsgDbUnreadableSqlite
                                                                         : MessageKey::MsgDbUnreadable,
                                  {aliasPlace(alias), errorText(probe.lastError())}));
    }
    return std::make_unique<Database>(std::move(d));
}

std::unique_ptr<Database> Database::openParadox(const DatabaseAlias& alias, const QStringList& tables)
{
    const QFileInfo folder(alias.database);
    if (!folder.isDir()) {
        throw EngineError(Message(folder.exists() ? MessageKey::MsgDbFolderNotFolder : MessageKey::MsgDbFolderMissing,
                                  {aliasPlace(alias), quoted(alias.database), utf8(alias.name),
                                   utf8(alias.sourceFile)}));
    }
    auto d = std::make_unique<Private>();
    d->alias = alias;
    // The number gives each opened folder its own database. Connections that use the same address
    // share it, which is how a cursor sees the tables copied through this connection.
    d->memoryUri = QStringLiteral("file:relata-paradox-%1?mode=memory&cache=shared").arg(connectionCounter.fetch_add(1));
    d->connection = connect(alias, d->memoryUri);
    auto database = std::make_unique<Database>(std::move(d));
    // An empty list means all the table files that paradoxTableFiles finds, not none.
    const QStringList wanted = tables.isEmpty() ? paradoxTableFiles(alias.database) : tables;
    // Called for its side effect: a name not yet in memory is copied by the lookup. A plain name
    // that is repeated in the list is found the second time and not copied again.
    for (const QString& table : wanted)
        database->tableName(table);
    return database;
}

QString Database::copyParadoxTable(const QString& programName) const
{
    const QString file = findParadoxTableFile(d->alias.database, programName);
    if (file.isEmpty()) {
        throw EngineError(Message(MessageKey::MsgDbParadoxTableNoFile,
                                  {aliasPlace(d->alias), utf8(programName),
                                   utf8(baseTableName(QFileInfo(programName).fileName())), quoted(d->alias.database)}));
    }
    // The copy is named after the file found, in lower case: "Customer.DB" becomes the table
    // "customer".
    const QString table = baseTableName(QFileInfo(file).fileName()).toLower();
    importParadoxTable(d->connection->database(), file, table);
    return table;
}

const DatabaseAlias& Database::alias() const
{
    return d->alias;
}

DatabaseDriver Database::driver() const
{
    return d->alias.driver;
}

// Finds the real spelling of a table or view without regard to case, and throws when there is
// none. On PostgreSQL only the current schema is searched, which is the first existing one on the
// search path.
QString Database::tableName(const QString& programName) const
{
    const QString wanted = baseTableName(programName);
    QSqlQuery query(d->connection->database());
    query.setForwardOnly(true);
    if (driver() != DatabaseDriver::Postgres) {
        query.prepare(QStringLiteral("select name from sqlite_master where type in ('table', 'view') "
                                     "and lower(name) = lower(?)"));
    } else {
        query.prepare(QStringLiteral("select table_name from information_schema.tables "
                                     "where table_schema = current_schema() and lower(table_name) = lower(?)"));
    }
    query.addBindValue(wanted);
    if (!query.exec()) {
        throw EngineError(Message(MessageKey::MsgDbTableLookupFailed,
                                  {aliasPlace(d->alias), utf8(programName), errorText(query.lastError())}));
    }
    QString found;
    while (query.next()) {
        // With "Orders" and "orders" both present, "orders" wins in whichever order they arrive;
        // without a lower-case one, the first row is kept.
        const QString name = query.value(0).toString();
        // where case alone tells two tables apart, the lower-case one is what
        // an unquoted name in SQL reaches
        if (found.isEmpty() || name == wanted.toLower())
            found = name;
    }
    // A Paradox table that was not listed at opening is copied here on first use, so even this
    // const lookup can add a table to the database in memory.
    if (found.isEmpty() && driver() == DatabaseDriver::Paradox)
        found = copyParadoxTable(programName);
    if (found.isEmpty()) {
        throw EngineError(Message(MessageKey::MsgDbTableMissing,
                                  {aliasPlace(d->alias), utf8(programName), utf8(wanted.toLower())}));
    }
    return found;
}

std::vector<ColumnInfo> Database::columns(const QString& programName) const
{
    const QString table = tableName(programName);
    QSqlQuery query(d->connection->database());
    query.setForwardOnly(true);
    if (driver() != DatabaseDriver::Postgres) {
        query.prepare(QStringLiteral("select name, type from pragma_table_info(?)"));
    } else {
        query.prepare(QStringLiteral("select column_name, data_type, character_maximum_length "
                                     "from information_schema.columns "
                                     "where table_schema = current_schema() and table_name = ? "
                                     "order by ordinal_position"));
    }
    // Binds the spelling tableName() found, because the PostgreSQL query compares names exactly.
    query.addBindValue(table);
    if (!query.exec()) {
        throw EngineError(Message(MessageKey::MsgDbColumnsFailed,
                                  {aliasPlace(d->alias), utf8(programName), errorText(query.lastError())}));
    }
    std::vector<ColumnInfo> result;
    while (query.next()) {
        ColumnInfo column;
        column.name = query.value(0).toString();
        column.declaredType = query.value(1).toString();
        if (driver() != DatabaseDriver::Postgres) {
            column.type = sqliteType(column.declaredType, &column.width);
        } else {
            column.type = postgresType(column.declaredType);
            // PostgreSQL keeps the length apart from the type: "character varying" with 30 becomes
            // "character varying(30)" and width 30. For "text" the length is null, and both fields
            // stay as they are.
            if (column.type == FieldType::String && !query.isNull(2)) {
                column.width = query.value(2).toInt();
                column.declaredType += QStringLiteral("(%1)").arg(column.width);
            }
        }
        result.push_back(column);
    }
    return result;
}

QString Database::selectAll(const QString& programName) const
{
    const QString table = tableName(programName);
    // Quoting keeps the exact spelling. PostgreSQL would fold an unquoted Orders to orders and
    // miss the table.
    const QString quoted = d->connection->database().driver()->escapeIdentifier(table, QSqlDriver::TableName);
    return QStringLiteral("select * from ") + quoted;
}

// Lets the database count, so no rows are fetched: "select * from items" becomes "select count(*)
// from (select * from items) as counted". The statement must stand as a subquery, so a semicolon
// at its end would break it. The alias is needed because older PostgreSQL servers refuse a
// subquery in FROM without one.
qint64 Database::count(const QString& statement, const QString& what) const
{
    QSqlQuery query(d->connection->database());
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("select count(*) from (") + statement + QStringLiteral(") as counted")) || !query.next()) {
        throw EngineError(Message(MessageKey::MsgDbCountFailed,
                                  {utf8(what), errorText(query.lastError()), utf8(describeAlias(d->alias))}));
    }
    return query.value(0).toLongLong();
}

// Returns a cursor standing before the first row. It may outlive this Database: it has its own
// connection, which for Paradox also keeps the shared tables in memory.
std::unique_ptr<SqlCursor> Database::execute(const QString& statement, const QString& what) const
{
    auto p = std::make_unique<SqlCursor::Private>();
    p->connection = connect(d->alias, d->memoryUri, d->file.get());
    p->statement = statement;
    p->what = utf8(what);
    p->file = d->file;
    p->query = std::make_unique<QSqlQuery>(p->connection->database());
    // Must be set before the statement runs. Qt then need not keep the rows already read, which
    // matters for long results.
    p->query->setForwardOnly(true);
    if (!p->query->exec(statement)) {
        throw EngineError(Message(MessageKey::MsgDbStatementRejectedOn,
                                  {utf8(what), errorText(p->query->lastError()), utf8(describeAlias(d->alias))}));
    }
    // Taken after the execution, because the reader attaches to a running statement. Where it is
    // null, the cursor reads through the query instead.
    p->rows = SqliteRows::of(*p->query);
    return std::make_unique<SqlCursor>(std::move(p));
}

} // namespace relata

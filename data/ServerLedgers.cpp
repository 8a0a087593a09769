/*
 * Keeps ledgers on the office server. A catalogue table maps each ledger's display name to its
 * schema. Each ledger schema holds one table per layout table, a table of row counts kept by
 * statement triggers, and triggers that announce changes. create and upload build a ledger through
 * createIn inside one server transaction. upload first reads a file, and it compares the server's
 * copy with the file before that transaction commits. download reads a ledger in one
 * repeatable-read snapshot, writes it into a new file through WorkFile, and compares it again.
 * Catalogue changes first take an advisory lock, so two programs doing them wait for each other.
 */
#include "data/ServerLedgers.h"

#include "data/Database.h"
#include "data/EngineError.h"
#include "data/Layouts.h"
#include "data/ServerConnection.h"
#include "data/ServerDialect.h"
#include "data/ServerError.h"
#include "data/ServerSchema.h"
#include "data/Statement.h"
#include "data/StoredAmount.h"
#include "data/WorkFile.h"

#include <QDate>
#include <QFileInfo>
#include <QHash>

namespace tavrel::ServerLedgers {

namespace {

namespace C = ServerSchema::Catalogue;
using Rows = QList<QVariantList>;
// Every table of a ledger, in layout order.
using LedgerRows = QHash<QString, Rows>;

// The number of pg_advisory_xact_lock that makes catalogue changes wait for each other.
constexpr qint64 CatalogueLock = 0x54415652454c; // "TAVREL"

QString catalogue()
{
    return ServerConnection::qualified(QString(C::Schema), QString(C::Table));
}

QString q(const QString& name)
{
    return ServerConnection::quoted(name);
}

// Currency is kept as bigint because fileValue hands over the amount's stored integer. A type not
// listed gives an empty text.
QString serverType(FieldType type)
{
    switch (type) {
    case FieldType::Integer:
    case FieldType::Currency:
        return QStringLiteral("bigint");
    case FieldType::Date:
        return QStringLiteral("date");
    case FieldType::Text:
    case FieldType::Memo:
        return QStringLiteral("text");
    }
    return {};
}

// The quoted field names in layout order. readFile, readServer, insertRows and writeFile all use
// this order, so column c of a row is field c everywhere.
QString fieldList(const TableLayout& t)
{
    QStringList names;
    for (const FieldLayout& f : t.fields)
        names << q(f.name);
    return names.join(QStringLiteral(", "));
}

QString notifyFunction()
{
    return q(C::Schema) + QStringLiteral(".notify_change");
}

// The trigger functions that keep a ledger's row counts: the rows a statement added to or removed
// from a table, from its transition table, added to the table's count in the same transaction.
QString countFunction(bool added)
{
    return q(C::Schema) +
           (added ? QStringLiteral(".count_added") : QStringLiteral(".count_removed"));
}

QString countFunctionDefinition(bool added)
{
    namespace R = ServerSchema::RowCounts;
    return QStringLiteral("CREATE OR REPLACE FUNCTION %1() RETURNS trigger LANGUAGE plpgsql AS $$ "
                          "BEGIN EXECUTE format('UPDATE %I.%2 SET %3 = %3 + $1 WHERE %4 = $2', "
                          "TG_TABLE_SCHEMA) USING (SELECT %5count(*) FROM changed), "
                          "TG_TABLE_NAME; RETURN NULL; END $$")
        .arg(countFunction(added), q(R::Table), q(R::Rows), q(R::TableName),
             added ? QString() : QStringLiteral("-"));
}

// The clerks' role, when the server's administrator made it (README): clerks read, post and
// delete in every ledger; creating ledgers and changing their layout stays with the owners.
bool clerksExist(ServerConnection& server)
{
    // scalar gives an invalid QVariant when no row comes back, so isValid means the role exists.
    return server
        .scalar(QStringLiteral("SELECT 1 FROM pg_roles WHERE rolname = $1"),
                {QString(ServerSchema::ClerkRole)})
        .isValid();
}

// The catalogue, made on first use. Its changes are serialised by an advisory lock, so two
// programs making the first ledger at once do not collide.
void lockCatalogue(ServerConnection& server)
{
    // The lock lasts until the transaction ends. This must therefore run inside a transaction, as
    // create and upload arrange. While the lock is held, a second program's CREATE ... IF NOT
    // EXISTS waits rather than running at the same moment.
    server.execute(QStringLiteral("SELECT pg_advisory_xact_lock($1)"), {CatalogueLock});
    server.execute(QStringLiteral("CREATE SCHEMA IF NOT EXISTS ") + q(C::Schema));
    // Both the schema name and the display name are unique. createIn first fills the schema name
    // with a random uuid, because its real value needs the row's id.
    server.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS ") + catalogue() +
                   QStringLiteral(" (") + q(C::Id) +
                   QStringLiteral(" bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY, ") +
                   q(C::SchemaName) + QStringLiteral(" text NOT NULL UNIQUE, ") +
                   q(C::DisplayName) + QStringLiteral(" text NOT NULL UNIQUE, ") +
                   q(C::LayoutVersion) + QStringLiteral(" integer NOT NULL)"));
    // This runs on each call: OR REPLACE makes repeating it harmless, and it puts in this
    // program's definitions.
    server.execute(ServerDialect::storedTypeFunctionDefinition());
    // Each statement on a ledger table sends a notification on ChangeChannel with the payload
    // "schema/table".
    server.execute(
        QStringLiteral("CREATE OR REPLACE FUNCTION %1() RETURNS trigger LANGUAGE plpgsql AS $$ "
                       "BEGIN PERFORM pg_notify('%2', TG_TABLE_SCHEMA || '/' || TG_TABLE_NAME); "
                       "RETURN NULL; END $$")
            .arg(notifyFunction(), QString(ServerSchema::ChangeChannel)));
    server.execute(countFunctionDefinition(true));
    server.execute(countFunctionDefinition(false));
    // Without the clerks' role, only the catalogue's owner and others with their own rights can
    // read it.
    if (clerksExist(server)) {
        server.execute(QStringLiteral("GRANT USAGE ON SCHEMA %1 TO %2")
                           .arg(q(C::Schema), q(ServerSchema::ClerkRole)));
        server.execute(QStringLiteral("GRANT SELECT ON %1 TO %2")
                           .arg(catalogue(), q(ServerSchema::ClerkRole)));
    }
}

bool catalogueExists(ServerConnection& server)
{
    // to_regclass gives NULL for a missing table rather than failing, so list and schemaOf can ask
    // before the first ledger exists.
    return server.scalar(QStringLiteral("SELECT to_regclass($1) IS NOT NULL"), {catalogue()})
        .toBool();
}

} // namespace

// The ledger schema and its row-count table must already exist. The count row is inserted before
// the triggers are made: the triggers update it by table name, and without the row their updates
// would change nothing.
void addTableIn(ServerConnection& server, const QString& schema, const TableLayout& t)
{
    // The identity comes last, so that the layout's fields are the table's first columns in
    // their order, as in the file ("INSERT ... VALUES" without names fills them). By default
    // rather than always: a deletion taken back returns the entry to its old place.
    QStringList columns;
    for (const FieldLayout& f : t.fields)
        columns << q(f.name) + u' ' + serverType(f.type);
    columns << q(ServerSchema::RowIdentity) +
                   QStringLiteral(" bigint GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY");
    const QString table = ServerConnection::qualified(schema, t.name);
    server.execute(QStringLiteral("CREATE TABLE ") + table + QStringLiteral(" (") +
                   columns.join(QStringLiteral(", ")) + u')');
    namespace R = ServerSchema::RowCounts;
    // The values fill the row-count table in its column order: the table name, then a count of 0.
    server.execute(QStringLiteral("INSERT INTO %1 VALUES ($1, 0)")
                       .arg(ServerConnection::qualified(schema, R::Table)),
                   {t.name});
    server.execute(QStringLiteral("CREATE TRIGGER tavrel_count_added AFTER INSERT ON %1 "
                                  "REFERENCING NEW TABLE AS changed FOR EACH STATEMENT "
                                  "EXECUTE FUNCTION %2()")
                       .arg(table, countFunction(true)));
    server.execute(QStringLiteral("CREATE TRIGGER tavrel_count_removed AFTER DELETE ON %1 "
                                  "REFERENCING OLD TABLE AS changed FOR EACH STATEMENT "
                                  "EXECUTE FUNCTION %2()")
                       .arg(table, countFunction(false)));
    // Every committed change of a table is announced to the clerks who have the ledger open
    // (LedgerWatch), once per statement.
    server.execute(QStringLiteral("CREATE TRIGGER tavrel_notify AFTER INSERT OR UPDATE OR "
                                  "DELETE ON %1 FOR EACH STATEMENT EXECUTE FUNCTION %2()")
                       .arg(table, notifyFunction()));
    // Tables added later by this function get the clerks' rights here. createIn also grants on all
    // the schema's tables.
    if (clerksExist(server))
        server.execute(QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON %1 TO %2")
                           .arg(table, q(ServerSchema::ClerkRole)));
}

namespace {

// Inside the caller's transaction.
QString createIn(ServerConnection& server, const QString& displayName)
{
    // A blank name is refused before anything is locked or written.
    if (displayName.trimmed().isEmpty())
        throw EngineError(EngineError::InvalidPath,
                          QStringLiteral("A ledger on the office server needs a name."));
    // The lock is taken before the name check, so the check and the insert below cannot interleave
    // with another program's.
    lockCatalogue(server);
    // The UNIQUE display name would refuse a duplicate too. Checking here first gives the user
    // this message instead.
    if (server
            .scalar(QStringLiteral("SELECT 1 FROM ") + catalogue() + QStringLiteral(" WHERE ") +
                        q(C::DisplayName) + QStringLiteral(" = $1"),
                    {displayName})
            .isValid())
        throw EngineError(EngineError::AlreadyExists,
                          QStringLiteral("A ledger named \"%1\" already exists on the office "
                                         "server. It is kept as it is.")
                              .arg(displayName));
    const FileLayout& layout = Layouts::ledger();
    // The schema's name is made from the row's number alone.
    const qint64 id =
        server
            .scalar(QStringLiteral("INSERT INTO ") + catalogue() + QStringLiteral(" (") +
                        q(C::SchemaName) + QStringLiteral(", ") + q(C::DisplayName) +
                        QStringLiteral(", ") + q(C::LayoutVersion) +
                        QStringLiteral(") VALUES (gen_random_uuid()::text, $1, $2) RETURNING ") +
                        q(C::Id),
                    {displayName, layout.version})
            .toLongLong();
    const QString schema = QString(ServerSchema::LedgerSchemaPrefix) + QString::number(id);
    server.execute(QStringLiteral("UPDATE ") + catalogue() + QStringLiteral(" SET ") +
                       q(C::SchemaName) + QStringLiteral(" = $1 WHERE ") + q(C::Id) +
                       QStringLiteral(" = $2"),
                   {schema, id});
    server.execute(QStringLiteral("CREATE SCHEMA ") + q(schema));
    // Every table's row count, kept from the table's making on: the rows an upload then inserts
    // are counted.
    namespace R = ServerSchema::RowCounts;
    server.execute(
        QStringLiteral("CREATE TABLE %1 (%2 text PRIMARY KEY, %3 bigint NOT NULL)")
            .arg(ServerConnection::qualified(schema, R::Table), q(R::TableName), q(R::Rows)));
    // Tables are made before indexes, because each index names its table.
    for (const TableLayout& t : layout.tables)
        addTableIn(server, schema, t);
    for (const IndexLayout& i : layout.indexes)
        server.execute(QStringLiteral("CREATE ") +
                       (i.unique ? QStringLiteral("UNIQUE ") : QString()) +
                       QStringLiteral("INDEX ") + q(i.name) + QStringLiteral(" ON ") +
                       ServerConnection::qualified(schema, i.table) + u'(' + q(i.field) + u')');
    if (clerksExist(server)) {
        server.execute(QStringLiteral("GRANT USAGE ON SCHEMA %1 TO %2")
                           .arg(q(schema), q(ServerSchema::ClerkRole)));
        // ALL TABLES IN SCHEMA also covers the row-count table, which addTableIn's grants do not
        // cover. The triggers update that table during a clerk's insert or delete.
        server.execute(QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN "
                                      "SCHEMA %1 TO %2")
                           .arg(q(schema), q(ServerSchema::ClerkRole)));
    }
    return schema;
}

// Being [[noreturn]], this needs no return value after each call in fileValue.
[[noreturn]] void refuseValue(const QString& file, const QString& table, qsizetype row,
                              const QString& fieldName, const QString& what)
{
    throw EngineError(EngineError::DamagedAmount,
                      QStringLiteral("The ledger file \"%1\" cannot be copied: in \"%2\", row %3, "
                                     "the field \"%4\" %5. Nothing was copied.")
                          .arg(file, table)
                          .arg(row)
                          .arg(fieldName, what));
}

// A file's value as the server holds it: qint64, QString, QDate, or no value.
QVariant fileValue(const QVariant& raw, const FieldLayout& f, const QString& file,
                   const QString& table, qsizetype row)
{
    // No value, from an invalid or null raw value, reaches the server as SQL NULL.
    if (!raw.isValid() || raw.isNull())
        return {};
    switch (f.type) {
    case FieldType::Currency: {
        // A damaged amount stops the whole copy. A sound one goes over as its stored integer, the
        // form a bigint column holds.
        const StoredAmount a = StoredAmount::read(raw);
        if (a.isDamaged())
            throw EngineError(
                EngineError::DamagedAmount,
                StoredAmount::damagedMessage(
                    QStringLiteral("in \"%1\", row %2, of \"%3\"").arg(table).arg(row).arg(file),
                    a.rawText()));
        return QVariant::fromValue(qint64(a.amount().stored()));
    }
    case FieldType::Integer:
        // Only a value already held as a 64-bit integer passes. Text such as "12" is refused, not
        // converted.
        if (raw.metaType().id() != QMetaType::LongLong)
            refuseValue(
                file, table, row, f.name,
                QStringLiteral("holds \"%1\", which is not a whole number").arg(raw.toString()));
        return raw;
    case FieldType::Date: {
        // Only the first ten characters are read, the yyyy-MM-dd part, so a value with a time
        // after it still reads as its date.
        const QDate d = QDate::fromString(raw.toString().left(10), Qt::ISODate);
        if (!d.isValid())
            refuseValue(file, table, row, f.name,
                        QStringLiteral("holds \"%1\", which is not a date").arg(raw.toString()));
        return d;
    }
    case FieldType::Text:
    case FieldType::Memo:
        return raw.toString();
    }
    return {};
}

// Every row of every table of a ledger file, in table order, as the server holds them.
LedgerRows readFile(Database& db)
{
    const QString name = db.displayName();
    LedgerRows out;
    for (const TableLayout& t : Layouts::ledger().tables) {
        Rows rows;
        // A file of an older layout has no rows yet for the tables of later steps.
        if (Layouts::addedAfterVersionOf(db, Layouts::ledger(), t.name)) {
            out.insert(t.name, rows);
            continue;
        }
        // Reading in rowid order makes the insert order on the server follow the file, so its
        // identity order matches and the copies can be compared row by row.
        Statement st(db, QStringLiteral("SELECT ") + fieldList(t) + QStringLiteral(" FROM ") +
                             Database::quoted(t.name) + QStringLiteral(" ORDER BY rowid"));
        st.bind({});
        while (st.step()) {
            QVariantList row;
            for (int c = 0; c < t.fields.size(); ++c)
                row << fileValue(st.column(c), t.fields.at(c), name, t.name, rows.size() + 1);
            rows.append(row);
        }
        out.insert(t.name, rows);
    }
    return out;
}

LedgerRows readServer(ServerConnection& server, const QString& schema)
{
    LedgerRows out;
    // Identity order is insertion order, the same order readFile used.
    for (const TableLayout& t : Layouts::ledger().tables)
        out.insert(t.name, server.query(
                               QStringLiteral("SELECT ") + fieldList(t) + QStringLiteral(" FROM ") +
                               ServerConnection::qualified(schema, t.name) +
                               QStringLiteral(" ORDER BY ") + q(ServerSchema::RowIdentity)));
    return out;
}

// Where two copies of a ledger differ first, or an empty text when they hold the same rows.
QString firstDifference(const LedgerRows& a, const LedgerRows& b)
{
    // value() gives an empty list for a table missing from a map. The cells compare equal only
    // when type and value match. That works because fileValue and the connection both give qint64
    // for integers, QDate for dates and QString for text.
    for (const TableLayout& t : Layouts::ledger().tables) {
        const Rows& ra = a.value(t.name);
        const Rows& rb = b.value(t.name);
        if (ra.size() != rb.size())
            return QStringLiteral("\"%1\" has %2 rows in one and %3 in the other")
                .arg(t.name)
                .arg(ra.size())
                .arg(rb.size());
        for (qsizetype r = 0; r < ra.size(); ++r)
            for (qsizetype c = 0; c < t.fields.size(); ++c)
                if (ra.at(r).value(c) != rb.at(r).value(c))
                    return QStringLiteral("\"%1\", row %2, field \"%3\": \"%4\" against \"%5\"")
                        .arg(t.name)
                        .arg(r + 1)
                        .arg(t.fields.at(c).name, ra.at(r).value(c).toString(),
                             rb.at(r).value(c).toString());
    }
    return {};
}

// Rows in statements of many rows each: one round trip per batch.
void insertRows(ServerConnection& server, const QString& schema, const TableLayout& t,
                const Rows& rows)
{
    // Each statement takes up to 500 rows, each row as many parameters as the table has fields.
    const qsizetype perStatement = 500;
    const qsizetype width = t.fields.size();
    for (qsizetype start = 0; start < rows.size(); start += perStatement) {
        const qsizetype end = std::min(rows.size(), start + perStatement);
        QStringList tuples;
        QVariantList params;
        for (qsizetype r = start; r < end; ++r) {
            QStringList marks;
            for (qsizetype c = 0; c < width; ++c) {
                params << rows.at(r).value(c);
                // Parameters are numbered afresh for each statement. For example, row 2 of a
                // three-field table uses $4 to $6. The cast tells the server each column's type
                // even when a value is an invalid QVariant, which carries none.
                marks << u'$' + QString::number(params.size()) + QStringLiteral("::") +
                             serverType(t.fields.at(c).type);
            }
            tuples << u'(' + marks.join(QStringLiteral(", ")) + u')';
        }
        // Only the layout's fields are named, so the identity column is filled by default in
        // insertion order.
        server.execute(QStringLiteral("INSERT INTO ") +
                           ServerConnection::qualified(schema, t.name) + QStringLiteral(" (") +
                           fieldList(t) + QStringLiteral(") VALUES ") +
                           tuples.join(QStringLiteral(", ")),
                       params);
    }
}

void writeFile(Database& db, const LedgerRows& rows)
{
    // All tables are written in one file transaction. On any failure it is rolled back, so the
    // file receives none of the rows.
    db.begin();
    try {
        for (const TableLayout& t : Layouts::ledger().tables) {
            QStringList marks;
            for (qsizetype c = 0; c < t.fields.size(); ++c)
                marks << u'?' + QString::number(c + 1);
            Statement insert(db, QStringLiteral("INSERT INTO ") + Database::quoted(t.name) +
                                     QStringLiteral(" (") + fieldList(t) +
                                     QStringLiteral(") VALUES (") +
                                     marks.join(QStringLiteral(", ")) + u')');
            for (const QVariantList& row : rows.value(t.name)) {
                insert.bind({});
                for (qsizetype c = 0; c < t.fields.size(); ++c)
                    insert.bindAt(int(c + 1), row.value(c));
                insert.run();
            }
        }
        db.commit();
    } catch (...) {
        db.rollback();
        throw;
    }
}

} // namespace

QStringList list(ServerConnection& server)
{
    QStringList names;
    // When no ledger has been made yet, the answer is an empty list rather than a failure.
    if (!catalogueExists(server))
        return names;
    const Rows rows =
        server.query(QStringLiteral("SELECT ") + q(C::DisplayName) + QStringLiteral(" FROM ") +
                     catalogue() + QStringLiteral(" ORDER BY ") + q(C::DisplayName));
    for (const QVariantList& r : rows)
        names << r.value(0).toString();
    return names;
}

QString schemaOf(ServerConnection& server, const QString& displayName)
{
    const QVariant schema =
        catalogueExists(server)
            ? server.scalar(QStringLiteral("SELECT ") + q(C::SchemaName) +
                                QStringLiteral(" FROM ") + catalogue() + QStringLiteral(" WHERE ") +
                                q(C::DisplayName) + QStringLiteral(" = $1"),
                            {displayName})
            : QVariant();
    // A missing catalogue and a missing name give the same error.
    if (!schema.isValid())
        throw EngineError(EngineError::NoCurrentRecord,
                          QStringLiteral("There is no ledger named \"%1\" on the office server.")
                              .arg(displayName));
    return schema.toString();
}

QString create(ServerConnection& server, const QString& displayName)
{
    QString schema;
    // transaction may run the work again after a serialization failure or deadlock. Each attempt
    // assigns `schema` again, so the value from the attempt that committed is returned.
    server.transaction([&] { schema = createIn(server, displayName); });
    return schema;
}

void upload(ServerConnection& server, const QString& ledgerFile, const QString& displayName)
{
    LedgerRows rows;
    {
        // The file is read in its own scope, so it is closed before any server work begins.
        auto db = Database::open(ledgerFile);
        Layouts::verify(*db, Layouts::ledger());
        // One read transaction: another copy of the program posting meanwhile waits for it.
        db->begin();
        try {
            rows = readFile(*db);
        } catch (...) {
            db->rollback();
            throw;
        }
        // Only reads were made, so nothing is kept: the rollback just ends the read transaction.
        db->rollback();
        db->close();
    }
    // The rows are read once, before the transaction. If the work runs again, it inserts the same
    // rows into a new createIn, because the failed attempt was rolled back.
    server.transaction([&] {
        const QString schema = createIn(server, displayName);
        for (const TableLayout& t : Layouts::ledger().tables)
            insertRows(server, schema, t, rows.value(t.name));
        // The comparison runs inside the transaction. A mismatch throws, which rolls back the
        // ledger together with its catalogue row.
        const QString difference = firstDifference(rows, readServer(server, schema));
        if (!difference.isEmpty())
            throw EngineError(EngineError::Other, ServerError::ServerFailure,
                              QStringLiteral("The copy of \"%1\" on the office server does not "
                                             "match the file (%2). Nothing was copied.")
                                  .arg(ledgerFile, difference));
    });
}

void snapshotInto(ServerConnection& server, const QString& displayName, const QString& emptyFile)
{
    LedgerRows rows;
    server.transaction(
        [&] {
            const QString schema = schemaOf(server, displayName);
            const int version =
                server
                    .scalar(QStringLiteral("SELECT ") + q(C::LayoutVersion) +
                                QStringLiteral(" FROM ") + catalogue() + QStringLiteral(" WHERE ") +
                                q(C::SchemaName) + QStringLiteral(" = $1"),
                            {schema})
                    .toInt();
            // A ledger of an older layout version is read as it is. Only a newer one is refused.
            if (version > Layouts::ledger().version)
                throw EngineError(EngineError::Other, ServerError::ServerFailure,
                                  QStringLiteral("The ledger \"%1\" on the office server was "
                                                 "made by a later version of Tavrel and cannot "
                                                 "be copied by this one.")
                                      .arg(displayName));
            rows = readServer(server, schema);
        },
        ServerConnection::Isolation::RepeatableRead, true);
    // The file is written only after the server transaction has ended, from the rows held in
    // memory.
    auto db = Database::open(emptyFile);
    Layouts::create(*db, Layouts::ledger());
    writeFile(*db, rows);
    // The written file is read back and compared with the server's rows. It is closed before any
    // mismatch is thrown.
    const QString difference = firstDifference(rows, readFile(*db));
    db->close();
    if (!difference.isEmpty())
        throw EngineError(EngineError::Other, ServerError::ServerFailure,
                          QStringLiteral("The file written from the office server's ledger "
                                         "\"%1\" does not match it (%2). No file was made.")
                              .arg(displayName, difference));
}

void download(ServerConnection& server, const QString& displayName, const QString& targetFile)
{
    // An existing target is refused before the server is read.
    if (QFileInfo::exists(targetFile))
        throw EngineError(EngineError::AlreadyExists,
                          QStringLiteral("The file \"%1\" already exists. It is kept as it is; "
                                         "choose another name.")
                              .arg(targetFile));
    // The snapshot is written at work.path(). placeNoReplace is reached only when snapshotInto
    // returned without throwing.
    WorkFile work(targetFile, targetFile);
    snapshotInto(server, displayName, work.path());
    work.placeNoReplace();
}

} // namespace tavrel::ServerLedgers

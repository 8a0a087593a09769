#pragma once

#include <QString>
#include <QStringList>

namespace tavrel {

class ServerConnection;
struct TableLayout;

// The ledgers on the office server. Each is a schema holding the tables and fields of a ledger
// file (data/Layouts.h), money as bigint ten-thousandths, dates as date, and on every table the
// hidden identity column ServerSchema::RowIdentity that gives its order. The schema's name is
// derived from a number the server hands out ("ledger_12"); the display name users see
// ("Acme 2004 Ledger") is kept in the catalogue table tavrel.ledgers and never reaches SQL text.
namespace ServerLedgers {

// The display names of the server's ledgers, in alphabetical order.
QStringList list(ServerConnection& server);
// The schema of the ledger shown as `displayName`. Throws EngineError when there is none.
QString schemaOf(ServerConnection& server, const QString& displayName);
// Makes an empty ledger (every table of the layout, no rows) in one transaction and returns its
// schema. Throws EngineError (AlreadyExists when the display name is taken).
QString create(ServerConnection& server, const QString& displayName);

// Adds the table `t` of the ledger layout to the ledger `schema` (a layout step), made as
// create() makes every table: the server's types, the hidden identity, its row count kept and its
// changes announced, and the clerks' grant. Inside the caller's transaction.
void addTableIn(ServerConnection& server, const QString& schema, const TableLayout& t);

// "Copy to server": the ledger file at `ledgerFile` becomes a new ledger named `displayName`, in
// one transaction. Rows keep their order. Before the commit every row is read back and compared
// with the file's; any difference, or a file value that is not what its field holds (a damaged
// amount or date), copies nothing. Throws EngineError.
void upload(ServerConnection& server, const QString& ledgerFile, const QString& displayName);
// The way back: a consistent snapshot of the ledger (one REPEATABLE READ transaction) written as
// a ledger file at `targetFile`, which must not exist. The file is made through the ledger layout
// under a hidden work name, read back and compared with the snapshot, and given its name only
// when complete. Throws EngineError (AlreadyExists when `targetFile` exists).
void download(ServerConnection& server, const QString& displayName, const QString& targetFile);
// The same snapshot written into `emptyFile`, an empty file that exists (a WorkFile's).
void snapshotInto(ServerConnection& server, const QString& displayName, const QString& emptyFile);

} // namespace ServerLedgers
} // namespace tavrel

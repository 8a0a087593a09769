#pragma once

#include <QString>
#include <QStringList>

namespace tavrel {

// Where the ledgers of the program's folder live. With no office server chosen (ServerChoice)
// they are the ledger files of that folder, as always. With one chosen, every ledger of the
// folder lives on the server instead, named as its file would be without ".mdb" ("Acme 2004
// Ledger"); the program's own files stay in the folder on this machine, one set per user: the
// start-up settings, the report staging files and the blank template. Files elsewhere (a backup
// folder, a file being repaired) are always files.
//
// Callers keep using paths: DBEngine opens a path of a server ledger on the server.
namespace LedgerPlace {

// The program's folder; set once at start-up (and by tests). Empty: every path is a file.
void setFolder(const QString& folder);
QString folder();
// The connection string of the chosen server, or empty for the files (ServerChoice::chosen()).
QString server();
// True when the ledgers of `folder` live on the office server.
bool folderOnServer(const QString& folder);
// True when `path` names a ledger that lives on the office server.
bool onServer(const QString& path);
// The ledger's name on the server: the file name without ".mdb".
QString ledgerName(const QString& path);
// Why `name` cannot name a ledger ("Acme 2004 Ledger"), or an empty text: the rules of the Open
// window, which lists ledgers by the name's end, and of the folder, where the name stands for a
// file wherever the ledger lives: no folder separator, no line break or other control character,
// no space at either end, ending in "Ledger" and not the blank template's.
QString nameProblem(const QString& name);
// True when the ledger or file at `path` exists where it lives; a ledger on the server is found
// in any mix of capitals, as a file is on most desktops' file systems.
bool existsInAnyCase(const QString& path);
// True when the ledger or file at `path` exists where it lives.
bool exists(const QString& path);
// The file names ("Acme 2004 Ledger.mdb") of the server's ledgers, sorted as the server lists
// them. Throws EngineError.
QStringList serverLedgerFileNames();
// The server's own compaction (VACUUM ANALYZE) of every table of the ledger at `path`: the
// server looks after its files itself, this only gives back the room of deleted entries now.
// Throws EngineError (a clerk's role may not; the ledger's owner may).
void compactOnServer(const QString& path);
// Makes the ledger at `path` on the office server from the finished ledger file `file` (made
// from the blank template), in one transaction (ServerLedgers::upload). Throws EngineError.
void placeOnServer(const QString& file, const QString& path);

} // namespace LedgerPlace

} // namespace tavrel

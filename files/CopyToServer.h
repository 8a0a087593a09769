#pragma once

#include <QString>

namespace tavrel {

class MessageBoxes;

// File > "Copy to Server": a ledger file, from this folder or anywhere (an old folder, a backup),
// copied to the office server as the ledger `name` ("Acme 2004 Ledger"), in one transaction; the
// copy's entries and totals are read back and compared with the file's before it commits
// (ServerLedgers::upload). The file is only read; one of an older layout is copied as the
// current layout has it. The way back is a backup, which writes the server's ledger as a file.
enum class CopyOutcome
{
    Copied,  // on the server under `name`; the user said whether to open it (openNow)
    Refused, // told the user why; nothing on the server changed
};
struct CopyResult
{
    CopyOutcome outcome;
    bool openNow = false;
};

// The name a file is copied under unless the user gives another: its name without ".mdb".
QString ServerNameFor(const QString& file);

// Checks `name` (a ledger's name ends in "Ledger", holds no folder separator and is not the blank
// template's), refuses a name the server has already, copies under a wait cursor, and tells the
// user the outcome; on success asks whether to open the copy now.
CopyResult CopyLedgerToServer(const QString& file, const QString& name, MessageBoxes& boxes);

} // namespace tavrel

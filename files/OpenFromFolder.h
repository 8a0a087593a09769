#pragma once

#include "files/OpenLedgerFile.h"

#include <QString>

#include <functional>

namespace tavrel {

struct AppContext;
class MessageBoxes;

// File > "Open from Folder": a ledger file from any folder (a backup, a file from the
// accountant) made the current ledger file. A file of the data folder itself is opened as the
// open window opens it. One from elsewhere is first copied into the data folder under its own
// name (LedgerCopy: checked before it takes the name, the original only read), never over a
// ledger file there: a name the folder has already, in any case of letters, is refused with a
// message and nothing is copied. Then it is opened (OpenLedgerFile).
OpenOutcome OpenLedgerFromFolder(AppContext& context, const QString& path, MessageBoxes& boxes,
                                 const std::function<void()>& beforeSwitch = {});

} // namespace tavrel

#pragma once

#include "files/CreateLedgerFile.h"

#include <functional>

namespace tavrel {

struct AppContext;
class MessageBoxes;

// File > "Start Next Year": makes "<Company> <Year+1> Ledger.mdb" from the blank ledger, as
// creating a ledger file does (the same checks, confirmation and refusals, an existing file of
// that name included), with this ledger's account names, company particulars and backup folder
// carried over; its entries, totals and memos are those of the blank file, empty. The new file
// is made current; the caller binds to it.
//
// The company is the one the start-up settings show for this ledger (the setup window keeps it
// there); the year is this ledger's tax year plus one. Throws EngineError when this ledger cannot
// be read or the new file cannot be written, leaving no new file.
CreateResult StartNextYear(AppContext& ctx, MessageBoxes& boxes,
                           const std::function<void()>& beforeSwitch = {});

} // namespace tavrel

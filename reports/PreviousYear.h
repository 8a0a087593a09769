#pragma once

#include <QString>

namespace tavrel {

struct AppContext;

namespace PreviousYear {

// The ledger file of the same company for the tax year before the current ledger's, when it is
// in the application folder (or, with an office server chosen, among the server's ledgers; see
// LedgerPlace): named as a new ledger file is named ("\Acme 2003 Ledger.mdb") and stamped inside
// with the same company and that tax year. Empty when there is none, or when the file there
// belongs to another company or year or cannot be read. Only reads.
QString ledgerOf(const AppContext& context);

} // namespace PreviousYear
} // namespace tavrel

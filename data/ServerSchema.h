#pragma once

#include "data/Schema.h"

// The names the office server adds to a ledger's tables and fields (data/Schema.h), named once.
namespace tavrel::ServerSchema {

using Name = Schema::Name;

// The hidden column of every table of a ledger on the server: an identity that gives the table's
// order (as the row order of a ledger file does) and identifies an entry for deleting.
inline constexpr Name RowIdentity{"tavrel_row"};

// The server's list of ledgers: one row per ledger schema.
namespace Catalogue {
inline constexpr Name Schema{"tavrel"};
inline constexpr Name Table{"ledgers"};
inline constexpr Name Id{"id"};
// The schema's name: LedgerSchemaPrefix followed by Id, never taken from the display name.
inline constexpr Name SchemaName{"schema_name"};
// What users see: "Acme 2004 Ledger".
inline constexpr Name DisplayName{"display_name"};
inline constexpr Name LayoutVersion{"layout_version"};
} // namespace Catalogue

inline constexpr Name LedgerSchemaPrefix{"ledger_"};
// The table of a ledger's schema that keeps the row count of each of its tables, so that a grid
// learns a month's size without counting its entries; kept by statement-level triggers.
namespace RowCounts {
inline constexpr Name Table{"tavrel_row_counts"};
inline constexpr Name TableName{"table_name"};
inline constexpr Name Rows{"row_count"};
} // namespace RowCounts

// The channel on which the server announces a committed change of a ledger's table, with the
// payload "<schema>/<table>" (LedgerWatch).
inline constexpr Name ChangeChannel{"tavrel_changes"};
// The group role of the clerks: read, post and delete in every ledger (README).
inline constexpr Name ClerkRole{"tavrel_clerk"};

} // namespace tavrel::ServerSchema

#pragma once

#include <QString>

namespace tavrel::ServerDialect {

// The engine's SQL as the office server takes it. The engine writes one dialect, the one its
// files speak; the few places where the server differs are translated here, outside quoted
// names and texts:
// - parameters "?N" (and a bare "?", numbered in order) become "$N";
// - "rowid", a table's own order and an entry's identity, becomes the hidden identity column
//   of the server's tables (ServerSchema::RowIdentity);
// - "typeof(x)", which the engine uses to refuse a total that is not a stored amount, becomes
//   the server's function of the same meaning (StoredTypeFunction: 'integer' or 'null' for an
//   integer column, which is all a server column of money can hold).
QString translate(const QString& sql);

// The function translate() names for typeof, kept in the catalogue schema.
QString storedTypeFunction();
// Its definition, made once with the catalogue.
QString storedTypeFunctionDefinition();

} // namespace tavrel::ServerDialect

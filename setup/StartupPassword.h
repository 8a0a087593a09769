#pragma once

#include <QString>

namespace tavrel {

// The installation's start-up password lives in the "Company Setup" row of the default ledger
// file "Ledger.mdb", whichever ledger file is current. Its "Password" holds nothing, a verifier
// (MakePasswordVerifier), or a clear-text password that an earlier installation stored.
namespace StartupPassword {

// What the setup window's password field shows while a password is set. It is a fixed text that
// tells nothing about the password; the field shows it masked.
const QString& Placeholder();

// The stored "Password" of "Ledger.mdb" in `folder`; no value reads as the empty text.
// Throws EngineError.
QString Read(const QString& folder);

// The value to store for what the user left in the password field. `edited` is false while the
// field still shows what the window put there (the placeholder or nothing): the stored password
// is kept, except that a clear-text one is replaced by its verifier. An emptied field means no
// password; any other text is replaced by its verifier. Never returns clear text.
QString ValueToStore(const QString& stored, bool edited, const QString& fieldText);

// Writes `value` (empty: no password) into "Ledger.mdb" of `folder`. Throws EngineError.
void Write(const QString& folder, const QString& value);

} // namespace StartupPassword
} // namespace tavrel

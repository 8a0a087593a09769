#pragma once

#include <QString>

namespace tavrel {

// Both the start-up prompt and the setup window take passwords of at most this many characters.
inline constexpr int PasswordMaxLength = 15;

// The stored form of the start-up password: libsodium's Argon2id string (salt and parameters
// inside it) of the password in upper case, since the prompt ignores case. Each call uses a
// fresh salt. Never empty for a non-empty password.
QString MakePasswordVerifier(const QString& password);
// True when `stored` is a verifier made by MakePasswordVerifier (it begins "$argon2id$").
bool IsPasswordVerifier(const QString& stored);
// False for a verifier whose cost parameters exceed four times what MakePasswordVerifier writes
// (memory or passes), or more than four lanes, or that cannot be read: checking such a verifier
// could hold the window for minutes, so nothing checks it. True for anything else.
bool IsVerifierCostAcceptable(const QString& stored);
// Checks what the user typed against the stored "Password": against a verifier by hashing the
// upper-cased text; against a plain-text password of an earlier installation without regard to
// case. An empty or absent stored value means no password, which nothing matches; a verifier
// refused by IsVerifierCostAcceptable matches nothing either.
bool CheckPassword(const QString& typed, const QString& stored);

} // namespace tavrel

#pragma once

#include <QString>

namespace tavrel {

// What the engine says about a failed system call, in one place.

// The system's text for errno `err`.
QString SystemErrorText(int err);
// True when `err` means there was no room to write: a full disk, a quota or the file size limit.
bool NoRoomToWrite(int err);
// Throws EngineError Full (no room to write) or IoError: "<what> "<file name>" failed: <text>".
[[noreturn]] void RaiseSystemError(int err, const QString& what, const QString& path);

} // namespace tavrel

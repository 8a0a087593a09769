#pragma once

namespace tavrel {

// By default the kernel ends a process that writes past its file size limit (RLIMIT_FSIZE, set
// by a shell's ulimit or a desktop session) with SIGXFSZ, silently and in the middle of a write.
// Ignoring the signal makes such a write fail with EFBIG instead, which the data layer reports
// as a full disk. Both programs call this first thing in main().
void IgnoreFileSizeLimitSignal();

} // namespace tavrel

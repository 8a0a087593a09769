/*
 * Sets SIGXFSZ to be ignored so that oversized writes fail instead of ending the process.
 */
#include "data/FileSizeLimit.h"

#include <csignal>

namespace tavrel {

void IgnoreFileSizeLimitSignal()
{
    std::signal(SIGXFSZ, SIG_IGN);
}

} // namespace tavrel

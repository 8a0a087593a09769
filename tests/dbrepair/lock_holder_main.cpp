// Stands in for a running Ledger (or a second dbrepair) in the tests: takes the folder lock in
// the mode asked, says "locked" or "refused", and holds it until its input closes.
#include "data/AppFolderLock.h"

#include <QString>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc != 3)
        return 64;
    tavrel::AppFolderLock lock(QString::fromLocal8Bit(argv[1]));
    const bool exclusive = std::strcmp(argv[2], "exclusive") == 0;
    if (!lock.tryLock(exclusive ? tavrel::AppFolderLock::Mode::Exclusive
                                : tavrel::AppFolderLock::Mode::Shared)) {
        std::puts("refused");
        return 2;
    }
    std::puts("locked");
    std::fflush(stdout);
    while (std::getchar() != EOF) {
    }
    return 0;
}

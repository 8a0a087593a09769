#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace tavrel::test {

// How one provoked failure or bad input ended: what the user was told (or what happened), and
// every way in which it was not sound (a half-written file, a changed file, an unusable program).
struct CaseOutcome
{
    QString ending;
    QStringList problems;
};

struct FaultCase
{
    QString name;
    std::function<CaseOutcome()> run;
};

// Writes that fail on purpose: the ledger, the start-up file or the staging file cannot grow
// (SQLite's page limit on the program's own shared connection), or the destination folder is
// missing or is a file. With `smallDisk` (a folder on a small file system of its own, emptied by
// each case) also a full disk under creating, compacting and backing up.
QList<FaultCase> writeFailureCases(const QString& smallDisk = {});

// Damaged, foreign and hostile input: each ends in a clear message and changes no other file.
QList<FaultCase> badInputCases();

} // namespace tavrel::test

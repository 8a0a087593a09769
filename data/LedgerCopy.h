#pragma once

#include "data/WorkFile.h"

#include <QString>

namespace tavrel {

// A ledger file from elsewhere (a backup, a file from the accountant) copied to `target` in the
// data folder, checked before it takes that name: the copy is written as a WorkFile beside the
// target, must pass SQLite's integrity check, is brought up to the current layout and must hold
// its "Company Setup" row. The original is only read. Until placed, nothing under the target's
// name has changed; a copy never placed is removed with the object.
class LedgerCopy
{
public:
    // Throws EngineError, its description naming the original, when the file cannot be read or
    // is not a sound ledger file.
    LedgerCopy(const QString& source, const QString& target);

    const QString& companyName() const { return m_companyName; }
    const QString& taxYear() const { return m_taxYear; }

    // Gives the copy the target's name, never over a file there (EngineError AlreadyExists).
    void placeNoReplace();
    // Puts the copy in the target's place in one rename, the target's old content kept as
    // `previous`, which must not exist. Throws EngineError.
    void placeKeepingPrevious(const QString& previous);

private:
    WorkFile m_work;
    QString m_companyName;
    QString m_taxYear;
};

} // namespace tavrel

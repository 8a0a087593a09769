/*
 * Copies a ledger file to the office server under a checked name. ServerNameFor gives the default
 * name. CopyLedgerToServer refuses an invalid name, a name the server already has, or a failed
 * copy. Each refusal is shown in a message and returned as Refused, and only a successful copy
 * asks whether to open it.
 */
#include "files/CopyToServer.h"

#include "controls/MessageBoxes.h"
#include "controls/WaitCursor.h"
#include "data/EngineError.h"
#include "data/LedgerPlace.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace tavrel {

QString ServerNameFor(const QString& file)
{
    const QString name = QFileInfo(file).fileName();
    // Example: "/backups/Acme 2004 Ledger.MDB" gives "Acme 2004 Ledger", while "Acme.txt" is
    // returned unchanged.
    return name.endsWith(u".mdb"_s, Qt::CaseInsensitive) ? name.chopped(4) : name;
}

CopyResult CopyLedgerToServer(const QString& file, const QString& name, MessageBoxes& boxes)
{
    // The trimmed name is the one checked, stored and shown in every message.
    const QString trimmed = name.trimmed();
    if (const QString problem = LedgerPlace::nameProblem(trimmed); !problem.isEmpty()) {
        boxes.show(problem, MsgButtons::Ok, MsgIcon::Exclamation);
        return {CopyOutcome::Refused};
    }
    const QString path = QDir(LedgerPlace::folder()).filePath(trimmed + u".mdb"_s);
    // Errors from both the existence check and the copy land in the catch and are reported as
    // Critical.
    try {
        {
            WaitCursor wait;
            // The check ignores letter case, so a name that differs from an existing ledger only
            // in case is refused as well.
            if (LedgerPlace::existsInAnyCase(path)) {
                boxes.show(u"The office server has a ledger named \"%1\" already. It is kept as it "
                           "is; give the copy another name."_s.arg(trimmed),
                           MsgButtons::Ok, MsgIcon::Exclamation);
                return {CopyOutcome::Refused};
            }
            LedgerPlace::placeOnServer(file, path);
        }
    } catch (const EngineError& e) {
        boxes.show(u"\"%1\" was not copied to the office server.\n\n%2"_s.arg(
                       QDir::toNativeSeparators(file), e.description()),
                   MsgButtons::Ok, MsgIcon::Critical);
        return {CopyOutcome::Refused};
    }
    const MsgAnswer open =
        boxes.show(u"\"%1\" is on the office server now, and its entries and totals were found "
                   "equal to the file's.\n\nOpen it now?"_s.arg(trimmed),
                   MsgButtons::YesNo, MsgIcon::Question);
    return {CopyOutcome::Copied, open == MsgAnswer::Yes};
}

} // namespace tavrel

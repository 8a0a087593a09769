/*
 * Opens a ledger file given by its full path. A file already in the data folder goes straight to
 * OpenLedgerFile. Any other file must have a ledger's name and must not clash, in any case of
 * letters, with a name the folder already has. It is then copied in without replacing anything and
 * opened from there. Each refusal shows its own message and returns Refused before OpenLedgerFile
 * runs, so the current ledger stays as it was.
 */
#include "files/OpenFromFolder.h"

#include "controls/MessageBoxes.h"
#include "controls/WaitCursor.h"
#include "data/AppContext.h"
#include "data/EngineError.h"
#include "data/LedgerCopy.h"
#include "data/StoredFileName.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace tavrel {

namespace {

// canonicalFilePath is empty for a path that does not exist, so such a path is compared as a
// cleaned absolute path instead; the comparison is case-sensitive.
bool sameFolder(const QString& a, const QString& b)
{
    const auto canonical = [](const QString& folder) {
        const QString c = QFileInfo(folder).canonicalFilePath();
        return c.isEmpty() ? QDir::cleanPath(QFileInfo(folder).absoluteFilePath()) : c;
    };
    return canonical(a) == canonical(b);
}

// The folder's file of that name in any case of letters: the open window lists names without
// regard to case, and a copy must not stand beside a ledger of the same name.
bool folderHasName(const QString& folder, const QString& fileName)
{
    // Hidden and system files count as well, so a hidden file of that name is still a clash.
    const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    return std::any_of(names.begin(), names.end(), [&](const QString& name) {
        return name.compare(fileName, Qt::CaseInsensitive) == 0;
    });
}

void tellClash(MessageBoxes& boxes, const QString& fileName)
{
    boxes.show(u"The data folder has a ledger file named \"%1\" already. It is kept as it is, "
               "and the other file was not copied.\n\nTo open the one in the data folder, use "
               "File > Open; to open the other, give it another name first (for example "
               "\"Acme 2004 copy Ledger.mdb\")."_s.arg(fileName),
               MsgButtons::Ok, MsgIcon::Exclamation);
}

} // namespace

OpenOutcome OpenLedgerFromFolder(AppContext& context, const QString& path, MessageBoxes& boxes,
                                 const std::function<void()>& beforeSwitch)
{
    const QFileInfo source(path);
    const QString fileName = source.fileName();
    // A file of the data folder itself is opened in place, with no copy and no name check beyond
    // OpenLedgerFile's own.
    if (sameFolder(source.absolutePath(), context.folder))
        return OpenLedgerFile(context, fileName, boxes, beforeSwitch);
    const QString blank = StoredFileName(StoredFileName::DefaultLedger()).fileName();
    // "Acme 2004 Ledger.mdb" passes this check, "Acme.mdb" fails it, and the blank template's own
    // name is refused even though it ends in "Ledger.mdb".
    if (!fileName.endsWith(u"Ledger.mdb"_s, Qt::CaseInsensitive) ||
        fileName.compare(blank, Qt::CaseInsensitive) == 0) {
        boxes.show(u"\"%1\" is not named as a ledger file is: the name is the company's name and "
                   "tax year followed by \"Ledger.mdb\", as in \"Acme 2004 Ledger.mdb\". Give "
                   "the file such a name and open it again."_s.arg(fileName),
                   MsgButtons::Ok, MsgIcon::Exclamation);
        return OpenOutcome::Refused;
    }
    // Checked before copying, so the user hears of a clash before the source is touched.
    if (folderHasName(context.folder, fileName)) {
        tellClash(boxes, fileName);
        return OpenOutcome::Refused;
    }
    try {
        // The cursor object ends with the try block, so the normal cursor is back before any
        // message in the handler is shown.
        WaitCursor wait;
        LedgerCopy copy(path, QDir(context.folder).filePath(fileName));
        copy.placeNoReplace();
    } catch (const EngineError& e) {
        // The copy can still find the name taken if a file of that name appears after the check
        // above; the user then gets the same clash message.
        if (e.kind() == EngineError::AlreadyExists)
            tellClash(boxes, fileName);
        else
            boxes.show(u"\"%1\" cannot be opened as a Tavrel ledger file; nothing was copied "
                       "into the data folder.\n\n%2"_s.arg(QDir::toNativeSeparators(path),
                                                           e.description()),
                       MsgButtons::Ok, MsgIcon::Exclamation);
        return OpenOutcome::Refused;
    }
    return OpenLedgerFile(context, fileName, boxes, beforeSwitch);
}

} // namespace tavrel

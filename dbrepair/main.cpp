/*
 * Starts the repair utility. It resolves the data folder from the command line and the program's
 * location and fills it. It then builds the message boxes, the utilities and the window, and runs
 * the event loop until the window's exitRequested ends it with that status. A failure while
 * filling the folder is shown and ends the program with status 1 before any window exists.
 */
#include "controls/HelpKey.h"
#include "controls/HelpViewer.h"
#include "controls/MessageBoxes.h"
#include "data/DataFolder.h"
#include "data/EngineError.h"
#include "data/FileSizeLimit.h"
#include "data/LedgerPlace.h"
#include "dbrepair/DataFileUtilities.h"
#include "dbrepair/Form1.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char** argv)
{
    tavrel::IgnoreFileSizeLimitSignal();
    const QString summary =
        QStringLiteral("Tavrel's database utilities: compact and repair the data files of the "
                       "data folder while Tavrel is not running.");
    QCoreApplication::setApplicationName(QStringLiteral("dbrepair"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TAVREL_VERSION));
    // Help and version requests are answered with a plain QCoreApplication, so they need no GUI.
    if (tavrel::DataFolder::asksForHelpOrVersion(argc, argv)) {
        const QCoreApplication answer(argc, argv);
        tavrel::DataFolder::processCommandLine(answer, summary); // prints and ends
    }
    QApplication app(argc, argv);
    QApplication::setDesktopFileName(QStringLiteral("org.tavrel.Tavrel"));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("org.tavrel.Tavrel")));
    // The command line is parsed again, now with the QApplication, to get the folder option.
    const auto folderOption = tavrel::DataFolder::processCommandLine(app, summary);
    const tavrel::DataFolderChoice choice = tavrel::DataFolder::choose(
        tavrel::DataFolder::inputsOf(QCoreApplication::applicationDirPath(), folderOption));
    // The boxes carry the window's title even though the window does not exist yet.
    tavrel::WidgetMessageBoxes boxes(tavrel::Form1::Title());
    try {
        tavrel::DataFolder::fill(choice);
    } catch (const tavrel::EngineError& e) {
        boxes.show(e.description(), tavrel::MsgButtons::Ok, tavrel::MsgIcon::Critical, QString());
        return 1;
    }
    // With an office server chosen, the folder's ledgers are the server's (LedgerPlace).
    tavrel::LedgerPlace::setFolder(choice.folder);
    tavrel::DataFileUtilities utilities(choice.folder, boxes);
    tavrel::Form1 form(utilities, boxes);
    // app.exec() returns the status emitted: 0 from Exit, 1 after an unreadable start-up settings
    // file.
    QObject::connect(&form, &tavrel::Form1::exitRequested, &app, &QCoreApplication::exit);
    // F1: the utilities' chapter of Tavrel's help.
    tavrel::HelpViewer help;
    help.InitHelp(&form, tavrel::DataFolder::shippedPath(choice.folder, choice.programFolder,
                                                         QStringLiteral("\\Ledger.HLP")));
    // helpKey is declared after `help`, so it is destroyed first when exec returns.
    const tavrel::HelpKey helpKey(help);
    form.show();
    return app.exec();
}

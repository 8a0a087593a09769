#include "app/Main.h"
#include "app/LedgerApplication.h"
#include "controls/MessageBoxes.h"
#include "controls/PrinterSetup.h"
#include "data/AppContext.h"
#include "data/DataFolder.h"
#include "data/EngineError.h"
#include "data/FileSizeLimit.h"
#include "data/LedgerPlace.h"

#include <QIcon>
#include <QStandardPaths>

int main(int argc, char** argv)
{
    tavrel::IgnoreFileSizeLimitSignal();
    const QString summary = QStringLiteral("Tavrel: single entry accounting for a small business.");
    QCoreApplication::setApplicationName(QStringLiteral("Tavrel"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TAVREL_VERSION));
    if (tavrel::DataFolder::asksForHelpOrVersion(argc, argv)) {
        const QCoreApplication answer(argc, argv);
        tavrel::DataFolder::processCommandLine(answer, summary); // prints and ends
    }
    tavrel::LedgerApplication app(argc, argv);
    // The main window says when the program ends, after its exit question.
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setDesktopFileName(QStringLiteral("org.tavrel.Tavrel"));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("org.tavrel.Tavrel")));
    const auto folderOption = tavrel::DataFolder::processCommandLine(app, summary);
    // The page chosen in Page Setup is the user's, kept for the next start.
    tavrel::PrinterSetup::shared().keepInSettings(
        QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) +
        QStringLiteral("/page setup.conf"));

    const tavrel::DataFolderChoice choice = tavrel::DataFolder::choose(
        tavrel::DataFolder::inputsOf(QApplication::applicationDirPath(), folderOption));
    tavrel::AppContext ctx;
    ctx.folder = choice.folder;
    ctx.programFolder = choice.programFolder;
    ctx.folderDescription = tavrel::DataFolder::describe(choice);
    // With an office server chosen, this folder's ledgers are the server's (LedgerPlace).
    tavrel::LedgerPlace::setFolder(ctx.folder);
    tavrel::WidgetMessageBoxes boxes(QStringLiteral("Tavrel"));
    try {
        tavrel::DataFolder::fill(choice);
    } catch (const tavrel::EngineError& e) {
        boxes.show(e.description(), tavrel::MsgButtons::Ok, tavrel::MsgIcon::Critical, QString());
        return 1;
    }
    // An exception escaping a window's handler ends in a message, not in std::terminate.
    app.setMessageBoxes(&boxes);
    tavrel::Main sequence(ctx, boxes);
    QObject::connect(&sequence, &tavrel::Main::finished, &app, &QApplication::exit,
                     Qt::QueuedConnection);
    sequence.start();
    const int exitCode = sequence.isFinished() ? sequence.exitCode() : QApplication::exec();
    app.setMessageBoxes(nullptr); // the boxes go before the application object
    return exitCode;
}

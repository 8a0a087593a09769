#include "app/Main.h"
#include "app/LedgerApplication.h"
#include "controls/MessageBoxes.h"
#include "data/AppContext.h"
#include "data/FileSizeLimit.h"
#include "data/LedgerPlace.h"

int main(int argc, char** argv)
{
    tavrel::IgnoreFileSizeLimitSignal();
    tavrel::LedgerApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tavrel"));
    QApplication::setApplicationVersion(QStringLiteral(TAVREL_VERSION));
    // The main window says when the program ends, after its exit question.
    QApplication::setQuitOnLastWindowClosed(false);

    tavrel::AppContext ctx;
    ctx.folder = QApplication::applicationDirPath();
    // With an office server chosen, this folder's ledgers are the server's (LedgerPlace).
    tavrel::LedgerPlace::setFolder(ctx.folder);
    tavrel::WidgetMessageBoxes boxes(QStringLiteral("Tavrel"));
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

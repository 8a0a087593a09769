#include "AppContext.h"
#include "FileSizeLimit.h"
#include "Main.h"
#include "MessageBoxes.h"

#include <QApplication>

int main(int argc, char** argv)
{
    tavrel::IgnoreFileSizeLimitSignal();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tavrel"));
    QApplication::setApplicationVersion(QStringLiteral(TAVREL_VERSION));
    // The main window says when the program ends, after its exit question.
    QApplication::setQuitOnLastWindowClosed(false);

    tavrel::AppContext ctx;
    ctx.folder = QApplication::applicationDirPath();
    tavrel::WidgetMessageBoxes boxes(QStringLiteral("Tavrel"));
    tavrel::Main sequence(ctx, boxes);
    QObject::connect(&sequence, &tavrel::Main::finished, &app, &QApplication::exit,
                     Qt::QueuedConnection);
    sequence.start();
    if (sequence.isFinished())
        return sequence.exitCode();
    return QApplication::exec();
}

#include "controls/MessageBoxes.h"
#include "data/DataFolder.h"
#include "data/EngineError.h"
#include "data/FileSizeLimit.h"
#include "dbrepair/DataFileUtilities.h"
#include "dbrepair/Form1.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char** argv)
{
    tavrel::IgnoreFileSizeLimitSignal();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("dbrepair"));
    QApplication::setApplicationVersion(QStringLiteral(TAVREL_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("org.tavrel.Tavrel"));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("org.tavrel.Tavrel")));
    const auto folderOption = tavrel::DataFolder::processCommandLine(
        app, QStringLiteral("Tavrel's database utilities: compact and repair the data files of "
                            "the data folder while Tavrel is not running."));
    const tavrel::DataFolderChoice choice = tavrel::DataFolder::choose(
        tavrel::DataFolder::inputsOf(QCoreApplication::applicationDirPath(), folderOption));
    tavrel::WidgetMessageBoxes boxes(tavrel::Form1::Title());
    try {
        tavrel::DataFolder::fill(choice);
    } catch (const tavrel::EngineError& e) {
        boxes.show(e.description(), tavrel::MsgButtons::Ok, tavrel::MsgIcon::Critical, QString());
        return 1;
    }
    tavrel::DataFileUtilities utilities(choice.folder, boxes);
    tavrel::Form1 form(utilities, boxes);
    QObject::connect(&form, &tavrel::Form1::exitRequested, &app, &QCoreApplication::exit);
    form.show();
    return app.exec();
}

#include "controls/MessageBoxes.h"
#include "data/FileSizeLimit.h"
#include "data/LedgerPlace.h"
#include "dbrepair/DataFileUtilities.h"
#include "dbrepair/Form1.h"

#include <QApplication>

int main(int argc, char** argv)
{
    tavrel::IgnoreFileSizeLimitSignal();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("dbrepair"));
    QApplication::setApplicationVersion(QStringLiteral(TAVREL_VERSION));
    tavrel::WidgetMessageBoxes boxes(tavrel::Form1::Title());
    // With an office server chosen, the folder's ledgers are the server's (LedgerPlace).
    tavrel::LedgerPlace::setFolder(QCoreApplication::applicationDirPath());
    tavrel::DataFileUtilities utilities(QCoreApplication::applicationDirPath(), boxes);
    tavrel::Form1 form(utilities, boxes);
    QObject::connect(&form, &tavrel::Form1::exitRequested, &app, &QCoreApplication::exit);
    form.show();
    return app.exec();
}

#include "accessories/Calculator.h"
#include "accessories/DesktopProgramLauncher.h"
#include "accessories/NoSystemRegistry.h"
#include "accessories/SystemInfoTool.h"
#include "accessories/frmAbout.h"
#include "controls/MessageBoxes.h"

#include <QApplication>

// Opens the calculator and the About box side by side, as the main window would.
int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    tavrel::WidgetMessageBoxes boxes(QStringLiteral("Tavrel"));
    tavrel::NoSystemRegistry registry;
    tavrel::DesktopProgramLauncher launcher;
    tavrel::SystemInfoTool tool(registry, launcher);
    tavrel::Calculator calculator(boxes);
    tavrel::frmAbout about(boxes, tool);
    calculator.present();
    if (!app.arguments().contains(QStringLiteral("--calculator")))
        about.present();
    return app.exec();
}

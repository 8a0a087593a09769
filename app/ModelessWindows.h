#pragma once

#include "setup/SetupForm.h"

#include <QObject>
#include <QPointer>

#include <memory>

class QWidget;

namespace tavrel {

struct AppContext;
class Calculator;
class MessageBoxes;
class SystemInfoTool;
class SystemRegistry;
class ProgramLauncher;
class frmAbout;

// The windows that stay open beside the main window: the calculator, the setup window and the
// About box. Each is shown on demand or, when already open, only brought forward; all close when
// the program ends. The setup window is made afresh each time, since it binds to the ledger file
// current when it opens.
class ModelessWindows : public QObject
{
    Q_OBJECT

public:
    ModelessWindows(AppContext& ctx, MessageBoxes& boxes, QWidget* owner);
    ~ModelessWindows() override;

    void ShowCalculator();
    void ShowSetup();
    void ShowAbout();
    void CloseSetup();
    void CloseAll();

    Calculator* calculator() const { return m_calculator; }
    SetupForm* setupForm() const { return m_setupForm; }
    frmAbout* aboutBox() const { return m_about; }

signals:
    // The backup reached its copy: the program ends without saving where the user left off.
    void applicationMustEnd();

private:
    AppContext& m_ctx;
    MessageBoxes& m_boxes;
    QWidget* m_owner;
    Calculator* m_calculator = nullptr;
    QPointer<SetupForm> m_setupForm;
    std::unique_ptr<SystemRegistry> m_registry;
    std::unique_ptr<ProgramLauncher> m_launcher;
    std::unique_ptr<SystemInfoTool> m_sysInfo;
    frmAbout* m_about = nullptr;
};

} // namespace tavrel

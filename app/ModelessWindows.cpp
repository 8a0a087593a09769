/*
 * Makes each companion window on its first request and keeps it while it lives; a later request
 * only brings it forward. The calculator and About box are made with m_owner as their parent and
 * are reused from then on. The setup window deletes itself when closed, and its QPointer then
 * reads null, so the next ShowSetup makes a new one. CloseAll closes whichever of the three were
 * made.
 */
#include "app/ModelessWindows.h"

#include "accessories/Calculator.h"
#include "accessories/DesktopProgramLauncher.h"
#include "accessories/NoSystemRegistry.h"
#include "accessories/SystemInfoTool.h"
#include "accessories/frmAbout.h"
#include "controls/MessageBoxes.h"
#include "data/AppContext.h"
#include "data/EngineError.h"
#include "setup/SetupForm.h"

namespace tavrel {

ModelessWindows::ModelessWindows(AppContext& ctx, MessageBoxes& boxes, QWidget* owner)
    : QObject(owner), m_ctx(ctx), m_boxes(boxes), m_owner(owner)
{
}

ModelessWindows::~ModelessWindows() = default;

void ModelessWindows::ShowCalculator()
{
    if (!m_calculator)
        m_calculator = new Calculator(m_boxes, m_owner);
    m_calculator->present();
}

void ModelessWindows::ShowSetup()
{
    if (!m_setupForm) {
        try {
            // A data-layer failure here keeps no window: m_setupForm stays null, so the next call
            // tries again.
            m_setupForm = new SetupForm(m_ctx, m_boxes, m_owner);
        } catch (const EngineError& e) {
            m_boxes.show(e.description(), MsgButtons::Ok, MsgIcon::Critical);
            return;
        }
        m_setupForm->setAttribute(Qt::WA_DeleteOnClose);
        // Passes the setup window's request to end the program on to whoever listens to this
        // object.
        connect(m_setupForm, &SetupForm::applicationMustEnd, this,
                &ModelessWindows::applicationMustEnd);
    }
    m_setupForm->show();
    m_setupForm->raise();
    m_setupForm->activateWindow();
}

void ModelessWindows::ShowAbout()
{
    if (!m_about) {
        // The About box's helpers are made only with it and kept here, because the box and
        // SystemInfoTool take them by reference.
        m_registry = std::make_unique<NoSystemRegistry>();
        m_launcher = std::make_unique<DesktopProgramLauncher>();
        m_sysInfo = std::make_unique<SystemInfoTool>(*m_registry, *m_launcher);
        m_about = new frmAbout(m_boxes, *m_sysInfo, m_owner);
        m_about->setDataFolder(m_ctx.folderDescription);
    }
    m_about->present();
}

void ModelessWindows::CloseSetup()
{
    // The QPointer is null once the window has deleted itself, so only an open setup window is
    // closed.
    if (m_setupForm)
        m_setupForm->close();
}

void ModelessWindows::CloseAll()
{
    if (m_about)
        m_about->close();
    if (m_calculator)
        m_calculator->close();
    CloseSetup();
}

} // namespace tavrel

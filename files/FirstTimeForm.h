#pragma once

#include "files/LedgerFileForm.h"

#include <QPointer>

namespace tavrel {

// The window of the very first start, over the splash window: no title bar, a framed
// explanation, the year field taking digits only. Cancel ends the program; a failure is left to
// start-up, which reports it and ends the program.
class FirstTimeForm : public LedgerFileForm
{
    Q_OBJECT

public:
    // `splash` (may be null) is moved up to make room while this window is open.
    FirstTimeForm(AppContext& ctx, MessageBoxes& boxes, QWidget* splash);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QPointer<QWidget> m_splash;
};

} // namespace tavrel

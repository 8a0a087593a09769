/*
 * Adapts the ledger-file dialog for the very first start. The window is frameless, a framed
 * explanation is placed above the fields, and the year field accepts digits only. On each show it
 * places itself by the top of its screen and moves the splash window up.
 */
#include "files/FirstTimeForm.h"

#include "controls/Twips.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tavrel {

FirstTimeForm::FirstTimeForm(AppContext& ctx, MessageBoxes& boxes, QWidget* splash)
    : LedgerFileForm(ctx, boxes, nullptr, Qt::Dialog | Qt::FramelessWindowHint), m_splash(splash)
{
    setObjectName(u"FirstTimeForm"_s);
    auto* frame = new QFrame(this);
    frame->setFrameShape(QFrame::Box);
    auto* text =
        new QLabel(u"Enter company name and tax year to create a new Tavrel file."_s, frame);
    text->setWordWrap(true);
    (new QVBoxLayout(frame))->addWidget(text);
    // Index 0 puts the explanation above the fields and buttons that the base class laid out.
    mainLayout()->insertWidget(0, frame);
    // The pattern allows an empty field, which CreateLedgerFile then refuses as "Tax Year
    // Required".
    NewTaxYear->setValidator(
        new QRegularExpressionValidator(QRegularExpression(u"[0-9]*"_s), NewTaxYear));
    setStyleSheet(u"tavrel--FirstTimeForm { border: 2px solid palette(dark); }"_s);
}

void FirstTimeForm::showEvent(QShowEvent* event)
{
    LedgerFileForm::showEvent(event);
    if (const QScreen* screen = this->screen()) {
        const QRect area = screen->geometry();
        // The window is centred horizontally on the whole screen geometry and sits at a fixed
        // distance below its top.
        move(area.x() + (area.width() - width()) / 2, area.y() + fromTwips(5500));
        // The QPointer becomes null once the splash window is destroyed, so a splash that is gone
        // is skipped.
        if (m_splash)
            m_splash->move(m_splash->x(), area.y() + fromTwips(1150));
    }
}

} // namespace tavrel

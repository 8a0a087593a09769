#include "app/MonthMemo.h"

#include "controls/MessageBoxes.h"
#include "data/DataConnection.h"
#include "data/EngineError.h"
#include "data/Schema.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tavrel {

namespace {
const QString MemoField = Schema::Memo::Memo;
}

MonthMemo::MonthMemo(DataConnection& memo, MessageBoxes& boxes, QWidget* parent)
    : QGroupBox(parent), m_memo(memo), m_boxes(boxes), m_field(new QPlainTextEdit(this))
{
    setObjectName(u"MemoFrame"_s);
    m_field->setObjectName(u"MonthMemo"_s);
    m_field->setTabChangesFocus(true);
    (new QVBoxLayout(this))->addWidget(m_field);
    setAutoFillBackground(true);
    hide();
}

MonthMemo::~MonthMemo()
{
    qApp->removeEventFilter(this);
}

bool MonthMemo::hasRow() const
{
    try {
        return !m_memo.recordset().Eof();
    } catch (const EngineError&) {
        return false; // no table
    }
}

void MonthMemo::reload()
{
    QString text;
    try {
        Recordset& rs = m_memo.recordset();
        if (!rs.Eof())
            text = rs.Text(MemoField);
    } catch (const EngineError&) {
        // No table or no row: nothing to show.
    }
    m_field->setPlainText(text);
}

void MonthMemo::ShowMonthMemo()
{
    show();
    raise();
    m_field->moveCursor(QTextCursor::End);
    m_field->setFocus(Qt::OtherFocusReason);
}

void MonthMemo::HideMonthMemo()
{
    Save();
    hide();
}

QString MonthMemo::cannotKeepMessage() const
{
    return u"The %1 cannot be kept: the ledger file has no memo row for this month."_s.arg(title());
}

void MonthMemo::Save()
{
    const QString text = m_field->toPlainText();
    if (!hasRow()) {
        // Shown again as empty, so that nothing looks saved that is not.
        if (text.isEmpty())
            return;
        m_field->clear();
        m_boxes.show(cannotKeepMessage(), MsgButtons::Ok, MsgIcon::Exclamation);
        return;
    }
    try {
        Recordset& rs = m_memo.recordset();
        if (text == rs.Text(MemoField))
            return;
        rs.Edit();
        rs.SetValue(MemoField, text);
        rs.Update();
    } catch (const EngineError& e) {
        m_boxes.show(e.description(), MsgButtons::Ok, MsgIcon::Critical);
    }
}

// While the panel shows, the application's events pass here: the memo field's loss of the focus,
// and a click anywhere else in the window, which hides the panel also when it lands on the tab
// bar or a label, which take no focus and so would leave the memo field focused.
void MonthMemo::showEvent(QShowEvent* event)
{
    QGroupBox::showEvent(event);
    qApp->installEventFilter(this);
}

void MonthMemo::hideEvent(QHideEvent* event)
{
    qApp->removeEventFilter(this);
    QGroupBox::hideEvent(event);
}

bool MonthMemo::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType()) {
        auto* target = static_cast<QWidget*>(watched);
        if (isVisible() && target->window() == window() && target != this && !isAncestorOf(target))
            HideMonthMemo();
    } else if (watched == m_field && event->type() == QEvent::KeyPress &&
               static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        // Esc puts the memo away, kept, as a click elsewhere does.
        HideMonthMemo();
        return true;
    } else if (watched == m_field && event->type() == QEvent::FocusOut) {
        switch (static_cast<QFocusEvent*>(event)->reason()) {
        case Qt::PopupFocusReason:
            break; // its own context menu
        case Qt::ActiveWindowFocusReason:
            Save();
            break;
        default:
            HideMonthMemo();
            break;
        }
    }
    return QGroupBox::eventFilter(watched, event);
}

} // namespace tavrel

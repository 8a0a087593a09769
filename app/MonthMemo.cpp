#include "MonthMemo.h"

#include "DataConnection.h"
#include "EngineError.h"

#include <QFocusEvent>
#include <QPlainTextEdit>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tavrel {

namespace {
const QString MemoField = u"Memo"_s;
}

MonthMemo::MonthMemo(DataConnection& memo, QWidget* parent)
    : QGroupBox(parent), m_memo(memo), m_field(new QPlainTextEdit(this))
{
    setObjectName(u"MemoFrame"_s);
    m_field->setObjectName(u"MonthMemo"_s);
    m_field->setTabChangesFocus(true);
    (new QVBoxLayout(this))->addWidget(m_field);
    m_field->installEventFilter(this);
    setAutoFillBackground(true);
    hide();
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

void MonthMemo::Save()
{
    try {
        Recordset& rs = m_memo.recordset();
        if (rs.Eof())
            return;
        const QString text = m_field->toPlainText();
        if (text == rs.Text(MemoField))
            return;
        rs.Edit();
        rs.SetValue(MemoField, text);
        rs.Update();
    } catch (const EngineError&) {
        // A memo table without its row leaves nothing to write.
    }
}

bool MonthMemo::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_field && event->type() == QEvent::FocusOut) {
        switch (static_cast<QFocusEvent*>(event)->reason()) {
        case Qt::PopupFocusReason: break; // its own context menu
        case Qt::ActiveWindowFocusReason: Save(); break;
        default: HideMonthMemo(); break;
        }
    }
    return QGroupBox::eventFilter(watched, event);
}

} // namespace tavrel

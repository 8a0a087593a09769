#pragma once

#include "controls/MessageBoxes.h"

#include <QList>
#include <QQueue>
#include <QString>

namespace tavrel::test {

// The test double of the message box service: answers from a queue, records every box shown.
// With the queue empty an OK box answers Ok and a question answers No or Cancel (the safe
// answer), so a test never blocks.
class ScriptedMessageBoxes final : public MessageBoxes
{
public:
    struct Shown
    {
        QString text;
        MsgButtons buttons;
        MsgIcon icon;
        QString title;
    };

    void answerNext(MsgAnswer answer) { m_answers.enqueue(answer); }
    MsgAnswer show(const QString& text, MsgButtons buttons, MsgIcon icon,
                   const QString& title) override
    {
        m_shown.append({text, buttons, icon, title});
        if (!m_answers.isEmpty())
            return m_answers.dequeue();
        switch (buttons) {
        case MsgButtons::Ok:
            return MsgAnswer::Ok;
        case MsgButtons::OkCancel:
        case MsgButtons::YesNoCancel:
            return MsgAnswer::Cancel;
        case MsgButtons::YesNo:
            return MsgAnswer::No;
        }
        return MsgAnswer::Ok;
    }

    const QList<Shown>& shown() const { return m_shown; }
    QStringList texts() const
    {
        QStringList out;
        for (const Shown& s : m_shown)
            out << s.text;
        return out;
    }
    QString lastText() const { return m_shown.isEmpty() ? QString() : m_shown.last().text; }
    void clear()
    {
        m_shown.clear();
        m_answers.clear();
    }

private:
    QQueue<MsgAnswer> m_answers;
    QList<Shown> m_shown;
};

} // namespace tavrel::test

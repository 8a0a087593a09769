#pragma once

#include <QString>

class QWidget;

namespace tavrel {

enum class MsgButtons
{
    Ok,
    OkCancel,
    YesNo,
    YesNoCancel
};
enum class MsgIcon
{
    None,
    Information,
    Exclamation,
    Question,
    Critical
};
enum class MsgAnswer
{
    Ok,
    Cancel,
    Yes,
    No
};

// Every modal message of the programs goes through this service, with its text, buttons and icon
// exactly as the program says them. A box without a title of its own carries the program's title
// ("Tavrel" in Ledger, "Tavrel Database Utilities" in dbrepair). Tests substitute a scripted
// double (tests/support/ScriptedMessageBoxes.h) so nothing ever blocks on a modal box.
class MessageBoxes
{
public:
    virtual ~MessageBoxes() = default;
    virtual MsgAnswer show(const QString& text, MsgButtons buttons = MsgButtons::Ok,
                           MsgIcon icon = MsgIcon::None, const QString& title = QString()) = 0;
};

// The real boxes: QMessageBox, application-modal, over the active window.
class WidgetMessageBoxes final : public MessageBoxes
{
public:
    explicit WidgetMessageBoxes(QString programTitle);
    MsgAnswer show(const QString& text, MsgButtons buttons, MsgIcon icon,
                   const QString& title) override;

private:
    QString m_programTitle;
};

} // namespace tavrel

/*
 * Sets up the File-menu window that creates a ledger file as a fixed-size dialog with only a title
 * and a close button, with its help topic and position; a failed creation is shown with the base
 * form's error description.
 */
#include "files/NewFileForm.h"

#include "controls/HelpTopic.h"
#include "controls/MessageBoxes.h"
#include "controls/Twips.h"

using namespace Qt::StringLiterals;

namespace tavrel {

NewFileForm::NewFileForm(AppContext& ctx, MessageBoxes& boxes, QWidget* parent)
    : LedgerFileForm(ctx, boxes, parent,
                     Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(u"NewFileForm"_s);
    setWindowTitle(u"Create New Tavrel File"_s);
    setHelpTopic(this, HelpTopic::NewLedger);
    // The position is given in twips and converted to pixels.
    move(fromTwips(100), fromTwips(525));
}

void NewFileForm::reportFailure()
{
    // The message has no icon and only an OK button.
    boxes().show(errorDescription(), MsgButtons::Ok, MsgIcon::None);
}

} // namespace tavrel

#pragma once

#include "files/LedgerFileForm.h"

namespace tavrel {

// "Create New Tavrel File", opened from the main window's File menu. On success the main window
// re-binds itself to the new file; a failure is shown with its description and the program
// ends; Cancel closes the window and writes nothing.
class NewFileForm : public LedgerFileForm
{
    Q_OBJECT

public:
    NewFileForm(AppContext& ctx, MessageBoxes& boxes, QWidget* parent);

protected:
    void reportFailure() override;
};

} // namespace tavrel

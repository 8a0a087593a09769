#pragma once

#include <QFrame>

class QLabel;

namespace tavrel {

struct AppContext;

// The splash window of start-up: product name, description, version and a picture, fixed border,
// no title bar. A click closes it; keys do nothing.
class frmSplash : public QFrame
{
    Q_OBJECT

public:
    frmSplash();

    // Sets the labels and reads ctx.LedgerFileName from the "Startup" row. Throws EngineError
    // when the start-up settings file, its table or its row cannot be read.
    void Load(AppContext& ctx);

    QLabel* lblProductName;
    QLabel* lblDescription;
    QLabel* lblVersion;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace tavrel

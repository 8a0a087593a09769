#pragma once

#include "accessories/CalculatorEngine.h"

#include <QWidget>

#include <array>

class QLabel;
class QPushButton;

namespace tavrel {

class MessageBoxes;

// The calculator window, modeless beside the main window. The host keeps one for the whole run
// and calls present() (F5, the Calculator button) and close() (exit). Closing only hides it, so
// the operands survive until the next present(), which runs Load again.
//
// Keys, besides the buttons: digits, "." or "," (the decimal point), "+", "-", "*" or "x", "/",
// "%", "=" or Enter; Esc is "C", Delete is "CE", Backspace takes back the last key of the number
// being typed.
class Calculator : public QWidget
{
    Q_OBJECT

public:
    // Left 5150, top 1550 twips: where Load and "C" put the window.
    static const QPoint HomePosition;

    explicit Calculator(MessageBoxes& boxes, QWidget* parent = nullptr);

    // Shows the window, running Load, or only brings it forward when it is already open.
    void present();

    const CalculatorEngine& engine() const { return m_engine; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildLayout();
    QPushButton* addButton(const QString& caption, const QString& name, int left, int top,
                           int width = 480);
    void Load();
    void pressOperator(QChar op);
    void pressCancel();
    QPushButton* buttonForKey(const QKeyEvent& event) const;
    void showReadout();
    static constexpr qreal ReadoutPointSize = 12;

    MessageBoxes& m_boxes;
    CalculatorEngine m_engine;
    QLabel* m_readout = nullptr;
    std::array<QPushButton*, 10> m_number{};
    std::array<QPushButton*, 5> m_operator{};
    QPushButton* m_cancel = nullptr;
    QPushButton* m_cancelEntry = nullptr;
    QPushButton* m_decimal = nullptr;
    QPushButton* m_percent = nullptr;
};

} // namespace tavrel

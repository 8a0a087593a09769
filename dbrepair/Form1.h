#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace tavrel {

class DataFileUtilities;
class MessageBoxes;

// The window of the repair utility: three buttons and a status line on a teal ground. While a
// procedure runs the buttons are hidden, and since the window has no close box "&Exit" is the
// only way out. The program's title, carried by every message box, is Title().
class Form1 : public QWidget
{
    Q_OBJECT

public:
    Form1(DataFileUtilities& utilities, MessageBoxes& boxes, QWidget* parent = nullptr);

    static QString Title(); // "Tavrel Database Utilities"

    void Command1_Click(); // repair
    void Command2_Click(); // compact
    void Command3_Click(); // exit

signals:
    // The program should end with `status`: 0 from "&Exit", 1 when the start-up settings could
    // not be read.
    void exitRequested(int status);

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void setButtonsVisible(bool visible);
    void showStatus(const QString& text);
    void hideStatus();
    void endAfterFailure(const QString& description);

    DataFileUtilities& m_utilities;
    MessageBoxes& m_boxes;
    QPushButton* Command1;
    QPushButton* Command2;
    QPushButton* Command3;
    QLabel* StatusMsg;
    bool m_exiting = false;
    bool m_centred = false;
};

} // namespace tavrel

#pragma once

#include <QApplication>

namespace tavrel {

class MessageBoxes;

// The application object of Ledger. An exception that escapes a window's handler would otherwise
// reach std::terminate and end the program with everything typed in it; here it ends in a
// message and the program goes on. Every change of the data layer is one transaction, so the
// interrupted action left nothing half written.
class LedgerApplication : public QApplication
{
    Q_OBJECT

public:
    LedgerApplication(int& argc, char** argv);

    // Where the message is shown; with none set it goes to the log.
    void setMessageBoxes(MessageBoxes* boxes) { m_boxes = boxes; }
    bool notify(QObject* receiver, QEvent* event) override;

    static QString unexpectedErrorMessage(const QString& what);

private:
    void report(const QString& what);

    MessageBoxes* m_boxes = nullptr;
    bool m_reporting = false;
};

} // namespace tavrel

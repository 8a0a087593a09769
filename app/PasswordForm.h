#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace tavrel {

// Asks for the start-up password. A match closes the window (accepted); a mismatch turns it red
// with "Access Denied!" and offers only "&Exit", though a right password typed into the field and
// Enter still lets the user in. The exit button sends exitChosen(). It has no title bar and so no
// title-bar buttons: it cannot be closed otherwise.
class PasswordForm : public QDialog
{
    Q_OBJECT

public:
    // `stored` is the "Password" of the blank ledger: a verifier, or an older plain-text password.
    explicit PasswordForm(QString stored, QWidget* parent = nullptr);

    QLabel* Label;
    QLineEdit* PasswordEntered;
    QPushButton* OkButton;
    QPushButton* OkDenied;

    // Checks the field against the stored password: true closes the window; false shows the
    // refused state.
    bool CheckStartupPassword();
    bool isRefused() const { return m_refused; }

signals:
    void exitChosen();

public slots:
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showRefused();

    QString m_stored;
    bool m_refused = false;
    bool m_leaving = false;
};

} // namespace tavrel

#include "app/PasswordForm.h"

#include "controls/HelpTopic.h"
#include "controls/Twips.h"
#include "data/PasswordVerifier.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tavrel {

PasswordForm::PasswordForm(QString stored, QWidget* parent)
    // Frameless: window managers put their buttons on any title bar, whatever the hints say, and
    // the window must offer no way out but a right password or "&Exit".
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint),
      Label(new QLabel(u"Enter Password"_s, this)), PasswordEntered(new QLineEdit(this)),
      OkButton(new QPushButton(u"&OK"_s, this)), OkDenied(new QPushButton(u"&Exit"_s, this)),
      m_stored(std::move(stored))
{
    setObjectName(u"PasswordForm"_s);
    setWindowTitle(u"Tavrel"_s);
    setHelpTopic(this, HelpTopic::Password);
    setModal(true);
    Label->setAlignment(Qt::AlignCenter);
    Label->setAutoFillBackground(true);
    PasswordEntered->setObjectName(u"PasswordEntered"_s);
    PasswordEntered->setEchoMode(QLineEdit::Password);
    PasswordEntered->setMaxLength(PasswordMaxLength);
    OkButton->setObjectName(u"OkButton"_s);
    OkDenied->setObjectName(u"OkDenied"_s);
    for (QPushButton* b : {OkButton, OkDenied}) {
        b->setAutoDefault(false);
        b->setDefault(false);
        b->installEventFilter(this);
    }
    // One row holds both buttons and shows one: the exit button takes the OK button's place.
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addWidget(OkButton);
    buttons->addWidget(OkDenied);
    OkDenied->hide();
    auto* frame = new QFrame(this);
    frame->setFrameStyle(QFrame::Panel | QFrame::Raised);
    frame->setLineWidth(2);
    auto* inside = new QVBoxLayout(frame);
    inside->addWidget(Label);
    inside->addWidget(PasswordEntered);
    inside->addLayout(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(frame);
    // Wide enough for the title and for "Access Denied!" in the label's own font.
    Label->setMinimumWidth(Label->fontMetrics().horizontalAdvance(u"Access Denied!"_s) + 24);
    setMinimumWidth(fromTwips(3000));

    connect(OkButton, &QPushButton::clicked, this, &PasswordForm::CheckStartupPassword);
    connect(PasswordEntered, &QLineEdit::returnPressed, this, &PasswordForm::CheckStartupPassword);
    connect(OkDenied, &QPushButton::clicked, this, [this] {
        m_leaving = true;
        emit exitChosen();
        QDialog::reject();
    });
}

bool PasswordForm::CheckStartupPassword()
{
    if (CheckPassword(PasswordEntered->text(), m_stored)) {
        accept();
        return true;
    }
    showRefused();
    return false;
}

void PasswordForm::showRefused()
{
    m_refused = true;
    Label->setText(u"Access Denied!"_s);
    QPalette red = palette();
    red.setColor(QPalette::Window, Qt::red);
    setPalette(red);
    Label->setPalette(red);
    setAutoFillBackground(true);
    OkButton->hide();
    OkDenied->show();
    OkDenied->setFocus(Qt::OtherFocusReason);
    // Placed before the repaint, so the exit button is never drawn anywhere but in its row.
    layout()->activate();
    repaint();
}

void PasswordForm::reject()
{
    // Esc and the system menu do not close it: only a right password or the exit button.
    if (m_leaving)
        QDialog::reject();
}

void PasswordForm::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // Enter belongs to the field and to the focused button, never to a default button.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool PasswordForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        auto* button = qobject_cast<QPushButton*>(watched);
        if (button && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
            button->click();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void PasswordForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (const QScreen* s = screen()) {
        const QRect area = s->geometry();
        move(area.x() + (area.width() - width()) / 2,
             area.center().y() + fromTwips(3000) - height() / 2);
    }
}

} // namespace tavrel

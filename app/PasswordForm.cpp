#include "PasswordForm.h"

#include "PasswordVerifier.h"
#include "Twips.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStackedLayout>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tavrel {

PasswordForm::PasswordForm(QString stored, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      Label(new QLabel(u"Enter Password"_s, this)), PasswordEntered(new QLineEdit(this)),
      OkButton(new QPushButton(u"&OK"_s, this)), OkDenied(new QPushButton(u"&Exit"_s, this)),
      m_buttons(new QStackedLayout), m_stored(std::move(stored))
{
    setObjectName(u"PasswordForm"_s);
    setWindowTitle(u"Tavrel"_s);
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
    // The exit button takes the OK button's place.
    m_buttons->addWidget(OkButton);
    m_buttons->addWidget(OkDenied);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label);
    layout->addWidget(PasswordEntered);
    layout->addLayout(m_buttons);
    OkDenied->hide();

    connect(OkButton, &QPushButton::clicked, this, &PasswordForm::CheckStartupPassword);
    connect(PasswordEntered, &QLineEdit::returnPressed, this,
            &PasswordForm::CheckStartupPassword);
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
    m_buttons->setCurrentWidget(OkDenied);
    OkDenied->setFocus(Qt::OtherFocusReason);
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

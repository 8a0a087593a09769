/*
 * The modal dialog that collects a company name and tax year and passes them to CreateLedgerFile.
 * It records an outcome: Created on success, Failed with the error's number and description when
 * the creation throws, and Cancelled when it is rejected while still Open. Enter moves the focus
 * from the name to the year to the Create button, and it clicks only a focused button. The dialog
 * swallows any other Enter so that no default button fires. A refusal keeps the dialog open with
 * the focus on the field to correct.
 */
#include "files/LedgerFileForm.h"

#include "controls/HelpTopic.h"
#include "data/AppContext.h"
#include "data/EngineError.h"
#include "files/CreateLedgerFile.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tavrel {

LedgerFileForm::LedgerFileForm(AppContext& ctx, MessageBoxes& boxes, QWidget* parent,
                               Qt::WindowFlags flags)
    : QDialog(parent, flags), NewCompanyName(new QLineEdit(this)), NewTaxYear(new QLineEdit(this)),
      CreateNewButton(new QPushButton(u"Create &New File"_s, this)),
      CancelNew(new QPushButton(u"&Cancel"_s, this)), m_ctx(ctx), m_boxes(boxes),
      m_layout(new QVBoxLayout(this))
{
    setModal(true);
    setHelpTopic(this, HelpTopic::NewLedger);
    NewCompanyName->setObjectName(u"NewCompanyName"_s);
    NewCompanyName->setMaxLength(30);
    NewTaxYear->setObjectName(u"NewTaxYear"_s);
    NewTaxYear->setMaxLength(4);
    // The year field starts at the current year taken from the context's clock.
    NewTaxYear->setText(QString::number(ctx.clock->today().year()));
    CreateNewButton->setObjectName(u"CreateNewButton"_s);
    CancelNew->setObjectName(u"CancelNew"_s);

    auto* fields = new QFormLayout;
    fields->addRow(u"Company Name"_s, NewCompanyName);
    fields->addRow(u"Tax Year"_s, NewTaxYear);
    m_layout->addLayout(fields);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* b : {CreateNewButton, CancelNew}) {
        // Enter belongs to the fields and to the focused button, never to a default button.
        b->setAutoDefault(false);
        b->setDefault(false);
        b->installEventFilter(this);
        buttons->addWidget(b);
    }
    m_layout->addLayout(buttons);

    connect(NewCompanyName, &QLineEdit::returnPressed, NewTaxYear,
            [this] { NewTaxYear->setFocus(Qt::OtherFocusReason); });
    connect(NewTaxYear, &QLineEdit::returnPressed, CreateNewButton,
            [this] { CreateNewButton->setFocus(Qt::OtherFocusReason); });
    connect(CreateNewButton, &QPushButton::clicked, this, &LedgerFileForm::CreateNewFile);
    connect(CancelNew, &QPushButton::clicked, this, &QDialog::reject);
    // The Failed path also calls reject(). This check keeps that outcome from being overwritten as
    // Cancelled.
    connect(this, &QDialog::rejected, this, [this] {
        if (m_outcome == Outcome::Open)
            m_outcome = Outcome::Cancelled;
    });
}

void LedgerFileForm::CreateNewFile()
{
    // This value is replaced whenever CreateLedgerFile returns. It matters only when the call
    // throws.
    CreateResult result{CreateOutcome::Refused};
    try {
        result = CreateLedgerFile(m_ctx, m_boxes, NewCompanyName->text(), NewTaxYear->text(),
                                  m_beforeSwitch);
    } catch (const EngineError& e) {
        // The error is recorded before reject(), so the caller can read the failure once the
        // dialog closes.
        m_errorNumber = e.number();
        m_errorDescription = e.description();
        m_outcome = Outcome::Failed;
        reportFailure();
        reject();
        return;
    }
    if (result.outcome == CreateOutcome::Created) {
        m_outcome = Outcome::Created;
        accept();
        return;
    }
    // Both Refused and Declined results reach this line. A Declined result asks for the company
    // name field.
    QLineEdit* field = result.focus == CreateFocus::TaxYear ? NewTaxYear : NewCompanyName;
    field->setFocus(Qt::OtherFocusReason);
}

void LedgerFileForm::setBeforeSwitch(std::function<void()> beforeSwitch)
{
    m_beforeSwitch = std::move(beforeSwitch);
}

void LedgerFileForm::keyPressEvent(QKeyEvent* event)
{
    // Enter is swallowed here, so QDialog never turns it into a default-button press or an accept.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool LedgerFileForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // With auto-default off, a focused button would not react to Enter by itself. The filter
        // clicks it and consumes the key.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (auto* button = qobject_cast<QPushButton*>(watched)) {
                button->click();
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace tavrel

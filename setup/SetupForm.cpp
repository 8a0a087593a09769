#include "setup/SetupForm.h"

#include "controls/HelpTopic.h"
#include "controls/MessageBoxes.h"
#include "controls/PrinterSetup.h"
#include "controls/Twips.h"
#include "data/AppContext.h"
#include "data/Database.h"
#include "data/EngineError.h"
#include "data/PasswordVerifier.h"
#include "data/Schema.h"
#include "data/StoredFileName.h"
#include "setup/BackupFrame.h"
#include "setup/StartupPassword.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHash>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace tavrel {

namespace {

const QString PhoneMask = QStringLiteral("(999) 999-9999;_");

} // namespace

SetupForm::SetupForm(AppContext& context, MessageBoxes& boxes, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      m_context(context), m_boxes(boxes),
      m_companySetup(context.ledgerPath(), Schema::CompanySetup::Table),
      m_startup(context.pathOf(StoredFileName::Startup())),
      m_printerButton(new QPushButton(QStringLiteral("&Printer Setup"), this)),
      m_closeButton(new QPushButton(QStringLiteral("Save and C&lose"), this)),
      m_backup(new BackupFrame(context, boxes, this))
{
    setWindowTitle(QStringLiteral("Setup & Utilities"));
    setHelpTopic(this, HelpTopic::Setup);
    m_printerButton->setObjectName(QStringLiteral("SSCommand1"));
    m_closeButton->setObjectName(QStringLiteral("CloseButton"));
    m_closeButton->setToolTip(QStringLiteral("Save changes and close setup window"));

    auto* buttonBar = new QHBoxLayout;
    buttonBar->addWidget(m_printerButton);
    buttonBar->addStretch();
    buttonBar->addWidget(m_closeButton);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttonBar);
    layout->addWidget(BuildCompanyFrame());
    layout->addWidget(m_backup, 1);

    m_companySetup.Refresh();
    LoadFields();
    LoadPassword();
    SetEnterOrder();
    m_backup->SetBackupFolder(BackupPath());

    connect(m_printerButton, &QPushButton::clicked, this, &SetupForm::OpenPrinterSetup);
    connect(m_closeButton, &QPushButton::clicked, this, &SetupForm::SaveCompanySetup);
    connect(m_backup, &BackupFrame::applicationMustEnd, this, &SetupForm::applicationMustEnd);
    m_backup->setBeforeBackup([this] { SaveBoundFields(); });
    m_focusConnection = connect(qApp, &QApplication::focusChanged, this, &SetupForm::FocusChanged);
    resize(sizeFromTwips(6600, 8400));
}

// The base class's destructor moves the focus out of this window's fields; the signal must not
// reach this part of the object, which is gone by then.
SetupForm::~SetupForm()
{
    disconnect(m_focusConnection);
}

QLineEdit* SetupForm::AddEdit(const QString& controlName, int maxLength)
{
    auto* edit = new QLineEdit(this);
    edit->setObjectName(controlName);
    if (maxLength > 0)
        edit->setMaxLength(maxLength);
    return edit;
}

QLineEdit* SetupForm::AddField(const QString& controlName, const QString& fieldName, int maxLength)
{
    QLineEdit* edit = AddEdit(controlName, maxLength);
    m_bound.append({edit, fieldName});
    return edit;
}

QWidget* SetupForm::BuildCompanyFrame()
{
    auto* frame = new QGroupBox(this);
    auto* form = new QFormLayout(frame);
    const auto row = [form](const QString& label, QWidget* field) { form->addRow(label, field); };
    // Company and tax year are the start-up settings' own; the rest is the ledger's "Company
    // Setup" row.
    m_companyName = AddEdit(QStringLiteral("CompanyName"), 50);
    row(QStringLiteral("Company"), m_companyName);
    row(QStringLiteral("Address"),
        AddField(QStringLiteral("CompanyAddress1"), Schema::CompanySetup::AddressLine1, 50));
    row(QString(),
        AddField(QStringLiteral("CompanyAddress2"), Schema::CompanySetup::AddressLine2, 50));
    row(QStringLiteral("City"),
        AddField(QStringLiteral("CompanyCity"), Schema::CompanySetup::City, 50));
    row(QStringLiteral("State"),
        AddField(QStringLiteral("CompanyState"), Schema::CompanySetup::State, 3));
    row(QStringLiteral("Zip"),
        AddField(QStringLiteral("CompanyZip"), Schema::CompanySetup::Zip, 10));
    QLineEdit* phone = AddField(QStringLiteral("CompanyPhone"), Schema::CompanySetup::Phone, 0);
    phone->setInputMask(PhoneMask);
    row(QStringLiteral("Phone"), phone);
    row(QStringLiteral("Federal Tax ID#"),
        AddField(QStringLiteral("FedTaxId"), Schema::CompanySetup::FederalTaxId, 50));
    row(QStringLiteral("State Tax ID#"),
        AddField(QStringLiteral("StateTaxId"), Schema::CompanySetup::StateTaxId, 50));
    m_passwordTxt = new QLineEdit(this);
    m_passwordTxt->setObjectName(QStringLiteral("PasswordTxt"));
    m_passwordTxt->setEchoMode(QLineEdit::Password);
    m_passwordTxt->setMaxLength(PasswordMaxLength);
    m_passwordTxt->installEventFilter(this);
    row(QStringLiteral("Password"), m_passwordTxt);
    m_taxYear = AddEdit(QStringLiteral("TaxYear"), 4);
    row(QStringLiteral("Tax Year"), m_taxYear);
    return frame;
}

QLineEdit* SetupForm::field(const QString& controlName) const
{
    for (QLineEdit* own : {m_passwordTxt, m_companyName, m_taxYear})
        if (controlName == own->objectName())
            return own;
    for (const BoundField& bound : m_bound)
        if (bound.edit->objectName() == controlName)
            return bound.edit;
    return nullptr;
}

void SetupForm::LoadFields()
{
    for (const BoundField& bound : std::as_const(m_bound))
        bound.edit->setText(m_companySetup.recordset().Text(bound.field));
    const StartupRow startup = m_startup.read();
    m_companyName->setText(startup.companyName);
    m_taxYear->setText(startup.taxYear);
}

void SetupForm::LoadPassword()
{
    m_storedPassword = StartupPassword::Read(m_context.folder);
    m_passwordTxt->setText(m_storedPassword.isEmpty() ? QString() : StartupPassword::Placeholder());
}

void SetupForm::SetEnterOrder()
{
    const QStringList order{QStringLiteral("CompanyName"),     QStringLiteral("CompanyAddress1"),
                            QStringLiteral("CompanyAddress2"), QStringLiteral("CompanyCity"),
                            QStringLiteral("CompanyState"),    QStringLiteral("CompanyZip"),
                            QStringLiteral("CompanyPhone"),    QStringLiteral("FedTaxId"),
                            QStringLiteral("StateTaxId")};
    for (const QString& name : order)
        field(name)->installEventFilter(this);
}

bool SetupForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_passwordTxt && event->type() == QEvent::KeyPress)
        return ReplacePlaceholder(static_cast<QKeyEvent*>(event));
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Enter walks the particulars and comes back round to the first address line.
            static const QHash<QString, QString> next{
                {QStringLiteral("CompanyName"), QStringLiteral("CompanyAddress1")},
                {QStringLiteral("CompanyAddress1"), QStringLiteral("CompanyAddress2")},
                {QStringLiteral("CompanyAddress2"), QStringLiteral("CompanyCity")},
                {QStringLiteral("CompanyCity"), QStringLiteral("CompanyState")},
                {QStringLiteral("CompanyState"), QStringLiteral("CompanyZip")},
                {QStringLiteral("CompanyZip"), QStringLiteral("CompanyPhone")},
                {QStringLiteral("CompanyPhone"), QStringLiteral("FedTaxId")},
                {QStringLiteral("FedTaxId"), QStringLiteral("StateTaxId")},
                {QStringLiteral("StateTaxId"), QStringLiteral("CompanyAddress1")}};
            if (QLineEdit* target = field(next.value(watched->objectName()))) {
                target->setFocus(Qt::TabFocusReason);
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

bool SetupForm::ReplacePlaceholder(QKeyEvent* key)
{
    // The placeholder stands for the stored password and is not part of any: wherever the
    // cursor is, the first key that edits replaces all of it.
    if (m_passwordTxt->isModified() || m_storedPassword.isEmpty() ||
        m_passwordTxt->text() != StartupPassword::Placeholder())
        return false;
    const bool erases = key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Delete ||
                        key->matches(QKeySequence::Cut);
    const bool types = key->matches(QKeySequence::Paste) ||
                       (!key->text().isEmpty() && key->text().at(0).isPrint());
    if (!erases && !types)
        return false;
    m_passwordTxt->clear();
    m_passwordTxt->setModified(true);
    return erases;
}

QString SetupForm::FieldText(const QLineEdit* edit)
{
    const QString text = edit->text();
    // An empty masked field reads as its literals alone, "() -": that is no number at all.
    if (!edit->inputMask().isEmpty() &&
        std::none_of(text.cbegin(), text.cend(), [](QChar c) { return c.isDigit(); }))
        return QString();
    return text;
}

void SetupForm::SaveBoundFields()
{
    QList<QLineEdit*> changed;
    for (const BoundField& bound : std::as_const(m_bound))
        if (bound.edit->isModified())
            changed << bound.edit;
    const auto typed = [](const QLineEdit* edit) {
        return edit->isModified() ? std::optional<QString>(FieldText(edit)) : std::nullopt;
    };
    const std::optional<QString> companyName = typed(m_companyName), taxYear = typed(m_taxYear);
    if (changed.isEmpty() && !companyName && !taxYear)
        return;
    try {
        // Re-read first: the row may have been written by others since the window opened,
        // and the workspace may have been closed (a new ledger file is made that way).
        m_companySetup.Refresh();
        Recordset& row = m_companySetup.recordset();
        // The ledger's own stamp of name and year is what opening it again puts back, what its
        // reports print and what the next year is made from: it takes what was typed together
        // with the "Startup" row, and the ledger's change commits only once both are written.
        m_companySetup.database()->transaction([&] {
            row.Edit();
            for (const BoundField& bound : std::as_const(m_bound))
                if (changed.contains(bound.edit))
                    row.SetValue(bound.field, FieldText(bound.edit));
            if (companyName)
                row.SetValue(Schema::CompanySetup::CompanyName, *companyName);
            if (taxYear)
                row.SetValue(Schema::CompanySetup::TaxYear, *taxYear);
            row.Update();
            m_startup.setCompanyParticulars(companyName, taxYear);
        });
        for (QLineEdit* edit : std::as_const(changed))
            edit->setModified(false);
        m_companyName->setModified(false);
        m_taxYear->setModified(false);
    } catch (const EngineError& error) {
        // Nothing is written then; what was typed stays in the fields.
        try {
            m_companySetup.Refresh();
        } catch (const EngineError&) {
            // Read again at the next save.
        }
        m_boxes.show(error.description());
    }
}

void SetupForm::SaveCompanySetup()
{
    const QString typed = m_passwordTxt->text();
    const bool placeholderKept =
        !m_storedPassword.isEmpty() && typed == StartupPassword::Placeholder();
    const bool edited = m_passwordTxt->isModified() && !placeholderKept;
    try {
        StartupPassword::Write(m_context.folder,
                               StartupPassword::ValueToStore(m_storedPassword, edited, typed));
    } catch (const EngineError& error) {
        // The user must not leave believing a password was set: say so and stay open.
        m_boxes.show(error.description());
        return;
    }
    close();
}

void SetupForm::OpenPrinterSetup()
{
    PrinterSetup::shared().OpenPageSetup(this);
}

QString SetupForm::BackupPath()
{
    try {
        return m_companySetup.recordset().Text(Schema::CompanySetup::BackupPath);
    } catch (const EngineError&) {
        return QString();
    }
}

void SetupForm::FocusChanged(QWidget* old, QWidget* now)
{
    // The backup lists go back to their start each time the user comes to this window from
    // another window of the program; coming back from this window's own message boxes, dialogs
    // and pop-ups (the drive list dismissed with Esc) keeps what the user chose.
    if (!old || !now || now->window() != this || old->window() == this)
        return;
    const QWidget* from = old->window();
    if (from->parentWidget() && from->parentWidget()->window() == this)
        return;
    m_backup->SetBackupFolder(BackupPath());
}

void SetupForm::closeEvent(QCloseEvent* event)
{
    SaveBoundFields();
    QWidget::closeEvent(event);
}

void SetupForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_placed)
        return;
    m_placed = true;
    // Centred across the screen, and 600 twips below its middle.
    if (const QScreen* screen = this->screen()) {
        const QRect area = screen->availableGeometry();
        const QSize size = frameGeometry().size();
        move(area.left() + (area.width() - size.width()) / 2,
             area.top() + (area.height() - size.height()) / 2 + fromTwips(600));
    }
}

} // namespace tavrel

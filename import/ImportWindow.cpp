/*
 * Imports a bank statement: shows the settings for its format, previews every line with its state
 * and account, and posts the ticked lines. showStatement applies the settings the ledger remembers
 * for this bank or account, fills the CSV, date-form and OFX controls, and calls replan. replan
 * reads a fresh LedgerView and gives the model a new plan. Each later change of a setting rereads
 * m_file and calls replan again, so the plan always follows m_file. Post first settles ambiguous
 * dates, then hands the model's plan to the ledger and remembers the settings used. m_showing and
 * signal blockers keep controls that are filled by code from counting as user changes.
 */
#include "import/ImportWindow.h"

#include "controls/HelpTopic.h"
#include "controls/MessageBoxes.h"
#include "controls/WaitCursor.h"
#include "data/EngineError.h"
#include "import/AccountPickerDelegate.h"
#include "import/ImportPreviewModel.h"
#include "import/ImportRulesWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTableView>
#include <QVBoxLayout>

namespace tavrel {

using namespace Qt::StringLiterals;

namespace {

// Makes a combo box with the given object name and items, owned by parent.
QComboBox* combo(QWidget* parent, const char* name, const QStringList& items)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(QLatin1StringView(name));
    c->addItems(items);
    return c;
}

void selectColumn(QComboBox* c, int column)
{
    // For example, column -1 selects "(none)" and column 2 selects the fourth entry, "3: heading".
    // onCsvChanged subtracts one to get the column back.
    c->setCurrentIndex(column + 1); // row 0 is "(none)"
}

} // namespace

ImportWindow::ImportWindow(std::shared_ptr<Database> ledger, int taxYear, QDate today,
                           MessageBoxes& boxes, QWidget* parent)
    : QDialog(parent), m_ledger(std::move(ledger)), m_taxYear(taxYear), m_today(today),
      m_boxes(boxes), m_model(new ImportPreviewModel(this)),
      m_delegate(new AccountPickerDelegate(*m_model, this))
{
    setObjectName(QStringLiteral("ImportStatement"));
    setWindowTitle(QStringLiteral("Import Statement"));
    setHelpTopic(this, HelpTopic::Import);
    auto* layout = new QVBoxLayout(this);
    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("ImportSummary"));
    m_summary->setWordWrap(true);
    layout->addWidget(m_summary);
    m_dateBox = buildDateBox();
    layout->addWidget(m_dateBox);
    m_ofxBox = new QWidget(this);
    {
        auto* row = new QHBoxLayout(m_ofxBox);
        row->setContentsMargins(0, 0, 0, 0);
        // The entries follow OfxText's order, because the index is cast to OfxText and set from
        // it.
        m_ofxText = combo(m_ofxBox, "OfxText",
                          {u"NAME, or MEMO when NAME is a code or cut short"_s, u"NAME"_s,
                           u"MEMO"_s, u"NAME and MEMO"_s});
        auto* label = new QLabel(QStringLiteral("Te&xt of the lines"), m_ofxBox);
        label->setBuddy(m_ofxText);
        row->addWidget(label);
        row->addWidget(m_ofxText, 1);
        connect(m_ofxText, &QComboBox::currentIndexChanged, this, &ImportWindow::onOfxTextChanged);
    }
    layout->addWidget(m_ofxBox);
    m_csvBox = buildCsvBox();
    layout->addWidget(m_csvBox);

    auto* linesLabel = new QLabel(QStringLiteral("&Lines (Space: post or leave out; Enter, F2 or "
                                                 "typing: choose the account)"),
                                  this);
    layout->addWidget(linesLabel);
    m_lines = new QTableView(this);
    m_lines->setObjectName(QStringLiteral("ImportLines"));
    linesLabel->setBuddy(m_lines);
    m_lines->setModel(m_model);
    m_lines->setItemDelegateForColumn(ImportPreviewModel::AccountColumn, m_delegate);
    m_lines->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_lines->setSelectionMode(QAbstractItemView::SingleSelection);
    // Only a double click opens the editor with the mouse; the keys are handled in eventFilter.
    m_lines->setEditTriggers(QAbstractItemView::DoubleClicked);
    // Tab and Shift+Tab move out of the table instead of between cells.
    m_lines->setTabKeyNavigation(false);
    m_lines->verticalHeader()->hide();
    // Fixed heights and widths: measuring ten thousand rows would hold the window up.
    m_lines->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_lines->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    const int w = fontMetrics().averageCharWidth();
    // One width per column, in average characters plus a margin; for example, the text column is
    // 34 characters wide.
    const int widths[] = {5, 6, 14, 34, 13, 8, 30, 30};
    for (int c = 0; c < ImportPreviewModel::ColumnCount; ++c)
        m_lines->setColumnWidth(c, widths[c] * w + 12);
    m_lines->horizontalHeader()->setStretchLastSection(true);
    // Routes the table's key presses to eventFilter.
    m_lines->installEventFilter(this);
    layout->addWidget(m_lines, 1);

    auto* buttons = new QDialogButtonBox(this);
    m_post = buttons->addButton(QStringLiteral("&Post"), QDialogButtonBox::AcceptRole);
    m_post->setObjectName(QStringLiteral("PostImport"));
    m_rules = buttons->addButton(QStringLiteral("R&ules..."), QDialogButtonBox::ActionRole);
    m_rules->setObjectName(QStringLiteral("ImportRules"));
    QPushButton* close = buttons->addButton(QStringLiteral("&Close"), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("CloseImport"));
    m_post->setAutoDefault(false);
    m_rules->setAutoDefault(false);
    close->setAutoDefault(false);
    connect(m_post, &QPushButton::clicked, this, &ImportWindow::Post);
    connect(m_rules, &QPushButton::clicked, this, &ImportWindow::ShowRules);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    layout->addWidget(buttons);
    // setPlan, chooseAccount, toggleIncluded and applyRules all emit includedChanged, so the
    // heading follows every change.
    connect(m_model, &ImportPreviewModel::includedChanged, this, [this] {
        m_summary->setText(
            QStringLiteral("%1: %2").arg(QFileInfo(m_file.path).fileName(), m_model->summary()));
    });
    resize(1100, 650);
}

ImportWindow::~ImportWindow() = default;

QWidget* ImportWindow::buildDateBox()
{
    auto* box = new QWidget(this);
    box->setObjectName(QStringLiteral("DateFormBox"));
    auto* row = new QGridLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    // The entries follow DateOrder's order, because the index is cast to and from DateOrder.
    m_dateOrder =
        combo(box, "CsvDateOrder", {u"year-month-day"_s, u"day.month.year"_s, u"month/day/year"_s});
    auto* label = new QLabel(QStringLiteral("Date &form"), box);
    label->setBuddy(m_dateOrder);
    m_dateNote = new QLabel(box);
    m_dateNote->setObjectName(QStringLiteral("DateFormNote"));
    m_dateNote->setWordWrap(true);
    row->addWidget(label, 0, 0);
    row->addWidget(m_dateOrder, 0, 1);
    row->addWidget(m_dateNote, 1, 0, 1, 3);
    row->setColumnStretch(2, 1);
    connect(m_dateOrder, &QComboBox::currentIndexChanged, this, &ImportWindow::onDateFormChanged);
    return box;
}

QWidget* ImportWindow::buildCsvBox()
{
    auto* box = new QWidget(this);
    box->setObjectName(QStringLiteral("CsvSettings"));
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    // The order of these entries must match the delimiters array in onCsvChanged, the mapping in
    // showCsvSettings, and TextEncoding's order.
    m_delimiter = combo(box, "CsvDelimiter", {u"Comma"_s, u"Semicolon"_s, u"Tab"_s});
    m_encoding =
        combo(box, "CsvEncoding", {u"UTF-8"_s, u"Windows-1252"_s, u"ISO-8859-1 (Latin-1)"_s});
    m_decimal = combo(box, "CsvDecimalMark", {u"Point (1,234.56)"_s, u"Comma (1.234,56)"_s});
    m_header = new QCheckBox(QStringLiteral("First line &names the columns"), box);
    m_header->setObjectName(QStringLiteral("CsvHeader"));
    m_skipTop = new QSpinBox(box);
    m_skipTop->setObjectName(QStringLiteral("CsvSkipTop"));
    m_skipBottom = new QSpinBox(box);
    m_skipBottom->setObjectName(QStringLiteral("CsvSkipBottom"));
    for (QSpinBox* spin : {m_skipTop, m_skipBottom})
        spin->setRange(0, 999999);
    m_dateColumn = combo(box, "CsvDateColumn", {});
    m_textColumn = combo(box, "CsvTextColumn", {});
    m_amountColumn = combo(box, "CsvAmountColumn", {});
    m_debitColumn = combo(box, "CsvDebitColumn", {});
    m_creditColumn = combo(box, "CsvCreditColumn", {});
    m_referenceColumn = combo(box, "CsvReferenceColumn", {});
    m_signColumn = combo(box, "CsvSignColumn", {});
    m_feeColumn = combo(box, "CsvFeeColumn", {});
    const std::pair<const char*, QWidget*> fields[] = {
        {"Deli&miter", m_delimiter},
        {"&Encoding", m_encoding},
        {"Decimal mar&k", m_decimal},
        {"Lines skipped at the &top", m_skipTop},
        {"Lines skipped at the bottom (&y)", m_skipBottom},
        {"&Date column", m_dateColumn},
        {"Te&xt column", m_textColumn},
        {"&Amount column", m_amountColumn},
        {"Si&gn column (D/C)", m_signColumn},
        {"Fee column (o&wn line)", m_feeColumn},
        {"De&bit column", m_debitColumn},
        {"C&redit column", m_creditColumn},
        {"Reference c&olumn", m_referenceColumn}};
    int i = 0;
    for (const auto& [caption, widget] : fields) {
        auto* label = new QLabel(QLatin1StringView(caption), box);
        label->setBuddy(widget);
        // Five fields to a column pair. Field i goes to row i % 5 and to the label column (i / 5)
        // * 2. For example, field 7 (amount) lands in row 2, label column 2, widget column 3. The
        // thirteen fields fill three pairs.
        grid->addWidget(label, i % 5, (i / 5) * 2);
        grid->addWidget(widget, i % 5, (i / 5) * 2 + 1);
        ++i;
    }
    grid->addWidget(m_header, 5, 0, 1, 2);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    grid->setColumnStretch(5, 1);
    // Every combo in the box, the column combos included, rereads the file on change. This is why
    // showCsvSettings sets m_showing while it refills them.
    for (QComboBox* c : box->findChildren<QComboBox*>())
        connect(c, &QComboBox::currentIndexChanged, this, &ImportWindow::onCsvChanged);
    for (QSpinBox* spin : {m_skipTop, m_skipBottom})
        connect(spin, &QSpinBox::valueChanged, this, &ImportWindow::onCsvChanged);
    connect(m_header, &QCheckBox::toggled, this, &ImportWindow::onCsvChanged);
    return box;
}

bool ImportWindow::openStatement(const QString& path)
{
    WaitCursor wait;
    return showStatement(StatementFile::open(path));
}

bool ImportWindow::showStatement(StatementFile file)
{
    WaitCursor wait;
    m_file = std::move(file);
    const QString path = m_file.path;
    // A header line seen before restores the columns and date order posted with last time. It also
    // counts the dates as confirmed, so no question about them is asked. The file is reread only
    // when those settings differ from the recognised ones.
    if (m_file.kind == StatementFile::Csv && !m_file.bytes.isEmpty()) {
        try {
            const QString header = CsvStatement::headerLine(m_file.bytes, m_file.csv);
            if (const auto kept = m_ledger.rememberedColumns(header)) {
                // The columns and dates' order posted with before for this bank.
                if (*kept != m_file.csv)
                    m_file.rereadCsv(*kept);
                m_datesConfirmed = true;
            }
        } catch (const EngineError& e) {
            m_boxes.show(e.description(), MsgButtons::Ok, MsgIcon::Critical);
            return false;
        }
    }
    // A CSV file with rows can be put right here; any other unreadable file is refused.
    const auto correctable = [this] {
        // The lambda runs only when the file reports an error, so a file without errors is never
        // split into rows here.
        return m_file.kind == StatementFile::Csv &&
               !CsvStatement::rows(m_file.bytes, m_file.csv.delimiter, m_file.csv.encoding)
                    .isEmpty();
    };
    if (!m_file.content.error.isEmpty() && !correctable()) {
        m_boxes.show(QStringLiteral("The statement \"%1\" cannot be imported. %2")
                         .arg(QFileInfo(path).fileName(), m_file.content.error),
                     MsgButtons::Ok, MsgIcon::Exclamation);
        return false;
    }
    // The CSV settings appear only for CSV files, the date form for every format but OFX, and the
    // text choice only for OFX.
    m_csvBox->setVisible(m_file.kind == StatementFile::Csv);
    m_dateBox->setVisible(m_file.kind != StatementFile::Ofx);
    m_ofxBox->setVisible(m_file.kind == StatementFile::Ofx);
    if (m_file.kind == StatementFile::Ofx) {
        try {
            // The choice made for this account before.
            if (const auto kept = m_ledger.rememberedOfxText(ofxAccount());
                kept && *kept != m_file.ofxText)
                m_file.setOfxText(*kept);
        } catch (const EngineError& e) {
            m_boxes.show(e.description(), MsgButtons::Ok, MsgIcon::Critical);
            return false;
        }
        // The blocker keeps onOfxTextChanged from replanning; replan runs once below.
        const QSignalBlocker block(m_ofxText);
        m_ofxText->setCurrentIndex(int(m_file.ofxText));
    }
    showCsvSettings();
    showDateForm();
    replan();
    m_lines->setFocus();
    // The first row's text cell becomes current, so Space and typing act on it at once.
    if (m_model->rowCount() > 0)
        m_lines->setCurrentIndex(m_model->index(0, ImportPreviewModel::TextColumn));
    return true;
}

void ImportWindow::showCsvSettings()
{
    if (m_file.kind != StatementFile::Csv)
        return;
    const CsvSettings& s = m_file.csv;
    // clear() and setCurrentIndex emit currentIndexChanged; m_showing makes onCsvChanged ignore
    // those signals.
    m_showing = true;
    QStringList names{QStringLiteral("(none)")};
    const QStringList headings = CsvStatement::headings(m_file.bytes, s);
    for (int c = 0; c < headings.size(); ++c)
        names << (headings[c].isEmpty() ? QStringLiteral("Column %1").arg(c + 1)
                                        : QStringLiteral("%1: %2").arg(c + 1).arg(headings[c]));
    for (QComboBox* c : {m_dateColumn, m_textColumn, m_amountColumn, m_debitColumn, m_creditColumn,
                         m_referenceColumn, m_signColumn, m_feeColumn}) {
        c->clear();
        c->addItems(names);
    }
    // Any delimiter other than semicolon or tab is shown as comma.
    m_delimiter->setCurrentIndex(s.delimiter == ';' ? 1 : s.delimiter == '\t' ? 2 : 0);
    m_encoding->setCurrentIndex(int(s.encoding));
    m_decimal->setCurrentIndex(s.decimalMark == u',' ? 1 : 0);
    m_header->setChecked(s.header);
    m_skipTop->setValue(s.skipTop);
    m_skipBottom->setValue(s.skipBottom);
    selectColumn(m_dateColumn, s.date);
    selectColumn(m_textColumn, s.text);
    selectColumn(m_amountColumn, s.amount);
    selectColumn(m_debitColumn, s.debit);
    selectColumn(m_creditColumn, s.credit);
    selectColumn(m_referenceColumn, s.reference);
    selectColumn(m_signColumn, s.sign);
    selectColumn(m_feeColumn, s.fee);
    m_showing = false;
}

void ImportWindow::showDateForm()
{
    {
        // The blocker matters: onDateFormChanged would mark the dates confirmed, and a form set by
        // code must not count as the user's confirmation.
        const QSignalBlocker block(m_dateOrder);
        m_dateOrder->setCurrentIndex(int(m_file.dateOrder));
    }
    // The note appears only while the dates can be read both ways and nobody has confirmed them.
    // It says why this order was picked: this computer's own date form, or the order that keeps
    // the lines sorted by date.
    const bool ask = m_file.datesAmbiguous && !m_datesConfirmed;
    m_dateNote->setVisible(ask);
    if (ask)
        m_dateNote->setText(
            QStringLiteral("Every date of this file can be read day first and month first. They "
                           "are read as %1 (%2). Check the dates: choose the other form above, or "
                           "confirm this one when you post.")
                .arg(m_dateOrder->currentText(),
                     m_file.dateOrder == BankText::localDateOrder()
                         ? QStringLiteral("as this computer writes dates")
                         : QStringLiteral("which keeps the lines in date order")));
}

void ImportWindow::onDateFormChanged()
{
    if (m_file.kind == StatementFile::Ofx)
        return;
    WaitCursor wait;
    // Picking a form counts as confirming it, so Post will not ask again.
    m_datesConfirmed = true;
    // std::max guards the -1 index of an empty combo.
    m_file.setDateOrder(DateOrder(std::max(0, m_dateOrder->currentIndex())));
    showDateForm();
    replan();
}

QString ImportWindow::ofxAccount() const
{
    return m_file.content.lines.isEmpty() ? QString() : m_file.content.lines.first().account;
}

void ImportWindow::onOfxTextChanged()
{
    if (m_file.kind != StatementFile::Ofx)
        return;
    WaitCursor wait;
    m_file.setOfxText(OfxText(std::max(0, m_ofxText->currentIndex())));
    replan();
}

void ImportWindow::onCsvChanged()
{
    // Changes made by showCsvSettings itself, or while no CSV file is shown, are ignored.
    if (m_showing || m_file.kind != StatementFile::Csv)
        return;
    CsvSettings s = m_file.csv;
    const char delimiters[] = {',', ';', '\t'};
    s.delimiter = delimiters[std::max(0, m_delimiter->currentIndex())];
    s.encoding = TextEncoding(std::max(0, m_encoding->currentIndex()));
    s.decimalMark = m_decimal->currentIndex() == 1 ? u',' : u'.';
    s.header = m_header->isChecked();
    s.skipTop = m_skipTop->value();
    s.skipBottom = m_skipBottom->value();
    // These settings change how the file splits into columns and which line gives the headings.
    // The column combos are refilled after the reread. The decimal mark, skipBottom and the column
    // choices leave the headings as they are.
    const bool layoutChanged = s.delimiter != m_file.csv.delimiter ||
                               s.encoding != m_file.csv.encoding || s.header != m_file.csv.header ||
                               s.skipTop != m_file.csv.skipTop;
    if (s.delimiter != m_file.csv.delimiter) {
        // Other fields: their columns are recognised afresh.
        const CsvSettings fresh = CsvStatement::recognise(m_file.bytes, s.delimiter);
        s.date = fresh.date;
        s.text = fresh.text;
        s.amount = fresh.amount;
        s.debit = fresh.debit;
        s.credit = fresh.credit;
        s.reference = fresh.reference;
        s.sign = fresh.sign;
        s.fee = fresh.fee;
        s.net = fresh.net;
    } else {
        // Index 0 is "(none)", so subtracting one gives -1 for no column.
        s.date = m_dateColumn->currentIndex() - 1;
        s.text = m_textColumn->currentIndex() - 1;
        s.amount = m_amountColumn->currentIndex() - 1;
        s.debit = m_debitColumn->currentIndex() - 1;
        s.credit = m_creditColumn->currentIndex() - 1;
        s.reference = m_referenceColumn->currentIndex() - 1;
        s.sign = m_signColumn->currentIndex() - 1;
        s.fee = m_feeColumn->currentIndex() - 1;
    }
    WaitCursor wait;
    m_file.rereadCsv(s);
    if (layoutChanged)
        showCsvSettings();
    replan();
}

bool ImportWindow::confirmDates()
{
    // There is nothing to ask when the dates are unambiguous or already confirmed.
    if (!m_file.datesAmbiguous || m_datesConfirmed)
        return true;
    QString first;
    // The first readable line's date is shown in long form as an example; it stays empty when no
    // line is readable.
    for (const PlannedLine& p : m_model->plan())
        if (p.line.readable()) {
            first = QLocale().toString(p.line.date, QLocale::LongFormat);
            break;
        }
    const QString question =
        QStringLiteral("Every date of \"%1\" can be read day first and month first. Post the "
                       "lines with their dates read as %2 (the first line on %3)?")
            .arg(QFileInfo(m_file.path).fileName(), m_dateOrder->currentText(), first);
    // Any answer but Yes stops the posting and puts the focus on the date form, so the user can
    // switch it.
    if (m_boxes.show(question, MsgButtons::YesNo, MsgIcon::Question) != MsgAnswer::Yes) {
        m_dateOrder->setFocus();
        return false;
    }
    m_datesConfirmed = true;
    showDateForm();
    return true;
}

void ImportWindow::replan()
{
    try {
        // The view is read afresh on each replan, so the plan sees the current rules and the lines
        // imported since. The model keeps the same view the plan was made from.
        const LedgerView view = m_ledger.view(m_taxYear);
        m_model->setPlan(ImportPlan::make(m_file.content.lines, view), view);
    } catch (const EngineError& e) {
        m_boxes.show(e.description(), MsgButtons::Ok, MsgIcon::Critical);
        // After a ledger error the preview is emptied rather than left showing a stale plan.
        m_model->setPlan({}, {});
    }
    // setPlan has just set the summary through includedChanged. A file error replaces it, so the
    // error stays visible.
    if (!m_file.content.error.isEmpty())
        m_summary->setText(
            QStringLiteral("%1: %2").arg(QFileInfo(m_file.path).fileName(), m_file.content.error));
}

void ImportWindow::Post()
{
    // An empty selection is reported before the date question is asked.
    if (m_model->includedCount() == 0) {
        m_boxes.show(QStringLiteral("No line is chosen to be posted."), MsgButtons::Ok,
                     MsgIcon::Information);
        return;
    }
    if (!confirmDates())
        return;
    PostOutcome outcome;
    try {
        WaitCursor wait;
        std::optional<ImportLedger::Columns> columns;
        // Columns go with the posting only for a CSV file with a header line, the same kind of
        // line showStatement looks up with rememberedColumns.
        if (m_file.kind == StatementFile::Csv && !m_file.headerLine.isEmpty())
            columns = ImportLedger::Columns{m_file.headerLine, m_file.csv};
        outcome = m_ledger.post(m_model->plan(), m_taxYear, QFileInfo(m_file.path).fileName(),
                                m_today, columns);
        // The OFX text choice is remembered only when at least one line was actually posted.
        if (m_file.kind == StatementFile::Ofx && outcome.posted > 0)
            m_ledger.rememberOfxText(ofxAccount(), m_file.ofxText);
    } catch (const EngineError& e) {
        m_boxes.show(e.description(), MsgButtons::Ok, MsgIcon::Critical);
        return;
    }
    QString text = outcome.posted == 1
                       ? QStringLiteral("1 line was posted.")
                       : QStringLiteral("%1 lines were posted.").arg(outcome.posted);
    // Lines that became imported between the preview and the posting were skipped by the ledger,
    // and are counted here.
    if (outcome.alreadyImported)
        text += QStringLiteral(" %1 were imported meanwhile and were left out.")
                    .arg(outcome.alreadyImported);
    m_boxes.show(text, MsgButtons::Ok, MsgIcon::Information);
    // posted is emitted only when something was posted. The window closes after any successful
    // call.
    if (outcome.posted > 0)
        emit posted();
    accept();
}

void ImportWindow::ShowRules()
{
    // The rules window checks accounts against the chart in the model's view. It deletes itself on
    // close. open() shows it window-modal and returns at once, so the work happens in the accepted
    // handler.
    auto* rules = new ImportRulesWindow(m_ledger, m_model->ledger().accounts, m_boxes, this);
    rules->setAttribute(Qt::WA_DeleteOnClose);
    connect(rules, &QDialog::accepted, this, [this] {
        try {
            // The rules are reread from the ledger after saving. applyRules leaves accounts the
            // user chose as they are.
            m_model->applyRules(m_ledger.rules());
        } catch (const EngineError& e) {
            m_boxes.show(e.description(), MsgButtons::Ok, MsgIcon::Critical);
        }
    });
    rules->open();
}

void ImportWindow::editAccount(const QString& typed)
{
    const QModelIndex current = m_lines->currentIndex();
    if (!current.isValid())
        return;
    const QModelIndex cell = m_model->index(current.row(), ImportPreviewModel::AccountColumn);
    // Lines that cannot take an account, such as unreadable or out-of-year lines, open no picker.
    if (!(m_model->flags(cell) & Qt::ItemIsEditable))
        return;
    // The typed character is handed to the delegate before the editor opens, so the picker starts
    // with it.
    m_delegate->setPendingText(typed);
    m_lines->setCurrentIndex(cell);
    m_lines->edit(cell);
}

bool ImportWindow::eventFilter(QObject* watched, QEvent* event)
{
    // While the picker is open the keys go to it, not to the lines.
    if (watched == m_lines && event->type() == QEvent::KeyPress) {
        // Space toggles the current row; with no current row, row is -1 and toggleIncluded ignores
        // it. Enter and F2 open the picker. A letter or digit opens it with that character. Alt
        // and Ctrl combinations pass through so shortcuts keep working. Keys the filter does not
        // take go on to the table.
        auto* key = static_cast<QKeyEvent*>(event);
        const int row = m_lines->currentIndex().row();
        if (key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier) {
            m_model->toggleIncluded(row);
            return true;
        }
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter ||
             key->key() == Qt::Key_F2) &&
            key->modifiers() == Qt::NoModifier) {
            editAccount();
            return true;
        }
        const QString text = key->text();
        if (!text.isEmpty() && text.at(0).isLetterOrNumber() &&
            !(key->modifiers() & (Qt::AltModifier | Qt::ControlModifier))) {
            editAccount(text);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace tavrel

#include "journal/JournalTab.h"

#include "controls/ChartModel.h"
#include "controls/MessageBoxes.h"
#include "controls/TextCellDelegate.h"
#include "controls/Twips.h"
#include "controls/TwoColumnPicker.h"
#include "controls/UnreadNotice.h"
#include "data/Clock.h"
#include "data/DataConnection.h"
#include "data/EngineError.h"
#include "journal/AmountField.h"
#include "journal/EntryCommand.h"
#include "journal/JournalGridModel.h"
#include "journal/JournalHost.h"
#include "journal/JournalSide.h"
#include "journal/MonthDayLimit.h"
#include "journal/QuickFill.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStringListModel>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace tavrel {

namespace {

// Delete mode's yellow, with dark text on it whatever the desktop's colours; entry mode shows the
// desktop's own colours for a list (white in a light theme).
const QColor DeleteTint(255, 255, 0);
const QColor TextOnTint(0, 0, 0);

QLabel* boldLabel(const QString& name, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    QFont f = label->font();
    f.setBold(true);
    label->setFont(f);
    return label;
}

} // namespace

JournalTab::JournalTab(JournalKind kind, JournalHost& host, MessageBoxes& boxes, const Clock& clock,
                       QWidget* parent)
    : QWidget(parent), m_kind(kind), m_host(host), m_boxes(boxes), m_clock(clock),
      m_posting(kind, host.accountsConnection(), host.journalConnection(kind))
{
    const JournalSide& side = sideOf(kind);
    auto* layout = new QVBoxLayout(this);

    auto* top = new QHBoxLayout;
    m_monthYear = boldLabel(side.monthYearLabelName, this);
    m_monthYear->setText(QStringLiteral("Current Month/Year"));
    m_picker = new TwoColumnPicker(this);
    m_picker->setObjectName(side.pickerName);
    // Chart rows 1 to 65 are the expense accounts, the next 20 the income accounts.
    if (kind == JournalKind::Income)
        m_picker->showRows(&host.chart(), ChartModel::ExpenseRows, ChartModel::IncomeRows);
    else
        m_picker->showRows(&host.chart(), 0, ChartModel::ExpenseRows);
    m_picker->setColumnWidths(3, 30);
    m_picker->setToolTip(side.pickerToolTip);
    m_picker->setMinimumWidth(fromTwips(4500));
    m_rowLabel = boldLabel(side.rowLabelName, this);
    m_rowLabel->setMinimumWidth(fromTwips(4500));
    // As high as the picker it replaces, so the grid stays in its place when deleting starts.
    m_rowLabel->setMinimumHeight(m_picker->sizeHint().height());
    m_rowLabel->hide();
    top->addWidget(m_monthYear, 1);
    top->addWidget(m_picker, 1);
    top->addWidget(m_rowLabel, 1);
    layout->addLayout(top);

    buildGrid();
    layout->addWidget(m_grid, 1);

    buildStrip();
    layout->addWidget(m_frame);

    m_deleteRow = new QWidget(this);
    auto* deleteLayout = new QHBoxLayout(m_deleteRow);
    deleteLayout->setContentsMargins(0, 0, 0, 0);
    m_delete = new QPushButton(QStringLiteral("&Delete Entry"), m_deleteRow);
    m_delete->setObjectName(side.deleteName);
    m_cancel = new QPushButton(QStringLiteral("&Cancel"), m_deleteRow);
    m_cancel->setObjectName(side.cancelName);
    for (QPushButton* b : {m_delete, m_cancel})
        b->setAutoDefault(true);
    deleteLayout->addWidget(m_delete);
    deleteLayout->addWidget(m_cancel);
    deleteLayout->addStretch(1);
    m_deleteRow->hide();
    layout->addWidget(m_deleteRow);

    m_entryLabel = boldLabel(side.entryLabelName, this);
    layout->addWidget(m_entryLabel);

    // Only a row the user picks reaches the strip; the list opens on the strip's account.
    connect(m_picker, &TwoColumnPicker::picked, this, &JournalTab::pickerSelected);
    connect(m_picker, &TwoColumnPicker::enterPressed, this, [this] { m_amount->setFocus(); });
    connect(m_picker, &TwoColumnPicker::listOpened, this, &JournalTab::showStripAccountInPicker);
    // The closed picker names the strip's account: after typing, and after the picker's rows
    // were rebuilt (queued, once the whole list is in).
    connect(m_account, &QLineEdit::textChanged, this, &JournalTab::showStripAccountInPicker);
    connect(m_picker->model(), &QAbstractItemModel::rowsInserted, this, [this] {
        if (std::exchange(m_pickerSyncQueued, true))
            return;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_pickerSyncQueued = false;
                showStripAccountInPicker();
            },
            Qt::QueuedConnection);
    });
    // Quick fill: the ledger's descriptions or payees offered as they are typed; choosing one
    // proposes the account used last with it. Enter with the list open still moves on.
    m_quickFill = new QCompleter(new QStringListModel(this), this);
    m_quickFill->setCaseSensitivity(Qt::CaseInsensitive);
    m_quickFill->setCompletionMode(QCompleter::PopupCompletion);
    m_quickFill->setMaxVisibleItems(10);
    m_description->setCompleter(m_quickFill);
    connect(m_quickFill, qOverload<const QString&>(&QCompleter::activated), this,
            &JournalTab::proposeAccountFor);
    // Only the open list passes Enter to the field itself: then it moves on as Enter does.
    connect(m_description, &QLineEdit::returnPressed, this,
            [this] { enterPressedIn(m_description); });
    connect(m_post, &QPushButton::clicked, this, &JournalTab::PostEntry);
    connect(m_delete, &QPushButton::clicked, this, [this] { DeleteEntry(DeleteWay::Button); });
    connect(m_cancel, &QPushButton::clicked, this, &JournalTab::RestoreEntryMode);
    // Esc on any control of the tab leads back to the day field (the open picker list, a window
    // of its own, keeps Esc for closing itself).
    for (QWidget* w : {static_cast<QWidget*>(m_picker), static_cast<QWidget*>(m_delete),
                       static_cast<QWidget*>(m_cancel)})
        w->installEventFilter(this);
}

JournalTab::~JournalTab() = default;

namespace {

// The grid's row numbers. The last is the widest, so it alone sets the header's width; Qt's own
// header measures two hundred of them each time the month is read again.
class RowNumberHeader final : public QHeaderView
{
public:
    explicit RowNumberHeader(QWidget* parent) : QHeaderView(Qt::Vertical, parent) {}

    QSize sizeHint() const override
    {
        const int n = count();
        return n > 0 ? sectionSizeFromContents(n - 1) : QHeaderView::sizeHint();
    }
};

} // namespace

void JournalTab::buildGrid()
{
    const JournalSide& side = sideOf(m_kind);
    m_model = new JournalGridModel(m_kind, m_host.journalConnection(m_kind), this);
    m_grid = new QTableView(this);
    m_grid->setObjectName(side.gridName);
    m_grid->setVerticalHeader(new RowNumberHeader(m_grid));
    m_grid->setModel(m_model);
    m_unread = new UnreadNotice(m_grid);
    m_grid->setItemDelegate(new TextCellDelegate(m_grid));
    // Entries change only by posting and deleting, which keep the totals in step.
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    m_grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_grid->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    m_grid->setColumnWidth(0, fromTwips(700));
    for (int c = 2; c < m_model->columnCount(); ++c)
        m_grid->setColumnWidth(c, fromTwips(c == side.gridAmountColumn ? 2000 : 1400));
    // A reference number is up to 15 characters, and all of them show.
    if (side.hasReference()) {
        const int margin = 2 * (m_grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1);
        m_grid->setColumnWidth(2, m_grid->fontMetrics().horizontalAdvance(QString(15, u'W')) +
                                      2 * margin);
    }
    m_grid->installEventFilter(this);
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &JournalTab::ShowRowAccountName);
}

void JournalTab::buildStrip()
{
    const JournalSide& side = sideOf(m_kind);
    m_frame = new QFrame(this);
    m_frame->setObjectName(side.frameName);
    m_frame->setFrameShape(QFrame::StyledPanel);
    m_frame->setFrameShadow(QFrame::Raised);
    auto* grid = new QGridLayout(m_frame);

    m_day = new QLineEdit(QStringLiteral("0"), m_frame);
    m_day->setObjectName(side.dayName);
    m_day->setMaxLength(2);
    m_day->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,2}")), m_day));
    m_day->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_day->setFixedWidth(fromTwips(600));

    m_description = new QLineEdit(m_frame);
    m_description->setObjectName(side.descriptionName);
    m_description->setMaxLength(255);

    if (side.hasReference()) {
        m_reference = new QLineEdit(m_frame);
        m_reference->setObjectName(side.referenceName);
        m_reference->setMaxLength(15);
        m_reference->setFixedWidth(fromTwips(1600));
    }

    m_account = new QLineEdit(m_frame);
    m_account->setObjectName(side.accountName);
    m_account->setMaxLength(2);
    m_account->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]{0,2}")), m_account));
    m_account->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_account->setFixedWidth(fromTwips(700));

    m_amount = new AmountField(m_frame);
    m_amount->setObjectName(side.amountName);
    m_amount->setFixedWidth(fromTwips(2200));

    m_post = new QPushButton(QStringLiteral("&Post"), m_frame);
    m_post->setObjectName(side.postName);
    m_post->setAutoDefault(true);
    // Green while it has the focus, white otherwise, with dark text on both in any theme.
    m_post->setStyleSheet(
        QStringLiteral("QPushButton { background-color: rgb(255, 255, 255); color: black; "
                       "padding: 4px 16px; border: 1px solid gray; }"
                       "QPushButton:focus { background-color: rgb(0, 255, 0); }"));

    QList<std::pair<QString, QWidget*>> columns{{QStringLiteral("Day"), m_day},
                                                {side.descriptionCaption, m_description}};
    if (m_reference)
        columns.append({QStringLiteral("Reference#"), m_reference});
    columns.append({QStringLiteral("Acct#"), m_account});
    columns.append({QStringLiteral("Amount"), m_amount});
    int c = 0;
    QWidget* previous = nullptr;
    for (const auto& [caption, field] : columns) {
        auto* label = new QLabel(caption, m_frame);
        label->setBuddy(field);
        grid->addWidget(label, 0, c);
        grid->addWidget(field, 1, c);
        field->installEventFilter(this);
        if (previous)
            setTabOrder(previous, field);
        previous = field;
        ++c;
    }
    setTabOrder(previous, m_post);
    m_post->installEventFilter(this);
    grid->setColumnStretch(1, 1);
    grid->addWidget(m_post, 1, c);
}

bool JournalTab::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Escape) {
            ReturnToDayField();
            return true;
        }
        if (watched == m_picker || watched == m_delete || watched == m_cancel)
            break;
        if (watched == m_grid) {
            if (key == Qt::Key_Delete) {
                DeleteEntry(DeleteWay::Key);
                return true;
            }
            break;
        }
        // Tab from the strip's last control goes round to its first, not on into the grid.
        if (watched == m_post) {
            if (key == Qt::Key_Tab && !(static_cast<QKeyEvent*>(event)->modifiers() &
                                        (Qt::ShiftModifier | Qt::ControlModifier))) {
                m_day->setFocus(Qt::TabFocusReason);
                return true;
            }
            break;
        }
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            enterPressedIn(watched);
            return true;
        }
        break;
    }
    case QEvent::FocusIn: {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        if (watched == m_grid) {
            // Only the user moving into the grid starts deleting, not the focus coming back to
            // it from a message box, a menu or another window.
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason &&
                reason != Qt::MenuBarFocusReason)
                EnterDeleteMode();
            break;
        }
        if (watched == m_day)
            PrefillEntryDay();
        if (watched == m_description)
            ReadQuickFill();
        // Typing replaces what a field shows when the keyboard brought the focus. A typed day
        // replaces the day shown however the focus came, a click included (selected once the
        // click is over, since the press places the cursor).
        if (watched == m_day && reason == Qt::MouseFocusReason)
            m_selectDayOnRelease = true;
        if (reason != Qt::MouseFocusReason && reason != Qt::PopupFocusReason)
            if (auto* field = qobject_cast<QLineEdit*>(watched))
                field->selectAll();
        break;
    }
    case QEvent::MouseButtonRelease:
        if (watched == m_day && std::exchange(m_selectDayOnRelease, false) &&
            !m_day->hasSelectedText())
            m_day->selectAll();
        break;
    case QEvent::FocusOut: {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // Leaving the window or opening a menu is not leaving the field.
        if (watched == m_day && reason != Qt::ActiveWindowFocusReason &&
            reason != Qt::PopupFocusReason) {
            if (dayValue() < 1)
                m_day->setText(QStringLiteral("1"));
            CheckEntryDay();
        }
        break;
    }
    case QEvent::Show:
    case QEvent::Resize:
        // Scrolled when shown, and once more after the layout has given the grid its size.
        if (watched == m_grid && m_newestPending && m_grid->isVisible()) {
            scrollToNewestNow(*m_newestPending);
            if (event->type() == QEvent::Show)
                QMetaObject::invokeMethod(this, &JournalTab::applyPendingScroll,
                                          Qt::QueuedConnection);
        }
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void JournalTab::enterPressedIn(QObject* field)
{
    if (field == m_day)
        m_description->setFocus();
    else if (field == m_description)
        (m_reference ? static_cast<QWidget*>(m_reference) : m_account)->setFocus();
    else if (field == m_reference)
        m_account->setFocus();
    else if (field == m_account)
        AccountEntered();
    else if (field == m_amount) {
        const AmountReading reading = m_amount->reading();
        if (!reading.problem.isEmpty()) {
            m_boxes.show(reading.problem, MsgButtons::Ok, MsgIcon::Information);
            m_amount->setFocus(Qt::OtherFocusReason);
            m_amount->selectAll();
            return;
        }
        m_post->setFocus();
    }
}

void JournalTab::setMonthYearLabel(const QString& text)
{
    m_monthYear->setText(text);
}

// The grid keeps its active row and its place while the month is read again.
void JournalTab::RefreshGrid()
{
    const int row = m_grid->currentIndex().row();
    const int top = m_grid->verticalScrollBar()->value();
    m_model->refresh();
    m_unread->showReason(m_model->unreadReason());
    m_grid->doItemsLayout();
    if (row >= 0 && m_model->rowCount() > 0) {
        const QModelIndex current = m_model->index(std::min(row, m_model->rowCount() - 1), 0);
        m_grid->selectionModel()->setCurrentIndex(current, QItemSelectionModel::ClearAndSelect |
                                                               QItemSelectionModel::Rows);
    }
    m_grid->verticalScrollBar()->setValue(top);
}

// A hidden tab's grid keeps the size it had when last shown (the window may have been resized
// since), so its scrolling waits until it is shown at its real size.
void JournalTab::ScrollToNewest(int keep)
{
    m_newestPending = keep;
    if (m_grid->isVisible())
        applyPendingScroll();
}

void JournalTab::applyPendingScroll()
{
    if (!m_newestPending || !m_grid->isVisible())
        return;
    const int keep = *m_newestPending;
    m_newestPending.reset();
    scrollToNewestNow(keep);
}

void JournalTab::scrollToNewestNow(int keep)
{
    const qint64 n = m_model->entryCount() - keep;
    if (n <= 1)
        return;
    m_grid->doItemsLayout();
    m_grid->scrollTo(m_model->index(int(n - 1), 0), QAbstractItemView::PositionAtTop);
}

void JournalTab::ClearDescriptionAndAmount()
{
    m_description->clear();
    if (m_reference)
        m_reference->clear();
    m_amount->setValue(Currency());
}

bool JournalTab::isDeleteMode() const
{
    return !m_deleteRow->isHidden();
}

void JournalTab::setMode(bool deleting)
{
    m_frame->setVisible(!deleting);
    // The focus leaves the grid and the buttons about to hide for the strip, so that hiding them
    // does not pass it on down the window's focus chain, back into the grid.
    // The window's own focus widget: while a message box is up the window is not active.
    const QWidget* focus = window()->focusWidget();
    if (!deleting && focus && (focus == m_grid || m_deleteRow->isAncestorOf(focus)))
        m_day->setFocus(Qt::OtherFocusReason);
    m_picker->setVisible(!deleting);
    m_entryLabel->setVisible(!deleting);
    m_rowLabel->setVisible(deleting);
    m_deleteRow->setVisible(deleting);
    QPalette p;
    if (deleting) {
        p = m_grid->palette();
        p.setColor(QPalette::Base, DeleteTint);
        p.setColor(QPalette::AlternateBase, DeleteTint);
        p.setColor(QPalette::Text, TextOnTint);
    }
    // An empty palette gives the grid back the desktop's.
    m_grid->setPalette(p);
}

void JournalTab::EnterDeleteMode()
{
    setMode(true);
}

void JournalTab::RestoreEntryMode()
{
    setMode(false);
}

// The day shown is selected also when the field has the focus already (Alt+P from it), so the
// next day typed replaces it.
void JournalTab::FocusDayField()
{
    m_day->setFocus(Qt::OtherFocusReason);
    m_day->selectAll();
}

void JournalTab::ReturnToDayField()
{
    // Esc in an open list only closes the list.
    if (QWidget* popup = QApplication::activePopupWidget()) {
        if (m_picker->view()->isVisible())
            m_picker->hidePopup();
        else
            popup->close();
        return;
    }
    if (isDeleteMode())
        RestoreEntryMode();
    FocusDayField();
}

void JournalTab::OpenAccountPicker()
{
    if (isDeleteMode())
        RestoreEntryMode();
    m_picker->setFocus(Qt::ShortcutFocusReason);
    m_picker->openList();
}

void JournalTab::showStripAccountInPicker()
{
    const QSignalBlocker quiet(m_picker);
    m_picker->setCurrentIndex(m_picker->findInColumn(0, m_account->text()));
}

int JournalTab::dayValue() const
{
    return m_day->text().toInt();
}

void JournalTab::PrefillEntryDay()
{
    if (dayValue() == 0)
        m_day->setText(QString::number(m_clock.today().day()));
}

void JournalTab::CheckEntryDay()
{
    const auto month = m_host.shownMonth();
    if (!month)
        return;
    const int limit = MonthDayLimit(*month);
    if (dayValue() <= limit)
        return;
    m_boxes.show(JournalPosting::dayRangeMessage(*month), MsgButtons::Ok, MsgIcon::None);
    m_day->setText(QString::number(limit));
    FocusDayField();
}

QString JournalTab::accountFieldText() const
{
    return m_account->text();
}

JournalEntry JournalTab::stripEntry() const
{
    JournalEntry e;
    e.day = dayValue();
    e.description = m_description->text();
    e.reference = m_reference ? m_reference->text() : QString();
    e.account = m_account->text();
    e.amount = m_amount->value();
    return e;
}

void JournalTab::focusField(EntryField field)
{
    switch (field) {
    case EntryField::None:
        break;
    case EntryField::Day:
        FocusDayField();
        break;
    case EntryField::Description:
        m_description->setFocus(Qt::OtherFocusReason);
        break;
    case EntryField::Account:
        m_account->setFocus(Qt::OtherFocusReason);
        break;
    case EntryField::Amount:
        m_amount->setFocus(Qt::OtherFocusReason);
        break;
    }
}

void JournalTab::reportEngineError(const QString& description)
{
    m_boxes.show(description, MsgButtons::Ok, MsgIcon::Critical);
}

void JournalTab::PostEntry()
{
    // A sum still in the field (Alt+P straight from it) shows what it came to before posting.
    if (const auto amount = m_amount->reading().amount)
        m_amount->setValue(*amount);
    const JournalEntry entry = stripEntry();
    const auto month = m_host.shownMonth();
    int account = 0;
    QuickFillChoice postedChoice;
    bool quickFillCurrent = false;
    try {
        const auto checked = m_posting.Check(entry, month, m_amount->reading().problem);
        if (const auto* problem = std::get_if<EntryProblem>(&checked)) {
            m_boxes.show(problem->message, MsgButtons::Ok, problem->icon);
            // A day outside the month is put right as leaving the field puts it.
            if (problem->field == EntryField::Day && month)
                m_day->setText(QString::number(std::clamp(entry.day, 1, MonthDayLimit(*month))));
            focusField(problem->field);
            return;
        }
        const CheckedEntry& ready = std::get<CheckedEntry>(checked);
        m_entryLabel->setText(ready.accountName);
        quickFillCurrent = quickFillIsCurrent();
        StoredEntry stored = m_posting.Post(ready, m_clock.today());
        account = ready.account;
        postedChoice = {ready.entry.description, ready.account, ready.month.value()};
        m_host.history().push(std::make_unique<EntryCommand>(
            m_host.accountsConnection(), EntryCommand::Change::Posted, std::move(stored)));
    } catch (const EngineError& e) {
        reportEngineError(e.description());
        return;
    }
    try {
        m_host.chart().accountChanged(account);
    } catch (const EngineError& e) {
        reportEngineError(e.description());
    }
    if (quickFillCurrent)
        addToQuickFill(postedChoice);
    RefreshGrid();
    ShowNewestEntries();
    ClearDescriptionAndAmount();
    forgetStripTyping();
    FocusDayField();
}

bool JournalTab::quickFillIsCurrent()
{
    try {
        return m_quickFillChoices.isCurrent(m_host.accountsConnection().database());
    } catch (const EngineError&) {
        return false;
    }
}

void JournalTab::addToQuickFill(const QuickFillChoice& posted)
{
    try {
        m_quickFillChoices.posted(m_host.accountsConnection().database(), posted);
    } catch (const EngineError&) {
        m_quickFillChoices.forget();
        return;
    }
    showQuickFill(m_quickFillChoices.choices());
}

void JournalTab::ReadQuickFill()
{
    QList<QuickFillChoice> choices;
    try {
        DataConnection& ledger = m_host.accountsConnection();
        if (!ledger.isOpen())
            ledger.Refresh();
        const int reads = m_quickFillChoices.reads();
        choices = m_quickFillChoices.read(ledger.database());
        if (m_quickFillChoices.reads() == reads)
            return;
    } catch (const EngineError&) {
        // Nothing offered; typing goes on as without it.
        m_quickFillChoices.forget();
    }
    showQuickFill(choices);
}

void JournalTab::showQuickFill(const QList<QuickFillChoice>& choices)
{
    QStringList texts;
    m_quickFillAccounts.clear();
    for (const QuickFillChoice& c : choices) {
        texts << c.text;
        m_quickFillAccounts.insert(c.text, c.account);
    }
    static_cast<QStringListModel*>(m_quickFill->model())->setStringList(texts);
}

void JournalTab::proposeAccountFor(const QString& text)
{
    const auto account = m_quickFillAccounts.constFind(text);
    if (account == m_quickFillAccounts.cend())
        return;
    AccountLookupResult found;
    try {
        found = m_posting.LookUp(QString::number(*account));
    } catch (const EngineError&) {
        return;
    }
    // An account since renamed to nothing or out of the kind's range is not proposed.
    if (found.kind != AccountLookupResult::Found)
        return;
    m_account->setText(QString::number(*account));
    m_entryLabel->setText(found.name);
}

// A posting or deletion is newer than anything typed in the strip before it: Ctrl+Z in the strip
// now undoes that change, not the typing.
void JournalTab::forgetStripTyping()
{
    for (QLineEdit* field :
         {m_day, m_description, m_reference, m_account, static_cast<QLineEdit*>(m_amount)})
        if (field)
            field->setText(field->text());
}

void JournalTab::AccountEntered()
{
    AccountLookupResult found;
    try {
        found = m_posting.LookUp(m_account->text());
    } catch (const EngineError& e) {
        reportEngineError(e.description());
        return;
    }
    if (found.kind == AccountLookupResult::Blank)
        return;
    if (found.kind != AccountLookupResult::Found) {
        m_boxes.show(found.message, MsgButtons::Ok, found.icon);
        m_account->setFocus(Qt::OtherFocusReason);
        return;
    }
    m_entryLabel->setText(found.name);
    // A number the picker does not list as typed ("05") keeps the strip as it is.
    const int row = m_picker->findInColumn(0, m_account->text());
    if (row >= 0)
        m_picker->setSelectedIndex(row);
    m_amount->setFocus(Qt::OtherFocusReason);
}

void JournalTab::pickerSelected(int row)
{
    if (row < 0)
        return;
    m_account->setText(m_picker->columnText(row, 0));
    m_entryLabel->setText(m_picker->columnText(row, 1));
}

void JournalTab::ShowRowAccountName()
{
    const int row = m_grid->currentIndex().row();
    const QString cell = m_model->cellText(row, sideOf(m_kind).gridAccountColumn);
    QString name;
    bool ok = false;
    const int number = cell.toInt(&ok);
    if (ok) {
        try {
            name = m_posting.AccountName(number).value_or(QString());
        } catch (const EngineError&) {
            name.clear();
        }
    }
    m_rowLabel->setText(name);
}

bool JournalTab::SelectEntry(qint64 rowid)
{
    std::optional<int> row;
    try {
        row = m_model->rowOf(rowid);
    } catch (const EngineError& e) {
        reportEngineError(e.description());
        return false;
    }
    if (!row)
        return false;
    m_grid->doItemsLayout();
    const QModelIndex at = m_model->index(*row, 0);
    m_grid->selectionModel()->setCurrentIndex(at, QItemSelectionModel::ClearAndSelect |
                                                      QItemSelectionModel::Rows);
    m_grid->scrollTo(at, QAbstractItemView::PositionAtCenter);
    ShowRowAccountName();
    return true;
}

QString JournalTab::changedElsewhereMessage()
{
    return QStringLiteral("This entry was changed or deleted elsewhere (in another copy of "
                          "Tavrel) since it was shown. Nothing was deleted; the list now shows the "
                          "month's entries as they are.");
}

void JournalTab::DeleteEntry(DeleteWay way)
{
    const auto restore = [&] {
        if (way == DeleteWay::Button)
            RestoreEntryMode();
    };
    const auto month = m_host.shownMonth();
    if (!month) {
        m_boxes.show(JournalPosting::noMonthMessage(), MsgButtons::Ok, MsgIcon::Information);
        return;
    }
    const int row = m_grid->currentIndex().row();
    const auto shown = m_model->shownAt(row);
    bool known = false;
    bool ok = false;
    const int number = m_model->cellText(row, sideOf(m_kind).gridAccountColumn).toInt(&ok);
    try {
        if (shown && ok)
            known = m_posting.AccountName(number).has_value();
    } catch (const EngineError& e) {
        reportEngineError(e.description());
        return;
    }
    const QString noEntry = QStringLiteral("No Entry Selected!");
    if (!known) {
        m_boxes.show(noEntry, MsgButtons::Ok, MsgIcon::Exclamation);
        return;
    }
    if (m_boxes.show(QStringLiteral("Delete This Entry?"), MsgButtons::YesNo, MsgIcon::None) !=
        MsgAnswer::Yes) {
        restore();
        return;
    }
    DeleteOutcome outcome = DeleteOutcome::NoAccount;
    StoredEntry removed;
    try {
        outcome = m_posting.Delete(*shown, *month, &removed);
        if (outcome == DeleteOutcome::Deleted)
            m_host.history().push(std::make_unique<EntryCommand>(
                m_host.accountsConnection(), EntryCommand::Change::Deleted, std::move(removed)));
    } catch (const EngineError& e) {
        reportEngineError(e.description());
        restore();
        return;
    }
    if (outcome == DeleteOutcome::Deleted)
        forgetStripTyping();
    if (outcome == DeleteOutcome::NoAccount)
        m_boxes.show(noEntry, MsgButtons::Ok, MsgIcon::Exclamation);
    else if (outcome == DeleteOutcome::ChangedElsewhere)
        m_boxes.show(changedElsewhereMessage(), MsgButtons::Ok, MsgIcon::Exclamation);
    // Another copy changed what was shown: the whole chart is read again.
    try {
        if (outcome == DeleteOutcome::Deleted)
            m_host.chart().accountChanged(number);
        else
            m_host.chart().reload();
    } catch (const EngineError& e) {
        reportEngineError(e.description());
    }
    RefreshGrid();
    restore();
}

} // namespace tavrel

/*
 * Runs the small month-picking window of one report: the user chooses a starting and an ending
 * month, and for the income statement may add last year's figures. Generate takes the staging
 * lock, reads last year's ledger when asked, and has m_generator stage the rows; PrintStagedReport
 * then shows the preview and hides this window. The staging lock stays held while the preview is
 * open and is let go when the preview is destroyed, so this window must outlive the preview. The
 * event filter gives Esc, Enter and focus the list behaviour the month choice relies on.
 */
#include "reports/RptForm.h"

#include "controls/HelpTopic.h"
#include "controls/MessageBoxes.h"
#include "controls/Twips.h"
#include "controls/WaitCursor.h"
#include "data/AppContext.h"
#include "data/EngineError.h"
#include "data/MonthTableSet.h"
#include "data/Schema.h"
#include "data/StoredFileName.h"
#include "reports/PreviousYear.h"
#include "reports/ReportData.h"
#include "reports/ReportError.h"
#include "reports/ReportPreview.h"
#include "reports/StagingLock.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFocusEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>

namespace tavrel {

namespace {

// This caption goes back on the button when generation ends; during generation the button blinks
// between "Processing..." and nothing.
const QString generateCaption = QStringLiteral("&Generate Report");

// Gives the month names after month `from`, through the twelfth: 0 gives all twelve, and 3 gives
// the nine from the fourth on.
QStringList monthNames(int from)
{
    QStringList names;
    for (int m = from + 1; m <= 12; ++m)
        names << MonthTableSet::of(MonthIndex(m)).longName;
    return names;
}

} // namespace

RptForm::RptForm(const AppContext& context, MessageBoxes& messages, ReportState& state,
                 QWidget* previewParent, QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      m_context(context), m_messages(messages), m_generator(context, state),
      m_report(context, messages, previewParent)
{
    // Closing deletes the window, so Unload ends its life, and the staging lock held as a member
    // goes with it.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Reports"));
    setHelpTopic(this, HelpTopic::Reports);
    setFixedSize(sizeFromTwips(6375, 1950));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xFF, 0xE0, 0xC0));
    // Dark text on the light ground, also on a dark desktop.
    pal.setColor(QPalette::WindowText, Qt::black);
    setPalette(pal);
    setAutoFillBackground(true);
    buildControls();
    // findLastYear writes into the check box, so the controls must be built before it runs.
    findLastYear();
    // The report control's preview window, in pixels as the control takes it.
    m_report.setWindowPlacement(QRect(7, 110, 778, 449));
    m_generator.Load();
    move(fromTwips(100), fromTwips(525));
    // Every 400 ms the timeout swaps the caption between "Processing..." and empty, which makes
    // the button blink.
    m_blink.setInterval(400);
    connect(&m_blink, &QTimer::timeout, this, [this] {
        m_generate->setText(m_generate->text().isEmpty() ? QStringLiteral("Processing...")
                                                         : QString());
    });
}

RptForm::~RptForm() = default;

void RptForm::buildControls()
{
    auto* frame = new QGroupBox(this);
    frame->setGeometry(rectFromTwips(120, 120, 6135, 1695));
    QFont bold = font();
    bold.setBold(true);
    auto label = [&](const QString& text, int left) {
        auto* l = new QLabel(text, frame);
        l->setFont(bold);
        l->setGeometry(rectFromTwips(left, 360, 1575, 255));
        return l;
    };
    QLabel* startLabel = label(QStringLiteral("Starting Month"), 240);
    QLabel* endLabel = label(QStringLiteral("Ending Month"), 2160);
    m_start = new QComboBox(frame);
    m_start->setGeometry(rectFromTwips(120, 840, 1695, 330));
    m_start->setAccessibleName(startLabel->text());
    m_end = new QComboBox(frame);
    m_end->setGeometry(rectFromTwips(2040, 840, 1695, 330));
    m_end->setAccessibleName(endLabel->text());
    m_generate = new QPushButton(generateCaption, frame);
    m_generate->setGeometry(rectFromTwips(4080, 240, 1815, 555));
    m_cancel = new QPushButton(QStringLiteral("&Cancel"), frame);
    m_cancel->setGeometry(rectFromTwips(4080, 960, 1815, 555));
    m_lastYearCheck = new QCheckBox(QStringLiteral("Beside &last year"), frame);
    m_lastYearCheck->setObjectName(QStringLiteral("LastYearCheck"));
    m_lastYearCheck->setGeometry(rectFromTwips(120, 1290, 3735, 300));
    m_lastYearCheck->setEnabled(false);
    m_lastYearCheck->setVisible(m_context.ReportName == Schema::IncomeStatement::Table);
    for (QComboBox* c : {m_start, m_end}) {
        // The filter on the box itself sees its FocusIn and its Enter keys.
        c->installEventFilter(this);
        // The open list and the frame around it, which get Esc while the list is open.
        c->view()->installEventFilter(this);
        c->view()->parentWidget()->installEventFilter(this);
    }
    m_generate->installEventFilter(this);
    setTabOrder(m_start, m_end);
    setTabOrder(m_end, m_lastYearCheck);
    setTabOrder(m_lastYearCheck, m_generate);
    setTabOrder(m_generate, m_cancel);
    m_start->setFocus();
    connect(m_generate, &QPushButton::clicked, this, &RptForm::GenReportButtonClick);
    connect(m_cancel, &QPushButton::clicked, this, &RptForm::SSCommand1Click);
    // Esc with no list open acts as Cancel, but only while Cancel is enabled, so Esc cannot close
    // the window during generation.
    connect(new QShortcut(QKeySequence::Cancel, this), &QShortcut::activated, this, [this] {
        // Esc in an open month list closes the list, as in any list, not the window.
        for (QComboBox* c : {m_start, m_end})
            if (c->view()->isVisible()) {
                c->hidePopup();
                return;
            }
        if (m_cancel->isEnabled())
            SSCommand1Click();
    });
}

// Only the income statement offers last year's figures. A tax year of "2004" labels the box
// "(2003)", and a tax year that is not a number leaves the label bare. The box is enabled only
// when a ledger for the year before is found.
void RptForm::findLastYear()
{
    if (m_context.ReportName != Schema::IncomeStatement::Table)
        return;
    m_lastYearLedger = PreviousYear::ledgerOf(m_context);
    bool isYear = false;
    const int year = m_context.CurrentTaxYear.trimmed().toInt(&isYear);
    m_lastYearCheck->setText(isYear ? QStringLiteral("Beside &last year (%1)").arg(year - 1)
                                    : QStringLiteral("Beside &last year"));
    m_lastYearCheck->setEnabled(!m_lastYearLedger.isEmpty());
    m_lastYearCheck->setToolTip(
        m_lastYearLedger.isEmpty()
            ? QStringLiteral("There is no ledger of this company for the year before.")
            : QStringLiteral("Last year's figures from \"%1\".")
                  .arg(QFileInfo(m_lastYearLedger).fileName()));
}

// Gives no figures when there is no ledger or the box is unchecked. A ledger that cannot be read
// is reported, and the statement goes on without it instead of failing.
std::optional<ChartFigures> RptForm::readLastYear()
{
    if (m_lastYearLedger.isEmpty() || !m_lastYearCheck->isChecked())
        return std::nullopt;
    try {
        return ChartFigures::read(m_lastYearLedger);
    } catch (const EngineError& e) {
        m_messages.show(
            QStringLiteral("Last year's ledger \"%1\" cannot be read, so the income statement is "
                           "made without last year's figures.\n\n%2")
                .arg(QFileInfo(m_lastYearLedger).fileName(), e.description()),
            MsgButtons::Ok, MsgIcon::None);
        return std::nullopt;
    }
}

bool RptForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ShortcutOverride &&
        static_cast<QKeyEvent*>(event)->matches(QKeySequence::Cancel))
        for (QComboBox* c : {m_start, m_end})
            if (watched == c->view() || watched == c->view()->parentWidget()) {
                // Esc belongs to the open list: it closes the list, and the window's Cancel
                // shortcut must not see it (the list may already be closing when it would).
                event->accept();
                c->hidePopup();
                return true;
            }
    if (watched == m_generate && event->type() == QEvent::KeyPress) {
        // The window is no dialog with a default button: Enter on the focused button presses
        // it here, as Space does.
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && m_generate->isEnabled()) {
            m_generate->click();
            return true;
        }
    }
    // Either of the two month boxes; their popup views are not QComboBoxes and skip this part.
    auto* combo = qobject_cast<QComboBox*>(watched);
    if (combo && event->type() == QEvent::FocusIn) {
        // Coming back from the list's own popup, or the window being activated again, is not
        // the user entering the list: the choice made stays. The first entry fills the list.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // Counts as entering unless focus comes back from the popup, or the window is reactivated
        // while the list already has entries. An empty list is filled even then.
        const bool entered = reason != Qt::PopupFocusReason &&
                             (reason != Qt::ActiveWindowFocusReason || combo->count() == 0);
        if (entered)
            combo == m_start ? StartMonthComboGotFocus() : EndMonthComboGotFocus();
    } else if (combo && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Enter moves on instead of choosing: from the start month to the end month, whose FocusIn
        // then fills its list, and from the end month to Generate.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            (combo == m_start ? static_cast<QWidget*>(m_end) : m_generate)->setFocus();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Entering the start month starts the choice over: the end month loses its choice, the list
// refills with all twelve months and the first is chosen. The popup opens only when the box is on
// screen.
void RptForm::StartMonthComboGotFocus()
{
    m_end->setCurrentIndex(-1);
    m_start->clear();
    m_start->addItems(monthNames(0));
    if (m_start->isVisible())
        m_start->showPopup();
    m_start->setCurrentText(monthNames(0).first());
}

void RptForm::EndMonthComboGotFocus()
{
    m_end->clear();
    // The start index is taken as 0 while no start month is chosen.
    const int p = std::max(0, m_start->currentIndex());
    m_end->setMaxVisibleItems(12 - p);
    // The end list runs from the start month through the twelfth. A start index of 2 (the third
    // month) gives ten months, and all ten show without scrolling.
    m_end->addItems(monthNames(p));
    // The end month starts on the start month, which makes a one-month report. With no start month
    // chosen, findText gives -1 and nothing is chosen.
    m_end->setCurrentIndex(m_end->findText(m_start->currentText()));
    if (m_end->isVisible())
        m_end->showPopup();
}

void RptForm::showProcessing()
{
    // Cancel is disabled so that neither the button nor Esc closes the window mid-run.
    m_cancel->setEnabled(false);
    m_generate->setText(QStringLiteral("Processing..."));
    m_blink.start();
    // Generation runs inside the click handler without returning to the event loop, so the caption
    // is painted now rather than after the work.
    m_generate->repaint();
}

// A lock already held is kept and reused. A new lock is kept only if it was taken, so a failed try
// leaves none held.
bool RptForm::lockStaging()
{
    if (holdsStagingLock())
        return true;
    auto lock = std::make_unique<StagingLock>(m_context.pathOf(StoredFileName::Reports()));
    if (!lock->tryLock())
        return false;
    m_stagingLock = std::move(lock);
    return true;
}

void RptForm::holdStagingLock(std::unique_ptr<StagingLock> lock)
{
    m_stagingLock = std::move(lock);
}

// Hands the lock over and leaves this window holding none.
std::unique_ptr<StagingLock> RptForm::takeStagingLock()
{
    return std::move(m_stagingLock);
}

bool RptForm::holdsStagingLock() const
{
    // A held lock object that has not taken its lock does not count.
    return m_stagingLock && m_stagingLock->isLocked();
}

void RptForm::GenReportButtonClick()
{
    showProcessing();
    const QString start = m_start->currentText();
    const QString end = m_end->currentText();
    QString failure;
    try {
        WaitCursor wait;
        // Another holder of the staging file is reported as an in-use EngineError, through the
        // same path as any other failure.
        if (!lockStaging())
            throw EngineError(EngineError::InUse, StagingLock::inUseMessage(
                                                      m_context.pathOf(StoredFileName::Reports())));
        const std::optional<ChartFigures> lastYear = readLastYear();
        const QString templateName =
            m_generator.Stage(m_context.ReportName, start, end, lastYear ? &*lastYear : nullptr);
        PrintStagedReport(templateName, m_context.ReportName);
        // On success the window stays alive, already hidden by PrintStagedReport.
        return;
    } catch (const EngineError& e) {
        failure = e.description();
    } catch (const ReportError& e) {
        failure = e.description();
    } catch (const std::exception& e) {
        failure = QString::fromLocal8Bit(e.what());
    }
    // All three kinds of failure end the same way: the blinking stops, the message is shown, and
    // the window closes.
    m_blink.stop();
    m_messages.show(failure, MsgButtons::Ok, MsgIcon::None);
    Unload();
}

void RptForm::PrintStagedReport(const QString& templateName, const QString& title)
{
    {
        // The wait cursor is scoped to the report run, so it is gone before the buttons are
        // restored.
        WaitCursor wait;
        m_generator.Reports.Refresh();
        m_report.setReportFileName(m_context.shippedPath(templateName));
        m_report.setWindowTitle(title);
        m_report.Run();
    }
    m_blink.stop();
    m_generate->setText(generateCaption);
    m_cancel->setEnabled(true);
    // The window is hidden, not closed, so it lives on and can release the staging lock when the
    // preview goes.
    hide();
    // The report, not the main window, is what the user turns to next.
    if (QWidget* preview = m_report.preview()) {
        preview->activateWindow();
        // It reads its rows in one read transaction of its own; once it is closed nothing of
        // this window uses the staging file, and another program on the folder may report.
        connect(preview, &QObject::destroyed, this, [this] {
            // The lock is released only if this window is still hidden; if it was shown again
            // meanwhile, the lock stays for the next report.
            if (isHidden())
                m_stagingLock.reset();
        });
    } else {
        // Without a preview nothing reads the staging file, so the lock is let go now.
        m_stagingLock.reset();
    }
}

void RptForm::SSCommand1Click()
{
    Unload();
}

void RptForm::Unload()
{
    // The timer is stopped before close deletes the window.
    m_blink.stop();
    close();
}

} // namespace tavrel

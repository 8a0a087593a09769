/*
 * Builds the repair utility's window and runs the two procedures of DataFileUtilities from its
 * buttons. Each procedure hides the buttons, asks for confirmation, shows a status line under a
 * wait cursor, runs, and then restores the buttons and hides the status line. closeEvent reads the
 * hidden Exit button as the sign that a procedure is running. m_exiting is shared by
 * Command3_Click, endAfterFailure and closeEvent, so that a close the program asks for itself
 * passes without a second exitRequested. A start-up settings error other than damage ends the
 * program with status 1.
 */
#include "dbrepair/Form1.h"

#include "controls/HelpTopic.h"
#include "controls/MessageBoxes.h"
#include "controls/WaitCursor.h"
#include "data/EngineError.h"
#include "data/StoredFileName.h"
#include "dbrepair/DataFileUtilities.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <optional>

namespace tavrel {

namespace {

const QColor teal(0, 128, 128);

} // namespace

// The flags give a title bar without a close box, so Exit and closeEvent are the only ways to
// close the window.
Form1::Form1(DataFileUtilities& utilities, MessageBoxes& boxes, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_utilities(utilities), m_boxes(boxes),
      Command1(new QPushButton(QStringLiteral("&Repair Database"), this)),
      Command2(new QPushButton(QStringLiteral("&Compact Database"), this)),
      Command3(new QPushButton(QStringLiteral("&Exit"), this)), StatusMsg(new QLabel(this))
{
    setHelpTopic(this, HelpTopic::Repair);
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(Title());
    QPalette ground = palette();
    ground.setColor(QPalette::Window, teal);
    setPalette(ground);
    setAutoFillBackground(true);

    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setToolTip(
        QStringLiteral("Repairs damaged files due to power failures or data corruption."));
    Command2->setObjectName(QStringLiteral("Command2"));
    Command2->setToolTip(QStringLiteral("Compacts and sorts data base which will  reclaim drive "
                                        "space.  Can also speed up data base access."));
    Command3->setObjectName(QStringLiteral("Command3"));

    StatusMsg->setObjectName(QStringLiteral("StatusMsg"));
    QFont bold = StatusMsg->font();
    bold.setBold(true);
    bold.setPointSize(12);
    StatusMsg->setFont(bold);
    StatusMsg->setAlignment(Qt::AlignCenter);
    StatusMsg->setAutoFillBackground(true);
    // The label takes the window's palette, so its own filled background shows the same teal
    // ground.
    StatusMsg->setPalette(ground);
    // The label stays hidden until showStatus is called during a procedure.
    StatusMsg->hide();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(40, 24, 40, 24);
    layout->setSpacing(12);
    for (QPushButton* button : {Command1, Command2, Command3}) {
        button->setMinimumHeight(36);
        button->setAutoDefault(true);
        layout->addWidget(button);
    }
    layout->addWidget(StatusMsg);
    setFixedSize(360, 240);

    connect(Command1, &QPushButton::clicked, this, &Form1::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &Form1::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &Form1::Command3_Click);
}

QString Form1::Title()
{
    return QStringLiteral("Tavrel Database Utilities");
}

void Form1::Command1_Click()
{
    QString name;
    try {
        name = m_utilities.ReadCurrentLedgerName();
    } catch (const EngineError& e) {
        // Damaged start-up settings are repaired first; they then name the ledger file.
        if (e.kind() != EngineError::Damaged) {
            endAfterFailure(e.description());
            return;
        }
    }
    // When the start-up settings name no ledger file yet, the click does nothing and the buttons
    // stay as they are.
    if (name == StoredFileName::NewMarker())
        return;
    setButtonsVisible(false);
    if (m_boxes.show(QStringLiteral("Begin database Repair..."), MsgButtons::OkCancel,
                     MsgIcon::None) == MsgAnswer::Ok) {
        // The optional lets the wait cursor end before the success box appears instead of at the
        // end of the block.
        std::optional<WaitCursor> wait(std::in_place);
        showStatus(QStringLiteral("Repairing Database..."));
        const RepairResult result = m_utilities.RepairDataFiles(name);
        wait.reset();
        // When the result is Stopped, RepairDataFiles has already shown the failure, so no further
        // box is shown here.
        if (result == RepairResult::Repaired) {
            StatusMsg->hide();
            m_boxes.show(QStringLiteral("Database repaired successfully..."), MsgButtons::Ok,
                         MsgIcon::None);
        }
    }
    setButtonsVisible(true);
    hideStatus();
}

void Form1::Command2_Click()
{
    setButtonsVisible(false);
    if (m_boxes.show(QStringLiteral("Begin database Compacting..."), MsgButtons::OkCancel,
                     MsgIcon::None) == MsgAnswer::Ok) {
        CompactResult result;
        {
            WaitCursor wait;
            showStatus(QStringLiteral("Compacting Database..."));
            // CompactDatabase throws only when the start-up settings cannot be read. A refusal
            // because the files are in use comes back as Stopped without a message.
            try {
                result = m_utilities.CompactDatabase();
            } catch (const EngineError& e) {
                hideStatus();
                if (e.kind() != EngineError::Damaged) {
                    // endAfterFailure ends the program with status 1; the return skips restoring
                    // the buttons.
                    endAfterFailure(e.description());
                    return;
                }
                m_boxes.show(e.description() + DataFileUtilities::RepairAdvice(), MsgButtons::Ok,
                             MsgIcon::None);
                // Setting Stopped keeps the success message from showing after the damage report.
                result = CompactResult::Stopped;
            }
        }
        StatusMsg->hide();
        if (result != CompactResult::Stopped)
            m_boxes.show(QStringLiteral("Database compacted successfully..."), MsgButtons::Ok,
                         MsgIcon::None);
    }
    setButtonsVisible(true);
    hideStatus();
}

void Form1::Command3_Click()
{
    m_exiting = true;
    close();
    emit exitRequested(0);
}

void Form1::closeEvent(QCloseEvent* event)
{
    // A window manager may still offer a close box (or Alt+F4): when idle it ends the program
    // as "&Exit" does; while a procedure runs it is refused, as the hidden buttons are.
    if (m_exiting) {
        event->accept();
        return;
    }
    // Hidden buttons mean a procedure is still running, so the close is refused. isVisibleTo
    // checks the buttons' own state relative to the form.
    if (!Command3->isVisibleTo(this)) {
        event->ignore();
        return;
    }
    // Setting the flag first lets the close go through without the event being handled a second
    // time.
    m_exiting = true;
    event->accept();
    emit exitRequested(0);
}

void Form1::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The window is centred only on its first show, so a later show does not move a window the
    // user has placed. Example: available geometry 1920x1040 at the origin has centre (959,519),
    // the 360x240 rect has centre (179,119), so the window moves to (780,400).
    if (!m_centred && screen()) {
        m_centred = true;
        move(screen()->availableGeometry().center() - rect().center());
    }
}

void Form1::setButtonsVisible(bool visible)
{
    for (QPushButton* button : {Command1, Command2, Command3})
        button->setVisible(visible);
    if (visible)
        Command1->setFocus();
}

void Form1::showStatus(const QString& text)
{
    StatusMsg->setText(text);
    StatusMsg->show();
    // repaint paints at once, because the procedure runs on the GUI thread and an update() would
    // only show after it returns.
    StatusMsg->repaint();
}

void Form1::hideStatus()
{
    StatusMsg->hide();
    StatusMsg->repaint();
}

void Form1::endAfterFailure(const QString& description)
{
    m_boxes.show(description, MsgButtons::Ok, MsgIcon::None);
    // Setting m_exiting first makes closeEvent accept the close() below.
    m_exiting = true;
    close();
    emit exitRequested(1);
}

} // namespace tavrel

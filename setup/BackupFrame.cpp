/*
 * Builds the setup window's backup panel and runs its backup and restore. The drive combo and
 * folder tree share m_folder, the folder last opened or selected, which both operations use as the
 * backup location and which HasBackup checks to enable Restore. m_previousDrive keeps the last
 * drive that could be read, so a failed drive choice can go back to it. Both operations run the
 * optional before-backup callback, close the database workspace, and once that close has happened
 * emit applicationMustEnd whether or not they succeed.
 */
#include "setup/BackupFrame.h"

#include "controls/HelpTopic.h"
#include "controls/MessageBoxes.h"
#include "controls/Twips.h"
#include "controls/WaitCursor.h"
#include "data/AppContext.h"
#include "data/DBEngine.h"
#include "data/EngineError.h"
#include "data/LedgerPlace.h"
#include "setup/LedgerBackup.h"

#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QStorageInfo>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <optional>

namespace tavrel {

namespace {

// Progress runs 0 to 6: a backup shows 2 before the copy, then 4 and 6 once it has ended.
constexpr int ProgressSteps = 6;

// The mount root of the volume holding the folder; when Qt cannot resolve the volume, the
// filesystem root is used.
QString DriveOf(const QString& folder)
{
    const QStorageInfo volume(folder);
    return volume.isValid() ? volume.rootPath() : QDir::rootPath();
}

} // namespace

BackupFrame::BackupFrame(AppContext& context, MessageBoxes& boxes, QWidget* parent)
    : QGroupBox(QStringLiteral("Backup Data Files"), parent), m_context(context), m_boxes(boxes),
      m_drive1(new QComboBox(this)), m_dir1(new QTreeWidget(this)),
      m_startButton(new QPushButton(QStringLiteral("&Backup Database"), this)),
      m_restoreButton(new QPushButton(QStringLiteral("&Restore"), this)),
      m_progress(new QProgressBar(this)),
      m_copyLabel2(new QLabel(QStringLiteral("Copying files..."), this))
{
    setHelpTopic(this, HelpTopic::Backup);
    auto* copylabel1 = new QLabel(QStringLiteral("Copy files to..."), this);
    QFont bold = copylabel1->font();
    bold.setBold(true);
    copylabel1->setFont(bold);
    copylabel1->setBuddy(m_drive1);

    m_drive1->setObjectName(QStringLiteral("Drive1"));
    m_dir1->setObjectName(QStringLiteral("Dir1"));
    m_dir1->setColumnCount(1);
    m_dir1->header()->hide();
    m_dir1->setRootIsDecorated(false);
    m_dir1->setItemsExpandable(false);
    m_dir1->setMinimumHeight(fromTwips(2400));
    m_startButton->setObjectName(QStringLiteral("StartButton"));
    m_startButton->setToolTip(
        QStringLiteral("Makes a backup copy of your data and then compacts your database."));
    m_restoreButton->setObjectName(QStringLiteral("RestoreButton"));
    m_restoreButton->setToolTip(
        QStringLiteral("Puts the backup of this ledger in the chosen folder back in place of the "
                       "ledger; the ledger as it is now is kept beside it."));
    // Disabled until a folder holding a backup is chosen; ShowFolder and the tree's current-item
    // change re-evaluate it.
    m_restoreButton->setEnabled(false);
    m_progress->setObjectName(QStringLiteral("BackupProgressBar"));
    m_progress->setRange(0, ProgressSteps);
    m_progress->hide();
    m_copyLabel2->setObjectName(QStringLiteral("copylabel2"));
    m_copyLabel2->setAlignment(Qt::AlignCenter);
    m_copyLabel2->hide();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(copylabel1);
    layout->addWidget(m_drive1);
    layout->addWidget(m_dir1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_startButton, 1);
    buttons->addWidget(m_restoreButton);
    layout->addLayout(buttons);
    layout->addWidget(m_progress);
    layout->addWidget(m_copyLabel2);

    FillDriveList();
    // activated is emitted only on the user's choice, not on setCurrentIndex, so ShowDrive can
    // move the combo without reopening the folder list.
    connect(m_drive1, &QComboBox::activated, this,
            [this](int row) { ChooseDrive(m_drive1->itemData(row).toString()); });
    // Selecting an item only changes m_folder; the tree is rebuilt around a folder only on
    // activation. A null current item leaves m_folder as it was but still re-evaluates Restore.
    connect(m_dir1, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (item)
            m_folder = item->data(0, Qt::UserRole).toString();
        m_restoreButton->setEnabled(HasBackup());
    });
    connect(m_dir1, &QTreeWidget::itemActivated, this,
            [this](QTreeWidgetItem* item) { ShowFolder(item->data(0, Qt::UserRole).toString()); });
    connect(m_startButton, &QPushButton::clicked, this, &BackupFrame::BackupLedgerFile);
    connect(m_restoreButton, &QPushButton::clicked, this, &BackupFrame::RestoreLedgerFile);
}

void BackupFrame::setBeforeBackup(std::function<void()> beforeBackup)
{
    m_beforeBackup = std::move(beforeBackup);
}

// Duplicate root paths are dropped; each entry keeps the root as Qt reports it in its data and
// shows its native form as text.
void BackupFrame::FillDriveList()
{
    m_drive1->clear();
    QStringList roots;
    const auto volumes = QStorageInfo::mountedVolumes();
    for (const QStorageInfo& volume : volumes)
        if (volume.isValid() && volume.isReady() && !roots.contains(volume.rootPath()))
            roots << volume.rootPath();
    roots.sort();
    for (const QString& root : std::as_const(roots))
        m_drive1->addItem(QDir::toNativeSeparators(root), root);
}

void BackupFrame::ShowDrive(const QString& rootPath)
{
    // A root not yet in the list, such as a volume mounted after the list was filled, is appended
    // so the combo can still show it.
    int row = m_drive1->findData(rootPath);
    if (row < 0) {
        m_drive1->addItem(QDir::toNativeSeparators(rootPath), rootPath);
        row = m_drive1->count() - 1;
    }
    m_drive1->setCurrentIndex(row);
}

void BackupFrame::setDestinationFolder(const QString& folder)
{
    const QString path = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    const QString drive = DriveOf(path);
    ShowFolder(path);
    ShowDrive(drive);
}

void BackupFrame::ShowFolder(const QString& folder)
{
    const QString drive = DriveOf(folder);
    // For "/mnt/usb/backups/ledger" on drive "/mnt/usb", cdUp climbs and prepends
    // "/mnt/usb/backups", then "/mnt/usb", where the loop stops; it also stops when cdUp fails at
    // the filesystem root.
    QStringList chain{folder};
    for (QDir up(folder); up.absolutePath() != drive && up.cdUp();)
        chain.prepend(up.absolutePath());
    // Keeps the drive at the head of the chain even when the climb did not end on it.
    if (chain.first() != drive)
        chain.prepend(drive);

    m_dir1->clear();
    QTreeWidgetItem* open = nullptr;
    for (const QString& path : std::as_const(chain)) {
        // The drive item shows its native root path, every other item only its folder's name; the
        // full path is kept in UserRole for selection and activation.
        const QString name = path == drive ? QDir::toNativeSeparators(drive) : QDir(path).dirName();
        // Each chain item is nested under the previous one, so the open folder is the deepest item
        // and becomes the parent of its subfolders.
        open = open ? new QTreeWidgetItem(open, {name}) : new QTreeWidgetItem(m_dir1, {name});
        open->setData(0, Qt::UserRole, path);
        open->setExpanded(true);
    }
    // Sorted by name ignoring case; a folder that cannot be listed gives no subfolders, leaving
    // just the chain.
    const auto subfolders = QDir(folder).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot,
                                                       QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& sub : subfolders)
        (new QTreeWidgetItem(open, {sub.fileName()}))
            ->setData(0, Qt::UserRole, sub.absoluteFilePath());
    m_dir1->expandAll();
    m_dir1->setCurrentItem(open);
    m_dir1->scrollToItem(open);
    m_folder = folder;
    m_restoreButton->setEnabled(HasBackup());
}

void BackupFrame::SetBackupFolder(const QString& backupPath)
{
    const QFileInfo stored(backupPath);
    const bool usable = !backupPath.isEmpty() && stored.isDir() && stored.isReadable();
    const QString folder = usable ? backupPath : QDir::homePath();
    setDestinationFolder(folder);
    // Recorded only after the folder has opened, so ChooseDrive can return to this drive when the
    // user picks one that is not ready.
    m_previousDrive = DriveOf(m_folder);
}

void BackupFrame::ChooseDrive(const QString& rootPath)
{
    const QStorageInfo volume(rootPath);
    // Checked before the lists are touched: an unmounted or unreadable root leaves the folder list
    // as it was and moves the combo back to m_previousDrive.
    if (!volume.isValid() || !volume.isReady() || !QFileInfo(rootPath).isReadable()) {
        m_boxes.show(QStringLiteral("Destination Drive Not Ready!"), MsgButtons::Ok,
                     MsgIcon::Exclamation);
        ShowDrive(m_previousDrive);
        return;
    }
    setDestinationFolder(rootPath);
    m_previousDrive = DriveOf(rootPath);
}

void BackupFrame::ShowProgress(int value)
{
    m_progress->setValue(value);
    m_progress->show();
    m_copyLabel2->show();
    m_startButton->hide();
    m_restoreButton->hide();
    // The copy blocks the event loop; paint the progress before it starts.
    repaint();
}

void BackupFrame::EndProgress()
{
    m_copyLabel2->hide();
    // Reset because a successful backup changes the label to "Process Complete.".
    m_copyLabel2->setText(QStringLiteral("Copying files..."));
    m_startButton->show();
    m_restoreButton->show();
    m_progress->hide();
}

void BackupFrame::ReportCopyFailure(const EngineError& error)
{
    switch (LedgerBackup::Classify(error)) {
    case LedgerBackup::Failure::DiskFull:
        m_boxes.show(QStringLiteral("The destination disk is full...\r\nYou will need to use a "
                                    "higher capacity disk."),
                     MsgButtons::Ok, MsgIcon::Critical, QStringLiteral("Backup Aborted!"));
        break;
    case LedgerBackup::Failure::InUse:
        m_boxes.show(QStringLiteral("Data files our in use by another user.  Have all users exit "
                                    "Tavrel and try backup again."),
                     MsgButtons::Ok, MsgIcon::Exclamation);
        DBEngine::CloseWorkspace();
        break;
    case LedgerBackup::Failure::Folder:
        m_boxes.show(error.description() + QStringLiteral("\r\nChoose another folder for the "
                                                          "backup."),
                     MsgButtons::Ok, MsgIcon::Critical, QStringLiteral("Backup Aborted!"));
        break;
    case LedgerBackup::Failure::Other:
        m_boxes.show(QString::number(error.number()) + u' ' + error.description());
        break;
    }
}

void BackupFrame::BackupLedgerFile()
{
    const QString folder = m_folder;
    // Both checks here run before the workspace is closed, so a refusal leaves the program
    // running.
    if (LedgerBackup::IsSourceFolder(folder, m_context.folder)) {
        m_boxes.show(QStringLiteral("Cannot copy files into the source folder!"), MsgButtons::Ok,
                     MsgIcon::Critical);
        return;
    }
    QString destination;
    try {
        destination = LedgerBackup::DestinationPath(folder, m_context.LedgerFileName);
    } catch (const EngineError& error) {
        m_boxes.show(error.description(), MsgButtons::Ok, MsgIcon::Critical);
        return;
    }
    // Called before CloseWorkspace, so what the callback saves is written while the databases are
    // open and is included in the copy.
    if (m_beforeBackup)
        m_beforeBackup();
    // Held in an optional so the wait cursor can be dropped before each message box is shown.
    std::optional<WaitCursor> wait(std::in_place);
    // From here on the program's databases are closed, which is why every path below ends with
    // applicationMustEnd.
    DBEngine::CloseWorkspace();
    ShowProgress(2);
    try {
        LedgerBackup::CopyLedgerFile(m_context.ledgerPath(), destination);
    } catch (const EngineError& error) {
        wait.reset();
        ReportCopyFailure(error);
        EndProgress();
        emit applicationMustEnd();
        return;
    }
    // Each ShowProgress repaints, so 4 and then the full 6 are painted in turn before the
    // completion message.
    ShowProgress(4);
    ShowProgress(ProgressSteps);
    m_copyLabel2->setText(QStringLiteral("Process Complete."));
    wait.reset();
    m_boxes.show(LedgerBackup::CompletionMessage(folder), MsgButtons::Ok, MsgIcon::Information);
    EndProgress();
    emit applicationMustEnd();
}

bool BackupFrame::HasBackup() const
{
    // An empty folder or ledger name, or the data folder itself, cannot hold a backup of this
    // ledger.
    if (m_folder.isEmpty() || m_context.LedgerFileName.isEmpty() ||
        LedgerBackup::IsSourceFolder(m_folder, m_context.folder))
        return false;
    // A ledger on the office server is the server's to keep; its backups are opened as files.
    if (LedgerPlace::folderOnServer(m_context.folder))
        return false;
    // A folder that DestinationPath refuses counts as holding no backup rather than as an error,
    // since this runs on every change of selection.
    try {
        return QFileInfo(LedgerBackup::DestinationPath(m_folder, m_context.LedgerFileName))
            .isFile();
    } catch (const EngineError&) {
        return false;
    }
}

bool BackupFrame::HoldFolderAlone()
{
    // With no lockFolder callback there is no folder lock to take and the restore goes ahead; when
    // the exclusive lock fails, the shared lock is taken again so this program keeps its hold on
    // the folder.
    if (!m_context.lockFolder || m_context.lockFolder(AppFolderLock::Mode::Exclusive))
        return true;
    ShareFolderAgain();
    return false;
}

void BackupFrame::ShareFolderAgain()
{
    if (m_context.lockFolder)
        m_context.lockFolder(AppFolderLock::Mode::Shared);
}

void BackupFrame::RestoreLedgerFile()
{
    // Checked again on the click, since the backup file may have been removed after the button was
    // enabled.
    if (!HasBackup()) {
        m_boxes.show(QStringLiteral("The folder %1 holds no backup of \"%2\". Choose the folder "
                                    "the backup was made in.")
                         .arg(QDir::toNativeSeparators(m_folder),
                              QFileInfo(m_context.ledgerPath()).fileName()),
                     MsgButtons::Ok, MsgIcon::Information);
        return;
    }
    const QString backup = LedgerBackup::DestinationPath(m_folder, m_context.LedgerFileName);
    const QString current = m_context.ledgerPath();
    const QString name = QFileInfo(current).fileName();
    // Made once from the current time, so the question, the restore itself and the final message
    // all use the same kept name.
    const QString kept = LedgerBackup::KeptName(name, QDateTime::currentDateTime());
    const QString made = QLocale().toString(QFileInfo(backup).lastModified(), QLocale::LongFormat);
    if (m_boxes.show(QStringLiteral("Replace the ledger \"%1\" with its backup in %2, made %3?\r\n"
                                    "\r\nEntries made since that backup are then no longer in "
                                    "the ledger. The ledger as it is now is kept in the data "
                                    "folder as \"%4\".\r\n\r\nTavrel must then be restarted.")
                         .arg(name, QDir::toNativeSeparators(m_folder), made, kept),
                     MsgButtons::YesNo, MsgIcon::Question) != MsgAnswer::Yes)
        return;
    // Another copy of Ledger on this folder would go on posting into the ledger as it is now,
    // which the restore renames away: it must be closed first.
    if (!HoldFolderAlone()) {
        m_boxes.show(QStringLiteral("Another copy of Tavrel is using the data folder %1. Close "
                                    "every other copy of Tavrel, then choose Restore again.\r\n"
                                    "\r\nThe ledger \"%2\" is as it was.")
                         .arg(QDir::toNativeSeparators(m_context.folder), name),
                     MsgButtons::Ok, MsgIcon::Exclamation, QStringLiteral("Restore Aborted!"));
        return;
    }
    // Runs only once the exclusive folder lock is held and the user has confirmed, so what the
    // callback saves is in the ledger that is kept.
    if (m_beforeBackup)
        m_beforeBackup();
    // Records whether RestoreLedgerFile reached its close callback: a failure before that leaves
    // the databases open, so only the shared folder lock is taken back and the program goes on,
    // while a failure after it must end the program.
    bool closed = false;
    try {
        WaitCursor wait;
        LedgerBackup::RestoreLedgerFile(backup, current, QFileInfo(current).dir().filePath(kept),
                                        [&] {
                                            DBEngine::CloseWorkspace();
                                            closed = true;
                                        });
    } catch (const EngineError& error) {
        m_boxes.show(QStringLiteral("The backup was not restored; the ledger file \"%1\" is as "
                                    "it was.\r\n\r\n%2")
                         .arg(name, error.description()),
                     MsgButtons::Ok, MsgIcon::Critical, QStringLiteral("Restore Aborted!"));
        if (closed)
            emit applicationMustEnd();
        else
            ShareFolderAgain();
        return;
    }
    m_boxes.show(QStringLiteral("The backup made %1 is now the ledger \"%2\".\r\nThe ledger as "
                                "it was is kept as \"%3\".\r\n\r\nTavrel must now be "
                                "restarted.")
                     .arg(made, name, kept),
                 MsgButtons::Ok, MsgIcon::Information);
    emit applicationMustEnd();
}

} // namespace tavrel

#include "setup/BackupFrame.h"

#include "controls/HelpTopic.h"
#include "controls/MessageBoxes.h"
#include "controls/Twips.h"
#include "controls/WaitCursor.h"
#include "data/AppContext.h"
#include "data/DBEngine.h"
#include "data/EngineError.h"
#include "setup/LedgerBackup.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStorageInfo>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <optional>

namespace tavrel {

namespace {

constexpr int ProgressSteps = 6;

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
    layout->addWidget(m_startButton);
    layout->addWidget(m_progress);
    layout->addWidget(m_copyLabel2);

    FillDriveList();
    connect(m_drive1, &QComboBox::activated, this,
            [this](int row) { ChooseDrive(m_drive1->itemData(row).toString()); });
    connect(m_dir1, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (item)
            m_folder = item->data(0, Qt::UserRole).toString();
    });
    connect(m_dir1, &QTreeWidget::itemActivated, this,
            [this](QTreeWidgetItem* item) { ShowFolder(item->data(0, Qt::UserRole).toString()); });
    connect(m_startButton, &QPushButton::clicked, this, &BackupFrame::BackupLedgerFile);
}

void BackupFrame::setBeforeBackup(std::function<void()> beforeBackup)
{
    m_beforeBackup = std::move(beforeBackup);
}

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
    QStringList chain{folder};
    for (QDir up(folder); up.absolutePath() != drive && up.cdUp();)
        chain.prepend(up.absolutePath());
    if (chain.first() != drive)
        chain.prepend(drive);

    m_dir1->clear();
    QTreeWidgetItem* open = nullptr;
    for (const QString& path : std::as_const(chain)) {
        const QString name = path == drive ? QDir::toNativeSeparators(drive) : QDir(path).dirName();
        open = open ? new QTreeWidgetItem(open, {name}) : new QTreeWidgetItem(m_dir1, {name});
        open->setData(0, Qt::UserRole, path);
        open->setExpanded(true);
    }
    const auto subfolders = QDir(folder).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot,
                                                       QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& sub : subfolders)
        (new QTreeWidgetItem(open, {sub.fileName()}))
            ->setData(0, Qt::UserRole, sub.absoluteFilePath());
    m_dir1->expandAll();
    m_dir1->setCurrentItem(open);
    m_dir1->scrollToItem(open);
    m_folder = folder;
}

void BackupFrame::SetBackupFolder(const QString& backupPath)
{
    const QFileInfo stored(backupPath);
    const bool usable = !backupPath.isEmpty() && stored.isDir() && stored.isReadable();
    const QString folder = usable ? backupPath : QDir::homePath();
    setDestinationFolder(folder);
    m_previousDrive = DriveOf(m_folder);
}

void BackupFrame::ChooseDrive(const QString& rootPath)
{
    const QStorageInfo volume(rootPath);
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
    // The copy blocks the event loop; paint the progress before it starts.
    repaint();
}

void BackupFrame::EndProgress()
{
    m_copyLabel2->hide();
    m_copyLabel2->setText(QStringLiteral("Copying files..."));
    m_startButton->show();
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
    if (m_beforeBackup)
        m_beforeBackup();
    std::optional<WaitCursor> wait(std::in_place);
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
    ShowProgress(4);
    ShowProgress(ProgressSteps);
    m_copyLabel2->setText(QStringLiteral("Process Complete."));
    wait.reset();
    m_boxes.show(LedgerBackup::CompletionMessage(folder), MsgButtons::Ok, MsgIcon::Information);
    EndProgress();
    emit applicationMustEnd();
}

} // namespace tavrel

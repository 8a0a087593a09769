#include "BackupFrame.h"

#include "AppContext.h"
#include "DBEngine.h"
#include "EngineError.h"
#include "LedgerBackup.h"
#include "MessageBoxes.h"
#include "WaitCursor.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStorageInfo>
#include <QTreeView>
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
      m_drive1(new QComboBox(this)), m_dir1(new QTreeView(this)),
      m_folders(new QFileSystemModel(this)),
      m_startButton(new QPushButton(QStringLiteral("&Backup Database"), this)),
      m_progress(new QProgressBar(this)),
      m_copyLabel2(new QLabel(QStringLiteral("Copying files..."), this))
{
    auto* copylabel1 = new QLabel(QStringLiteral("Copy files to..."), this);
    QFont bold = copylabel1->font();
    bold.setBold(true);
    copylabel1->setFont(bold);
    copylabel1->setBuddy(m_drive1);

    m_drive1->setObjectName(QStringLiteral("Drive1"));
    m_dir1->setObjectName(QStringLiteral("Dir1"));
    m_folders->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    m_folders->setReadOnly(true);
    m_dir1->setModel(m_folders);
    for (int column = 1; column < m_folders->columnCount(); ++column)
        m_dir1->hideColumn(column);
    m_dir1->header()->hide();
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
    connect(m_dir1->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                if (current.isValid())
                    m_folder = m_folders->filePath(current);
            });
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
    m_folders->setRootPath(drive);
    m_dir1->setRootIndex(m_folders->index(drive));
    const QModelIndex current = m_folders->index(path);
    m_dir1->setCurrentIndex(current);
    m_dir1->scrollTo(current);
    m_folder = path;
    ShowDrive(drive);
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
    const QString destination = LedgerBackup::DestinationPath(folder, m_context.LedgerFileName);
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

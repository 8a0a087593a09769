#pragma once

#include <QGroupBox>

#include <functional>

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace tavrel {

struct AppContext;
class MessageBoxes;

// The "Backup Data Files" frame of the setup window: a drive list (the mounted volumes), a folder
// list on the chosen drive, the button that copies the current ledger file there, and the one
// that puts a backup made there back in place of the ledger file.
//
// The folder list shows, like the platform lists it stands for, the chain of folders from the
// drive's root down to the open folder and the open folder's subfolders; a double click (or
// Enter) opens a folder, and the selected folder is where the copy goes.
//
// A backup closes every database of the program before it copies, so once it has reached the
// copy the program cannot go on: applicationMustEnd() is emitted then, whether the copy worked
// or not, and the main window ends the program without saving where the user left off.
class BackupFrame : public QGroupBox
{
    Q_OBJECT

public:
    BackupFrame(AppContext& context, MessageBoxes& boxes, QWidget* parent = nullptr);

    // Runs just before the databases are closed for the copy (the setup window saves its
    // fields there, so the copy holds them and nothing typed is lost).
    void setBeforeBackup(std::function<void()> beforeBackup);

    // Opens the lists on `backupPath` (the ledger's "BackupPath"), or on the user's home folder
    // when it is empty, names no folder, or cannot be read.
    void SetBackupFolder(const QString& backupPath);
    // The drive list's change: opens the folder list on the drive's root; a drive that cannot be
    // read gives "Destination Drive Not Ready!" and the list goes back to the drive before.
    void ChooseDrive(const QString& rootPath);
    // The click of StartButton.
    void BackupLedgerFile();
    // The click of RestoreButton: the backup of the current ledger file in the chosen folder
    // replaces the ledger file, which is kept beside it under a dated name
    // (LedgerBackup::RestoreLedgerFile), once the user has confirmed. Like a backup it ends the
    // program once the databases were closed for the replacement.
    void RestoreLedgerFile();
    // True when the chosen folder holds a backup of the current ledger file (RestoreButton is
    // enabled then).
    bool HasBackup() const;

    QString destinationFolder() const { return m_folder; }
    // Opens the folder list on `folder` and its drive, as choosing it in the lists would.
    void setDestinationFolder(const QString& folder);
    QString PreviousDrive() const { return m_previousDrive; }

    QComboBox* Drive1() const { return m_drive1; }
    QTreeWidget* Dir1() const { return m_dir1; }
    QPushButton* StartButton() const { return m_startButton; }
    QPushButton* RestoreButton() const { return m_restoreButton; }
    QProgressBar* BackupProgressBar() const { return m_progress; }
    QLabel* copylabel2() const { return m_copyLabel2; }

signals:
    void applicationMustEnd();

private:
    void FillDriveList();
    void ShowFolder(const QString& folder);
    void ShowDrive(const QString& rootPath);
    void ShowProgress(int value);
    void EndProgress();
    void ReportCopyFailure(const class EngineError& error);
    // This program's lock on the data folder taken exclusively (false, with the shared lock
    // taken again, while another copy of Ledger holds it), and given back as shared.
    bool HoldFolderAlone();
    void ShareFolderAgain();

    AppContext& m_context;
    MessageBoxes& m_boxes;
    std::function<void()> m_beforeBackup;
    QString m_folder;
    QString m_previousDrive;
    QComboBox* m_drive1;
    QTreeWidget* m_dir1;
    QPushButton* m_startButton;
    QPushButton* m_restoreButton;
    QProgressBar* m_progress;
    QLabel* m_copyLabel2;
};

} // namespace tavrel

#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace tavrel {

class MessageBoxes;
class SystemInfoTool;

// The About box: the program's title, version and description, and a button that starts the
// system information tool. Modeless; the host keeps one, calls present() from the Help menu and
// close() at exit. OK is the default and the cancel button, so Enter and Esc close the box.
class frmAbout : public QDialog
{
    Q_OBJECT

public:
    frmAbout(MessageBoxes& boxes, SystemInfoTool& sysInfo, QWidget* parent = nullptr);

    // "Version 3.0.2": the program's version as major.minor.revision.
    static QString versionText();

    // The data folder in use and why ("Data folder: /home/ann/.local/share/Tavrel (the user's
    // data folder)"); nothing is shown for an empty text.
    void setDataFolder(const QString& description);

    // Shows the box centred on the screen, or only brings it forward when it is already open.
    void present();
    void StartSysInfo();

private:
    void buildLayout();
    void Load();

    MessageBoxes& m_boxes;
    SystemInfoTool& m_sysInfo;
    QLabel* m_version = nullptr;
    QLabel* m_dataFolder = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_sysInfoButton = nullptr;
};

} // namespace tavrel

/*
 * Builds the fixed-size About box in twips and fills it. Load centres the box on its screen and
 * sets the title and version each time it is shown. setDataFolder fills the data-folder label. The
 * System Info button asks SystemInfoTool to start a tool and reports a failure in a message box.
 */
#include "accessories/frmAbout.h"

#include "accessories/SystemInfoTool.h"
#include "controls/HelpTopic.h"
#include "controls/MessageBoxes.h"
#include "controls/Twips.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVersionNumber>

namespace tavrel {

namespace {

const QString ApplicationTitle = QStringLiteral("Tavrel");

QLabel* addLabel(QWidget* parent, const QString& name, const QString& text, const QRect& place)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setGeometry(place);
    return label;
}

} // namespace

frmAbout::frmAbout(MessageBoxes& boxes, SystemInfoTool& sysInfo, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_boxes(boxes), m_sysInfo(sysInfo)
{
    setObjectName(QStringLiteral("frmAbout"));
    setHelpTopic(this, HelpTopic::About);
    setFixedSize(sizeFromTwips(6465, 4260));
    // buildLayout must come first, because Load writes into the version label it makes.
    buildLayout();
    Load();
}

QString frmAbout::versionText()
{
    // The running application's version is used; the build-time TAVREL_VERSION applies only when
    // none is set. Missing parts read as 0 and extra ones are dropped: "3.1" gives "Version
    // 3.1.0".
    QString version = QCoreApplication::applicationVersion();
    if (version.isEmpty())
        version = QStringLiteral(TAVREL_VERSION);
    const QVersionNumber number = QVersionNumber::fromString(version);
    return tr("Version %1.%2.%3")
        .arg(number.majorVersion())
        .arg(number.minorVersion())
        .arg(number.microVersion());
}

void frmAbout::buildLayout()
{
    auto* icon =
        addLabel(this, QStringLiteral("picIcon"), QString(), rectFromTwips(600, 240, 540, 540));
    QIcon appIcon = QApplication::windowIcon();
    // Without an application icon, the style's computer icon is shown, scaled to the label's size.
    if (appIcon.isNull())
        appIcon = style()->standardIcon(QStyle::SP_ComputerIcon);
    icon->setPixmap(appIcon.pixmap(icon->size()));

    auto* title = addLabel(this, QStringLiteral("lblTitle"), ApplicationTitle,
                           rectFromTwips(1410, 240, 3885, 360));
    QFont titleFont = title->font();
    // The first installed family in the list is used, otherwise a generic serif.
    titleFont.setFamilies({QStringLiteral("Cooper Black"), QStringLiteral("serif")});
    titleFont.setPointSizeF(14.25);
    titleFont.setBold(true);
    title->setFont(titleFont);

    auto* description =
        addLabel(this, QStringLiteral("lblDescription"), tr("Single entry accounting."),
                 rectFromTwips(1320, 600, 3405, 330));
    QFont descriptionFont = description->font();
    descriptionFont.setPointSizeF(9.75);
    descriptionFont.setItalic(true);
    description->setFont(descriptionFont);

    m_version = addLabel(this, QStringLiteral("lblVersion"), QString(),
                         rectFromTwips(480, 1080, 5325, 225));
    m_version->setAlignment(Qt::AlignCenter);
    // A label only as high as its place would cut the text of a larger system font.
    m_version->resize(m_version->width(),
                      std::max(m_version->height(), m_version->sizeHint().height()));

    m_dataFolder = addLabel(this, QStringLiteral("lblDataFolder"), QString(),
                            rectFromTwips(480, 1500, 5325, 1200));
    m_dataFolder->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_dataFolder->setWordWrap(true);
    // Selectable so the folder path can be copied.
    m_dataFolder->setTextInteractionFlags(Qt::TextSelectableByMouse);

    // The etched rule: a grey line over a white one.
    auto* rule = new QFrame(this);
    rule->setObjectName(QStringLiteral("Line1"));
    rule->setFrameStyle(QFrame::HLine | QFrame::Sunken);
    // Centred on the 2880-twip line, running from 360 to 6045 twips.
    rule->setGeometry(rectFromTwips(360, 2880 - 15, 6045 - 360, 60));

    m_ok = new QPushButton(tr("OK"), this);
    m_ok->setObjectName(QStringLiteral("cmdOK"));
    m_ok->setGeometry(rectFromTwips(4800, 3120, 1260, 345));
    m_ok->setDefault(true);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);

    m_sysInfoButton = new QPushButton(tr("&System Info..."), this);
    m_sysInfoButton->setObjectName(QStringLiteral("cmdSysInfo"));
    m_sysInfoButton->setGeometry(rectFromTwips(4800, 3600, 1245, 345));
    connect(m_sysInfoButton, &QPushButton::clicked, this, &frmAbout::StartSysInfo);
}

void frmAbout::Load()
{
    if (const QScreen* screen = this->screen()) {
        const QRect area = screen->geometry();
        // The whole screen is the frame: a 431-pixel-wide box on a 1920-pixel screen starts at x =
        // (1920 - 431) / 2 = 744.
        move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
    }
    setWindowTitle(tr("About ") + ApplicationTitle);
    m_version->setText(versionText());
}

void frmAbout::setDataFolder(const QString& description)
{
    // An empty description clears the label rather than showing the bare prefix.
    m_dataFolder->setText(description.isEmpty() ? QString()
                                                : tr("Data folder: %1").arg(description));
}

void frmAbout::present()
{
    // Load and the focus on OK happen only for a hidden box, so an open one keeps its place.
    // Raising and activating run every time.
    if (!isVisible()) {
        Load();
        show();
        m_ok->setFocus();
    }
    raise();
    activateWindow();
}

void frmAbout::StartSysInfo()
{
    // The message box is the only sign of failure; a successful start shows nothing.
    if (!m_sysInfo.start())
        m_boxes.show(tr("System Information Is Unavailable At This Time"), MsgButtons::Ok,
                     MsgIcon::None, ApplicationTitle);
}

} // namespace tavrel

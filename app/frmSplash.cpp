/*
 * Builds a frameless splash window with a raised panel. The constructor lays out a 96-pixel
 * picture over three rows, beside the name, description and version. Load then fills those labels,
 * centres the window on the primary screen and reads the ledger file name into the context. Load
 * must come after the constructor, because the centring uses the size set there.
 */
#include "app/frmSplash.h"
#include "controls/HelpTopic.h"

#include "data/AppContext.h"
#include "data/StartupSettings.h"
#include "data/StoredFileName.h"

#include <QApplication>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QStyle>
#include <QVersionNumber>

using namespace Qt::StringLiterals;

namespace tavrel {

frmSplash::frmSplash()
    : QFrame(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint), lblProductName(new QLabel(this)),
      lblDescription(new QLabel(this)), lblVersion(new QLabel(this))
{
    setObjectName(u"frmSplash"_s);
    setHelpTopic(this, HelpTopic::Contents);
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(3);
    setAutoFillBackground(true);
    auto* picture = new QLabel(this);
    picture->setPixmap(style()->standardIcon(QStyle::SP_FileDialogDetailedView).pixmap(96, 96));
    QFont big = lblProductName->font();
    big.setPointSize(big.pointSize() * 3);
    big.setBold(true);
    lblProductName->setFont(big);
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(30, 24, 30, 24);
    layout->setHorizontalSpacing(30);
    layout->addWidget(picture, 0, 0, 3, 1, Qt::AlignCenter);
    layout->addWidget(lblProductName, 0, 1);
    layout->addWidget(lblDescription, 1, 1);
    layout->addWidget(lblVersion, 2, 1, Qt::AlignRight);
    resize(520, 220);
}

void frmSplash::Load(AppContext& ctx)
{
    const QVersionNumber version = QVersionNumber::fromString(QApplication::applicationVersion());
    // Missing parts of the version read as 0, so "2.1" gives "Version 2.1.0".
    lblVersion->setText(u"Version %1.%2.%3"_s.arg(version.majorVersion())
                            .arg(version.minorVersion())
                            .arg(version.microVersion()));
    lblProductName->setText(u"Tavrel"_s);
    lblDescription->setText(u"Single entry accounting."_s);
    // Subtracting the window's own centre from the screen's centre puts the two centres together;
    // with no primary screen the window stays where it is.
    if (const QScreen* screen = QApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());

    ctx.LedgerFileName = StartupSettings(ctx.pathOf(StoredFileName::Startup())).ledgerName();
}

void frmSplash::mousePressEvent(QMouseEvent*)
{
    close();
}

void frmSplash::keyPressEvent(QKeyEvent* event)
{
    // Accepted without any action, so no key closes or changes the window.
    event->accept();
}

} // namespace tavrel

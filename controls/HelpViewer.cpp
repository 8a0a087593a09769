/*
 * Shows help chapters in one browser window, made on the first request as a child window of the
 * owner given to InitHelp and deleted when the user closes it. Each request points the window at
 * the help file, with the chapter number as the URL fragment, then brings it to the front.
 */
#include "controls/HelpViewer.h"

#include "controls/CloseOnEscape.h"
#include "data/AppContext.h"

#include <QFileInfo>
#include <QTextBrowser>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace tavrel {

void HelpViewer::InitHelp(QWidget* owner, const AppContext& ctx)
{
    InitHelp(owner, ctx.shippedPath(u"\\Ledger.HLP"_s));
}

void HelpViewer::InitHelp(QWidget* owner, const QString& helpFile)
{
    m_owner = owner;
    m_file = helpFile;
}

void HelpViewer::ShowHelpContext(int context)
{
    // A closed window was deleted (WA_DeleteOnClose) and the QPointer reads null, so a new one is
    // made here.
    if (!m_browser) {
        m_browser = new QTextBrowser(m_owner);
        m_browser->setWindowFlag(Qt::Window);
        m_browser->setAttribute(Qt::WA_DeleteOnClose);
        m_browser->setObjectName(u"HelpWindow"_s);
        m_browser->setWindowTitle(u"Tavrel Help"_s);
        m_browser->setOpenExternalLinks(false);
        m_browser->resize(760, 640);
        CloseOnEscape(m_browser);
    }
    if (QFileInfo::exists(m_file)) {
        QUrl topic = QUrl::fromLocalFile(m_file);
        // Context 150 gives the file's URL with fragment "150", the anchor the browser scrolls to.
        topic.setFragment(QString::number(context));
        // The .HLP name is not a known type: say what it holds.
        m_browser->setSource(topic, QTextDocument::HtmlResource);
    } else {
        m_browser->setPlainText(u"The help file \"Ledger.HLP\" is missing from the program's "
                                "folder."_s);
    }
    m_browser->show();
    m_browser->raise();
    m_browser->activateWindow();
}

void HelpViewer::QuitHelp()
{
    if (m_browser)
        m_browser->close();
}

int HelpViewer::shownTopic() const
{
    // Read back from the fragment, so a missing-file notice or a deleted window also gives 0.
    return m_browser ? m_browser->source().fragment().toInt() : 0;
}

bool HelpViewer::isShown() const
{
    return m_browser && m_browser->isVisible();
}

} // namespace tavrel

#pragma once

#include <QPointer>
#include <QString>
#include <QTextBrowser>

class QTextBrowser;
class QWidget;

namespace tavrel {

struct AppContext;

// The help window of the main window: "Ledger.HLP" of the program, an HTML file whose
// context numbers are anchors (<a name="10">). The window belongs to its owner and closes with it.
class HelpViewer
{
public:
    // Remembers the owner window and the help file: the data folder's own copy when it has one,
    // else the program folder's.
    void InitHelp(QWidget* owner, const AppContext& ctx);
    // The same with the help file's path given (the repair utility has no AppContext).
    void InitHelp(QWidget* owner, const QString& helpFile);
    // Shows the topic of `context`; says so in the window when the help file is missing.
    void ShowHelpContext(int context);
    void QuitHelp();

    QString helpFile() const { return m_file; }
    QTextBrowser* window() const { return m_browser; }
    bool isShown() const;
    // The chapter shown last (its context number), 0 before any.
    int shownTopic() const;

private:
    QWidget* m_owner = nullptr;
    QString m_file;
    QPointer<QTextBrowser> m_browser;
};

} // namespace tavrel

#pragma once

#include <QObject>
#include <QPointer>

namespace tavrel {

class HelpViewer;

// F1 in any window of the program shows the help chapter of the focused field or of its window
// (setHelpTopic). Of several keys alive (the start-up's before the main window's), the newest acts.
class HelpKey : public QObject
{
    Q_OBJECT

public:
    HelpKey(HelpViewer& viewer, QObject* parent = nullptr);
    ~HelpKey() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    HelpViewer& m_viewer;
    QPointer<HelpKey> m_previous;
};

} // namespace tavrel

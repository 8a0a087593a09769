#pragma once

#include <QLabel>

class QAbstractScrollArea;

namespace tavrel {

class EngineError;

// What a grid shows in place of figures it could not read (the office server could not be
// reached): a notice over the whole grid, so that nothing read earlier, another month's figures,
// shows under a heading it does not belong to. Hidden while the grid's figures are read.
class UnreadNotice : public QLabel
{
    Q_OBJECT

public:
    explicit UnreadNotice(QAbstractScrollArea* view);

    // The notice's text for a failed read: empty hides the notice.
    void showReason(const QString& reason);
    // The text for a read that failed with `e`, saying which action reads again.
    static QString reasonFor(const EngineError& e);
    static QString reasonFor(const QString& description, bool serverUnreachable);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAbstractScrollArea* m_view;
};

} // namespace tavrel

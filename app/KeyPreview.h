#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

namespace tavrel {

// Lets a window see every key before the control that has the focus: each key pressed in the
// window is reported once through keyPressed() and then goes on to the focused control as usual.
// Installed on the application, so controls added to the window later are covered too.
class KeyPreview : public QObject
{
    Q_OBJECT

public:
    explicit KeyPreview(QWidget* window);

signals:
    void keyPressed(int key, Qt::KeyboardModifiers modifiers);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_window;
    const QEvent* m_reported = nullptr; // the last key reported, only compared
    QPointer<QWidget> m_reportedTo;
};

} // namespace tavrel

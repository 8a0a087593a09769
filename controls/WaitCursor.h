#pragma once

#include <QCursor>
#include <QGuiApplication>

namespace tavrel {

// The hourglass for the whole application while the object lives; the normal pointer comes back
// however the scope is left, by a return or by an exception.
class WaitCursor
{
public:
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

} // namespace tavrel

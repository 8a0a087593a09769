#pragma once

#include "import/StatementFile.h"

#include <QObject>
#include <QString>

class QThread;

namespace tavrel {

// A statement file read on a thread of its own, so that the window stays live while a large
// file is read. libofx cannot be stopped midway: a reading the user cancels runs to its end
// unseen, and its result is dropped. Destroying the reading waits for its thread.
class StatementReading : public QObject
{
    Q_OBJECT

public:
    explicit StatementReading(const QString& path, QObject* parent = nullptr);
    ~StatementReading() override;

    const QString& path() const { return m_path; }
    bool isDone() const;
    // The file as read; once done() was emitted.
    StatementFile take() { return std::move(m_file); }

signals:
    void done();

private:
    QString m_path;
    StatementFile m_file;
    QThread* m_thread;
};

} // namespace tavrel

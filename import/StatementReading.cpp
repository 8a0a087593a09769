#include "import/StatementReading.h"

#include <QMutex>
#include <QThread>

namespace tavrel {

namespace {

// One reading at a time: libofx keeps state of its own between calls, and a cancelled reading
// may still be running when the next one starts.
QMutex& readingOne()
{
    static QMutex mutex;
    return mutex;
}

} // namespace

StatementReading::StatementReading(const QString& path, QObject* parent)
    : QObject(parent), m_path(path), m_thread(QThread::create([this] {
          const QMutexLocker one(&readingOne());
          m_file = StatementFile::open(m_path);
      }))
{
    m_thread->setObjectName(QStringLiteral("StatementReading"));
    connect(m_thread, &QThread::finished, this, &StatementReading::done);
    m_thread->start();
}

bool StatementReading::isDone() const
{
    return m_thread->isFinished();
}

StatementReading::~StatementReading()
{
    m_thread->wait();
    delete m_thread;
}

} // namespace tavrel

/*
 * Starts a throw-away PostgreSQL cluster by running scripts/local-server.sh start in a fresh
 * temporary folder and waits up to three minutes. Exit code 3 becomes a skip reason, any other
 * failure aborts the program, and the last stdout line becomes the connection string. The
 * destructor runs the script's stop command, but only when a connection string was obtained.
 */
#include "tests/support/LocalServer.h"

#include <QDir>
#include <QProcess>

namespace tavrel::test {

namespace {

QString script()
{
    return QStringLiteral(TAVREL_SOURCE_DIR "/scripts/local-server.sh");
}

// The script's exit status when the server programs are missing.
constexpr int NotInstalled = 3;

} // namespace

LocalServer::LocalServer() : m_dir(QDir::tempPath() + QStringLiteral("/tavrel-pg-XXXXXX"))
{
    if (!m_dir.isValid())
        qFatal("cannot make a temporary folder for the test server");
    QProcess p;
    p.start(QStringLiteral("bash"), {script(), QStringLiteral("start"), m_dir.path()});
    p.waitForFinished(180000);
    const QString out = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    const QString err = QString::fromUtf8(p.readAllStandardError()).trimmed();
    if (p.exitStatus() == QProcess::NormalExit && p.exitCode() == NotInstalled) {
        m_skipReason = QStringLiteral("No PostgreSQL 15 server to test against: ") + err;
        return;
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0 || out.isEmpty())
        qFatal("scripts/local-server.sh could not start a test server:\n%s\n%s", qPrintable(out),
               qPrintable(err));
    // Only the last line is taken, so any progress lines the script prints earlier stay out of the
    // connection string.
    m_connection = out.split(u'\n').last();
}

LocalServer::~LocalServer()
{
    // An empty connection means the skip path was taken and no server exists to stop.
    if (m_connection.isEmpty())
        return;
    QProcess p;
    p.start(QStringLiteral("bash"), {script(), QStringLiteral("stop"), m_dir.path()});
    p.waitForFinished(120000);
}

} // namespace tavrel::test

#pragma once

#include <QString>
#include <QTemporaryDir>

namespace tavrel::test {

// A throw-away PostgreSQL 15 cluster for the tests of one test program, made and started by
// scripts/local-server.sh in a temporary folder (Unix socket in that folder only, no TCP) when
// the object is made, stopped and removed with it. Keep one as a member of the test object.
//
// When the PostgreSQL 15 server programs are not installed the object holds no server and
// skipReason() says so; use TAVREL_REQUIRE_SERVER in each test that needs one. Any other failure
// to start is a test failure (qFatal with the script's output).
//
// In CI (CI=true) a test that needs the server fails when there is none: a skip there would hide
// that the office-server half was never tested. Elsewhere it is skipped, with the reason.
class LocalServer
{
public:
    LocalServer();
    ~LocalServer();
    LocalServer(const LocalServer&) = delete;
    LocalServer& operator=(const LocalServer&) = delete;

    bool isRunning() const { return !m_connection.isEmpty(); }
    // A libpq connection string: "host=<folder> port=5432 dbname=tavrel user=tavrel".
    const QString& connectionString() const { return m_connection; }
    const QString& skipReason() const { return m_skipReason; }
    // True in CI (CI=true), where a test that needs the server fails without one.
    static bool mustRun() { return qEnvironmentVariable("CI") == QStringLiteral("true"); }
    // The folder of the cluster and its socket.
    QString folder() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    QString m_connection;
    QString m_skipReason;
};

} // namespace tavrel::test

#define TAVREL_REQUIRE_SERVER(server)                                                              \
    do {                                                                                           \
        if (!(server).isRunning()) {                                                               \
            if (::tavrel::test::LocalServer::mustRun())                                            \
                QFAIL(qPrintable((server).skipReason() +                                           \
                                 QStringLiteral(" (CI=true: the server tests must run)")));        \
            QSKIP(qPrintable((server).skipReason()));                                              \
        }                                                                                          \
    } while (false)

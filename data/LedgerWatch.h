#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QSocketNotifier;
class QTimer;

namespace tavrel {

class ServerConnection;

// Tells when another clerk changed a ledger on the office server. The server announces every
// committed statement that changes one of the ledger's tables (LISTEN/NOTIFY on a connection of
// the watch's own), and changed() names the table ("Mar Expense", "Chart Of Accounts") as soon
// as the event loop sees the announcement. This program's own changes are announced too.
//
// When the server ends the watch's connection (a restart), the watch tries every RetryMs to
// connect again; once it listens again it emits resumed(), since announcements made meanwhile
// were missed and everything shown must be read afresh.
//
// A ledger file has no such announcements: the watch of a file's path watches nothing.
class LedgerWatch : public QObject
{
    Q_OBJECT

public:
    // Throws EngineError when the server cannot be reached.
    explicit LedgerWatch(const QString& ledgerPath, QObject* parent = nullptr);
    ~LedgerWatch() override;

    static constexpr int RetryMs = 2000;

    bool isWatching() const { return m_server != nullptr; }

signals:
    void changed(const QString& table);
    void resumed();

private:
    void readAnnouncements();
    void listenOnSocket();
    void tryToResume();

    std::unique_ptr<ServerConnection> m_server;
    QString m_schemaPrefix; // "<schema>/"
    QSocketNotifier* m_notifier = nullptr;
    QTimer* m_retry = nullptr;
};

} // namespace tavrel

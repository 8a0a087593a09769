/*
 * Reports changes another clerk commits to a server ledger. For a file path the constructor
 * returns at once, so no connection, notifier or timer exists and no signal is ever emitted. For a
 * server ledger it opens its own connection, finds the ledger's schema, and registers the LISTEN
 * statement through keepForSession. It then watches the connection's socket: each readable event
 * collects the announcements, and a failure hands over to the single-shot retry timer, which
 * reconnects and emits resumed().
 */
#include "data/LedgerWatch.h"

#include "data/EngineError.h"
#include "data/LedgerPlace.h"
#include "data/ServerConnection.h"
#include "data/ServerLedgers.h"
#include "data/ServerSchema.h"

#include <QSocketNotifier>
#include <QTimer>

namespace tavrel {

LedgerWatch::LedgerWatch(const QString& ledgerPath, QObject* parent) : QObject(parent)
{
    if (!LedgerPlace::onServer(ledgerPath))
        return;
    m_server = std::make_unique<ServerConnection>(LedgerPlace::server());
    // The trailing slash keeps a schema from matching another whose name merely begins with it:
    // "s1/" never matches "s12/Mar Expense".
    m_schemaPrefix = ServerLedgers::schemaOf(*m_server, LedgerPlace::ledgerName(ledgerPath)) + u'/';
    m_server->keepForSession(QStringLiteral("LISTEN ") +
                             ServerConnection::quoted(ServerSchema::ChangeChannel));
    m_retry = new QTimer(this);
    m_retry->setSingleShot(true);
    m_retry->setInterval(RetryMs);
    connect(m_retry, &QTimer::timeout, this, &LedgerWatch::tryToResume);
    listenOnSocket();
}

LedgerWatch::~LedgerWatch() = default;

void LedgerWatch::listenOnSocket()
{
    // Runs again after each reconnect, since the connection's socket is asked for afresh; the old
    // notifier is deleted through the event loop rather than at once.
    if (m_notifier)
        m_notifier->deleteLater();
    m_notifier = new QSocketNotifier(m_server->socket(), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &LedgerWatch::readAnnouncements);
}

void LedgerWatch::tryToResume()
{
    try {
        // On failure the single-shot timer starts again, so attempts repeat every RetryMs until
        // one succeeds.
        m_server->reconnect(0);
    } catch (const EngineError&) {
        m_retry->start();
        return;
    }
    listenOnSocket();
    emit resumed();
}

void LedgerWatch::readAnnouncements()
{
    // Tables are gathered and deduplicated first, so three announcements for "Mar Expense" in one
    // read emit changed("Mar Expense") once, and nothing is emitted when reading fails.
    QStringList tables;
    try {
        for (const QString& payload :
             m_server->takeNotifications(QString(ServerSchema::ChangeChannel)))
            if (payload.startsWith(m_schemaPrefix)) {
                const QString table = payload.mid(m_schemaPrefix.size());
                if (!tables.contains(table))
                    tables << table;
            }
    } catch (const EngineError&) {
        // The connection is gone: the socket is watched no more, and the watch tries to listen
        // again from time to time.
        m_notifier->setEnabled(false);
        m_retry->start();
        return;
    }
    for (const QString& table : std::as_const(tables))
        emit changed(table);
}

} // namespace tavrel

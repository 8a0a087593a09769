#include "data/LedgerWatch.h"

#include "data/EngineError.h"
#include "data/LedgerPlace.h"
#include "data/ServerConnection.h"
#include "data/ServerLedgers.h"
#include "data/ServerSchema.h"

#include <QSocketNotifier>

namespace tavrel {

LedgerWatch::LedgerWatch(const QString& ledgerPath, QObject* parent) : QObject(parent)
{
    if (!LedgerPlace::onServer(ledgerPath))
        return;
    m_server = std::make_unique<ServerConnection>(LedgerPlace::server());
    m_schemaPrefix = ServerLedgers::schemaOf(*m_server, LedgerPlace::ledgerName(ledgerPath)) + u'/';
    m_server->execute(QStringLiteral("LISTEN ") +
                      ServerConnection::quoted(ServerSchema::ChangeChannel));
    m_notifier = new QSocketNotifier(m_server->socket(), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &LedgerWatch::readAnnouncements);
}

LedgerWatch::~LedgerWatch() = default;

void LedgerWatch::readAnnouncements()
{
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
        // The connection is gone: the window keeps what it shows, and its next own read of the
        // ledger reports the server's state.
        m_notifier->setEnabled(false);
        return;
    }
    for (const QString& table : std::as_const(tables))
        emit changed(table);
}

} // namespace tavrel

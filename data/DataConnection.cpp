/*
 * Holds a window's file and table names and, after Refresh, a shared connection from DBEngine plus
 * a Recordset on it. A failed Refresh records why in m_lastFailure, then rethrows. isOpen needs
 * the recordset and a still-open connection, so closing the workspace makes recordset() throw
 * until the next Refresh.
 */
#include "data/DataConnection.h"

#include "data/DBEngine.h"
#include "data/EngineError.h"
#include "data/ServerError.h"

namespace tavrel {

DataConnection::DataConnection(QString databaseName, QString recordSource)
    : m_databaseName(std::move(databaseName)), m_recordSource(std::move(recordSource))
{
}

void DataConnection::SetDatabaseName(const QString& path)
{
    m_databaseName = path;
}

void DataConnection::SetRecordSource(const QString& table)
{
    m_recordSource = table;
}

void DataConnection::Refresh()
{
    // The old recordset is dropped first, so a Refresh that throws leaves isOpen false.
    m_recordset.reset();
    try {
        m_db = DBEngine::OpenDatabase(m_databaseName);
        m_recordset.emplace(m_db, m_recordSource);
    } catch (const EngineError& e) {
        m_lastFailure = Failure{e.description(), isServerUnreachable(e)};
        throw;
    }
    // This is reached only on success, clearing an earlier failure.
    m_lastFailure.reset();
}

bool DataConnection::isOpen() const
{
    return m_recordset.has_value() && m_db && m_db->isOpen();
}

Recordset& DataConnection::recordset()
{
    if (!isOpen())
        throw EngineError(
            EngineError::ConnectionClosed,
            QStringLiteral("The data connection to \"%1\" is not open.").arg(m_recordSource));
    return *m_recordset;
}

void DataConnection::close()
{
    m_recordset.reset();
    m_db.reset();
}

} // namespace tavrel

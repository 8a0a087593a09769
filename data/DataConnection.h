#pragma once

#include "data/Recordset.h"

#include <QString>

#include <memory>
#include <optional>

namespace tavrel {

// A window's data connection: a file and a table, re-pointed by name and re-read with Refresh().
// It opens nothing until the first Refresh().
class DataConnection
{
public:
    DataConnection() = default;
    DataConnection(QString databaseName, QString recordSource);

    const QString& DatabaseName() const { return m_databaseName; }
    void SetDatabaseName(const QString& path);
    const QString& RecordSource() const { return m_recordSource; }
    void SetRecordSource(const QString& table);

    // Opens (or re-opens, after the workspace was closed) the file and the table, on its first
    // row. Throws EngineError.
    void Refresh();
    bool isOpen() const;
    // Why the last Refresh() failed (its EngineError's description and whether the office server
    // could not be reached); empty after one that succeeded.
    struct Failure
    {
        QString description;
        bool serverUnreachable = false;
    };
    const std::optional<Failure>& lastFailure() const { return m_lastFailure; }
    // The current recordset; throws EngineError::ConnectionClosed before the first Refresh().
    Recordset& recordset();
    std::shared_ptr<Database> database() const { return m_db; }
    void close();

private:
    QString m_databaseName;
    QString m_recordSource;
    std::shared_ptr<Database> m_db;
    std::optional<Recordset> m_recordset;
    std::optional<Failure> m_lastFailure;
};

} // namespace tavrel

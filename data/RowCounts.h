#pragma once

#include <QString>

#include <map>
#include <string>

namespace tavrel {

class Database;

// The row counts of one connection's tables. A table is counted once; after that its count is
// kept up to date from the connection's own inserts and deletes (SQLite's update hook), so that
// opening a month of any size does not walk its table again.
//
// Every kept count is dropped, and tables are counted afresh, when one may be stale: another
// connection or program committed (PRAGMA data_version), the schema changed (PRAGMA
// schema_version), a transaction or savepoint was rolled back, or the connection changed more or
// fewer rows than the hook reported (a whole-table DELETE, which SQLite runs without the hook, or
// a statement undone by its own failure after the hook saw its rows). The one change this cannot
// see is a row removed by INSERT OR REPLACE; nothing in this program writes that way.
class RowCounts
{
public:
    // Installs the hooks on the open connection `db`; they stay until the connection closes.
    explicit RowCounts(Database& db);
    RowCounts(const RowCounts&) = delete;
    RowCounts& operator=(const RowCounts&) = delete;

    // The number of rows of a table of the main file. Throws EngineError.
    qint64 count(const QString& table);
    // Drops every kept count; the next count of each table reads it afresh.
    void forget();

private:
    static void onUpdate(void* self, int op, const char* file, const char* table, long long);
    static void onRollback(void* self);
    bool keptCountsHold();

    Database& m_db;
    std::map<std::string, long long, std::less<>> m_counts; // by UTF-8 table name
    long long m_dataVersion = -1;
    long long m_schemaVersion = -1;
    long long m_totalChanges = 0; // the connection's change count when the counts were checked
    long long m_reported = 0;     // row changes the hook reported since then
    bool m_rolledBack = false;
};

} // namespace tavrel

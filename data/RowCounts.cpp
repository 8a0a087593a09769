/*
 * Keeps row counts for one SQLite connection's main-file tables. The constructor installs the
 * hooks and records the connection's change total. onUpdate adjusts kept counts and tallies every
 * row change it sees. count() first calls keptCountsHold, which compares the data version, schema
 * version and change total against what the hooks saw, and drops every kept count on any mismatch.
 * It then answers from the map or from a fresh SELECT count(*).
 */
#include "data/RowCounts.h"

#include "data/Database.h"
#include "data/Statement.h"

#include <sqlite3.h>

#include <cstring>
#include <string_view>

namespace tavrel {

RowCounts::RowCounts(Database& db) : m_db(db)
{
    sqlite3* handle = m_db.handle();
    sqlite3_update_hook(handle, &RowCounts::onUpdate, this);
    sqlite3_rollback_hook(handle, &RowCounts::onRollback, this);
    // This is the baseline for the first check. m_dataVersion starts at -1, so that first check
    // fails and only records the baselines.
    m_totalChanges = sqlite3_total_changes64(handle);
}

// Called for every row the connection inserts, updates or deletes, before it is committed; it
// must stay cheap, since staging a report inserts many thousands of rows.
void RowCounts::onUpdate(void* self, int op, const char* file, const char* table, long long)
{
    auto* counts = static_cast<RowCounts*>(self);
    // This tally comes before the early return, so updates and changes to attached files also
    // count toward the comparison with sqlite3_total_changes64.
    ++counts->m_reported;
    if (op == SQLITE_UPDATE || counts->m_counts.empty() || std::strcmp(file, "main") != 0)
        return;
    // The std::less<> comparator finds the key from a string_view without building a std::string
    // for each row.
    const auto it = counts->m_counts.find(std::string_view(table));
    if (it != counts->m_counts.end())
        it->second += op == SQLITE_INSERT ? 1 : -1;
}

void RowCounts::onRollback(void* self)
{
    static_cast<RowCounts*>(self)->m_rolledBack = true;
}

void RowCounts::forget()
{
    m_counts.clear();
}

bool RowCounts::keptCountsHold()
{
    const auto pragma = [this](const char* sql) {
        ScopedStatement st = m_db.statement(QString::fromLatin1(sql));
        st.bind({});
        st.step();
        return st.columnInt(0);
    };
    const long long dataVersion = pragma("PRAGMA data_version");
    const long long schemaVersion = pragma("PRAGMA schema_version");
    const long long totalChanges = sqlite3_total_changes64(m_db.handle());
    // For example, three inserts seen by the hook make m_reported 3, and the total rising by 3
    // keeps the counts. A hookless DELETE of 500 rows raises the total by 500 with nothing
    // reported, so the counts are dropped.
    const bool hold = !m_rolledBack && dataVersion == m_dataVersion &&
                      schemaVersion == m_schemaVersion &&
                      totalChanges - m_totalChanges == m_reported;
    // The baselines are reset whether or not the counts held, so the next check measures only what
    // happens after this one.
    m_dataVersion = dataVersion;
    m_schemaVersion = schemaVersion;
    m_totalChanges = totalChanges;
    m_reported = 0;
    m_rolledBack = false;
    return hold;
}

qint64 RowCounts::count(const QString& table)
{
    if (!keptCountsHold())
        forget();
    const QByteArray name = table.toUtf8();
    const auto it = m_counts.find(std::string_view(name.constData(), size_t(name.size())));
    if (it != m_counts.end())
        return it->second;
    qint64 n = 0;
    {
        ScopedStatement st =
            m_db.statement(QStringLiteral("SELECT count(*) FROM ") + Database::quoted(table));
        st.bind({});
        st.step();
        n = st.columnInt(0);
    }
    // The fresh count is kept; later changes adjust it through onUpdate.
    m_counts.emplace(name.toStdString(), n);
    return n;
}

} // namespace tavrel

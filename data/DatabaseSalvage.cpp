#include "DatabaseSalvage.h"

#include "DBEngine.h"
#include "Database.h"
#include "EngineError.h"
#include "Layouts.h"
#include "Statement.h"

#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <optional>

namespace tavrel::DatabaseSalvage {

namespace {

constexpr qint64 kNoRowid = std::numeric_limits<qint64>::min();
constexpr qint64 kMaxRowid = std::numeric_limits<qint64>::max();
// Rowids probed one by one past a damaged stretch before the probe starts to leap: a damaged
// leaf or interior page of a Tavrel file spans far fewer rows than this.
constexpr int kStepProbes = 20000;

// Damage shows as several result codes; contention and a closed connection are not damage.
bool isDamage(const EngineError& e)
{
    return e.number() != EngineError::ExclusivelyLocked &&
           e.number() != EngineError::ConnectionClosed && e.number() != SQLITE_NOMEM;
}

// Steps `st` and hands each row to `take`: true when the rows ran out, false at damage.
bool drain(Statement& st, const std::function<void(Statement&)>& take)
{
    for (;;) {
        bool row = false;
        try {
            row = st.step();
        } catch (const EngineError& e) {
            if (!isDamage(e))
                throw;
            return false;
        }
        if (!row)
            return true;
        take(st);
    }
}

class TableCopy
{
public:
    TableCopy(Database& from, Database& to, const TableLayout& table)
        : m_from(from), m_to(to), m_table(table)
    {
    }

    // Copies what can be read; returns the rows lost, or nothing when none were.
    std::optional<UnreadableRows> run()
    {
        QStringList fields, sources;
        QStringList marks{QStringLiteral("?1")};
        const QList<ColumnInfo>* present = nullptr;
        try {
            present = &m_from.columns(m_table.name);
        } catch (const EngineError& e) {
            if (!isDamage(e))
                throw;
            return UnreadableRows{m_table.name, 0, false};
        }
        for (const FieldLayout& f : m_table.fields) {
            fields << Database::quoted(f.name);
            marks << QStringLiteral("?%1").arg(marks.size() + 1);
            const bool has = std::any_of(present->begin(), present->end(),
                                         [&](const ColumnInfo& c) { return c.name == f.name; });
            sources << (has ? Database::quoted(f.name) : QStringLiteral("NULL"));
        }
        const QString select = QStringLiteral("SELECT rowid, ") + sources.join(u", ") +
                               QStringLiteral(" FROM ") + Database::quoted(m_table.name);
        Statement forward(m_from, select + QStringLiteral(" WHERE rowid > ?1 ORDER BY rowid"));
        Statement backward(m_from, select + QStringLiteral(" WHERE rowid < ?1 AND rowid > ?2 "
                                                           "ORDER BY rowid DESC"));
        m_insert = std::make_unique<Statement>(
            m_to, QStringLiteral("INSERT OR IGNORE INTO ") + Database::quoted(m_table.name) +
                      QStringLiteral(" (rowid, ") + fields.join(u", ") +
                      QStringLiteral(") VALUES (") + marks.join(u", ") + u')');

        UnreadableRows lost{m_table.name, 0, true};
        qint64 last = kNoRowid;
        const auto takeForward = [&](Statement& row) {
            last = row.columnInt(0);
            copy(row, lost);
        };
        forward.bind({last});
        while (!drain(forward, takeForward)) {
            // Damage after `last`: find the first rowid past it whose search succeeds.
            qint64 probe = std::max<qint64>(last, 0);
            qint64 stride = 1;
            qint64 firstAfter = kNoRowid;
            bool endFound = false;
            for (int tries = 0; firstAfter == kNoRowid && !endFound; ++tries) {
                if (probe > kMaxRowid - stride)
                    break;
                probe += stride;
                if (tries >= kStepProbes && stride < kMaxRowid / 2)
                    stride *= 2;
                forward.bind({probe});
                try {
                    if (forward.step())
                        firstAfter = forward.columnInt(0);
                    else
                        endFound = true;
                } catch (const EngineError& e) {
                    if (!isDamage(e))
                        throw;
                }
            }
            if (firstAfter == kNoRowid) {
                // The damage reaches the table's end. Probed one by one, the rowids it covers
                // bound what was lost; after a leap, nothing does.
                if (endFound && stride == 1)
                    lost.count += probe - std::max<qint64>(last, 0);
                else
                    lost.countKnown = false;
                break;
            }
            // Rows just below the one found may sit in a sound page that the probe leapt over.
            qint64 lowest = firstAfter;
            backward.bind({firstAfter, last});
            drain(backward, [&](Statement& row) {
                lowest = row.columnInt(0);
                copy(row, lost);
            });
            lost.count += lowest - std::max<qint64>(last, 0) - 1;
            copy(forward, lost);
            last = firstAfter;
            forward.bind({last});
        }
        if (lost.countKnown && lost.count == 0)
            return std::nullopt;
        return lost;
    }

private:
    void copy(Statement& row, UnreadableRows& lost)
    {
        for (int i = 0; i < row.columnCount(); ++i)
            m_insert->bindAt(i + 1, row.column(i));
        m_insert->run();
        // A row the unique index refuses repeats another's key: its content is damaged.
        if (sqlite3_changes(m_to.handle()) == 0)
            ++lost.count;
    }

    Database& m_from;
    Database& m_to;
    const TableLayout& m_table;
    std::unique_ptr<Statement> m_insert;
};

QString keptName(const QString& path)
{
    QString kept = path + QStringLiteral(".damaged");
    for (int n = 2; QFileInfo::exists(kept); ++n)
        kept = path + QStringLiteral(".damaged-%1").arg(n);
    return kept;
}

} // namespace

QStringList integrityProblems(Database& db)
{
    QStringList problems;
    try {
        Statement check(db, QStringLiteral("PRAGMA integrity_check"));
        check.bind({});
        while (check.step()) {
            const QString line = check.column(0).toString();
            if (line != u"ok")
                problems << line;
        }
    } catch (const EngineError& e) {
        if (!isDamage(e))
            throw;
        problems << e.description();
    }
    return problems;
}

SalvageResult salvage(Database& damaged, const FileLayout& layout)
{
    const QFileInfo target(damaged.path());
    const QString temp = target.absolutePath() + QStringLiteral("/.") + target.fileName() +
                         QStringLiteral(".salvage");
    QFile::remove(temp);
    SalvageResult result;
    try {
        auto fresh = Database::create(temp);
        Layouts::create(*fresh, layout);
        fresh->begin();
        for (const TableLayout& table : layout.tables)
            if (auto lost = TableCopy(damaged, *fresh, table).run())
                result.unreadable << *lost;
        fresh->commit();
        if (const QStringList problems = integrityProblems(*fresh); !problems.isEmpty())
            throw EngineError(SQLITE_CORRUPT,
                              QStringLiteral("The rebuilt copy of \"%1\" failed its check (%2); "
                                             "the file was left as it was.")
                                  .arg(target.fileName(), problems.first()));
        fresh->close();
        damaged.close();
        DBEngine::syncFile(temp);
        result.keptAs = keptName(target.absoluteFilePath());
        DBEngine::replaceKeepingPrevious(target.absoluteFilePath(), temp, result.keptAs);
    } catch (...) {
        QFile::remove(temp);
        throw;
    }
    return result;
}

} // namespace tavrel::DatabaseSalvage

/*
 * Gathers every non-blank description or payee of a kind from its twelve month tables in one UNION
 * ALL query, keeping for each text the account and month of its newest entry, and sorts them
 * case-insensitively. QuickFillChoices keeps that list for one connection and reuses it while the
 * connection, its data version and its total change count are unchanged. posted() patches the kept
 * list after this program's own posting, so only outside changes cause a new read.
 */
#include "journal/QuickFill.h"

#include "data/Database.h"
#include "data/MonthIndex.h"
#include "data/Statement.h"
#include "journal/EntryChanges.h"
#include "journal/JournalSide.h"

#include <QHash>

#include <algorithm>

namespace tavrel {

namespace {

// Alphabetical regardless of case; texts that differ only in case in a fixed order.
bool offeredBefore(const QuickFillChoice& a, const QuickFillChoice& b)
{
    const int c = QString::compare(a.text, b.text, Qt::CaseInsensitive);
    // Ties are broken by case, giving sort and lower_bound a strict order, so "abc" and "ABC" stay
    // distinct choices.
    return c != 0 ? c < 0 : a.text < b.text;
}

} // namespace

QList<QuickFillChoice> ReadQuickFill(Database& db, JournalKind kind)
{
    const JournalSide& side = sideOf(kind);
    const QString text = Database::quoted(side.descriptionField);
    QStringList selects;
    // Each month's SELECT carries its month number first, so ORDER BY 1, 2 yields month order,
    // then rowid order.
    for (int m = 1; m <= 12; ++m)
        selects << QStringLiteral("SELECT %1, rowid, %2, %3 FROM %4 WHERE trim(%2) <> ''")
                       .arg(QString::number(m), text, Database::quoted(side.accountField),
                            Database::quoted(EntryChanges::TableOf(kind, MonthIndex(m))));
    ScopedStatement st = db.statement(selects.join(QStringLiteral(" UNION ALL ")) +
                                      QStringLiteral(" ORDER BY 1, 2"));
    st.bind({});
    // In month and table order: the newest entry with a text comes last and keeps its account.
    QHash<QString, QuickFillChoice> newest;
    while (st.step()) {
        const QString t = st.column(2).toString();
        // insert replaces an earlier row of the same text: a text in month 3 and month 7 keeps
        // month 7's account.
        newest.insert(t, {t, int(st.columnInt(3)), int(st.columnInt(0))});
    }
    QList<QuickFillChoice> choices(newest.cbegin(), newest.cend());
    std::sort(choices.begin(), choices.end(), offeredBefore);
    return choices;
}

const QList<QuickFillChoice>& QuickFillChoices::read(const std::shared_ptr<Database>& db)
{
    if (isCurrent(db))
        return m_choices;
    const qint64 dataVersion = db->dataVersion();
    // Dropped first so that a throwing read leaves nothing taken as current.
    m_db.reset();
    m_choices = ReadQuickFill(*db, m_kind);
    ++m_reads;
    keepAsCurrent(db, dataVersion);
    return m_choices;
}

bool QuickFillChoices::isCurrent(const std::shared_ptr<Database>& db)
{
    return db && m_db.lock() == db && db->dataVersion() == m_dataVersion &&
           db->totalChanges() == m_totalChanges;
}

void QuickFillChoices::posted(const std::shared_ptr<Database>& db, const QuickFillChoice& entry)
{
    // Total changes are not compared here, since this connection's own posting has just raised
    // them.
    if (!db || m_db.lock() != db || db->dataVersion() != m_dataVersion) {
        forget();
        return;
    }
    if (!entry.text.trimmed().isEmpty()) {
        const auto at = std::lower_bound(m_choices.begin(), m_choices.end(), entry, offeredBefore);
        // An equal or later month takes the new account; an earlier month leaves a later month's
        // account.
        if (at == m_choices.end() || at->text != entry.text)
            m_choices.insert(at, entry);
        else if (at->month <= entry.month)
            *at = entry;
    }
    keepAsCurrent(db, m_dataVersion);
}

void QuickFillChoices::keepAsCurrent(const std::shared_ptr<Database>& db, qint64 dataVersion)
{
    m_db = db;
    m_dataVersion = dataVersion;
    m_totalChanges = db->totalChanges();
}

} // namespace tavrel

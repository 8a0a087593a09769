#include "journal/EntryFinder.h"

#include "data/Database.h"
#include "data/Statement.h"
#include "journal/EntryChanges.h"
#include "journal/JournalSide.h"

#include <algorithm>

namespace tavrel {

namespace {

bool isAscii(const QString& text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 128; });
}

// A LIKE pattern that finds `text` anywhere, its own % _ and \ taken literally. Lowered the way
// the engine's lower() lowers (ASCII letters only), so that both sides fold alike.
QString containsPattern(const QString& text)
{
    QString pattern = QStringLiteral("%");
    for (QChar c : text) {
        if (c == u'%' || c == u'_' || c == u'\\')
            pattern += u'\\';
        pattern += (c >= u'A' && c <= u'Z') ? QChar(c.unicode() + 32) : c;
    }
    return pattern + u'%';
}

// The text condition of a side, on parameter ?N.
QString textCondition(const JournalSide& side, const QString& parameter)
{
    const auto like = [&](const QString& field) -> QString {
        return QStringLiteral("lower(") + Database::quoted(field) + QStringLiteral(") LIKE ") +
               parameter + QStringLiteral(" ESCAPE '\\'");
    };
    QString condition = like(side.descriptionField);
    if (side.hasReference())
        condition = u'(' + condition + QStringLiteral(" OR ") + like(side.referenceField) + u')';
    return condition;
}

void findIn(Database& db, JournalKind kind, MonthIndex month, const FindCriteria& criteria,
            bool textInSql, QList<FoundEntry>& found)
{
    const JournalSide& side = sideOf(kind);
    QStringList where;
    QVariantList values;
    // The next parameter's mark; the values are bound in the order the conditions name them.
    const auto mark = [&values](const QVariant& value) -> QString {
        values << value;
        return u'?' + QString::number(values.size());
    };
    if (!criteria.text.isEmpty() && textInSql)
        where << textCondition(side, mark(containsPattern(criteria.text)));
    const QString amount = Database::quoted(side.amountField);
    if (criteria.amountFrom)
        where << amount + QStringLiteral(" >= ") + mark(qint64(criteria.amountFrom->stored()));
    if (criteria.amountTo)
        where << amount + QStringLiteral(" <= ") + mark(qint64(criteria.amountTo->stored()));
    if (criteria.account)
        where << Database::quoted(side.accountField) + QStringLiteral(" = ") +
                     mark(*criteria.account);
    const QString day = Database::quoted(side.dayField);
    if (criteria.dayFrom)
        where << day + QStringLiteral(" >= ") + mark(*criteria.dayFrom);
    if (criteria.dayTo)
        where << day + QStringLiteral(" <= ") + mark(*criteria.dayTo);
    const QString reference =
        side.hasReference() ? Database::quoted(side.referenceField) : QStringLiteral("''");
    QString sql = QStringLiteral("SELECT rowid, ");
    sql += QStringList{day, Database::quoted(side.descriptionField), reference,
                       Database::quoted(side.accountField), amount}
               .join(QStringLiteral(", "));
    sql += QStringLiteral(" FROM ");
    sql += Database::quoted(EntryChanges::TableOf(kind, month));
    if (!where.isEmpty()) {
        sql += QStringLiteral(" WHERE ");
        sql += where.join(QStringLiteral(" AND "));
    }
    sql += QStringLiteral(" ORDER BY rowid");
    ScopedStatement st = db.statement(sql);
    st.bind({});
    for (qsizetype k = 0; k < values.size(); ++k)
        st.bindAt(int(k + 1), values[k]);
    while (st.step()) {
        const QString description = st.column(2).toString();
        const QString ref = st.column(3).toString();
        if (!textInSql && !criteria.text.isEmpty() &&
            !description.contains(criteria.text, Qt::CaseInsensitive) &&
            !ref.contains(criteria.text, Qt::CaseInsensitive))
            continue;
        QString text = description;
        if (!ref.isEmpty())
            text += QStringLiteral("  (") + ref + u')';
        found.append({kind, month, st.columnInt(0), int(st.columnInt(1)), text,
                      int(st.columnInt(4)), StoredAmount::read(st.column(5))});
    }
}

} // namespace

QList<FoundEntry> FindEntries(Database& db, const FindCriteria& criteria)
{
    // The engine folds only ASCII letters; a text with others is compared here, where every
    // letter folds.
    const bool textInSql = isAscii(criteria.text);
    QList<FoundEntry> found;
    for (int m = 1; m <= 12; ++m) {
        const qsizetype first = found.size();
        for (JournalKind kind : {JournalKind::Income, JournalKind::Expense})
            findIn(db, kind, MonthIndex(m), criteria, textInSql, found);
        std::stable_sort(found.begin() + first, found.end(),
                         [](const FoundEntry& a, const FoundEntry& b) { return a.day < b.day; });
    }
    return found;
}

} // namespace tavrel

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

// The parameter marks of the criteria given (empty for a criterion left out), shared by every
// month table's select.
struct Marks
{
    QString text, amountFrom, amountTo, account, dayFrom, dayTo;
};

// One month table's select: month, kind, rowid, day, description or payee, reference, account,
// amount.
QString selectOf(JournalKind kind, MonthIndex month, const Marks& marks)
{
    const JournalSide& side = sideOf(kind);
    const QString amount = Database::quoted(side.amountField);
    const QString day = Database::quoted(side.dayField);
    QStringList where;
    if (!marks.text.isEmpty())
        where << textCondition(side, marks.text);
    if (!marks.amountFrom.isEmpty())
        where << amount + QStringLiteral(" >= ") + marks.amountFrom;
    if (!marks.amountTo.isEmpty())
        where << amount + QStringLiteral(" <= ") + marks.amountTo;
    if (!marks.account.isEmpty())
        where << Database::quoted(side.accountField) + QStringLiteral(" = ") + marks.account;
    if (!marks.dayFrom.isEmpty())
        where << day + QStringLiteral(" >= ") + marks.dayFrom;
    if (!marks.dayTo.isEmpty())
        where << day + QStringLiteral(" <= ") + marks.dayTo;
    QString sql = QStringLiteral("SELECT ");
    sql += QStringList{QString::number(month.value()),
                       QString::number(kind == JournalKind::Income ? 0 : 1),
                       QStringLiteral("rowid"),
                       day,
                       Database::quoted(side.descriptionField),
                       side.hasReference() ? Database::quoted(side.referenceField)
                                           : QStringLiteral("''"),
                       Database::quoted(side.accountField),
                       amount}
               .join(QStringLiteral(", "));
    sql += QStringLiteral(" FROM ");
    sql += Database::quoted(EntryChanges::TableOf(kind, month));
    if (!where.isEmpty()) {
        sql += QStringLiteral(" WHERE ");
        sql += where.join(QStringLiteral(" AND "));
    }
    return sql;
}

} // namespace

QList<FoundEntry> FindEntries(Database& db, const FindCriteria& criteria)
{
    // The engine folds only ASCII letters; a text with others is compared here, where every
    // letter folds.
    const bool textInSql = isAscii(criteria.text);
    QVariantList values;
    // The next parameter's mark; the values are bound in the order they were marked.
    const auto mark = [&values](const QVariant& value) -> QString {
        values << value;
        return u'?' + QString::number(values.size());
    };
    Marks marks;
    if (!criteria.text.isEmpty() && textInSql)
        marks.text = mark(containsPattern(criteria.text));
    if (criteria.amountFrom)
        marks.amountFrom = mark(qint64(criteria.amountFrom->stored()));
    if (criteria.amountTo)
        marks.amountTo = mark(qint64(criteria.amountTo->stored()));
    if (criteria.account)
        marks.account = mark(*criteria.account);
    if (criteria.dayFrom)
        marks.dayFrom = mark(*criteria.dayFrom);
    if (criteria.dayTo)
        marks.dayTo = mark(*criteria.dayTo);
    // One statement over the 24 month tables, each searched through its own indexes: by month,
    // then day, income before expense, then table order.
    QStringList selects;
    for (int m = 1; m <= 12; ++m)
        for (JournalKind kind : {JournalKind::Income, JournalKind::Expense})
            selects << selectOf(kind, MonthIndex(m), marks);
    ScopedStatement st = db.statement(selects.join(QStringLiteral(" UNION ALL ")) +
                                      QStringLiteral(" ORDER BY 1, 4, 2, 3"));
    st.bind({});
    for (qsizetype k = 0; k < values.size(); ++k)
        st.bindAt(int(k + 1), values[k]);
    QList<FoundEntry> found;
    while (st.step()) {
        const QString description = st.column(4).toString();
        const QString reference = st.column(5).toString();
        if (!textInSql && !criteria.text.isEmpty() &&
            !description.contains(criteria.text, Qt::CaseInsensitive) &&
            !reference.contains(criteria.text, Qt::CaseInsensitive))
            continue;
        QString text = description;
        if (!reference.isEmpty())
            text += QStringLiteral("  (") + reference + u')';
        found.append({st.columnInt(1) == 0 ? JournalKind::Income : JournalKind::Expense,
                      MonthIndex(int(st.columnInt(0))), st.columnInt(2), int(st.columnInt(3)), text,
                      int(st.columnInt(6)), StoredAmount::read(st.column(7))});
    }
    return found;
}

} // namespace tavrel

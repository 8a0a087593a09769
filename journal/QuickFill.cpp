#include "journal/QuickFill.h"

#include "data/Database.h"
#include "data/MonthIndex.h"
#include "data/Statement.h"
#include "journal/EntryChanges.h"
#include "journal/JournalSide.h"

#include <QHash>

#include <algorithm>

namespace tavrel {

QList<QuickFillChoice> ReadQuickFill(Database& db, JournalKind kind)
{
    const JournalSide& side = sideOf(kind);
    const QString text = Database::quoted(side.descriptionField);
    QStringList selects;
    for (int m = 1; m <= 12; ++m)
        selects << QStringLiteral("SELECT %1, rowid, %2, %3 FROM %4 WHERE trim(%2) <> ''")
                       .arg(QString::number(m), text, Database::quoted(side.accountField),
                            Database::quoted(EntryChanges::TableOf(kind, MonthIndex(m))));
    ScopedStatement st = db.statement(selects.join(QStringLiteral(" UNION ALL ")) +
                                      QStringLiteral(" ORDER BY 1, 2"));
    st.bind({});
    // In month and table order: the newest entry with a text comes last and keeps its account.
    QHash<QString, int> accountOf;
    while (st.step())
        accountOf.insert(st.column(2).toString(), int(st.columnInt(3)));
    QList<QuickFillChoice> choices;
    choices.reserve(accountOf.size());
    for (auto it = accountOf.cbegin(); it != accountOf.cend(); ++it)
        choices.append({it.key(), it.value()});
    std::sort(choices.begin(), choices.end(),
              [](const QuickFillChoice& a, const QuickFillChoice& b) {
                  const int c = QString::compare(a.text, b.text, Qt::CaseInsensitive);
                  return c != 0 ? c < 0 : a.text < b.text;
              });
    return choices;
}

} // namespace tavrel

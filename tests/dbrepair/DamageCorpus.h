#pragma once

#include <QString>
#include <QStringList>

namespace tavrel::test {

// What the repair made of one damaged ledger: the rows that were on intact pages against those
// that came back unchanged, and the checks a usable ledger passes.
struct DamageOutcome
{
    QString name;
    qint64 rowsOnUndamagedPages = 0;
    qint64 rowsRecovered = 0; // of those, back with their values (chart rows: number, name, type)
    bool fixedRowsPresent = false; // 85 accounts with their types, one setup row, a memo a month
    bool totalsMatchEntries = false;
    bool lostAmountsMatch =
        false;            // the report lists what the damaged pages held, per account/month
    bool usable = false;  // all of the above, and the file opens as a ledger
    QStringList problems; // what differed, for a failing test
    QString message;      // what the user was told
};

// The damage corpus: pages overwritten in the chart, "Company Setup", a memo, a month table's
// root page and leaves; the file header; a file cut short.
QStringList damageCases();
// Makes a ledger with entries in several months and consistent totals, damages it as `name`
// says, repairs the folder as "Repair Database" does and compares.
DamageOutcome runDamageCase(const QString& name);

} // namespace tavrel::test

#include "Layouts.h"

#include "Database.h"
#include "EngineError.h"
#include "MonthTableSet.h"
#include "Statement.h"

#include <sqlite3.h>

namespace tavrel {

const TableLayout& FileLayout::table(const QString& name) const
{
    for (const TableLayout& t : tables)
        if (t.name == name)
            return t;
    throw EngineError(SQLITE_ERROR, QStringLiteral("No table \"%1\" in the %2 layout.")
                                        .arg(name, kind));
}

namespace Layouts {

namespace {

using F = FieldType;

FieldLayout f(const char* name, FieldType type)
{
    return {QString::fromLatin1(name), type};
}

FileLayout makeLedger()
{
    FileLayout l{QStringLiteral("ledger file"), 2, {}, {}};
    TableLayout chart{QStringLiteral("Chart Of Accounts"),
                      {f("Account Number", F::Integer), f("Account Name", F::Text),
                       f("Account Type", F::Integer)}};
    for (int m = 1; m <= 12; ++m)
        chart.fields.append({MonthTableSet::of(MonthIndex(m)).totalField, F::Currency});
    chart.fields.append(f("Year-To-Date Total", F::Currency));
    l.tables.append(chart);
    for (int m = 1; m <= 12; ++m) {
        const MonthNames& n = MonthTableSet::of(MonthIndex(m));
        l.tables.append({n.incomeTable,
                         {f("Day", F::Integer), f("Description", F::Text),
                          f("Account Number", F::Integer), f("Income Amount", F::Currency),
                          f("Post Date", F::Date)}});
        l.tables.append({n.expenseTable,
                         {f("Day", F::Integer), f("Payee", F::Text), f("Reference Number", F::Text),
                          f("Account Number", F::Integer), f("Amount", F::Currency),
                          f("Post Date", F::Date)}});
        l.tables.append({n.memoTable, {f("Memo", F::Memo)}});
    }
    l.tables.append({QStringLiteral("Company Setup"),
                     {f("Company Name", F::Text), f("Tax Year", F::Text),
                      f("Address Line 1", F::Text), f("Address Line 2", F::Text),
                      f("City", F::Text), f("State", F::Text), f("Zip", F::Text),
                      f("Phone", F::Text), f("Federal Tax ID#", F::Text),
                      f("State Tax ID#", F::Text), f("BackupPath", F::Text),
                      f("Password", F::Text)}});
    l.indexes.append({QStringLiteral("Account Number"), QStringLiteral("Chart Of Accounts"),
                      QStringLiteral("Account Number"), true});
    return l;
}

FileLayout makeStartup()
{
    return {QStringLiteral("start-up settings file"),
            1,
            {{QStringLiteral("Startup"),
              {f("Ledger Data Base Name", F::Text), f("Company Name", F::Text),
               f("Tax Year", F::Text), f("Last Month Used", F::Integer),
               f("Last Tab Setting Used", F::Integer), f("Last CurrentMonthTotal Used", F::Text),
               f("Last Income Acct Used", F::Text), f("Last Expense Acct Used", F::Text)}}},
            {}};
}

FileLayout makeReports()
{
    return {QStringLiteral("report staging file"),
            1,
            {{QStringLiteral("Income Summary"),
              {f("Day", F::Integer), f("Description", F::Text), f("Account Number", F::Integer),
               f("Income Amount", F::Currency), f("Post Date", F::Date), f("Month", F::Text),
               f("Month Number", F::Integer)}},
             {QStringLiteral("Expense Summary"),
              {f("Day", F::Integer), f("Payee", F::Text), f("Reference Number", F::Text),
               f("Account Number", F::Integer), f("Amount", F::Currency), f("Post Date", F::Date),
               f("Month", F::Text), f("Month Number", F::Integer)}},
             {QStringLiteral("Income Statement"),
              {f("Account Type", F::Integer), f("Account Number", F::Integer),
               f("Account Name", F::Text), f("Period Total", F::Currency),
               f("Account Group", F::Text)}},
             {QStringLiteral("Report Info"),
              {f("Date Range", F::Text), f("Total Income", F::Currency),
               f("Total Taxable Income", F::Currency)}}},
            {}};
}

FileLayout makeAcctsReport()
{
    return {QStringLiteral("chart report staging file"),
            1,
            {{QStringLiteral("Chart Of Accounts"),
              {f("Account Type", F::Integer), f("Account Group", F::Text),
               f("Account Number", F::Integer), f("Account Name", F::Text)}}},
            {}};
}

} // namespace

const FileLayout& ledger()
{
    static const FileLayout l = makeLedger();
    return l;
}

const FileLayout& startup()
{
    static const FileLayout l = makeStartup();
    return l;
}

const FileLayout& reports()
{
    static const FileLayout l = makeReports();
    return l;
}

const FileLayout& acctsReport()
{
    static const FileLayout l = makeAcctsReport();
    return l;
}

void create(Database& db, const FileLayout& layout)
{
    db.begin();
    try {
        for (const TableLayout& t : layout.tables) {
            QStringList cols;
            for (const FieldLayout& fl : t.fields)
                cols << Database::quoted(fl.name) + u' ' + declaredTypeName(fl.type);
            db.execute(QStringLiteral("CREATE TABLE ") + Database::quoted(t.name) +
                       QStringLiteral(" (") + cols.join(QStringLiteral(", ")) + u')');
        }
        for (const IndexLayout& i : layout.indexes)
            db.execute(QStringLiteral("CREATE ") +
                       (i.unique ? QStringLiteral("UNIQUE ") : QString()) +
                       QStringLiteral("INDEX ") + Database::quoted(i.name) +
                       QStringLiteral(" ON ") + Database::quoted(i.table) + u'(' +
                       Database::quoted(i.field) + u')');
        db.execute(QStringLiteral("PRAGMA user_version = %1").arg(layout.version));
        db.commit();
    } catch (...) {
        db.rollback();
        throw;
    }
}

namespace {

int versionOf(Database& db)
{
    return db.scalar(QStringLiteral("PRAGMA user_version")).toInt();
}

void refuseLaterVersion(Database& db, const FileLayout& layout)
{
    if (versionOf(db) > layout.version)
        throw EngineError(SQLITE_ERROR, QStringLiteral("The file \"%1\" was made by a later "
                                                       "version of Tavrel and cannot be used.")
                                            .arg(db.displayName()));
}

// Rebuilds `table` with the declared types of `layout` for the fields it knows; other fields
// keep theirs. SQLite cannot change a declared type in place: the rows are copied into a new
// table under their own rowids (so table order stays), the old table dropped and the new one
// renamed. Only the ledger's chart has an index, and the chart's types have never changed.
void redeclare(Database& db, const TableLayout& table)
{
    QStringList declared, names;
    bool differs = false;
    Statement info(db, QStringLiteral("SELECT name, type FROM pragma_table_info(?1)"));
    info.bind({table.name});
    while (info.step()) {
        const QString name = info.column(0).toString();
        QString type = info.column(1).toString();
        for (const FieldLayout& f : table.fields)
            if (f.name == name && type.compare(declaredTypeName(f.type), Qt::CaseInsensitive)) {
                type = declaredTypeName(f.type);
                differs = true;
            }
        declared << Database::quoted(name) + u' ' + type;
        names << Database::quoted(name);
    }
    if (!differs)
        return;
    const QString rebuilt = Database::quoted(table.name + QStringLiteral(" (layout step)"));
    const QString fields = names.join(QStringLiteral(", "));
    db.execute(QStringLiteral("CREATE TABLE ") + rebuilt + QStringLiteral(" (") +
               declared.join(QStringLiteral(", ")) + u')');
    db.execute(QStringLiteral("INSERT INTO ") + rebuilt + QStringLiteral(" (rowid, ") + fields +
               QStringLiteral(") SELECT rowid, ") + fields + QStringLiteral(" FROM ") +
               Database::quoted(table.name) + QStringLiteral(" ORDER BY rowid"));
    db.execute(QStringLiteral("DROP TABLE ") + Database::quoted(table.name));
    db.execute(QStringLiteral("ALTER TABLE ") + rebuilt + QStringLiteral(" RENAME TO ") +
               Database::quoted(table.name));
}

// The step from `from` to `from` + 1 of `layout`, inside the caller's transaction.
void step(Database& db, const FileLayout& layout, int from)
{
    if (&layout == &ledger() && from == 1)
        for (const TableLayout& t : layout.tables)
            redeclare(db, t);
}

} // namespace

void bringUpToDate(Database& db, const FileLayout& layout)
{
    // Checked first: a foreign or damaged file is refused before anything is written to it.
    verify(db, layout);
    while (versionOf(db) < layout.version) {
        db.begin();
        try {
            // Read again inside the write transaction: another copy of the program may have
            // taken the same step a moment ago.
            const int from = versionOf(db);
            if (from < layout.version) {
                step(db, layout, from);
                db.execute(QStringLiteral("PRAGMA user_version = %1").arg(from + 1));
            }
            db.commit();
        } catch (...) {
            db.rollback();
            db.forgetSchema();
            throw;
        }
        db.forgetSchema();
    }
}

void verify(Database& db, const FileLayout& layout)
{
    refuseLaterVersion(db, layout);
    for (const TableLayout& t : layout.tables) {
        if (!db.hasTable(t.name))
            throw EngineError(SQLITE_ERROR, QStringLiteral("The file \"%1\" is not a %2: it "
                                                           "has no table \"%3\".")
                                                .arg(db.displayName(), layout.kind, t.name));
        for (const FieldLayout& fl : t.fields)
            db.columnIndex(t.name, fl.name);
    }
}

} // namespace Layouts
} // namespace tavrel

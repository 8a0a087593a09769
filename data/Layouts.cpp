#include "data/Layouts.h"

#include "data/Database.h"
#include "data/EngineError.h"
#include "data/MonthTableSet.h"
#include "data/Schema.h"
#include "data/ServerError.h"
#include "data/Statement.h"

#include <QFileInfo>

#include <algorithm>

namespace tavrel {

const TableLayout& FileLayout::table(const QString& name) const
{
    for (const TableLayout& t : tables)
        if (t.name == name)
            return t;
    throw EngineError(EngineError::Other,
                      QStringLiteral("No table \"%1\" in the %2 layout.").arg(name, kind));
}

namespace Layouts {

namespace {

using F = FieldType;
namespace S = Schema;

FieldLayout f(Schema::Name name, FieldType type)
{
    return {QString(name), type};
}

// The statement import's tables, added by the ledger's step 2 -> 3.
void appendImportTables(FileLayout& l)
{
    namespace R = S::ImportRule;
    namespace B = S::ImportBatch;
    namespace L = S::ImportedLine;
    namespace C = S::ImportColumns;
    l.tables.append({R::Table, {f(R::TextContains, F::Text), f(R::AccountNumber, F::Integer)}});
    l.tables.append(
        {B::Table,
         {f(B::ImportNumber, F::Integer), f(B::FileName, F::Text), f(B::ImportedOn, F::Date)}});
    l.tables.append(
        {L::Table,
         {f(L::ImportNumber, F::Integer), f(L::LineKey, F::Text), f(L::Month, F::Integer),
          f(L::Income, F::Integer), f(L::EntryRow, F::Integer), f(L::Day, F::Integer),
          f(L::Text, F::Text), f(L::AccountNumber, F::Integer), f(L::Amount, F::Currency)}});
    l.tables.append({C::Table, {f(C::HeaderLine, F::Text), f(C::Settings, F::Text)}});
    l.indexes.append({L::LineKeyIndex, L::Table, L::LineKey, true});
}

FileLayout makeLedger()
{
    FileLayout l{QStringLiteral("ledger file"), 4, {}, {}};
    TableLayout chart{S::Chart::Table,
                      {f(S::Chart::AccountNumber, F::Integer), f(S::Chart::AccountName, F::Text),
                       f(S::Chart::AccountType, F::Integer)}};
    for (int m = 1; m <= 12; ++m)
        chart.fields.append({MonthTableSet::of(MonthIndex(m)).totalField, F::Currency});
    chart.fields.append(f(S::Chart::YearToDateTotal, F::Currency));
    l.tables.append(chart);
    for (int m = 1; m <= 12; ++m) {
        const MonthNames& n = MonthTableSet::of(MonthIndex(m));
        l.tables.append({n.incomeTable,
                         {f(S::Income::Day, F::Integer), f(S::Income::Description, F::Text),
                          f(S::Income::AccountNumber, F::Integer),
                          f(S::Income::Amount, F::Currency), f(S::Income::PostDate, F::Date)}});
        l.tables.append(
            {n.expenseTable,
             {f(S::Expense::Day, F::Integer), f(S::Expense::Payee, F::Text),
              f(S::Expense::ReferenceNumber, F::Text), f(S::Expense::AccountNumber, F::Integer),
              f(S::Expense::Amount, F::Currency), f(S::Expense::PostDate, F::Date)}});
        l.tables.append({n.memoTable, {f(S::Memo::Memo, F::Memo)}});
    }
    namespace C = S::CompanySetup;
    l.tables.append(
        {C::Table,
         {f(C::CompanyName, F::Text), f(C::TaxYear, F::Text), f(C::AddressLine1, F::Text),
          f(C::AddressLine2, F::Text), f(C::City, F::Text), f(C::State, F::Text),
          f(C::Zip, F::Text), f(C::Phone, F::Text), f(C::FederalTaxId, F::Text),
          f(C::StateTaxId, F::Text), f(C::BackupPath, F::Text), f(C::Password, F::Text)}});
    l.indexes.append(
        {S::Chart::AccountNumberIndex, S::Chart::Table, S::Chart::AccountNumber, true});
    // Find looks entries up by amount across every month ("Mar Income Amount").
    for (int m = 1; m <= 12; ++m) {
        const MonthNames& n = MonthTableSet::of(MonthIndex(m));
        l.indexes.append({n.incomeTable + QLatin1StringView(S::AmountIndexSuffix), n.incomeTable,
                          S::Income::Amount, false});
        l.indexes.append({n.expenseTable + QLatin1StringView(S::AmountIndexSuffix), n.expenseTable,
                          S::Expense::Amount, false});
    }
    appendImportTables(l);
    return l;
}

FileLayout makeStartup()
{
    namespace T = S::Startup;
    return {QStringLiteral("start-up settings file"),
            1,
            {{T::Table,
              {f(T::LedgerDataBaseName, F::Text), f(T::CompanyName, F::Text),
               f(T::TaxYear, F::Text), f(T::LastMonthUsed, F::Integer),
               f(T::LastTabSettingUsed, F::Integer), f(T::LastCurrentMonthTotalUsed, F::Text),
               f(T::LastIncomeAcctUsed, F::Text), f(T::LastExpenseAcctUsed, F::Text)}}},
            {}};
}

FileLayout makeReports()
{
    namespace I = S::IncomeSummary;
    namespace E = S::ExpenseSummary;
    namespace St = S::IncomeStatement;
    namespace R = S::ReportInfo;
    return {
        QStringLiteral("report staging file"),
        2,
        {{I::Table,
          {f(I::Day, F::Integer), f(I::Description, F::Text), f(I::AccountNumber, F::Integer),
           f(I::Amount, F::Currency), f(I::PostDate, F::Date), f(I::Month, F::Text),
           f(I::MonthNumber, F::Integer)}},
         {E::Table,
          {f(E::Day, F::Integer), f(E::Payee, F::Text), f(E::ReferenceNumber, F::Text),
           f(E::AccountNumber, F::Integer), f(E::Amount, F::Currency), f(E::PostDate, F::Date),
           f(E::Month, F::Text), f(E::MonthNumber, F::Integer)}},
         {St::Table,
          {f(St::AccountType, F::Integer), f(St::AccountNumber, F::Integer),
           f(St::AccountName, F::Text), f(St::PeriodTotal, F::Currency),
           f(St::AccountGroup, F::Text), f(St::LastYearTotal, F::Currency),
           f(St::Change, F::Currency)}},
         {R::Table,
          {f(R::DateRange, F::Text), f(R::TotalIncome, F::Currency),
           f(R::TotalTaxableIncome, F::Currency), f(R::LastYearDateRange, F::Text),
           f(R::LastYearTotalIncome, F::Currency), f(R::LastYearTotalTaxableIncome, F::Currency),
           f(R::TotalIncomeChange, F::Currency), f(R::TotalTaxableIncomeChange, F::Currency)}}},
        {}};
}

FileLayout makeAcctsReport()
{
    namespace A = S::ChartReport;
    return {QStringLiteral("chart report staging file"),
            1,
            {{A::Table,
              {f(A::AccountType, F::Integer), f(A::AccountGroup, F::Text),
               f(A::AccountNumber, F::Integer), f(A::AccountName, F::Text)}}},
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

namespace {

int versionAdding(const FileLayout& layout, const QString& table);
int versionAdding(const FileLayout& layout, const QString& table, const QString& field);

void createTable(Database& db, const TableLayout& t)
{
    db.addLayoutTable(t);
}

// Creates each index of `layout` on a table that files of version `upTo` have, where the file
// does not have it yet.
void createIndexes(Database& db, const FileLayout& layout, int upTo)
{
    for (const IndexLayout& i : layout.indexes)
        if (versionAdding(layout, i.table) <= upTo)
            db.execute(QStringLiteral("CREATE ") +
                       (i.unique ? QStringLiteral("UNIQUE ") : QString()) +
                       QStringLiteral("INDEX IF NOT EXISTS ") + Database::quoted(i.name) +
                       QStringLiteral(" ON ") + Database::quoted(i.table) + u'(' +
                       Database::quoted(i.field) + u')');
}

} // namespace

void create(Database& db, const FileLayout& layout)
{
    db.begin();
    try {
        for (const TableLayout& t : layout.tables)
            createTable(db, t);
        createIndexes(db, layout, layout.version);
        db.setLayoutVersion(layout.version);
        db.commit();
    } catch (...) {
        db.rollback();
        throw;
    }
}

namespace {

int versionOf(Database& db)
{
    return db.layoutVersion();
}

void refuseLaterVersion(Database& db, const FileLayout& layout)
{
    if (versionOf(db) > layout.version)
        throw EngineError(EngineError::Other,
                          QStringLiteral("The file \"%1\" was made by a later "
                                         "version of Tavrel and cannot be used.")
                              .arg(db.displayName()));
}

// Rebuilds `table` with the declared types of `layout` for the fields it knows; other fields
// keep theirs. SQLite cannot change a declared type in place: the rows are copied into a new
// table under their own rowids (so table order stays), the old table dropped and the new one
// renamed. Only the ledger's chart has an index at this step (the month tables get theirs at the
// next), and the chart's types have never changed.
void redeclare(Database& db, const TableLayout& table)
{
    // A ledger on the office server has its columns' types from the layout (bigint, date, text)
    // since it was made: there is nothing to declare again.
    if (db.onServer())
        return;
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

// The layout version that brought `table` into files of `layout`: a file of an earlier version
// lacks it until its step runs.
int versionAdding(const FileLayout& layout, const QString& table)
{
    if (&layout != &ledger())
        return 1;
    namespace S = Schema;
    for (Schema::Name added : {S::ImportRule::Table, S::ImportBatch::Table, S::ImportedLine::Table,
                               S::ImportColumns::Table})
        if (table == added)
            return 4;
    return 1;
}

// The layout version that brought `field` of `table` into files of `layout`: the fields a later
// step appends to a table the file already has.
int versionAdding(const FileLayout& layout, const QString& table, const QString& field)
{
    if (&layout == &reports()) {
        namespace St = Schema::IncomeStatement;
        namespace R = Schema::ReportInfo;
        if (table == St::Table && (field == St::LastYearTotal || field == St::Change))
            return 2;
        if (table == R::Table &&
            (field == R::LastYearDateRange || field == R::LastYearTotalIncome ||
             field == R::LastYearTotalTaxableIncome || field == R::TotalIncomeChange ||
             field == R::TotalTaxableIncomeChange))
            return 2;
    }
    return versionAdding(layout, table);
}

// Appends to the tables the file already has the fields step `from` + 1 adds, where missing.
// SQLite appends a new field after the others, where the layout lists it.
void appendFields(Database& db, const FileLayout& layout, int from)
{
    for (const TableLayout& t : layout.tables) {
        if (versionAdding(layout, t.name) > from || !db.hasTable(t.name))
            continue;
        QStringList present;
        for (const ColumnInfo& c : db.columns(t.name))
            present << c.name;
        for (const FieldLayout& fl : t.fields)
            if (versionAdding(layout, t.name, fl.name) == from + 1 &&
                !present.contains(fl.name, Qt::CaseInsensitive))
                db.execute(QStringLiteral("ALTER TABLE ") + Database::quoted(t.name) +
                           QStringLiteral(" ADD COLUMN ") + Database::quoted(fl.name) + u' ' +
                           declaredTypeName(fl.type));
    }
}

// The step from `from` to `from` + 1 of `layout`, inside the caller's transaction.
void step(Database& db, const FileLayout& layout, int from)
{
    if (&layout == &ledger() && from == 1)
        for (const TableLayout& t : layout.tables)
            if (versionAdding(layout, t.name) <= from && db.hasTable(t.name))
                redeclare(db, t);
    // Tables a step adds are made only where missing: a file may have been given them by hand.
    for (const TableLayout& t : layout.tables)
        if (versionAdding(layout, t.name) == from + 1 && !db.hasTable(t.name))
            createTable(db, t);
    appendFields(db, layout, from);
    // Find's amount indexes came with step 2 -> 3; the indexes of the tables a step adds come
    // with that step.
    if (&layout == &ledger() && from >= 2)
        createIndexes(db, layout, from + 1);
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
                db.setLayoutVersion(from + 1);
            }
            db.commit();
        } catch (const EngineError& e) {
            db.rollback();
            db.forgetSchema();
            // A clerk of the office server may post, but not change a ledger's layout.
            if (db.onServer() && e.number() == ServerError::PermissionDenied)
                throw EngineError(
                    EngineError::ReadOnly, e.number(),
                    QStringLiteral("The ledger \"%1\" on the office server has the layout of "
                                   "an earlier version of Tavrel, and only an owner of the "
                                   "server's ledgers may bring it up to date. An owner must open "
                                   "it first; then it opens for you too.")
                        .arg(QFileInfo(db.path()).completeBaseName()));
            throw;
        } catch (...) {
            db.rollback();
            db.forgetSchema();
            throw;
        }
        db.forgetSchema();
    }
}

bool addedAfterVersionOf(Database& db, const FileLayout& layout, const QString& table)
{
    return versionAdding(layout, table) > std::max(versionOf(db), 1);
}

QString describe(const SchemaCode& code)
{
    if (code.type == u"trigger")
        return QStringLiteral("the trigger \"%1\" on \"%2\"").arg(code.name, code.table);
    return QStringLiteral("the %1 \"%2\"").arg(code.type, code.name);
}

void verify(Database& db, const FileLayout& layout)
{
    refuseLaterVersion(db, layout);
    if (const QList<SchemaCode> code = db.triggersAndViews(); !code.isEmpty()) {
        QStringList named;
        for (const SchemaCode& c : code)
            named << describe(c);
        throw EngineError(EngineError::Damaged,
                          QStringLiteral("The file \"%1\" holds %2, which Tavrel does not make: "
                                         "another program has added its own code to it. Tavrel "
                                         "does not use the file while it is there. Close Tavrel "
                                         "and run \"Repair Database\" in the Tavrel Database "
                                         "Utilities (dbrepair), which offers to remove it.")
                              .arg(db.displayName(), named.join(QStringLiteral(", "))));
    }
    const int version = versionOf(db);
    for (const TableLayout& t : layout.tables) {
        // A file of an older layout lacks the tables of later steps; its step adds them.
        if (addedAfterVersionOf(db, layout, t.name))
            continue;
        if (!db.hasTable(t.name)) {
            // A ledger another program changed (a month table dropped) is put whole again by
            // the repair, which works on the current ledger file.
            const QString advice =
                &layout == &ledger() && version > 0
                    ? QStringLiteral(" If it is a ledger file that another program has changed, "
                                     "close Tavrel and run \"Repair Database\" in the Tavrel "
                                     "Database Utilities (dbrepair) while it is the current "
                                     "ledger file: it puts back what is missing.")
                    : QString();
            throw EngineError(EngineError::Other,
                              QStringLiteral("The file \"%1\" is not a %2: it has no table "
                                             "\"%3\".")
                                      .arg(db.displayName(), layout.kind, t.name) +
                                  advice);
        }
        for (const FieldLayout& fl : t.fields)
            if (versionAdding(layout, t.name, fl.name) <= std::max(version, 1))
                db.columnIndex(t.name, fl.name);
    }
}

} // namespace Layouts
} // namespace tavrel

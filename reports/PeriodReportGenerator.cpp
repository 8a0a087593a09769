/*
 * Stages the rows that the period reports read into the reports file, inside one transaction on
 * that file. `Stage` picks the report by name and, except for the income statement, attaches a
 * local ledger. It then copies each month's entries into the income or expense summary, or builds
 * the income statement account by account. Last of all it writes one report-info row with the
 * range and totals. The statement's running totals live in `ReportState` (`PeriodTotal`,
 * `TotalIncome`, `TotalTaxableIncome`), and `addStatementRow` advances them only after its row is
 * written. With last year's figures, `m_lastYear` holds last year's months, net totals and the
 * accounts this year's chart lacks, merged into the rows by account number.
 */
#include "reports/PeriodReportGenerator.h"

#include "data/AccountGroup.h"
#include "data/AppContext.h"
#include "data/Database.h"
#include "data/EngineError.h"
#include "data/MonthTableSet.h"
#include "data/Recordset.h"
#include "data/Schema.h"
#include "data/Statement.h"
#include "data/StoredAmount.h"
#include "data/StoredFileName.h"
#include "reports/MonthWalk.h"
#include "reports/NetTotals.h"

namespace tavrel {

namespace {

const QString incomeSummary = Schema::IncomeSummary::Table;
const QString expenseSummary = Schema::ExpenseSummary::Table;
const QString incomeStatement = Schema::IncomeStatement::Table;
const QString reportInfo = Schema::ReportInfo::Table;
// This is the schema name under which the ledger is attached, used as a table prefix in the copy
// statements.
const QString ledgerAlias = QStringLiteral("tavrel_ledger");

// The ledger file attached to the staging file's connection while a summary is staged, so that a
// month's entries are copied by one INSERT ... SELECT inside the staging transaction.
class AttachedLedger
{
public:
    AttachedLedger(Database& staging, const QString& ledgerPath) : m_db(staging)
    {
        // The ledger path is bound to `?1` rather than written into the SQL text.
        m_db.execute(QStringLiteral("ATTACH DATABASE ?1 AS ") + ledgerAlias, {ledgerPath});
    }
    // The ledger is detached when this object is destroyed; in `Stage` that happens only after the
    // transaction has ended, on success or on failure.
    ~AttachedLedger() { m_db.detach(ledgerAlias); }
    // Copying is deleted, so each attach is matched by exactly one detach.
    AttachedLedger(const AttachedLedger&) = delete;
    AttachedLedger& operator=(const AttachedLedger&) = delete;

private:
    Database& m_db;
};

// The failure of a sum beyond the range of amounts, naming the account whose total took it there.
EngineError beyondRange(const QString& number, const QString& name)
{
    // Number "4100" with name "  Sales " gives "adding account 4100 (Sales)"; an empty or blank
    // name gives "adding account 4100".
    const QString trimmed = name.trimmed();
    return EngineError(
        EngineError::AmountOutOfRange,
        QStringLiteral("The income statement cannot be made: adding account %1%2 "
                       "takes a total beyond the largest amount that can be kept.")
            .arg(number, trimmed.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(trimmed)));
}

// Quotes each field name with `Database::quoted` and joins them with ", ".
QString fieldList(const QStringList& fields)
{
    QStringList quoted;
    for (const QString& f : fields)
        quoted << Database::quoted(f);
    return quoted.join(QStringLiteral(", "));
}

} // namespace

PeriodReportGenerator::PeriodReportGenerator(const AppContext& context, ReportState& state)
    : m_context(context), m_state(state)
{
    Load();
}

void PeriodReportGenerator::Load()
{
    const QString ledger = m_context.ledgerPath();
    Accounts = DataConnection(ledger, Schema::Chart::Table);
    // "Jan Income" and "Jan Expense" are only starting sources; `StageMonthEntries` points each
    // connection at the month it copies.
    Income = DataConnection(ledger, QStringLiteral("Jan Income"));
    Expenses = DataConnection(ledger, QStringLiteral("Jan Expense"));
    // The reports connection starts on the income summary table, and `pointReports` switches it to
    // the table being staged.
    Reports = DataConnection(m_context.pathOf(StoredFileName::Reports()), incomeSummary);
}

void PeriodReportGenerator::pointReports(const QString& table)
{
    Reports.SetRecordSource(table);
    Reports.Refresh();
}

QString PeriodReportGenerator::Stage(const QString& reportName, const QString& startText,
                                     QString endText, const ChartFigures* lastYear)
{
    // An empty end means a one-month report; `DateRange` relies on this replacement.
    if (endText.isEmpty())
        endText = startText;
    m_lastYear.reset();
    Reports.Refresh();
    Database& staging = *Reports.database();
    std::optional<AttachedLedger> attached;
    // The income statement reads the chart through the `Accounts` recordset, so it needs no
    // attached ledger.
    if (reportName != incomeStatement) {
        // A missing ledger file fails here with a clear message; ATTACH would create an empty one.
        Accounts.Refresh();
        // A ledger on the office server is read through its own connection instead.
        if (!Accounts.database()->onServer())
            attached.emplace(staging, Accounts.database()->path());
    }
    // One transaction covers every row staged, including the report-info row.
    staging.begin();
    try {
        QString templateName;
        if (reportName == incomeSummary || reportName == expenseSummary) {
            const bool income = reportName == incomeSummary;
            pointReports(income ? incomeSummary : expenseSummary);
            templateName = income ? QStringLiteral("\\income month sort.rpt")
                                  : QStringLiteral("\\expense month sort.rpt");
            // Each month in the walk is staged once, in calendar order from the start month.
            for (MonthIndex m : MonthWalk::months(startText, endText))
                StageMonthEntries(income ? Summary::Income : Summary::Expense, m);
        } else if (reportName == incomeStatement) {
            pointReports(incomeStatement);
            // The template depends only on whether last year's figures were given.
            templateName = lastYear ? QStringLiteral("\\income statement beside last year.rpt")
                                    : QStringLiteral("\\income statement.rpt");
            StageIncomeStatement(startText, endText, lastYear);
        } else {
            // An unknown name is thrown inside the `try`, so the transaction is ended before the
            // error leaves.
            throw EngineError(
                EngineError::Misuse,
                QStringLiteral("There is no period report named \"%1\".").arg(reportName));
        }
        // The range is printed with the current tax year from the context.
        m_state.DateRange = MonthWalk::DateRange(startText, endText, m_context.CurrentTaxYear);
        WriteReportInfo();
        staging.commit();
        return templateName;
    } catch (...) {
        try {
            staging.commit();
        } catch (...) {
            staging.rollback();
        }
        throw;
    }
}

void PeriodReportGenerator::StageMonthEntries(Summary summary, MonthIndex month)
{
    const MonthNames& names = MonthTableSet::of(month);
    const bool income = summary == Summary::Income;
    DataConnection& source = income ? Income : Expenses;
    // The source connection is pointed at this month's income or expense table before it is read.
    source.SetRecordSource(income ? names.incomeTable : names.expenseTable);
    source.Refresh(); // names a missing month table in its message
    static const QStringList incomeFields{Schema::Income::Day, Schema::Income::Description,
                                          Schema::Income::AccountNumber, Schema::Income::Amount,
                                          Schema::Income::PostDate};
    static const QStringList expenseFields{
        Schema::Expense::Day,           Schema::Expense::Payee,  Schema::Expense::ReferenceNumber,
        Schema::Expense::AccountNumber, Schema::Expense::Amount, Schema::Expense::PostDate};
    // The amount sits at index 3 of the income fields and index 4 of the expense fields, as read
    // just below.
    const QStringList& fields = income ? incomeFields : expenseFields;
    // Both summaries name their month fields alike.
    static const QString monthFields =
        fieldList({Schema::IncomeSummary::Month, Schema::IncomeSummary::MonthNumber});
    const QString target = Database::quoted(income ? incomeSummary : expenseSummary);
    Database& staging = *Reports.database();
    // A ledger on the server was not attached in `Stage`, so its rows are copied through
    // `StageServerEntries` instead.
    if (source.database()->onServer()) {
        StageServerEntries(*source.database(), source.RecordSource(), fields, target,
                           {names.longName, month.value()});
        return;
    }
    const QString sourceTable = ledgerAlias + u'.' + Database::quoted(source.RecordSource());
    // The entries are copied as they are stored, so a damaged amount is refused here, where its
    // month can still be named.
    const QString amountField = Database::quoted(fields.at(income ? 3 : 4));
    // Finds the first damaged amount by posting order; only that one is reported, and nothing is
    // copied for the month.
    ScopedStatement damaged = staging.statement(
        QStringLiteral("SELECT ") + amountField + QStringLiteral(" FROM ") + sourceTable +
        QStringLiteral(" WHERE ") + StoredAmount::damagedCondition(amountField) +
        QStringLiteral(" ORDER BY rowid LIMIT 1"));
    damaged.bind({});
    if (damaged.step()) {
        const StoredAmount amount = StoredAmount::read(damaged.column(0));
        throw EngineError(EngineError::DamagedAmount,
                          StoredAmount::damagedMessage(
                              QStringLiteral("of an entry of \"%1\" in \"%2\"")
                                  .arg(source.RecordSource(), source.database()->displayName()),
                              amount.rawText()));
    }
    staging.columns(income ? incomeSummary : expenseSummary);
    // Copied in posting order, as the month holds them: the report reads them in its own order
    // through an index on its order fields, and a sort here would double the staging's cost.
    ScopedStatement copy = staging.statement(
        QStringLiteral("INSERT INTO ") + target + u'(' + fieldList(fields) + QStringLiteral(", ") +
        monthFields + QStringLiteral(") SELECT ") + fieldList(fields) +
        QStringLiteral(", ?1, ?2 FROM ") + sourceTable + QStringLiteral(" ORDER BY rowid"));
    // `?1` is the month's long name and `?2` its number, added to every copied row.
    copy.bind({names.longName, month.value()});
    copy.run();
    // `changes` counts the rows the copy inserted. Zero means the month has no entries, so one row
    // with only the month fields is written, and every month in the walk still has a row in the
    // summary.
    if (staging.changes() == 0)
        staging
            .statement(QStringLiteral("INSERT INTO ") + target + QStringLiteral(" (") +
                       monthFields + QStringLiteral(") VALUES (?1, ?2)"))
            .bind({names.longName, month.value()})
            .run();
}

void PeriodReportGenerator::StageServerEntries(Database& ledger, const QString& table,
                                               const QStringList& fields,
                                               const QString& quotedTarget,
                                               const QVariantList& monthValues)
{
    // The month's entries read in posting order from the server, written row by row into the
    // staging file inside its transaction. Money on the server is bigint, so no amount can be
    // damaged there.
    static const QString monthFields =
        fieldList({Schema::IncomeSummary::Month, Schema::IncomeSummary::MonthNumber});
    Database& staging = *Reports.database();
    QStringList marks;
    // There is one mark per field plus two for the month; the five income fields give `?1` to
    // `?7`.
    for (int i = 1; i <= fields.size() + 2; ++i)
        marks << u'?' + QString::number(i);
    ScopedStatement insert =
        staging.statement(QStringLiteral("INSERT INTO ") + quotedTarget + u'(' + fieldList(fields) +
                          QStringLiteral(", ") + monthFields + QStringLiteral(") VALUES (") +
                          marks.join(QStringLiteral(", ")) + u')');
    ScopedStatement rows =
        ledger.statement(QStringLiteral("SELECT ") + fieldList(fields) + QStringLiteral(" FROM ") +
                         Database::quoted(table) + QStringLiteral(" ORDER BY rowid"));
    rows.bind({});
    bool any = false;
    while (rows.step()) {
        any = true;
        insert.bind({});
        // Result column i is bound to mark i+1, because the marks are 1-based.
        for (int i = 0; i < fields.size(); ++i)
            insert.bindAt(i + 1, rows.column(i));
        insert.bindAt(fields.size() + 1, monthValues.at(0));
        insert.bindAt(fields.size() + 2, monthValues.at(1));
        insert.run();
    }
    // An empty month still gets one row holding only its month fields, as on the attached path.
    if (!any) {
        insert.bind({});
        insert.bindAt(fields.size() + 1, monthValues.at(0));
        insert.bindAt(fields.size() + 2, monthValues.at(1));
        insert.run();
    }
}

void PeriodReportGenerator::StageIncomeStatement(const QString& startText, const QString& endText,
                                                 const ChartFigures* lastYear)
{
    namespace C = Schema::Chart;
    // The totals are reset because each row added to the statement adds to them.
    m_state.TotalIncome = Currency();
    m_state.TotalTaxableIncome = Currency();
    m_lastYear.reset();
    Accounts.Refresh();
    Recordset& chart = Accounts.recordset();
    // Maps an account number to last year's account, so each of this year's rows can find its
    // counterpart.
    QHash<qint64, const ChartFigures::Account*> lastByNumber;
    if (lastYear) {
        LastYearSide side;
        side.dateRange = MonthWalk::DateRange(startText, endText, lastYear->taxYear());
        side.months = MonthWalk::months(startText, endText);
        // `side.only` starts with every one of last year's accounts; each number found in this
        // year's chart is then removed, leaving only the accounts this year's chart lacks, keyed
        // in number order.
        for (const ChartFigures::Account& a : lastYear->accounts()) {
            lastByNumber.insert(a.number, &a);
            side.only.insert(a.number, &a);
        }
        for (; !chart.Eof(); chart.MoveNext())
            side.only.remove(chart.Integer(C::AccountNumber));
        // The chart is rewound after that pass, so the statement loop below reads it from its
        // first record.
        chart.MoveFirst();
        m_lastYear = std::move(side);
    }
    for (; !chart.Eof(); chart.MoveNext()) {
        const qint64 number = chart.Integer(C::AccountNumber);
        // Last year's accounts numbered below this one are staged first, so their rows fall
        // between this year's by number.
        if (m_lastYear)
            stageLastYearOnly(number);
        try {
            StageStatementAccount(startText, endText, lastByNumber.value(number));
        } catch (const std::overflow_error&) {
            // An overflow from this account's sums becomes an `EngineError` naming the account.
            throw beyondRange(chart.Text(C::AccountNumber), chart.Text(C::AccountName));
        }
    }
    if (m_lastYear) {
        // Passing no bound stages every last-year-only account still left, those numbered above
        // the chart's last account.
        stageLastYearOnly(std::nullopt);
        try {
            // The change is this year's net minus last year's, for both net income and net taxable
            // income.
            m_lastYear->change = {m_state.TotalIncome - m_lastYear->net.income,
                                  m_state.TotalTaxableIncome - m_lastYear->net.taxableIncome};
        } catch (const std::overflow_error&) {
            throw EngineError(EngineError::AmountOutOfRange,
                              QStringLiteral("The income statement cannot be set beside last "
                                             "year: the change in net income is beyond the "
                                             "largest amount that can be kept."));
        }
    }
}

void PeriodReportGenerator::StageStatementAccount(const QString& startText, const QString& endText,
                                                  const ChartFigures::Account* lastYear)
{
    const Recordset& chart = Accounts.recordset();
    // An account with a zero year-to-date total and no counterpart last year is skipped, as
    // `ChartFigures::read` skips it.
    if (chart.Amount(Schema::Chart::YearToDateTotal).isZero() && !lastYear)
        return;
    // Sets `PeriodTotal` from the current chart record before the row is added.
    AddAcctTotals(startText, endText);
    // An account only last year used is printed for last year's figures, under last year's
    // name: this year's chart may not name an account that was never posted to.
    QVariant name = chart.Value(Schema::Chart::AccountName);
    if (lastYear && chart.Amount(Schema::Chart::YearToDateTotal).isZero() &&
        !lastYear->name.trimmed().isEmpty())
        name = lastYear->name;
    addStatementRow(chart.Value(Schema::Chart::AccountType),
                    chart.Value(Schema::Chart::AccountNumber), name, lastYear);
}

void PeriodReportGenerator::stageLastYearOnly(std::optional<qint64> before)
{
    auto& only = m_lastYear->only;
    // Takes accounts while their number is below `before`; with `only` holding 4050 and 6100 and
    // `before` at 5000, 4050 is staged and 6100 waits.
    while (!only.isEmpty() && (!before || only.firstKey() < *before)) {
        const ChartFigures::Account* account = only.take(only.firstKey());
        // This year's total is zero, since the account is not in this year's chart.
        m_state.PeriodTotal = Currency();
        try {
            addStatementRow(int(account->group), account->number, account->name, account);
        } catch (const std::overflow_error&) {
            throw beyondRange(QString::number(account->number), account->name);
        }
    }
}

void PeriodReportGenerator::addStatementRow(const QVariant& type, const QVariant& number,
                                            const QVariant& name,
                                            const ChartFigures::Account* lastYear)
{
    namespace St = Schema::IncomeStatement;
    // Every sum first: a total beyond the range leaves no row half made.
    const auto group = AccountGroups::fromType(int(type.toLongLong()));
    // The sums are made on copies and stored in `m_state` only after `Update`, so an overflow
    // changes no total.
    NetTotals net{m_state.TotalIncome, m_state.TotalTaxableIncome};
    // A type with no group still gets a row, but leaves the net totals unchanged and writes no
    // group caption.
    if (group)
        net.add(*group, m_state.PeriodTotal);
    Currency lastTotal, change;
    NetTotals lastNet;
    if (m_lastYear) {
        if (lastYear)
            lastTotal = ChartFigures::periodTotal(*lastYear, m_lastYear->months);
        // The change is this period less last year's same months; 1200 now against 1000 then gives
        // 200.
        change = m_state.PeriodTotal - lastTotal;
        lastNet = m_lastYear->net;
        if (group)
            lastNet.add(*group, lastTotal);
    }
    Recordset& report = Reports.recordset();
    report.AddNew();
    report.SetValue(St::AccountType, type);
    report.SetValue(St::AccountNumber, number);
    report.SetValue(St::AccountName, name);
    report.SetValue(St::PeriodTotal, QVariant::fromValue(m_state.PeriodTotal));
    if (group)
        report.SetValue(St::AccountGroup, AccountGroups::statementCaption(*group));
    if (m_lastYear) {
        report.SetValue(St::LastYearTotal, QVariant::fromValue(lastTotal));
        report.SetValue(St::Change, QVariant::fromValue(change));
    }
    report.Update();
    // The running totals move only once the row is stored.
    m_state.TotalIncome = net.income;
    m_state.TotalTaxableIncome = net.taxableIncome;
    if (m_lastYear)
        m_lastYear->net = lastNet;
}

void PeriodReportGenerator::AddAcctTotals(const QString& startText, const QString& endText)
{
    // `PeriodTotal` is the sum of the current chart record's month totals over the walk; March to
    // May adds three fields.
    m_state.PeriodTotal = Currency();
    const Recordset& chart = Accounts.recordset();
    for (MonthIndex m : MonthWalk::months(startText, endText))
        m_state.PeriodTotal += chart.Amount(MonthTableSet::of(m).totalField);
}

void PeriodReportGenerator::WriteReportInfo()
{
    // The reports connection is switched to the report-info table, which gets one row per staging.
    pointReports(reportInfo);
    Recordset& info = Reports.recordset();
    info.AddNew();
    info.SetValue(Schema::ReportInfo::DateRange, m_state.DateRange);
    info.SetValue(Schema::ReportInfo::TotalIncome, QVariant::fromValue(m_state.TotalIncome));
    info.SetValue(Schema::ReportInfo::TotalTaxableIncome,
                  QVariant::fromValue(m_state.TotalTaxableIncome));
    // The last-year columns are filled only when the statement was staged beside last year.
    if (m_lastYear) {
        namespace R = Schema::ReportInfo;
        info.SetValue(R::LastYearDateRange, m_lastYear->dateRange);
        info.SetValue(R::LastYearTotalIncome, QVariant::fromValue(m_lastYear->net.income));
        info.SetValue(R::LastYearTotalTaxableIncome,
                      QVariant::fromValue(m_lastYear->net.taxableIncome));
        info.SetValue(R::TotalIncomeChange, QVariant::fromValue(m_lastYear->change.income));
        info.SetValue(R::TotalTaxableIncomeChange,
                      QVariant::fromValue(m_lastYear->change.taxableIncome));
    }
    info.Update();
}

} // namespace tavrel

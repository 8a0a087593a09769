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
const QString ledgerAlias = QStringLiteral("tavrel_ledger");

// The ledger file attached to the staging file's connection while a summary is staged, so that a
// month's entries are copied by one INSERT ... SELECT inside the staging transaction.
class AttachedLedger
{
public:
    AttachedLedger(Database& staging, const QString& ledgerPath) : m_db(staging)
    {
        m_db.execute(QStringLiteral("ATTACH DATABASE ?1 AS ") + ledgerAlias, {ledgerPath});
    }
    ~AttachedLedger() { m_db.detach(ledgerAlias); }
    AttachedLedger(const AttachedLedger&) = delete;
    AttachedLedger& operator=(const AttachedLedger&) = delete;

private:
    Database& m_db;
};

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
    Income = DataConnection(ledger, QStringLiteral("Jan Income"));
    Expenses = DataConnection(ledger, QStringLiteral("Jan Expense"));
    Reports = DataConnection(m_context.pathOf(StoredFileName::Reports()), incomeSummary);
}

void PeriodReportGenerator::pointReports(const QString& table)
{
    Reports.SetRecordSource(table);
    Reports.Refresh();
}

QString PeriodReportGenerator::Stage(const QString& reportName, const QString& startText,
                                     QString endText)
{
    if (endText.isEmpty())
        endText = startText;
    Reports.Refresh();
    Database& staging = *Reports.database();
    std::optional<AttachedLedger> attached;
    if (reportName != incomeStatement) {
        // A missing ledger file fails here with a clear message; ATTACH would create an empty one.
        Accounts.Refresh();
        // A ledger on the office server is read through its own connection instead.
        if (!Accounts.database()->onServer())
            attached.emplace(staging, Accounts.database()->path());
    }
    staging.begin();
    try {
        QString templateName;
        if (reportName == incomeSummary || reportName == expenseSummary) {
            const bool income = reportName == incomeSummary;
            pointReports(income ? incomeSummary : expenseSummary);
            templateName = income ? QStringLiteral("\\income month sort.rpt")
                                  : QStringLiteral("\\expense month sort.rpt");
            for (MonthIndex m : MonthWalk::months(startText, endText))
                StageMonthEntries(income ? Summary::Income : Summary::Expense, m);
        } else if (reportName == incomeStatement) {
            pointReports(incomeStatement);
            templateName = QStringLiteral("\\income statement.rpt");
            StageIncomeStatement(startText, endText);
        } else {
            throw EngineError(
                EngineError::Misuse,
                QStringLiteral("There is no period report named \"%1\".").arg(reportName));
        }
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
    source.SetRecordSource(income ? names.incomeTable : names.expenseTable);
    source.Refresh(); // names a missing month table in its message
    static const QStringList incomeFields{Schema::Income::Day, Schema::Income::Description,
                                          Schema::Income::AccountNumber, Schema::Income::Amount,
                                          Schema::Income::PostDate};
    static const QStringList expenseFields{
        Schema::Expense::Day,           Schema::Expense::Payee,  Schema::Expense::ReferenceNumber,
        Schema::Expense::AccountNumber, Schema::Expense::Amount, Schema::Expense::PostDate};
    const QStringList& fields = income ? incomeFields : expenseFields;
    // Both summaries name their month fields alike.
    static const QString monthFields =
        fieldList({Schema::IncomeSummary::Month, Schema::IncomeSummary::MonthNumber});
    const QString target = Database::quoted(income ? incomeSummary : expenseSummary);
    Database& staging = *Reports.database();
    if (source.database()->onServer()) {
        StageServerEntries(*source.database(), source.RecordSource(), fields, target,
                           {names.longName, month.value()});
        return;
    }
    const QString sourceTable = ledgerAlias + u'.' + Database::quoted(source.RecordSource());
    // The entries are copied as they are stored, so a damaged amount is refused here, where its
    // month can still be named.
    const QString amountField = Database::quoted(fields.at(income ? 3 : 4));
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
    copy.bind({names.longName, month.value()});
    copy.run();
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
        for (int i = 0; i < fields.size(); ++i)
            insert.bindAt(i + 1, rows.column(i));
        insert.bindAt(fields.size() + 1, monthValues.at(0));
        insert.bindAt(fields.size() + 2, monthValues.at(1));
        insert.run();
    }
    if (!any) {
        insert.bind({});
        insert.bindAt(fields.size() + 1, monthValues.at(0));
        insert.bindAt(fields.size() + 2, monthValues.at(1));
        insert.run();
    }
}

void PeriodReportGenerator::StageIncomeStatement(const QString& startText, const QString& endText)
{
    m_state.TotalIncome = Currency();
    m_state.TotalTaxableIncome = Currency();
    Accounts.Refresh();
    Recordset& chart = Accounts.recordset();
    for (; !chart.Eof(); chart.MoveNext()) {
        try {
            StageStatementAccount(startText, endText);
        } catch (const std::overflow_error&) {
            const QString name = chart.Text(Schema::Chart::AccountName).trimmed();
            throw EngineError(
                EngineError::AmountOutOfRange,
                QStringLiteral("The income statement cannot be made: adding account %1%2 takes "
                               "a total beyond the largest amount that can be kept.")
                    .arg(chart.Text(Schema::Chart::AccountNumber),
                         name.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(name)));
        }
    }
}

void PeriodReportGenerator::StageStatementAccount(const QString& startText, const QString& endText)
{
    const Recordset& chart = Accounts.recordset();
    Recordset& report = Reports.recordset();
    if (chart.Amount(Schema::Chart::YearToDateTotal).isZero())
        return;
    AddAcctTotals(startText, endText);
    const QVariant type = chart.Value(Schema::Chart::AccountType);
    report.AddNew();
    report.SetValue(Schema::IncomeStatement::AccountType, type);
    report.SetValue(Schema::IncomeStatement::AccountNumber,
                    chart.Value(Schema::Chart::AccountNumber));
    report.SetValue(Schema::IncomeStatement::AccountName, chart.Value(Schema::Chart::AccountName));
    report.SetValue(Schema::IncomeStatement::PeriodTotal, QVariant::fromValue(m_state.PeriodTotal));
    const auto group = AccountGroups::fromType(int(type.toLongLong()));
    if (group) {
        report.SetValue(Schema::IncomeStatement::AccountGroup,
                        AccountGroups::statementCaption(*group));
        NetTotals net{m_state.TotalIncome, m_state.TotalTaxableIncome};
        net.add(*group, m_state.PeriodTotal);
        m_state.TotalIncome = net.income;
        m_state.TotalTaxableIncome = net.taxableIncome;
    }
    report.Update();
}

void PeriodReportGenerator::AddAcctTotals(const QString& startText, const QString& endText)
{
    m_state.PeriodTotal = Currency();
    const Recordset& chart = Accounts.recordset();
    for (MonthIndex m : MonthWalk::months(startText, endText))
        m_state.PeriodTotal += chart.Amount(MonthTableSet::of(m).totalField);
}

void PeriodReportGenerator::WriteReportInfo()
{
    pointReports(reportInfo);
    Recordset& info = Reports.recordset();
    info.AddNew();
    info.SetValue(Schema::ReportInfo::DateRange, m_state.DateRange);
    info.SetValue(Schema::ReportInfo::TotalIncome, QVariant::fromValue(m_state.TotalIncome));
    info.SetValue(Schema::ReportInfo::TotalTaxableIncome,
                  QVariant::fromValue(m_state.TotalTaxableIncome));
    info.Update();
}

} // namespace tavrel

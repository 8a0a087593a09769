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

namespace tavrel {

namespace {

const QString incomeSummary = QStringLiteral("Income Summary");
const QString expenseSummary = QStringLiteral("Expense Summary");
const QString incomeStatement = QStringLiteral("Income Statement");
const QString reportInfo = QStringLiteral("Report Info");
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
    Accounts = DataConnection(ledger, QStringLiteral("Chart Of Accounts"));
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
    static const QStringList incomeFields{
        QStringLiteral("Day"), QStringLiteral("Description"), QStringLiteral("Account Number"),
        QStringLiteral("Income Amount"), QStringLiteral("Post Date")};
    static const QStringList expenseFields{QStringLiteral("Day"),
                                           QStringLiteral("Payee"),
                                           QStringLiteral("Reference Number"),
                                           QStringLiteral("Account Number"),
                                           QStringLiteral("Amount"),
                                           QStringLiteral("Post Date")};
    const QStringList& fields = income ? incomeFields : expenseFields;
    const QString target = Database::quoted(income ? incomeSummary : expenseSummary);
    Database& staging = *Reports.database();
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
    // Copied in the report's order (day, then posting order), so that reading the staged rows
    // in that order reads the table from front to back.
    const QString day = Database::quoted(income ? Schema::Income::Day : Schema::Expense::Day);
    ScopedStatement copy =
        staging.statement(QStringLiteral("INSERT INTO ") + target + u'(' + fieldList(fields) +
                          QStringLiteral(", \"Month\", \"Month Number\") SELECT ") +
                          fieldList(fields) + QStringLiteral(", ?1, ?2 FROM ") + sourceTable +
                          QStringLiteral(" ORDER BY ") + day + QStringLiteral(", rowid"));
    copy.bind({names.longName, month.value()});
    copy.run();
    if (staging.changes() == 0)
        staging
            .statement(QStringLiteral("INSERT INTO ") + target +
                       QStringLiteral(" (\"Month\", \"Month Number\") VALUES (?1, ?2)"))
            .bind({names.longName, month.value()})
            .run();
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
            const QString name = chart.Text(QStringLiteral("Account Name")).trimmed();
            throw EngineError(
                EngineError::AmountOutOfRange,
                QStringLiteral("The income statement cannot be made: adding account %1%2 takes "
                               "a total beyond the largest amount that can be kept.")
                    .arg(chart.Text(QStringLiteral("Account Number")),
                         name.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(name)));
        }
    }
}

void PeriodReportGenerator::StageStatementAccount(const QString& startText, const QString& endText)
{
    const Recordset& chart = Accounts.recordset();
    Recordset& report = Reports.recordset();
    if (chart.Amount(QStringLiteral("Year-To-Date Total")).isZero())
        return;
    AddAcctTotals(startText, endText);
    const QVariant type = chart.Value(QStringLiteral("Account Type"));
    report.AddNew();
    report.SetValue(QStringLiteral("Account Type"), type);
    report.SetValue(QStringLiteral("Account Number"),
                    chart.Value(QStringLiteral("Account Number")));
    report.SetValue(QStringLiteral("Account Name"), chart.Value(QStringLiteral("Account Name")));
    report.SetValue(QStringLiteral("Period Total"), QVariant::fromValue(m_state.PeriodTotal));
    const auto group = AccountGroups::fromType(int(type.toLongLong()));
    if (group) {
        report.SetValue(QStringLiteral("Account Group"), AccountGroups::statementCaption(*group));
        const Currency t = m_state.PeriodTotal;
        switch (*group) {
        case AccountGroup::DeductibleExpense:
            m_state.TotalIncome -= t;
            m_state.TotalTaxableIncome -= t;
            break;
        case AccountGroup::NonDeductibleExpense:
            m_state.TotalIncome -= t;
            break;
        case AccountGroup::TaxableIncome:
            m_state.TotalIncome += t;
            m_state.TotalTaxableIncome += t;
            break;
        case AccountGroup::NonTaxableIncome:
            m_state.TotalIncome += t;
            break;
        }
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
    info.SetValue(QStringLiteral("Date Range"), m_state.DateRange);
    info.SetValue(QStringLiteral("Total Income"), QVariant::fromValue(m_state.TotalIncome));
    info.SetValue(QStringLiteral("Total Taxable Income"),
                  QVariant::fromValue(m_state.TotalTaxableIncome));
    info.Update();
}

} // namespace tavrel

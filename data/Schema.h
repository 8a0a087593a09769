#pragma once

#include <QLatin1StringView>

// Every table and field name of the data files, named once. The layouts (data/Layouts.cpp) and
// every query use these constants, so a misspelt name fails to compile instead of failing on a
// user's file. The month tables and total fields ("Mar Income", "Mar Total") are named by
// data/MonthTableSet.h.
namespace tavrel::Schema {

using Name = QLatin1StringView;

// The ledger file: one company and tax year.
namespace Chart {
inline constexpr Name Table{"Chart Of Accounts"};
inline constexpr Name AccountNumber{"Account Number"};
inline constexpr Name AccountName{"Account Name"};
inline constexpr Name AccountType{"Account Type"};
inline constexpr Name YearToDateTotal{"Year-To-Date Total"};
// The unique index on the account number.
inline constexpr Name AccountNumberIndex{"Account Number"};
} // namespace Chart

// "Jan Income" ... "Dec Income".
namespace Income {
inline constexpr Name Day{"Day"};
inline constexpr Name Description{"Description"};
inline constexpr Name AccountNumber{"Account Number"};
inline constexpr Name Amount{"Income Amount"};
inline constexpr Name PostDate{"Post Date"};
} // namespace Income

// "Jan Expense" ... "Dec Expense".
namespace Expense {
inline constexpr Name Day{"Day"};
inline constexpr Name Payee{"Payee"};
inline constexpr Name ReferenceNumber{"Reference Number"};
inline constexpr Name AccountNumber{"Account Number"};
inline constexpr Name Amount{"Amount"};
inline constexpr Name PostDate{"Post Date"};
} // namespace Expense

// The index on the amount of each month table is named after the table: "Mar Income Amount".
inline constexpr Name AmountIndexSuffix{" Amount"};

// "Jan Memo" ... "Dec Memo".
namespace Memo {
inline constexpr Name Memo{"Memo"};
} // namespace Memo

namespace CompanySetup {
inline constexpr Name Table{"Company Setup"};
inline constexpr Name CompanyName{"Company Name"};
inline constexpr Name TaxYear{"Tax Year"};
inline constexpr Name AddressLine1{"Address Line 1"};
inline constexpr Name AddressLine2{"Address Line 2"};
inline constexpr Name City{"City"};
inline constexpr Name State{"State"};
inline constexpr Name Zip{"Zip"};
inline constexpr Name Phone{"Phone"};
inline constexpr Name FederalTaxId{"Federal Tax ID#"};
inline constexpr Name StateTaxId{"State Tax ID#"};
inline constexpr Name BackupPath{"BackupPath"};
inline constexpr Name Password{"Password"};
} // namespace CompanySetup

// Statement import (ledger file): the account rules, the imports made and the lines each
// posted, and the column choice remembered per bank.
namespace ImportRule {
inline constexpr Name Table{"Import Rules"};
inline constexpr Name TextContains{"Text Contains"};
inline constexpr Name AccountNumber{"Account Number"};
} // namespace ImportRule

namespace ImportBatch {
inline constexpr Name Table{"Imports"};
inline constexpr Name ImportNumber{"Import Number"};
inline constexpr Name FileName{"File Name"};
inline constexpr Name ImportedOn{"Imported On"};
} // namespace ImportBatch

namespace ImportedLine {
inline constexpr Name Table{"Imported Lines"};
inline constexpr Name ImportNumber{"Import Number"};
inline constexpr Name LineKey{"Line Key"};
inline constexpr Name Month{"Month"};
inline constexpr Name Income{"Income"}; // 1 for an income entry, 0 for an expense entry
inline constexpr Name EntryRow{"Entry Row"};
inline constexpr Name Day{"Day"};
inline constexpr Name Text{"Text"};
inline constexpr Name AccountNumber{"Account Number"};
inline constexpr Name Amount{"Amount"};
// The unique index on the line key: a statement line is posted once.
inline constexpr Name LineKeyIndex{"Line Key"};
} // namespace ImportedLine

namespace ImportColumns {
inline constexpr Name Table{"Import Columns"};
inline constexpr Name HeaderLine{"Header Line"};
inline constexpr Name Settings{"Settings"};
} // namespace ImportColumns

// "LedgerStartup.mdb": the one row of start-up settings (read through data/StartupSettings.h).
namespace Startup {
inline constexpr Name Table{"Startup"};
inline constexpr Name LedgerDataBaseName{"Ledger Data Base Name"};
inline constexpr Name CompanyName{"Company Name"};
inline constexpr Name TaxYear{"Tax Year"};
inline constexpr Name LastMonthUsed{"Last Month Used"};
inline constexpr Name LastTabSettingUsed{"Last Tab Setting Used"};
inline constexpr Name LastCurrentMonthTotalUsed{"Last CurrentMonthTotal Used"};
inline constexpr Name LastIncomeAcctUsed{"Last Income Acct Used"};
inline constexpr Name LastExpenseAcctUsed{"Last Expense Acct Used"};
} // namespace Startup

// "Reports.mdb": the staging tables of the period reports.
namespace IncomeSummary {
inline constexpr Name Table{"Income Summary"};
inline constexpr Name Day{"Day"};
inline constexpr Name Description{"Description"};
inline constexpr Name AccountNumber{"Account Number"};
inline constexpr Name Amount{"Income Amount"};
inline constexpr Name PostDate{"Post Date"};
inline constexpr Name Month{"Month"};
inline constexpr Name MonthNumber{"Month Number"};
} // namespace IncomeSummary

namespace ExpenseSummary {
inline constexpr Name Table{"Expense Summary"};
inline constexpr Name Day{"Day"};
inline constexpr Name Payee{"Payee"};
inline constexpr Name ReferenceNumber{"Reference Number"};
inline constexpr Name AccountNumber{"Account Number"};
inline constexpr Name Amount{"Amount"};
inline constexpr Name PostDate{"Post Date"};
inline constexpr Name Month{"Month"};
inline constexpr Name MonthNumber{"Month Number"};
} // namespace ExpenseSummary

namespace IncomeStatement {
inline constexpr Name Table{"Income Statement"};
inline constexpr Name AccountType{"Account Type"};
inline constexpr Name AccountNumber{"Account Number"};
inline constexpr Name AccountName{"Account Name"};
inline constexpr Name PeriodTotal{"Period Total"};
inline constexpr Name AccountGroup{"Account Group"};
// Beside last year (report staging layout 2): the account's total over the same months of the
// previous tax year, and this year's less last year's. Empty when the statement stands alone.
inline constexpr Name LastYearTotal{"Last Year Total"};
inline constexpr Name Change{"Change"};
} // namespace IncomeStatement

namespace ReportInfo {
inline constexpr Name Table{"Report Info"};
inline constexpr Name DateRange{"Date Range"};
inline constexpr Name TotalIncome{"Total Income"};
inline constexpr Name TotalTaxableIncome{"Total Taxable Income"};
// Beside last year (report staging layout 2); empty when the statement stands alone.
inline constexpr Name LastYearDateRange{"Last Year Date Range"};
inline constexpr Name LastYearTotalIncome{"Last Year Total Income"};
inline constexpr Name LastYearTotalTaxableIncome{"Last Year Total Taxable Income"};
inline constexpr Name TotalIncomeChange{"Total Income Change"};
inline constexpr Name TotalTaxableIncomeChange{"Total Taxable Income Change"};
} // namespace ReportInfo

// "Accts Report.mdb": the staging copy of the chart.
namespace ChartReport {
inline constexpr Name Table{"Chart Of Accounts"};
inline constexpr Name AccountType{"Account Type"};
inline constexpr Name AccountGroup{"Account Group"};
inline constexpr Name AccountNumber{"Account Number"};
inline constexpr Name AccountName{"Account Name"};
} // namespace ChartReport

} // namespace tavrel::Schema

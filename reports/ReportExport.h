#pragma once

#include <QDate>
#include <QString>
#include <QVariant>

#include <functional>

namespace tavrel {

class Currency;
struct ReportTemplate;
class ReportData;

// A report as a table, for a spreadsheet: the rows the printed report shows, without its pages,
// and with every figure as a value rather than a text. Written as CSV (RFC 4180, UTF-8) or as an
// .xlsx workbook. The groups and totals come from ReportBands, as on the printed pages.
namespace ReportExport {

struct Row
{
    enum class Kind
    {
        Heading,        // a line of the page header: company, title, period
        Blank,          // between the page header and the column headings
        ColumnHeadings, // the columns' captions
        GroupHeader,
        Detail,
        EmptyGroup, // the text a group without rows shows ("No income entries")
        GroupTotal,
        ReportTotal,
    };

    Kind kind = Kind::Detail;
    // One value per column of the template: a text (QString), a whole number (qint64), an amount
    // (Currency), a date (QDate), or nothing. Headings and the labels of total lines stand in the
    // first column.
    QVariantList cells;
};

// Calls `each` with the rows of the report in order. Throws ReportError when the staged rows
// cannot be read to the end or a total leaves the range of amounts.
void walk(const ReportTemplate& tpl, const ReportData& data, QDate today,
          const std::function<void(const Row&)>& each);

// Write the report to `path`, replacing a file there only once the new one is complete.
// Throws ReportError, naming the file, when it cannot be written.
void writeCsv(const ReportTemplate& tpl, const ReportData& data, QDate today, const QString& path);
void writeXlsx(const ReportTemplate& tpl, const ReportData& data, QDate today, const QString& path);

// The file name offered for the saved report, without a suffix: its title and its period,
// "Income Statement March - April 2004" (the chart of accounts: "Chart Of Accounts 2004").
QString suggestedName(const ReportTemplate& tpl, const ReportData& data, QDate today);

// The number a workbook cell holds for an amount: the double nearest to its two-decimal text.
double cellNumber(const Currency& amount);

// CSV field: quoted when it holds a comma, a quote or a line break (quotes doubled).
QString csvField(const QString& text);
// A text value as a CSV field: as csvField, and a text beginning with "=", "+", "-", "@", a tab
// or a carriage return, which a spreadsheet would run as a formula, is quoted with an
// apostrophe before it.
QString csvTextField(const QString& text);

} // namespace ReportExport
} // namespace tavrel

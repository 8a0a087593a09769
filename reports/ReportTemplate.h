#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class QJsonObject;

namespace tavrel {

// A report template: a readable JSON file in the application folder ("income statement.rpt")
// that says which staged table of a staging file ("\Reports.mdb", "\Accts Report.mdb", and no
// other file) to print, in what order, grouped how, with which columns, totals,
// page header and page footer. Texts may hold placeholders: {Field} (a field of the row, or of
// the group's first row), {info:Field} (the one row of the info table), {page}, {pages},
// {today}, and {company} and {taxYear} (the ledger's "Company Setup"). See resources/*.rpt for
// the four that ship.
struct ReportTemplate
{
    enum class Format
    {
        Text,
        Integer,
        Amount,
        Date
    };
    enum class Style
    {
        Title,
        Subtitle,
        Plain
    };

    struct Column
    {
        QString field;
        QString caption;
        double width = 1; // share of the line's width, relative to the other columns
        Format format = Format::Text;
        bool alignRight = false;
    };
    struct Group
    {
        QString field;     // a new group starts where this field's value changes
        QString header;    // heading printed above the group's rows
        QString footer;    // label of the group's total line; none when empty
        QStringList sums;  // amount columns totalled in the footer
        QString emptyText; // printed when the group has only placeholder rows
    };
    // One amount of a total line.
    struct TotalAmount
    {
        QString sum;    // an amount column summed over the report, or
        QString info;   // a field of the info row
        QString column; // the column the amount stands under
    };
    // A line after the last group: its label and one or more amounts, each under its column
    // (in the template: "sum" or "info" and "column", and "beside", a list of further amounts).
    struct Total
    {
        QString label;
        QList<TotalAmount> amounts;
    };
    struct HeaderLine
    {
        QString text;
        Style style = Style::Plain;
    };

    QString name; // the file name, for messages
    QString sourceFile;
    QString sourceTable;
    QStringList order; // sort fields; ties keep the table's own order
    QString infoFile;
    QString infoTable;
    QList<HeaderLine> pageHeader;
    QList<Column> columns;
    QList<Group> groups;
    QList<Total> totals;
    QString footerLeft;
    QString footerRight;
    QString datePattern = QStringLiteral("MM/dd/yyyy");

    // Reads and checks a template file. Throws ReportError describing what is wrong.
    static ReportTemplate load(const QString& path);
    static ReportTemplate parse(const QByteArray& json, const QString& name);

    int columnOf(const QString& field) const; // -1 when no column shows the field
    // Every field of the source table that the template names, for checking against the table.
    QStringList sourceFieldsUsed() const;
    QStringList infoFieldsUsed() const;
};

// The names inside braces in `text`, such as "Month" in "Total {Month}".
QStringList placeholdersOf(const QString& text);

} // namespace tavrel

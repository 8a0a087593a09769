#pragma once

#include "data/Currency.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>

namespace tavrel {

struct ReportTemplate;
class ReportData;

// How the rows of a report make its bands: where each group of the template opens and closes,
// the sums of every open group and of the whole report, and the report's total lines. The page
// layout and the exports (CSV, workbook) walk the rows through it, so every total of a report
// is summed in this one place.
class ReportBands
{
public:
    struct Group
    {
        QString header;
        QString footer;
        QVariant key;
        QHash<int, Currency> sums; // by column of the template
        int details = 0;
        QString emptyText;
    };
    // Where a walk over the rows stands: the groups open, outermost first, and the report's sums.
    struct State
    {
        QList<Group> open;
        QHash<int, Currency> sums;
    };
    struct TotalLine
    {
        QString label;
        QHash<int, Currency> amounts; // by column of the template
    };
    // `today` is the date the report says it was printed.
    ReportBands(const ReportTemplate& tpl, const ReportData& data, QDate today);

    // Fills the placeholders of a template text: {Field} from `row` (none outside the rows),
    // {info:Field}, {today}, {company} and {taxYear}; {page} and {pages} are left for the pages.
    QString resolve(const QString& text, const QVariantList* row) const;

    // How many of the groups open in `state` the row continues; the others close before it.
    int keptBy(const State& state, const QVariantList& row) const;
    // The group at `level` (0 outermost) that `row` opens.
    Group opened(int level, const QVariantList& row) const;
    // A row whose columns are all empty (a month without entries): it opens its groups and adds
    // nothing.
    bool isPlaceholder(const QVariantList& row) const;
    // Adds the amounts of a detail row to every open group and to the report's sums. Throws
    // ReportError when a total would leave the range of amounts.
    void addDetail(State& state, const QVariantList& row) const;
    // The amounts the footer of the innermost open group shows, by column.
    QHash<int, Currency> footerSums(const State& state) const;
    // The report's total lines, after the last row.
    QList<TotalLine> totals(const State& state) const;

    // The value of column `column` of the template in `row`.
    const QVariant& valueIn(int column, const QVariantList& row) const
    {
        return row.at(m_fieldIndex[column]);
    }
    static Currency amountOf(const QVariant& v);

private:
    const ReportTemplate& m_tpl;
    const ReportData& m_data;
    QDate m_today;
    QList<int> m_fieldIndex, m_groupField;
};

} // namespace tavrel

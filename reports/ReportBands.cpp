/*
 * Turns staged rows into template bands. Placeholder texts are filled from the row, the info row,
 * page fields and the print date. Each row is compared with the open groups' keys to find which
 * groups close. Amount columns are summed into every open group and the whole report, and footers
 * and total lines read those sums.
 */
#include "reports/ReportBands.h"

#include "reports/ReportData.h"
#include "reports/ReportError.h"
#include "reports/ReportLayout.h"
#include "reports/ReportTemplate.h"

#include <stdexcept>

namespace tavrel {

namespace {

// Turns an overflowing Currency sum into a ReportError with a message for the user, instead of a
// wrong total.
Currency add(Currency a, Currency b)
{
    try {
        return a + b;
    } catch (const std::overflow_error&) {
        throw ReportError(QStringLiteral("A total of the report is too large to be shown."));
    }
}

} // namespace

ReportBands::ReportBands(const ReportTemplate& tpl, const ReportData& data, QDate today)
    : m_tpl(tpl), m_data(data), m_today(today)
{
    // Row positions of each template column and each group's key field, looked up once and in
    // template order.
    for (const auto& c : tpl.columns)
        m_fieldIndex << data.indexOf(c.field);
    for (const auto& g : tpl.groups)
        m_groupField << data.indexOf(g.field);
}

QString ReportBands::resolve(const QString& text, const QVariantList* row) const
{
    // Lookup order: the info: prefix reads the info row, then today, then page fields such as
    // company. Only after those does a row field apply, and outside the rows it is empty.
    auto fieldText = [&](const QString& name) -> QString {
        if (name.startsWith(QStringLiteral("info:")))
            return m_data.info.value(name.mid(5)).toString();
        if (name == u"today")
            return m_today.toString(m_tpl.datePattern);
        if (m_data.pageFields.contains(name))
            return m_data.pageFields.value(name);
        if (!row)
            return {};
        const int i = m_data.indexOf(name);
        if (i < 0)
            return {};
        const QVariant& v = row->at(i);
        if (v.metaType() == QMetaType::fromType<Currency>())
            return ReportLayout::formatAmount(v.value<Currency>());
        if (v.metaType() == QMetaType::fromType<QDate>())
            return v.toDate().toString(m_tpl.datePattern);
        return v.toString();
    };
    QString out = text;
    // {page} and {pages} stay in the text for the page layout to fill.
    for (const QString& p : placeholdersOf(text))
        if (p != u"page" && p != u"pages")
            out.replace(u'{' + p + u'}', fieldText(p));
    return out;
}

// A value not yet typed as Currency is read as a stored integer amount; a missing value counts as
// zero.
Currency ReportBands::amountOf(const QVariant& v)
{
    if (v.metaType() == QMetaType::fromType<Currency>())
        return v.value<Currency>();
    return v.isValid() ? Currency::fromStored(v.toLongLong()) : Currency();
}

// Compares keys outermost first and stops at the first difference. With groups March then Rent
// open, a row of March and Power returns 1: the month stays open and the payee group closes.
int ReportBands::keptBy(const State& state, const QVariantList& row) const
{
    for (int g = 0; g < state.open.size(); ++g)
        if (row.at(m_groupField[g]) != state.open[g].key)
            return g;
    return int(state.open.size());
}

ReportBands::Group ReportBands::opened(int level, const QVariantList& row) const
{
    const auto& group = m_tpl.groups[level];
    return {resolve(group.header, &row),
            resolve(group.footer, &row),
            row.at(m_groupField[level]),
            {},
            0,
            resolve(group.emptyText, &row)};
}

// Only template columns are checked, so a placeholder row may still carry its group fields.
bool ReportBands::isPlaceholder(const QVariantList& row) const
{
    for (int i : m_fieldIndex)
        if (row.at(i).isValid())
            return false;
    return true;
}

// Each open group also counts the row as one detail.
void ReportBands::addDetail(State& state, const QVariantList& row) const
{
    for (int c = 0; c < m_tpl.columns.size(); ++c)
        if (m_tpl.columns[c].format == ReportTemplate::Format::Amount) {
            const Currency amount = amountOf(row.at(m_fieldIndex[c]));
            for (Group& g : state.open)
                g.sums[c] = add(g.sums.value(c), amount);
            state.sums[c] = add(state.sums.value(c), amount);
        }
    for (Group& g : state.open)
        ++g.details;
}

// At least one group must be open; only the fields its template lists are read.
QHash<int, Currency> ReportBands::footerSums(const State& state) const
{
    QHash<int, Currency> sums;
    for (const QString& f : m_tpl.groups[state.open.size() - 1].sums)
        sums.insert(m_tpl.columnOf(f), state.open.last().sums.value(m_tpl.columnOf(f)));
    return sums;
}

// Each amount is a report sum of the named column or, when none is named, an amount from the info
// row.
QList<ReportBands::TotalLine> ReportBands::totals(const State& state) const
{
    QList<TotalLine> lines;
    for (const auto& t : m_tpl.totals) {
        TotalLine line{resolve(t.label, nullptr), {}};
        for (const ReportTemplate::TotalAmount& a : t.amounts)
            line.amounts.insert(m_tpl.columnOf(a.column),
                                a.sum.isEmpty() ? amountOf(m_data.info.value(a.info))
                                                : state.sums.value(m_tpl.columnOf(a.sum)));
        lines.append(line);
    }
    return lines;
}

} // namespace tavrel

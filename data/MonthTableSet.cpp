/*
 * Holds the fixed names of each month and finds a month by its exact long name or total field.
 * table() builds the twelve entries once, in calendar order, so array position 0 is January. of()
 * indexes that array by position, and the two lookups scan it and turn the found index i back into
 * MonthIndex(i + 1).
 */
#include "data/MonthTableSet.h"

#include <array>

namespace tavrel::MonthTableSet {

namespace {

MonthNames month(const char* shortName, const char* longName)
{
    const QString s = QString::fromLatin1(shortName);
    const QString l = QString::fromLatin1(longName);
    // From ("Mar", "March"): "March", "Mar Income", "Mar Expense", "Mar Memo", "Mar Total", "March
    // Totals", "March Memo", "March ".
    return {l,
            s + QStringLiteral(" Income"),
            s + QStringLiteral(" Expense"),
            s + QStringLiteral(" Memo"),
            s + QStringLiteral(" Total"),
            l + QStringLiteral(" Totals"),
            l + QStringLiteral(" Memo"),
            l + QStringLiteral(" ")};
}

// Built once, on first use; nothing else composes month names.
const std::array<MonthNames, 12>& table()
{
    static const std::array<MonthNames, 12> months = {
        month("Jan", "January"), month("Feb", "February"), month("Mar", "March"),
        month("Apr", "April"),   month("May", "May"),      month("Jun", "June"),
        month("Jul", "July"),    month("Aug", "August"),   month("Sep", "September"),
        month("Oct", "October"), month("Nov", "November"), month("Dec", "December"),
    };
    return months;
}

} // namespace

const MonthNames& of(MonthIndex m)
{
    // MonthIndex refuses values outside 1 to 12, so position() is always 0 to 11 and within the
    // array.
    return table()[std::size_t(m.position())];
}

std::optional<MonthIndex> byLongName(const QString& name)
{
    for (int i = 0; i < 12; ++i)
        if (table()[std::size_t(i)].longName == name)
            return MonthIndex(i + 1);
    return std::nullopt;
}

std::optional<MonthIndex> byTotalField(const QString& field)
{
    for (int i = 0; i < 12; ++i)
        if (table()[std::size_t(i)].totalField == field)
            return MonthIndex(i + 1);
    return std::nullopt;
}

} // namespace tavrel::MonthTableSet

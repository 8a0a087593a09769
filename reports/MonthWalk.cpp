/*
 * Turns the texts of the two month lists into the months a period covers, and into the period's
 * printed range.
 */
#include "reports/MonthWalk.h"

#include "data/MonthTableSet.h"

namespace tavrel::MonthWalk {

QList<MonthIndex> months(const QString& startText, const QString& endText)
{
    QList<MonthIndex> walk;
    // A start text that names no month begins at January.
    int m = MonthTableSet::byLongName(startText).value_or(MonthIndex(1)).value();
    for (;; ++m) {
        walk.append(MonthIndex(m));
        // Start "October" and end "March" give October, November and December.
        if (m == 12 || MonthTableSet::of(MonthIndex(m)).longName == endText)
            break;
    }
    return walk;
}

QString DateRange(const QString& startText, const QString& endText, const QString& taxYear)
{
    if (startText == endText)
        return startText + QStringLiteral(", ") + taxYear;
    return startText + QStringLiteral(" - ") + endText + QStringLiteral(", ") + taxYear;
}

} // namespace tavrel::MonthWalk

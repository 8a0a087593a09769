#pragma once

#include "data/MonthIndex.h"

#include <QList>
#include <QString>

namespace tavrel::MonthWalk {

// The months a period report covers, from the texts of the two month lists. The walk starts at
// the month named by `startText` (January when it names none) and stops after the month named
// by `endText` or after December, whichever comes first; so the start month is always covered,
// and an end that is earlier than the start, or names no month, runs through December.
QList<MonthIndex> months(const QString& startText, const QString& endText);

// The period as the reports print it: "March, 2022" for one month, "March - May, 2022" for a
// range. The caller has already replaced an empty end text by the start text.
QString DateRange(const QString& startText, const QString& endText, const QString& taxYear);

} // namespace tavrel::MonthWalk

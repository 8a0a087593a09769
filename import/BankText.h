#pragma once

#include "data/Currency.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace tavrel {

// How a statement writes its dates when the year does not come first.
enum class DateOrder
{
    Iso,          // 2004-03-01 (the year first is always understood)
    DayMonthYear, // 01.03.2004, 01/03/2004
    MonthDayYear, // 03/01/2004
};

// Amounts and dates as banks write them, read exactly: no amount passes through a floating-point
// number.
namespace BankText {

// An amount with `decimalMark` ('.' or ',') as its decimal mark. Accepted around the number: a
// sign before or after it, parentheses for a negative amount, currency signs and blanks;
// thousands separators (the other mark, a blank, an apostrophe) between groups of three digits.
// Up to four decimals. No value for anything else.
std::optional<Currency> amount(QStringView text, QChar decimalMark);
// A date in the given order: day, month and year separated by '.', '/' or '-'; a two-digit year
// is 2000 to 2069 or 1970 to 1999. The year first (2004-03-01, 20040301) is read in every order.
// A time after the date (" 00:00:00", "T12:00") is ignored. No value for anything else.
std::optional<QDate> date(QStringView text, DateOrder order);

// The decimal mark that most of `samples` use, judged by the digits after the last '.' or ',';
// '.' when nothing tells.
QChar likelyDecimalMark(const QList<QString>& samples);
// The order that every one of `samples` can be read in: a day above 12 tells the day from the
// month. When nothing tells, day first for '.' and '-' dates, month first for '/' dates.
DateOrder likelyDateOrder(const QList<QString>& samples);

// The text without outer blanks and with inner runs of blanks made single (in place when the
// text is not shared).
QString tidy(QString text);

} // namespace BankText
} // namespace tavrel

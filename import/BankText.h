#pragma once

#include "data/Currency.h"

#include <QByteArray>
#include <QByteArrayView>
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

// The character sets statement files are written in. UTF-16 files are turned into UTF-8 when
// they are read.
enum class TextEncoding
{
    Utf8,        // with or without a byte order mark
    Windows1252, // Latin-1 with "€", "—", "œ" ... in 0x80 to 0x9F
    Latin1,      // ISO-8859-1: 0x80 to 0x9F are control characters
};

// What the dates of a statement tell about their order: lines that only day first can read
// (a day above 12 first), that only month first can read, and that both can.
struct DateEvidence
{
    int dayFirstOnly = 0;
    int monthFirstOnly = 0;
    int either = 0;

    // Every date of the file fits both orders.
    bool ambiguous() const { return either > 0 && dayFirstOnly == 0 && monthFirstOnly == 0; }
};

// Amounts and dates as banks write them, read exactly: no amount passes through a floating-point
// number.
namespace BankText {

// An amount with `decimalMark` ('.' or ',') as its decimal mark. Accepted around the number: a
// sign before or after it, parentheses for a negative amount, currency signs and blanks;
// thousands separators (the other mark, a blank, an apostrophe) between groups of three digits;
// "CR" (money in) or "DR" (money out) after the number. Up to four decimals. No value for anything
// else.
std::optional<Currency> amount(QStringView text, QChar decimalMark);
// A date in the given order: day, month and year separated by '.', '/' or '-'; a two-digit year
// is 2000 to 2069 or 1970 to 1999. The year first (2004-03-01, 20040301) is read in every order.
// The year may follow an apostrophe ("1/2'24", "2024'01'02"). A month may be named, in English
// or in the language of the system (full or short: "04 Nov 2009", "Nov 4, 2009", "4. März 2009").
// A time after the date (" 00:00:00", "T12:00") is ignored. No value for anything else.
// `ordered`, when given, tells whether `order` decided the date (day and month in digits).
std::optional<QDate> date(QStringView text, DateOrder order, bool* ordered = nullptr);

// What the sign column of a statement says of a line: true for money out ("D", "DR", "S" for
// Soll, "Af", "Debit", "-"), false for money in ("C", "CR", "H" for Haben, "Bij", "Credit", "+");
// no value for anything else.
std::optional<bool> isDebitMark(QStringView text);

// The decimal mark that most of `samples` use, judged by the digits after the last '.' or ',';
// '.' when nothing tells.
QChar likelyDecimalMark(const QList<QString>& samples);
// The order that every one of `samples` can be read in: a day above 12 tells the day from the
// month. When nothing tells, the order of this computer's language (localDateOrder()).
DateOrder likelyDateOrder(const QList<QString>& samples);

// The dates' order that this computer's language writes (QLocale()): day first or month first.
DateOrder localDateOrder();
// Adds what `text`, read as `read` in `order` (`ordered` from date()), tells to `evidence`.
void noteDate(DateEvidence& evidence, QStringView text, DateOrder order,
              const std::optional<QDate>& read, bool ordered);

// `bytes` decoded; Windows-1252 as Latin-1 with its own characters in 0x80 to 0x9F.
QString decode(QByteArrayView bytes, TextEncoding encoding);
// UTF-8 when the bytes are UTF-8; otherwise Windows-1252 when any byte is in 0x80 to 0x9F (in
// Latin-1 those are control characters no text holds), and Latin-1 when none is.
TextEncoding likelyEncoding(QByteArrayView bytes);
// A file that begins with a UTF-16 byte order mark, as UTF-8 with its byte order mark; any other
// file as it is.
QByteArray withoutUtf16(const QByteArray& bytes);

// The text without outer blanks and with inner runs of blanks made single (in place when the
// text is not shared).
QString tidy(QString text);

} // namespace BankText
} // namespace tavrel

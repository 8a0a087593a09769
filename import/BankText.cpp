/*
 * Reads the amounts, dates, debit and credit marks and character sets of bank statement files
 * without any floating-point step. amount() strips currency signs and blanks with bare(), reads a
 * "CR"/"DR" suffix by calling itself on the number before it, and handles parentheses and signs.
 * It then builds the value from a whole part in digit groups and a fraction padded to four places.
 * date() reads up to three digit runs with takeDigits() and falls back to namedMonthDate(), which
 * looks words up in monthNamed()'s table. The likely*() functions and noteDate() judge a file's
 * decimal mark, date order and encoding from sample texts or bytes before those are read line by
 * line.
 */
#include "import/BankText.h"

#include <QLocale>
#include <QRegularExpression>
#include <QStringDecoder>

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

namespace tavrel::BankText {

using namespace Qt::StringLiterals;

namespace {

bool isBlank(QChar c)
{
    return c.isSpace() || c == QChar(0x00A0) || c == QChar(0x202F) || c == QChar(0x2009);
}

bool isMinus(QChar c)
{
    return c == u'-' || c == QChar(0x2212);
}

// The dollar is the one currency sign in ASCII; the others are looked up.
bool isCurrencySign(QChar c)
{
    // Outside ASCII the Unicode category decides, so signs such as "€" or "£" are stripped too.
    return c.unicode() < 0x80 ? c == u'$' : c.category() == QChar::Symbol_Currency;
}

// Strips blanks and currency signs (and a three-letter currency code) from both ends.
QStringView bare(QStringView t)
{
    auto trim = [](QStringView s) {
        while (!s.isEmpty() && (isBlank(s.front()) || isCurrencySign(s.front())))
            s = s.mid(1);
        while (!s.isEmpty() && (isBlank(s.back()) || isCurrencySign(s.back())))
            s.chop(1);
        return s;
    };
    t = trim(t);
    auto isCode = [](QStringView s) {
        return s.size() == 3 && s[0].isUpper() && s[1].isUpper() && s[2].isUpper();
    };
    // "EUR 12.50" loses its code, while "EURO12" keeps it because the fourth character is a
    // letter; the length above four keeps a bare "EUR" as it is.
    if (t.size() > 4 && isCode(t.left(3)) && !t[3].isLetter())
        t = trim(t.mid(3));
    // The same at the end: "12.50 USD" becomes "12.50".
    if (t.size() > 4 && isCode(t.right(3)) && !t[t.size() - 4].isLetter())
        t = trim(t.left(t.size() - 3));
    return t;
}

bool isGroupSeparator(QChar c, QChar decimalMark)
{
    // The decimal mark never groups: with ',' as the mark, "1.234,50" groups by '.' only.
    if (c == decimalMark)
        return false;
    return c == u'.' || c == u',' || c == u'\'' || c == QChar(0x2019) || isBlank(c);
}

struct DigitRun
{
    int value = 0;
    int length = 0;
};

// The digits at the start of `t`, nine at most (more make no date); `t` moves past them.
DigitRun takeDigits(QStringView& t)
{
    DigitRun run;
    for (; !t.isEmpty() && t.front() >= u'0' && t.front() <= u'9' && run.length < 9;
         t = t.sliced(1)) {
        run.value = run.value * 10 + (t.front().unicode() - u'0');
        ++run.length;
    }
    return run;
}

// The month a name stands for, 1 to 12, in English or the system's language, full or short
// ("Nov", "November", "nov.", "März"); 0 for any other word.
int monthNamed(QStringView word)
{
    // Each name is kept with its trailing dots removed, so "nov." and "nov" are one entry; words
    // handed in by namedMonthDate() never hold a dot.
    struct Names
    {
        std::vector<std::pair<QString, int>> names; // case-folded
        Names()
        {
            for (const QLocale& l : {QLocale(QLocale::English), QLocale::system()})
                for (int m = 1; m <= 12; ++m)
                    for (const QString& n :
                         {l.monthName(m, QLocale::LongFormat), l.monthName(m, QLocale::ShortFormat),
                          l.standaloneMonthName(m, QLocale::LongFormat),
                          l.standaloneMonthName(m, QLocale::ShortFormat)}) {
                        QString folded = n.toCaseFolded();
                        while (folded.endsWith(u'.'))
                            folded.chop(1);
                        if (!folded.isEmpty())
                            names.emplace_back(folded, m);
                    }
        }
    };
    // Built once, on the first call, from the system language of that moment; English entries come
    // first, so they win when a name is in both lists.
    static const Names all;
    const QString folded = word.toString().toCaseFolded();
    for (const auto& [name, month] : all.names)
        if (name == folded)
            return month;
    // "Sept" and other short forms of a few letters more than the usual three.
    if (folded.size() >= 3)
        for (const auto& [name, month] : all.names)
            if (name.size() > folded.size() && name.startsWith(folded) && name.size() >= 5)
                return month;
    return 0;
}

// A date with its month named: "04 Nov 2009", "4-Nov-09", "Nov 4, 2009", "4. März 2009",
// "2009-Nov-04"; a time after it is ignored. No order is needed: the name is the month.
std::optional<QDate> namedMonthDate(QStringView text)
{
    // Splits the text into at most four runs, each all letters or all digits, skipping the
    // separators between them; any other character, such as ':', ends the split.
    QList<QStringView> parts;
    qsizetype i = 0;
    while (i < text.size() && parts.size() < 4) {
        while (i < text.size() && (text[i].isSpace() || text[i] == u'.' || text[i] == u',' ||
                                   text[i] == u'-' || text[i] == u'/' || text[i] == u'\''))
            ++i;
        const qsizetype from = i;
        const bool letters = i < text.size() && text[i].isLetter();
        while (i < text.size() && (letters ? text[i].isLetter() : text[i].isDigit()))
            ++i;
        if (i == from)
            break;
        parts << text.mid(from, i - from);
    }
    // Anything after the third part must be a time ("10:12:33").
    if (parts.size() < 3 || (parts.size() == 4 && !(i < text.size() && text[i] == u':')))
        return std::nullopt;
    if (parts.size() == 3 && i < text.size())
        return std::nullopt;
    int month = 0, day = -1, year = -1;
    auto number = [](QStringView p) { return p.front().isDigit() ? p.toInt() : -1; };
    auto yearOf = [](QStringView p) {
        if (!p.front().isDigit())
            return -1;
        const int y = p.toInt();
        // A two-digit year pivots at 70: "69" is 2069 and "70" is 1970; other lengths give -1 and
        // fail below.
        return p.size() == 4 ? y : p.size() == 2 ? (y < 70 ? 2000 : 1900) + y : -1;
    };
    // With the month second, a four-digit first part means year-month-day, otherwise
    // day-month-year; with the month first, "Nov 4, 2009" reads day then year.
    if ((month = monthNamed(parts[1])) > 0) {
        if (parts[0].size() == 4) { // 2009-Nov-04
            year = yearOf(parts[0]);
            day = parts[2].size() <= 2 ? number(parts[2]) : -1;
        } else {
            day = parts[0].size() <= 2 ? number(parts[0]) : -1;
            year = yearOf(parts[2]);
        }
    } else if ((month = monthNamed(parts[0])) > 0) {
        day = parts[1].size() <= 2 ? number(parts[1]) : -1;
        year = yearOf(parts[2]);
    }
    const QDate d(year, month, day);
    // A QDate made from out-of-range parts is invalid, so day 31 in a 30-day month is refused
    // here.
    if (month == 0 || day < 0 || year < 0 || !d.isValid())
        return std::nullopt;
    return d;
}

} // namespace

std::optional<bool> isDebitMark(QStringView text)
{
    static const QStringList debits{u"d"_s,  u"dr"_s, u"debit"_s, u"debet"_s, u"s"_s,   u"soll"_s,
                                    u"af"_s, u"-"_s,  u"cargo"_s, u"débit"_s, u"out"_s, u"db"_s};
    static const QStringList credits{u"c"_s,   u"cr"_s, u"credit"_s, u"h"_s,      u"haben"_s,
                                     u"bij"_s, u"+"_s,  u"abono"_s,  u"crédit"_s, u"in"_s};
    // Folded and trimmed, so " DR ", "Dr" and "dr" all match the entry "dr".
    const QString t = text.trimmed().toString().toCaseFolded();
    if (debits.contains(t))
        return true;
    if (credits.contains(t))
        return false;
    return std::nullopt;
}

std::optional<Currency> amount(QStringView text, QChar decimalMark)
{
    QStringView t = bare(text);
    bool negative = false;
    // "12.50 CR", "12.50DR": the bank's own words for money in and out.
    if (t.size() > 2 && (t[t.size() - 1] == u'R' || t[t.size() - 1] == u'r')) {
        const QChar kind = t[t.size() - 2];
        if (kind == u'C' || kind == u'c' || kind == u'D' || kind == u'd') {
            const QStringView number = bare(t.left(t.size() - 2));
            if (!number.isEmpty() && number.back().isDigit()) {
                const auto value = amount(number, decimalMark);
                if (!value || value->stored() < 0)
                    return std::nullopt;
                return kind == u'D' || kind == u'd' ? value->checkedNegated() : value;
            }
        }
    }
    // "(1.234,50)" with ',' as the mark is negative, and the inner text is stripped again because
    // blanks and signs may sit inside the parentheses.
    if (t.size() >= 2 && t.front() == u'(' && t.back() == u')') {
        negative = true;
        t = bare(t.mid(1, t.size() - 2));
    }
    if (!t.isEmpty() && (isMinus(t.front()) || t.front() == u'+')) {
        // A minus inside parentheses cancels them: "(-5)" reads as 5. A sign is taken from the
        // front or the back, not both.
        negative = negative != isMinus(t.front());
        t = bare(t.mid(1));
    } else if (!t.isEmpty() && (isMinus(t.back()) || t.back() == u'+')) {
        negative = negative != isMinus(t.back());
        t = bare(t.left(t.size() - 1));
    }
    if (t.isEmpty())
        return std::nullopt;
    // Whole part: digit groups; a separator must be followed by exactly three digits. Read as
    // whole numbers, never through a floating-point number, with the 64-bit limit checked.
    constexpr qint64 Limit = std::numeric_limits<qint64>::max();
    qint64 whole = 0;
    qsizetype i = 0;
    int groupLength = 0, digits = 0;
    bool grouped = false;
    for (; i < t.size() && t[i] != decimalMark; ++i) {
        const QChar c = t[i];
        if (c >= u'0' && c <= u'9') {
            whole = whole * 10 + (c.unicode() - '0');
            // Checking at each digit keeps `whole` within the limit after the later multiplication
            // by Scale.
            if (whole > Limit / Currency::Scale)
                return std::nullopt;
            ++groupLength;
            ++digits;
        } else if (isGroupSeparator(c, decimalMark) && groupLength > 0 &&
                   (!grouped || groupLength == 3)) {
            grouped = true;
            groupLength = 0;
        } else {
            return std::nullopt;
        }
    }
    if (grouped && groupLength != 3)
        return std::nullopt;
    qint64 fraction = 0;
    int decimals = 0;
    if (i < t.size()) {
        for (++i; i < t.size(); ++i) {
            // A fifth decimal, or any non-digit after the mark, refuses the amount.
            if (t[i] < u'0' || t[i] > u'9' || ++decimals > 4)
                return std::nullopt;
            fraction = fraction * 10 + (t[i].unicode() - '0');
        }
        // Pads the fraction to four places: "1,5" with ',' gives 1 and a fraction of 5000.
        for (int d = decimals; d < 4; ++d)
            fraction *= 10;
    }
    // ".5" is accepted with no whole digits, but a lone mark is not.
    if (digits == 0 && decimals == 0)
        return std::nullopt;
    // The fraction may push the total over the limit even when `whole` alone fits.
    if (whole > (Limit - fraction) / Currency::Scale)
        return std::nullopt;
    const qint64 value = whole * Currency::Scale + fraction;
    return Currency::fromStored(negative ? -value : value);
}

std::optional<QDate> date(QStringView text, DateOrder order, bool* ordered)
{
    if (ordered)
        *ordered = false;
    QStringView t = text.trimmed();
    // Kept untrimmed of the time, so that a named month such as "04 Nov 2009" can be read from all
    // of it.
    const QStringView whole = t;
    // A time after the date is ignored: " 00:00:00", "T12:00".
    for (qsizetype i = 0; i < t.size(); ++i)
        if (t[i].isSpace() || t[i] == u'T') {
            t = t.left(i);
            break;
        }
    // Up to three runs of digits with one kind of separator between them.
    DigitRun runs[3];
    int n = 0;
    runs[0] = takeDigits(t);
    // Whatever follows the first run is the separator; the later runs must use the same one.
    const QChar separator = t.isEmpty() ? QChar() : t.front();
    const bool separated =
        separator == u'.' || separator == u'/' || separator == u'-' || separator == u'\'';
    // The year may follow an apostrophe whatever separates day and month: "1/2'24".
    while (separated && n < 2 && runs[n].length > 0 && !t.isEmpty() &&
           (t.front() == separator || (n == 1 && t.front() == u'\''))) {
        t = t.sliced(1);
        runs[++n] = takeDigits(t);
    }
    // Text left over, or a run longer than eight digits, cannot be a date in digits.
    if (!t.isEmpty() || runs[0].length > 8 || runs[1].length > 8 || runs[2].length > 8)
        return namedMonthDate(whole);
    const auto& [first, second, third] = runs;
    QDate d;
    // Eight digits alone are year, month and day: 20040301 is 1 March 2004.
    if (n == 0 && first.length == 8) {
        d = QDate(first.value / 10000, first.value / 100 % 100, first.value % 100);
    } else if (n == 2 && third.length > 0 && second.length <= 2) {
        // A four-digit first run is the year whatever `order` says.
        if (first.length == 4 && third.length <= 2) {
            d = QDate(first.value, second.value, third.value);
        } else if (first.length <= 2 && order != DateOrder::Iso) {
            const int year = third.length == 4   ? third.value
                             : third.length == 2 ? (third.value < 70 ? 2000 : 1900) + third.value
                                                 : -1;
            if (year < 0)
                return std::nullopt;
            d = order == DateOrder::DayMonthYear ? QDate(year, second.value, first.value)
                                                 : QDate(year, first.value, second.value);
            // `ordered` is set only when `order` chose between day and month, and it is cleared
            // again below if the date is invalid.
            if (ordered)
                *ordered = true;
        }
    }
    if (!d.isValid()) {
        const bool named =
            std::any_of(whole.begin(), whole.end(), [](QChar c) { return c.isLetter(); });
        if (ordered)
            *ordered = false;
        return named ? namedMonthDate(whole) : std::nullopt;
    }
    return d;
}

QChar likelyDecimalMark(const QList<QString>& samples)
{
    // Captures the last '.' or ',' and the digits after it, ignoring trailing non-digits:
    // "1.234,50 €" gives ',' and "50".
    static const QRegularExpression tail(QStringLiteral(R"(([.,])(\d+)\D*$)"));
    int point = 0, comma = 0;
    for (const QString& s : samples) {
        const auto m = tail.match(s);
        if (!m.hasMatch())
            continue;
        const bool isComma = m.captured(1) == QStringLiteral(",");
        const qsizetype decimals = m.capturedLength(2);
        // Three digits after a lone mark may be thousands, so "1,234" counts for neither;
        // "1.234,567" counts for ',' because the other mark is present.
        if (decimals == 3) {
            // "1,234" is a thousand; "1.234,5" was caught by its last mark already.
            if (s.contains(isComma ? u'.' : u','))
                ++(isComma ? comma : point);
            continue;
        }
        ++(isComma ? comma : point);
    }
    // A tie, or no sample at all, gives '.'.
    return comma > point ? u',' : u'.';
}

DateOrder likelyDateOrder(const QList<QString>& samples)
{
    bool dayFirstPossible = true, monthFirstPossible = true, any = false;
    for (const QString& s : samples) {
        const QString t = s.trimmed();
        if (t.isEmpty())
            continue;
        // Each sample is tried in all three orders; only those that a day-first or month-first
        // order can read, and that are not year-first, decide.
        const bool dmy = date(t, DateOrder::DayMonthYear).has_value();
        const bool mdy = date(t, DateOrder::MonthDayYear).has_value();
        const bool iso = date(t, DateOrder::Iso).has_value();
        // ISO dates tell nothing; a text that is no date in any order is a bad line's.
        if (iso || (!dmy && !mdy))
            continue;
        any = true;
        dayFirstPossible = dayFirstPossible && dmy;
        monthFirstPossible = monthFirstPossible && mdy;
    }
    if (!any)
        return DateOrder::Iso;
    // "13/01/2024" cannot be month first, so day first remains the only possible order.
    if (dayFirstPossible && !monthFirstPossible)
        return DateOrder::DayMonthYear;
    if (monthFirstPossible && !dayFirstPossible)
        return DateOrder::MonthDayYear;
    return localDateOrder();
}

DateOrder localDateOrder()
{
    const QString form = QLocale().dateFormat(QLocale::ShortFormat);
    // A short format such as "M/d/yy" has 'M' before 'd' and gives MonthDayYear; "dd.MM.yy" gives
    // DayMonthYear.
    const qsizetype day = form.indexOf(u'd'), month = form.indexOf(u'M');
    return month >= 0 && (day < 0 || month < day) ? DateOrder::MonthDayYear
                                                  : DateOrder::DayMonthYear;
}

void noteDate(DateEvidence& evidence, QStringView text, DateOrder order,
              const std::optional<QDate>& read, bool ordered)
{
    if (order == DateOrder::Iso)
        return;
    const bool dayFirst = order == DateOrder::DayMonthYear;
    if (read) {
        // A date read with its year first or its month named says nothing about the order.
        if (!ordered)
            return;
        // In day-first order "25/03/2024" reads only as 25 March, so it counts for day first;
        // "05/03/2024" fits either order.
        if (read->day() > 12)
            ++(dayFirst ? evidence.dayFirstOnly : evidence.monthFirstOnly);
        else
            ++evidence.either;
        return;
    }
    bool otherOrdered = false;
    // A date that failed in `order` but reads with digits in the other order counts for the other:
    // "03/25/2024" in day-first order counts for month first.
    if (date(text, dayFirst ? DateOrder::MonthDayYear : DateOrder::DayMonthYear, &otherOrdered) &&
        otherOrdered)
        ++(dayFirst ? evidence.monthFirstOnly : evidence.dayFirstOnly);
}

QString decode(QByteArrayView bytes, TextEncoding encoding)
{
    if (encoding == TextEncoding::Utf8)
        return QString::fromUtf8(bytes);
    // Latin-1 maps each byte to the code point of the same value, so only 0x80 to 0x9F need
    // remapping for Windows-1252.
    QString text = QString::fromLatin1(bytes);
    if (encoding == TextEncoding::Windows1252) {
        // 0x81, 0x8D, 0x8F, 0x90 and 0x9D are not used and stay as they are.
        static const char16_t high[32] = {
            0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
            0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
            0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
        for (QChar& c : text)
            if (c.unicode() >= 0x80 && c.unicode() <= 0x9F)
                c = QChar(high[c.unicode() - 0x80]);
    }
    return text;
}

TextEncoding likelyEncoding(QByteArrayView bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    (void)QString(utf8(bytes));
    if (!utf8.hasError())
        return TextEncoding::Utf8;
    return std::any_of(bytes.begin(), bytes.end(),
                       [](char c) { return uchar(c) >= 0x80 && uchar(c) <= 0x9F; })
               ? TextEncoding::Windows1252
               : TextEncoding::Latin1;
}

QByteArray withoutUtf16(const QByteArray& bytes)
{
    const bool little = bytes.startsWith("\xFF\xFE"), big = bytes.startsWith("\xFE\xFF");
    if (!little && !big)
        return bytes;
    QStringDecoder utf16(little ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE);
    // Decoding starts after the two-byte mark, and a UTF-8 byte order mark is put in front so that
    // the result is read as UTF-8.
    return QByteArray("\xEF\xBB\xBF") + QString(utf16(bytes.mid(2))).toUtf8();
}

QString tidy(QString text)
{
    // Most texts are tidy already: such a text is kept as it is, without a new string. It is
    // tidy when every blank in it is a single space between other characters.
    bool afterBlank = true; // at the start, as after a blank
    for (const QChar c : std::as_const(text)) {
        const bool blank = c.isSpace();
        // A tab or other non-space blank, or a second blank in a row, makes the text untidy.
        if (blank && (afterBlank || c != u' '))
            return std::move(text).simplified();
        afterBlank = blank;
    }
    // An empty text ends with `afterBlank` still true but is returned as it is.
    return afterBlank && !text.isEmpty() ? std::move(text).simplified() : text;
}

} // namespace tavrel::BankText

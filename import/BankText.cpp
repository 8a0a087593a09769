#include "import/BankText.h"

#include <QRegularExpression>

#include <limits>
#include <utility>

namespace tavrel::BankText {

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
    if (t.size() > 4 && isCode(t.left(3)) && !t[3].isLetter())
        t = trim(t.mid(3));
    if (t.size() > 4 && isCode(t.right(3)) && !t[t.size() - 4].isLetter())
        t = trim(t.left(t.size() - 3));
    return t;
}

bool isGroupSeparator(QChar c, QChar decimalMark)
{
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

} // namespace

std::optional<Currency> amount(QStringView text, QChar decimalMark)
{
    QStringView t = bare(text);
    bool negative = false;
    if (t.size() >= 2 && t.front() == u'(' && t.back() == u')') {
        negative = true;
        t = bare(t.mid(1, t.size() - 2));
    }
    if (!t.isEmpty() && (isMinus(t.front()) || t.front() == u'+')) {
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
            if (t[i] < u'0' || t[i] > u'9' || ++decimals > 4)
                return std::nullopt;
            fraction = fraction * 10 + (t[i].unicode() - '0');
        }
        for (int d = decimals; d < 4; ++d)
            fraction *= 10;
    }
    if (digits == 0 && decimals == 0)
        return std::nullopt;
    if (whole > (Limit - fraction) / Currency::Scale)
        return std::nullopt;
    const qint64 value = whole * Currency::Scale + fraction;
    return Currency::fromStored(negative ? -value : value);
}

std::optional<QDate> date(QStringView text, DateOrder order)
{
    QStringView t = text.trimmed();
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
    const QChar separator = t.isEmpty() ? QChar() : t.front();
    const bool separated = separator == u'.' || separator == u'/' || separator == u'-';
    while (separated && n < 2 && runs[n].length > 0 && !t.isEmpty() && t.front() == separator) {
        t = t.sliced(1);
        runs[++n] = takeDigits(t);
    }
    if (!t.isEmpty() || runs[0].length > 8 || runs[1].length > 8 || runs[2].length > 8)
        return std::nullopt;
    const auto& [first, second, third] = runs;
    QDate d;
    if (n == 0 && first.length == 8) {
        d = QDate(first.value / 10000, first.value / 100 % 100, first.value % 100);
    } else if (n == 2 && third.length > 0 && second.length <= 2) {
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
        }
    }
    if (!d.isValid())
        return std::nullopt;
    return d;
}

QChar likelyDecimalMark(const QList<QString>& samples)
{
    static const QRegularExpression tail(QStringLiteral(R"(([.,])(\d+)\D*$)"));
    int point = 0, comma = 0;
    for (const QString& s : samples) {
        const auto m = tail.match(s);
        if (!m.hasMatch())
            continue;
        const bool isComma = m.captured(1) == QStringLiteral(",");
        const qsizetype decimals = m.capturedLength(2);
        if (decimals == 3) {
            // "1,234" is a thousand; "1.234,5" was caught by its last mark already.
            if (s.contains(isComma ? u'.' : u','))
                ++(isComma ? comma : point);
            continue;
        }
        ++(isComma ? comma : point);
    }
    return comma > point ? u',' : u'.';
}

DateOrder likelyDateOrder(const QList<QString>& samples)
{
    bool dayFirstPossible = true, monthFirstPossible = true, any = false, slash = false;
    for (const QString& s : samples) {
        const QString t = s.trimmed();
        if (t.isEmpty())
            continue;
        const bool dmy = date(t, DateOrder::DayMonthYear).has_value();
        const bool mdy = date(t, DateOrder::MonthDayYear).has_value();
        const bool iso = date(t, DateOrder::Iso).has_value();
        // ISO dates tell nothing; a text that is no date in any order is a bad line's.
        if (iso || (!dmy && !mdy))
            continue;
        any = true;
        slash = slash || t.contains(u'/');
        dayFirstPossible = dayFirstPossible && dmy;
        monthFirstPossible = monthFirstPossible && mdy;
    }
    if (!any)
        return DateOrder::Iso;
    if (dayFirstPossible && !monthFirstPossible)
        return DateOrder::DayMonthYear;
    if (monthFirstPossible && !dayFirstPossible)
        return DateOrder::MonthDayYear;
    return slash ? DateOrder::MonthDayYear : DateOrder::DayMonthYear;
}

QString tidy(QString text)
{
    // Most texts are tidy already: such a text is kept as it is, without a new string. It is
    // tidy when every blank in it is a single space between other characters.
    bool afterBlank = true; // at the start, as after a blank
    for (const QChar c : std::as_const(text)) {
        const bool blank = c.isSpace();
        if (blank && (afterBlank || c != u' '))
            return std::move(text).simplified();
        afterBlank = blank;
    }
    return afterBlank && !text.isEmpty() ? std::move(text).simplified() : text;
}

} // namespace tavrel::BankText

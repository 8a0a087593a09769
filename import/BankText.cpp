#include "import/BankText.h"

#include <QRegularExpression>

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

// Strips blanks and currency signs (and a three-letter currency code) from both ends.
QStringView bare(QStringView t)
{
    auto trim = [](QStringView s) {
        while (!s.isEmpty() &&
               (isBlank(s.front()) || s.front().category() == QChar::Symbol_Currency))
            s = s.mid(1);
        while (!s.isEmpty() && (isBlank(s.back()) || s.back().category() == QChar::Symbol_Currency))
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
    // Whole part: digit groups; a separator must be followed by exactly three digits.
    QString digits;
    qsizetype i = 0;
    int groupLength = 0;
    bool grouped = false;
    for (; i < t.size() && t[i] != decimalMark; ++i) {
        const QChar c = t[i];
        if (c >= u'0' && c <= u'9') {
            digits += c;
            ++groupLength;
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
    QString fraction;
    if (i < t.size()) {
        for (++i; i < t.size(); ++i) {
            if (t[i] < u'0' || t[i] > u'9')
                return std::nullopt;
            fraction += t[i];
        }
        if (fraction.isEmpty() && digits.isEmpty())
            return std::nullopt;
    }
    if (digits.isEmpty() && fraction.isEmpty())
        return std::nullopt;
    QString plain = (negative ? QStringLiteral("-") : QString()) +
                    (digits.isEmpty() ? QStringLiteral("0") : digits);
    if (!fraction.isEmpty())
        plain += u'.' + fraction;
    return Currency::parse(plain);
}

std::optional<QDate> date(QStringView text, DateOrder order)
{
    static const QRegularExpression split(
        QStringLiteral(R"(^\s*(\d{1,4})([./-])\s*(\d{1,2})\2\s*(\d{1,4})(?:(?:\s+|T)\S.*)?\s*$)"));
    static const QRegularExpression compact(QStringLiteral(R"(^\s*(\d{4})(\d{2})(\d{2})\s*$)"));
    auto yearOf = [](QStringView digits) {
        const int y = digits.toInt();
        if (digits.size() == 4)
            return y;
        if (digits.size() == 2)
            return y < 70 ? 2000 + y : 1900 + y;
        return -1;
    };
    QDate d;
    if (const auto m = compact.match(text.toString()); m.hasMatch()) {
        d = QDate(m.capturedView(1).toInt(), m.capturedView(2).toInt(), m.capturedView(3).toInt());
    } else if (const auto m = split.match(text.toString()); m.hasMatch()) {
        const QStringView a = m.capturedView(1), b = m.capturedView(3), c = m.capturedView(4);
        if (a.size() == 4) {
            d = QDate(a.toInt(), b.toInt(), c.toInt());
        } else if (a.size() <= 2 && order != DateOrder::Iso) {
            const int year = yearOf(c);
            if (year < 0)
                return std::nullopt;
            d = order == DateOrder::DayMonthYear ? QDate(year, b.toInt(), a.toInt())
                                                 : QDate(year, a.toInt(), b.toInt());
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

QString tidy(QStringView text)
{
    return text.toString().simplified();
}

} // namespace tavrel::BankText

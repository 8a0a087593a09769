/*
 * Works out arithmetic typed into an amount field. Reader walks the text once by recursive
 * descent, sum over product over factor over number, so * and / bind tighter than + and -, and
 * every value is a 64-bit count of ten-thousandths checked against the limit at each step. The
 * first failure is kept in m_problem, and every level above then returns nullopt. EvaluateAmount
 * wraps that problem in a "cannot be worked out" sentence, or rounds the ten-thousandths to cents;
 * LooksLikeExpression lets callers decide whether to try this at all.
 */
#include "journal/AmountExpression.h"

#include <QLocale>
#include <QtNumeric>

#include <limits>

namespace tavrel {

namespace {

// Every value stays within the ledger's amounts (9e13 ten-thousandths), so a product that
// leaves 64 bits is beyond them anyway.
using Wide = qint64;

QString cannotWorkOut(const QString& text, const QString& why)
{
    return QStringLiteral("\"%1\" cannot be worked out: %2").arg(text.trimmed(), why);
}

// Rounds n / d half away from zero (d != 0).
Wide dividedRounded(Wide n, Wide d)
{
    const bool negative = (n < 0) != (d < 0);
    const Wide an = n < 0 ? -n : n;
    const Wide ad = d < 0 ? -d : d;
    Wide q = an / ad;
    // A remainder of at least half the divisor raises the magnitude: 7/2 gives q 3 with remainder
    // 1, 1*2 >= 2, so 4; -7/2 gives -4.
    if ((an % ad) * 2 >= ad)
        ++q;
    return negative ? -q : q;
}

// A recursive-descent reader over the text, in ten-thousandths. The first problem found stops it.
class Reader
{
public:
    Reader(const QString& text, Currency limit, const QLocale& locale)
        : m_text(text), m_limit(limit.stored()), m_point(locale.decimalPoint())
    {
    }

    std::optional<Wide> whole()
    {
        auto value = sum();
        skipBlanks();
        // A sum that parsed but left text unread, such as "5 5", is reported at the first unread
        // character.
        if (value && m_at < m_text.size())
            return fail(QStringLiteral("\"%1\" is not understood there. Use digits, + - * / and "
                                       "parentheses, for example 12.50+3*4.")
                            .arg(m_text.mid(m_at, 1)));
        return value;
    }
    const QString& problem() const { return m_problem; }

private:
    std::optional<Wide> fail(const QString& why)
    {
        // Only the first problem is kept, so outer levels failing afterwards cannot replace the
        // precise reason.
        if (m_problem.isEmpty())
            m_problem = why;
        return std::nullopt;
    }

    std::optional<Wide> checked(Wide value)
    {
        if (value > m_limit || value < -m_limit)
            return fail(QStringLiteral("a step of it goes beyond the amounts the ledger takes."));
        return value;
    }

    void skipBlanks()
    {
        while (m_at < m_text.size() && m_text[m_at].isSpace())
            ++m_at;
    }

    bool take(QChar c)
    {
        skipBlanks();
        if (m_at < m_text.size() && m_text[m_at] == c) {
            ++m_at;
            return true;
        }
        return false;
    }

    std::optional<Wide> sum()
    {
        auto left = product();
        while (left) {
            if (take(u'+')) {
                auto right = product();
                if (!right)
                    return std::nullopt;
                left = checked(*left + *right);
            } else if (take(u'-') || take(QChar(0x2212))) {
                auto right = product();
                if (!right)
                    return std::nullopt;
                left = checked(*left - *right);
            } else
                break;
        }
        return left;
    }

    std::optional<Wide> product()
    {
        auto left = factor();
        while (left) {
            if (take(u'*') || take(QChar(0x00D7))) {
                auto right = factor();
                if (!right)
                    return std::nullopt;
                Wide product = 0;
                // Two ten-thousandth values multiply into hundred-millionths, so the product is
                // divided back by Scale: 3*4 is 30000*40000 = 1200000000, then 120000, that is 12.
                // The lowest 64-bit value is refused because dividedRounded negates its numerator.
                if (qMulOverflow(*left, *right, &product) ||
                    product == std::numeric_limits<Wide>::min())
                    return fail(QStringLiteral("a step of it goes beyond the amounts the ledger "
                                               "takes."));
                left = checked(dividedRounded(product, Currency::Scale));
            } else if (take(u'/') || take(QChar(0x00F7))) {
                auto right = factor();
                if (!right)
                    return std::nullopt;
                if (*right == 0)
                    return fail(QStringLiteral("it divides by zero."));
                // The dividend is scaled up first so the quotient stays in ten-thousandths: 100/3
                // is 1000000*10000 / 30000, about 333333.3, rounded to 333333, that is 33.3333.
                left = checked(dividedRounded(*left * Currency::Scale, *right));
            } else
                break;
        }
        return left;
    }

    std::optional<Wide> factor()
    {
        // Unary signs recurse, so "--5" is 5 and "-(2+3)" is -5.
        if (take(u'-') || take(QChar(0x2212))) {
            auto value = factor();
            return value ? std::optional<Wide>(-*value) : std::nullopt;
        }
        if (take(u'+'))
            return factor();
        if (take(u'(')) {
            auto value = sum();
            // A failure inside the parentheses is returned as it is; the unclosed-parenthesis
            // message is given only when the inner sum succeeded.
            if (value && !take(u')'))
                return fail(QStringLiteral("a parenthesis is not closed."));
            return value;
        }
        return number();
    }

    std::optional<Wide> number()
    {
        skipBlanks();
        Wide whole = 0;
        Wide fraction = 0;
        int decimals = 0;
        bool digits = false;
        bool point = false;
        while (m_at < m_text.size()) {
            const QChar c = m_text[m_at];
            if (c >= u'0' && c <= u'9') {
                digits = true;
                if (point) {
                    // As a single amount: kept to the cent, so a third decimal is refused,
                    // not rounded away without a word.
                    if (++decimals > 2)
                        return fail(QStringLiteral("an amount in it has more than two "
                                                   "decimals. Amounts are kept to the cent."));
                    fraction = fraction * 10 + (c.unicode() - u'0');
                } else {
                    // The whole part is checked against the limit after each digit, so it stops
                    // long before 64 bits overflow; the final checked() judges it in
                    // ten-thousandths.
                    whole = whole * 10 + (c.unicode() - u'0');
                    if (whole > m_limit)
                        return fail(QStringLiteral("an amount in it is beyond the amounts the "
                                                   "ledger takes."));
                }
                ++m_at;
            } else if (!point && (c == u'.' || QStringView(m_text).mid(m_at).startsWith(m_point))) {
                point = true;
                m_at += c == u'.' ? 1 : m_point.size();
            } else
                break;
        }
        // A point alone, with no digit before or after it, is no number either.
        if (!digits) {
            if (m_at >= m_text.size())
                return fail(QStringLiteral("it ends where an amount should follow."));
            return fail(QStringLiteral("\"%1\" is not understood there. Use digits, + - * / and "
                                       "parentheses, for example 12.50+3*4.")
                            .arg(m_text.mid(m_at, 1)));
        }
        // The fraction is padded to four places: "12.5" has fraction 5 with one decimal, so 5000,
        // giving 12*10000 + 5000 = 125000.
        while (decimals++ < 4)
            fraction *= 10;
        return checked(whole * Currency::Scale + fraction);
    }

    const QString m_text;
    const Wide m_limit;
    const QString m_point;
    qsizetype m_at = 0;
    QString m_problem;
};

} // namespace

bool LooksLikeExpression(const QString& text)
{
    const QString t = text.trimmed();
    for (qsizetype i = 0; i < t.size(); ++i) {
        const QChar c = t[i];
        if (c == u'(' || c == u')' || c == u'*' || c == u'/' || c == QChar(0x00D7) ||
            c == QChar(0x00F7))
            return true;
        // A sign in the first place is only the amount's sign: "-5" is one amount, while "5-3" is
        // a sum.
        if (i > 0 && (c == u'+' || c == u'-' || c == QChar(0x2212)))
            return true;
    }
    return false;
}

ExpressionResult EvaluateAmount(const QString& text, Currency limit, const QLocale& locale)
{
    Reader reader(text, limit, locale);
    const auto value = reader.whole();
    if (!value)
        return {std::nullopt, cannotWorkOut(text, reader.problem())};
    // Scale / 100 ten-thousandths make one cent: 333333 divided by 100 is 3333.33, rounded to 3333
    // cents, that is 33.33.
    const Wide cents = dividedRounded(*value, Currency::Scale / 100);
    return {Currency::fromCents(static_cast<std::int64_t>(cents)), {}};
}

} // namespace tavrel

/*
 * Implements Currency's exact money arithmetic, text parsing and formatting over one signed 64-bit
 * count of ten-thousandths. parse builds that count digit by digit. toString and toDisplayString
 * round it to whole cents before printing. Each operation that could leave 64 bits either throws
 * std::overflow_error (operators, fromCents) or returns an empty optional (parse, checkedAdd,
 * checkedNegated).
 */
#include "data/Currency.h"

#include <limits>
#include <stdexcept>

namespace tavrel {

namespace {

// Backs operator+. __builtin_add_overflow writes the wrapped sum and returns true on overflow, so
// the wrapped value is never returned.
std::int64_t addOrThrow(std::int64_t a, std::int64_t b)
{
    std::int64_t out = 0;
    if (__builtin_add_overflow(a, b, &out))
        throw std::overflow_error("currency amount out of range");
    return out;
}

} // namespace

Currency Currency::fromCents(std::int64_t cents)
{
    std::int64_t out = 0;
    // Scale / 100 is 100 stored units per cent, so fromCents(1234) stores 123400.
    if (__builtin_mul_overflow(cents, Scale / 100, &out))
        throw std::overflow_error("currency amount out of range");
    return fromStored(out);
}

std::optional<Currency> Currency::parse(QStringView text)
{
    text = text.trimmed();
    bool negative = false;
    if (!text.isEmpty() && (text.front() == u'-' || text.front() == u'+')) {
        negative = text.front() == u'-';
        text = text.mid(1);
    }
    const auto point = text.indexOf(u'.');
    const QStringView whole = point < 0 ? text : text.left(point);
    const QStringView fraction = point < 0 ? QStringView() : text.mid(point + 1);
    // This refuses "", "-" and "." and any fraction longer than four digits. "5." (empty fraction)
    // and ".5" (empty whole) are accepted.
    if ((whole.isEmpty() && fraction.isEmpty()) || fraction.size() > 4)
        return std::nullopt;

    // Accumulate as a negative number so that the most negative value parses too.
    std::int64_t value = 0;
    // Each digit does value = value * 10 - digit, checked at both steps. For "12.34" the whole
    // part gives -12, the fraction gives -1234, and the padding loop below gives -123400, which is
    // flipped to 123400.
    auto addDigit = [&value](QChar c) {
        if (c < u'0' || c > u'9')
            return false;
        return !__builtin_mul_overflow(value, 10, &value) &&
               !__builtin_sub_overflow(value, c.unicode() - u'0', &value);
    };
    for (QChar c : whole)
        if (!addDigit(c))
            return std::nullopt;
    for (QChar c : fraction)
        if (!addDigit(c))
            return std::nullopt;
    // This pads to exactly four decimals: ".5" becomes -5000 here.
    for (auto i = fraction.size(); i < 4; ++i)
        if (__builtin_mul_overflow(value, 10, &value))
            return std::nullopt;
    if (!negative) {
        // The most negative stored value has no positive counterpart, so it parses only with a
        // leading minus.
        if (value == std::numeric_limits<std::int64_t>::min())
            return std::nullopt;
        value = -value;
    }
    return fromStored(value);
}

QString Currency::toString() const
{
    // Work on the magnitude as unsigned so that the most negative value needs no special case.
    const bool negative = m_value < 0;
    // Subtracting from zero in unsigned arithmetic is defined for every value, the most negative
    // included. Adding 50 cannot overflow, since the magnitude is at most 2^63.
    const std::uint64_t magnitude =
        negative ? std::uint64_t(0) - std::uint64_t(m_value) : std::uint64_t(m_value);
    // Rounds to cents half away from zero. A magnitude of 12345 gives (12345 + 50) / 100 = 123
    // cents ("1.23"); 12350 gives 124 ("1.24").
    const std::uint64_t cents = (magnitude + 50) / 100;
    QString digits = QString::number(cents % 100);
    if (digits.size() < 2)
        digits.prepend(u'0');
    const QString whole = QString::number(cents / 100);
    // A value that rounds to zero cents prints no minus. Stored -49 gives "0.00", not "-0.00".
    return (negative && cents != 0 ? QStringLiteral("-") : QString()) + whole + u'.' + digits;
}

QString Currency::toDisplayString(const QLocale& locale) const
{
    const bool negative = m_value < 0;
    const std::uint64_t magnitude =
        negative ? std::uint64_t(0) - std::uint64_t(m_value) : std::uint64_t(m_value);
    const std::uint64_t cents = (magnitude + 50) / 100;
    QLocale grouped = locale;
    // Clearing OmitGroupSeparator forces grouping even for locales that omit it by default.
    grouped.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
    QString fraction = grouped.toString(qulonglong(cents % 100));
    // A single-digit cent count is padded with the locale's zero. The size is compared against
    // twice the zero digit's size because that digit may take more than one UTF-16 unit.
    if (fraction.size() < 2 * locale.zeroDigit().size())
        fraction.prepend(locale.zeroDigit());
    return (negative && cents != 0 ? locale.negativeSign() : QString()) +
           grouped.toString(qulonglong(cents / 100)) + locale.decimalPoint() + fraction;
}

Currency Currency::operator+(Currency other) const
{
    return fromStored(addOrThrow(m_value, other.m_value));
}

Currency Currency::operator-(Currency other) const
{
    std::int64_t out = 0;
    if (__builtin_sub_overflow(m_value, other.m_value, &out))
        throw std::overflow_error("currency amount out of range");
    return fromStored(out);
}

std::optional<Currency> Currency::checkedAdd(Currency a, Currency b)
{
    std::int64_t out = 0;
    if (__builtin_add_overflow(a.m_value, b.m_value, &out))
        return std::nullopt;
    return fromStored(out);
}

std::optional<Currency> Currency::checkedNegated() const
{
    // Negation of the most negative value is refused rather than left to overflow.
    if (m_value == std::numeric_limits<std::int64_t>::min())
        return std::nullopt;
    return fromStored(-m_value);
}

Currency Currency::operator-() const
{
    // Negating as zero minus the value routes the one unrepresentable case through operator-,
    // which throws.
    return Currency() - *this;
}

} // namespace tavrel

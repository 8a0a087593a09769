#pragma once

#include <QLocale>
#include <QMetaType>
#include <QString>

#include <compare>
#include <cstdint>
#include <optional>

namespace tavrel {

// A money amount: a signed count of ten-thousandths, so that sums are exact to the cent and
// beyond. Shown with two decimals. Arithmetic that would leave 64 bits throws
// std::overflow_error instead of wrapping.
class Currency
{
public:
    static constexpr std::int64_t Scale = 10000;

    constexpr Currency() = default;
    static constexpr Currency fromStored(std::int64_t tenThousandths)
    {
        Currency c;
        c.m_value = tenThousandths;
        return c;
    }
    static Currency fromCents(std::int64_t cents);

    // Accepts an optional sign, digits, and an optional point with up to four decimals
    // ("12.34", "-25", "0.0001", ".5"). Blanks around the text are allowed; anything else,
    // more than four decimals, or a value beyond 64 bits gives no value.
    static std::optional<Currency> parse(QStringView text);

    constexpr std::int64_t stored() const { return m_value; }
    constexpr bool isZero() const { return m_value == 0; }

    // Two decimals, rounded half away from zero; no grouping, '.' as the point.
    QString toString() const;
    // As people read amounts on screen: two decimals, rounded as above, with the locale's
    // decimal point, minus sign and digit grouping ("1,234.50"). Grouping is shown even where
    // the locale leaves it off by default (the C locale), since amounts run to billions.
    QString toDisplayString(const QLocale& locale = QLocale()) const;

    // Sums and negation without an exception: no value when the result would leave 64 bits.
    static std::optional<Currency> checkedAdd(Currency a, Currency b);
    std::optional<Currency> checkedNegated() const;

    Currency operator+(Currency other) const;
    Currency operator-(Currency other) const;
    Currency operator-() const;
    Currency& operator+=(Currency other) { return *this = *this + other; }
    Currency& operator-=(Currency other) { return *this = *this - other; }

    constexpr auto operator<=>(const Currency&) const = default;

private:
    std::int64_t m_value = 0;
};

} // namespace tavrel

Q_DECLARE_METATYPE(tavrel::Currency)

#pragma once

#include <optional>
#include <stdexcept>

namespace tavrel {

// A month of the tax year, 1 (January) to 12 (December). The month list and the settings
// field "Last Month Used" count from 0; position() and fromPosition() convert.
class MonthIndex
{
public:
    constexpr explicit MonthIndex(int value) : m_value(value)
    {
        if (value < 1 || value > 12)
            throw std::out_of_range("month index must be 1 to 12");
    }
    static constexpr std::optional<MonthIndex> fromPosition(int position)
    {
        if (position < 0 || position > 11)
            return std::nullopt;
        return MonthIndex(position + 1);
    }

    constexpr int value() const { return m_value; }
    constexpr int position() const { return m_value - 1; }
    constexpr bool operator==(const MonthIndex&) const = default;

private:
    int m_value;
};

} // namespace tavrel

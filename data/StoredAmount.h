#pragma once

#include "data/Currency.h"

#include <QString>
#include <QVariant>

namespace tavrel {

// The one rule by which every reader takes the value of a currency field. Tavrel stores an amount
// as an INTEGER count of ten-thousandths, or leaves the field without a value. Anything else (a
// REAL such as 12.34 or a text left by another program) is damaged: whether 12.34 meant units or
// ten-thousandths cannot be known, so no reader guesses. The grids show such a value as damaged;
// totals, deleting and reports refuse it with a message that says where it is.
class StoredAmount
{
public:
    enum class State
    {
        Empty,
        Valid,
        Damaged
    };

    // `raw` as the engine gives it: qint64, double, QString or QByteArray; invalid for no value.
    static StoredAmount read(const QVariant& raw);

    State state() const { return m_state; }
    bool isDamaged() const { return m_state == State::Damaged; }
    // The amount; zero for no value and for a damaged value.
    Currency amount() const { return m_amount; }
    // What a grid shows: nothing, the amount with two decimals, or the damaged value marked so.
    QString shown() const;
    // The stored value as text, for messages about a damaged value.
    QString rawText() const { return m_raw; }

    // The same rule in SQL: true for a row whose field (quoted) holds a damaged value.
    static QString damagedCondition(const QString& quotedField);
    // "The amount <where> is damaged: ..." for a message that says where the value is.
    static QString damagedMessage(const QString& where, const QString& rawText);

private:
    State m_state = State::Empty;
    Currency m_amount;
    QString m_raw;
};

} // namespace tavrel

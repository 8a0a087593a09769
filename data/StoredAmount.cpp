/*
 * Applies the stored-amount rule. read() sorts a raw engine value into empty, valid or damaged,
 * and shown() renders each state for a grid. damagedCondition() states the same integer-or-null
 * test in SQL, so queries and readers agree.
 */
#include "data/StoredAmount.h"

namespace tavrel {

StoredAmount StoredAmount::read(const QVariant& raw)
{
    StoredAmount a;
    if (!raw.isValid() || raw.isNull())
        return a;
    // Only a qint64 counts as an amount. A double 12.34 falls through to Damaged with raw text
    // "12.34", which shown() gives as "damaged: 12.34".
    if (raw.metaType().id() == QMetaType::LongLong) {
        a.m_state = State::Valid;
        a.m_amount = Currency::fromStored(raw.toLongLong());
        return a;
    }
    a.m_state = State::Damaged;
    a.m_raw = raw.toString();
    return a;
}

QString StoredAmount::shown() const
{
    switch (m_state) {
    case State::Empty:
        return {};
    case State::Valid:
        return m_amount.toDisplayString();
    case State::Damaged:
        return QStringLiteral("damaged: ") + m_raw;
    }
    return {};
}

QString StoredAmount::damagedCondition(const QString& quotedField)
{
    return QStringLiteral("typeof(") + quotedField + QStringLiteral(") NOT IN ('integer', 'null')");
}

QString StoredAmount::damagedMessage(const QString& where, const QString& rawText)
{
    return QStringLiteral("The amount %1 is damaged: \"%2\" is not an amount Tavrel stored, "
                          "so it is neither shown nor counted. Nothing was changed. Correct "
                          "the value with the program that wrote it, or restore a backup.")
        .arg(where, rawText);
}

} // namespace tavrel

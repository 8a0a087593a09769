/*
 * Looks up account names in the chart and sorts an account field's text for a journal kind.
 * LookUpAccount checks in a fixed order (blank, not a number or outside the kind's range, absent
 * from the chart, named with blanks only) and returns the first case that applies, with its
 * message and icon; only a Found result carries the name.
 */
#include "journal/AccountLookup.h"

#include "data/Recordset.h"
#include "data/Schema.h"
#include "journal/JournalSide.h"

namespace tavrel {

namespace Chart = Schema::Chart;

std::optional<QString> ChartAccountName(Recordset& accounts, int number)
{
    // The number index is set on every call, as the recordset may stand on another index; Seek
    // with "=" asks for an exact match, and NoMatch tells an absent account.
    accounts.SetIndex(Chart::AccountNumberIndex);
    accounts.Seek(QStringLiteral("="), number);
    if (accounts.NoMatch())
        return std::nullopt;
    return accounts.Text(Chart::AccountName);
}

AccountLookupResult LookUpAccount(JournalKind kind, const QString& text, Recordset& accounts)
{
    const JournalSide& side = sideOf(kind);
    if (text.isEmpty())
        return {AccountLookupResult::Blank,
                0,
                {},
                QStringLiteral("Account number required."),
                MsgIcon::Information};
    bool ok = false;
    const int number = text.toInt(&ok);
    // Text that is no integer, such as "12a", gets the same range message as a number the kind's
    // side refuses, with the number left at 0.
    if (!ok || !side.accepts(number))
        return {AccountLookupResult::OutOfRange, 0, {}, side.rangeMessage, MsgIcon::Information};
    const std::optional<QString> name = ChartAccountName(accounts, number);
    if (!name)
        return {AccountLookupResult::NotFound,
                number,
                {},
                QStringLiteral("Account number not found!"),
                MsgIcon::Exclamation};
    // A name of blanks only counts as unnamed; the message quotes the field's text as typed.
    if (name->trimmed().isEmpty())
        return {AccountLookupResult::Unnamed,
                number,
                {},
                QStringLiteral("An account name must be assigned to #") + text +
                    QStringLiteral(" before you can use this account."),
                MsgIcon::Information};
    return {AccountLookupResult::Found, number, *name, {}, MsgIcon::Information};
}

} // namespace tavrel

#include "journal/AccountLookup.h"

#include "data/Recordset.h"
#include "journal/JournalSide.h"

namespace tavrel {

AccountLookupResult LookUpAccount(JournalKind kind, const QString& text, Recordset& accounts)
{
    if (text.isEmpty())
        return {AccountLookupResult::Blank, {}};
    bool ok = false;
    const int number = text.toInt(&ok);
    if (!ok || !sideOf(kind).accepts(number))
        return {AccountLookupResult::OutOfRange, {}};
    accounts.SetIndex(QStringLiteral("Account Number"));
    accounts.Seek(QStringLiteral("="), number);
    if (accounts.NoMatch())
        return {AccountLookupResult::NotFound, {}};
    const QString name = accounts.Text(QStringLiteral("Account Name"));
    if (name.trimmed().isEmpty())
        return {AccountLookupResult::Unnamed, {}};
    return {AccountLookupResult::Found, name};
}

} // namespace tavrel

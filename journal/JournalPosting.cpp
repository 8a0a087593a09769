#include "journal/JournalPosting.h"

#include "data/DataConnection.h"
#include "data/Database.h"
#include "data/EngineError.h"
#include "data/MonthTableSet.h"
#include "data/Recordset.h"
#include "data/Statement.h"
#include "data/TransactionGuard.h"
#include "journal/AccountLookup.h"
#include "journal/JournalSide.h"
#include "journal/MonthDayLimit.h"

namespace tavrel {

namespace {

const QString AccountNumber = QStringLiteral("Account Number");

// Both connections must reach the same file for the entry and the totals to share a transaction.
Database& ledgerOf(DataConnection& accounts, DataConnection& journal)
{
    Database& db = journal.recordset().database();
    if (&accounts.recordset().database() != &db)
        throw EngineError(EngineError::InvalidArgument,
                          QStringLiteral("The chart of accounts and the month's entries are "
                                         "not in the same ledger file."));
    return db;
}

// "account 75 (Sales)", for messages about the account the accounts connection stands on.
QString accountNamed(const Recordset& accounts)
{
    const QString name = accounts.Text(QStringLiteral("Account Name")).trimmed();
    const QString number = accounts.Text(AccountNumber);
    return name.isEmpty() ? QStringLiteral("account %1").arg(number)
                          : QStringLiteral("account %1 (%2)").arg(number, name);
}

[[noreturn]] void refuseOutOfRange(const Recordset& accounts, Currency amount, bool takingOff)
{
    throw EngineError(EngineError::AmountOutOfRange,
                      QStringLiteral("The amount %1 cannot be %2 %3: its totals would go beyond "
                                     "the largest amount that can be kept. Nothing was changed.")
                          .arg(amount.toString(),
                               takingOff ? QStringLiteral("taken off") : QStringLiteral("added to"),
                               accountNamed(accounts)));
}

} // namespace

JournalPosting::JournalPosting(JournalKind kind, DataConnection& accounts, DataConnection& journal)
    : m_kind(kind), m_accounts(accounts), m_journal(journal)
{
}

QString JournalPosting::noMonthMessage()
{
    return QStringLiteral("No month is selected. Choose a month in the month list first.");
}

QString JournalPosting::dayRangeMessage(MonthIndex month)
{
    return QStringLiteral("Day must be between 1 and %1").arg(MonthDayLimit(month));
}

std::variant<EntryProblem, QString> JournalPosting::Check(const JournalEntry& entry,
                                                          std::optional<MonthIndex> month,
                                                          const QString& amountProblem)
{
    const JournalSide& side = sideOf(m_kind);
    if (!month)
        return EntryProblem{noMonthMessage(), MsgIcon::Information, EntryField::None};
    if (entry.description.isEmpty())
        return EntryProblem{side.descriptionMessage, MsgIcon::Information, EntryField::Description};
    if (entry.account.isEmpty())
        return EntryProblem{QStringLiteral("Account number required."), MsgIcon::Information,
                            EntryField::Account};
    const AccountLookupResult found = LookUpAccount(m_kind, entry.account, m_accounts.recordset());
    switch (found.kind) {
    case AccountLookupResult::Blank:
    case AccountLookupResult::OutOfRange:
        return EntryProblem{side.rangeMessage, MsgIcon::Information, EntryField::Account};
    case AccountLookupResult::NotFound:
        return EntryProblem{QStringLiteral("Account number not found!"), MsgIcon::Exclamation,
                            EntryField::Account};
    case AccountLookupResult::Unnamed:
        return EntryProblem{QStringLiteral("An account name must be assigned to #") +
                                entry.account + QStringLiteral(" before you can use this account."),
                            MsgIcon::Information, EntryField::Account};
    case AccountLookupResult::Found:
        break;
    }
    if (!amountProblem.isEmpty())
        return EntryProblem{amountProblem, MsgIcon::Information, EntryField::Amount};
    if (entry.amount.isZero())
        return EntryProblem{side.zeroAmountMessage, MsgIcon::Information, EntryField::Amount};
    if (entry.day < 1 || entry.day > MonthDayLimit(*month))
        return EntryProblem{dayRangeMessage(*month), MsgIcon::None, EntryField::Day};
    return found.name;
}

void JournalPosting::Post(const JournalEntry& entry, MonthIndex month, QDate today)
{
    const JournalSide& side = sideOf(m_kind);
    Recordset& accounts = m_accounts.recordset();
    Recordset& journal = m_journal.recordset();
    {
        TransactionGuard tx(ledgerOf(m_accounts, m_journal));
        journal.AddNew();
        try {
            journal.SetValue(QStringLiteral("Day"), entry.day);
            journal.SetValue(side.descriptionField, entry.description);
            journal.SetValue(AccountNumber, entry.account.toInt());
            if (side.hasReference())
                journal.SetValue(side.referenceField, entry.reference);
            journal.SetValue(side.amountField, QVariant::fromValue(entry.amount));
            journal.SetValue(QStringLiteral("Post Date"), today);
            journal.Update();
        } catch (...) {
            journal.CancelUpdate();
            throw;
        }
        ApplyToAccountTotals(accounts, entry.amount, month);
        tx.commit();
    }
}

std::optional<ShownEntry> JournalPosting::Shown(qint64 rowid)
{
    if (!m_journal.isOpen())
        m_journal.Refresh();
    Database& db = *m_journal.database();
    Statement& st = db.prepared(
        QStringLiteral("SELECT ") + sideOf(m_kind).gridFieldList() + QStringLiteral(" FROM ") +
        Database::quoted(m_journal.RecordSource()) + QStringLiteral(" WHERE rowid = ?1"));
    st.bind({rowid});
    std::optional<ShownEntry> shown;
    try {
        if (st.step()) {
            shown = ShownEntry{rowid, {}};
            for (int c = 0; c < st.columnCount(); ++c)
                shown->values << st.column(c);
        }
    } catch (...) {
        st.reset();
        throw;
    }
    st.reset();
    return shown;
}

DeleteOutcome JournalPosting::Delete(const ShownEntry& shown, MonthIndex month)
{
    const JournalSide& side = sideOf(m_kind);
    Recordset& accounts = m_accounts.recordset();
    Recordset& journal = m_journal.recordset();
    TransactionGuard tx(ledgerOf(m_accounts, m_journal));
    // Read inside the transaction: what is compared and taken off is what is stored now.
    const auto stored = Shown(shown.rowid);
    if (!stored || stored->values != shown.values || !journal.MoveTo(shown.rowid))
        return DeleteOutcome::ChangedElsewhere;
    const QVariant account = journal.Value(AccountNumber);
    const Currency amount = journal.Amount(side.amountField);
    accounts.SetIndex(AccountNumber);
    accounts.Seek(QStringLiteral("="), account);
    if (!account.isValid() || accounts.NoMatch())
        return DeleteOutcome::NoAccount;
    // The most negative amount has no positive twin.
    const std::optional<Currency> negated = amount.checkedNegated();
    if (!negated)
        refuseOutOfRange(accounts, amount, true);
    try {
        ApplyToAccountTotals(accounts, *negated, month);
    } catch (const EngineError& e) {
        if (e.kind() == EngineError::AmountOutOfRange)
            refuseOutOfRange(accounts, amount, true);
        throw;
    }
    journal.Delete();
    tx.commit();
    return DeleteOutcome::Deleted;
}

void JournalPosting::ApplyToAccountTotals(Recordset& accounts, Currency amount, MonthIndex month)
{
    try {
        accounts.AddToFields(
            {QStringLiteral("Year-To-Date Total"), MonthTableSet::of(month).totalField}, amount);
    } catch (const EngineError& e) {
        if (e.kind() == EngineError::AmountOutOfRange)
            refuseOutOfRange(accounts, amount, false);
        if (e.kind() == EngineError::DamagedAmount)
            throw EngineError(e.kind(), e.number(),
                              QStringLiteral("The totals of %1 cannot be changed. %2")
                                  .arg(accountNamed(accounts), e.description()));
        throw;
    }
}

} // namespace tavrel

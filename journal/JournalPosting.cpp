/*
 * Checks, posts and deletes journal entries of one kind against the chart of accounts. LookUp
 * resolves an account field through AccountName, and Check runs every check in a fixed order and
 * turns an entry into a CheckedEntry. Post writes that entry and moves the account's totals inside
 * one transaction on the shared ledger. Delete rereads the row inside its transaction, compares it
 * with what the grid showed, deletes it and then takes the amount off the totals. Post and Delete
 * both move totals through ApplyToAccountTotals, which names the account in its errors.
 */
#include "journal/JournalPosting.h"

#include "data/DataConnection.h"
#include "data/Database.h"
#include "data/EngineError.h"
#include "data/MonthTableSet.h"
#include "data/Recordset.h"
#include "data/Schema.h"
#include "data/Statement.h"
#include "journal/EntryChanges.h"
#include "journal/JournalSide.h"
#include "journal/MonthDayLimit.h"

namespace tavrel {

namespace {

namespace Chart = Schema::Chart;

// Both connections must reach the same file for the entry and the totals to share a transaction.
Database& ledgerOf(DataConnection& accounts, DataConnection& journal)
{
    // The transaction is begun on the journal's Database, so the account totals join it only when
    // the chart's recordset goes through that same object; a different object, even on the same
    // file, is refused.
    Database& db = journal.recordset().database();
    if (&accounts.recordset().database() != &db)
        throw EngineError(EngineError::InvalidArgument,
                          QStringLiteral("The chart of accounts and the month's entries are "
                                         "not in the same ledger file."));
    return db;
}

// "account 75 (Sales)", for messages about an account.
QString accountNamed(int number, const QString& storedName)
{
    // A blank or all-space stored name gives "account 75"; a name gives "account 75 (Sales)",
    // trimmed.
    const QString name = storedName.trimmed();
    return name.isEmpty() ? QStringLiteral("account %1").arg(number)
                          : QStringLiteral("account %1 (%2)").arg(QString::number(number), name);
}

// `takingOff` only picks the wording: true gives "cannot be taken off account 75 (Sales)", false
// gives "cannot be added to account 75 (Sales)".
[[noreturn]] void refuseOutOfRange(int account, const QString& name, Currency amount,
                                   bool takingOff)
{
    throw EngineError(EngineError::AmountOutOfRange,
                      QStringLiteral("The amount %1 cannot be %2 %3: its totals would go beyond "
                                     "the largest amount that can be kept. Nothing was changed.")
                          .arg(amount.toString(),
                               takingOff ? QStringLiteral("taken off") : QStringLiteral("added to"),
                               accountNamed(account, name)));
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
    // MonthDayLimit supplies the month's last day, so a month limited to 30 days reads "Day must
    // be between 1 and 30".
    return QStringLiteral("Day must be between 1 and %1").arg(MonthDayLimit(month));
}

std::optional<QString> JournalPosting::AccountName(int number)
{
    Recordset& accounts = m_accounts.recordset();
    // The index is set before every seek, so an earlier caller's choice of index on this shared
    // recordset cannot change what "=" matches.
    accounts.SetIndex(Chart::AccountNumberIndex);
    accounts.Seek(QStringLiteral("="), number);
    if (accounts.NoMatch())
        return std::nullopt;
    return accounts.Text(Chart::AccountName);
}

AccountLookupResult JournalPosting::LookUp(const QString& text)
{
    const JournalSide& side = sideOf(m_kind);
    if (text.isEmpty())
        return {AccountLookupResult::Blank,
                0,
                {},
                QStringLiteral("Account number required."),
                MsgIcon::Information};
    bool ok = false;
    // toInt fails on any text that is not a whole number, including one too large for int, and
    // that case gets the side's range message.
    const int number = text.toInt(&ok);
    if (!ok || !side.accepts(number))
        return {AccountLookupResult::OutOfRange, 0, {}, side.rangeMessage, MsgIcon::Information};
    const std::optional<QString> name = AccountName(number);
    if (!name)
        return {AccountLookupResult::NotFound,
                number,
                {},
                QStringLiteral("Account number not found!"),
                MsgIcon::Exclamation};
    // The account exists but its stored name is blank or only spaces; the message quotes the field
    // text as typed.
    if (name->trimmed().isEmpty())
        return {AccountLookupResult::Unnamed,
                number,
                {},
                QStringLiteral("An account name must be assigned to #") + text +
                    QStringLiteral(" before you can use this account."),
                MsgIcon::Information};
    return {AccountLookupResult::Found, number, *name, {}, MsgIcon::Information};
}

std::variant<EntryProblem, CheckedEntry> JournalPosting::Check(const JournalEntry& entry,
                                                               std::optional<MonthIndex> month,
                                                               const QString& amountProblem)
{
    const JournalSide& side = sideOf(m_kind);
    // Only the first failing check is reported. An entry with an empty description and a bad
    // account is told only about the description, and its focus goes to that field.
    if (!month)
        return EntryProblem{noMonthMessage(), MsgIcon::Information, EntryField::None};
    if (entry.description.isEmpty())
        return EntryProblem{side.descriptionMessage, MsgIcon::Information, EntryField::Description};
    const AccountLookupResult found = LookUp(entry.account);
    if (found.kind != AccountLookupResult::Found)
        return EntryProblem{found.message, found.icon, EntryField::Account};
    if (!amountProblem.isEmpty())
        return EntryProblem{amountProblem, MsgIcon::Information, EntryField::Amount};
    if (entry.amount.isZero())
        return EntryProblem{side.zeroAmountMessage, MsgIcon::Information, EntryField::Amount};
    // The day is checked against the month given here, not the one current when it was typed. Day
    // 31 fails in a month whose limit is 30.
    if (entry.day < 1 || entry.day > MonthDayLimit(*month))
        return EntryProblem{dayRangeMessage(*month), MsgIcon::None, EntryField::Day};
    return CheckedEntry{entry, *month, found.number, found.name};
}

StoredEntry JournalPosting::Post(const CheckedEntry& checked, QDate today)
{
    const JournalSide& side = sideOf(m_kind);
    const JournalEntry& entry = checked.entry;
    Recordset& accounts = m_accounts.recordset();
    Recordset& journal = m_journal.recordset();
    StoredEntry stored;
    // One transaction; on the office server a deadlock with another clerk runs it again.
    ledgerOf(m_accounts, m_journal).transaction([&] {
        // The transaction may run this body again after a deadlock, so each run rebuilds the row
        // from `checked`, and `stored` is only assigned at the end of a run that succeeded.
        journal.AddNew();
        try {
            journal.SetValue(side.dayField, entry.day);
            journal.SetValue(side.descriptionField, entry.description);
            journal.SetValue(side.accountField, checked.account);
            if (side.hasReference())
                journal.SetValue(side.referenceField, entry.reference);
            journal.SetValue(side.amountField, QVariant::fromValue(entry.amount));
            journal.SetValue(side.postDateField, today);
            journal.Update();
        } catch (...) {
            // Drops the pending new row so the recordset is not left mid-add, then rethrows so the
            // transaction rolls back.
            journal.CancelUpdate();
            throw;
        }
        // Runs after the row is written. If the account has left the chart since Check, this
        // throws and the new row is rolled back with it.
        ApplyToAccountTotals(accounts, checked.account, checked.accountName, entry.amount,
                             checked.month);
        // Read back inside the transaction: the row this posting added.
        const std::optional<qint64> added = journal.lastAdded();
        std::optional<StoredEntry> read =
            added ? EntryChanges::Read(journal.database(), m_kind, checked.month, *added)
                  : std::nullopt;
        // Throwing here rolls back both the row and the totals, so a posting is never kept without
        // its stored form.
        if (!read)
            throw EngineError(EngineError::NoCurrentRecord,
                              QStringLiteral("The entry could not be stored. Nothing was "
                                             "changed."));
        stored = *read;
    });
    return stored;
}

std::optional<ShownEntry> JournalPosting::Shown(qint64 rowid)
{
    // The database pointer is dereferenced next, so a closed connection is refreshed first.
    if (!m_journal.isOpen())
        m_journal.Refresh();
    Database& db = *m_journal.database();
    // Uses the grid's own field list and column order, so these values compare column by column
    // with the ShownEntry a grid produced.
    ScopedStatement st = db.statement(
        QStringLiteral("SELECT ") + sideOf(m_kind).gridFieldList() + QStringLiteral(" FROM ") +
        Database::quoted(m_journal.RecordSource()) + QStringLiteral(" WHERE rowid = ?1"));
    st.bind({rowid});
    std::optional<ShownEntry> shown;
    if (st.step()) {
        shown = ShownEntry{rowid, {}};
        for (int c = 0; c < st.columnCount(); ++c)
            shown->values << st.column(c);
    }
    return shown;
}

DeleteOutcome JournalPosting::Delete(const ShownEntry& shown, MonthIndex month,
                                     StoredEntry* removed)
{
    const JournalSide& side = sideOf(m_kind);
    Recordset& accounts = m_accounts.recordset();
    Recordset& journal = m_journal.recordset();
    DeleteOutcome outcome = DeleteOutcome::Deleted;
    Database& ledger = ledgerOf(m_accounts, m_journal);
    ledger.transaction([&] {
        // Reset on each run, since a retried body must not keep an outcome from an earlier
        // attempt.
        outcome = DeleteOutcome::Deleted;
        // Read inside the transaction: what is compared and taken off is what is stored now.
        const auto stored = Shown(shown.rowid);
        // Gives up when the row is gone, holds values other than those shown (a reused rowid), or
        // the recordset cannot be placed on it.
        if (!stored || stored->values != shown.values || !journal.MoveTo(shown.rowid)) {
            outcome = DeleteOutcome::ChangedElsewhere;
            return;
        }
        const QVariant storedAccount = journal.Value(side.accountField);
        const Currency amount = journal.Amount(side.amountField);
        const int account = storedAccount.toInt();
        // A null account field is not looked up and counts as an account missing from the chart.
        const std::optional<QString> name =
            storedAccount.isValid() ? AccountName(account) : std::nullopt;
        if (!name) {
            outcome = DeleteOutcome::NoAccount;
            return;
        }
        // The most negative amount has no positive twin.
        const std::optional<Currency> negated = amount.checkedNegated();
        // Refused before anything is deleted, so the row stays.
        if (!negated)
            refuseOutOfRange(account, *name, amount, true);
        if (removed) {
            // Reads every field of the row, not just the grid's, so undo can put back the whole
            // entry; this has to happen before the delete removes it.
            const auto whole = EntryChanges::Read(journal.database(), m_kind, month, shown.rowid);
            if (!whole) {
                outcome = DeleteOutcome::ChangedElsewhere;
                return;
            }
            *removed = *whole;
        }
        // Deleted before the totals are touched: on the office server two clerks may read the
        // same entry at once, and only the one whose DELETE removed it takes its amount off.
        journal.Delete();
        // Zero changed rows means another program deleted the row between the read and the delete;
        // the totals are left alone.
        if (ledger.changes() == 0) {
            outcome = DeleteOutcome::ChangedElsewhere;
            return;
        }
        try {
            ApplyToAccountTotals(accounts, account, *name, *negated, month);
        } catch (const EngineError& e) {
            // ApplyToAccountTotals reports the negated amount as "added to". This rethrows with
            // the entry's own amount and "taken off", so deleting 50 reads "50 cannot be taken
            // off" rather than "-50 cannot be added to".
            if (e.kind() == EngineError::AmountOutOfRange)
                refuseOutOfRange(account, *name, amount, true);
            throw;
        }
    });
    return outcome;
}

void JournalPosting::ApplyToAccountTotals(Recordset& accounts, int account, const QString& name,
                                          Currency amount, MonthIndex month)
{
    bool found = false;
    try {
        // Adds the amount in SQL to both the year-to-date total and the month's total field of the
        // row with this account number, and reports whether such a row was found.
        found = accounts.AddToFields(Chart::AccountNumber, account,
                                     {Chart::YearToDateTotal, MonthTableSet::of(month).totalField},
                                     amount);
    } catch (const EngineError& e) {
        if (e.kind() == EngineError::AmountOutOfRange)
            refuseOutOfRange(account, name, amount, false);
        if (e.kind() == EngineError::DamagedAmount)
            throw EngineError(e.kind(), e.number(),
                              QStringLiteral("The totals of %1 cannot be changed. %2")
                                  .arg(accountNamed(account, name), e.description()));
        throw;
    }
    if (!found)
        throw EngineError(EngineError::NoCurrentRecord,
                          QStringLiteral("Account number not found! Nothing was changed."));
}

} // namespace tavrel

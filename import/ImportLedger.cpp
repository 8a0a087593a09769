/*
 * Keeps imported bank statement lines in the ledger database. view() gathers the chart's named
 * accounts, every income and expense entry of the twelve month tables, and the import records that
 * still match an entry, grouped by kind. post() writes a planned list of lines as entries, with
 * one record per line under a new import number, and undoLast() takes back the highest-numbered
 * import; both run inside one TransactionGuard and build per-account, per-month sums that
 * applyTotals adds to the chart after the loop. The ImportColumns table holds two kinds of rows:
 * CSV settings keyed by a header line, and OFX text choices keyed by ofxKey(). Account rules are
 * kept in their own table, replaced as a whole or one text at a time.
 */
#include "import/ImportLedger.h"

#include "data/Database.h"
#include "data/EngineError.h"
#include "data/MonthTableSet.h"
#include "data/Recordset.h"
#include "data/Schema.h"
#include "data/Statement.h"
#include "data/TransactionGuard.h"

#include <QSet>

#include <map>
#include <optional>

namespace tavrel {

namespace {

namespace S = Schema;
namespace L = S::ImportedLine;

// Quotes a schema field or table name with Database::quoted for use in the SQL text built below.
QString q(QLatin1StringView name)
{
    return Database::quoted(QString(name));
}

// The entry fields of a month's income or expense table, in the order an entry is written; the
// post date last (?5 or ?6), which is the same for every line of an import.
QString insertEntrySql(MonthIndex month, bool income)
{
    const MonthNames& n = MonthTableSet::of(month);
    // Income entries have no reference field, so their post date is ?5. Expense entries put the
    // reference third and the post date at ?6, which is why post() binds index 5 or 6.
    if (income)
        return QStringLiteral("INSERT INTO %1 (%2, %3, %4, %5, %6) VALUES (?1, ?2, ?3, ?4, ?5)")
            .arg(Database::quoted(n.incomeTable), q(S::Income::Day), q(S::Income::Description),
                 q(S::Income::AccountNumber), q(S::Income::Amount), q(S::Income::PostDate));
    return QStringLiteral("INSERT INTO %1 (%2, %3, %4, %5, %6, %7) VALUES (?1, ?2, ?3, ?4, ?5, ?6)")
        .arg(Database::quoted(n.expenseTable), q(S::Expense::Day), q(S::Expense::Payee),
             q(S::Expense::ReferenceNumber), q(S::Expense::AccountNumber), q(S::Expense::Amount),
             q(S::Expense::PostDate));
}

// The reference field of the expense strip takes 15 characters.
constexpr int ReferenceLength = 15;

using TotalsKey = std::pair<int, int>; // account, month

// Adds each sum to its account's year-to-date and month totals, in SQL.
void applyTotals(Database& db, const std::map<TotalsKey, Currency>& sums)
{
    // AddToFields adds `sum` to both the year-to-date field and the month's total field of the
    // chart row with that account number. A false return is taken to mean there is no such row,
    // and the throw leaves the caller's transaction uncommitted.
    Recordset chart = db.OpenRecordset(S::Chart::Table);
    for (const auto& [key, sum] : sums) {
        const MonthIndex month(key.second);
        if (!chart.AddToFields(S::Chart::AccountNumber, key.first,
                               {S::Chart::YearToDateTotal, MonthTableSet::of(month).totalField},
                               sum))
            throw EngineError(EngineError::NoCurrentRecord,
                              QStringLiteral("Account %1 is no longer in the chart of accounts. "
                                             "Nothing was changed.")
                                  .arg(key.first));
    }
}

void addTo(std::map<TotalsKey, Currency>& sums, TotalsKey key, Currency amount)
{
    // operator[] inserts a default Currency for a key not yet in the map, and the first amount is
    // added to that. For example, 10.00 and then 5.00 for account 4100 in month 3 leave
    // sums[{4100, 3}] at 15.00. checkedAdd gives nullopt on overflow, and the throw stops the post
    // or undo before any totals are applied.
    const auto sum = Currency::checkedAdd(sums[key], amount);
    if (!sum)
        throw EngineError(EngineError::AmountOutOfRange,
                          QStringLiteral("The amounts for account %1 add up to more than can be "
                                         "kept. Nothing was changed.")
                              .arg(key.first));
    sums[key] = *sum;
}

// Every entry of the twelve months, as the search for lines already in the ledger needs it.
void readEntries(Database& db, LedgerView& v)
{
    // Visits months 1 to 12 in both directions. Each row keeps its rowid, which import records
    // name to point at their entry.
    for (int m = 1; m <= 12; ++m) {
        const MonthNames& n = MonthTableSet::of(MonthIndex(m));
        for (const bool income : {true, false}) {
            ScopedStatement st = db.statement(
                QStringLiteral("SELECT rowid, %1, %2, %3, %4 FROM %5")
                    .arg(q(income ? S::Income::Day : S::Expense::Day),
                         q(income ? S::Income::Description : S::Expense::Payee),
                         q(income ? S::Income::AccountNumber : S::Expense::AccountNumber),
                         q(income ? S::Income::Amount : S::Expense::Amount),
                         Database::quoted(income ? n.incomeTable : n.expenseTable)));
            while (st.step()) {
                LedgerEntry e;
                e.income = income;
                e.month = m;
                e.row = st.columnInt(0);
                e.day = int(st.columnInt(1));
                e.text = st.column(2).toString();
                e.account = int(st.columnInt(3));
                e.amount = Currency::fromStored(st.columnInt(4));
                // A stored day that does not exist in that month of the tax year gives an invalid
                // QDate here rather than an error.
                e.date = QDate(v.taxYear, m, e.day);
                v.entries << e;
            }
        }
    }
}

// The import records, each of its kind; a record counts while its entry is in the ledger as it
// was posted (an entry deleted in the journal takes its line with it, and brings it back when
// the deletion is undone). Each entry counts for one record.
void readImported(Database& db, LedgerView& v)
{
    // Packs month, direction and rowid into one 64-bit key: the month shifted left one bit, the
    // income flag in the low bit, all of it shifted 48 bits, then XORed with the rowid. For
    // example, month 3 income and row 42 give (7 << 48) ^ 42. Keys stay distinct while rowids fit
    // in 48 bits.
    const auto place = [](qint64 month, bool income, qint64 row) {
        return (((month << 1) | (income ? 1 : 0)) << 48) ^ row;
    };
    QHash<qint64, qsizetype> at;
    at.reserve(v.entries.size());
    for (qsizetype i = 0; i < v.entries.size(); ++i)
        at.insert(place(v.entries[i].month, v.entries[i].income, v.entries[i].row), i);
    // Marks entries already matched, so that a second record pointing at the same entry is skipped
    // and each entry counts once.
    std::vector<bool> claimed(size_t(v.entries.size()), false);
    ScopedStatement st =
        db.statement(QStringLiteral("SELECT %1, %2, %3, %4, %5, %6, %7, %8 FROM %9 ORDER BY rowid")
                         .arg(q(L::LineKey), q(L::Month), q(L::Income), q(L::EntryRow), q(L::Day),
                              q(L::Text), q(L::AccountNumber), q(L::Amount), q(L::Table)));
    while (st.step()) {
        int n = 0;
        // kindOf gives the kind of the record's key and writes a place number into n; operator[]
        // creates the kind on its first record. nextPlace is raised before the entry check, so
        // records whose entry is gone still push it up, and post() does not hand their keys out
        // again. Places 1 and 3 give nextPlace 4.
        ImportedKind& kind = v.importedKinds[ImportPlan::kindOf(st.column(0).toString(), &n)];
        kind.nextPlace = std::max(kind.nextPlace, n + 1);
        const auto found =
            at.constFind(place(st.columnInt(1), st.columnInt(2) != 0, st.columnInt(3)));
        if (found == at.cend() || claimed[size_t(*found)])
            continue;
        const LedgerEntry& e = v.entries[*found];
        // A rowid alone is not enough, because a deleted entry's rowid may now hold another entry;
        // all four posted values must still agree.
        if (e.day != st.columnInt(4) || e.text != st.column(5).toString() ||
            e.account != st.columnInt(6) || e.amount.stored() != st.columnInt(7))
            continue;
        claimed[size_t(*found)] = true;
        kind.entries << *found;
    }
}

} // namespace

// Shares ownership of the database with the caller.
ImportLedger::ImportLedger(std::shared_ptr<Database> db) : m_db(std::move(db)) {}

// Only accounts with a number and a non-blank name enter `accounts`. readEntries must run before
// readImported, which indexes v.entries.
LedgerView ImportLedger::view(int taxYear)
{
    LedgerView v;
    v.taxYear = taxYear;
    {
        ScopedStatement st = m_db->statement(
            QStringLiteral("SELECT %1, %2 FROM %3")
                .arg(q(S::Chart::AccountNumber), q(S::Chart::AccountName), q(S::Chart::Table)));
        while (st.step()) {
            const QString name = st.column(1).toString();
            if (!st.column(0).isNull() && !name.trimmed().isEmpty())
                v.accounts.insert(int(st.columnInt(0)), name);
        }
    }
    readEntries(*m_db, v);
    readImported(*m_db, v);
    v.rules = rules();
    return v;
}

// Rules come back in the order they were inserted (rowid).
QList<AccountRule> ImportLedger::rules()
{
    namespace R = S::ImportRule;
    QList<AccountRule> list;
    ScopedStatement st =
        m_db->statement(QStringLiteral("SELECT %1, %2 FROM %3 ORDER BY rowid")
                            .arg(q(R::TextContains), q(R::AccountNumber), q(R::Table)));
    while (st.step())
        list << AccountRule{st.column(0).toString(), int(st.columnInt(1))};
    return list;
}

// Replaces all rules in one transaction; an empty list clears the table.
void ImportLedger::saveRules(const QList<AccountRule>& rules)
{
    namespace R = S::ImportRule;
    TransactionGuard tx(*m_db);
    m_db->execute(QStringLiteral("DELETE FROM %1").arg(q(R::Table)));
    for (const AccountRule& r : rules)
        m_db->execute(QStringLiteral("INSERT INTO %1 (%2, %3) VALUES (?1, ?2)")
                          .arg(q(R::Table), q(R::TextContains), q(R::AccountNumber)),
                      {r.textContains, r.account});
    tx.commit();
}

// An empty header line returns nullopt without a query. A missing row gives an invalid QVariant,
// and fromText rejects stored text that toText did not write.
std::optional<CsvSettings> ImportLedger::rememberedColumns(const QString& headerLine)
{
    namespace C = S::ImportColumns;
    if (headerLine.isEmpty())
        return std::nullopt;
    const QVariant v = m_db->scalar(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?1")
                                        .arg(q(C::Settings), q(C::Table), q(C::HeaderLine)),
                                    {headerLine});
    return v.isValid() ? CsvSettings::fromText(v.toString()) : std::nullopt;
}

namespace {

// The OFX text choices as kept, in the order of OfxText.
const char* const OfxTextNames[] = {"automatic", "name", "memo", "name and memo"};

// The prefix lets OFX choices share the ImportColumns table with CSV header lines.
QString ofxKey(const QString& account)
{
    return QStringLiteral("OFX account %1").arg(account);
}

} // namespace

std::optional<OfxText> ImportLedger::rememberedOfxText(const QString& account)
{
    namespace C = S::ImportColumns;
    if (account.isEmpty())
        return std::nullopt;
    const QVariant v = m_db->scalar(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?1")
                                        .arg(q(C::Settings), q(C::Table), q(C::HeaderLine)),
                                    {ofxKey(account)});
    // Stored as "ofx-text=<name>", and the name's index in OfxTextNames is the OfxText value, so
    // "ofx-text=memo" gives OfxText(2). An unknown text gives nullopt.
    for (int i = 0; v.isValid() && i < int(std::size(OfxTextNames)); ++i)
        if (v.toString() == QStringLiteral("ofx-text=%1").arg(QLatin1StringView(OfxTextNames[i])))
            return OfxText(i);
    return std::nullopt;
}

// Deletes and then inserts, so each account keeps only its latest choice. An empty account is
// ignored.
void ImportLedger::rememberOfxText(const QString& account, OfxText text)
{
    namespace C = S::ImportColumns;
    if (account.isEmpty())
        return;
    TransactionGuard tx(*m_db);
    m_db->execute(QStringLiteral("DELETE FROM %1 WHERE %2 = ?1").arg(q(C::Table), q(C::HeaderLine)),
                  {ofxKey(account)});
    m_db->execute(
        QStringLiteral("INSERT INTO %1 (%2, %3) VALUES (?1, ?2)")
            .arg(q(C::Table), q(C::HeaderLine), q(C::Settings)),
        {ofxKey(account),
         QStringLiteral("ofx-text=%1").arg(QLatin1StringView(OfxTextNames[std::size_t(text)]))});
    tx.commit();
}

PostOutcome ImportLedger::post(const QList<PlannedLine>& plan, int taxYear, const QString& fileName,
                               QDate today, const std::optional<Columns>& columns)
{
    namespace B = S::ImportBatch;
    PostOutcome outcome;
    TransactionGuard tx(*m_db);
    // Read inside the transaction: what another copy imported a moment ago counts.
    const LedgerView ledger = view(taxYear);
    // One past the largest import number so far; 1 when no import has been recorded.
    const int number = m_db->scalar(QStringLiteral("SELECT coalesce(max(%1), 0) + 1 FROM %2")
                                        .arg(q(B::ImportNumber), q(B::Table)))
                           .toInt();
    // The statements of the loop, looked up once: the record of each line, and the entry
    // statement of each month and direction, when first needed.
    ScopedStatement insertLine = m_db->statement(
        QStringLiteral("INSERT INTO %1 (%2, %3, %4, %5, %6, %7, %8, %9, %10) VALUES "
                       "(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)")
            .arg(q(L::Table), q(L::ImportNumber), q(L::LineKey), q(L::Month), q(L::Income),
                 q(L::EntryRow), q(L::Day), q(L::Text), q(L::AccountNumber))
            .arg(q(L::Amount)));
    // Prepared statements indexed by month position and by direction (1 for income). Each is made
    // on the first line that needs it.
    std::optional<ScopedStatement> insertEntry[12][2];
    const QString postDate = today.toString(Qt::ISODate); // as a date field stores it
    std::map<TotalsKey, Currency> sums;
    QList<AccountRule> learnt;
    // The places of the kinds of which the plan holds more than one line are counted here; a
    // line alone of its kind takes the kind's next place in the ledger.
    QSet<QString> repeated;
    // Kinds with any planned line at place 2 or more get places counted in nextPlace below; any
    // other line takes the kind's next place directly.
    for (const PlannedLine& p : plan)
        if (p.place > 1)
            repeated.insert(p.kind);
    QHash<QString, int> nextPlace;
    for (const PlannedLine& p : plan) {
        if (!p.included)
            continue;
        const auto kind = ledger.importedKinds.constFind(p.kind);
        const bool known = kind != ledger.importedKinds.cend();
        // A line already imported by now (by another copy, or this plan posted before) is left
        // out, unless the user chose to post it although it looked posted.
        if (!p.again && known && p.place <= kind->entries.size()) {
            ++outcome.alreadyImported;
            continue;
        }
        const StatementLine& line = p.line;
        int year = 0, monthNumber = 0, day = 0;
        line.date.getDate(&year, &monthNumber, &day);
        // Re-checks each line against the ledger as read now, because the plan came from an
        // earlier view. The first line that fails aborts the whole post, and stateText reports
        // why.
        if (!line.readable() || line.amount.isZero() || year != taxYear || !p.account ||
            !ImportPlan::fits(*p.account, p.income(), ledger) || p.kind.isEmpty() ||
            line.text.size() > ImportPlan::TextLength) {
            PlannedLine now = p;
            now.state = ImportPlan::stateOf(p, ledger);
            throw EngineError(EngineError::InvalidArgument,
                              QStringLiteral("Line %1 of the statement cannot be posted: %2. "
                                             "Nothing was imported.")
                                  .arg(line.lineNumber)
                                  .arg(ImportPlan::stateText(now)));
        }
        // For example, a known kind with nextPlace 3 and two new lines in a repeated kind gets
        // keys at places 3 and 4. An unknown kind starts at place 0.
        int place = known ? kind->nextPlace : 0;
        if (!repeated.isEmpty() && repeated.contains(p.kind)) {
            auto next = nextPlace.find(p.kind);
            if (next == nextPlace.end())
                next = nextPlace.insert(p.kind, place);
            place = (*next)++;
        }
        // Uses the plan's key when its place still agrees; otherwise builds the key for the place
        // found now.
        const QString key = place == p.keyPlace ? p.key : ImportPlan::keyAt(p.kind, place);
        const MonthIndex month(monthNumber);
        const bool income = p.income();
        // Expenses are stored negated: a statement amount of −25.00 on an expense line is written
        // as 25.00. checkedNegated gives nullopt when the negation does not fit.
        const std::optional<Currency> amount = income ? line.amount : line.amount.checkedNegated();
        if (!amount)
            throw EngineError(EngineError::AmountOutOfRange,
                              QStringLiteral("The amount of line %1 is too large. Nothing was "
                                             "imported.")
                                  .arg(line.lineNumber));
        std::optional<ScopedStatement>& entry = insertEntry[month.position()][income ? 1 : 0];
        if (!entry) {
            entry.emplace(m_db->statement(insertEntrySql(month, income)));
            // The post date stays bound; bindFirst rebinds only the leading fields for each line.
            entry->bindAt(income ? 5 : 6, postDate); // the same for every line
        }
        if (income)
            entry->bindFirst(day, line.text, *p.account, *amount);
        else
            entry->bindFirst(day, line.text, line.reference.left(ReferenceLength), *p.account,
                             *amount);
        // insert() gives the new entry's rowid, which the import record stores to find the entry
        // again.
        const std::optional<qint64> row = entry->insert();
        if (!row)
            throw EngineError(EngineError::Other,
                              QStringLiteral("An entry was not saved. Nothing was imported."));
        // The record repeats day, text, account and amount as written, so that readImported and
        // undoLast can tell whether the entry is unchanged.
        insertLine.bindValues(number, key, month.value(), income ? 1 : 0, *row, day, line.text,
                              *p.account, *amount);
        insertLine.run();
        addTo(sums, {*p.account, month.value()}, *amount);
        // A rule is learnt only for a line whose account the user chose and whose text is not
        // blank.
        if (p.chosen && !line.text.trimmed().isEmpty())
            learnt << ImportPlan::learnt(line.text, *p.account);
        ++outcome.posted;
    }
    if (outcome.posted == 0)
        return outcome; // nothing to record: the last import stays the one to undo
    // The totals are added once, after every line is written, so an overflow or missing account
    // found by addTo or applyTotals leaves nothing half posted.
    applyTotals(*m_db, sums);
    m_db->execute(QStringLiteral("INSERT INTO %1 (%2, %3, %4) VALUES (?1, ?2, ?3)")
                      .arg(q(B::Table), q(B::ImportNumber), q(B::FileName), q(B::ImportedOn)),
                  {number, fileName, today});

    namespace R = S::ImportRule;
    // Each learnt rule replaces any rule with the same text, ignoring case, so the last of
    // duplicate texts in `learnt` wins.
    for (const AccountRule& rule : std::as_const(learnt)) {
        m_db->execute(QStringLiteral("DELETE FROM %1 WHERE lower(%2) = lower(?1)")
                          .arg(q(R::Table), q(R::TextContains)),
                      {rule.textContains});
        m_db->execute(QStringLiteral("INSERT INTO %1 (%2, %3) VALUES (?1, ?2)")
                          .arg(q(R::Table), q(R::TextContains), q(R::AccountNumber)),
                      {rule.textContains, rule.account});
    }
    // Remembers the columns under their header line, replacing the earlier setting for that
    // header.
    if (columns && !columns->headerLine.isEmpty()) {
        namespace C = S::ImportColumns;
        m_db->execute(
            QStringLiteral("DELETE FROM %1 WHERE %2 = ?1").arg(q(C::Table), q(C::HeaderLine)),
            {columns->headerLine});
        m_db->execute(QStringLiteral("INSERT INTO %1 (%2, %3) VALUES (?1, ?2)")
                          .arg(q(C::Table), q(C::HeaderLine), q(C::Settings)),
                      {columns->headerLine, columns->settings.toText()});
    }
    tx.commit();
    return outcome;
}

// Picks the highest import number, and the subquery counts its line records. The date is read from
// its first 10 characters in ISO form. With no import it gives nullopt.
std::optional<ImportSummary> ImportLedger::lastImport()
{
    namespace B = S::ImportBatch;
    ScopedStatement st = m_db->statement(
        QStringLiteral("SELECT %1, %2, %3, (SELECT count(*) FROM %4 WHERE %5 = %6.%1) FROM %6 "
                       "ORDER BY %1 DESC LIMIT 1")
            .arg(q(B::ImportNumber), q(B::FileName), q(B::ImportedOn), q(L::Table),
                 q(L::ImportNumber), q(B::Table)));
    if (!st.step())
        return std::nullopt;
    return ImportSummary{int(st.columnInt(0)), st.column(1).toString(),
                         QDate::fromString(st.column(2).toString().left(10), Qt::ISODate),
                         int(st.columnInt(3))};
}

// lastImport is read inside the transaction, so the import found is the one deleted. Records are
// taken newest first (rowid descending).
std::optional<ImportUndoOutcome> ImportLedger::undoLast()
{
    namespace B = S::ImportBatch;
    TransactionGuard tx(*m_db);
    const std::optional<ImportSummary> last = lastImport();
    if (!last)
        return std::nullopt;
    ImportUndoOutcome outcome;
    outcome.fileName = last->fileName;
    struct Line
    {
        qint64 record;
        int month;
        bool income;
        qint64 row;
        int day;
        QString text;
        int account;
        Currency amount;
    };
    QList<Line> lines;
    {
        ScopedStatement st = m_db->statement(
            QStringLiteral("SELECT rowid, %1, %2, %3, %4, %5, %6, %7 FROM %8 WHERE %9 = ?1 "
                           "ORDER BY rowid DESC")
                .arg(q(L::Month), q(L::Income), q(L::EntryRow), q(L::Day), q(L::Text),
                     q(L::AccountNumber), q(L::Amount), q(L::Table), q(L::ImportNumber)));
        st.bind({last->number});
        while (st.step())
            lines << Line{st.columnInt(0),      int(st.columnInt(1)),
                          st.columnInt(2) != 0, st.columnInt(3),
                          int(st.columnInt(4)), st.column(5).toString(),
                          int(st.columnInt(6)), Currency::fromStored(st.columnInt(7))};
    }
    std::map<TotalsKey, Currency> sums;
    for (const Line& l : std::as_const(lines)) {
        // A month outside 1 to 12 names no table, so the record is skipped here and removed with
        // the rest of its import below.
        if (l.month < 1 || l.month > 12)
            continue;
        const MonthNames& n = MonthTableSet::of(MonthIndex(l.month));
        const QString table = Database::quoted(l.income ? n.incomeTable : n.expenseTable);
        const QString textField = l.income ? q(S::Income::Description) : q(S::Expense::Payee);
        const QString amountField = l.income ? q(S::Income::Amount) : q(S::Expense::Amount);
        const QString accountField =
            l.income ? q(S::Income::AccountNumber) : q(S::Expense::AccountNumber);
        const QString dayField = l.income ? q(S::Income::Day) : q(S::Expense::Day);
        // Only the entry as it was posted is taken: one deleted in the journal since took its
        // amount off the totals already, and its rowid may now hold another entry.
        m_db->execute(QStringLiteral("DELETE FROM %1 WHERE rowid = ?1 AND %2 = ?2 AND %3 = ?3 "
                                     "AND %4 = ?4 AND %5 = ?5")
                          .arg(table, dayField, textField, accountField, amountField),
                      {l.row, l.day, l.text, l.account, QVariant::fromValue(l.amount)});
        // Setting the import number to 0 keeps the record out of the deletion below, since import
        // numbers start at 1.
        if (m_db->changes() == 0) {
            // Deleted in the journal: its record stays, outside any import, so that the line
            // is known again when the deletion is undone. While the entry is gone the record
            // counts for nothing.
            m_db->execute(QStringLiteral("UPDATE %1 SET %2 = 0 WHERE rowid = ?1")
                              .arg(q(L::Table), q(L::ImportNumber)),
                          {l.record});
            ++outcome.goneAlready;
            continue;
        }
        // The posted amount is taken back negated: 25.00 posted to account 6100 in month 3 adds
        // −25.00 to sums[{6100, 3}].
        const std::optional<Currency> back = l.amount.checkedNegated();
        if (!back)
            throw EngineError(EngineError::AmountOutOfRange,
                              QStringLiteral("An imported amount cannot be taken back. Nothing "
                                             "was changed."));
        addTo(sums, {l.account, l.month}, *back);
        ++outcome.taken;
    }
    // Once the totals are reversed, the import's remaining records and its batch row are deleted,
    // so the previous import becomes the last one.
    applyTotals(*m_db, sums);
    m_db->execute(
        QStringLiteral("DELETE FROM %1 WHERE %2 = ?1").arg(q(L::Table), q(L::ImportNumber)),
        {last->number});
    m_db->execute(
        QStringLiteral("DELETE FROM %1 WHERE %2 = ?1").arg(q(B::Table), q(B::ImportNumber)),
        {last->number});
    tx.commit();
    return outcome;
}

} // namespace tavrel

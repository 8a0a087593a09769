#pragma once

#include "import/StatementLine.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringMatcher>
#include <QStringView>

#include <optional>

namespace tavrel {

// "Text contains ... gives account N".
struct AccountRule
{
    QString textContains;
    int account = 0;
    bool operator==(const AccountRule&) const = default;
};

// What the preview says about a line.
enum class LineState
{
    New,
    AlreadyImported,
    OutsideTaxYear,
    NoAccount,
    Unreadable,
    ProbablyInLedger, // an entry of the same amount and a near date is in the ledger
};

// An entry of the ledger as the search for lines already in it sees it.
struct LedgerEntry
{
    QDate date;
    bool income = false;
    Currency amount; // as the month's table holds it: an expense is positive
    QString text;
    int month = 0;
    qint64 row = 0;
    int day = 0;
    int account = 0;
};

// The import records of one kind of line ("line 2004-03-01 -10000 fee", "ofx 1234 T77"): the
// entries of the records whose entry is still in the ledger as it was posted, in the order the
// lines were posted, and the place the next line of this kind takes in its key.
struct ImportedKind
{
    QList<qsizetype> entries; // indexes into LedgerView::entries
    int nextPlace = 0;
};

// What the ledger holds that decides how a statement's lines are imported: read once when the
// preview opens, and again inside the posting's transaction.
struct LedgerView
{
    int taxYear = 0;
    QMap<int, QString> accounts; // the chart's accounts that have a name
    QList<AccountRule> rules;
    QList<LedgerEntry> entries;                 // every entry of the twelve months
    QHash<QString, ImportedKind> importedKinds; // by the key of the kind without its place

    // How many lines of this kind the ledger holds as imported.
    qsizetype importedCount(const QString& kind) const
    {
        const auto it = importedKinds.constFind(kind);
        return it == importedKinds.cend() ? 0 : it->entries.size();
    }
};

// A statement line with its place in the ledger: its key, state, account and whether it is to be
// posted.
struct PlannedLine
{
    StatementLine line;
    QString key; // identifies the line among all imports; empty when it cannot be read
    LineState state = LineState::New;
    std::optional<int> account;
    bool chosen = false;   // the user chose the account (learnt as a rule when posted)
    bool included = false; // to be posted
    QString kind;          // the key without the line's place among the lines equal to it
    int place = 0;         // this is the place-th line of its kind in the statement, from 1
    int keyPlace = 0;      // the place among the lines of its kind that `key` gives it
    QString inLedger;      // the entry the line probably is, as the preview names it
    bool again = false;    // the user chose to post a line that looks posted already
    bool cut = false;      // the text was cut to what the journal's field takes

    // Money in becomes an income entry, money out an expense entry.
    bool income() const { return line.amount.stored() > 0; }
};

// The rules of a ledger made ready for matching many lines: each rule's text searched for with a
// matcher made once, the rules that cannot give an account of a direction left out of its list.
class RuleMatcher
{
public:
    explicit RuleMatcher(const LedgerView& ledger);
    // The account the rules give `text` for this direction: the longest matching text wins, and
    // of equally long ones the first rule.
    std::optional<int> propose(QStringView text, bool income) const;
    // The same, with the text case-folded already (QString::toCaseFolded).
    std::optional<int> propose(QStringView text, QStringView folded, bool income) const;

private:
    struct Rule
    {
        QStringMatcher text;   // case-insensitive
        QStringMatcher folded; // an ASCII text with A to Z made small, case-sensitive
        bool ascii = false;
        int account = 0;
    };
    QList<Rule> m_rules[2]; // expense, income: longest text first, ties in the ledger's order
};

// Proposes accounts, recognises duplicates and sets each line's state, without any window.
namespace ImportPlan {

// The longest description or payee the journal keeps.
inline constexpr int TextLength = 255;
// How many days a bank's date and the day of an entry typed for the same money may lie apart.
inline constexpr int NearDays = 3;

// The key a line of `kind` is kept under at `place` (counted from 0) among the lines of its
// kind, and the kind of a kept key.
QString keyAt(const QString& kind, int place);
QString kindOf(const QString& key, int* place = nullptr);

// Every line of `statement` with its key, proposed account and state; new lines are included.
QList<PlannedLine> make(const QList<StatementLine>& statement, const LedgerView& ledger);
// The user's choice of account for a line: the state follows, and a line that can now be
// posted is included.
void choose(PlannedLine& line, int account, const LedgerView& ledger);
// Whether the user may tick the line to be posted: a new line, or one that looks posted
// already (the user knows better), once it has an account that can take it.
bool tickable(const PlannedLine& line, const LedgerView& ledger);
LineState stateOf(const PlannedLine& line, const LedgerView& ledger);

// Whether `account` can take an entry of this direction: in the income or expense range and
// named in the chart.
bool fits(int account, bool income, const LedgerView& ledger);
// The account the rules give `text` for this direction: the longest matching text wins.
std::optional<int> propose(const QString& text, bool income, const LedgerView& ledger);
// The rule learnt from choosing `account` for `text`.
AccountRule learnt(const QString& text, int account);

// The state as the preview shows it: "new", "already in the ledger", ...
QString stateText(const PlannedLine& line);

} // namespace ImportPlan
} // namespace tavrel

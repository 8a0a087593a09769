#pragma once

#include "import/StatementLine.h"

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
};

// What the ledger holds that decides how a statement's lines are imported: read once when the
// preview opens, and again inside the posting's transaction.
struct LedgerView
{
    int taxYear = 0;
    QMap<int, QString> accounts; // the chart's accounts that have a name
    QSet<QString> importedKeys;  // the lines of earlier imports
    QList<AccountRule> rules;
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

// Every line of `statement` with its key, proposed account and state; new lines are included.
QList<PlannedLine> make(const QList<StatementLine>& statement, const LedgerView& ledger);
// The user's choice of account for a line: the state follows, and a line that can now be
// posted is included.
void choose(PlannedLine& line, int account, const LedgerView& ledger);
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

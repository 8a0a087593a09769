/*
 * Keeps a statement's planned lines with a copy of the ledger view they were planned against, and
 * serves them to a table view. User edits arrive through setData, which passes them to
 * toggleIncluded or chooseAccount; applyRules re-proposes accounts after the rules change. Each of
 * these asks ImportPlan to work out the new state and inclusion from m_ledger. Every change that
 * can alter how many lines are ticked emits includedChanged, so a listener can re-read summary().
 */
#include "import/ImportPreviewModel.h"

#include <QBrush>
#include <QLocale>

namespace tavrel {

ImportPreviewModel::ImportPreviewModel(QObject* parent) : QAbstractTableModel(parent) {}

void ImportPreviewModel::setPlan(QList<PlannedLine> plan, LedgerView ledger)
{
    // A full reset, because a new plan may have any number of rows. includedChanged is emitted
    // only after endResetModel, so listeners read the new plan.
    beginResetModel();
    m_plan = std::move(plan);
    m_ledger = std::move(ledger);
    endResetModel();
    emit includedChanged();
}

void ImportPreviewModel::chooseAccount(int row, int account)
{
    if (row < 0 || row >= m_plan.size())
        return;
    ImportPlan::choose(m_plan[row], account, m_ledger);
    // The choice is the rule the posting will learn: the other lines of the same text that have
    // no account yet follow it at once.
    const QString text = m_plan[row].line.text;
    const bool income = m_plan[row].income();
    for (PlannedLine& p : m_plan)
        if (!p.chosen && p.state == LineState::NoAccount && p.income() == income &&
            !text.isEmpty() && p.line.text.compare(text, Qt::CaseInsensitive) == 0) {
            p.account = account;
            p.state = ImportPlan::stateOf(p, m_ledger);
            p.included = p.state == LineState::New;
        }
    // Any row may have changed, so the whole table is refreshed. The range check at the top
    // guarantees at least one row here.
    emit dataChanged(index(0, 0), index(int(m_plan.size()) - 1, ColumnCount - 1));
    emit includedChanged();
}

void ImportPreviewModel::toggleIncluded(int row)
{
    // A row that cannot be ticked, such as one outside the tax year or without a fitting account,
    // keeps its check box as it is.
    if (row < 0 || row >= m_plan.size() || !ImportPlan::tickable(m_plan[row], m_ledger))
        return;
    PlannedLine& p = m_plan[row];
    p.included = !p.included;
    // again marks a line the user deliberately posts although it does not look new (already
    // imported or probably in the ledger). Unticking clears it.
    p.again = p.included && p.state != LineState::New;
    rowChanged(row);
}

void ImportPreviewModel::applyRules(const QList<AccountRule>& rules)
{
    // The matcher and stateOf read the rules from m_ledger, so the new rules must be stored there
    // first.
    m_ledger.rules = rules;
    const RuleMatcher matcher(m_ledger);
    for (int row = 0; row < m_plan.size(); ++row) {
        PlannedLine& p = m_plan[row];
        // Accounts the user chose are kept, and unreadable lines get no proposal.
        if (p.chosen || !p.line.readable())
            continue;
        // The proposal is replaced even when no rule matches, so a line can lose its account here.
        p.account = matcher.propose(p.line.text, p.income());
        const LineState before = p.state;
        p.state = ImportPlan::stateOf(p, m_ledger);
        // The tick is reset only when the state changes; otherwise the user's tick or untick
        // stands. For example, an unticked New line that gets another account and stays New
        // remains unticked.
        if (p.state != before)
            p.included = p.state == LineState::New;
        if (!ImportPlan::tickable(p, m_ledger))
            p.included = false;
        p.again = p.included && p.state != LineState::New;
    }
    // With no rows, index(-1, ...) would be invalid, so no dataChanged is sent.
    if (!m_plan.isEmpty())
        emit dataChanged(index(0, 0), index(int(m_plan.size()) - 1, ColumnCount - 1));
    emit includedChanged();
}

int ImportPreviewModel::includedCount() const
{
    return int(std::count_if(m_plan.begin(), m_plan.end(),
                             [](const PlannedLine& p) { return p.included; }));
}

QString ImportPreviewModel::summary() const
{
    // Counts are indexed by int(LineState). names must list the six states in the enum's order,
    // New through ProbablyInLedger.
    int counts[6] = {};
    for (const PlannedLine& p : m_plan)
        ++counts[int(p.state)];
    QStringList parts;
    const char* names[] = {
        "new",        "already in the ledger", "outside the tax year", "no account yet",
        "unreadable", "probably in the ledger"};
    // States with no lines are left out. For example, 200 lines, 180 new, 20 with no account and
    // 175 ticked give "200 lines: 180 new, 20 no account yet. 175 to be posted."
    for (int i = 0; i < 6; ++i)
        if (counts[i])
            parts << QStringLiteral("%1 %2").arg(counts[i]).arg(QLatin1StringView(names[i]));
    return QStringLiteral("%1 lines: %2. %3 to be posted.")
        .arg(m_plan.size())
        .arg(parts.join(QStringLiteral(", ")))
        .arg(includedCount());
}

void ImportPreviewModel::rowChanged(int row)
{
    emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
    emit includedChanged();
}

int ImportPreviewModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_plan.size());
}

int ImportPreviewModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ImportPreviewModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_plan.size())
        return {};
    const PlannedLine& p = m_plan[index.row()];
    const StatementLine& l = p.line;
    // Only the Post column carries a check box.
    if (role == Qt::CheckStateRole && index.column() == PostColumn)
        return p.included ? Qt::Checked : Qt::Unchecked;
    if (role == Qt::TextAlignmentRole && index.column() == AmountColumn)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    // Every state other than New is greyed, and unreadable lines are shown in dark red.
    if (role == Qt::ForegroundRole && index.column() == StateColumn && p.state != LineState::New)
        return QBrush(p.state == LineState::Unreadable ? Qt::darkRed : Qt::darkGray);
    // The editor receives the bare account number, or an empty variant when there is none.
    if (role == Qt::EditRole && index.column() == AccountColumn)
        return p.account ? QVariant(*p.account) : QVariant();
    // The tooltip shows the same text as the cell.
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return {};
    switch (index.column()) {
    case LineColumn:
        return l.lineNumber;
    case DateColumn:
        return l.date.isValid() ? QLocale().toString(l.date, QLocale::ShortFormat) : QString();
    case TextColumn:
        return l.text;
    case AmountColumn:
        // Unreadable lines show no amount and no direction.
        return l.readable() ? l.amount.toDisplayString() : QString();
    case KindColumn:
        return !l.readable() ? QString()
               : p.income()  ? QStringLiteral("income")
                             : QStringLiteral("expense");
    case AccountColumn:
        if (!p.account)
            return QString();
        // An account missing from the chart shows its number followed by an empty name.
        return QStringLiteral("%1  %2").arg(*p.account).arg(m_ledger.accounts.value(*p.account));
    case StateColumn:
        return ImportPlan::stateText(p);
    default:
        return {};
    }
}

QVariant ImportPreviewModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    static const char* headings[] = {"Post",   "Line",   "Date",    "Text",
                                     "Amount", "In/Out", "Account", "State"};
    return section >= 0 && section < ColumnCount ? QString::fromLatin1(headings[section])
                                                 : QString();
}

Qt::ItemFlags ImportPreviewModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const PlannedLine& p = m_plan[index.row()];
    // The check box is offered only where toggleIncluded would accept it. The account can be
    // edited on readable lines inside the tax year.
    if (index.column() == PostColumn && ImportPlan::tickable(p, m_ledger))
        f |= Qt::ItemIsUserCheckable;
    if (index.column() == AccountColumn && p.line.readable() &&
        p.state != LineState::OutsideTaxYear)
        f |= Qt::ItemIsEditable;
    return f;
}

bool ImportPreviewModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // Going through flags means a cell that cannot be ticked or edited refuses every value.
    if (!index.isValid() || !(flags(index) & (Qt::ItemIsUserCheckable | Qt::ItemIsEditable)))
        return false;
    if (index.column() == PostColumn && role == Qt::CheckStateRole) {
        const bool want = value.toInt() == Qt::Checked;
        // A value that matches the current tick changes nothing but is still accepted.
        if (want != m_plan[index.row()].included)
            toggleIncluded(index.row());
        return true;
    }
    if (index.column() == AccountColumn && role == Qt::EditRole) {
        bool ok = false;
        const int account = value.toInt(&ok);
        // A value that is not a number is refused, and no account is chosen.
        if (!ok)
            return false;
        chooseAccount(index.row(), account);
        return true;
    }
    return false;
}

} // namespace tavrel

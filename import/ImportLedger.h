#pragma once

#include "import/CsvStatement.h"
#include "import/ImportPlan.h"
#include "import/OfxStatement.h"

#include <QDate>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace tavrel {

class Database;

// The last import of a ledger, for "Undo Import".
struct ImportSummary
{
    int number = 0;
    QString fileName;
    QDate importedOn;
    int lines = 0;
};

struct PostOutcome
{
    int posted = 0;
    int alreadyImported = 0; // found imported when posting (by another copy of the program)
};

struct ImportUndoOutcome
{
    QString fileName;
    int taken = 0;
    // Entries of the import deleted since in the journal: their totals went with them.
    int goneAlready = 0;
};

// What the statement import keeps in a ledger file and the two changes it makes there: posting
// the chosen lines and taking the last import back. Every change is one transaction; totals are
// added to in SQL, as the journal posts, so that another copy of the program posting at the same
// time loses nothing. Throws EngineError, with nothing changed.
class ImportLedger
{
public:
    explicit ImportLedger(std::shared_ptr<Database> db);

    LedgerView view(int taxYear);

    QList<AccountRule> rules();
    // Replaces every rule by `rules`, in one transaction.
    void saveRules(const QList<AccountRule>& rules);

    // The column choice kept for the bank whose files begin with `headerLine`.
    std::optional<CsvSettings> rememberedColumns(const QString& headerLine);
    // Where the text of an OFX statement's lines comes from, as chosen for the bank account
    // `account` (kept beside the CSV column choices), and keeping that choice.
    std::optional<OfxText> rememberedOfxText(const QString& account);
    void rememberOfxText(const QString& account, OfxText text);

    // What remembering a CSV file's columns takes: its header line and the settings used.
    struct Columns
    {
        QString headerLine;
        CsvSettings settings;
    };

    // Posts the included lines of `plan`, all or nothing: each becomes an entry of its month's
    // income table (money in) or expense table (money out, as a positive amount), with today as
    // its post date; the totals of each account and month are added once, in SQL. A line that
    // is imported by now is left out. The accounts the user chose are learnt as rules, and the
    // CSV column choice is remembered. Refuses (EngineError, nothing written) a line whose
    // account cannot take it or whose date is outside the tax year.
    PostOutcome post(const QList<PlannedLine>& plan, int taxYear, const QString& fileName,
                     QDate today, const std::optional<Columns>& columns = std::nullopt);

    std::optional<ImportSummary> lastImport();
    // Takes the last import back in one transaction: its entries out of the month tables and
    // their amounts off the totals they were added to. Nothing to undo gives nullopt.
    std::optional<ImportUndoOutcome> undoLast();

private:
    std::shared_ptr<Database> m_db;
};

} // namespace tavrel

#pragma once

#include "data/FieldType.h"

#include <QList>
#include <QString>

namespace tavrel {

class Database;
struct SchemaCode;

struct FieldLayout
{
    QString name;
    FieldType type;
};

struct TableLayout
{
    QString name;
    QList<FieldLayout> fields;
};

struct IndexLayout
{
    QString name;
    QString table;
    QString field;
    bool unique;
};

// The tables, fields and indexes of one kind of data file, and its layout version (kept in
// PRAGMA user_version so that a later layout can upgrade older files step by step).
struct FileLayout
{
    QString kind; // for messages: "ledger file", "start-up settings file", ...
    int version;
    QList<TableLayout> tables;
    QList<IndexLayout> indexes;

    const TableLayout& table(const QString& name) const;
};

namespace Layouts {

// A ledger file: "Chart Of Accounts", the 36 month tables, "Company Setup".
const FileLayout& ledger();
// "LedgerStartup.mdb": the "Startup" table.
const FileLayout& startup();
// "Reports.mdb": the staging tables of the period reports.
const FileLayout& reports();
// "Accts Report.mdb": the staging copy of the chart.
const FileLayout& acctsReport();

// Creates every table and index of `layout` in an empty file and stamps its version.
void create(Database& db, const FileLayout& layout);
// Throws EngineError naming the file, and the table or field, when `db` lacks one of the
// layout's tables or fields, or was made by a later version of the program. A file holding a
// trigger or view (which no layout makes: another program's code, that would change what is
// posted) is refused naming it, before it can run.
void verify(Database& db, const FileLayout& layout);
// "the trigger \"Tax\" on \"Mar Income\"", "the view \"Totals\"": for messages.
QString describe(const SchemaCode& code);
// True when `table` comes with a layout step after the version of `db`: a file of an older layout
// lacks it, and has no rows for it.
bool addedAfterVersionOf(Database& db, const FileLayout& layout, const QString& table);
// What every opening of a data file runs: the file is verified (a file of a later version, or
// lacking a table or field, is refused by name and left untouched), then a file of an older
// layout version is brought up to `layout` one step at a time, each step in one transaction that
// also stamps its version. Throws EngineError.
//
// Steps: ledger file 1 -> 2 declares the memo fields TEXT (they were declared MEMO, whose numeric
// affinity turned a memo "0012.50" into 12.5); rows are kept in their order, values as stored.
// Ledger file 2 -> 3 adds an index on the amount of each month table ("Mar Income Amount"), for
// finding entries by amount.
// Ledger file 3 -> 4 adds the statement import's tables ("Import Rules", "Imports", "Imported
// Lines", "Import Columns"); until it runs, verify() does not ask an older file for them.
// Report staging file 1 -> 2 appends the fields of the income statement beside last year: "Last
// Year Total" and "Change" to "Income Statement", last year's period and net figures and their
// changes to "Report Info"; rows are kept, the new fields empty.
void bringUpToDate(Database& db, const FileLayout& layout);

} // namespace Layouts
} // namespace tavrel

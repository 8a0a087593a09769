#pragma once

#include "import/BankText.h"
#include "import/StatementLine.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace tavrel {

// How a CSV statement is written and which column holds what. Recognised from the file by
// CsvStatement::recognise(), corrected by the user, remembered per bank by the header line.
struct CsvSettings
{
    char delimiter = ',';
    bool latin1 = false; // otherwise UTF-8 (a byte order mark is skipped)
    QChar decimalMark = u'.';
    DateOrder dateOrder = DateOrder::Iso;
    bool header = true; // the first row names the columns
    // Columns counted from 0; -1 for none. The amount comes from `amount` (signed) or, when it is
    // -1, from `credit` (money in) less `debit` (money out).
    int date = -1;
    int text = -1;
    int amount = -1;
    int debit = -1;
    int credit = -1;
    int reference = -1;

    // A one-line form for keeping in the ledger, and back; nullopt for a text not made here.
    QString toText() const;
    static std::optional<CsvSettings> fromText(const QString& text);
    bool operator==(const CsvSettings&) const = default;
};

// One row of a CSV file: the line it starts on and its fields, decoded.
struct CsvRow
{
    int lineNumber = 0;
    QStringList fields;
};

// CSV bank statements, read with libcsv.
namespace CsvStatement {

// The rows of `bytes` split by `delimiter`, with quoting as CSV has it; fields decoded as UTF-8
// or Latin-1. Blank lines give no row.
QList<CsvRow> rows(const QByteArray& bytes, char delimiter, bool latin1);
// The delimiter, encoding, header, columns, decimal mark and date order that fit the file best;
// with `delimiter` given, the rest for that delimiter.
CsvSettings recognise(const QByteArray& bytes, std::optional<char> delimiter = std::nullopt);
// The first line of the file as text: what identifies a bank's export format. Empty when the
// file has no header row by `settings`.
QString headerLine(const QByteArray& bytes, const CsvSettings& settings);
// The statement's lines by `settings`; a row that cannot be read becomes a line with its problem.
BankStatement read(const QByteArray& bytes, const CsvSettings& settings);

} // namespace CsvStatement
} // namespace tavrel

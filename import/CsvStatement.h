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
    TextEncoding encoding = TextEncoding::Utf8; // a byte order mark is skipped
    QChar decimalMark = u'.';
    DateOrder dateOrder = DateOrder::Iso;
    bool header = true; // the first row after `skipTop` names the columns
    int skipTop = 0;    // lines of the file before the header (a bank's account particulars)
    int skipBottom = 0; // lines at the end that are no statement lines (closing balances)
    // Columns counted from 0; -1 for none. The amount comes from `amount` (signed, or unsigned
    // with `sign` saying debit or credit) or, when it is -1, from `credit` (money in) less
    // `debit` (money out). A fee in `fee` becomes a line of its own: the net amount (`net`) less
    // the amount when the file has one, otherwise money out.
    int date = -1;
    int text = -1;
    int amount = -1;
    int debit = -1;
    int credit = -1;
    int reference = -1;
    int sign = -1;
    int fee = -1;
    int net = -1;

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

// The rows of `bytes` split by `delimiter`, with quoting as CSV has it; fields decoded by
// `encoding`. Blank lines give no row.
QList<CsvRow> rows(const QByteArray& bytes, char delimiter, TextEncoding encoding);
// The delimiter, encoding, lines to skip, header, columns, decimal mark and date order that fit
// the file best; with `delimiter` given, the rest for that delimiter. The date order is judged
// by the first lines; read() tells what the whole file says (BankStatement::dates).
CsvSettings recognise(const QByteArray& bytes, std::optional<char> delimiter = std::nullopt);
// The header row as text: what identifies a bank's export format. Empty when the file has no
// header row by `settings`.
QString headerLine(const QByteArray& bytes, const CsvSettings& settings);
// The columns' names from the header row by `settings` (empty names when there is none), as
// many as the first lines have fields.
QStringList headings(const QByteArray& bytes, const CsvSettings& settings);
// The statement's lines by `settings`; a row that cannot be read becomes a line with its problem.
BankStatement read(const QByteArray& bytes, const CsvSettings& settings);

} // namespace CsvStatement
} // namespace tavrel

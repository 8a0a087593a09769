#pragma once

#include "import/CsvStatement.h"
#include "import/StatementLine.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace tavrel {

// A statement file of any of the kinds the import reads, told apart by its contents.
struct StatementFile
{
    enum Kind
    {
        Csv,
        Ofx,
        Qif
    };

    QString path;
    Kind kind = Csv;
    QByteArray bytes;      // the file as read (CSV and QIF)
    CsvSettings csv;       // CSV: how it is read now
    QString headerLine;    // CSV: the first line, when it names the columns
    BankStatement content; // the lines by the settings above

    // Reads the file at `path`; `error` of `content` says why when it cannot be read at all.
    static StatementFile open(const QString& path);
    // Reads a CSV file again by other settings.
    void rereadCsv(const CsvSettings& settings);
};

} // namespace tavrel

#pragma once

#include "import/CsvStatement.h"
#include "import/OfxStatement.h"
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
    QByteArray bytes;   // the file as read (CSV and QIF; UTF-16 turned into UTF-8)
    CsvSettings csv;    // CSV: how it is read now
    QString headerLine; // CSV: the header row, when one names the columns
    DateOrder dateOrder = DateOrder::Iso; // CSV and QIF: the order the dates are read in
    // Every date of the file fits day first and month first alike: the order is proposed (the
    // one that keeps the lines in date order, else this computer's), and the user must see it
    // before anything is posted.
    bool datesAmbiguous = false;
    OfxText ofxText = OfxText::Automatic; // OFX: where the lines' text comes from
    BankStatement content;                // the lines by the settings above

    // Reads the file at `path`; `error` of `content` says why when it cannot be read at all.
    static StatementFile open(const QString& path);
    // Reads a CSV file again by other settings.
    void rereadCsv(const CsvSettings& settings);
    // Reads a CSV or QIF file again with its dates in `order`, the user's choice.
    void setDateOrder(DateOrder order);
    // Reads an OFX file again with its lines' text from `text`.
    void setOfxText(OfxText text);

private:
    void read(std::optional<DateOrder> order);
    void settleDateOrder();
};

} // namespace tavrel

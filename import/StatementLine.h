#pragma once

#include "data/Currency.h"
#include "import/BankText.h"

#include <QDate>
#include <QList>
#include <QString>

namespace tavrel {

// One line of a bank statement as read from its file, before it meets the ledger.
struct StatementLine
{
    int lineNumber = 0; // where the line starts in the file, counted from 1
    QDate date;
    Currency amount;   // signed: money in is positive, money out negative
    QString text;      // payee or description
    QString reference; // the check number, or the bank's own number for the line
    QString bankId;    // the bank's transaction id (OFX FITID); empty in other formats
    QString account;   // the bank account the statement is of, when the file says
    QString problem;   // why the line could not be read; empty when it was

    bool readable() const { return problem.isEmpty(); }
};

// A statement file read whole: its lines, or why the file as a whole cannot be read.
struct BankStatement
{
    QList<StatementLine> lines;
    QString error;
    DateOrder dateOrder = DateOrder::Iso; // the order the dates were read in
    DateEvidence dates;                   // what the dates of every line tell about their order
};

} // namespace tavrel

#pragma once

#include <QString>
#include <QStringList>

namespace tavrel::test {

struct FuzzStats
{
    int amounts = 0;          // texts given to the amount parser and the amount field
    int amountsTaken = 0;     // of which the field accepted as an amount
    int days = 0;             // texts typed into a journal tab's day field
    int years = 0;            // tax-year texts read
    int templates = 0;        // mangled report templates read
    int templatesRead = 0;    // of which read as a template (the rest refused with a message)
    int statements = 0;       // mangled bank statements (CSV, OFX, QIF) read
    int statementsRead = 0;   // of which read with lines (the rest refused with a message)
    int statementsPosted = 0; // of which posted, lines of every state chosen for an account
    QStringList problems;     // every result that was not sane, with its input
};

// A bounded, seeded random loop over what users and files type into the program: amounts, days,
// tax years, report templates (the shipped ones, mangled) and bank statements (the import tests'
// samples, mangled; every 25th posted into a ledger). Asserts no crash and sane results: a
// statement is refused with a message or read into lines that are sound or say why not, and only
// sound lines are ever posted.
FuzzStats fuzzInputs(unsigned seed, int rounds, const QString& templateFolder);

} // namespace tavrel::test

#pragma once

#include "journal/JournalKind.h"

#include <QString>
#include <QStringList>

namespace tavrel {

// Everything that tells the income journal from the expense journal: table fields, accepted
// account numbers, captions, messages and control names. Both strips, grids and the posting code
// are written once against this.
struct JournalSide
{
    JournalKind kind;
    int lowestAccount;
    int highestAccount;
    QString rangeMessage;
    QString descriptionMessage;
    QString zeroAmountMessage;

    // Month-table fields.
    QString dayField;
    QString descriptionField; // "Description" / "Payee"
    QString referenceField;   // empty on the income side
    QString accountField;
    QString amountField; // "Income Amount" / "Amount"
    QString postDateField;

    // Grid columns in order: (heading, field).
    QList<std::pair<QString, QString>> gridColumns;
    int gridAccountColumn; // 0-based
    int gridAmountColumn;

    // Captions and control names.
    QString descriptionCaption;
    QString pickerToolTip;
    QString frameName, dayName, descriptionName, referenceName, accountName, amountName;
    QString postName, entryLabelName, rowLabelName, pickerName, gridName, deleteName, cancelName;
    QString monthYearLabelName;

    // The grid's fields, quoted and comma-separated, for a SELECT.
    QString gridFieldList() const;

    bool hasReference() const { return !referenceField.isEmpty(); }
    bool accepts(int account) const
    {
        return account >= lowestAccount && account <= highestAccount;
    }
};

const JournalSide& sideOf(JournalKind kind);

} // namespace tavrel

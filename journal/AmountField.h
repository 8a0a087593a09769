#pragma once

#include "data/Currency.h"

#include <QLineEdit>
#include <QLocale>

#include <optional>

namespace tavrel {

// What the text of an amount field says: the amount, or why it is none.
struct AmountReading
{
    std::optional<Currency> amount;
    QString problem; // empty when there is an amount
};

// A currency amount with two decimal places between -9,000,000,000 and 9,000,000,000. It starts
// at 0 and shows amounts with the locale's digit grouping; an emptied field counts as 0. It takes
// amounts as people paste them from a statement ("$1,234.50", " 250.00 "); any other text stays
// as typed, never altered, and its reading says why it is no amount, for the strip to report.
// Entering the field selects its text, so typing replaces the amount shown.
class AmountField : public QLineEdit
{
    Q_OBJECT

public:
    explicit AmountField(QWidget* parent = nullptr);

    // The amount the field shows; 0 while its text is no amount (see reading()).
    Currency value() const;
    void setValue(Currency amount);
    AmountReading reading() const;

    static Currency highest();
    // Reads a typed or pasted amount: blanks around it, a sign, a currency sign before or after
    // it, the locale's decimal point and its digit grouping in groups of three. Everything else
    // (a letter, a grouping out of place, a third decimal) makes it no amount.
    // A sum ("12.50+3*4") reads as what it comes to (see EvaluateAmount), and the field shows
    // that amount once it is left.
    static AmountReading read(const QString& text, const QLocale& locale = QLocale());

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    static AmountReading readPlain(const QString& text, const QLocale& locale);
};

} // namespace tavrel

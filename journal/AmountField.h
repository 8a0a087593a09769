#pragma once

#include "Currency.h"

#include <QLineEdit>

namespace tavrel {

// A currency amount with two decimal places between -9,000,000,000 and 9,000,000,000. It always
// holds a value: it starts at 0, shows two decimals once left, and an emptied field counts as 0.
// Entering the field selects its text, so typing replaces the amount shown.
class AmountField : public QLineEdit
{
    Q_OBJECT

public:
    explicit AmountField(QWidget* parent = nullptr);

    Currency value() const;
    void setValue(Currency amount);

    static Currency highest();

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
};

} // namespace tavrel

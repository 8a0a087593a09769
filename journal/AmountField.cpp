#include "AmountField.h"

#include <QFocusEvent>
#include <QRegularExpression>
#include <QTimer>
#include <QValidator>

namespace tavrel {

namespace {

class AmountValidator final : public QValidator
{
public:
    using QValidator::QValidator;

    State validate(QString& input, int&) const override
    {
        static const QRegularExpression shape(QStringLiteral("^-?[0-9]{0,10}(\\.[0-9]{0,2})?$"));
        if (!shape.match(input).hasMatch())
            return Invalid;
        const auto parsed = Currency::parse(input);
        if (!parsed)
            return Intermediate; // "", "-", "." and the like, on the way to a number
        if (*parsed > AmountField::highest() || *parsed < -AmountField::highest())
            return Invalid;
        return Acceptable;
    }
};

} // namespace

AmountField::AmountField(QWidget* parent) : QLineEdit(parent)
{
    setValidator(new AmountValidator(this));
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setValue(Currency());
}

Currency AmountField::highest()
{
    return Currency::fromCents(900'000'000'000);
}

Currency AmountField::value() const
{
    return Currency::parse(text()).value_or(Currency());
}

void AmountField::setValue(Currency amount)
{
    setText(amount.toString());
}

void AmountField::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    selectAll();
    // Again after the mouse press that brought the focus has placed the cursor.
    if (event->reason() == Qt::MouseFocusReason)
        QTimer::singleShot(0, this, &QLineEdit::selectAll);
}

void AmountField::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    if (event->reason() != Qt::PopupFocusReason)
        setValue(value());
}

} // namespace tavrel

#include "journal/AmountField.h"

#include "journal/AmountExpression.h"

#include <QFocusEvent>
#include <QTimer>
#include <QValidator>

namespace tavrel {

namespace {

// Never refuses a key: a text that is no amount stays as typed, to be reported, rather than
// losing the keys the field did not like ("1e3" becoming "13").
class AmountValidator final : public QValidator
{
public:
    using QValidator::QValidator;

    State validate(QString& input, int&) const override
    {
        return AmountField::read(input).amount ? Acceptable : Intermediate;
    }
};

bool isBlank(QChar c)
{
    return c.isSpace() || c == QChar(0x202F);
}

QString example(const QLocale& locale)
{
    return Currency::fromCents(123450).toDisplayString(locale);
}

// Takes a sign off the front of `text`; false when there is none.
bool takeSign(QString& text, const QLocale& locale, bool& negative)
{
    for (const QString& minus :
         {QStringLiteral("-"), QString(QChar(0x2212)), locale.negativeSign()})
        if (!minus.isEmpty() && text.startsWith(minus)) {
            negative = true;
            text = text.mid(minus.size()).trimmed();
            return true;
        }
    for (const QString& plus : {QStringLiteral("+"), locale.positiveSign()})
        if (!plus.isEmpty() && text.startsWith(plus)) {
            text = text.mid(plus.size()).trimmed();
            return true;
        }
    return false;
}

// Takes a currency sign off either end of `text`; false when there is none.
bool takeCurrencySign(QString& text, const QLocale& locale)
{
    for (const QString& sign :
         {locale.currencySymbol(QLocale::CurrencySymbol),
          locale.currencySymbol(QLocale::CurrencyIsoCode), QStringLiteral("$")}) {
        if (sign.isEmpty())
            continue;
        if (text.startsWith(sign)) {
            text = text.mid(sign.size()).trimmed();
            return true;
        }
        if (text.endsWith(sign)) {
            text = text.chopped(sign.size()).trimmed();
            return true;
        }
    }
    return false;
}

// Appends the digits of `part` to `out` in ASCII; false if it holds anything but digits.
bool appendDigits(QStringView part, QString& out)
{
    for (QChar c : part) {
        const int d = c.digitValue();
        if (d < 0 || !c.isDigit())
            return false;
        out += QChar(u'0' + d);
    }
    return true;
}

} // namespace

AmountField::AmountField(QWidget* parent) : QLineEdit(parent)
{
    setValidator(new AmountValidator(this));
    setMaxLength(40);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setValue(Currency());
}

Currency AmountField::highest()
{
    return Currency::fromCents(900'000'000'000);
}

AmountReading AmountField::read(const QString& typed, const QLocale& locale)
{
    AmountReading plain = readPlain(typed, locale);
    if (plain.amount || !LooksLikeExpression(typed))
        return plain;
    ExpressionResult sum = EvaluateAmount(typed, highest(), locale);
    return {sum.amount, sum.problem};
}

AmountReading AmountField::readPlain(const QString& typed, const QLocale& locale)
{
    QString text = typed.trimmed();
    if (text.isEmpty())
        return {Currency(), {}};
    const auto notAnAmount = [&] {
        return AmountReading{std::nullopt, QStringLiteral("\"%1\" is not an amount. Type digits "
                                                          "with up to two decimals, for example "
                                                          "%2.")
                                               .arg(typed.trimmed(), example(locale))};
    };
    bool negative = false;
    const bool signFirst = takeSign(text, locale, negative);
    const bool currency = takeCurrencySign(text, locale);
    if (!signFirst && currency)
        takeSign(text, locale, negative);

    // A grouping separator that is a blank (French, Swedish) may come as any blank.
    QString groupSeparator = locale.groupSeparator();
    if (groupSeparator.size() == 1 && isBlank(groupSeparator.front()))
        for (QChar& c : text)
            if (isBlank(c))
                c = groupSeparator.front();
    const QString point = locale.decimalPoint();
    const qsizetype at = text.indexOf(point);
    if (at >= 0 && text.indexOf(point, at + point.size()) >= 0)
        return notAnAmount();
    const QString whole = at < 0 ? text : text.left(at);
    const QString fraction = at < 0 ? QString() : text.mid(at + point.size());

    QString digits;
    const QStringList groups =
        groupSeparator.isEmpty() ? QStringList{whole} : whole.split(groupSeparator);
    for (qsizetype i = 0; i < groups.size(); ++i) {
        const QString& g = groups[i];
        // Grouped in threes, or not grouped at all.
        if (groups.size() > 1 && (i == 0 ? g.isEmpty() || g.size() > 3 : g.size() != 3))
            return notAnAmount();
        if (!appendDigits(g, digits))
            return notAnAmount();
    }
    QString decimals;
    if (!appendDigits(fraction, decimals) || (digits.isEmpty() && decimals.isEmpty()))
        return notAnAmount();
    if (decimals.size() > 2)
        return {std::nullopt, QStringLiteral("\"%1\" has more than two decimals. Amounts are "
                                             "kept to the cent, for example %2.")
                                  .arg(typed.trimmed(), example(locale))};
    const QString plain = (negative ? QStringLiteral("-") : QString()) + digits + u'.' + decimals;
    const std::optional<Currency> amount = Currency::parse(plain);
    if (!amount || *amount > highest() || *amount < -highest())
        return {std::nullopt, QStringLiteral("\"%1\" is beyond the amounts the ledger takes, "
                                             "from %2 to %3.")
                                  .arg(typed.trimmed(), (-highest()).toDisplayString(locale),
                                       highest().toDisplayString(locale))};
    return {amount, {}};
}

AmountReading AmountField::reading() const
{
    return read(text());
}

Currency AmountField::value() const
{
    return reading().amount.value_or(Currency());
}

void AmountField::setValue(Currency amount)
{
    setText(amount.toDisplayString());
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
    // An amount is shown in the locale's form; a text that is none stays as typed.
    if (event->reason() != Qt::PopupFocusReason)
        if (const auto amount = reading().amount)
            setValue(*amount);
}

} // namespace tavrel

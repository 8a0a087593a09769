#pragma once

#include "data/Currency.h"

#include <QString>

#include <optional>

namespace tavrel {

// What an amount field's sum ("12.50+3*4", "100/3", "(20+5)*2") comes to, or why it cannot be
// worked out.
struct ExpressionResult
{
    std::optional<Currency> amount;
    QString problem; // empty when there is an amount
};

// Works out a sum of amounts with + - * / and parentheses, with the usual precedence and unary
// signs. The arithmetic is exact decimal: every operand and every step is kept in ten-thousandths
// (a quotient rounded half away from zero to the ten-thousandth), and the result is rounded half
// away from zero to the cent. Operands are digits with a '.' or the locale's decimal point and up
// to two decimals, as a single amount. A step beyond `limit` either way, a division by zero or
// anything that is not such a sum gives a problem instead.
ExpressionResult EvaluateAmount(const QString& text, Currency limit, const QLocale& locale);

// Whether `text` is meant as a sum rather than one amount: it holds an operator or a parenthesis
// after its first character (a leading sign alone makes an amount).
bool LooksLikeExpression(const QString& text);

} // namespace tavrel

/*
 * Carries out the calculator's keys as changes to shared fields: the readout text, the operand
 * count, the kind of the last key and the operator waiting to be applied. An operand keeps the
 * text it was typed as until a computation stores a double in Operand1. Arithmetic happens only in
 * Operator. Once a second operand is complete, it applies the pending operator, shows the result
 * and sets the count back to one, so "2 + 3 X 4 =" gives 20.
 */
#include "accessories/CalculatorEngine.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace tavrel {

namespace {

const QChar Minus = QLatin1Char('-');

// Digits from the first one that is not zero: "0.000000000000001" has one.
int significantDigits(const QString& text)
{
    // Counts digits from the first nonzero one on: "0.0012." gives 2 and "-102." gives 3.
    int n = 0;
    for (QChar c : text)
        if (c.isDigit() && (n > 0 || c != QLatin1Char('0')))
            ++n;
    return n;
}

int digitCount(const QString& text)
{
    int n = 0;
    for (QChar c : text)
        n += c.isDigit() ? 1 : 0;
    return n;
}

} // namespace

CalculatorEngine::CalculatorEngine(QChar decimalPoint) : m_point(decimalPoint)
{
    Load();
}

// Resets the key state to a "0." readout with no operator waiting. The operands and the saved
// readout are left as they are.
void CalculatorEngine::Load()
{
    m_decimalFlag = false;
    m_operandCount = 0;
    m_lastInput = Input::NONE;
    m_pendingOperator = QLatin1Char(' ');
    m_readout = QLatin1Char('0') + m_point;
}

void CalculatorEngine::Digit(int digit)
{
    if (digit < 0 || digit > 9)
        return;
    // A digit after any other key starts a new number from a readout of only the point. The minus
    // of a pending negative number is put back further down.
    if (m_lastInput != Input::NUMS) {
        m_readout = m_point;
        m_decimalFlag = false;
    } else if (significantDigits(m_readout) + (digit != 0 || significantDigits(m_readout) > 0) >
                   MaxDigits ||
               digitCount(m_readout) >= MaxTypedDigits) {
        return;
    }
    const QChar d(QLatin1Char(char('0' + digit)));
    // Before the point is pressed, the digit goes in front of it, so "12." becomes "123."; after
    // it, the digit is appended, so "12.5" becomes "12.53".
    if (m_decimalFlag)
        m_readout += d;
    else
        m_readout = m_readout.left(m_readout.indexOf(m_point)) + d + m_point;
    if (m_lastInput == Input::NEG)
        m_readout.prepend(Minus);
    m_lastInput = Input::NUMS;
}

// A number already being typed keeps its readout and only switches to the fraction. Otherwise the
// point starts "0.", or "-0." after a lone minus.
void CalculatorEngine::DecimalPoint()
{
    if (m_lastInput == Input::NEG)
        m_readout = QStringLiteral("-0") + m_point;
    else if (m_lastInput != Input::NUMS)
        m_readout = QLatin1Char('0') + m_point;
    m_decimalFlag = true;
    m_lastInput = Input::NUMS;
}

CalculatorEngine::Outcome CalculatorEngine::Operator(QChar op)
{
    withdrawLoneMinus();
    // The readout is saved before anything changes it, because it becomes Operand2 when the count
    // reaches two.
    m_savedReadout = m_readout;
    if (m_lastInput == Input::NUMS)
        raiseOperandCount();
    Outcome outcome = Outcome::Done;
    switch (m_operandCount) {
    // With no operand yet, "-" only marks the readout negative ("0." becomes "-0."), and the next
    // digit keeps that sign.
    case 0:
        if (op == Minus && m_lastInput != Input::NEG) {
            m_readout.prepend(Minus);
            m_lastInput = Input::NEG;
        }
        break;
    case 1:
        m_operand1 = m_readout;
        // A minus right after another operator begins a negative number.
        if (op == Minus && m_lastInput != Input::NUMS && m_pendingOperator != QLatin1Char('=')) {
            m_readout = Minus;
            m_lastInput = Input::NEG;
        }
        break;
    case 2:
        m_operand2 = m_savedReadout;
        outcome = applyPendingOperator();
        m_readout = operand1Readout();
        m_operandCount = 1;
        break;
    default:
        break;
    }
    // A pending negative number keeps the operator it follows: after "5 + -", "+" is still
    // pending.
    if (m_lastInput != Input::NEG) {
        m_lastInput = Input::OPS;
        m_pendingOperator = op;
    }
    return outcome;
}

// Divides the readout by 100 and makes "%" the pending operator, which multiplies: "200 X 10 % ="
// gives 200 × 0.1 = 20.
void CalculatorEngine::Percent()
{
    withdrawLoneMinus();
    double value = 0;
    if (!toNumber(m_readout, &value))
        value = 0;
    m_readout = formatResult(value / 100);
    m_lastInput = Input::OPS;
    m_pendingOperator = QLatin1Char('%');
    m_decimalFlag = true;
    raiseOperandCount();
}

void CalculatorEngine::Cancel()
{
    m_readout = QLatin1Char('0') + m_point;
    m_operand1 = 0.0;
    m_operand2 = 0.0;
    Load();
}

// Only the number being typed is cleared. The operands, count and pending operator stay, so "5 + 7
// CE 3 =" gives 8.
void CalculatorEngine::CancelEntry()
{
    m_readout = QLatin1Char('0') + m_point;
    m_decimalFlag = false;
    m_lastInput = Input::CE;
}

// While the fraction has digits, the last one goes. At a bare trailing point, the flag is cleared
// so the next press takes integer digits: "12.5", "12.", "12.", "1.", then "0.".
void CalculatorEngine::Backspace()
{
    if (m_lastInput != Input::NUMS)
        return;
    const qsizetype point = m_readout.indexOf(m_point);
    if (m_decimalFlag) {
        if (point >= 0 && point < m_readout.size() - 1)
            m_readout.chop(1);
        else
            m_decimalFlag = false;
        return;
    }
    QString whole = m_readout.left(point);
    whole.chop(1);
    if (whole.isEmpty() || whole == Minus)
        CancelEntry();
    else
        m_readout = whole + m_point;
}

// Swaps the local point for "." and requires the whole text to parse as a finite number. "12." and
// "-5." parse; a lone "-" fails.
bool CalculatorEngine::toNumber(const QString& text, double* value) const
{
    *value = 0;
    if (text.isEmpty())
        return true;
    QString plain = text;
    if (m_point != QLatin1Char('.'))
        plain.replace(m_point, QLatin1Char('.'));
    const QByteArray latin = plain.toLatin1();
    const char* end = latin.constData() + latin.size();
    double parsed = 0;
    const auto [ptr, ec] = std::from_chars(latin.constData(), end, parsed);
    if (ec != std::errc() || ptr != end || !std::isfinite(parsed))
        return false;
    *value = parsed;
    return true;
}

QString CalculatorEngine::formatResult(double value) const
{
    if (value == 0)
        value = 0; // never show "-0"
    // Trailing zeros and a bare point are dropped: 8.0 shows "8" and 2.50 shows "2.5".
    QString text = QString::number(value, 'g', 15);
    if (m_point != QLatin1Char('.'))
        text.replace(QLatin1Char('.'), m_point);
    return text;
}

QString CalculatorEngine::operandText(const Operand& operand) const
{
    if (const auto* text = std::get_if<QString>(&operand))
        return *text;
    return formatResult(std::get<double>(operand));
}

double CalculatorEngine::operandValue(const Operand& operand) const
{
    if (const auto* number = std::get_if<double>(&operand))
        return *number;
    double value = 0;
    return toNumber(std::get<QString>(operand), &value) ? value : 0;
}

// An empty first operand (none entered since the program started) counts as zero.
QString CalculatorEngine::operand1Readout() const
{
    const QString text = operandText(m_operand1);
    return text.isEmpty() ? formatResult(0) : text;
}

bool CalculatorEngine::readoutIsLoneMinus() const
{
    return m_readout == Minus;
}

void CalculatorEngine::withdrawLoneMinus()
{
    if (!readoutIsLoneMinus())
        return;
    m_readout = operand1Readout();
    // Marking the last key as an operator lets the key that follows act as it would after an
    // operator.
    m_lastInput = Input::OPS;
}

void CalculatorEngine::raiseOperandCount()
{
    if (m_operandCount < std::numeric_limits<std::int16_t>::max())
        ++m_operandCount;
}

// Operand1 is replaced only on success. On a division by zero, an overflow or no pending operator
// (as after Load), it keeps its value.
CalculatorEngine::Outcome CalculatorEngine::applyPendingOperator()
{
    const double a = operandValue(m_operand1);
    const double b = operandValue(m_operand2);
    double result = 0;
    switch (m_pendingOperator.unicode()) {
    case '+':
        result = a + b;
        break;
    case '-':
        result = a - b;
        break;
    case 'X':
        result = a * b;
        break;
    case '%':
        result = a * b;
        break;
    // After "=", a newly typed number replaces the result.
    case '=':
        result = b;
        break;
    case '/':
        if (b == 0)
            return Outcome::DivideByZero;
        result = a / b;
        break;
    default:
        return Outcome::Done;
    }
    if (!std::isfinite(result))
        return Outcome::TooLarge;
    m_operand1 = result;
    return Outcome::Done;
}

} // namespace tavrel

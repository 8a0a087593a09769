#pragma once

#include <QChar>
#include <QString>

#include <cstdint>
#include <variant>

namespace tavrel {

// The state machine of the four-function calculator, one call per key. It computes immediately,
// left to right, without precedence, in doubles, and keeps the number being typed as text in
// `Readout`: while a number is typed the readout ends with the decimal point ("12.") until a digit
// follows the point ("12.5"). The decimal point is the one the engine is given (the system's).
//
// Choices where the calculator's rules are silent:
// - A minus pressed where a number begins leaves a readout of only "-". An operator or percent
//   pressed then withdraws that minus first: the readout shows the running result (`Operand1`)
//   again, as if the minus had never been pressed, and the key acts as usual. So "5 + - X 3 ="
//   gives 15 (the second operator replaces the first) and "5 + - %" is "5 + %". A lone minus
//   therefore never becomes an operand.
// - A result beyond the range of a double leaves `Operand1` unchanged, like a division by zero,
//   and the operator reports it (Outcome::TooLarge).
// - A number being typed takes at most 15 significant digits (a double holds no more); zeros
//   before the first other digit do not count, so 0.000000000000001 can be typed. Typed digits
//   of any kind stop at MaxTypedDigits, which keeps leading zeros from growing without end.
// - Backspace takes back the last key of the number being typed; it does nothing to a result.
class CalculatorEngine
{
public:
    enum class Input
    {
        NONE,
        NUMS,
        OPS,
        NEG,
        CE
    };
    enum class Outcome
    {
        Done,
        DivideByZero,
        TooLarge
    };

    static constexpr int MaxDigits = 15;
    static constexpr int MaxTypedDigits = 30;

    explicit CalculatorEngine(QChar decimalPoint = QLatin1Char('.'));

    // Keys. `op` is one of '+', '-', 'X', '/', '='.
    void Load();
    void Digit(int digit);
    void DecimalPoint();
    Outcome Operator(QChar op);
    void Percent();
    void Cancel();
    void CancelEntry();
    void Backspace();

    const QString& Readout() const { return m_readout; }
    QString Operand1() const { return operandText(m_operand1); }
    QString Operand2() const { return operandText(m_operand2); }
    bool DecimalFlag() const { return m_decimalFlag; }
    int OperandCount() const { return m_operandCount; }
    Input LastInput() const { return m_lastInput; }
    QChar PendingOperator() const { return m_pendingOperator; }
    const QString& SavedReadout() const { return m_savedReadout; }
    QChar decimalPoint() const { return m_point; }

    // The number a readout text stands for; empty counts as zero. False when it is no number.
    bool toNumber(const QString& text, double* value) const;
    // A result as the readout shows it: up to 15 significant digits, no trailing point.
    QString formatResult(double value) const;

private:
    // An operand is either a readout text, kept as typed ("8."), or a computed double.
    using Operand = std::variant<QString, double>;

    QString operandText(const Operand& operand) const;
    double operandValue(const Operand& operand) const;
    QString operand1Readout() const;
    bool readoutIsLoneMinus() const;
    void withdrawLoneMinus();
    void raiseOperandCount();
    Outcome applyPendingOperator();

    QChar m_point;
    QString m_readout;
    Operand m_operand1;
    Operand m_operand2;
    bool m_decimalFlag = false;
    std::int16_t m_operandCount = 0;
    Input m_lastInput = Input::NONE;
    QChar m_pendingOperator = QLatin1Char(' ');
    QString m_savedReadout;
};

} // namespace tavrel

/*
 * Checks a calculator engine and its window. Key strings in a small notation go through press and
 * pressAll into a CalculatorEngine, and the tests check the readout, the outcomes reported and the
 * engine's state: operands, pending operator and last input. The keySequences rows fix the
 * engine's rules: no precedence, minus as a sign, percent, clearing, backspace and the digit
 * limit. The window tests build a Calculator with ScriptedMessageBoxes, which records dialogs.
 * They drive it through buttons found by object name or through the keyboard, and shown() puts the
 * system separator into the expected text.
 */
#include "accessories/Calculator.h"
#include "accessories/CalculatorEngine.h"

#include "tests/support/ScriptedMessageBoxes.h"

#include <QLabel>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTest>

#include <cmath>

using namespace tavrel;
using Outcome = CalculatorEngine::Outcome;
using Input = CalculatorEngine::Input;

namespace {

// One key in the notation of the tests: a digit, ".", "+", "-", "X", "/", "=", "%", "C", "CE"
// or "BS" (backspace). Returns what an operator reported.
Outcome press(CalculatorEngine& engine, const QString& key)
{
    // A single digit goes to Digit with its numeric value. Only the Operator branch returns the
    // engine's Outcome; every other key returns Done, so pressAll never records it.
    if (key.size() == 1 && key.front().isDigit()) {
        engine.Digit(key.front().digitValue());
    } else if (key == "." || key == ",") {
        engine.DecimalPoint();
    } else if (key == "%") {
        engine.Percent();
    } else if (key == "C") {
        engine.Cancel();
    } else if (key == "CE") {
        engine.CancelEntry();
    } else if (key == "BS") {
        engine.Backspace();
    } else if (key.size() == 1 && QStringLiteral("+-X/=").contains(key)) {
        return engine.Operator(key.front());
    } else {
        // An unknown key stops the whole run, so a typo in a key string cannot pass unnoticed.
        qFatal("unknown key %s", qPrintable(key));
    }
    return Outcome::Done;
}

// Keys are split on spaces with empty parts skipped, so "" presses nothing and a trailing space as
// in "5 + - " is harmless. Only outcomes other than Done are kept, in order; "8 / 0 =" yields one
// DivideByZero.
QList<Outcome> pressAll(CalculatorEngine& engine, const QString& keys)
{
    QList<Outcome> reported;
    for (const QString& key : keys.split(' ', Qt::SkipEmptyParts)) {
        const Outcome outcome = press(engine, key);
        if (outcome != Outcome::Done)
            reported << outcome;
    }
    return reported;
}

// Joins the key string times over with spaces: repeated("1", 3) is "1 1 1", and zero times gives
// an empty string.
QString repeated(const QString& keys, int times)
{
    QStringList all;
    for (int i = 0; i < times; ++i)
        all << keys;
    return all.join(' ');
}

// A readout text as the window shows it, with the system's decimal separator.
QString shown(const Calculator& calculator, QString text)
{
    // Every '.' is replaced with the engine's separator, so expected texts can be written with
    // '.': "0." becomes "0," on a comma system.
    return text.replace('.', calculator.engine().decimalPoint());
}

// Digits map to "Number" plus the digit, e.g. "Number7". Operators map by their place in "/+X-=",
// so '=' at index 4 gives "Operator4". Callers pass only digits and these five, and look up '.' as
// "Decimal" themselves.
QString buttonName(QChar key)
{
    if (key.isDigit())
        return QStringLiteral("Number") + key;
    const QString names[] = {"Operator0", "Operator1", "Operator2", "Operator3", "Operator4"};
    return names[QStringLiteral("/+X-=").indexOf(key)];
}

} // namespace

class TestCalculator : public QObject
{
    Q_OBJECT

private slots:
    void keySequences_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("readout");
        // The number of DivideByZero outcomes the row expects; TooLarge must never be reported
        // here.
        QTest::addColumn<int>("divideByZero");

        // A typed entry shows a trailing point ("0.", "5."), while a computed result does not
        // ("5", "20").
        QTest::newRow("starts at zero") << ""
                                        << "0." << 0;
        QTest::newRow("no precedence: running result") << "2 + 3 X"
                                                       << "5" << 0;
        // Each operator computes at once: 2 + 3 gives 5, then X 4 gives 20 rather than 14.
        QTest::newRow("no precedence") << "2 + 3 X 4 ="
                                       << "20" << 0;
        QTest::newRow("minus after operator is a sign") << "5 + - 3 ="
                                                        << "2" << 0;
        QTest::newRow("minus as first key") << "- 5"
                                            << "-5." << 0;
        QTest::newRow("minus before point") << "- . 5"
                                            << "-0.5" << 0;
        QTest::newRow("repeated leading minus") << "- - 5"
                                                << "-5." << 0;
        QTest::newRow("operator after leading minus ignored") << "- + 5"
                                                              << "-5." << 0;
        // The division is refused, and the readout still shows the first operand as typed, "8.".
        QTest::newRow("divide by zero keeps first operand text") << "8 / 0 ="
                                                                 << "8." << 1;
        QTest::newRow("after divide by zero continues") << "8 / 0 = + 1 ="
                                                        << "9" << 1;
        // 10 % shows 0.1 (next row), and = gives 200 × 0.1 = 20, so the pending + has become a
        // multiplication.
        QTest::newRow("percent replaces pending operator") << "2 0 0 + 1 0 % ="
                                                           << "20" << 0;
        QTest::newRow("percent shows hundredth") << "2 0 0 + 1 0 %"
                                                 << "0.1" << 0;
        QTest::newRow("equals again changes nothing") << "2 + 3 = ="
                                                      << "5" << 0;
        QTest::newRow("operator after equals continues") << "2 + 3 = + 1 ="
                                                         << "6" << 0;
        QTest::newRow("number after equals starts afresh") << "2 + 3 = 7 +"
                                                           << "7" << 0;
        QTest::newRow("afresh then computes") << "2 + 3 = 7 + 1 ="
                                              << "8" << 0;
        QTest::newRow("second operator replaces first") << "5 + X 3 ="
                                                        << "15" << 0;
        QTest::newRow("leading zeros stay in text") << "0 0"
                                                    << "00." << 0;
        QTest::newRow("leading zeros keep value") << "0 0 7 + 1 ="
                                                  << "8" << 0;
        QTest::newRow("decimal digits") << "1 . 5"
                                        << "1.5" << 0;
        QTest::newRow("second point ignored") << "1 . . 5"
                                              << "1.5" << 0;
        QTest::newRow("point first") << ". 5"
                                     << "0.5" << 0;
        QTest::newRow("fraction result") << "1 0 0 / 8 ="
                                         << "12.5" << 0;
        // 1/3 is not rounded before X 3, so the result is exactly 1.
        QTest::newRow("results keep full precision") << "1 / 3 X 3 ="
                                                     << "1" << 0;
        QTest::newRow("fifteen significant digits") << "2 / 3 ="
                                                    << "0.666666666666667" << 0;
        QTest::newRow("negative result") << "2 - 5 ="
                                         << "-3" << 0;
        // 0 − 0 shows "0", never "-0".
        QTest::newRow("zero result has no sign") << "0 - 0 ="
                                                 << "0" << 0;
        QTest::newRow("CE replaces only the entry") << "2 + 3 CE 4 ="
                                                    << "6" << 0;
        QTest::newRow("C clears everything") << "2 + 3 C"
                                             << "0." << 0;
        QTest::newRow("C forgets the operator") << "5 + C 3 ="
                                                << "3." << 0;
        // After the second %, = no longer computes and shows only the entry "2."; the next row
        // shows that C makes it compute again.
        QTest::newRow("two percents stop computing") << "5 + 1 % % 2 ="
                                                     << "2." << 0;
        QTest::newRow("C computes again") << "5 + 1 % % 2 = C 1 + 1 ="
                                          << "2" << 0;
        // Sixteen ones are typed and the sixteenth is dropped.
        QTest::newRow("digits limited to fifteen") << repeated("1", 16) << "111111111111111." << 0;
        // Zeros before the first other digit are not significant.
        QTest::newRow("smallest fifteen-digit fraction") << ". " + repeated("0", 14) + " 1"
                                                         << "0.000000000000001" << 0;
        // The three zeros after the point don't count, so 15 of the 16 nines are kept: "0.000"
        // followed by fifteen nines.
        QTest::newRow("fifteen significant digits after zeros")
            << ". 0 0 0 " + repeated("9", 16) << "0.000999999999999999" << 0;
        // A lone minus is withdrawn by the next operator or percent.
        QTest::newRow("lone minus then operator") << "5 + - X 3 ="
                                                  << "15" << 0;
        // The minus is withdrawn and = finds no second operand, so the first operand's text "5."
        // stays.
        QTest::newRow("lone minus then equals") << "5 + - ="
                                                << "5." << 0;
        QTest::newRow("lone minus twice") << "5 + - - 3 ="
                                          << "2" << 0;
        // With the minus withdrawn, % turns 5 into 0.05. The next row's = then gives 5 × 0.05 =
        // 0.25.
        QTest::newRow("lone minus then percent") << "5 + - %"
                                                 << "0.05" << 0;
        QTest::newRow("lone minus percent computes") << "5 + - % ="
                                                     << "0.25" << 0;
        QTest::newRow("lone minus CE") << "5 + - CE 3 ="
                                       << "8" << 0;
        QTest::newRow("backspace digit") << "1 2 3 BS"
                                         << "12." << 0;
        QTest::newRow("backspace decimal digit") << "1 . 5 BS"
                                                 << "1." << 0;
        QTest::newRow("backspace point") << "1 . 5 BS BS 2"
                                         << "12." << 0;
        QTest::newRow("backspace last digit") << "5 BS"
                                              << "0." << 0;
        // Deleting the only digit also drops the minus, so 3 starts a positive entry.
        QTest::newRow("backspace negative") << "- 5 BS 3"
                                            << "3." << 0;
        // Backspace does not change a computed result.
        QTest::newRow("backspace leaves result") << "2 + 3 = BS"
                                                 << "5" << 0;
    }
    // Each row runs on a fresh engine and also checks that no TooLarge outcome was reported.
    void keySequences()
    {
        QFETCH(QString, keys);
        QFETCH(QString, readout);
        QFETCH(int, divideByZero);
        CalculatorEngine engine;
        const QList<Outcome> reported = pressAll(engine, keys);
        QCOMPARE(engine.Readout(), readout);
        QCOMPARE(reported.count(Outcome::DivideByZero), divideByZero);
        QCOMPARE(reported.count(Outcome::TooLarge), 0);
    }

    // Checks internals after partial input: a fresh engine has an empty Operand1, which C turns
    // into "0". After "5 + -" the readout is a lone "-" with LastInput NEG, and the first operand
    // "5." is kept. A later operator replaces the pending one without touching Operand1.
    void stateAfterKeys()
    {
        CalculatorEngine engine;
        QCOMPARE(engine.Operand1(), QString());
        pressAll(engine, "5 + - ");
        QCOMPARE(engine.Readout(), "-");
        QCOMPARE(engine.LastInput(), Input::NEG);
        QCOMPARE(engine.PendingOperator(), '+');
        QCOMPARE(engine.Operand1(), "5.");
        pressAll(engine, "X");
        QCOMPARE(engine.Operand1(), "5.");
        QCOMPARE(engine.PendingOperator(), 'X');
        pressAll(engine, "1 % %");
        QCOMPARE(engine.OperandCount(), 3);
        QCOMPARE(engine.DecimalFlag(), true);
        pressAll(engine, "C");
        QCOMPARE(engine.Operand1(), "0");
        QCOMPARE(engine.Operand2(), "0");
        QCOMPARE(engine.OperandCount(), 0);
        QCOMPARE(engine.LastInput(), Input::NONE);
        QCOMPARE(engine.PendingOperator(), ' ');
    }

    // Load resets the readout to "0." and drops the pending operator, but Operand1 keeps the last
    // result "5".
    void loadKeepsOperands()
    {
        CalculatorEngine engine;
        pressAll(engine, "2 + 3 =");
        engine.Load();
        QCOMPARE(engine.Readout(), "0.");
        QCOMPARE(engine.Operand1(), "5");
        QCOMPARE(engine.PendingOperator(), ' ');
    }

    // An engine built with ',' uses it in entries, results and percent. Backspace after "7 ."
    // removes nothing visible and leaves "7,".
    void systemDecimalSeparator()
    {
        CalculatorEngine engine(',');
        pressAll(engine, "1 . 5");
        QCOMPARE(engine.Readout(), "1,5");
        pressAll(engine, "+ 1 =");
        QCOMPARE(engine.Readout(), "2,5");
        pressAll(engine, "5 0 %");
        QCOMPARE(engine.Readout(), "0,5");
        pressAll(engine, "C 7 . BS");
        QCOMPARE(engine.Readout(), "7,");
    }

    void resultBeyondDoubleKeepsOperand()
    {
        // 65536 to the 63rd power is 2^1008, exact in a double; one more factor overflows.
        CalculatorEngine engine;
        // The first 65536 plus 62 repetitions make 63 factors, which is 2^1008.
        const QList<Outcome> reported =
            pressAll(engine, "6 5 5 3 6 " + repeated("X 6 5 5 3 6", 62) + " =");
        QVERIFY(reported.isEmpty());
        // The expected text comes from formatResult, so the check follows the engine's own format
        // for large numbers.
        const QString largest = engine.formatResult(std::ldexp(1.0, 1008));
        QCOMPARE(engine.Readout(), largest);
        // 2^1008 is about 2.74e303, and × 100000 gives about 2.74e308, past the largest double
        // (about 1.80e308). TooLarge is reported, and the readout and Operand1 keep the previous
        // result.
        const QList<Outcome> overflow = pressAll(engine, "X 1 0 0 0 0 0 =");
        QCOMPARE(overflow, QList<Outcome>{Outcome::TooLarge});
        QCOMPARE(engine.Readout(), largest);
        QCOMPARE(engine.Operand1(), largest);
        double value = 0;
        // The kept text is read back, and the division is checked against that value, not against
        // exactly 2^1008.
        QVERIFY(engine.toNumber(largest, &value));
        pressAll(engine, "/ 6 5 5 3 6 =");
        QCOMPARE(engine.Readout(), engine.formatResult(value / 65536));
    }

    // Twelve seeded runs of 3000 random keys each, alternating '.' and ',' engines. The list holds
    // "-", "0" and "9" twice, so those keys come up more often. After every key the readout must
    // be a non-empty number or a lone "-" with LastInput NEG, and both operands must parse.
    void randomKeysKeepANumber()
    {
        const QStringList keys{"0", "1", "2", "3", "4", "5", "6",  "7",  "8", "9", ".", "+",
                               "-", "X", "/", "=", "%", "C", "CE", "BS", "-", "-", "0", "9"};
        for (quint32 seed = 1; seed <= 12; ++seed) {
            QRandomGenerator random(seed);
            CalculatorEngine engine(seed % 2 ? '.' : ',');
            QStringList typed;
            for (int i = 0; i < 3000; ++i) {
                const QString key = keys.at(int(random.bounded(quint32(keys.size()))));
                typed << key;
                press(engine, key);
                const QString readout = engine.Readout();
                double value = 0;
                // Emptiness is checked separately, so an empty readout fails even if toNumber were
                // to accept it.
                const bool number = engine.toNumber(readout, &value) && !readout.isEmpty();
                if (!number && readout != "-")
                    QFAIL(qPrintable(QStringLiteral("seed %1: readout \"%2\" after %3")
                                         .arg(seed)
                                         .arg(readout, typed.mid(typed.size() - 30).join(' '))));
                QVERIFY(engine.toNumber(engine.Operand1(), &value));
                QVERIFY(engine.toNumber(engine.Operand2(), &value));
                QVERIFY(engine.OperandCount() >= 0);
                if (readout == "-")
                    QCOMPARE(engine.LastInput(), Input::NEG);
            }
        }
    }

    // Checks the title, the fixed size 218×198, that there are no minimise or maximise buttons,
    // and the yellow readout background. The count check makes sure there are exactly the 19
    // captioned buttons and no others; each is 32×32 except the 72-wide "0".
    void windowLayout()
    {
        test::ScriptedMessageBoxes boxes;
        Calculator calculator(boxes);
        QCOMPARE(calculator.windowTitle(), "Calculator");
        QCOMPARE(calculator.size(), QSize(218, 198));
        QVERIFY(!(calculator.windowFlags() & Qt::WindowMinMaxButtonsHint));
        auto* readout = calculator.findChild<QLabel*>("Readout");
        QVERIFY(readout);
        QCOMPARE(readout->text(), shown(calculator, "0."));
        QCOMPARE(readout->palette().color(QPalette::Window), QColor(Qt::yellow));
        // Where each button stands is left to the layout: clicking them is tested by
        // readoutShowsEveryCharacter and divideByZeroMessage, their keys by
        // keyboardWorksLikeButtons.
        const QStringList captions{"7",
                                   "8",
                                   "9",
                                   "C",
                                   "CE",
                                   "4",
                                   "5",
                                   "6",
                                   "+",
                                   "-",
                                   "1",
                                   "2",
                                   "3",
                                   "X",
                                   "/",
                                   "0",
                                   shown(calculator, "."),
                                   "=",
                                   "%"};
        const QList<QPushButton*> buttons = calculator.findChildren<QPushButton*>();
        QCOMPARE(buttons.size(), captions.size());
        for (const QString& caption : captions) {
            const auto found = std::find_if(buttons.begin(), buttons.end(),
                                            [&](QPushButton* b) { return b->text() == caption; });
            QVERIFY2(found != buttons.end(), qPrintable(caption));
            QCOMPARE((*found)->size(), QSize(caption == "0" ? 72 : 32, 32));
        }
    }

    void keyboardWorksLikeButtons()
    {
        test::ScriptedMessageBoxes boxes;
        Calculator calculator(boxes);
        auto* readout = calculator.findChild<QLabel*>("Readout");
        // "*" acts as X. After "12+3*4" the readout shows the entry 4., and Return computes (12 +
        // 3) × 4 = 60. Keypad 5 and Enter then give 60 / 5 = 12.
        QTest::keyClicks(&calculator, "12+3*4");
        QCOMPARE(readout->text(), shown(calculator, "4."));
        QTest::keyClick(&calculator, Qt::Key_Return);
        QCOMPARE(readout->text(), "60");
        QTest::keyClicks(&calculator, "/");
        QTest::keyClick(&calculator, Qt::Key_5, Qt::KeypadModifier);
        QTest::keyClick(&calculator, Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(readout->text(), "12");
        // After the result 12, "-" becomes the pending operator, and backspace turns the entry 2.5
        // into "2.". Delete clears the entry like CE, so "4x2=" computes 12 − 4 = 8, then 8 × 2 =
        // 16.
        QTest::keyClicks(&calculator, "-2.5");
        QTest::keyClick(&calculator, Qt::Key_Backspace);
        QCOMPARE(readout->text(), shown(calculator, "2."));
        QTest::keyClick(&calculator, Qt::Key_Delete);
        QCOMPARE(readout->text(), shown(calculator, "0."));
        QTest::keyClicks(&calculator, "4x2=");
        QCOMPARE(readout->text(), "16");
        // 50 % gives 0.5 and = gives 16 × 0.5 = 8. Escape then clears everything like C, setting
        // Operand1 to "0". No message box may appear.
        QTest::keyClicks(&calculator, "+50%=");
        QCOMPARE(readout->text(), "8");
        QTest::keyClick(&calculator, Qt::Key_Escape);
        QCOMPARE(readout->text(), shown(calculator, "0."));
        QCOMPARE(calculator.engine().Operand1(), "0");
        QVERIFY(boxes.shown().isEmpty());
    }

    void readoutShowsEveryCharacter_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("readout");
        // A tiny quotient stays in fixed notation, with every significant digit shown.
        QTest::newRow("tiny quotient") << "1/7000="
                                       << "0.000142857142857143";
        QTest::newRow("negative quotient") << "1-2=/7000="
                                           << "-0.000142857142857143";
        // 0 − 123456789012345 = gives the negative operand, and × 1000 gives −1.23456789012345e17,
        // which is shown in exponent form.
        QTest::newRow("negative large") << "0-123456789012345=X1000="
                                        << "-1.23456789012345e+17";
        QTest::newRow("typed fraction") << "0.000000000000001"
                                        << "0.000000000000001";
    }
    void readoutShowsEveryCharacter()
    {
        QFETCH(QString, keys);
        QFETCH(QString, readout);
        test::ScriptedMessageBoxes boxes;
        Calculator calculator(boxes);
        // The window is shown first so the label has its real laid-out width for the fit check
        // below.
        calculator.show();
        for (QChar key : keys)
            calculator
                .findChild<QPushButton*>(key == '.' ? QStringLiteral("Decimal") : buttonName(key))
                ->click();
        auto* label = calculator.findChild<QLabel*>("Readout");
        QCOMPARE(label->text(), shown(calculator, readout));
        // The whole text fits inside the frame: nothing is cut off at the left.
        QVERIFY2(label->fontMetrics().horizontalAdvance(label->text()) <=
                     label->contentsRect().width(),
                 qPrintable(QStringLiteral("%1 px of text in %2 px")
                                .arg(label->fontMetrics().horizontalAdvance(label->text()))
                                .arg(label->contentsRect().width())));
        QVERIFY(boxes.shown().isEmpty());
    }

    void divideByZeroMessage()
    {
        test::ScriptedMessageBoxes boxes;
        Calculator calculator(boxes);
        // Pressing 8 / 0 = through the buttons must record exactly one message box with this text,
        // icon, buttons and title. The readout then still shows "8.".
        for (QChar key : QStringLiteral("8/0="))
            calculator.findChild<QPushButton*>(buttonName(key))->click();
        QCOMPARE(boxes.shown().size(), 1);
        QCOMPARE(boxes.shown()[0].text, "Can't divide by zero");
        QCOMPARE(boxes.shown()[0].icon, MsgIcon::Exclamation);
        QCOMPARE(boxes.shown()[0].buttons, MsgButtons::Ok);
        QCOMPARE(boxes.shown()[0].title, "Calculator");
        QCOMPARE(calculator.findChild<QLabel*>("Readout")->text(), shown(calculator, "8."));
    }

    void homePositionAndReopening()
    {
        test::ScriptedMessageBoxes boxes;
        QWidget host;
        // The host owns the calculator and deletes it when the test ends.
        auto* calculator = new Calculator(boxes, &host);
        auto* readout = calculator->findChild<QLabel*>("Readout");
        calculator->present();
        QVERIFY(calculator->isVisible());
        // present() places a newly opened window at HomePosition.
        QCOMPARE(calculator->pos(), Calculator::HomePosition);
        QCOMPARE(Calculator::HomePosition, QPoint(343, 103));

        calculator->move(20, 30);
        QTest::keyClicks(calculator, "2+");
        // CancelEntry clears the entry without moving the window; 2 and the pending + stay.
        calculator->findChild<QPushButton*>("CancelEntry")->click();
        QCOMPARE(calculator->pos(), QPoint(20, 30));
        QTest::keyClicks(calculator, "3");
        calculator->present(); // already open: only brought forward
        QCOMPARE(readout->text(), shown(*calculator, "3."));
        QCOMPARE(calculator->pos(), QPoint(20, 30));

        calculator->close();
        QVERIFY(!calculator->isVisible());
        calculator->present(); // opened again: Load, operands kept
        QCOMPARE(readout->text(), shown(*calculator, "0."));
        QCOMPARE(calculator->pos(), Calculator::HomePosition);
        // Operand1 holds the entry "2." as typed, with the system separator, while the readout was
        // reset to "0." by the reopening.
        QCOMPARE(calculator->engine().Operand1(), shown(*calculator, "2."));

        calculator->move(20, 30);
        // Cancel clears every operand to "0" and also moves the window back to HomePosition.
        calculator->findChild<QPushButton*>("Cancel")->click();
        QCOMPARE(calculator->pos(), Calculator::HomePosition);
        QCOMPARE(calculator->engine().Operand1(), "0");
    }
};

QTEST_MAIN(TestCalculator)
#include "tst_calculator.moc"

/*
 * Builds the calculator window around a CalculatorEngine: a readout label and nineteen buttons
 * placed in twips, each wired to one engine key followed by showReadout. Keys typed in the window
 * are mapped to those same buttons and clicked, so keyboard and mouse take one path; only
 * Backspace calls the engine directly. Operators go through pressOperator, which turns an engine
 * outcome into a message box. Load resets the engine's key state and puts the window at
 * HomePosition; it runs from the constructor, from present on a hidden window and from "C".
 */
#include "accessories/Calculator.h"

#include "controls/HelpTopic.h"
#include "controls/MessageBoxes.h"
#include "controls/Twips.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPushButton>

namespace tavrel {

namespace {

// The operator buttons in their index order, each applying its caption.
constexpr std::array<char, 5> OperatorCaptions{'/', '+', 'X', '-', '='};

// The engine takes a single character as its point, so a locale whose decimal point is empty or
// longer than one character gets "." instead.
QChar systemDecimalPoint()
{
    const QString point = QLocale::system().decimalPoint();
    return point.size() == 1 ? point.front() : QLatin1Char('.');
}

} // namespace

const QPoint Calculator::HomePosition(fromTwips(5150), fromTwips(1550));

Calculator::Calculator(MessageBoxes& boxes, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_boxes(boxes), m_engine(systemDecimalPoint())
{
    setObjectName(QStringLiteral("Calculator"));
    setWindowTitle(tr("Calculator"));
    setHelpTopic(this, HelpTopic::Calculator);
    setFixedSize(sizeFromTwips(3270, 2970));
    // The buttons take no focus, so every key reaches the window and Enter never presses
    // whichever button was clicked last.
    setFocusPolicy(Qt::StrongFocus);
    // buildLayout must come before Load: Load ends in showReadout, which uses the label made here.
    // The decimal button's caption comes from the engine, which already holds the system point.
    buildLayout();
    Load();
}

void Calculator::buildLayout()
{
    m_readout = new QLabel(this);
    m_readout->setObjectName(QStringLiteral("Readout"));
    m_readout->setGeometry(rectFromTwips(120, 105, 3000, 375));
    m_readout->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_readout->setFrameStyle(QFrame::Box | QFrame::Plain);
    m_readout->setAutoFillBackground(true);
    QPalette palette = m_readout->palette();
    palette.setColor(QPalette::Window, Qt::yellow);
    palette.setColor(QPalette::WindowText, Qt::black);
    m_readout->setPalette(palette);
    QFont readoutFont = m_readout->font();
    readoutFont.setPointSizeF(ReadoutPointSize);
    readoutFont.setBold(true);
    m_readout->setFont(readoutFont);

    const std::array<int, 3> columns{120, 720, 1320};
    for (int digit = 1; digit <= 9; ++digit) {
        // Rows run from 7-8-9 at the top down to 1-2-3: digit 8 gives (9 - 8) / 3 = 0, row 600;
        // digit 4 gives 5 / 3 = 1, row 1200; digit 1 gives 8 / 3 = 2, row 1800.
        const int row = 600 + 600 * ((9 - digit) / 3);
        const int column = columns[std::size_t((digit - 1) % 3)];
        m_number[std::size_t(digit)] =
            addButton(QString::number(digit), QStringLiteral("Number%1").arg(digit), column, row);
    }
    // Zero is 1080 twips wide and spans the first two columns, leaving the third for the decimal
    // point.
    m_number[0] = addButton(QStringLiteral("0"), QStringLiteral("Number0"), 120, 2400, 1080);
    m_decimal = addButton(m_engine.decimalPoint(), QStringLiteral("Decimal"), 1320, 2400);
    m_cancel = addButton(QStringLiteral("C"), QStringLiteral("Cancel"), 2040, 600);
    m_cancelEntry = addButton(QStringLiteral("CE"), QStringLiteral("CancelEntry"), 2640, 600);
    // Places pair with OperatorCaptions by index.
    const std::array<QPoint, 5> operatorPlaces{QPoint(2640, 1800), QPoint(2040, 1200),
                                               QPoint(2040, 1800), QPoint(2640, 1200),
                                               QPoint(2040, 2400)};
    for (std::size_t i = 0; i < OperatorCaptions.size(); ++i)
        m_operator[i] = addButton(QString(QLatin1Char(OperatorCaptions[i])),
                                  QStringLiteral("Operator%1").arg(i), operatorPlaces[i].x(),
                                  operatorPlaces[i].y());
    m_percent = addButton(QStringLiteral("%"), QStringLiteral("Percent"), 2640, 2400);

    for (int digit = 0; digit <= 9; ++digit)
        connect(m_number[std::size_t(digit)], &QPushButton::clicked, this, [this, digit] {
            m_engine.Digit(digit);
            showReadout();
        });
    // Operators go through pressOperator so that a division by zero or an overflow is reported.
    for (std::size_t i = 0; i < OperatorCaptions.size(); ++i)
        connect(m_operator[i], &QPushButton::clicked, this,
                [this, i] { pressOperator(QLatin1Char(OperatorCaptions[i])); });
    connect(m_decimal, &QPushButton::clicked, this, [this] {
        m_engine.DecimalPoint();
        showReadout();
    });
    connect(m_percent, &QPushButton::clicked, this, [this] {
        m_engine.Percent();
        showReadout();
    });
    connect(m_cancel, &QPushButton::clicked, this, &Calculator::pressCancel);
    connect(m_cancelEntry, &QPushButton::clicked, this, [this] {
        m_engine.CancelEntry();
        showReadout();
    });
}

// Each button is 480 twips high and 480 wide unless a width is given. It takes no focus, so keys
// stay with the window's keyPressEvent.
QPushButton* Calculator::addButton(const QString& caption, const QString& name, int left, int top,
                                   int width)
{
    auto* button = new QPushButton(caption, this);
    button->setObjectName(name);
    button->setGeometry(rectFromTwips(left, top, width, 480));
    button->setFocusPolicy(Qt::NoFocus);
    QFont font = button->font();
    font.setPointSizeF(9.75);
    font.setBold(true);
    button->setFont(font);
    return button;
}

// Load runs only for a hidden window, so an open calculator keeps its readout and place. Raising
// and activating run every time.
void Calculator::present()
{
    if (!isVisible()) {
        Load();
        show();
    }
    raise();
    activateWindow();
}

void Calculator::Load()
{
    move(HomePosition);
    m_engine.Load();
    showReadout();
}

void Calculator::pressOperator(QChar op)
{
    const CalculatorEngine::Outcome outcome = m_engine.Operator(op);
    if (outcome == CalculatorEngine::Outcome::DivideByZero)
        m_boxes.show(tr("Can't divide by zero"), MsgButtons::Ok, MsgIcon::Exclamation,
                     tr("Calculator"));
    else if (outcome == CalculatorEngine::Outcome::TooLarge)
        m_boxes.show(tr("The result is too large"), MsgButtons::Ok, MsgIcon::Exclamation,
                     tr("Calculator"));
    // The readout is redrawn after a refused operation too, since the engine has put the running
    // result back in it.
    showReadout();
}

void Calculator::pressCancel()
{
    // The engine's Cancel clears both operands and ends in its own Load. The window's Load then
    // runs that once more, moves the window home and redraws.
    m_engine.Cancel();
    Load();
}

void Calculator::showReadout()
{
    // Every character must show: a text wider than the readout (a long result, a tiny one with
    // its leading "0.000", a minus sign) gets a smaller font instead of losing its left end.
    const QString text = m_engine.Readout();
    QFont font = m_readout->font();
    // Usable width is the label's contents less its margin on both sides and a further 4 pixels.
    const int room = m_readout->contentsRect().width() - 2 * m_readout->margin() - 4;
    // Tries 12 pt, then 11.5 pt and so on in half-point steps, and keeps the first size whose text
    // fits. When even 5 pt does not fit, 5 pt stays, because it was the last size set.
    for (qreal size = ReadoutPointSize; size >= 5; size -= 0.5) {
        font.setPointSizeF(size);
        if (QFontMetrics(font).horizontalAdvance(text) <= room)
            break;
    }
    m_readout->setFont(font);
    m_readout->setText(text);
}

// Returns the button a key stands for, or null. Named keys are checked first; after that, only a
// key that produces exactly one character is mapped.
QPushButton* Calculator::buttonForKey(const QKeyEvent& event) const
{
    switch (event.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Index 4 of OperatorCaptions is "=".
        return m_operator[4];
    case Qt::Key_Escape:
        return m_cancel;
    case Qt::Key_Delete:
        return m_cancelEntry;
    default:
        break;
    }
    const QString text = event.text();
    if (text.size() != 1)
        return nullptr;
    const QChar c = text.front();
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
        return m_number[std::size_t(c.unicode() - '0')];
    // "." and "," are both accepted, whatever the system point is.
    if (c == QLatin1Char('.') || c == QLatin1Char(',') || c == m_engine.decimalPoint())
        return m_decimal;
    if (c == QLatin1Char('*') || c == QLatin1Char('x') || c == QLatin1Char('X'))
        return m_operator[2];
    if (c == QLatin1Char('%'))
        return m_percent;
    for (std::size_t i = 0; i < OperatorCaptions.size(); ++i)
        if (c == QLatin1Char(OperatorCaptions[i]))
            return m_operator[i];
    return nullptr;
}

void Calculator::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Backspace) {
        m_engine.Backspace();
        showReadout();
        return;
    }
    if (QPushButton* button = buttonForKey(*event)) {
        // click() runs the button's handler, so the key acts exactly as the mouse would.
        button->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace tavrel

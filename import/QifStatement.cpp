/*
 * Reads a QIF file into a BankStatement in two stages. The bytes go through
 * BankText::withoutUtf16, lose a UTF-8 byte-order mark and are decoded; a line loop then collects
 * records of D, T/U, P, M and N fields, only inside sections whose "!Type:" names a money account,
 * each record ending at "^" or at the next "!" header. Then the date order (given, or guessed from
 * all dates together) and the decimal mark (guessed from all amounts) are fixed for the whole
 * file, and each record becomes a StatementLine, unreadable dates or amounts being kept as the
 * line's problem.
 */
#include "import/QifStatement.h"

#include "import/BankText.h"

namespace tavrel::QifStatement {

namespace {

// One transaction's raw field texts; lineNumber is the 1-based line of its first field.
struct Record
{
    int lineNumber = 0;
    QString date, amount, payee, memo, number;
};

// QIF writes dates with blanks for leading zeros ("D 1/ 2'24"); the apostrophe before the year
// is read by BankText::date.
QString plainDate(QString text)
{
    text.remove(u' ');
    return text;
}

// The account kinds whose records are transactions of money; investments and lists (categories,
// classes, memorised transactions) are not.
bool holdsTransactions(QStringView type)
{
    // The whole type must match, case-insensitively: "Bank" and "CCard" hold transactions, "Invst"
    // and "Cat" do not.
    for (const char* kind : {"bank", "cash", "ccard", "oth a", "oth l"})
        if (type.compare(QLatin1StringView(kind), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

BankStatement read(const QByteArray& bytes, std::optional<DateOrder> givenOrder)
{
    BankStatement statement;
    const QByteArray unicode = BankText::withoutUtf16(bytes);
    const QByteArray data = unicode.startsWith("\xEF\xBB\xBF") ? unicode.mid(3) : unicode;
    const QString text = BankText::decode(data, BankText::likelyEncoding(data));
    const QStringList lines = text.split(u'\n');

    QList<Record> records;
    Record current;
    // inBank: the current section's records are read; sawType: any "!Type:" line was seen; open: a
    // record has begun and not yet ended.
    bool inBank = false, sawType = false, open = false;
    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (line.trimmed().isEmpty())
            continue;
        // Any other "!" line leaves inBank as it was; a record still open at any header is kept
        // only when it has a date.
        if (line.startsWith(u'!')) {
            const QString type = line.trimmed();
            if (type.startsWith(QLatin1StringView("!Type:"), Qt::CaseInsensitive)) {
                sawType = true;
                inBank = holdsTransactions(QStringView(type).mid(6).trimmed());
            } else if (type.startsWith(QLatin1StringView("!Account"), Qt::CaseInsensitive) ||
                       type.startsWith(QLatin1StringView("!Option"), Qt::CaseInsensitive)) {
                inBank = false; // an account's particulars, not a transaction
            }
            if (open && !current.date.isEmpty())
                records << current; // its "^" was left out
            open = false;
            continue;
        }
        if (!inBank)
            continue;
        // The first field after a "^" or a header starts a new record, numbered from 1.
        if (!open) {
            current = Record{i + 1, {}, {}, {}, {}, {}};
            open = true;
        }
        const QChar code = line.front();
        const QString value = line.mid(1);
        switch (code.unicode()) {
        case '^':
            records << current;
            open = false;
            break;
        case 'D':
            current.date = value.trimmed();
            break;
        case 'T':
        case 'U':
            // T wins over U: U is taken only while no amount is held, and a later T overwrites it,
            // so "U1,000.00" then "T1,000.00" keeps the T value.
            if (current.amount.isEmpty() || code == u'T')
                current.amount = value.trimmed();
            break;
        case 'P':
            current.payee = value;
            break;
        case 'M':
            current.memo = value;
            break;
        case 'N':
            current.number = value.trimmed();
            break;
        default:
            break;
        }
    }
    // A last record without "^" is kept only when it has a date.
    if (open && !current.date.isEmpty())
        records << current;
    if (!sawType) {
        statement.error = QStringLiteral("The file is not a QIF statement: it has no \"!Type:\" "
                                         "line.");
        return statement;
    }
    if (records.isEmpty()) {
        statement.error = QStringLiteral(
            "The file holds no transactions of a bank, cash, credit card or other account "
            "(\"!Type:Bank\", \"!Type:Cash\", \"!Type:CCard\", \"!Type:Oth A\" or \"!Type:Oth "
            "L\").");
        return statement;
    }

    // The date order and decimal mark are chosen once from every record, so all lines are read the
    // same way.
    QList<QString> dates, amounts;
    for (const Record& r : std::as_const(records)) {
        dates << plainDate(r.date);
        amounts << r.amount;
    }
    const DateOrder order = givenOrder ? *givenOrder : BankText::likelyDateOrder(dates);
    statement.dateOrder = order;
    const QChar mark = BankText::likelyDecimalMark(amounts);
    for (const Record& r : std::as_const(records)) {
        StatementLine line;
        line.lineNumber = r.lineNumber;
        // The payee gives the text unless it is blank, then the memo does.
        line.text = BankText::tidy(r.payee.trimmed().isEmpty() ? r.memo : r.payee);
        line.reference = r.number;
        const QString date = plainDate(r.date);
        bool ordered = false;
        const auto d = BankText::date(date, order, &ordered);
        // Every date, read or not, goes to BankText::noteDate with its result and `ordered` flag,
        // which keeps its findings in statement.dates.
        BankText::noteDate(statement.dates, date, order, d, ordered);
        if (d)
            line.date = *d;
        else
            line.problem = QStringLiteral("\"%1\" is not a date").arg(r.date);
        // An amount problem is recorded only when the date left none, so a line shows one problem.
        if (const auto a = BankText::amount(r.amount, mark))
            line.amount = *a;
        else if (line.problem.isEmpty())
            line.problem = r.amount.isEmpty()
                               ? QStringLiteral("it has no amount")
                               : QStringLiteral("\"%1\" is not an amount").arg(r.amount);
        statement.lines << line;
    }
    return statement;
}

} // namespace tavrel::QifStatement

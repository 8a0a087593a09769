#include "import/QifStatement.h"

#include "import/BankText.h"

#include <QStringDecoder>

namespace tavrel::QifStatement {

namespace {

struct Record
{
    int lineNumber = 0;
    QString date, amount, payee, memo, number;
};

// QIF writes years as "'04" after the day in some programs: "1/ 5'04" is 1/5/2004.
QString plainDate(QString text)
{
    text.remove(u' ');
    const qsizetype apostrophe = text.indexOf(u'\'');
    if (apostrophe > 0) {
        const QString year = text.mid(apostrophe + 1);
        text =
            text.left(apostrophe) + u'/' + (year.size() == 2 ? QStringLiteral("20") + year : year);
    }
    return text;
}

} // namespace

BankStatement read(const QByteArray& bytes)
{
    BankStatement statement;
    QByteArray data = bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes;
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8(data);
    if (utf8.hasError())
        text = QString::fromLatin1(data);
    const QStringList lines = text.split(u'\n');

    QList<Record> records;
    Record current;
    bool inBank = false, sawType = false, open = false;
    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (line.trimmed().isEmpty())
            continue;
        if (line.startsWith(u'!')) {
            const QString type = line.trimmed();
            if (type.startsWith(QLatin1StringView("!Type:"), Qt::CaseInsensitive)) {
                sawType = true;
                inBank = type.compare(QLatin1StringView("!Type:Bank"), Qt::CaseInsensitive) == 0 ||
                         type.compare(QLatin1StringView("!Type:CCard"), Qt::CaseInsensitive) == 0;
            }
            continue;
        }
        if (!inBank)
            continue;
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
    if (open && !current.date.isEmpty())
        records << current;
    if (!sawType) {
        statement.error = QStringLiteral("The file is not a QIF statement: it has no \"!Type:\" "
                                         "line.");
        return statement;
    }
    if (records.isEmpty()) {
        statement.error = QStringLiteral("The file holds no bank or credit card transactions "
                                         "(\"!Type:Bank\" or \"!Type:CCard\").");
        return statement;
    }

    QList<QString> dates, amounts;
    for (const Record& r : std::as_const(records)) {
        dates << plainDate(r.date);
        amounts << r.amount;
    }
    const DateOrder order = BankText::likelyDateOrder(dates);
    const QChar mark = BankText::likelyDecimalMark(amounts);
    for (const Record& r : std::as_const(records)) {
        StatementLine line;
        line.lineNumber = r.lineNumber;
        line.text = BankText::tidy(r.payee.trimmed().isEmpty() ? r.memo : r.payee);
        line.reference = r.number;
        if (const auto d = BankText::date(plainDate(r.date), order))
            line.date = *d;
        else
            line.problem = QStringLiteral("\"%1\" is not a date").arg(r.date);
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

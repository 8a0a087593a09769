#include "import/StatementFile.h"

#include "import/OfxStatement.h"
#include "import/QifStatement.h"

#include <QFile>

namespace tavrel {

namespace {

// Statements of a year of a busy account run to a few megabytes; a larger file is not one.
// A year of a busy account is a few megabytes (100,000 lines of CSV about 5 MB); a file larger
// than this is refused by its size before any reader spends seconds on it.
constexpr qint64 LargestStatement = 64LL * 1024 * 1024;

// Whether the readable lines' dates run one way, oldest first or newest first.
bool inDateOrder(const BankStatement& s)
{
    int up = 0, down = 0;
    QDate last;
    for (const StatementLine& l : s.lines) {
        if (!l.readable())
            continue;
        if (last.isValid()) {
            up += l.date > last ? 1 : 0;
            down += l.date < last ? 1 : 0;
        }
        last = l.date;
    }
    return up == 0 || down == 0;
}

} // namespace

StatementFile StatementFile::open(const QString& path)
{
    StatementFile f;
    f.path = path;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        f.content.error = QStringLiteral("The file cannot be read: %1").arg(file.errorString());
        return f;
    }
    if (file.size() > LargestStatement) {
        f.content.error =
            QStringLiteral("The file is too large to be a bank statement. It holds %1 "
                           "MB; a statement is at most %2 MB.")
                .arg(double(file.size()) / (1024 * 1024), 0, 'f', 1)
                .arg(LargestStatement / (1024 * 1024));
        return f;
    }
    f.bytes = BankText::withoutUtf16(file.readAll());
    const QByteArray head = f.bytes.left(4096);
    if (OfxStatement::looksLike(head)) {
        f.kind = Ofx;
        f.bytes.clear();
        f.content = OfxStatement::read(path);
        return f;
    }
    QByteArray text = head.startsWith("\xEF\xBB\xBF") ? head.mid(3) : head;
    if (text.trimmed().startsWith('!')) {
        f.kind = Qif;
        f.read(std::nullopt);
    } else {
        f.kind = Csv;
        f.csv = CsvStatement::recognise(f.bytes);
        f.read(std::nullopt);
    }
    f.settleDateOrder();
    return f;
}

void StatementFile::read(std::optional<DateOrder> order)
{
    if (kind == Qif) {
        content = QifStatement::read(bytes, order);
        dateOrder = content.dateOrder;
        return;
    }
    if (order)
        csv.dateOrder = *order;
    dateOrder = csv.dateOrder;
    headerLine = CsvStatement::headerLine(bytes, csv);
    content = CsvStatement::read(bytes, csv);
}

void StatementFile::settleDateOrder()
{
    if (dateOrder == DateOrder::Iso)
        return;
    const bool dayFirst = dateOrder == DateOrder::DayMonthYear;
    const DateOrder other = dayFirst ? DateOrder::MonthDayYear : DateOrder::DayMonthYear;
    const DateEvidence e = content.dates;
    // The first lines judged the order; the whole file has the last word.
    const int here = dayFirst ? e.dayFirstOnly : e.monthFirstOnly;
    const int there = dayFirst ? e.monthFirstOnly : e.dayFirstOnly;
    if (there > 0 && here == 0) {
        read(other);
        return;
    }
    if (!e.ambiguous())
        return;
    datesAmbiguous = true;
    // Both orders read every line: the one that keeps the lines in date order, and of two that
    // do (or neither), the one this computer writes dates in.
    StatementFile alternative = *this;
    alternative.read(other);
    const bool hereInOrder = inDateOrder(content), thereInOrder = inDateOrder(alternative.content);
    const bool preferOther =
        hereInOrder != thereInOrder ? thereInOrder : BankText::localDateOrder() == other;
    if (preferOther)
        *this = std::move(alternative);
    datesAmbiguous = true;
}

void StatementFile::rereadCsv(const CsvSettings& settings)
{
    csv = settings;
    read(std::nullopt);
}

void StatementFile::setOfxText(OfxText text)
{
    if (kind != Ofx)
        return;
    ofxText = text;
    content = OfxStatement::read(path, text);
}

void StatementFile::setDateOrder(DateOrder order)
{
    read(order);
}

} // namespace tavrel

#include "import/CsvStatement.h"

#include <QStringDecoder>

#include <algorithm>
#include <cstring>
#include <csv.h>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace tavrel {

namespace {

const QByteArray Bom("\xEF\xBB\xBF");

QString orderName(DateOrder order)
{
    switch (order) {
    case DateOrder::Iso:
        return QStringLiteral("ymd");
    case DateOrder::DayMonthYear:
        return QStringLiteral("dmy");
    case DateOrder::MonthDayYear:
        return QStringLiteral("mdy");
    }
    return {};
}

QString orderForm(DateOrder order)
{
    switch (order) {
    case DateOrder::Iso:
        return QStringLiteral("year-month-day");
    case DateOrder::DayMonthYear:
        return QStringLiteral("day.month.year");
    case DateOrder::MonthDayYear:
        return QStringLiteral("month/day/year");
    }
    return {};
}

QByteArray withoutBom(const QByteArray& bytes)
{
    return bytes.startsWith(Bom) ? bytes.mid(Bom.size()) : bytes;
}

// Only the blank is trimmed around unquoted fields: a tab may be the delimiter.
int isBlank(unsigned char c)
{
    return c == ' ' ? 1 : 0;
}

// One row as libcsv hands it over: the line it starts on and its fields' bytes, kept in one buffer
// that the next row reuses.
class RawRow
{
public:
    int lineNumber = 0;

    qsizetype size() const { return qsizetype(m_ends.size()); }
    QByteArrayView field(qsizetype i) const
    {
        const size_t from = i == 0 ? 0 : m_ends[size_t(i - 1)];
        return QByteArrayView(m_bytes.data() + from, qsizetype(m_ends[size_t(i)] - from));
    }
    void add(const char* bytes, size_t length)
    {
        if (length > 0)
            m_bytes.append(bytes, length);
        m_ends.push_back(m_bytes.size());
    }
    void clear()
    {
        lineNumber = 0;
        m_bytes.clear();
        m_ends.clear();
    }

private:
    std::string m_bytes;
    std::vector<size_t> m_ends;
};

QString decoded(QByteArrayView bytes, bool latin1)
{
    return latin1 ? QString::fromLatin1(bytes) : QString::fromUtf8(bytes);
}

bool isAscii(QByteArrayView bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return uchar(c) < 0x80; });
}

// Whether the field holds nothing but blanks (QChar::isSpace): decoded only when it has other
// than ASCII bytes.
bool isBlankField(QByteArrayView bytes, bool latin1)
{
    if (!isAscii(bytes))
        return decoded(bytes, latin1).trimmed().isEmpty();
    return std::all_of(bytes.begin(), bytes.end(),
                       [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); });
}

// The field decoded into `buffer`, whose room is reused from field to field, without blanks
// around it: for the fields that are only read (dates, amounts), not kept.
QStringView trimmedInto(QString& buffer, QByteArrayView bytes, bool latin1)
{
    if (isAscii(bytes)) {
        buffer.resize(bytes.size()); // ASCII reads the same in Latin-1 and UTF-8
        QChar* out = buffer.data();
        for (char c : bytes)
            *out++ = QChar(char16_t(c));
    } else {
        buffer = decoded(bytes, latin1);
    }
    return QStringView(buffer).trimmed();
}

// A text field (the payee, the reference) decoded and tidied as BankText::tidy does. Most are
// ASCII with single spaces between words already: such a field is widened as it is, without
// passing through a decoded string of its own.
QString tidyText(QByteArrayView bytes, bool latin1)
{
    bool afterBlank = true; // at the start, as after a blank
    for (const char c : bytes) {
        const bool blank = c == ' ' || (c >= '\t' && c <= '\r');
        if (uchar(c) >= 0x80 || (blank && (afterBlank || c != ' ')))
            return BankText::tidy(decoded(bytes, latin1));
        afterBlank = blank;
    }
    if (afterBlank && !bytes.isEmpty())
        return BankText::tidy(decoded(bytes, latin1));
    return QString::fromLatin1(bytes); // ASCII reads the same in Latin-1 and UTF-8
}

// Splits `data` with libcsv, line by line, and calls `onRow` with each row as it ends.
template <typename OnRow> void splitRows(const QByteArray& data, char delimiter, OnRow&& onRow)
{
    struct Collector
    {
        OnRow& onRow;
        int line = 0;
        RawRow row;

        static void field(void* data, size_t length, void* user)
        {
            auto* c = static_cast<Collector*>(user);
            if (c->row.size() == 0)
                c->row.lineNumber = c->line;
            c->row.add(static_cast<const char*>(data), length);
        }
        static void rowEnd(int, void* user)
        {
            auto* c = static_cast<Collector*>(user);
            c->onRow(std::as_const(c->row));
            c->row.clear();
        }
    };
    csv_parser parser;
    if (csv_init(&parser, 0) != 0)
        return;
    csv_set_delim(&parser, static_cast<unsigned char>(delimiter));
    // libcsv trims blanks and tabs around unquoted fields; a tab that delimits must stay. Every
    // field is trimmed of both again where it is read, so the trimming only matters there.
    if (delimiter == '\t')
        csv_set_space_func(&parser, isBlank);
    Collector c{onRow, 0, {}};
    qsizetype from = 0;
    while (from < data.size()) {
        qsizetype end = data.indexOf('\n', from);
        end = end < 0 ? data.size() : end + 1;
        ++c.line;
        csv_parse(&parser, data.constData() + from, size_t(end - from), Collector::field,
                  Collector::rowEnd, &c);
        from = end;
    }
    csv_fini(&parser, Collector::field, Collector::rowEnd, &c);
    csv_free(&parser);
}

bool looksLikeDate(const QString& s)
{
    return BankText::date(s, DateOrder::DayMonthYear) || BankText::date(s, DateOrder::MonthDayYear);
}

bool looksLikeAmount(const QString& s)
{
    return !looksLikeDate(s) && (BankText::amount(s, u'.') || BankText::amount(s, u','));
}

// The column whose heading contains one of `words` (in any case), skipping `taken` ones.
int headed(const QStringList& headings, std::initializer_list<const char*> words,
           const QList<int>& taken)
{
    for (const char* w : words)
        for (int c = 0; c < headings.size(); ++c)
            if (!taken.contains(c) &&
                headings[c].contains(QLatin1StringView(w), Qt::CaseInsensitive))
                return c;
    return -1;
}

} // namespace

QString CsvSettings::toText() const
{
    return QStringLiteral("delimiter=%1;encoding=%2;decimal=%3;dates=%4;header=%5;columns=%6,%7,%8,"
                          "%9,%10,%11")
        .arg(int(delimiter))
        .arg(latin1 ? QStringLiteral("latin-1") : QStringLiteral("utf-8"))
        .arg(int(decimalMark.unicode()))
        .arg(orderName(dateOrder))
        .arg(int(header))
        .arg(date)
        .arg(text)
        .arg(amount)
        .arg(debit)
        .arg(credit)
        .arg(reference);
}

std::optional<CsvSettings> CsvSettings::fromText(const QString& text)
{
    CsvSettings s;
    int seen = 0;
    for (const QString& part : text.split(u';')) {
        const QString key = part.section(u'=', 0, 0), value = part.section(u'=', 1);
        bool ok = true;
        if (key == QLatin1StringView("delimiter")) {
            const int d = value.toInt(&ok);
            ok = ok && (d == ',' || d == ';' || d == '\t');
            s.delimiter = char(d);
        } else if (key == QLatin1StringView("encoding")) {
            s.latin1 = value == QLatin1StringView("latin-1");
        } else if (key == QLatin1StringView("decimal")) {
            const int d = value.toInt(&ok);
            ok = ok && (d == '.' || d == ',');
            s.decimalMark = QChar(d);
        } else if (key == QLatin1StringView("dates")) {
            s.dateOrder = value == QLatin1StringView("dmy")   ? DateOrder::DayMonthYear
                          : value == QLatin1StringView("mdy") ? DateOrder::MonthDayYear
                                                              : DateOrder::Iso;
        } else if (key == QLatin1StringView("header")) {
            s.header = value == QLatin1StringView("1");
        } else if (key == QLatin1StringView("columns")) {
            const QStringList c = value.split(u',');
            ok = c.size() == 6;
            int* targets[] = {&s.date, &s.text, &s.amount, &s.debit, &s.credit, &s.reference};
            for (int i = 0; ok && i < 6; ++i) {
                *targets[i] = c[i].toInt(&ok);
                ok = ok && *targets[i] >= -1 && *targets[i] < 1000;
            }
        } else {
            ok = false;
        }
        if (!ok)
            return std::nullopt;
        ++seen;
    }
    if (seen != 6)
        return std::nullopt;
    return s;
}

namespace CsvStatement {

QList<CsvRow> rows(const QByteArray& bytes, char delimiter, bool latin1)
{
    QList<CsvRow> rows;
    splitRows(withoutBom(bytes), delimiter, [&](const RawRow& raw) {
        CsvRow row{raw.lineNumber, {}};
        row.fields.reserve(raw.size());
        for (qsizetype i = 0; i < raw.size(); ++i)
            row.fields << decoded(raw.field(i), latin1);
        rows << std::move(row);
    });
    return rows;
}

CsvSettings recognise(const QByteArray& bytes, std::optional<char> delimiter)
{
    CsvSettings s;
    const QByteArray data = withoutBom(bytes);
    s.latin1 = !bytes.startsWith(Bom) && [&] {
        QStringDecoder utf8(QStringDecoder::Utf8);
        (void)QString(utf8(data));
        return utf8.hasError();
    }();

    // The delimiter that splits the first lines into the same number of fields, most of them.
    // The first lines tell how the file is written; a few hundred are enough.
    QByteArray sample = data.left(16 * 1024);
    if (sample.size() < data.size())
        sample.truncate(sample.lastIndexOf('\n') + 1);
    if (delimiter)
        s.delimiter = *delimiter;
    // Only the fields are counted for each delimiter; the rows are decoded for the best one.
    double bestScore = -1;
    for (char d : {',', ';', '\t'}) {
        if (delimiter && d != *delimiter)
            continue;
        std::map<qsizetype, int> counts;
        int rowCount = 0;
        splitRows(sample, d, [&](const RawRow& raw) {
            ++counts[raw.size()];
            ++rowCount;
        });
        const auto mode = std::max_element(counts.begin(), counts.end(), [](auto a, auto b) {
            return a.second < b.second || (a.second == b.second && a.first < b.first);
        });
        if (mode == counts.end() || (mode->first < 2 && !delimiter))
            continue;
        const double score = double(mode->second) / double(rowCount) * 1000.0 + double(mode->first);
        if (score > bestScore) {
            bestScore = score;
            s.delimiter = d;
        }
    }
    if (bestScore < 0)
        return s;
    const QList<CsvRow> best = rows(sample, s.delimiter, s.latin1);

    s.header = std::none_of(best[0].fields.begin(), best[0].fields.end(), looksLikeDate);
    const QStringList headings = s.header ? best[0].fields : QStringList();
    const QList<CsvRow> body = best.mid(s.header ? 1 : 0, 200);
    qsizetype columns = 0;
    for (const CsvRow& r : body)
        columns = std::max(columns, r.fields.size());
    auto share = [&](int column, auto test) {
        int yes = 0, filled = 0;
        for (const CsvRow& r : body)
            if (column < r.fields.size() && !r.fields[column].trimmed().isEmpty()) {
                ++filled;
                yes += test(r.fields[column]) ? 1 : 0;
            }
        return filled ? double(yes) / filled : 0.0;
    };

    QList<int> taken;
    auto take = [&](int& field, int column) {
        field = column;
        if (column >= 0)
            taken << column;
    };
    take(s.date,
         headed(headings, {"booking date", "transaction date", "date", "datum", "fecha", "buchung"},
                taken));
    take(s.debit,
         headed(headings, {"debit", "withdrawal", "paid out", "money out", "soll"}, taken));
    take(s.credit, headed(headings, {"credit", "deposit", "paid in", "money in", "haben"}, taken));
    if (s.debit < 0 || s.credit < 0) {
        for (int* f : {&s.debit, &s.credit})
            if (*f >= 0)
                taken.removeOne(std::exchange(*f, -1));
        take(s.amount,
             headed(headings, {"amount", "betrag", "montant", "importe", "value"}, taken));
    }
    take(s.reference,
         headed(headings, {"reference", "check", "cheque", "ref", "number", "no."}, taken));
    take(s.text, headed(headings,
                        {"description", "payee", "text", "details", "narrative", "memo", "name",
                         "verwendungszweck", "beschreibung", "purpose"},
                        taken));
    // A heading that names the wrong kind of content gives way to the content.
    if (s.date >= 0 && share(s.date, looksLikeDate) < 0.5)
        taken.removeOne(std::exchange(s.date, -1));
    for (int c = 0; s.date < 0 && c < columns; ++c)
        if (!taken.contains(c) && share(c, looksLikeDate) >= 0.5)
            take(s.date, c);
    for (int c = 0; s.amount < 0 && s.debit < 0 && c < columns; ++c)
        if (!taken.contains(c) && share(c, looksLikeAmount) >= 0.8)
            take(s.amount, c);
    if (s.text < 0) {
        double longest = 0;
        for (int c = 0; c < columns; ++c) {
            if (taken.contains(c))
                continue;
            double length = 0;
            for (const CsvRow& r : body)
                if (c < r.fields.size() && !looksLikeAmount(r.fields[c]))
                    length += double(r.fields[c].trimmed().size());
            if (length > longest) {
                longest = length;
                s.text = c;
            }
        }
    }

    QList<QString> amounts, dates;
    for (const CsvRow& r : body) {
        for (int c : {s.amount, s.debit, s.credit})
            if (c >= 0 && c < r.fields.size())
                amounts << r.fields[c];
        if (s.date >= 0 && s.date < r.fields.size())
            dates << r.fields[s.date];
    }
    s.decimalMark = BankText::likelyDecimalMark(amounts);
    s.dateOrder = BankText::likelyDateOrder(dates);
    return s;
}

QString headerLine(const QByteArray& bytes, const CsvSettings& settings)
{
    if (!settings.header)
        return {};
    const QByteArray data = withoutBom(bytes);
    QByteArray first = data.left(data.indexOf('\n') < 0 ? data.size() : data.indexOf('\n'));
    if (first.endsWith('\r'))
        first.chop(1);
    return (settings.latin1 ? QString::fromLatin1(first) : QString::fromUtf8(first)).trimmed();
}

BankStatement read(const QByteArray& bytes, const CsvSettings& s)
{
    BankStatement statement;
    const bool split = s.amount < 0;
    if (s.date < 0 || s.text < 0 || (split ? s.debit < 0 && s.credit < 0 : false)) {
        statement.error = QStringLiteral("Choose the columns that hold the date, the text and "
                                         "the amount (or the debit and credit).");
        return statement;
    }
    const int needed = std::max({s.date, s.text, s.amount, s.debit, s.credit});
    // Rows are read as libcsv ends them; a field is decoded only when the line needs it.
    QString buffer;
    bool header = s.header;
    const QByteArray data = withoutBom(bytes);
    // Room for a line per line of the file, so that the lines are not moved as the list grows.
    qsizetype lineCount = 1;
    for (const char *at = data.constData(), *end = at + data.size();
         (at = static_cast<const char*>(std::memchr(at, '\n', size_t(end - at)))); ++at)
        ++lineCount;
    statement.lines.reserve(lineCount);
    splitRows(data, s.delimiter, [&](const RawRow& row) {
        if (std::exchange(header, false))
            return;
        bool blank = true;
        for (qsizetype i = 0; blank && i < row.size(); ++i)
            blank = isBlankField(row.field(i), s.latin1);
        if (blank)
            return;
        StatementLine line;
        line.lineNumber = row.lineNumber;
        auto textField = [&](int c) {
            return c >= 0 && c < row.size() ? tidyText(row.field(c), s.latin1) : QString();
        };
        auto trimmedField = [&](int c) {
            return c >= 0 && c < row.size() ? trimmedInto(buffer, row.field(c), s.latin1)
                                            : QStringView();
        };
        line.text = textField(s.text);
        line.reference = textField(s.reference);
        if (row.size() <= needed) {
            line.problem = QStringLiteral("it has %1 fields; the statement's columns need %2")
                               .arg(row.size())
                               .arg(needed + 1);
            statement.lines << std::move(line);
            return;
        }
        const QStringView dateText = trimmedField(s.date);
        if (const auto d = BankText::date(dateText, s.dateOrder))
            line.date = *d;
        else
            line.problem = QStringLiteral("\"%1\" is not a date of the form %2")
                               .arg(dateText, orderForm(s.dateOrder));
        auto amountOf = [&](int c, std::optional<Currency>& into) {
            const QStringView t = trimmedField(c);
            if (t.isEmpty())
                return true;
            into = BankText::amount(t, s.decimalMark);
            if (!into && line.problem.isEmpty())
                line.problem = QStringLiteral("\"%1\" is not an amount").arg(t);
            return into.has_value();
        };
        std::optional<Currency> amount, debit, credit;
        if (!split) {
            if (amountOf(s.amount, amount) && !amount && line.problem.isEmpty())
                line.problem = QStringLiteral("it has no amount");
        } else if (amountOf(s.debit, debit) && amountOf(s.credit, credit)) {
            if (!debit && !credit && line.problem.isEmpty())
                line.problem = QStringLiteral("it has neither a debit nor a credit");
        }
        if (line.problem.isEmpty()) {
            // Debits and credits are amounts out and in, whichever sign the bank gives them.
            const auto magnitude = [](std::optional<Currency> c) -> std::optional<Currency> {
                if (!c)
                    return Currency();
                return c->stored() < 0 ? c->checkedNegated() : c;
            };
            std::optional<Currency> total = amount;
            if (split) {
                const auto in = magnitude(credit), out = magnitude(debit);
                const auto minusOut = out ? out->checkedNegated() : std::nullopt;
                total = in && minusOut ? Currency::checkedAdd(*in, *minusOut) : std::nullopt;
            }
            if (total)
                line.amount = *total;
            else
                line.problem = QStringLiteral("its amount is too large");
        }
        statement.lines << std::move(line);
    });
    if (statement.lines.isEmpty())
        statement.error = QStringLiteral("The file holds no statement lines.");
    return statement;
}

} // namespace CsvStatement
} // namespace tavrel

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

QString decoded(QByteArrayView bytes, TextEncoding encoding)
{
    return BankText::decode(bytes, encoding);
}

bool isAscii(QByteArrayView bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return uchar(c) < 0x80; });
}

// Whether the field holds nothing but blanks (QChar::isSpace): decoded only when it has other
// than ASCII bytes.
bool isBlankField(QByteArrayView bytes, TextEncoding encoding)
{
    if (!isAscii(bytes))
        return decoded(bytes, encoding).trimmed().isEmpty();
    return std::all_of(bytes.begin(), bytes.end(),
                       [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); });
}

// The field decoded into `buffer`, whose room is reused from field to field, without blanks
// around it: for the fields that are only read (dates, amounts), not kept.
QStringView trimmedInto(QString& buffer, QByteArrayView bytes, TextEncoding encoding)
{
    if (isAscii(bytes)) {
        buffer.resize(bytes.size()); // ASCII reads the same in every encoding
        QChar* out = buffer.data();
        for (char c : bytes)
            *out++ = QChar(char16_t(c));
    } else {
        buffer = decoded(bytes, encoding);
    }
    return QStringView(buffer).trimmed();
}

// A text field (the payee, the reference) decoded and tidied as BankText::tidy does. Most are
// ASCII with single spaces between words already: such a field is widened as it is, without
// passing through a decoded string of its own.
QString tidyText(QByteArrayView bytes, TextEncoding encoding)
{
    bool afterBlank = true; // at the start, as after a blank
    for (const char c : bytes) {
        const bool blank = c == ' ' || (c >= '\t' && c <= '\r');
        if (uchar(c) >= 0x80 || (blank && (afterBlank || c != ' ')))
            return BankText::tidy(decoded(bytes, encoding));
        afterBlank = blank;
    }
    if (afterBlank && !bytes.isEmpty())
        return BankText::tidy(decoded(bytes, encoding));
    return QString::fromLatin1(bytes); // ASCII reads the same in every encoding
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

// A heading as it is compared: case-folded, '_' read as a blank ("transaction_date").
QString comparable(const QString& heading)
{
    QString h = heading.trimmed().toCaseFolded();
    h.replace(u'_', u' ');
    return h;
}

// The first words of `words` that a column's heading contains decides: that column, or the
// leftmost of several. Columns in `taken` and headings containing one of `never` are passed by.
int headed(const QStringList& headings, std::initializer_list<const char*> words,
           const QList<int>& taken, std::initializer_list<const char*> never = {})
{
    for (const char* w : words)
        for (int c = 0; c < headings.size(); ++c) {
            if (taken.contains(c) || !headings[c].contains(QString::fromUtf8(w)))
                continue;
            if (std::none_of(never.begin(), never.end(), [&](const char* n) {
                    return headings[c].contains(QString::fromUtf8(n));
                }))
                return c;
        }
    return -1;
}

// Headings of columns that hold other amounts than the line's: never the amount.
const std::initializer_list<const char*> OtherAmounts = {
    "balance", "saldo",    "solde",  "original",   "ursprung", "fee",      "gebühr",    "gebuehr",
    "entgelt", "frais",    "comisi", "commission", "shipping", "handling", "insurance", "tax",
    "steuer",  "discount", "tip",    "net",        "currency", "währung",  "waehrung",  "valuta",
    "devise",  "moneda",   "date",   "datum",      "fecha",    "code",     "rate",      "kurs"};

// Headings of a column that says whether an unsigned amount is money out or in.
const std::initializer_list<const char*> SignHeadings = {
    "creditdebet",  "credit/debit", "debit/credit", "debet/credit", "af bij", "af/bij",
    "soll/haben",   "s/h",          "dr/cr",        "cr/dr",        "d/c",    "c/d",
    "debit credit", "credit debit", "vorzeichen",   "sign",         "sens",   "débit/crédit"};

// Where the rows of the file begin: the lines before the header row (or before the first line
// when there is none) and whether there is a header. The statement's rows are the first with the
// number of fields most rows with a date have; the header is the row just before the first of them
// when it holds no date and no amount. Lines before it (a bank's account particulars, blank
// lines) are skipped.
struct Start
{
    int skipTop = 0;
    bool header = true;
    int fields = 0; // the statement rows' number of fields
};

Start startOf(const QList<CsvRow>& rows)
{
    Start start;
    auto dated = [](const CsvRow& r) {
        return std::any_of(r.fields.begin(), r.fields.end(), looksLikeDate);
    };
    // The rows with a date decide how many fields a statement row has: the particulars before
    // the header may well be more rows than a short statement's.
    std::map<qsizetype, int> counts;
    for (const CsvRow& r : rows)
        if (r.fields.size() >= 2 && dated(r))
            ++counts[r.fields.size()];
    if (counts.empty())
        for (const CsvRow& r : rows)
            if (r.fields.size() >= 2)
                ++counts[r.fields.size()];
    if (counts.empty())
        return start;
    const auto mode = std::max_element(counts.begin(), counts.end(), [](auto a, auto b) {
        return a.second < b.second || (a.second == b.second && a.first < b.first);
    });
    start.fields = int(mode->first);
    auto fits = [&](const CsvRow& r) { return std::abs(r.fields.size() - mode->first) <= 1; };
    auto headerLike = [](const CsvRow& r) {
        int named = 0;
        for (const QString& f : r.fields) {
            if (looksLikeDate(f) || looksLikeAmount(f))
                return false;
            named += f.trimmed().isEmpty() ? 0 : 1;
        }
        return named >= 2;
    };
    qsizetype first = -1;
    for (qsizetype i = 0; first < 0 && i < rows.size(); ++i)
        if (fits(rows[i]) && dated(rows[i]))
            first = i;
    if (first < 0) {
        // No row with a date: the first row names the columns when it holds no date.
        start.header = !rows.isEmpty() && !dated(rows.first());
        return start;
    }
    start.header = first > 0 && fits(rows[first - 1]) && headerLike(rows[first - 1]);
    const qsizetype top = start.header ? first - 1 : first;
    start.skipTop = top > 0 ? rows[top].lineNumber - 1 : 0;
    return start;
}

// The lines at the end of `data` that are no statement rows: rows after the last one with the
// statement's number of fields that have fewer fields (a closing balance, a total). Only the
// last lines are looked at.
int bottomOf(const QByteArray& data, char delimiter, TextEncoding encoding, int fields)
{
    if (fields < 2)
        return 0;
    qsizetype from = std::max<qsizetype>(0, data.size() - 4096);
    if (from > 0)
        from = data.indexOf('\n', from) + 1;
    if (from <= 0 && data.size() > 4096)
        return 0;
    const QByteArray tail = data.mid(from);
    const int before = int(QByteArrayView(data).first(from).count('\n'));
    const QList<CsvRow> rows = CsvStatement::rows(tail, delimiter, encoding);
    qsizetype i = rows.size();
    while (i > 0 && rows[i - 1].fields.size() < fields - 1)
        --i;
    if (i == rows.size() || i == 0 || rows.size() - i > 5)
        return 0;
    int lines = int(QByteArrayView(tail).count('\n'));
    if (!tail.endsWith('\n'))
        ++lines;
    return before + lines - (before + rows[i].lineNumber) + 1;
}

// The number of lines of `data`; a line end at the very end begins no line of its own.
int lineCountOf(const QByteArray& data)
{
    int lines = 0;
    for (const char *at = data.constData(), *end = at + data.size();
         (at = static_cast<const char*>(std::memchr(at, '\n', size_t(end - at)))); ++at)
        ++lines;
    return lines + (data.isEmpty() || data.endsWith('\n') ? 0 : 1);
}

const std::pair<TextEncoding, const char*> EncodingNames[] = {
    {TextEncoding::Utf8, "utf-8"},
    {TextEncoding::Windows1252, "windows-1252"},
    {TextEncoding::Latin1, "latin-1"}};

} // namespace

QString CsvSettings::toText() const
{
    QString name;
    for (const auto& [e, n] : EncodingNames)
        if (e == encoding)
            name = QLatin1StringView(n);
    return QStringLiteral("delimiter=%1;encoding=%2;decimal=%3;dates=%4;header=%5;columns=%6,%7,%8,"
                          "%9,%10,%11")
               .arg(int(delimiter))
               .arg(name)
               .arg(int(decimalMark.unicode()))
               .arg(orderName(dateOrder))
               .arg(int(header))
               .arg(date)
               .arg(text)
               .arg(amount)
               .arg(debit)
               .arg(credit)
               .arg(reference) +
           QStringLiteral(";skip=%1,%2;more=%3,%4,%5")
               .arg(skipTop)
               .arg(skipBottom)
               .arg(sign)
               .arg(fee)
               .arg(net);
}

std::optional<CsvSettings> CsvSettings::fromText(const QString& text)
{
    CsvSettings s;
    int seen = 0;
    auto numbers = [](const QString& value, std::initializer_list<int*> targets, int below) {
        const QStringList c = value.split(u',');
        bool ok = c.size() == qsizetype(targets.size());
        int i = 0;
        for (int* t : targets) {
            if (!ok)
                break;
            *t = c[i++].toInt(&ok);
            ok = ok && *t >= -1 && *t < below;
        }
        return ok;
    };
    for (const QString& part : text.split(u';')) {
        const QString key = part.section(u'=', 0, 0), value = part.section(u'=', 1);
        bool ok = true;
        bool required = true;
        if (key == QLatin1StringView("delimiter")) {
            const int d = value.toInt(&ok);
            ok = ok && (d == ',' || d == ';' || d == '\t');
            s.delimiter = char(d);
        } else if (key == QLatin1StringView("encoding")) {
            ok = false;
            for (const auto& [e, n] : EncodingNames)
                if (value == QLatin1StringView(n)) {
                    s.encoding = e;
                    ok = true;
                }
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
            ok = numbers(value, {&s.date, &s.text, &s.amount, &s.debit, &s.credit, &s.reference},
                         1000);
        } else if (key == QLatin1StringView("skip")) {
            // Kept since files could begin with account particulars; older texts have none.
            required = false;
            ok = numbers(value, {&s.skipTop, &s.skipBottom}, 1000000) && s.skipTop >= 0 &&
                 s.skipBottom >= 0;
        } else if (key == QLatin1StringView("more")) {
            required = false;
            ok = numbers(value, {&s.sign, &s.fee, &s.net}, 1000);
        } else {
            ok = false;
        }
        if (!ok)
            return std::nullopt;
        seen += required ? 1 : 0;
    }
    if (seen != 6)
        return std::nullopt;
    return s;
}

namespace CsvStatement {

QList<CsvRow> rows(const QByteArray& bytes, char delimiter, TextEncoding encoding)
{
    QList<CsvRow> rows;
    splitRows(withoutBom(bytes), delimiter, [&](const RawRow& raw) {
        CsvRow row{raw.lineNumber, {}};
        row.fields.reserve(raw.size());
        for (qsizetype i = 0; i < raw.size(); ++i)
            row.fields << decoded(raw.field(i), encoding);
        rows << std::move(row);
    });
    return rows;
}

CsvSettings recognise(const QByteArray& bytes, std::optional<char> delimiter)
{
    CsvSettings s;
    const QByteArray data = withoutBom(bytes);
    s.encoding = bytes.startsWith(Bom) ? TextEncoding::Utf8 : BankText::likelyEncoding(data);

    // The delimiter that splits the lines into the same number of fields, most of them. The
    // first lines tell how the file is written; a few hundred are enough.
    QByteArray sample = data.left(16 * 1024);
    if (sample.size() < data.size())
        sample.truncate(sample.lastIndexOf('\n') + 1);
    if (delimiter)
        s.delimiter = *delimiter;
    // Only the fields are counted for each delimiter; the rows are decoded for the best one.
    // Rows of one field (a sentence before the header, say) tell nothing.
    double bestScore = -1;
    for (char d : {',', ';', '\t'}) {
        if (delimiter && d != *delimiter)
            continue;
        std::map<qsizetype, int> counts;
        int rowCount = 0;
        splitRows(sample, d, [&](const RawRow& raw) {
            ++rowCount;
            if (raw.size() >= 2)
                ++counts[raw.size()];
        });
        const auto mode = std::max_element(counts.begin(), counts.end(), [](auto a, auto b) {
            return a.second < b.second || (a.second == b.second && a.first < b.first);
        });
        if (mode == counts.end() && !delimiter)
            continue;
        const double score =
            mode == counts.end()
                ? 0
                : double(mode->second) / double(rowCount) * 1000.0 + double(mode->first);
        if (score > bestScore) {
            bestScore = score;
            s.delimiter = d;
        }
    }
    if (bestScore < 0)
        return s;
    const QList<CsvRow> all = rows(sample, s.delimiter, s.encoding);
    if (all.isEmpty())
        return s;
    const Start start = startOf(all);
    s.skipTop = start.skipTop;
    s.header = start.header;
    s.skipBottom = bottomOf(data, s.delimiter, s.encoding, start.fields);
    qsizetype firstRow = 0;
    while (firstRow < all.size() && all[firstRow].lineNumber <= s.skipTop)
        ++firstRow;
    if (firstRow >= all.size())
        return s;
    QStringList headings;
    if (s.header)
        for (const QString& h : all[firstRow].fields)
            headings << comparable(h);
    const QList<CsvRow> body = all.mid(firstRow + (s.header ? 1 : 0), 200);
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
    auto signMark = [](const QString& f) { return BankText::isDebitMark(f).has_value(); };
    auto signedAmount = [](const QString& f) {
        const QString t = f.trimmed();
        return t.startsWith(u'-') || t.endsWith(u'-') || t.startsWith(u'(') ||
               t.startsWith(QChar(0x2212));
    };
    auto namesOtherAmount = [&](int c) {
        return c < headings.size() &&
               std::any_of(OtherAmounts.begin(), OtherAmounts.end(), [&](const char* w) {
                   return headings[c].contains(QString::fromUtf8(w));
               });
    };

    QList<int> taken;
    auto take = [&](int& field, int column) {
        field = column;
        if (column >= 0)
            taken << column;
    };
    auto drop = [&](int& field) { taken.removeOne(std::exchange(field, -1)); };
    // The day the bank booked the line, never the value date or the statement's period.
    take(s.date, headed(headings,
                        {"booking date",
                         "buchungstag",
                         "buchungsdatum",
                         "transaction date",
                         "transactiedatum",
                         "boekdatum",
                         "date opération",
                         "date d'opération",
                         "date operation",
                         "fecha operación",
                         "fecha de operación",
                         "fecha operacion",
                         "completed date",
                         "posting date",
                         "posted date",
                         "buchung",
                         "datum",
                         "date",
                         "fecha",
                         "data"},
                        taken,
                        {"value", "valuta", "valeur", "wertstellung", "valor", "initial", "final",
                         "start", "end", "from", "until", "bis", "von"}));
    if (s.date < 0)
        take(s.date, headed(headings, {"date", "datum", "fecha", "valuta", "wertstellung"}, taken));
    if (s.date >= 0 && share(s.date, looksLikeDate) < 0.5)
        drop(s.date);
    for (int c = 0; s.date < 0 && c < columns; ++c)
        if (!taken.contains(c) && share(c, looksLikeDate) >= 0.5)
            take(s.date, c);

    take(s.sign, headed(headings, SignHeadings, taken));
    if (s.sign >= 0 && share(s.sign, signMark) < 0.9)
        drop(s.sign);

    const std::initializer_list<const char*> notSplit = {
        "original", "balance", "saldo", "ursprung", "creditdebet", "/", "card"};
    take(s.debit, headed(headings,
                         {"debit", "debet", "withdrawal", "paid out", "money out", "soll",
                          "uitgaven", "débit", "cargo", "ausgang"},
                         taken, notSplit));
    take(s.credit, headed(headings,
                          {"credit", "deposit", "paid in", "money in", "haben", "inkomsten",
                           "crédit", "abono", "eingang"},
                          taken, notSplit));
    if (s.debit < 0 || s.credit < 0 || share(s.debit, looksLikeAmount) < 0.8 ||
        share(s.credit, looksLikeAmount) < 0.8) {
        drop(s.debit);
        drop(s.credit);
        take(s.amount, headed(headings,
                              {"gross", "brutto", "betrag", "bedrag", "amount", "montant",
                               "importe", "umsatz", "bedrag", "sum", "value"},
                              taken, OtherAmounts));
        if (s.amount >= 0 && share(s.amount, looksLikeAmount) < 0.5)
            drop(s.amount);
        for (int c = 0; s.amount < 0 && c < columns; ++c)
            if (!taken.contains(c) && !namesOtherAmount(c) && share(c, looksLikeAmount) >= 0.8)
                take(s.amount, c);
    }
    // An unsigned amount takes its sign from a column of debit and credit marks ("D", "S",
    // "Af", "DR", ...), named or found by its values.
    if (s.amount >= 0 && share(s.amount, signedAmount) == 0) {
        for (int c = 0; s.sign < 0 && c < columns; ++c)
            if (!taken.contains(c) && share(c, signMark) >= 0.9 &&
                share(c, [](const QString& f) {
                    return f.trimmed().size() > 1 || f.trimmed().front().isLetter();
                }) > 0)
                take(s.sign, c);
    } else if (s.sign >= 0) {
        drop(s.sign); // the amount is signed already
    }
    // A fee beside the amount (PayPal, Revolut) is its own line; a net amount tells its sign.
    if (s.amount >= 0) {
        take(s.fee, headed(headings, {"fee", "gebühr", "gebuehr", "frais", "comisión", "comision"},
                           taken, {"shipping", "tax"}));
        if (s.fee >= 0 && share(s.fee, looksLikeAmount) < 0.8)
            drop(s.fee);
        for (int c = 0; s.fee >= 0 && s.net < 0 && c < headings.size(); ++c)
            if (!taken.contains(c) && (headings[c] == QLatin1StringView("net") ||
                                       headings[c] == QLatin1StringView("netto") ||
                                       headings[c] == QLatin1StringView("neto") ||
                                       headings[c] == QLatin1StringView("net amount")))
                take(s.net, c);
    }
    take(s.reference, headed(headings,
                             {"reference", "referenz", "référence", "referencia", "kenmerk",
                              "check", "cheque", "ref", "number", "no."},
                             taken,
                             {"mandat", "sammler", "glaeubiger", "gläubiger", "iban", "konto",
                              "account", "rekening", "kontonummer"}));
    // The payee before the bank's description of the line.
    take(s.text, headed(headings,
                        {"payee",
                         "beguenstigter",
                         "begünstigter",
                         "auftraggeber",
                         "empfänger",
                         "empfaenger",
                         "zahlungspflichtiger",
                         "counterparty",
                         "tegenrekeninghouder",
                         "naam",
                         "name",
                         "bénéficiaire",
                         "beneficiario",
                         "description",
                         "concept",
                         "omschrijving",
                         "libellé",
                         "libelle",
                         "concepto",
                         "beschreibung",
                         "verwendungszweck",
                         "details",
                         "narrative",
                         "memo",
                         "mededelingen",
                         "transactions",
                         "purpose",
                         "particulars",
                         "text"},
                        taken, {"iban", "bic", "nummer", "number", "konto-nr", "bank"}));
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

namespace {

// The header row's bytes by `settings`, without its line end; empty when there is none.
QByteArray headerBytes(const QByteArray& bytes, const CsvSettings& settings)
{
    if (!settings.header)
        return {};
    const QByteArray data = withoutBom(bytes);
    qsizetype from = 0;
    // The header is the first line after those skipped that is not blank.
    for (int line = 1; from < data.size(); ++line) {
        qsizetype end = data.indexOf('\n', from);
        if (end < 0)
            end = data.size();
        QByteArray text = data.mid(from, end - from);
        if (text.endsWith('\r'))
            text.chop(1);
        if (line > settings.skipTop && !text.trimmed().isEmpty())
            return text;
        from = end + 1;
    }
    return {};
}

} // namespace

QString headerLine(const QByteArray& bytes, const CsvSettings& settings)
{
    return decoded(headerBytes(bytes, settings), settings.encoding).trimmed();
}

QStringList headings(const QByteArray& bytes, const CsvSettings& settings)
{
    QStringList names;
    const QList<CsvRow> first =
        rows(withoutBom(bytes).left(64 * 1024), settings.delimiter, settings.encoding);
    qsizetype columns = 0;
    for (const CsvRow& r : first)
        if (r.lineNumber > settings.skipTop)
            columns = std::max(columns, r.fields.size());
    if (settings.header) {
        const QByteArray header = headerBytes(bytes, settings);
        const QList<CsvRow> row = rows(header, settings.delimiter, settings.encoding);
        if (!row.isEmpty())
            for (const QString& f : row.first().fields)
                names << f.trimmed();
    }
    while (names.size() < columns)
        names << QString();
    return names;
}

BankStatement read(const QByteArray& bytes, const CsvSettings& s)
{
    BankStatement statement;
    statement.dateOrder = s.dateOrder;
    const bool split = s.amount < 0;
    if (s.date < 0 || s.text < 0 || (split ? s.debit < 0 && s.credit < 0 : false)) {
        statement.error = QStringLiteral("Choose the columns that hold the date, the text and "
                                         "the amount (or the debit and credit).");
        return statement;
    }
    const int needed = std::max({s.date, s.text, s.amount, s.debit, s.credit, s.sign});
    // Rows are read as libcsv ends them; a field is decoded only when the line needs it.
    QString buffer;
    bool header = s.header;
    const QByteArray data = withoutBom(bytes);
    // Room for a line per line of the file, so that the lines are not moved as the list grows.
    const int lineCount = lineCountOf(data);
    const int lastLine = lineCount - s.skipBottom;
    statement.lines.reserve(lineCount + 1);
    splitRows(data, s.delimiter, [&](const RawRow& row) {
        if (row.lineNumber <= s.skipTop || row.lineNumber > lastLine)
            return;
        bool blank = true;
        for (qsizetype i = 0; blank && i < row.size(); ++i)
            blank = isBlankField(row.field(i), s.encoding);
        if (blank || std::exchange(header, false))
            return;
        StatementLine line;
        line.lineNumber = row.lineNumber;
        auto textField = [&](int c) {
            return c >= 0 && c < row.size() ? tidyText(row.field(c), s.encoding) : QString();
        };
        auto trimmedField = [&](int c) {
            return c >= 0 && c < row.size() ? trimmedInto(buffer, row.field(c), s.encoding)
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
        bool ordered = false;
        const auto d = BankText::date(dateText, s.dateOrder, &ordered);
        BankText::noteDate(statement.dates, dateText, s.dateOrder, d, ordered);
        if (d)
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
        // Debits and credits are amounts out and in, whichever sign the bank gives them.
        const auto magnitude = [](std::optional<Currency> c) -> std::optional<Currency> {
            if (!c)
                return Currency();
            return c->stored() < 0 ? c->checkedNegated() : c;
        };
        if (!split && amount && s.sign >= 0 && line.problem.isEmpty()) {
            const QStringView mark = trimmedField(s.sign);
            if (const auto out = BankText::isDebitMark(mark)) {
                const auto m = magnitude(amount);
                amount = *out && m ? m->checkedNegated() : m;
            } else {
                line.problem = QStringLiteral("\"%1\" says neither debit nor credit").arg(mark);
            }
        }
        if (line.problem.isEmpty()) {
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
        // A fee charged on the line: a line of its own, so that the fee is not lost.
        std::optional<StatementLine> feeLine;
        if (s.fee >= 0 && line.problem.isEmpty() && s.fee < row.size()) {
            const QStringView feeText = trimmedField(s.fee);
            const auto fee = feeText.isEmpty() ? std::optional<Currency>(Currency())
                                               : BankText::amount(feeText, s.decimalMark);
            StatementLine f = line;
            f.text = QStringLiteral("Fee: %1").arg(line.text);
            if (!fee) {
                f.problem = QStringLiteral("its fee \"%1\" is not an amount").arg(feeText);
                feeLine = f;
            } else if (fee->stored() != 0) {
                std::optional<Currency> net;
                if (s.net >= 0 && s.net < row.size())
                    net = BankText::amount(trimmedField(s.net), s.decimalMark);
                const auto minusGross = line.amount.checkedNegated();
                const auto value = net && minusGross ? Currency::checkedAdd(*net, *minusGross)
                                                     : magnitude(fee)->checkedNegated();
                if (value)
                    f.amount = *value;
                else
                    f.problem = QStringLiteral("its fee is too large");
                feeLine = f;
            }
        }
        statement.lines << std::move(line);
        if (feeLine)
            statement.lines << std::move(*feeLine);
    });
    if (statement.lines.isEmpty())
        statement.error = QStringLiteral("The file holds no statement lines.");
    return statement;
}

} // namespace CsvStatement
} // namespace tavrel

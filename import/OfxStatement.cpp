/*
 * Reads an OFX or QFX file in two passes and joins them by position. libofx parses the file and,
 * through onTransaction, collects each bank transaction's ids, name, memo and numbers into a
 * ReportedStatement, counting investment transactions apart. writtenTransactions separately scans
 * the raw text for each STMTTRN block's TRNAMT, DTPOSTED and FITID with its line number. read
 * checks the header and nesting depth first, then needs both passes to find the same number of
 * transactions and, where both give a FITID, the same id at each position, before it builds the
 * lines.
 */
#include "import/OfxStatement.h"

#include "import/BankText.h"

#include <QFile>
#include <QRegularExpression>

#include <algorithm>

#include <libofx/libofx.h>

namespace tavrel::OfxStatement {

namespace {

// One transaction as libofx reports it.
struct Reported
{
    QString bankId, account, name, memo, checkNumber, reference;
};

// What libofx reports: the bank transactions, and how many investment transactions (buys, sales,
// dividends), which hold no bank line.
struct ReportedStatement
{
    QList<Reported> bank;
    int investment = 0;
};

// One STMTTRN element of the file's text.
struct Written
{
    int lineNumber = 0;
    QString amount, posted, bankId;
};

// Called by libofx for each transaction, with `user` being the ReportedStatement handed to
// ofx_set_transaction_cb in read. Investment transactions are only counted, except
// OFX_INVBANKTRAN, which moves money and is kept as a bank line. Fields libofx does not mark valid
// stay empty; amount and date are never taken from here.
int onTransaction(const OfxTransactionData data, void* user)
{
    auto* statement = static_cast<ReportedStatement*>(user);
    if (data.invtransactiontype_valid && data.invtransactiontype != OFX_INVBANKTRAN) {
        ++statement->investment;
        return 0;
    }
    Reported r;
    if (data.fi_id_valid)
        r.bankId = QString::fromUtf8(data.fi_id).trimmed();
    if (data.account_id_valid)
        r.account = QString::fromUtf8(data.account_id).trimmed();
    if (data.name_valid)
        r.name = QString::fromUtf8(data.name);
    if (data.memo_valid)
        r.memo = QString::fromUtf8(data.memo);
    if (data.check_number_valid)
        r.checkNumber = QString::fromUtf8(data.check_number).trimmed();
    if (data.reference_number_valid)
        r.reference = QString::fromUtf8(data.reference_number).trimmed();
    statement->bank.append(r);
    return 0;
}

// How deep the elements of an OFX file nest: an element whose start tag is followed by text is a
// value (SGML may leave out its end tag) and adds nothing. Linear in the text, and done before
// libofx, whose time grows with the square of the depth.
int nestingDepth(QStringView text)
{
    // A stack of the open element names: a closing tag pops only when it matches the top
    // case-insensitively, and an unmatched end tag is ignored.
    QList<QStringView> open;
    int deepest = 0;
    for (qsizetype at = text.indexOf(u'<'); at >= 0; at = text.indexOf(u'<', at + 1)) {
        const qsizetype end = text.indexOf(u'>', at);
        // An unclosed '<' ends the scan; the depth found so far stands.
        if (end < 0)
            break;
        const bool closing = at + 1 < end && text[at + 1] == u'/';
        const QStringView name = text.sliced(at + (closing ? 2 : 1), end - at - (closing ? 2 : 1));
        // Processing instructions ("<?xml ...?>"), declarations and comments ("<!...>") and an
        // empty "<>" open nothing.
        if (name.isEmpty() || name.front() == u'?' || name.front() == u'!')
            continue;
        if (closing) {
            if (!open.isEmpty() && open.back().compare(name, Qt::CaseInsensitive) == 0)
                open.removeLast();
            continue;
        }
        // In "<STMTTRN>\n<TRNAMT>-12.50" the first tag is followed, past the blank, by '<' and is
        // pushed; the second is followed by '-' and is a value.
        qsizetype next = end + 1;
        while (next < text.size() && text[next].isSpace())
            ++next;
        if (next < text.size() && text[next] != u'<')
            continue; // a value
        open << name;
        deepest = std::max(deepest, int(open.size()));
    }
    return deepest;
}

// Bank statements nest a dozen elements deep; allowing for banks' own extensions, more than this
// is no statement.
constexpr int DeepestStatement = 64;

// The value of element `name` inside `block` (SGML, where the end tag may be left out, or XML).
QString element(const QString& block, const char* name)
{
    // The value runs from the start tag up to the next '<' or line end, so "<TRNAMT>-12.50\r\n"
    // (SGML) and "<TRNAMT>-12.50</TRNAMT>" (XML) both give "-12.50"; only the first match counts,
    // and a missing element gives an empty string.
    const QRegularExpression re(
        QStringLiteral("<%1>\\s*([^<\\r\\n]*)").arg(QLatin1StringView(name)),
        QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(block);
    return m.hasMatch() ? m.captured(1).trimmed() : QString();
}

// Each block runs from the end of a <STMTTRN> tag to the next </STMTTRN>, the next <STMTTRN> (an
// SGML end tag left out) or </BANKTRANLIST>, else to the end of the text.
QList<Written> writtenTransactions(const QString& text)
{
    static const QRegularExpression start(QStringLiteral("<STMTTRN>"),
                                          QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression end(QStringLiteral("</STMTTRN>|<STMTTRN>|</BANKTRANLIST>"),
                                        QRegularExpression::CaseInsensitiveOption);
    QList<Written> list;
    qsizetype from = 0;
    int line = 1;
    qsizetype counted = 0;
    for (auto m = start.match(text, from); m.hasMatch(); m = start.match(text, from)) {
        const qsizetype begin = m.capturedEnd();
        line += int(QStringView(text).mid(counted, m.capturedStart() - counted).count(u'\n'));
        counted = m.capturedStart();
        const auto stop = end.match(text, begin);
        const qsizetype finish = stop.hasMatch() ? stop.capturedStart() : text.size();
        const QString block = text.mid(begin, finish - begin);
        list << Written{line, element(block, "TRNAMT"), element(block, "DTPOSTED"),
                        element(block, "FITID")};
        // The next search starts where this block ended, so a <STMTTRN> that ended it is found as
        // the next start.
        from = finish;
    }
    return list;
}

// "20040301", "20040301120000.000[-5:EST]": the day the bank wrote, whatever the zone.
std::optional<QDate> postedDay(const QString& text)
{
    // Only the first eight characters are read, as YYYYMMDD, so the time and the bracketed zone
    // never shift the day; "20040231" gives no date because QDate rejects it.
    if (text.size() < 8)
        return std::nullopt;
    for (int i = 0; i < 8; ++i)
        if (!text[i].isDigit())
            return std::nullopt;
    const QDate d(text.left(4).toInt(), text.mid(4, 2).toInt(), text.mid(6, 2).toInt());
    return d.isValid() ? std::optional<QDate>(d) : std::nullopt;
}

// A code rather than a name: more digits than letters, or no word of three letters.
bool isCode(const QString& text)
{
    // "130722 CB****6516" has 10 digits and 2 letters, so it is a code; "COFFEE SHOP" has no
    // digits and a 6-letter run, so it is not; "AB 12" is a code since no letter run reaches 3,
    // and so is an empty text.
    int digits = 0, letters = 0, run = 0, longest = 0;
    for (QChar c : text) {
        digits += c.isDigit() ? 1 : 0;
        letters += c.isLetter() ? 1 : 0;
        run = c.isLetter() ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return digits > letters || longest < 3;
}

} // namespace

// Both texts are tidied first; when either is empty the other is returned whatever the choice.
QString textOf(const QString& rawName, const QString& rawMemo, OfxText choice)
{
    const QString name = BankText::tidy(rawName.trimmed()),
                  memo = BankText::tidy(rawMemo.trimmed());
    if (name.isEmpty() || memo.isEmpty())
        return name.isEmpty() ? memo : name;
    switch (choice) {
    case OfxText::Name:
        return name;
    case OfxText::Memo:
        return memo;
    case OfxText::NameAndMemo:
        return name + u' ' + memo;
    case OfxText::Automatic:
        break;
    }
    // In Automatic, a MEMO that begins with the NAME wins; otherwise MEMO wins only when NAME is a
    // code and MEMO is not, so NAME "130722 CB****6516" with MEMO "Coffee and cake" gives the
    // memo.
    if (memo.startsWith(name, Qt::CaseInsensitive))
        return memo; // NAME is MEMO cut short
    return isCode(name) && !isCode(memo) ? memo : name;
}

bool looksLike(const QByteArray& head)
{
    // A plain byte search: OFXHEADER anywhere in `head` counts, while the root tag is recognised
    // only all upper-case or all lower-case.
    return head.contains("OFXHEADER") || head.contains("<OFX>") || head.contains("<ofx>");
}

BankStatement read(const QString& path, OfxText textFrom)
{
    BankStatement statement;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        statement.error = QStringLiteral("The file cannot be read: %1").arg(file.errorString());
        return statement;
    }
    // Decoded as Latin-1, so each byte is one character and the tag scans never fail on the
    // encoding; libofx reads the file itself from `path`.
    const QString text = QString::fromLatin1(file.readAll());
    file.close();
    if (!looksLike(text.left(4096).toLatin1())) {
        statement.error = QStringLiteral("The file is not an OFX or QFX statement.");
        return statement;
    }

    if (const int depth = nestingDepth(text); depth > DeepestStatement) {
        statement.error = QStringLiteral("The file is not a bank statement: its elements nest %1 "
                                         "deep, where a statement nests fewer than %2.")
                              .arg(depth)
                              .arg(DeepestStatement);
        return statement;
    }

    // Turns off libofx's messages of every level; these are process-wide settings, not part of the
    // context.
    ofx_PARSER_msg = ofx_DEBUG_msg = ofx_DEBUG1_msg = ofx_DEBUG2_msg = ofx_DEBUG3_msg = 0;
    ofx_DEBUG4_msg = ofx_DEBUG5_msg = ofx_STATUS_msg = ofx_INFO_msg = ofx_WARNING_msg = 0;
    ofx_ERROR_msg = 0;
    ReportedStatement all;
    // Filled by onTransaction while libofx_proc_file runs.
    const QList<Reported>& reported = all.bank;
    LibofxContextPtr context = libofx_get_new_context();
    ofx_set_transaction_cb(context, onTransaction, &all);
    libofx_proc_file(context, QFile::encodeName(path).constData(), OFX);
    libofx_free_context(context);

    const QList<Written> written = writtenTransactions(text);
    // An investment-only file gets its own message before the general one for a file with no
    // transactions.
    if (reported.isEmpty() && written.isEmpty() && all.investment > 0) {
        statement.error = QStringLiteral("The file holds %1 investment transactions (buys, sales, "
                                         "income of securities) and no bank transactions; the "
                                         "journal takes bank transactions only.")
                              .arg(all.investment);
        return statement;
    }
    if (reported.isEmpty() && written.isEmpty()) {
        statement.error = QStringLiteral("The file holds no bank transactions that can be read.");
        return statement;
    }
    // Lines are paired by position, so the counts must agree: libofx reporting 9 where the text
    // holds 10 blocks gives "9 of its 10" and no lines.
    if (reported.size() != written.size()) {
        statement.error = QStringLiteral("The statement cannot be read whole: %1 of its %2 "
                                         "transactions can be read. Nothing was imported.")
                              .arg(reported.size())
                              .arg(written.size());
        return statement;
    }
    for (qsizetype i = 0; i < reported.size(); ++i) {
        const Reported& r = reported[i];
        const Written& w = written[i];
        // Differing FITIDs show the passes have drifted apart; the lines built so far are cleared
        // so an error never comes with part of a statement. When either id is missing the pair
        // stands on position alone.
        if (!r.bankId.isEmpty() && !w.bankId.isEmpty() && r.bankId != w.bankId) {
            statement.error = QStringLiteral("The statement cannot be read: its transaction ids "
                                             "do not match near line %1.")
                                  .arg(w.lineNumber);
            statement.lines.clear();
            return statement;
        }
        StatementLine line;
        line.lineNumber = w.lineNumber;
        line.bankId = r.bankId.isEmpty() ? w.bankId : r.bankId;
        line.account = r.account;
        line.text = textOf(r.name, r.memo, textFrom);
        // The check number comes first, then libofx's reference number, then the transaction id.
        line.reference = !r.checkNumber.isEmpty() ? r.checkNumber
                         : !r.reference.isEmpty() ? r.reference
                                                  : line.bankId;
        // An unreadable date becomes the line's problem; the line is still kept.
        if (const auto d = postedDay(w.posted))
            line.date = *d;
        else
            line.problem = QStringLiteral("\"%1\" is not a date").arg(w.posted);
        // '.' is tried first as the decimal mark; ',' is tried only when the text holds no '.'. An
        // amount problem is recorded only when the date left none.
        if (const auto a = BankText::amount(w.amount, u'.'))
            line.amount = *a;
        else if (const auto a = BankText::amount(w.amount, u','); a && !w.amount.contains(u'.'))
            line.amount = *a;
        else if (line.problem.isEmpty())
            line.problem = w.amount.isEmpty()
                               ? QStringLiteral("it has no amount")
                               : QStringLiteral("\"%1\" is not an amount").arg(w.amount);
        statement.lines << line;
    }
    return statement;
}

} // namespace tavrel::OfxStatement

/*
 * Runs seeded random input against the program's readers and records each unsound result in
 * stats.problems alongside per-kind counters. It covers amount texts checked against an
 * independent reading and the amount field's validator, keystrokes into the income journal's day
 * field, tax-year texts, mangled report templates, and mangled sample statements that are read,
 * previewed and now and then posted into a scratch ledger. One generator feeds every stage in a
 * fixed order, so a seed and round count always replay the same inputs.
 */
#include "tests/reliability/InputFuzz.h"

#include "data/Clock.h"
#include "data/Currency.h"
#include "data/DBEngine.h"
#include "data/EngineError.h"
#include "files/CreateLedgerFile.h"
#include "import/ImportLedger.h"
#include "import/StatementFile.h"
#include "journal/AmountField.h"
#include "reports/ReportError.h"
#include "reports/ReportTemplate.h"
#include "tests/import/StatementSamples.h"
#include "tests/journal/JournalTestHost.h"
#include "tests/support/TestFolder.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpression>
#include <QValidator>

#include <random>

using namespace Qt::StringLiterals;

namespace tavrel::test {

namespace {

// Answers Ok to every message box, so the journal tab never waits on a dialog.
class QuietBoxes final : public MessageBoxes
{
public:
    MsgAnswer show(const QString&, MsgButtons, MsgIcon, const QString&) override
    {
        return MsgAnswer::Ok;
    }
};

// Length is uniform over 0..maxLength inclusive; for 24 that is rng() % 25. The alphabet must not
// be empty, since its size is a divisor.
QString randomText(std::mt19937& rng, const QString& alphabet, int maxLength)
{
    const int length = int(rng() % unsigned(maxLength + 1));
    QString text;
    for (int i = 0; i < length; ++i)
        text += alphabet[int(rng() % unsigned(alphabet.size()))];
    return text;
}

// What a well-formed amount text is worth, worked out independently of the parser.
std::optional<qint64> expectedAmount(const QString& text)
{
    // Optional sign, at most 13 whole digits, optional point with at most 4 fraction digits, and
    // at least one digit overall. Fraction digits are padded on the right: "-1.5" gives "5000", so
    // the result is -(1 * Currency::Scale + 5000), while "." alone gives nothing.
    static const QRegularExpression shape(u"^\\s*([+-]?)([0-9]{0,13})(?:\\.([0-9]{0,4}))?\\s*$"_s);
    const auto m = shape.match(text);
    if (!m.hasMatch() || (m.captured(2).isEmpty() && m.captured(3).isEmpty()))
        return std::nullopt;
    const qint64 whole = m.captured(2).isEmpty() ? 0 : m.captured(2).toLongLong();
    const qint64 fraction = QString(m.captured(3) + u"0000"_s).left(4).toLongLong();
    const qint64 value = whole * Currency::Scale + fraction;
    return m.captured(1) == u"-"_s ? -value : value;
}

void fuzzAmount(const QString& text, AmountField& field, FuzzStats& stats)
{
    ++stats.amounts;
    const auto parsed = Currency::parse(text);
    const auto expected = expectedAmount(text);
    // Only texts the reference accepts are held to its value; texts it rejects, such as ones with
    // commas, may still parse without complaint.
    if (expected && (!parsed || parsed->stored() != *expected))
        stats.problems << u"amount \"%1\" read as %2"_s.arg(
            text, parsed ? QString::number(parsed->stored()) : u"nothing"_s);
    if (parsed) {
        // Round trip through the shown form, allowing Currency::Scale / 200 stored units of
        // difference for rounding on display.
        const auto again = Currency::parse(parsed->toString());
        if (!again || std::abs(again->stored() - parsed->stored()) > Currency::Scale / 200)
            stats.problems << u"amount \"%1\" does not survive being shown"_s.arg(text);
    }
    QString typed = text;
    int pos = 0;
    // validate may rewrite its arguments, so it gets a copy. An accepted text must read within
    // plus or minus highest(), and a refused one must come with a problem message.
    if (field.validator()->validate(typed, pos) == QValidator::Acceptable) {
        ++stats.amountsTaken;
        const auto read = AmountField::read(text).amount;
        if (!read || *read > AmountField::highest() || *read < -AmountField::highest())
            stats.problems << u"the amount field takes \"%1\""_s.arg(text);
        else if (expected && read->stored() != *expected)
            stats.problems << u"the amount field reads \"%1\" as %2"_s.arg(text).arg(
                read->stored());
    } else if (AmountField::read(text).problem.isEmpty()) {
        stats.problems << u"the amount field refuses \"%1\" without saying why"_s.arg(text);
    }
}

// Mangles a template: flipped, dropped or doubled bytes, a cut, or a value of another type.
QByteArray mangle(QByteArray json, std::mt19937& rng)
{
    // Picks one of four manglings with equal odds.
    switch (rng() % 4) {
    case 0:
        for (int i = 0, n = int(rng() % 8) + 1; i < n && !json.isEmpty(); ++i)
            json[int(rng() % unsigned(json.size()))] = char(rng());
        break;
    case 1:
        // The cut point ranges over 0..size, so the result may be empty or unchanged.
        json.truncate(int(rng() % unsigned(json.size() + 1)));
        break;
    case 2: {
        const int at = int(rng() % unsigned(json.size()));
        // Drops up to 39 bytes from a random position.
        json.remove(at, int(rng() % 40));
        break;
    }
    default: {
        static const char* values[] = {"null", "0",     "-1",      "[]",       "{}",
                                       "\"\"", "1e309", "\"{{{\"", "[[[[]]]]", "true"};
        // Finds values after a colon (a string, a number, or an opening bracket) and swaps one for
        // a literal of another kind. For a bracket only the opening character is replaced, which
        // leaves the nesting unbalanced.
        static const QRegularExpression value(u":\\s*(\"[^\"]*\"|[-0-9.]+|\\[|\\{)"_s);
        QString text = QString::fromUtf8(json);
        auto it = value.globalMatch(text);
        QList<QRegularExpressionMatch> matches;
        while (it.hasNext())
            matches << it.next();
        if (!matches.isEmpty()) {
            const auto& m = matches[int(rng() % unsigned(matches.size()))];
            text.replace(m.capturedStart(1), m.capturedLength(1),
                         QString::fromLatin1(values[rng() % 10]));
        }
        json = text.toUtf8();
    }
    }
    return json;
}

// A mangled statement read, previewed with an account chosen for every line, and now and then
// posted: refused with a message, or lines that are sound or say why not; nothing unsound posted.
void fuzzStatement(const QByteArray& bytes, const QString& name, bool post,
                   const LedgerFolder& folder, FuzzStats& stats)
{
    ++stats.statements;
    // The bytes are written under the given name inside the ledger folder, so the file keeps the
    // sample's extension.
    const StatementFile f = StatementFile::open(samples::writeFile(folder.path(), name, bytes));
    // The first 120 bytes, percent-encoded except spaces, keep problem messages printable.
    const QString sample = QString::fromLatin1(bytes.left(120).toPercentEncoding(" "));
    // A read must end in exactly one of a message or lines; having both or neither is a problem.
    if (!f.content.error.isEmpty()) {
        if (!f.content.lines.isEmpty())
            stats.problems << u"a refused statement kept lines: "_s + sample;
        return;
    }
    if (f.content.lines.isEmpty()) {
        stats.problems << u"a statement was read without lines or a message: "_s + sample;
        return;
    }
    ++stats.statementsRead;
    for (const StatementLine& l : f.content.lines)
        if (l.readable() ? !l.date.isValid() : l.lineNumber < 1)
            stats.problems << u"a statement line is neither sound nor says why (line %1): "_s.arg(
                                  l.lineNumber) +
                                  sample;
    if (!post)
        return;
    // Posting previews against tax year 2004. Non-zero readable lines get account 70 for income
    // and 9 otherwise, and any line left included must be readable and dated in 2004.
    ImportLedger ledger(DBEngine::OpenDatabase(folder.ledger));
    const LedgerView view = ledger.view(2004);
    QList<PlannedLine> plan = ImportPlan::make(f.content.lines, view);
    int sound = 0;
    for (PlannedLine& p : plan) {
        if (p.line.readable() && !p.line.amount.isZero())
            ImportPlan::choose(p, p.income() ? 70 : 9, view);
        if (p.included && (!p.line.readable() || p.line.date.year() != 2004))
            stats.problems << u"an unsound statement line was chosen for posting: "_s + sample;
        sound += p.included ? 1 : 0;
    }
    try {
        const PostOutcome out = ledger.post(plan, 2004, name, QDate(2004, 12, 31));
        ++stats.statementsPosted;
        // Every included line must end up either posted or already imported. undoLast then
        // restores the ledger, so each later posting starts from the same state.
        if (out.posted + out.alreadyImported != sound)
            stats.problems
                << u"a statement posted %1 of %2 sound lines: "_s.arg(out.posted).arg(sound) +
                       sample;
        ledger.undoLast();
    } catch (const EngineError& e) {
        // An amount out of range counts as a proper refusal; any other engine error is a problem.
        if (e.kind() != EngineError::AmountOutOfRange)
            stats.problems << u"posting a statement failed: "_s + e.description();
    }
}

} // namespace

// Stages run in a fixed order because they share rng; reordering them changes every input a given
// seed produces.
FuzzStats fuzzInputs(unsigned seed, int rounds, const QString& templateFolder)
{
    FuzzStats stats;
    std::mt19937 rng(seed);
    AmountField field;
    // Digits appear twice so they come up more often than the other signs.
    const QString amountAlphabet = u"0123456789012345678901234567890123456789.-+ ,e\u0663\u00a0x"_s;
    for (int i = 0; i < rounds; ++i)
        fuzzAmount(randomText(rng, amountAlphabet, 24), field, stats);

    JournalTestHost host;
    QuietBoxes boxes;
    // A fixed date keeps the tab's date-based defaults the same on every run.
    const auto clock = testClock(QDate(2026, 12, 15));
    JournalTab tab(JournalKind::Income, host, boxes, *clock);
    // If the field is not found by its object name, the typing loop is skipped and one problem is
    // recorded instead.
    auto* day = tab.findChild<QLineEdit*>(u"IncomeDay"_s);
    const QString dayAlphabet = u"0123456789 -+.x\u0663"_s;
    for (int i = 0; i < rounds && day; ++i, ++stats.days) {
        day->clear();
        const QString typed = randomText(rng, dayAlphabet, 5);
        for (QChar c : typed) {
            // Characters go in as key presses, so the field filters them as it would while typing.
            // The field must end empty or holding a whole number from 0 to 99.
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(day, &press);
        }
        bool number = false;
        const int value = day->text().toInt(&number);
        if (!day->text().isEmpty() && (!number || value < 0 || value > 99))
            stats.problems << u"typing \"%1\" into the day field left \"%2\""_s.arg(typed,
                                                                                    day->text());
    }
    if (!day)
        stats.problems << u"the journal tab has no day field"_s;

    for (int i = 0; i < rounds; ++i, ++stats.years) {
        const QString text = randomText(rng, u"0123456789 +-x\u0663"_s, 12);
        // Any text of up to 12 characters must give a year strictly inside plus or minus one
        // million.
        const int year = TaxYearValue(text);
        if (year <= -1000000 || year >= 1000000)
            stats.problems << u"tax year \"%1\" read as %2"_s.arg(text).arg(year);
    }

    QList<QByteArray> templates;
    // Unreadable .rpt files are skipped. With none left, a problem is recorded and the template
    // stage does no rounds.
    for (const QString& name : QDir(templateFolder).entryList({u"*.rpt"_s}, QDir::Files)) {
        QFile f(QDir(templateFolder).filePath(name));
        if (f.open(QIODevice::ReadOnly))
            templates << f.readAll();
    }
    if (templates.isEmpty())
        stats.problems << u"no report templates in "_s + templateFolder;
    for (int i = 0; i < rounds && !templates.isEmpty(); ++i, ++stats.templates) {
        const QByteArray json = mangle(templates[int(rng() % unsigned(templates.size()))], rng);
        try {
            // A mangled template must either parse with columns and a source table or throw a
            // ReportError that carries a message.
            const ReportTemplate t = ReportTemplate::parse(json, u"fuzzed.rpt"_s);
            ++stats.templatesRead;
            if (t.columns.isEmpty() || t.sourceTable.isEmpty())
                stats.problems << u"a template without columns or table was read: "_s +
                                      QString::fromUtf8(json.left(200));
        } catch (const ReportError& e) {
            if (e.description().isEmpty())
                stats.problems << u"a template was refused without a message"_s;
        }
    }

    const std::pair<QByteArray, QString> statements[] = {
        {samples::semicolonDecimalComma, u"a.csv"_s},
        {samples::quotedCommas, u"b.csv"_s},
        {samples::bomCrlf, u"c.csv"_s},
        {samples::debitCredit, u"d.csv"_s},
        {samples::ofx, u"e.ofx"_s},
        {samples::qifBank, u"f.qif"_s},
        {samples::qifCard, u"g.qif"_s}};
    // The same folder and ledger serve every round.
    const LedgerFolder folder;
    for (int i = 0; i < rounds; ++i) {
        const auto& [bytes, name] = statements[rng() % std::size(statements)];
        // Every 25th round, starting with round 0, also posts.
        fuzzStatement(mangle(bytes, rng), name, i % 25 == 0, folder, stats);
    }
    // Closes the engine workspace only after the last ledger use.
    DBEngine::CloseWorkspace();
    return stats;
}

} // namespace tavrel::test

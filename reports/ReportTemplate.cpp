/*
 * Turns a template file's JSON into a ReportTemplate and refuses any template that could not be
 * printed. load checks the file and hands its bytes to parse, which reads the sections in a fixed
 * order through the private Reader, whose helpers each throw a ReportError at the first fault.
 * "info" is read before the totals because a total may read info only when an info table is given.
 * Once every section is read, parse checks names across sections: group sums and totals against
 * the columns, and {info:...} placeholders against the info table. sourceFieldsUsed and
 * infoFieldsUsed gather the field names the finished template reaches.
 */
#include "reports/ReportTemplate.h"

#include "data/StoredFileName.h"
#include "reports/ReportError.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <cmath>

namespace tavrel {

namespace {

// Reads one template; every fault is a ReportError naming the file and the place.
class Reader
{
public:
    explicit Reader(QString name) : m_name(std::move(name)) {}

    // fail never returns, so callers such as fileName and formatOf may end with it instead of a
    // return value.
    [[noreturn]] void fail(const QString& what) const
    {
        throw ReportError(
            QStringLiteral("The report template \"%1\" cannot be used: %2.").arg(m_name, what));
    }

    // An absent optional key gives an empty text. A present key must hold a string even when
    // optional, so null or a number fails. A required key must also be non-empty. `where` names
    // the part of the template in the message.
    QString text(const QJsonObject& o, const char* key, bool required, const QString& where) const
    {
        const QJsonValue v = o.value(QLatin1StringView(key));
        if (v.isUndefined() && !required)
            return {};
        if (!v.isString() || (required && v.toString().isEmpty()))
            fail(QStringLiteral("%1 needs a text \"%2\"").arg(where, QLatin1StringView(key)));
        return v.toString();
    }

    // An absent optional key gives an empty object, which callers cannot tell apart from a written
    // {}. A required key must be present and must be an object.
    QJsonObject object(const QJsonObject& o, const char* key, bool required) const
    {
        const QJsonValue v = o.value(QLatin1StringView(key));
        if (v.isUndefined() && !required)
            return {};
        if (!v.isObject())
            fail(QStringLiteral("\"%1\" must be an object").arg(QLatin1StringView(key)));
        return v.toObject();
    }

    // A required list must hold at least one entry, while an optional one may be absent or empty.
    // Any entry that is not an object fails the whole list.
    QList<QJsonObject> objects(const QJsonObject& o, const char* key, bool required) const
    {
        const QJsonValue v = o.value(QLatin1StringView(key));
        QList<QJsonObject> out;
        if (v.isUndefined() && !required)
            return out;
        if (!v.isArray() || (required && v.toArray().isEmpty()))
            fail(QStringLiteral("\"%1\" must be a list of objects").arg(QLatin1StringView(key)));
        for (const QJsonValue& item : v.toArray()) {
            if (!item.isObject())
                fail(
                    QStringLiteral("\"%1\" must be a list of objects").arg(QLatin1StringView(key)));
            out << item.toObject();
        }
        return out;
    }

    // Always optional: an absent key gives an empty list, and an empty array is allowed.
    QStringList texts(const QJsonObject& o, const char* key) const
    {
        QStringList out;
        const QJsonValue v = o.value(QLatin1StringView(key));
        if (v.isUndefined())
            return out;
        if (!v.isArray())
            fail(QStringLiteral("\"%1\" must be a list of texts").arg(QLatin1StringView(key)));
        for (const QJsonValue& item : v.toArray()) {
            if (!item.isString())
                fail(QStringLiteral("\"%1\" must be a list of texts").arg(QLatin1StringView(key)));
            out << item.toString();
        }
        return out;
    }

    // A staging file's stored name: one file of the application folder, "\Reports.mdb".
    QString fileName(const QJsonObject& o, const QString& where) const
    {
        const QString f = text(o, "file", true, where);
        // The pattern is a backslash followed by one or more characters with no backslash, slash
        // or colon: "\Reports.mdb" passes, while "Reports.mdb" and "\sub\x.mdb" fail. ".." is
        // refused separately.
        static const QRegularExpression plain(QStringLiteral("^\\\\[^\\\\/:]+$"));
        if (!plain.match(f).hasMatch() || f.contains(QStringLiteral("..")))
            fail(QStringLiteral("%1 must name a file of the application folder, such as "
                                "\"\\Reports.mdb\"")
                     .arg(where));
        // A template prints staged rows and nothing else: never a ledger, the blank ledger with
        // the start-up password, or the start-up settings.
        for (const QString& staging : {StoredFileName::Reports(), StoredFileName::AcctsReport()})
            if (f.compare(staging, Qt::CaseInsensitive) == 0)
                return staging;
        // Reached only when neither staging name matched. A match returns the staging name as
        // StoredFileName spells it, so the case written in the template is not kept.
        fail(QStringLiteral("%1 names the file \"%2\", which is not a report staging file; a "
                            "template reads \"%3\" or \"%4\"")
                 .arg(where, f, StoredFileName::Reports(), StoredFileName::AcctsReport()));
    }

private:
    QString m_name;
};

// Names are matched exactly and case-sensitively. An absent or empty format means text.
ReportTemplate::Format formatOf(const Reader& r, const QString& text)
{
    if (text.isEmpty() || text == u"text")
        return ReportTemplate::Format::Text;
    if (text == u"integer")
        return ReportTemplate::Format::Integer;
    if (text == u"amount")
        return ReportTemplate::Format::Amount;
    if (text == u"date")
        return ReportTemplate::Format::Date;
    r.fail(
        QStringLiteral("the format \"%1\" is unknown (text, integer, amount or date)").arg(text));
}

// As in formatOf, an empty style means plain and any other unknown name fails.
ReportTemplate::Style styleOf(const Reader& r, const QString& text)
{
    if (text.isEmpty() || text == u"plain")
        return ReportTemplate::Style::Plain;
    if (text == u"title")
        return ReportTemplate::Style::Title;
    if (text == u"subtitle")
        return ReportTemplate::Style::Subtitle;
    r.fail(QStringLiteral("the style \"%1\" is unknown (title, subtitle or plain)").arg(text));
}

} // namespace

// Each brace pair that has at least one character and no inner brace gives one name, in order and
// with repeats. "Total {Month} of {info:Year}" gives Month and info:Year, "{}" gives nothing, and
// "{{a}}" gives a.
QStringList placeholdersOf(const QString& text)
{
    static const QRegularExpression braces(QStringLiteral("\\{([^{}]+)\\}"));
    QStringList names;
    for (auto it = braces.globalMatch(text); it.hasNext();)
        names << it.next().captured(1);
    return names;
}

// The existence check comes first so a missing file gets its own message naming the folder.
// Messages name the file alone, without its folder.
ReportTemplate ReportTemplate::load(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    QFile file(path);
    if (!file.exists())
        throw ReportError(
            QStringLiteral("The report template \"%1\" is missing from the folder \"%2\".")
                .arg(name, QFileInfo(path).absolutePath()));
    if (!file.open(QIODevice::ReadOnly))
        throw ReportError(QStringLiteral("The report template \"%1\" cannot be read: %2.")
                              .arg(name, file.errorString()));
    return parse(file.readAll(), name);
}

// `name` only labels the messages and the result; nothing is read from disk here.
ReportTemplate ReportTemplate::parse(const QByteArray& json, const QString& name)
{
    const Reader r(name);
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        r.fail(QStringLiteral("it is not valid JSON (%1 at character %2)")
                   .arg(error.errorString())
                   .arg(error.offset));
    if (!doc.isObject())
        r.fail(QStringLiteral("it must hold one JSON object"));
    const QJsonObject root = doc.object();

    ReportTemplate t;
    t.name = name;
    // The source is required: its file must be a staging file and its table a non-empty text,
    // while "order" may be left out.
    const QJsonObject source = r.object(root, "source", true);
    t.sourceFile = r.fileName(source, QStringLiteral("\"source\""));
    t.sourceTable = r.text(source, "table", true, QStringLiteral("\"source\""));
    t.order = r.texts(source, "order");
    const QJsonObject info = r.object(root, "info", false);
    // An "info" written as {} reads as empty and counts as not given.
    if (!info.isEmpty()) {
        t.infoFile = r.fileName(info, QStringLiteral("\"info\""));
        t.infoTable = r.text(info, "table", true, QStringLiteral("\"info\""));
    }
    for (const QJsonObject& o : r.objects(root, "pageHeader", false))
        t.pageHeader.append({r.text(o, "text", false, QStringLiteral("a page header line")),
                             styleOf(r, r.text(o, "style", false, QStringLiteral("a line")))});
    // Widths are summed only to catch overflow: two widths of 1e308 add up to infinity and fail,
    // though each alone is finite.
    double weights = 0;
    for (const QJsonObject& o : r.objects(root, "columns", true)) {
        Column c;
        c.field = r.text(o, "field", true, QStringLiteral("a column"));
        c.caption = r.text(o, "caption", false, QStringLiteral("a column"));
        c.format = formatOf(r, r.text(o, "format", false, QStringLiteral("a column")));
        // An absent width means 1. A given width must be a finite number above zero, so 0, -1 or
        // "2" fail.
        const QJsonValue width = o.value(QLatin1StringView("width"));
        if (!width.isUndefined() &&
            (!width.isDouble() || !std::isfinite(width.toDouble()) || width.toDouble() <= 0))
            r.fail(QStringLiteral("the width of the column \"%1\" must be a positive number")
                       .arg(c.field));
        c.width = width.toDouble(1);
        weights += c.width;
        if (!std::isfinite(weights))
            r.fail(QStringLiteral("the widths of the columns add up to more than can be "
                                  "reckoned with; give them as small numbers, such as 1 and 2.5"));
        const QString align = r.text(o, "align", false, QStringLiteral("a column"));
        if (!align.isEmpty() && align != u"left" && align != u"right")
            r.fail(QStringLiteral("the alignment \"%1\" is unknown (left or right)").arg(align));
        // Amount columns lean right unless "align" says left; every other format leans left unless
        // it says right.
        c.alignRight = align == u"right" || (align.isEmpty() && c.format == Format::Amount);
        t.columns.append(c);
    }
    for (const QJsonObject& o : r.objects(root, "groups", false))
        t.groups.append({r.text(o, "field", true, QStringLiteral("a group")),
                         r.text(o, "header", false, QStringLiteral("a group")),
                         r.text(o, "footer", false, QStringLiteral("a group")), r.texts(o, "sums"),
                         r.text(o, "empty", false, QStringLiteral("a group"))});
    // Info is already read at this point, which amountOf relies on when it refuses an info amount
    // because infoTable is empty.
    for (const QJsonObject& o : r.objects(root, "totals", false)) {
        Total total{r.text(o, "label", true, QStringLiteral("a total")), {}};
        auto amountOf = [&](const QJsonObject& a) {
            TotalAmount amount{r.text(a, "sum", false, QStringLiteral("a total")),
                               r.text(a, "info", false, QStringLiteral("a total")),
                               r.text(a, "column", false, QStringLiteral("a total"))};
            // Exactly one of sum and info must be given: both empty or both given fail.
            if (amount.sum.isEmpty() == amount.info.isEmpty())
                r.fail(QStringLiteral("the total \"%1\" needs either \"sum\" or \"info\"")
                           .arg(total.label));
            // An amount with no column named stands under its own sum column. An info amount has
            // no such default, so its empty column fails the later check that the column exists.
            if (amount.column.isEmpty())
                amount.column = amount.sum;
            if (!amount.info.isEmpty() && t.infoTable.isEmpty())
                r.fail(QStringLiteral("the total \"%1\" reads \"info\", which is not given")
                           .arg(total.label));
            // No two amounts of one total line may share a column; separate totals may.
            for (const TotalAmount& other : std::as_const(total.amounts))
                if (other.column == amount.column)
                    r.fail(QStringLiteral("the total \"%1\" has two amounts under \"%2\"")
                               .arg(total.label, amount.column));
            total.amounts.append(amount);
        };
        amountOf(o);
        for (const QJsonObject& beside : r.objects(o, "beside", false))
            amountOf(beside);
        t.totals.append(total);
    }
    // A missing "pageFooter" gives an empty object, so both sides read as empty texts.
    const QJsonObject footer = r.object(root, "pageFooter", false);
    t.footerLeft = r.text(footer, "left", false, QStringLiteral("\"pageFooter\""));
    t.footerRight = r.text(footer, "right", false, QStringLiteral("\"pageFooter\""));
    // Only a written datePattern replaces the default, and then it may not be empty.
    if (root.contains(QLatin1StringView("datePattern")))
        t.datePattern = r.text(root, "datePattern", true, QStringLiteral("the template"));

    // These cross-checks run after every section is read, against the finished column list.
    // columnOf gives -1 for an unknown field, and that is tested before indexing.
    for (const Group& g : std::as_const(t.groups))
        for (const QString& s : g.sums)
            if (t.columnOf(s) < 0 || t.columns[t.columnOf(s)].format != Format::Amount)
                r.fail(QStringLiteral("the group total \"%1\" is not an amount column").arg(s));
    for (const Total& total : std::as_const(t.totals))
        for (const TotalAmount& amount : total.amounts) {
            if (t.columnOf(amount.column) < 0)
                r.fail(QStringLiteral("the total \"%1\" stands under \"%2\", which is not a column")
                           .arg(total.label, amount.column));
            if (!amount.sum.isEmpty() &&
                (t.columnOf(amount.sum) < 0 ||
                 t.columns[t.columnOf(amount.sum)].format != Format::Amount))
                r.fail(QStringLiteral("the total \"%1\" sums \"%2\", which is not an amount column")
                           .arg(total.label, amount.sum));
        }
    // Info placeholders in any text need an info table as well; the info amounts of totals were
    // already checked in amountOf.
    for (const QString& f : t.infoFieldsUsed())
        if (t.infoTable.isEmpty())
            r.fail(QStringLiteral("{info:%1} is used, but \"info\" is not given").arg(f));
    return t;
}

// A linear search, so when two columns show one field the first wins.
int ReportTemplate::columnOf(const QString& field) const
{
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].field == field)
            return i;
    return -1;
}

namespace {

// Gathers the texts that may hold placeholders: both footer sides, the page header lines, each
// group's header, footer and empty text, and each total label.
QStringList allTexts(const ReportTemplate& t)
{
    QStringList texts{t.footerLeft, t.footerRight};
    for (const auto& h : t.pageHeader)
        texts << h.text;
    for (const auto& g : t.groups)
        texts << g.header << g.footer << g.emptyText;
    for (const auto& total : t.totals)
        texts << total.label;
    return texts;
}

// These five placeholders are filled in by the page rather than by a row, so neither field list
// counts them.
bool isPageField(const QString& name)
{
    return name == u"page" || name == u"pages" || name == u"today" || name == u"company" ||
           name == u"taxYear";
}

} // namespace

// Sort fields come first, then column fields, group fields and row placeholders. removeDuplicates
// keeps each name at its first place, so an order of [Date] together with a Date column gives Date
// once, at the front.
QStringList ReportTemplate::sourceFieldsUsed() const
{
    QStringList fields = order;
    for (const Column& c : columns)
        fields << c.field;
    for (const Group& g : groups)
        fields << g.field;
    for (const QString& text : allTexts(*this))
        for (const QString& p : placeholdersOf(text))
            if (!p.startsWith(QStringLiteral("info:")) && !isPageField(p))
                fields << p;
    fields.removeDuplicates();
    return fields;
}

// Gathers the info fields read by total amounts and by {info:...} placeholders, with the
// five-character prefix cut off: "{info:Year}" gives Year.
QStringList ReportTemplate::infoFieldsUsed() const
{
    QStringList fields;
    for (const Total& t : totals)
        for (const TotalAmount& a : t.amounts)
            if (!a.info.isEmpty())
                fields << a.info;
    for (const QString& text : allTexts(*this))
        for (const QString& p : placeholdersOf(text))
            if (p.startsWith(QStringLiteral("info:")))
                fields << p.mid(5);
    fields.removeDuplicates();
    return fields;
}

} // namespace tavrel

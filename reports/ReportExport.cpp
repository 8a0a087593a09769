#include "reports/ReportExport.h"

#include "data/Currency.h"
#include "data/DBEngine.h"
#include "data/EngineError.h"
#include "data/SystemError.h"
#include "reports/ReportBands.h"
#include "reports/ReportData.h"
#include "reports/ReportError.h"
#include "reports/ReportTemplate.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>

#include <xlsxwriter.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <memory>

namespace tavrel::ReportExport {

namespace {

using Kind = Row::Kind;
using Format = ReportTemplate::Format;

QVariant cellValue(Format format, const QVariant& v)
{
    if (!v.isValid())
        return {};
    switch (format) {
    case Format::Amount:
        return QVariant::fromValue(ReportBands::amountOf(v));
    case Format::Integer:
        return QVariant(v.toLongLong());
    case Format::Date:
        if (v.metaType() == QMetaType::fromType<QDate>())
            return v;
        return v.toString();
    case Format::Text:
        return v.toString();
    }
    return {};
}

QString withoutPageNumbers(QString text)
{
    return text.remove(QStringLiteral("{pages}")).remove(QStringLiteral("{page}")).trimmed();
}

QString failure(const QString& path, const QString& why)
{
    return QStringLiteral("The report could not be saved as \"%1\": %2")
        .arg(QDir::toNativeSeparators(path), why);
}

} // namespace

void walk(const ReportTemplate& tpl, const ReportData& data, QDate today,
          const std::function<void(const Row&)>& each)
{
    const ReportBands bands(tpl, data, today);
    const int n = std::max(1, int(tpl.columns.size()));
    auto textRow = [&](Kind kind, const QString& text) {
        Row r{kind, QVariantList(n)};
        r.cells[0] = text;
        each(r);
    };
    // A total line: its amounts under their columns, its label in the first column left free.
    auto amountRow = [&](Kind kind, const QString& label, const QHash<int, Currency>& amounts) {
        Row r{kind, QVariantList(n)};
        int labelColumn = 0;
        while (labelColumn < n - 1 && amounts.contains(labelColumn))
            ++labelColumn;
        r.cells[labelColumn] = label;
        for (auto it = amounts.begin(); it != amounts.end(); ++it)
            if (it.key() >= 0 && it.key() < n)
                r.cells[it.key()] = QVariant::fromValue(it.value());
        each(r);
    };
    for (const auto& h : tpl.pageHeader)
        textRow(Kind::Heading, withoutPageNumbers(bands.resolve(h.text, nullptr)));
    each(Row{Kind::Blank, QVariantList(n)});
    Row headings{Kind::ColumnHeadings, {}};
    for (const auto& c : tpl.columns)
        headings.cells << c.caption;
    each(headings);

    ReportBands::State state;
    auto closeGroups = [&](int downTo) {
        while (state.open.size() > downTo) {
            const ReportBands::Group& g = state.open.last();
            if (g.details == 0 && !g.emptyText.isEmpty())
                textRow(Kind::EmptyGroup, g.emptyText);
            if (!g.footer.isEmpty())
                amountRow(Kind::GroupTotal, g.footer, bands.footerSums(state));
            state.open.removeLast();
        }
    };
    data.readRows(0, [&](const QVariantList& row) {
        closeGroups(bands.keptBy(state, row));
        for (int g = int(state.open.size()); g < tpl.groups.size(); ++g) {
            ReportBands::Group opened = bands.opened(g, row);
            if (!opened.header.isEmpty())
                textRow(Kind::GroupHeader, opened.header);
            state.open << std::move(opened);
        }
        if (bands.isPlaceholder(row))
            return true;
        bands.addDetail(state, row);
        Row detail{Kind::Detail, {}};
        for (int c = 0; c < tpl.columns.size(); ++c)
            detail.cells << cellValue(tpl.columns[c].format, bands.valueIn(c, row));
        each(detail);
        return true;
    });
    closeGroups(0);
    for (const ReportBands::TotalLine& t : bands.totals(state))
        amountRow(Kind::ReportTotal, t.label, t.amounts);
}

// The cents are rounded as the text rounds them (half away from zero); below 2^53
// cents both the cents and 100 are exact doubles, and IEEE division rounds their quotient to the
// nearest double, which is the nearest double to the text. Larger amounts are read from the text.
double cellNumber(const Currency& amount)
{
    constexpr std::uint64_t exactCents = std::uint64_t(1) << 53;
    const std::int64_t stored = amount.stored();
    const std::uint64_t magnitude =
        stored < 0 ? std::uint64_t(0) - std::uint64_t(stored) : std::uint64_t(stored);
    const std::uint64_t cents = (magnitude + 50) / 100;
    if (cents >= exactCents)
        return QLocale::c().toDouble(amount.toString());
    const double value = double(cents) / 100.0;
    return stored < 0 && cents != 0 ? -value : value;
}

QString csvField(const QString& text)
{
    static const QString special = QStringLiteral(",\"\r\n");
    if (std::none_of(text.begin(), text.end(), [](QChar c) { return special.contains(c); }))
        return text;
    QString quoted = text;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

QString csvTextField(const QString& text)
{
    // A text a spreadsheet would take for a formula (a payee "=cmd|' /C calc'!A0" from a bank
    // statement) is quoted and begins with an apostrophe, which makes it text (OWASP, CSV
    // injection).
    static const QString formulaStart = QStringLiteral("=+-@\t\r");
    if (!text.isEmpty() && formulaStart.contains(text.front())) {
        QString quoted = u'\'' + text;
        quoted.replace(u'"', QStringLiteral("\"\""));
        return u'"' + quoted + u'"';
    }
    return csvField(text);
}

namespace {

QString csvText(const QVariant& v)
{
    if (v.metaType() == QMetaType::fromType<Currency>())
        return csvField(v.value<Currency>().toString());
    if (v.metaType() == QMetaType::fromType<QDate>())
        return csvField(v.toDate().toString(Qt::ISODate));
    if (v.metaType() == QMetaType::fromType<qint64>())
        return csvField(QString::number(v.toLongLong()));
    return csvTextField(v.toString());
}

// Why writing a file failed, as the user is told: a full disk (also a quota or the file size
// limit) by that name, else the system's text for `err`, else `fallback`. Never the name of the
// work file the report was being written to.
QString writeFailure(int err, const QString& fallback)
{
    if (NoRoomToWrite(err))
        return QStringLiteral("the disk is full. Make room on it, or save the report on "
                              "another disk.");
    if (err != 0)
        return SystemErrorText(err) + u'.';
    return fallback.isEmpty() || fallback == u"Unknown error"
               ? QStringLiteral("it could not be written to the disk.")
               : fallback;
}

} // namespace

void writeCsv(const ReportTemplate& tpl, const ReportData& data, QDate today, const QString& path)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw ReportError(failure(path, writeFailure(errno, file.errorString())));
    // The byte order mark tells a spreadsheet the file is UTF-8, so accents show as written.
    QByteArray chunk("\xEF\xBB\xBF");
    int err = 0;
    auto flush = [&] {
        if (err != 0 || chunk.isEmpty())
            return;
        errno = 0;
        if (file.write(chunk) != chunk.size())
            err = errno != 0 ? errno : EIO;
        chunk.clear();
    };
    walk(tpl, data, today, [&](const Row& row) {
        QStringList fields;
        for (const QVariant& v : row.cells)
            fields << csvText(v);
        chunk += fields.join(u',').toUtf8();
        chunk += "\r\n";
        if (chunk.size() > (1 << 16))
            flush();
    });
    flush();
    if (err != 0) {
        // The file in its place stays as it was.
        file.cancelWriting();
        throw ReportError(failure(path, writeFailure(err, {})));
    }
    errno = 0;
    if (!file.commit())
        throw ReportError(failure(path, writeFailure(errno, file.errorString())));
}

namespace {

// The workbook being written, closed (or its memory freed) however writing ends.
struct Workbook
{
    lxw_workbook* book = nullptr;
    ~Workbook()
    {
        if (book)
            workbook_close(book);
    }
    lxw_error close()
    {
        const lxw_error result = workbook_close(book);
        book = nullptr;
        return result;
    }
};

lxw_format* format(lxw_workbook* book, bool bold, const char* numberFormat = nullptr,
                   double size = 0)
{
    lxw_format* f = workbook_add_format(book);
    if (bold)
        format_set_bold(f);
    if (numberFormat)
        format_set_num_format(f, numberFormat);
    if (size > 0)
        format_set_font_size(f, size);
    return f;
}

// A sheet name may not hold []:*?/\ and is at most 31 characters long.
QByteArray sheetName(QString title)
{
    for (QChar c : QStringLiteral("[]:*?/\\"))
        title.replace(c, u' ');
    title = title.trimmed().left(31);
    return (title.isEmpty() ? QStringLiteral("Report") : title).toUtf8();
}

} // namespace

void writeXlsx(const ReportTemplate& tpl, const ReportData& data, QDate today, const QString& path)
{
    // Written beside the file under a name of its own (made as any new file, so it gets the
    // user's usual permissions), then put in its place.
    const QFileInfo target(path);
    const QString partialPath =
        target.absoluteDir().filePath(u'.' + target.fileName() + QStringLiteral(".partial"));
    struct Partial
    {
        QString path;
        bool kept = false;
        ~Partial()
        {
            if (!kept)
                QFile::remove(path);
        }
    } partial{partialPath};
    QFile::remove(partialPath);
    const QByteArray partialName = QFile::encodeName(partialPath);

    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE; // rows go straight to disk: any length of report
    Workbook book{workbook_new_opt(partialName.constData(), &options)};
    if (!book.book)
        throw ReportError(failure(path, QStringLiteral("the workbook could not be started.")));
    QString title = tpl.name;
    for (const auto& h : tpl.pageHeader)
        if (h.style == ReportTemplate::Style::Title)
            title = h.text;
    lxw_worksheet* sheet = workbook_add_worksheet(book.book, sheetName(title).constData());
    lxw_format* titleFormat = format(book.book, true, nullptr, 14);
    lxw_format* bold = format(book.book, true);
    lxw_format* amount = format(book.book, false, "#,##0.00");
    lxw_format* boldAmount = format(book.book, true, "#,##0.00");
    format_set_top(boldAmount, LXW_BORDER_THIN);
    lxw_format* date = format(book.book, false, "mm/dd/yyyy");
    lxw_format* headingFormat = format(book.book, true);
    format_set_bottom(headingFormat, LXW_BORDER_THIN);
    for (int c = 0; c < tpl.columns.size(); ++c) {
        const auto& col = tpl.columns[c];
        const double width = std::clamp(col.width * 12.0, double(col.caption.size()) + 2, 60.0);
        worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), std::max(width, 10.0), nullptr);
    }

    lxw_row_t r = 0;
    lxw_error error = LXW_NO_ERROR;
    // The library writes the rows to a work file without telling of a failed write; a full disk
    // (or the file size limit) is seen in errno, which only a failed write sets to these values.
    errno = 0;
    int headingLine = 0;
    walk(tpl, data, today, [&](const Row& row) {
        if (error != LXW_NO_ERROR)
            return;
        const bool totals = row.kind == Kind::GroupTotal || row.kind == Kind::ReportTotal;
        for (int c = 0; c < row.cells.size(); ++c) {
            const QVariant& v = row.cells[c];
            if (!v.isValid())
                continue;
            lxw_error e = LXW_NO_ERROR;
            if (v.metaType() == QMetaType::fromType<Currency>()) {
                e = worksheet_write_number(sheet, r, lxw_col_t(c), cellNumber(v.value<Currency>()),
                                           totals ? boldAmount : amount);
            } else if (v.metaType() == QMetaType::fromType<qint64>()) {
                e = worksheet_write_number(sheet, r, lxw_col_t(c), double(v.toLongLong()), nullptr);
            } else if (v.metaType() == QMetaType::fromType<QDate>()) {
                const QDate d = v.toDate();
                lxw_datetime when{d.year(), d.month(), d.day(), 0, 0, 0};
                e = worksheet_write_datetime(sheet, r, lxw_col_t(c), &when, date);
            } else {
                const QString text = v.toString();
                if (text.isEmpty())
                    continue;
                lxw_format* f = nullptr;
                if (row.kind == Kind::Heading)
                    f = tpl.pageHeader.value(headingLine).style == ReportTemplate::Style::Title
                            ? titleFormat
                            : nullptr;
                else if (row.kind == Kind::ColumnHeadings)
                    f = headingFormat;
                else if (row.kind == Kind::GroupHeader || totals)
                    f = bold;
                e = worksheet_write_string(sheet, r, lxw_col_t(c), text.toUtf8().constData(), f);
            }
            if (e != LXW_NO_ERROR)
                error = e;
        }
        if (row.kind == Kind::Heading)
            ++headingLine;
        ++r;
    });
    int err = errno;
    if (error == LXW_NO_ERROR && !NoRoomToWrite(err)) {
        error = book.close();
        err = errno;
    }
    if (error != LXW_NO_ERROR || NoRoomToWrite(err))
        throw ReportError(failure(path, writeFailure(err, QString::fromUtf8(lxw_strerror(error)))));
    // On the disk before it takes the name, and then in one rename: the old workbook stays in
    // place until the new one replaces it, whenever the program is stopped.
    try {
        DBEngine::syncFile(partialPath);
    } catch (const EngineError&) {
        throw ReportError(failure(path, writeFailure(errno, {})));
    }
    if (std::rename(partialName.constData(), QFile::encodeName(path).constData()) != 0)
        throw ReportError(failure(path, writeFailure(errno, {})));
    partial.kept = true;
    try {
        DBEngine::syncFolder(target.absolutePath());
    } catch (const EngineError&) {
        // The workbook is in its place; only its folder entry may reach the disk later.
    }
}

QString suggestedName(const ReportTemplate& tpl, const ReportData& data, QDate today)
{
    const ReportBands bands(tpl, data, today);
    QString title = tpl.name;
    for (const auto& h : tpl.pageHeader)
        if (h.style == ReportTemplate::Style::Title) {
            title = bands.resolve(h.text, nullptr);
            break;
        }
    // "March - April, 2004" names the period; without one, the tax year.
    QString period = data.info.value(QStringLiteral("Date Range")).toString();
    if (period.isEmpty())
        period = data.pageFields.value(QStringLiteral("taxYear"));
    period.remove(u',');
    // Beside last year: "... beside 2021", so that it is not taken for the statement alone.
    const QString lastYear = data.info.value(QStringLiteral("Last Year Date Range")).toString();
    if (!lastYear.isEmpty())
        period += QStringLiteral(" beside ") + lastYear.section(u' ', -1);
    QString name = QString(title + u' ' + period).simplified();
    for (QChar c : QStringLiteral("/\\:*?\"<>|"))
        name.replace(c, u'-');
    return name;
}

} // namespace tavrel::ReportExport

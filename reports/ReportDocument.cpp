/*
 * Flattens laid-out report pages into text for tests and short reports, and gathers every page of
 * a document by asking its page source for each one in turn.
 */
#include "reports/ReportDocument.h"

namespace tavrel {

QString ReportLine::text() const
{
    QStringList parts;
    for (const ReportCell& c : cells)
        if (!c.text.isEmpty())
            parts << c.text;
    return parts.join(u' ');
}

QStringList ReportPage::texts() const
{
    QStringList out;
    for (const ReportLine& l : lines)
        out << l.text();
    return out;
}

QList<const ReportLine*> ReportPage::linesOf(ReportLine::Kind kind) const
{
    QList<const ReportLine*> out;
    for (const ReportLine& l : lines)
        if (l.kind == kind)
            out << &l;
    return out;
}

QList<ReportPage> ReportDocument::pages() const
{
    QList<ReportPage> out;
    // pageCount() counts every page first, so all of them are laid out before the loop ends.
    for (int i = 0; i < pageCount(); ++i)
        out << page(i);
    return out;
}

} // namespace tavrel

#pragma once

#include "data/Currency.h"
#include "reports/ReportDocument.h"

#include <QDate>
#include <QPageLayout>
#include <QString>

namespace tavrel {

struct ReportTemplate;
struct ReportData;

namespace ReportLayout {

// Lays the rows out into pages of the printable area of `page`: the page header and the column
// headings on every page, a heading and a total line per group (a group that runs over a page
// break repeats its heading, marked "(continued)"), the report's totals at the end, and a page
// footer with the page numbers. A row whose columns are all empty (a month's placeholder) prints
// nothing itself but still opens its group. Amounts are right-aligned with two decimals.
// Nothing is laid out yet: the pages are counted and laid out as they are asked for.
ReportDocument lay(const ReportTemplate& tpl, const ReportData& data, const QPageLayout& page,
                   QDate today = QDate::currentDate());
// The page reports are laid out on unless the user chose another: the locale's paper size,
// portrait, half-inch margins.
QPageLayout defaultPageLayout();

// An amount as the reports print it: two decimals, thousands separated, "-1,234.50".
QString formatAmount(const Currency& amount);

} // namespace ReportLayout
} // namespace tavrel

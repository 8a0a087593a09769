#pragma once

#include "data/Currency.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

namespace tavrel {

struct ReportTemplate;

// The staged rows a template prints, in the template's order, with amounts as Currency and
// dates as QDate; the one row of its info table, if it names one; and what every page may show.
// Loading reads what sizes the columns and starts reading the rows; they arrive while the first
// pages are laid out and are kept column by column (a copy of a ReportData shares them).
class ReportData
{
public:
    // What the values of one column of the report come to, for sizing the column.
    struct ColumnFacts
    {
        Currency largest; // amounts: the largest magnitude
        Currency total;   // amounts: the sum of all magnitudes, bounding every total
        bool negative = false;
        QString longest; // numbers and dates: the longest text; texts: the longest one-word
                         // value
    };

    QStringList fields;
    QHash<QString, QVariant> info;
    // Texts every page may show: {company} and {taxYear}, the ledger's own "Company Setup".
    QHash<QString, QString> pageFields;

    int indexOf(const QString& field) const { return int(fields.indexOf(field)); }
    ColumnFacts factsOf(const QString& field) const { return m_facts.value(field); }

    // Calls `each` with the rows in report order from position `from` (0-based) until it returns
    // false or the rows end, waiting for rows not read yet. Throws ReportError when the staging
    // file could not be read to the end.
    void readRows(qsizetype from, const std::function<bool(const QVariantList&)>& each) const;

    // Reads the data of `tpl` from the staging files in `folder`. Throws ReportError when a
    // staging file, its table or a field the template names is missing.
    static ReportData load(const ReportTemplate& tpl, const QString& folder);
    // The company name and tax year stamped in the ledger file at `ledgerPath`, as page fields.
    // Throws EngineError when the file cannot be read.
    static QHash<QString, QString> companyOf(const QString& ledgerPath);

private:
    struct Source;
    std::shared_ptr<Source> m_source;
    QHash<QString, ColumnFacts> m_facts;
};

} // namespace tavrel

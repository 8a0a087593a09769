#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace tavrel {

struct ReportTemplate;

// The staged rows a template prints, read from its staging file in the template's order, with
// amounts as Currency and dates as QDate; and the one row of its info table, if it names one.
struct ReportData
{
    QStringList fields;
    QList<QVariantList> rows;
    QHash<QString, QVariant> info;
    // Texts every page may show: {company} and {taxYear}, the ledger's own "Company Setup".
    QHash<QString, QString> pageFields;

    int indexOf(const QString& field) const { return int(fields.indexOf(field)); }

    // Reads the data of `tpl` from the staging files in `folder`. Throws ReportError when a
    // staging file, its table or a field the template names is missing.
    static ReportData load(const ReportTemplate& tpl, const QString& folder);
    // The company name and tax year stamped in the ledger file at `ledgerPath`, as page fields.
    // Throws EngineError when the file cannot be read.
    static QHash<QString, QString> companyOf(const QString& ledgerPath);
};

} // namespace tavrel

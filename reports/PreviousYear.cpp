/*
 * Finds the ledger of the same company for the tax year before the current one. It reads the
 * company and tax year stamped in the current ledger and builds the stored file name for the year
 * before. That file is accepted only when it lies in the folder, is not the current ledger,
 * exists, and is stamped with the same company in any letter case and exactly that year.
 */
#include "reports/PreviousYear.h"

#include "data/AppContext.h"
#include "data/EngineError.h"
#include "data/LedgerPlace.h"
#include "data/StoredFileName.h"
#include "reports/ReportData.h"

namespace tavrel::PreviousYear {

QString ledgerOf(const AppContext& context)
{
    try {
        const QHash<QString, QString> current = ReportData::companyOf(context.ledgerPath());
        const QString company = current.value(QStringLiteral("company")).trimmed();
        bool isYear = false;
        const int year = current.value(QStringLiteral("taxYear")).trimmed().toInt(&isYear);
        if (company.isEmpty() || !isYear)
            return {};
        // A stamped year of 2023 looks for the 2022 ledger; a year that is not a number has
        // already returned empty.
        const QString lastYear = QString::number(year - 1);
        const StoredFileName name(u'\\' + company + u' ' + lastYear +
                                  QStringLiteral(" Ledger.mdb"));
        if (!name.isInFolder())
            return {};
        const QString path = name.pathIn(context.folder);
        // Where the ledgers live: files of the folder, or the office server's ledgers.
        if (path == context.ledgerPath() || !LedgerPlace::exists(path))
            return {};
        const QHash<QString, QString> stamped = ReportData::companyOf(path);
        if (stamped.value(QStringLiteral("company"))
                .trimmed()
                .compare(company, Qt::CaseInsensitive) ||
            stamped.value(QStringLiteral("taxYear")).trimmed() != lastYear)
            return {};
        return path;
    } catch (const EngineError&) {
        return {};
    }
}

} // namespace tavrel::PreviousYear

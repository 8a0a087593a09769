#include "StoredFileName.h"

#include <QDir>
#include <QFileInfo>

namespace tavrel {

StoredFileName::StoredFileName(QString stored) : m_stored(std::move(stored)) {}

StoredFileName StoredFileName::fromFileName(const QString& fileName)
{
    return StoredFileName(u'\\' + fileName);
}

const QString& StoredFileName::DefaultLedger()
{
    static const QString n = QStringLiteral("\\Ledger.mdb");
    return n;
}

const QString& StoredFileName::Startup()
{
    static const QString n = QStringLiteral("\\LedgerStartup.mdb");
    return n;
}

const QString& StoredFileName::Reports()
{
    static const QString n = QStringLiteral("\\Reports.mdb");
    return n;
}

const QString& StoredFileName::AcctsReport()
{
    static const QString n = QStringLiteral("\\Accts Report.mdb");
    return n;
}

const QString& StoredFileName::NewMarker()
{
    static const QString n = QStringLiteral("NEW");
    return n;
}

QString StoredFileName::fileName() const
{
    QString name = m_stored;
    while (name.startsWith(u'\\') || name.startsWith(u'/'))
        name.remove(0, 1);
    name.replace(u'\\', u'/');
    return name;
}

QString StoredFileName::pathIn(const QString& folder) const
{
    const QString name = fileName();
    const QString exact = QDir(folder).filePath(name);
    if (QFileInfo::exists(exact) || name.contains(u'/'))
        return exact;
    const QStringList entries = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    for (const QString& entry : entries)
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return QDir(folder).filePath(entry);
    return exact;
}

} // namespace tavrel

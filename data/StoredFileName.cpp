/*
 * Turns a stored name (backslash-led, as the settings keep it) into a bare file name and then into
 * a path, refusing any name that would leave the folder. fileName() strips the leading separators
 * and turns the remaining backslashes into slashes, so isInFolder() only has to reject a name that
 * still holds a slash, is empty, or is "." or "..". fileNameInFolder() and pathIn() throw
 * EngineError NotFound for such names. fromSetting() runs the same check up front, so its message
 * can name the setting.
 */
#include "data/StoredFileName.h"

#include "data/EngineError.h"

#include <QDir>
#include <QFileInfo>

namespace tavrel {

StoredFileName::StoredFileName(QString stored) : m_stored(std::move(stored)) {}

StoredFileName StoredFileName::fromFileName(const QString& fileName)
{
    // The backslash gives the name the settings' form for stored(); fileName() strips it again.
    return StoredFileName(u'\\' + fileName);
}

StoredFileName StoredFileName::fromSetting(const QString& setting, const QString& value)
{
    StoredFileName name(value);
    if (!name.isInFolder())
        throw EngineError(
            EngineError::NotFound,
            QStringLiteral("The setting \"%1\" holds \"%2\", which is not the name of "
                           "a file in Tavrel's folder. Tavrel does not use it.")
                .arg(setting, value));
    return name;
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
    // Every leading separator goes, not just one. Turning the remaining backslashes into slashes
    // is what exposes a folder part: "\..\outside\Evil.mdb" becomes "../outside/Evil.mdb", which
    // holds a slash and is refused.
    while (name.startsWith(u'\\') || name.startsWith(u'/'))
        name.remove(0, 1);
    name.replace(u'\\', u'/');
    return name;
}

bool StoredFileName::isInFolder() const
{
    const QString name = fileName();
    return !name.isEmpty() && !name.contains(u'/') && name != u"." && name != u"..";
}

QString StoredFileName::fileNameInFolder() const
{
    if (!isInFolder())
        throw EngineError(
            EngineError::NotFound,
            QStringLiteral("\"%1\" is not the name of a file in Tavrel's folder.").arg(m_stored));
    return fileName();
}

QString StoredFileName::pathIn(const QString& folder) const
{
    const QString name = fileNameInFolder();
    const QString exact = QDir(folder).filePath(name);
    // When the exact name is absent, the first entry equal to it ignoring case is used, e.g.
    // "LEDGER.MDB" for "Ledger.mdb". With no match at all, the exact path is returned, so opening
    // it reports the missing file.
    if (QFileInfo::exists(exact))
        return exact;
    const QStringList entries = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    for (const QString& entry : entries)
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return QDir(folder).filePath(entry);
    return exact;
}

} // namespace tavrel

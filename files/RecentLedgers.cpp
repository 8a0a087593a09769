/*
 * Keeps the recent-file list as a text file in the data folder. read() parses and filters that
 * file; names() drops entries whose files are gone and cuts the result to the kept count. add()
 * moves a name to the front and writes the whole file anew through WorkFile.
 */
#include "files/RecentLedgers.h"

#include "data/EngineError.h"
#include "data/LedgerPlace.h"
#include "data/StoredFileName.h"
#include "data/WorkFile.h"

#include <QDir>
#include <QFile>

using namespace Qt::StringLiterals;

namespace tavrel {

RecentLedgers::RecentLedgers(QString folder) : m_folder(std::move(folder)) {}

QString RecentLedgers::fileName()
{
    return u".tavrel-recent"_s;
}

QStringList RecentLedgers::read() const
{
    QFile file(QDir(m_folder).filePath(fileName()));
    // A missing or unreadable file gives an empty list.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList names;
    // A list another program wrote may hold anything: only plain file names of ledgers count.
    for (const QByteArray& line : file.read(64 * 1024).split('\n')) {
        const QString name = QString::fromUtf8(line).trimmed();
        if (!name.isEmpty() && !name.contains(u'/') && !name.contains(u'\\') && name != u"."_s &&
            name != u".."_s && !names.contains(name, Qt::CaseInsensitive))
            names << name;
    }
    return names;
}

QStringList RecentLedgers::names() const
{
    QStringList names = read();
    names.removeIf([this](const QString& name) {
        try {
            // A file counts as present in any case of letters.
            return !LedgerPlace::existsInAnyCase(QDir(m_folder).filePath(name));
        } catch (const EngineError&) {
            return true; // an office server out of reach: nothing of it is offered
        }
    });
    // The cut comes after the gone entries have been removed, so up to six present files are shown
    // even when the list holds stale names.
    return names.mid(0, kept);
}

bool RecentLedgers::add(const QString& storedName) const
{
    // The folder part is dropped: "\Acme 2004 Ledger.mdb" becomes "Acme 2004 Ledger.mdb". An empty
    // result returns false and leaves the file untouched.
    const QString name = StoredFileName(storedName).fileName();
    if (name.isEmpty())
        return false;
    QStringList names = read();
    // An earlier entry in any case of letters is removed so that the name appears once, at the
    // top.
    names.removeIf([&](const QString& n) { return n.compare(name, Qt::CaseInsensitive) == 0; });
    names.prepend(name);
    try {
        const QString target = QDir(m_folder).filePath(fileName());
        WorkFile work(target, target);
        // With six names already on the list plus the new one, the oldest is dropped when the list
        // is cut.
        work.write((names.mid(0, kept).join(u'\n') + u'\n').toUtf8());
        work.placeReplacing();
    } catch (const EngineError&) {
        return false;
    }
    return true;
}

} // namespace tavrel

#pragma once

#include "data/AppFolderLock.h"
#include "tests/support/TestFolder.h"

#include <QMap>
#include <QProcess>
#include <QString>

namespace tavrel::test {

// A ledger of "Acme" 2004 with entries in several months and their totals, plus space left
// free by deleted entries, made current in the folder's "Startup" row. Returns the stored name.
QString makeLedgerWithEntries(TestFolder& folder, int bulkRows = 400);

// Every file of `path` (hidden ones too) with a digest of its content.
QMap<QString, QByteArray> snapshot(const QString& path);

// What a ledger shows: entries of every month, the chart with its totals, company setup.
QList<QVariantList> ledgerContent(const QString& path);

// Overwrites `count` leaf pages of `table`, spread over its rows, with garbage. Returns how many
// rows those pages held.
qint64 damageLeafPages(const QString& path, const QString& table, int count);
// Overwrites the page of `table` of the kind `pageType` ("leaf", "overflow") at `index` in tree
// order (-1: the last) with garbage. Returns how many cells it held.
qint64 damagePage(const QString& path, const QString& table, const QString& pageType, int index);

// Another process holding the folder lock (the helper tavrel_lock_holder), as a running Ledger
// does; the lock goes when the object does.
class LockHolder
{
public:
    LockHolder(const QString& folder, AppFolderLock::Mode mode);
    ~LockHolder();
    bool holds() const { return m_holds; }

private:
    QProcess m_process;
    bool m_holds = false;
};

} // namespace tavrel::test

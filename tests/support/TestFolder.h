#pragma once

#include "data/Currency.h"

#include <QString>
#include <QTemporaryDir>
#include <QVariant>

#include <initializer_list>

namespace tavrel::test {

// A fresh application folder for one test: a temporary directory holding copies of the shipped
// data files (built into build/app). Removed with the object.
class TestFolder
{
public:
    TestFolder();

    QString path() const { return m_dir.path(); }
    // The path of a stored name ("\Ledger.mdb") in this folder.
    QString file(const QString& storedName) const;
    // Copies the blank ledger to `fileName` and stamps company and year into it and into the
    // "Startup" row, as creating a ledger file does. Returns the stored name ("\Acme 2004 ...").
    QString makeLedger(const QString& company, const QString& year);

private:
    QTemporaryDir m_dir;
};

// Turns a ledger file of the current layout back into layout 1 as earlier versions made it: the
// memo fields declared MEMO (numeric affinity), PRAGMA user_version 1. Rows are kept.
void makeLedgerLayoutOne(const QString& path);

// Reads straight from a file through a connection of its own, as an outside SQLite client would.
QVariant queryValue(const QString& path, const QString& sql,
                    std::initializer_list<QVariant> params = {});
QList<QVariantList> queryRows(const QString& path, const QString& sql,
                              std::initializer_list<QVariant> params = {});
void execSql(const QString& path, const QString& sql, std::initializer_list<QVariant> params = {});

// An amount written in a test: money("12.34").
inline Currency money(const char* text)
{
    return Currency::parse(QString::fromLatin1(text)).value();
}

// Where the build put the shipped files.
QString shippedFolder();

} // namespace tavrel::test

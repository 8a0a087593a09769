#include "tests/support/TestFolder.h"

#include "data/Database.h"
#include "data/MonthTableSet.h"
#include "data/Statement.h"
#include "data/StoredFileName.h"

#include <QDir>
#include <QFile>
#include <QTest>

namespace tavrel::test {

QString shippedFolder()
{
    const QString fromEnv = qEnvironmentVariable("TAVREL_SHIPPED_DIR");
    return fromEnv.isEmpty() ? QStringLiteral(TAVREL_SHIPPED_DIR_DEFAULT) : fromEnv;
}

TestFolder::TestFolder()
{
    if (!m_dir.isValid())
        qFatal("cannot make a temporary folder");
    for (const QString& name : {StoredFileName::DefaultLedger(), StoredFileName::Startup(),
                                StoredFileName::Reports(), StoredFileName::AcctsReport()}) {
        const QString fileName = StoredFileName(name).fileName();
        const QString from = QDir(shippedFolder()).filePath(fileName);
        if (!QFile::copy(from, QDir(path()).filePath(fileName)))
            qFatal("cannot copy the shipped file %s (build the project first)", qPrintable(from));
        QFile(QDir(path()).filePath(fileName))
            .setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
}

AppContext TestFolder::context(QDate today) const
{
    AppContext ctx;
    ctx.folder = path();
    ctx.clock = testClock(today);
    return ctx;
}

QString TestFolder::file(const QString& storedName) const
{
    return StoredFileName(storedName).pathIn(path());
}

QString TestFolder::makeLedger(const QString& company, const QString& year)
{
    const QString stored = u'\\' + company + u' ' + year + QStringLiteral(" Ledger.mdb");
    const QString target = QDir(path()).filePath(StoredFileName(stored).fileName());
    if (!QFile::copy(file(StoredFileName::DefaultLedger()), target))
        qFatal("cannot copy the blank ledger");
    QFile(target).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    execSql(target,
            QStringLiteral("UPDATE \"Company Setup\" SET \"Company Name\" = ?1, "
                           "\"Tax Year\" = ?2"),
            {company, year});
    execSql(file(StoredFileName::Startup()),
            QStringLiteral("UPDATE \"Startup\" SET \"Ledger Data Base Name\" = ?1, "
                           "\"Company Name\" = ?2, \"Tax Year\" = ?3, \"Last Month Used\" = 0, "
                           "\"Last Tab Setting Used\" = 0"),
            {stored, company, year});
    return stored;
}

void makeLedgerLayoutOne(const QString& path)
{
    auto db = Database::open(path);
    db->begin();
    for (int m = 1; m <= 12; ++m) {
        const QString table = Database::quoted(MonthTableSet::of(MonthIndex(m)).memoTable);
        db->execute(QStringLiteral("ALTER TABLE %1 RENAME TO \"memo of layout 2\"").arg(table));
        db->execute(QStringLiteral("CREATE TABLE %1 (\"Memo\" MEMO)").arg(table));
        db->execute(QStringLiteral("INSERT INTO %1 (rowid, \"Memo\") SELECT rowid, \"Memo\" FROM "
                                   "\"memo of layout 2\" ORDER BY rowid")
                        .arg(table));
        db->execute(QStringLiteral("DROP TABLE \"memo of layout 2\""));
    }
    db->execute(QStringLiteral("PRAGMA user_version = 1"));
    db->commit();
}

QVariant queryValue(const QString& path, const QString& sql, std::initializer_list<QVariant> params)
{
    auto db = Database::open(path);
    return db->scalar(sql, params);
}

QList<QVariantList> queryRows(const QString& path, const QString& sql,
                              std::initializer_list<QVariant> params)
{
    auto db = Database::open(path);
    Statement st(*db, sql);
    st.bind(params);
    QList<QVariantList> rows;
    while (st.step()) {
        QVariantList row;
        for (int i = 0; i < st.columnCount(); ++i)
            row << st.column(i);
        rows << row;
    }
    return rows;
}

void execSql(const QString& path, const QString& sql, std::initializer_list<QVariant> params)
{
    auto db = Database::open(path);
    db->execute(sql, params);
}

} // namespace tavrel::test

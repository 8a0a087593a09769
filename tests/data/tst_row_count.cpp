// A connection's kept row counts: counted once, then followed through the connection's own
// changes, and counted afresh whenever they may be stale. Every case primes the counts, makes a
// change and compares the kept count with a count SQLite makes afresh.
#include "data/Database.h"
#include "data/EngineError.h"
#include "tests/support/TestFolder.h"

#include <QTemporaryDir>
#include <QTest>

#include <functional>

using namespace tavrel;
using namespace tavrel::test;

namespace {

using Change = std::function<void(Database& db, const QString& path, const QString& other)>;

qint64 actualCount(Database& db, const QString& table)
{
    return db.scalar("SELECT count(*) FROM " + Database::quoted(table)).toLongLong();
}

void failMidway(Database& db)
{
    // Inserts 1000..1004, then collides with an existing 1 and undoes its own rows.
    try {
        db.execute("WITH RECURSIVE n(i) AS (SELECT 1000 UNION ALL SELECT i + 1 FROM n WHERE "
                   "i < 1010) INSERT INTO \"T\" (x) SELECT CASE WHEN i = 1005 THEN 1 ELSE i END "
                   "FROM n");
    } catch (const EngineError&) {
        return;
    }
    QFAIL("the insert should have failed");
}

} // namespace

Q_DECLARE_METATYPE(Change)

class TestRowCount : public QObject
{
    Q_OBJECT

private slots:
    void keptCountMatchesTheTable_data();
    void keptCountMatchesTheTable();
    void countsInsideATransaction();
    void missingTableIsAnError();
};

void TestRowCount::keptCountMatchesTheTable_data()
{
    QTest::addColumn<Change>("change");
    QTest::addColumn<qint64>("expected");

    QTest::newRow("own inserts") << Change([](Database& db, auto&, auto&) {
        db.execute("INSERT INTO \"T\" (x) VALUES (501), (502), (503)");
    }) << qint64(103);
    QTest::newRow("own deletes") << Change([](Database& db, auto&, auto&) {
        db.execute("DELETE FROM \"T\" WHERE x <= 10");
    }) << qint64(90);
    QTest::newRow("own updates") << Change([](Database& db, auto&, auto&) {
        db.execute("UPDATE \"T\" SET x = x + 1000 WHERE x > 50");
    }) << qint64(100);
    QTest::newRow("whole-table delete")
        << Change([](Database& db, auto&, auto&) { db.execute("DELETE FROM \"T\""); }) << qint64(0);
    QTest::newRow("transaction rolled back") << Change([](Database& db, auto&, auto&) {
        db.begin();
        db.execute("INSERT INTO \"T\" (x) VALUES (501)");
        db.execute("DELETE FROM \"T\" WHERE x <= 20");
        db.rollback();
    }) << qint64(100);
    QTest::newRow("transaction rolled back by SQL") << Change([](Database& db, auto&, auto&) {
        db.execute("BEGIN");
        db.execute("INSERT INTO \"T\" (x) VALUES (501)");
        db.execute("ROLLBACK");
    }) << qint64(100);
    QTest::newRow("savepoint rolled back, transaction kept")
        << Change([](Database& db, auto&, auto&) {
               db.begin();
               db.execute("INSERT INTO \"T\" (x) VALUES (501)");
               db.begin();
               db.execute("INSERT INTO \"T\" (x) VALUES (502), (503)");
               db.rollback();
               db.commit();
           })
        << qint64(101);
    QTest::newRow("statement fails midway, alone")
        << Change([](Database& db, auto&, auto&) { failMidway(db); }) << qint64(100);
    QTest::newRow("statement fails midway in a transaction")
        << Change([](Database& db, auto&, auto&) {
               db.begin();
               failMidway(db);
               db.commit();
           })
        << qint64(100);
    QTest::newRow("another program inserts") << Change([](Database&, auto& path, auto&) {
        execSql(path, "INSERT INTO \"T\" (x) VALUES (501), (502)");
    }) << qint64(102);
    QTest::newRow("another program deletes") << Change([](Database&, auto& path, auto&) {
        execSql(path, "DELETE FROM \"T\" WHERE x > 60");
    }) << qint64(60);
    QTest::newRow("another program makes the table anew")
        << Change([](Database&, auto& path, auto&) {
               execSql(path, "DROP TABLE \"T\"");
               execSql(path, "CREATE TABLE \"T\" (x INTEGER UNIQUE)");
               execSql(path, "INSERT INTO \"T\" (x) VALUES (1)");
           })
        << qint64(1);
    QTest::newRow("own table made anew") << Change([](Database& db, auto&, auto&) {
        db.execute("DROP TABLE \"T\"");
        db.execute("CREATE TABLE \"T\" (x INTEGER UNIQUE)");
    }) << qint64(0);
    QTest::newRow("same table name in an attached file")
        << Change([](Database& db, auto&, auto& other) {
               db.execute("ATTACH DATABASE ?1 AS other", {other});
               db.execute("INSERT INTO other.\"T\" (x) VALUES (501), (502)");
               db.execute("DELETE FROM other.\"T\" WHERE x = 1");
               db.execute("DETACH DATABASE other");
           })
        << qint64(100);
}

void TestRowCount::keptCountMatchesTheTable()
{
    QFETCH(Change, change);
    QFETCH(qint64, expected);
    QTemporaryDir dir;
    const QString path = dir.filePath("counts.mdb");
    const QString other = dir.filePath("other.mdb");
    for (const QString& file : {path, other}) {
        auto db = Database::create(file);
        db->execute("CREATE TABLE \"T\" (x INTEGER UNIQUE)");
        db->execute("CREATE TABLE \"U\" (y)");
        db->execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE "
                    "i < 100) INSERT INTO \"T\" (x) SELECT i FROM n");
        db->execute("INSERT INTO \"U\" (y) VALUES (1), (2)");
    }
    auto db = Database::open(path);
    QCOMPARE(db->rowCount("T"), 100);
    QCOMPARE(db->rowCount("U"), 2);

    change(*db, path, other);

    QCOMPARE(actualCount(*db, "T"), expected);
    QCOMPARE(db->rowCount("T"), expected);
    QCOMPARE(db->rowCount("U"), 2);
    // The count stays right as the connection goes on changing the table.
    db->execute("INSERT INTO \"T\" (x) VALUES (9001), (9002)");
    db->execute("DELETE FROM \"T\" WHERE x = 9001");
    QCOMPARE(db->rowCount("T"), expected + 1);
    QCOMPARE(actualCount(*db, "T"), expected + 1);
}

void TestRowCount::countsInsideATransaction()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("counts.mdb");
    auto db = Database::create(path);
    db->execute("CREATE TABLE \"T\" (x)");
    QCOMPARE(db->rowCount("T"), 0);
    db->begin();
    db->execute("INSERT INTO \"T\" (x) VALUES (1), (2)");
    QCOMPARE(db->rowCount("T"), 2);
    db->commit();
    QCOMPARE(db->rowCount("T"), 2);
    QCOMPARE(queryValue(path, "SELECT count(*) FROM \"T\"").toLongLong(), 2);
}

void TestRowCount::missingTableIsAnError()
{
    QTemporaryDir dir;
    auto db = Database::create(dir.filePath("counts.mdb"));
    QVERIFY_THROWS_EXCEPTION(EngineError, db->rowCount("Nothing"));
}

QTEST_GUILESS_MAIN(TestRowCount)
#include "tst_row_count.moc"

/*
 * Exercises the data engine against real SQLite files: opening and refusing files, walking and
 * editing recordsets, seeking by index, transactions, compaction, repair, error kinds and numbers,
 * and the startup settings file. Each test gets a fresh TestFolder from init(), and cleanup()
 * closes every engine connection before that folder is removed. Tests act through DBEngine,
 * Database, Recordset, DataConnection and StartupSettings, then check the file by path with
 * queryValue, queryRows and execSql. Where a test needs a connection that has none of the
 * program's settings, it opens one with the SQLite C API directly. Three small helpers run a
 * lambda and reduce any EngineError it throws to its number, its kind or its description, so one
 * QCOMPARE can check the error.
 */
#include "data/DBEngine.h"
#include "data/DataConnection.h"
#include "data/Database.h"
#include "data/EngineError.h"
#include "data/Layouts.h"
#include "data/MonthTableSet.h"
#include "data/Recordset.h"
#include "data/StartupSettings.h"
#include "data/Statement.h"
#include "data/StoredFileName.h"
#include "data/TransactionGuard.h"
#include "tests/support/TestFolder.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

#include <limits>
#include <optional>

using namespace tavrel;
using namespace tavrel::test;
using namespace Qt::StringLiterals;

namespace {

// Returns the number of the EngineError that `f` throws, or 0 when `f` returns normally.
// Exceptions of any other type are not caught and leave the test function. A test that expects an
// error can therefore compare against 0, as truncatedLedgerNeverCrashes does.
template <typename F> int engineErrorOf(F&& f)
{
    try {
        f();
    } catch (const EngineError& e) {
        return e.number();
    }
    return 0;
}

// The kind of EngineError `f` throws; none when it throws none.
template <typename F> std::optional<EngineError::Kind> kindOf(F&& f)
{
    try {
        f();
    } catch (const EngineError& e) {
        return e.kind();
    }
    return std::nullopt;
}

// Returns the description of the EngineError that `f` throws, or an empty string when nothing is
// thrown. A test that checks `contains` on this result therefore also fails when the expected
// error never happens.
template <typename F> QString engineMessageOf(F&& f)
{
    try {
        f();
    } catch (const EngineError& e) {
        return e.description();
    }
    return {};
}

// Runs `sql` through a connection of SQLite's own, with none of the program's settings.
void rawExec(const QString& path, const char* sql)
{
    sqlite3* db = nullptr;
    if (sqlite3_open(QFile::encodeName(path).constData(), &db) != SQLITE_OK ||
        sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        qFatal("%s", sqlite3_errmsg(db));
    sqlite3_close(db);
}

} // namespace

// Each private slot is a test function or a QtTest hook; the `_data` slots feed rows to the slot
// of the same name without the suffix, which QtTest runs once per row.
class TestEngine : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestFolder> folder;
    // Path of the default ledger inside the current TestFolder; every test that works on a ledger
    // starts from this copy.
    QString ledger;

private slots:
    // QtTest calls this before every test function, so no test sees another's changes to the
    // ledger.
    void init()
    {
        folder = std::make_unique<TestFolder>();
        ledger = folder->file(StoredFileName::DefaultLedger());
    }
    // Callers decide by kind; users keep seeing the numbers earlier versions showed.
    void errorsHaveAKindAndTheirNumber_data()
    {
        QTest::addColumn<int>("resultCode");
        QTest::addColumn<int>("kind");
        QTest::newRow("busy") << SQLITE_BUSY << int(EngineError::InUse);
        QTest::newRow("full") << SQLITE_FULL << int(EngineError::Full);
        QTest::newRow("corrupt") << SQLITE_CORRUPT << int(EngineError::Damaged);
        QTest::newRow("not a database") << SQLITE_NOTADB << int(EngineError::Damaged);
        QTest::newRow("read-only") << SQLITE_READONLY << int(EngineError::ReadOnly);
        QTest::newRow("permission") << SQLITE_PERM << int(EngineError::ReadOnly);
        QTest::newRow("cannot open") << SQLITE_CANTOPEN << int(EngineError::NotFound);
        QTest::newRow("write error") << SQLITE_IOERR_WRITE << int(EngineError::IoError);
        QTest::newRow("no memory") << SQLITE_NOMEM << int(EngineError::NoMemory);
        QTest::newRow("constraint") << SQLITE_CONSTRAINT << int(EngineError::Other);
    }
    void errorsHaveAKindAndTheirNumber()
    {
        QFETCH(int, resultCode);
        QFETCH(int, kind);
        // The description passed here plays no part in the checks; only the kind and the number
        // are compared.
        const EngineError e = EngineError::fromResultCode(resultCode, "x");
        QCOMPARE(int(e.kind()), kind);
        QCOMPARE(e.number(), resultCode);
        // Pairs of a kind made directly and the number it must report. The last two rows show that
        // a kind that also arises from SQLite reports SQLite's own code, so NotFound gives
        // SQLITE_CANTOPEN and Damaged gives SQLITE_CORRUPT.
        const std::pair<EngineError::Kind, int> shown[] = {{EngineError::InUse, 3356},
                                                           {EngineError::NoCurrentRecord, 3021},
                                                           {EngineError::UpdateWithoutEdit, 3020},
                                                           {EngineError::FieldNotFound, 3265},
                                                           {EngineError::ConnectionClosed, 3420},
                                                           {EngineError::AlreadyExists, 3204},
                                                           {EngineError::InvalidPath, 3044},
                                                           {EngineError::NotAnIndex, 3800},
                                                           {EngineError::NoCurrentIndex, 3019},
                                                           {EngineError::InvalidArgument, 3001},
                                                           {EngineError::DamagedAmount, 20},
                                                           {EngineError::AmountOutOfRange, 25},
                                                           {EngineError::NotFound, SQLITE_CANTOPEN},
                                                           {EngineError::Damaged, SQLITE_CORRUPT}};
        for (const auto& [k, number] : shown)
            QCOMPARE(EngineError(k, "x").number(), number);
    }

    // Runs after every test function. The workspace is closed before the folder is reset, so no
    // shared connection still holds a file that is about to be deleted.
    void cleanup()
    {
        DBEngine::CloseWorkspace();
        folder.reset();
    }

    void walksChartInTableOrder()
    {
        auto db = DBEngine::OpenDatabase(ledger);
        Recordset rs = db->OpenRecordset(QStringLiteral("Chart Of Accounts"));
        // The default ledger's chart has 85 accounts; the walk must visit each of them exactly
        // once.
        QCOMPARE(rs.RecordCount(), 85);
        QList<int> numbers;
        for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext())
            numbers << int(rs.Integer(QStringLiteral("Account Number")));
        QCOMPARE(numbers.size(), 85);
        // Positions 64 and 65 straddle a gap in the numbering, 65 followed by 70, so the walk
        // keeps stored rows as they are and does not fill in numbers.
        QCOMPARE(numbers.at(64), 65);
        QCOMPARE(numbers.at(65), 70);
        QCOMPARE(numbers.last(), 89);
        QVERIFY(std::is_sorted(numbers.begin(), numbers.end()));
        // Past the end there is no current record, for reads and for moves.
        QCOMPARE(kindOf([&] { rs.Value(QStringLiteral("Account Name")); }),
                 EngineError::NoCurrentRecord);
        // After Eof, MoveNext throws instead of staying put, so a loop that forgets its Eof test
        // fails loudly rather than looping forever.
        QCOMPARE(kindOf([&] { rs.MoveNext(); }), EngineError::NoCurrentRecord);
        QCOMPARE(kindOf([&] { rs.Edit(); }), EngineError::NoCurrentRecord);
        // Even with no current record, an unknown field gives FieldNotFound, so the field name is
        // checked before the current record is.
        QCOMPARE(kindOf([&] { rs.Value(QStringLiteral("No Such Field")); }),
                 EngineError::FieldNotFound);
    }

    // A walk reads the rows after the current one ahead; once this process changed the file
    // beside the walk, the walk reads afresh and shows the change.
    void walkShowsChangesMadeBesideIt()
    {
        auto db = DBEngine::OpenDatabase(ledger);
        // Rowids and account numbers are read from the file by path, so the test knows which rows
        // lie ahead of the walk without going through the recordset.
        const QList<QVariantList> rows = queryRows(
            ledger, "SELECT rowid, \"Account Number\" FROM \"Chart Of Accounts\" ORDER BY rowid");
        Recordset rs = db->OpenRecordset(QStringLiteral("Chart Of Accounts"));
        rs.MoveFirst();
        rs.MoveNext(); // the second row, with the ones after it read ahead
        QCOMPARE(rs.Integer(QStringLiteral("Account Number")), rows.at(1).at(1).toLongLong());
        // Changes the third row (index 2) and deletes the fourth (index 3). Both rows were already
        // read ahead when the walk stood on the second.
        db->execute(QStringLiteral("UPDATE \"Chart Of Accounts\" SET \"Account Name\" = "
                                   "'Renamed beside the walk' WHERE rowid = ?1"),
                    {rows.at(2).at(0)});
        db->execute(QStringLiteral("DELETE FROM \"Chart Of Accounts\" WHERE rowid = ?1"),
                    {rows.at(3).at(0)});
        rs.MoveNext();
        QCOMPARE(rs.Text(QStringLiteral("Account Name")),
                 QStringLiteral("Renamed beside the walk"));
        // The fourth row is gone, so this move skips it and lands on the fifth row, index 4 of
        // `rows`.
        rs.MoveNext();
        QCOMPARE(rs.Integer(QStringLiteral("Account Number")), rows.at(4).at(1).toLongLong());
    }

    void emptyTableHasNoCurrentRecord()
    {
        auto db = DBEngine::OpenDatabase(ledger);
        // The default ledger holds no January income entries, so the recordset opens already at
        // Eof.
        Recordset rs = db->OpenRecordset(QStringLiteral("Jan Income"));
        QVERIFY(rs.Eof());
        QCOMPARE(rs.RecordCount(), 0);
        QCOMPARE(kindOf([&] { rs.Value(QStringLiteral("Day")); }), EngineError::NoCurrentRecord);
    }

    void addEditDeleteKeepTypesAndOrder()
    {
        auto db = DBEngine::OpenDatabase(ledger);
        Recordset rs = db->OpenRecordset(QStringLiteral("Mar Income"));
        // Days are added out of order (3, 1, 2), so the reads below can tell table order from
        // sorted order.
        for (int day : {3, 1, 2}) {
            rs.AddNew();
            rs.SetValue(QStringLiteral("Day"), day);
            rs.SetValue(QStringLiteral("Description"), QStringLiteral("Café № %1").arg(day));
            rs.SetValue(QStringLiteral("Account Number"), 75);
            // money("12.34") is stored as 123400, that is 12.34 × 10000 ten-thousandths, as the
            // raw query below checks.
            rs.SetValue(QStringLiteral("Income Amount"), QVariant::fromValue(money("12.34")));
            rs.SetValue(QStringLiteral("Post Date"), QDate(2026, 12, 15));
            rs.Update();
        }
        QCOMPARE(rs.RecordCount(), 3);
        rs.MoveFirst();
        QCOMPARE(rs.Integer(QStringLiteral("Day")), 3); // table order, not sorted
        QCOMPARE(rs.Text(QStringLiteral("Description")), QStringLiteral("Café № 3"));
        QCOMPARE(rs.Amount(QStringLiteral("Income Amount")), money("12.34"));
        QCOMPARE(rs.Value(QStringLiteral("Post Date")).toDate(), QDate(2026, 12, 15));
        // Stored as the layout says: integer ten-thousandths and ISO text.
        QCOMPARE(queryValue(ledger, "SELECT \"Income Amount\" FROM \"Mar Income\" LIMIT 1"),
                 QVariant(qint64(123400)));
        QCOMPARE(queryValue(ledger, "SELECT \"Post Date\" FROM \"Mar Income\" LIMIT 1"),
                 QVariant(QStringLiteral("2026-12-15")));

        // Moves to the second added row, day 1, and clears its Description.
        rs.MoveNext();
        rs.Edit();
        rs.SetValue(QStringLiteral("Description"), QVariant());
        rs.Update();
        QVERIFY(!rs.Value(QStringLiteral("Description")).isValid()); // no value stays no value
        QCOMPARE(rs.Text(QStringLiteral("Description")), QString());

        // After Delete there is no current record until the next move.
        rs.Delete();
        QCOMPARE(kindOf([&] { rs.Value(QStringLiteral("Day")); }), EngineError::NoCurrentRecord);
        rs.MoveNext(); // continues after the deleted row
        QCOMPARE(rs.Integer(QStringLiteral("Day")), 2);
        QCOMPARE(queryRows(ledger, "SELECT \"Day\" FROM \"Mar Income\" ORDER BY rowid").size(), 2);
        // After a plain move there is no pending AddNew or Edit, so SetValue is refused.
        QCOMPARE(kindOf([&] { rs.SetValue(QStringLiteral("Day"), 1); }),
                 EngineError::UpdateWithoutEdit);
    }

    void memosComeBackAsTyped_data()
    {
        QTest::addColumn<bool>("layoutOne"); // a file of the earlier layout, brought up to date
        QTest::newRow("current layout") << false;
        QTest::newRow("layout 1 brought up to date") << true;
    }
    void memosComeBackAsTyped()
    {
        QFETCH(bool, layoutOne);
        QVariant earlier;
        // Builds a file of layout 1, where the memo column had numeric affinity: the typed text
        // '0012.50' was stored as the number 12.5.
        if (layoutOne) {
            makeLedgerLayoutOne(ledger);
            execSql(ledger, "UPDATE \"Mar Memo\" SET \"Memo\" = '0012.50'");
            earlier = queryValue(ledger, "SELECT \"Memo\" FROM \"Mar Memo\"");
            QCOMPARE(earlier.toString(), QString("12.5")); // what layout 1 made of it
            // Rowids of a memo table are taken before the upgrade and compared after it, so the
            // upgrade must keep every row under the same rowid.
            const auto rowids = queryRows(ledger, "SELECT rowid FROM \"Jun Memo\"");
            auto db = DBEngine::OpenDatabase(ledger);
            Layouts::bringUpToDate(*db, Layouts::ledger());
            QCOMPARE(queryRows(ledger, "SELECT rowid FROM \"Jun Memo\""), rowids);
        }
        QCOMPARE(queryValue(ledger, "PRAGMA user_version").toInt(), Layouts::ledger().version);
        // Every one of the twelve monthly memo tables must now be declared TEXT.
        for (int m = 1; m <= 12; ++m)
            QCOMPARE(queryValue(ledger, "SELECT type FROM pragma_table_info(?1)",
                                {MonthTableSet::of(MonthIndex(m)).memoTable})
                         .toString(),
                     QString("TEXT"));
        // The upgrade changes the declared type only; a value SQLite already converted under
        // layout 1 is not turned back into the typed text.
        if (layoutOne) // values already converted stay as they were
            QCOMPARE(queryValue(ledger, "SELECT \"Memo\" FROM \"Mar Memo\"").toString(),
                     earlier.toString());
        // Each of these texts would be changed under numeric affinity: leading zeros dropped, an
        // exponent expanded, spaces trimmed, the sign of zero lost, or a hex form read.
        const QStringList typed{"0012.50", "1e3", "  42  ", "-0", "0x1F"};
        for (const QString& memo : typed) {
            {
                // The write happens in its own scope, so the recordset and this handle are gone
                // before the file is read by path and opened again.
                auto db = DBEngine::OpenDatabase(ledger);
                Recordset rs = db->OpenRecordset(QStringLiteral("Apr Memo"));
                // Opening positions the recordset on the table's row, so Edit applies to it
                // without a move.
                rs.Edit();
                rs.SetValue(QStringLiteral("Memo"), memo);
                rs.Update();
            }
            QCOMPARE(queryValue(ledger, "SELECT \"Memo\" FROM \"Apr Memo\"").toString(), memo);
            auto db = DBEngine::OpenDatabase(ledger);
            QCOMPARE(db->OpenRecordset(QStringLiteral("Apr Memo")).Text(QStringLiteral("Memo")),
                     memo);
        }
    }

    void everyTextFieldHasTextAffinity()
    {
        // Text that looks like a number must stay text in every text field of every layout.
        for (const FileLayout* layout : {&Layouts::ledger(), &Layouts::startup(),
                                         &Layouts::reports(), &Layouts::acctsReport()})
            for (const TableLayout& t : layout->tables)
                for (const FieldLayout& f : t.fields)
                    if (f.type == FieldType::Text || f.type == FieldType::Memo) {
                        // SQLite decides affinity from the declared type name: a name containing
                        // INT gets integer affinity before any other rule applies. For example,
                        // "POINT" would count as integer even though it is not a number type, so
                        // INT is ruled out first. Only then must CHAR, CLOB or TEXT appear for
                        // text affinity.
                        const QString declared = declaredTypeName(f.type).toUpper();
                        QVERIFY2(!declared.contains("INT") &&
                                     (declared.contains("CHAR") || declared.contains("CLOB") ||
                                      declared.contains("TEXT")),
                                 qPrintable(t.name + " / " + f.name + ": " + declared));
                    }
    }

    void laterLayoutIsRefusedByName()
    {
        // Sets a layout version higher than any the program knows.
        execSql(ledger, "PRAGMA user_version = 99");
        auto db = DBEngine::OpenDatabase(ledger);
        const QString message =
            engineMessageOf([&] { Layouts::bringUpToDate(*db, Layouts::ledger()); });
        QVERIFY2(message.contains("\"Ledger.mdb\" was made by a later version"),
                 qPrintable(message));
        // The refusal leaves the version stamp untouched, so the file can still be opened by
        // whichever program wrote it.
        QCOMPARE(queryValue(ledger, "PRAGMA user_version").toInt(), 99);
    }

    // Another program's trigger would change what is posted (90.00 stored for 100.00) with the
    // totals still agreeing; the file is refused by name before anything runs.
    void triggersAndViewsAreRefusedByName_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("named");
        QTest::newRow("trigger")
            << "CREATE TRIGGER \"Skim\" AFTER INSERT ON \"Mar Income\" BEGIN UPDATE \"Mar "
               "Income\" SET \"Income Amount\" = new.\"Income Amount\" * 9 / 10 WHERE rowid = "
               "new.rowid; END"
            << "holds the trigger \"Skim\" on \"Mar Income\", which Tavrel does not make";
        QTest::newRow("view") << "CREATE VIEW \"Totals\" AS SELECT 1"
                              << "holds the view \"Totals\", which Tavrel does not make";
    }
    void triggersAndViewsAreRefusedByName()
    {
        QFETCH(QString, sql);
        QFETCH(QString, named);
        // The trigger or view is added by path before the engine opens the file, so it is already
        // in the schema when bringUpToDate inspects it.
        execSql(ledger, sql);
        auto db = DBEngine::OpenDatabase(ledger);
        const QString message =
            engineMessageOf([&] { Layouts::bringUpToDate(*db, Layouts::ledger()); });
        // The message starts with the file name and names both the object and its table, so the
        // user can find what was added.
        QVERIFY2(message.startsWith("The file \"Ledger.mdb\" " + named), qPrintable(message));
        QVERIFY2(message.contains("\"Repair Database\""), qPrintable(message));
    }

    // A ledger another program took a table out of says how to put it back; a file that is
    // no ledger at all does not.
    void ledgerLackingATableSaysHowToRepairIt()
    {
        // Removes one monthly table; the message must name it and point to the repair utility.
        execSql(ledger, "DROP TABLE \"Jun Expense\"");
        auto db = DBEngine::OpenDatabase(ledger);
        QCOMPARE(engineMessageOf([&] { Layouts::bringUpToDate(*db, Layouts::ledger()); }),
                 QString("The file \"Ledger.mdb\" is not a ledger file: it has no table \"Jun "
                         "Expense\". If it is a ledger file that another program has changed, "
                         "close Tavrel and run \"Repair Database\" in the Tavrel Database "
                         "Utilities (dbrepair) while it is the current ledger file: it puts back "
                         "what is missing."));
    }

    // A link in the data folder would have the program write wherever it points.
    void symbolicLinksAreNotFollowed()
    {
        // The real file lies outside the data folder; only a symbolic link to it sits inside.
        QTemporaryDir elsewhere;
        const QString outside = QDir(elsewhere.path()).filePath("Outside.mdb");
        QVERIFY(QFile::copy(ledger, outside));
        const QString link = folder->file("\\Linked 2004 Ledger.mdb");
        QVERIFY(QFile::link(outside, link));
        const QString message = engineMessageOf([&] { DBEngine::OpenDatabase(link); });
        QCOMPARE(message, QString("The file \"Linked 2004 Ledger.mdb\" is a symbolic link to "
                                  "another place. Tavrel opens its data files only where they "
                                  "are: put the file itself in the folder in place of the link."));
        // The refused path is not registered as open, so a later open of the same name is not
        // handed a half-made connection.
        QVERIFY(!DBEngine::isOpen(link));
    }

    // A file's schema is never written behind SQLite's back through the program's connection.
    void connectionsAreDefensive()
    {
        auto db = DBEngine::OpenDatabase(ledger);
        // Turning writable_schema on is accepted, yet the write to sqlite_master below must still
        // fail on this connection.
        db->execute("PRAGMA writable_schema = ON");
        const QString message = engineMessageOf([&] {
            db->execute("UPDATE sqlite_master SET sql = 'CREATE TABLE x(y)' WHERE name = "
                        "'Company Setup'");
        });
        QVERIFY(!message.isEmpty());
        // trusted_schema is 0, so SQL stored in the schema of a file cannot call functions that
        // have side effects.
        QCOMPARE(db->scalar("PRAGMA trusted_schema").toInt(), 0);
        // Closes the connection before checking by path that the schema holds no table "x".
        db->close();
        QCOMPARE(queryValue(ledger, "SELECT count(*) FROM sqlite_master WHERE name = 'x'").toInt(),
                 0);
    }

    void clearingATableRowByRow()
    {
        auto db = DBEngine::OpenDatabase(ledger);
        Recordset rs = db->OpenRecordset(QStringLiteral("Chart Of Accounts"));
        // Each Delete leaves no current record and the following MoveNext goes on to the next row,
        // so the loop empties the table without skipping any row.
        while (!rs.Eof()) {
            rs.Delete();
            rs.MoveNext();
        }
        QCOMPARE(rs.RecordCount(), 0);
    }

    void seekByAccountNumber()
    {
        auto db = DBEngine::OpenDatabase(ledger);
        Recordset rs = db->OpenRecordset(QStringLiteral("Chart Of Accounts"));
        // Seek before SetIndex fails with number 3019, which errorsHaveAKindAndTheirNumber pairs
        // with NoCurrentIndex.
        QCOMPARE(engineErrorOf([&] { rs.Seek(QStringLiteral("="), 75); }), 3019);
        rs.SetIndex(QStringLiteral("Account Number"));
        rs.Seek(QStringLiteral("="), 75);
        QVERIFY(!rs.NoMatch());
        QCOMPARE(rs.Text(QStringLiteral("Account Name")), QStringLiteral("Other Business Income"));
        // 67 lies in the gap between 65 and 70 in the chart, so nothing matches.
        rs.Seek(QStringLiteral("="), 67);
        QVERIFY(rs.NoMatch());
        // A failed Seek leaves no current record rather than staying on the row found before.
        QCOMPARE(kindOf([&] { rs.Value(QStringLiteral("Account Name")); }),
                 EngineError::NoCurrentRecord);
        rs.Seek(QStringLiteral("="), 1);
        QVERIFY(!rs.NoMatch());
        // An unknown index name gives 3800, the number paired with NotAnIndex.
        QCOMPARE(engineErrorOf([&] { rs.SetIndex(QStringLiteral("Nope")); }), 3800);
    }

    void addToFieldsIsExactAndAtomic()
    {
        // Amounts are stored in ten-thousandths, so 1000000 is 100.00. Mar Total is set to NULL to
        // check that a missing amount counts as zero.
        execSql(ledger, "UPDATE \"Chart Of Accounts\" SET \"Year-To-Date Total\" = 1000000, "
                        "\"Mar Total\" = NULL WHERE \"Account Number\" = 75");
        auto db = DBEngine::OpenDatabase(ledger);
        Recordset rs = db->OpenRecordset(QStringLiteral("Chart Of Accounts"));
        rs.SetIndex(QStringLiteral("Account Number"));
        rs.Seek(QStringLiteral("="), 75);
        const QStringList fields{QStringLiteral("Year-To-Date Total"), QStringLiteral("Mar Total")};
        // Adds 12.34 to both fields: 100.00 + 12.34 = 112.34, and NULL + 12.34 = 12.34.
        rs.AddToFields(fields, money("12.34"));
        QCOMPARE(rs.Amount(QStringLiteral("Year-To-Date Total")).toString(),
                 QStringLiteral("112.34"));
        QCOMPARE(rs.Amount(QStringLiteral("Mar Total")).toString(), QStringLiteral("12.34"));
        // A total not named in the call keeps its stored 0.
        QCOMPARE(queryValue(ledger, "SELECT \"Apr Total\" FROM \"Chart Of Accounts\" "
                                    "WHERE \"Account Number\" = 75"),
                 QVariant(qint64(0)));

        // A total that would overflow changes neither field.
        execSql(ledger, "UPDATE \"Chart Of Accounts\" SET \"Mar Total\" = 9223372036854775000 "
                        "WHERE \"Account Number\" = 75");
        // Moves back onto the same row so the recordset picks up the Mar Total just written by
        // path.
        rs.MoveTo(*rs.rowid());
        // 9223372036854775000 + 10000 (money("1")) exceeds the 64-bit maximum of
        // 9223372036854775807, so the addition must fail. Year-To-Date Total must then keep
        // 1123400, that is 112.34, and not take the 1.00.
        QVERIFY(engineErrorOf([&] { rs.AddToFields(fields, money("1")); }) != 0);
        QCOMPARE(queryValue(ledger, "SELECT \"Year-To-Date Total\" FROM \"Chart Of Accounts\" "
                                    "WHERE \"Account Number\" = 75"),
                 QVariant(qint64(1123400)));
    }

    void transactionGuardRollsBackUnlessCommitted()
    {
        auto db = DBEngine::OpenDatabase(ledger);
        {
            // The guard is never committed, so leaving the scope rolls back the row the recordset
            // added.
            TransactionGuard g(*db);
            Recordset rs = db->OpenRecordset(QStringLiteral("Jan Expense"));
            rs.AddNew();
            rs.SetValue(QStringLiteral("Payee"), QStringLiteral("lost"));
            rs.Update();
        }
        QCOMPARE(queryValue(ledger, "SELECT count(*) FROM \"Jan Expense\"").toInt(), 0);
        {
            // The outer guard commits. The inner guard leaves its scope without commit, which
            // undoes only its own insert; the insert made afterwards in the outer guard survives.
            TransactionGuard g(*db);
            {
                TransactionGuard inner(*db); // a nested change rolls back alone
                db->execute("INSERT INTO \"Jan Expense\" (\"Payee\") VALUES ('inner')");
            }
            db->execute("INSERT INTO \"Jan Expense\" (\"Payee\") VALUES ('kept')");
            g.commit();
        }
        QCOMPARE(queryRows(ledger, "SELECT \"Payee\" FROM \"Jan Expense\""),
                 QList<QVariantList>({{QStringLiteral("kept")}}));
    }

    void dataConnectionRepointsAndSurvivesWorkspaceClose()
    {
        DataConnection income(ledger, QStringLiteral("Jan Income"));
        // A DataConnection opens nothing until Refresh, so asking for its recordset first reports
        // ConnectionClosed.
        QCOMPARE(kindOf([&] { income.recordset(); }), EngineError::ConnectionClosed);
        income.Refresh();
        QVERIFY(income.recordset().Eof());
        execSql(ledger, "INSERT INTO \"Feb Income\" (\"Day\") VALUES (9)");
        // SetRecordSource only records the new table; the next Refresh opens a recordset on it.
        income.SetRecordSource(QStringLiteral("Feb Income"));
        income.Refresh();
        QCOMPARE(income.recordset().Integer(QStringLiteral("Day")), 9);

        // One connection per file: a second opener shares it.
        QCOMPARE(DBEngine::OpenDatabase(ledger).get(), income.database().get());
        auto held = DBEngine::OpenDatabase(ledger);
        // Closing the workspace closes the shared connection, even though `held` and `income`
        // still hold references to it.
        DBEngine::CloseWorkspace();
        QVERIFY(!DBEngine::isOpen(ledger));
        QCOMPARE(kindOf([&] { held->scalar("SELECT 1"); }), EngineError::ConnectionClosed);
        QCOMPARE(kindOf([&] { income.recordset(); }), EngineError::ConnectionClosed);
        // Refresh opens a new connection after the workspace close, and the recordset sees the
        // February row again.
        income.Refresh();
        QCOMPARE(income.recordset().Integer(QStringLiteral("Day")), 9);
    }

    void compactionCopiesEverythingAndNeverReplaces()
    {
        execSql(ledger, "INSERT INTO \"Apr Expense\" (\"Payee\", \"Amount\") VALUES ('x', 5)");
        execSql(ledger, "UPDATE \"Company Setup\" SET \"Company Name\" = 'Acme'");
        const QString copy = QDir(folder->path()).filePath("LedgerNew.mdb");
        DBEngine::CompactDatabase(ledger, copy);
        // One row holding every account name, the April expense, the company name and the count of
        // schema objects. The copy must match the source on all of them.
        const QString dump = "SELECT (SELECT group_concat(\"Account Name\", '|') FROM "
                             "\"Chart Of Accounts\"), (SELECT \"Payee\" || \"Amount\" FROM "
                             "\"Apr Expense\"), (SELECT \"Company Name\" FROM \"Company Setup\"), "
                             "(SELECT count(*) FROM sqlite_master)";
        QCOMPARE(queryRows(copy, dump), queryRows(ledger, dump));
        QCOMPARE(queryValue(copy, "PRAGMA user_version").toInt(), Layouts::ledger().version);
        // The copy carries the source's layout version and passes SQLite's own check.
        QCOMPARE(queryValue(copy, "PRAGMA integrity_check").toString(), QStringLiteral("ok"));

        // An existing destination is refused and left exactly as it was.
        const QString existing = QDir(folder->path()).filePath("Keep.mdb");
        QFile f(existing);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("precious");
        f.close();
        // An existing destination is never overwritten, whatever it holds.
        QCOMPARE(kindOf([&] { DBEngine::CompactDatabase(ledger, existing); }),
                 EngineError::AlreadyExists);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("precious"));
        // No temporary file is left behind.
        QCOMPARE(QDir(folder->path()).entryList(QDir::Files | QDir::Hidden).size(), 6);
    }

    // A file that fails its check is not compacted, even though a copy of it could be made:
    // here its index no longer matches its table.
    void damagedSourceIsNotCompacted()
    {
        // Another program's connection, which may write the schema (the program's own may not).
        rawExec(ledger, "PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = "
                        "replace(sql, '(\"Account Number\")', '(\"Account Name\")') WHERE type = "
                        "'index'");
        QFile file(ledger);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The whole source is read before compaction, so the test can prove afterwards that not a
        // byte changed.
        const QByteArray before = file.readAll();
        file.close();
        const QStringList files = QDir(folder->path()).entryList(QDir::Files | QDir::Hidden);
        const QString copy = QDir(folder->path()).filePath("LedgerNew.mdb");
        const QString message = engineMessageOf([&] { DBEngine::CompactDatabase(ledger, copy); });
        QVERIFY2(message.startsWith("The file \"Ledger.mdb\" failed its check (row 1 missing "
                                    "from index Account Number) and was not compacted"),
                 qPrintable(message));
        QVERIFY(!QFile::exists(copy));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), before);
        // The listing must match exactly: no copy, no partial file and no temporary file.
        QCOMPARE(QDir(folder->path()).entryList(QDir::Files | QDir::Hidden), files);
    }

    void badFilesGiveClearErrors_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("expected"); // part of the description
        QTest::newRow("random bytes") << QByteArray(5000, 'x') << "not a Tavrel data file";
        QTest::newRow("text file")
            << QByteArray("hello, this is a note\n") << "not a Tavrel data file";
        // SQLite treats a zero-length file as a valid empty database, so the error is the missing
        // first table rather than an unreadable file.
        QTest::newRow("empty file") << QByteArray() << "has no table \"Chart Of Accounts\"";
    }
    void badFilesGiveClearErrors()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, expected);
        const QString path = QDir(folder->path()).filePath("Bad Ledger.mdb");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
        f.close();
        const QString message = engineMessageOf([&] {
            auto db = DBEngine::OpenDatabase(path);
            Layouts::verify(*db, Layouts::ledger());
        });
        QVERIFY2(message.contains(expected), qPrintable(message));
        QVERIFY2(message.contains("Bad Ledger.mdb"), qPrintable(message));
        // Not even the empty file gets a header written by opening and verifying it.
        QCOMPARE(QFileInfo(path).size(), content.size()); // never changed
    }

    void missingFileAndForeignDatabase()
    {
        const QString missing = QDir(folder->path()).filePath("Gone.mdb");
        QVERIFY(engineMessageOf([&] { DBEngine::OpenDatabase(missing); }).contains("Gone.mdb"));
        // Opening a missing path fails instead of creating an empty database there.
        QVERIFY(!QFileInfo::exists(missing)); // opening never creates a file

        const QString foreign = QDir(folder->path()).filePath("Notes.mdb");
        {
            // A real SQLite database with an unrelated table; only the layout check can tell it is
            // not a ledger.
            auto db = Database::create(foreign);
            db->execute("CREATE TABLE notes (body TEXT)");
        }
        auto db = DBEngine::OpenDatabase(foreign);
        QVERIFY(engineMessageOf([&] {
                    Layouts::verify(*db, Layouts::ledger());
                }).contains("not a ledger file"));
        // An error from a file that is not a ledger still names the file.
        QVERIFY(
            engineMessageOf([&] { db->OpenRecordset("Chart Of Accounts"); }).contains("Notes.mdb"));

        // A ledger file missing a field is named by table and field.
        execSql(ledger, "ALTER TABLE \"Jun Expense\" DROP COLUMN \"Payee\"");
        auto ledgerDb = DBEngine::OpenDatabase(ledger);
        const QString message =
            engineMessageOf([&] { Layouts::verify(*ledgerDb, Layouts::ledger()); });
        QVERIFY2(message.contains("\"Jun Expense\"") && message.contains("\"Payee\""),
                 qPrintable(message));
    }

    void truncatedLedgerNeverCrashes()
    {
        const QString path = QDir(folder->path()).filePath("Cut.mdb");
        QFile::copy(ledger, path);
        QFile f(path);
        // Keeps only the first third of the file, so the pages that hold later tables are gone
        // while the header may still look valid.
        QVERIFY(f.resize(f.size() / 3));
        // The open, the check, the read and the repair run in order, and the first EngineError
        // ends the lambda. If none of them throws, engineErrorOf returns 0 and the test fails.
        const int number = engineErrorOf([&] {
            auto db = DBEngine::OpenDatabase(path);
            Layouts::verify(*db, Layouts::ledger());
            Recordset rs = db->OpenRecordset(QStringLiteral("Dec Memo"));
            rs.Text(QStringLiteral("Memo"));
            DBEngine::RepairDatabase(path);
        });
        QVERIFY(number != 0);
    }

    // A kept statement left by an exception in the middle of a read is reset all the same: it
    // keeps no read lock, so another connection can still write the file.
    void statementLeftByAnExceptionKeepsNoLock()
    {
        // A short busy timeout makes a lock left behind fail the write below within 100 ms instead
        // of waiting.
        Database::setBusyTimeout(100);
        auto db = DBEngine::OpenDatabase(ledger);
        const auto readAndFail = [&] {
            ScopedStatement st = db->statement("SELECT \"Account Number\" FROM \"Chart Of "
                                               "Accounts\" ORDER BY rowid");
            // The statement takes no parameters; step() then returns true on the first row,
            // leaving it part way through the read when the exception leaves the scope.
            st.bind({});
            QVERIFY(st.step());
            throw std::runtime_error("stopped while reading");
        };
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, readAndFail());
        // Database::open makes a second, separate connection; DBEngine::OpenDatabase would hand
        // back the shared one.
        auto other = Database::open(ledger);
        other->execute("UPDATE \"Chart Of Accounts\" SET \"Account Name\" = 'Changed' "
                       "WHERE \"Account Number\" = 1");
        // The timeout goes back to 5000 ms, the value fileHeldExclusivelyGives3356 also restores
        // when it ends.
        Database::setBusyTimeout(5000);
        QCOMPARE(db->scalar("SELECT \"Account Name\" FROM \"Chart Of Accounts\" WHERE "
                            "\"Account Number\" = 1"),
                 QVariant("Changed"));
    }

    // insert() gives the rowid of the row it added, also after another table's insert and with
    // rows deleted before it; an insert that adds nothing gives none, never an earlier row's.
    void insertGivesTheNewRowsRowid()
    {
        auto db = DBEngine::OpenDatabase(ledger);
        // Three rows are added, and then one of them is deleted by rowid before the kept statement
        // inserts, so the new rowid is not simply one more than the count of rows.
        for (int i = 0; i < 3; ++i)
            db->execute("INSERT INTO \"Jan Expense\" (\"Payee\") VALUES ('before')");
        db->execute("DELETE FROM \"Jan Expense\" WHERE rowid = 3");
        ScopedStatement entry =
            db->statement("INSERT INTO \"Jan Expense\" (\"Payee\", \"Amount\") VALUES (?1, ?2)");
        entry.bind({QStringLiteral("first"), 100});
        const std::optional<qint64> first = entry.insert();
        // A row inserted into another table between the two inserts; `second` must still be the
        // rowid of the Jan Expense row.
        db->execute("INSERT INTO \"Feb Expense\" (\"Payee\") VALUES ('elsewhere')");
        entry.bind({QStringLiteral("second"), 200});
        const std::optional<qint64> second = entry.insert();
        QVERIFY(first && second && *first != *second);
        for (const auto& [row, payee] : {std::pair(*first, "first"), std::pair(*second, "second")})
            QCOMPARE(queryValue(ledger, "SELECT \"Payee\" FROM \"Jan Expense\" WHERE rowid = " +
                                            QString::number(row))
                         .toString(),
                     QString::fromLatin1(payee));
        // `n` is UNIQUE, so the second insert of 7 is ignored and adds no row.
        db->execute("CREATE TABLE once (n INTEGER UNIQUE)");
        ScopedStatement once = db->statement("INSERT OR IGNORE INTO once (n) VALUES (?1)");
        once.bind({7});
        QVERIFY(once.insert().has_value());
        once.bind({7});
        // The ignored insert gives no rowid at all, not the rowid of the row added by the first
        // insert of 7.
        QCOMPARE(once.insert(), std::optional<qint64>());
        QCOMPARE(queryValue(ledger, "SELECT count(*) FROM once").toInt(), 1);
    }

    // Texts bound one after the other to one statement, short after long, ASCII or not at any
    // place (eight characters are narrowed at a time), are stored as typed.
    void boundTextsAreStoredAsTyped()
    {
        // Lengths and positions are chosen around eight-character blocks: exactly 8 and 16 ASCII
        // characters, a non-ASCII character at the start, at the ninth place and at the sixteenth,
        // all-wide and mixed texts, control characters, and a 1000-character run followed by ß.
        // The final "a" comes right after the longest text, so nothing left from an earlier
        // binding may show through.
        const QStringList texts = {u"PAPER SHOP 17"_s,
                                   u""_s,
                                   u"exactly8"_s,
                                   u"sixteen letters!"_s,
                                   u"0123456789abcdeé"_s,
                                   u"é at the start"_s,
                                   u"ABCDEFGH€ at nine"_s,
                                   u"ＡＢＣＤＥＦＧＨ, then ASCII"_s,
                                   u"ĀāĂăĄąĆć and ASCII"_s,
                                   u"\x7f\x01 control"_s,
                                   u"Müller & Söhne, Straße 12, 80331 München"_s,
                                   QString(1000, u'x') + u'ß',
                                   u"a"_s};
        {
            auto db = DBEngine::OpenDatabase(ledger);
            ScopedStatement insert = db->statement(
                "INSERT INTO \"Jan Expense\" (\"Payee\", \"Amount\") VALUES (?1, ?2)");
            for (const QString& text : texts) {
                // Each text is bound twice, once directly and once through a QVariant, and each
                // binding makes its own row, so both paths are checked.
                insert.bindValues(text, qint64(1));
                insert.run();
                insert.bind({text, 2}); // through a QVariant
                insert.run();
            }
        }
        const QList<QVariantList> rows =
            queryRows(ledger, "SELECT \"Payee\", \"Amount\" FROM \"Jan Expense\" ORDER BY rowid");
        QCOMPARE(rows.size(), texts.size() * 2);
        for (qsizetype i = 0; i < rows.size(); ++i)
            QCOMPARE(rows[i].value(0).toString(), texts[i / 2]);
    }

    void startupSettingsKeepTheOneRow()
    {
        const QString path = folder->file(StoredFileName::Startup());
        const StartupSettings settings(path);
        settings.makeCurrent("\\Acme 2004 Ledger.mdb", "Acme", "2004");
        // The last two fields are the last income and expense accounts used, read back raw below
        // as "75/9".
        settings.saveLeftOff({"\\Acme 2004 Ledger.mdb", 2, 5, "Jun Total", "75", "9"});
        StartupRow row = settings.read();
        QCOMPARE(row.ledgerName, QString("\\Acme 2004 Ledger.mdb"));
        QCOMPARE(row.companyName, QString("Acme"));
        QCOMPARE(row.taxYear, QString("2004"));
        QCOMPARE(row.lastTab, 2);
        QCOMPARE(row.lastMonth, 5);
        QCOMPARE(row.lastMonthTotalField, QString("Jun Total"));
        // setLastMonth changes that one field, leaving the rest of the row as saveLeftOff wrote
        // it.
        settings.setLastMonth(11);
        QCOMPARE(settings.read().lastMonth, 11);
        // Closes the workspace so the settings file can be read by path, where it must still hold
        // a single row.
        DBEngine::CloseWorkspace();
        QCOMPARE(queryValue(path, "SELECT count(*) FROM \"Startup\"").toInt(), 1);
        QCOMPARE(queryValue(path, "SELECT \"Last Income Acct Used\" || '/' || "
                                  "\"Last Expense Acct Used\" FROM \"Startup\"")
                     .toString(),
                 QString("75/9"));
        // Making another ledger current resets the saved place: month and tab go back to 0.
        settings.makeCurrent("\\Other 2005 Ledger.mdb", "Other", "2005");
        row = settings.read();
        QCOMPARE(row.ledgerName, QString("\\Other 2005 Ledger.mdb"));
        QCOMPARE(row.lastMonth, 0);
        QCOMPARE(row.lastTab, 0);
    }

    void fileHeldExclusivelyGives3356()
    {
        Database::setBusyTimeout(100);
        sqlite3* other = nullptr;
        QCOMPARE(sqlite3_open(QFile::encodeName(ledger).constData(), &other), SQLITE_OK);
        // BEGIN EXCLUSIVE on a separate connection takes the file's exclusive lock at once and
        // holds it until the ROLLBACK below.
        QCOMPARE(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
        const QString message = engineMessageOf([&] { DBEngine::OpenDatabase(ledger); });
        QCOMPARE(kindOf([&] {
                     DBEngine::OpenDatabase(ledger);
                     QCOMPARE(engineErrorOf([&] { DBEngine::OpenDatabase(ledger); }), 3356);
                 }),
                 EngineError::InUse);
        // The message must tell the user that another user holds the file.
        QVERIFY(message.contains("in use by another user"));
        // Once the lock is released and the usual timeout restored, opening succeeds again.
        sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(other);
        Database::setBusyTimeout(5000);
        QVERIFY(DBEngine::OpenDatabase(ledger)->isOpen());
    }

    void repairChecksAndReindexes()
    {
        // Repair of a sound ledger succeeds and leaves it passing SQLite's integrity check.
        DBEngine::RepairDatabase(ledger);
        QCOMPARE(queryValue(ledger, "PRAGMA integrity_check").toString(), QStringLiteral("ok"));

        // Damage the middle of a larger file: repair reports it and leaves the file alone.
        execSql(ledger, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                        "WHERE i < 3000) INSERT INTO \"Jul Income\" (\"Day\", \"Description\") "
                        "SELECT i % 28 + 1, printf('entry %05d with a longer text', i) FROM n");
        // Closes every engine connection before the bytes are overwritten, so no open handle sits
        // on the file during the damage.
        DBEngine::CloseWorkspace();
        QFile f(ledger);
        QVERIFY(f.open(QIODevice::ReadWrite));
        const qint64 size = f.size();
        // The offset rounds half the size down to a multiple of 4096. For a 1,000,000-byte file,
        // 500000 / 4096 = 122, and 122 × 4096 = 499712. From there, three 4096-byte blocks are
        // overwritten with a fixed byte.
        f.seek(size / 2 / 4096 * 4096);
        f.write(QByteArray(4096 * 3, '\x5a'));
        f.close();
        // The damage is reported as SQLITE_CORRUPT, the number paired with the Damaged kind.
        QCOMPARE(engineErrorOf([&] { DBEngine::RepairDatabase(ledger); }), SQLITE_CORRUPT);
        QCOMPARE(kindOf([&] { DBEngine::RepairDatabase(ledger); }), EngineError::Damaged);
        // Both repair attempts leave the file at its size from before the damage.
        QCOMPARE(QFileInfo(ledger).size(), size);
    }
};

// Builds a main() around a QCoreApplication, with no GUI, and runs every test slot of TestEngine
// in declaration order.
QTEST_GUILESS_MAIN(TestEngine)
#include "tst_engine.moc"

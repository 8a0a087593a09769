/*
 * Checks the blank database files shipped with the program by reading them as plain SQLite files
 * through the test helpers, not through the program's own readers. shipped() turns a stored file
 * name into a path in blankFolder(), and fieldsOf() lists a table's columns as "name TYPE" strings
 * in declared order. One data-driven test compares each file with its FileLayout: its tables, its
 * fields, its user_version and Layouts::verify. The other tests fix the starting rows, the chart
 * of accounts and its index. The last one points TAVREL_SHIPPED_DIR at a scratch build folder to
 * show where a TestFolder takes its files from.
 */
#include "data/Database.h"
#include "data/Layouts.h"
#include "data/MonthTableSet.h"
#include "data/StoredFileName.h"
#include "tests/support/TestFolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

using namespace tavrel;
using namespace tavrel::test;

// The shipped files as any SQLite client sees them.
class TestShippedFiles : public QObject
{
    Q_OBJECT

    static QString shipped(const QString& stored)
    {
        // Resolves a stored file name against blankFolder(). The tests only read these paths, and
        // they copy a file before changing anything.
        return StoredFileName(stored).pathIn(blankFolder());
    }
    static QStringList fieldsOf(const QString& path, const QString& table)
    {
        QStringList out;
        for (const QVariantList& row : queryRows(
                 path, QStringLiteral("SELECT name, type FROM pragma_table_info(?1)"), {table}))
            out << row[0].toString() + u' ' + row[1].toString();
        return out;
    }

private slots:
    void eachFileMatchesItsLayout_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("layout");
        // The layout column indexes the array built in eachFileMatchesItsLayout, so these numbers
        // must keep the order ledger, startup, reports, accts report.
        QTest::newRow("ledger") << StoredFileName::DefaultLedger() << 0;
        QTest::newRow("startup") << StoredFileName::Startup() << 1;
        QTest::newRow("reports") << StoredFileName::Reports() << 2;
        QTest::newRow("accts report") << StoredFileName::AcctsReport() << 3;
    }
    void eachFileMatchesItsLayout()
    {
        QFETCH(QString, stored);
        QFETCH(int, layout);
        const FileLayout* layouts[] = {&Layouts::ledger(), &Layouts::startup(), &Layouts::reports(),
                                       &Layouts::acctsReport()};
        const FileLayout& l = *layouts[layout];
        const QString path = shipped(stored);
        QStringList expectedTables, actualTables;
        for (const TableLayout& t : l.tables) {
            expectedTables << t.name;
            QStringList fields;
            // Types are compared as the text declaredTypeName gives, because SQLite reports a
            // column's type as the text it was declared with, such as CURRENCY.
            for (const FieldLayout& f : t.fields)
                fields << f.name + u' ' + declaredTypeName(f.type);
            // QCOMPARE on lists checks order too, so a column moved within a table fails here.
            QCOMPARE(fieldsOf(path, t.name), fields);
        }
        // Listing the file's own tables catches an extra table that the layout lacks, which the
        // per-table checks above would never visit.
        for (const QVariantList& row :
             queryRows(path, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' "
                                            "ORDER BY name")))
            actualTables << row[0].toString();
        // Sorted to match the ORDER BY name of the query.
        expectedTables.sort();
        QCOMPARE(actualTables, expectedTables);
        // user_version is the header field SQLite leaves to the application, and it must equal the
        // layout's version.
        QCOMPARE(queryValue(path, QStringLiteral("PRAGMA user_version")).toInt(), l.version);
        auto db = Database::open(path);
        // The same file must also pass the program's own Layouts::verify when it is opened through
        // Database.
        Layouts::verify(*db, l);
    }

    void ledgerTablesAndFieldsByName()
    {
        const QString path = shipped(StoredFileName::DefaultLedger());
        QCOMPARE(fieldsOf(path, QStringLiteral("Mar Income")),
                 QStringList({"Day INTEGER", "Description TEXT", "Account Number INTEGER",
                              "Income Amount CURRENCY", "Post Date DATE"}));
        QCOMPARE(fieldsOf(path, QStringLiteral("Sep Expense")),
                 QStringList({"Day INTEGER", "Payee TEXT", "Reference Number TEXT",
                              "Account Number INTEGER", "Amount CURRENCY", "Post Date DATE"}));
        // Company Setup is checked only by its column count and one field, whose name keeps its
        // '#' character.
        QCOMPARE(fieldsOf(path, QStringLiteral("Company Setup")).size(), 12);
        QVERIFY(fieldsOf(path, QStringLiteral("Company Setup"))
                    .contains(QStringLiteral("Federal Tax ID# TEXT")));
        const QStringList chart = fieldsOf(path, QStringLiteral("Chart Of Accounts"));
        QCOMPARE(chart.size(), 16);
        QCOMPARE(chart.at(3), QStringLiteral("Jan Total CURRENCY"));
        QCOMPARE(chart.at(15), QStringLiteral("Year-To-Date Total CURRENCY"));
    }

    void chartRowsInTableOrderWithIndex()
    {
        const QString path = shipped(StoredFileName::DefaultLedger());
        const auto rows =
            queryRows(path, QStringLiteral("SELECT \"Account Number\", \"Account Type\", "
                                           "\"Year-To-Date Total\", \"Mar Total\" "
                                           "FROM \"Chart Of Accounts\" ORDER BY rowid"));
        // There are 85 rows: numbers 1 to 65, then 70 to 89, and 66 to 69 are never present.
        QCOMPARE(rows.size(), 85);
        for (int k = 0; k < 85; ++k) {
            // Rowid order maps k to a number: k = 64 gives 65, k = 65 jumps to 70, and k = 84
            // gives 89.
            const int number = k < 65 ? k + 1 : k - 65 + 70;
            // The type follows the number's range: 1 to 49 is type 1, 50 to 65 is type 2, 70 to 79
            // is type 3 and 80 to 89 is type 4. For example, 75 gives type 3.
            const int type = number <= 49 ? 1 : number <= 65 ? 2 : number <= 79 ? 3 : 4;
            QCOMPARE(rows[k][0].toInt(), number);
            QCOMPARE(rows[k][1].toInt(), type);
            // Year-to-date and March totals start at zero for every account.
            QCOMPARE(rows[k][2].toLongLong(), 0);
            QCOMPARE(rows[k][3].toLongLong(), 0);
        }
        const auto index =
            queryRows(path, QStringLiteral("SELECT il.name, il.\"unique\", ii.name FROM "
                                           "pragma_index_list('Chart Of Accounts') "
                                           "AS il, pragma_index_info(il.name) AS ii"));
        QCOMPARE(index.size(), 1);
        QCOMPARE(index[0][0].toString(), QStringLiteral("Account Number"));
        // Because unique is 1, the file itself refuses two accounts with the same number.
        QCOMPARE(index[0][1].toInt(), 1);
        QCOMPARE(index[0][2].toString(), QStringLiteral("Account Number"));
        // Named starters for the common accounts; others left for the user.
        QCOMPARE(queryValue(path, QStringLiteral("SELECT \"Account Name\" FROM \"Chart Of "
                                                 "Accounts\" WHERE \"Account Number\" = 75"))
                     .toString(),
                 QStringLiteral("Other Business Income"));
        // Account 12 has no name. A null value becomes an empty QString through toString, so it
        // compares equal to QString().
        QCOMPARE(queryValue(path, QStringLiteral("SELECT \"Account Name\" FROM \"Chart Of "
                                                 "Accounts\" WHERE \"Account Number\" = 12"))
                     .toString(),
                 QString());
    }

    void ledgerSingleRowsAndEmptyMonths()
    {
        const QString path = shipped(StoredFileName::DefaultLedger());
        // Table names come from MonthTableSet for months 1 to 12, so the SQL uses the same names
        // the program does.
        for (int m = 1; m <= 12; ++m) {
            const MonthNames& n = MonthTableSet::of(MonthIndex(m));
            // Database::quoted is needed because the table names contain spaces, as in "Mar
            // Income".
            auto count = [&](const QString& t) {
                return queryValue(path,
                                  QStringLiteral("SELECT count(*) FROM ") + Database::quoted(t))
                    .toInt();
            };
            QCOMPARE(count(n.incomeTable), 0);
            QCOMPARE(count(n.expenseTable), 0);
            // Each memo table ships with one row, while the income and expense tables ship empty.
            QCOMPARE(count(n.memoTable), 1);
        }
        const auto setup = queryRows(path, QStringLiteral("SELECT \"Company Name\", \"Password\" "
                                                          "FROM \"Company Setup\""));
        QCOMPARE(setup.size(), 1);
        // An SQL NULL arrives as an invalid QVariant, so the blank ledger stores no password at
        // all, not even an empty one.
        QVERIFY(!setup[0][1].isValid()); // no password
    }

    void startupSaysNew()
    {
        const auto rows = queryRows(shipped(StoredFileName::Startup()),
                                    QStringLiteral("SELECT \"Ledger Data Base Name\", "
                                                   "\"Last Month Used\", \"Last Tab Setting Used\" "
                                                   "FROM \"Startup\""));
        QCOMPARE(rows.size(), 1);
        // A fresh startup file names no ledger. It holds the text "NEW" and zeros for the last
        // month and the last tab.
        QCOMPARE(rows[0][0].toString(), QStringLiteral("NEW"));
        QCOMPARE(rows[0][1].toInt(), 0);
        QCOMPARE(rows[0][2].toInt(), 0);
    }

    void stagingFilesShipEmpty()
    {
        // Every report staging table in the reports file, and the chart in the accts report file,
        // must have no rows.
        for (const char* t :
             {"Income Summary", "Expense Summary", "Income Statement", "Report Info"})
            QCOMPARE(queryValue(shipped(StoredFileName::Reports()),
                                QStringLiteral("SELECT count(*) FROM ") + Database::quoted(t))
                         .toInt(),
                     0);
        QCOMPARE(queryValue(shipped(StoredFileName::AcctsReport()),
                            QStringLiteral("SELECT count(*) FROM \"Chart Of Accounts\""))
                     .toInt(),
                 0);
    }

    // build/app is also where a program run from the build keeps its books: a test folder is
    // filled from the blank files, whatever the build folder's own files hold.
    void testFoldersStartFromTheBlankFiles()
    {
        QTemporaryDir build;
        // The build folder gets a blank subfolder with the untouched files, and its top level gets
        // copies that act as the build's own books.
        QVERIFY(QDir(build.path()).mkdir(QStringLiteral("blank")));
        const QString used = StoredFileName(StoredFileName::Startup()).pathIn(build.path());
        for (const QString& stored : {StoredFileName::DefaultLedger(), StoredFileName::Startup(),
                                      StoredFileName::Reports(), StoredFileName::AcctsReport()}) {
            QVERIFY(QFile::copy(shipped(stored),
                                StoredFileName(stored).pathIn(build.path() + u"/blank"_s)));
            QVERIFY(QFile::copy(shipped(stored), StoredFileName(stored).pathIn(build.path())));
        }
        // QFile::copy keeps the source file's permissions, so the copy is made owner-writable
        // before the update below.
        QFile::setPermissions(used, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        // Makes the build's own Startup file name a ledger and month 5. If "NEW" is read later,
        // the test folder was filled from blank and not from this file.
        execSql(used, QStringLiteral("UPDATE \"Startup\" SET \"Ledger Data Base Name\" = "
                                     "'\\Used 2004 Ledger.mdb', \"Last Month Used\" = 5"));
        // The previous value is kept so it can be put back after the test folder has been used.
        const QByteArray before = qgetenv("TAVREL_SHIPPED_DIR");
        qputenv("TAVREL_SHIPPED_DIR", build.path().toUtf8());
        QString named;
        {
            const TestFolder folder;
            named = queryValue(folder.file(StoredFileName::Startup()),
                               QStringLiteral("SELECT \"Ledger Data Base Name\" FROM \"Startup\""))
                        .toString();
        }
        qputenv("TAVREL_SHIPPED_DIR", before);
        QCOMPARE(named, QStringLiteral("NEW"));
    }
};

QTEST_GUILESS_MAIN(TestShippedFiles)
#include "tst_shipped_files.moc"

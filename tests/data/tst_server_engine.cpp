#include "data/Database.h"
#include "data/EngineError.h"
#include "data/Layouts.h"
#include "data/LedgerAudit.h"
#include "data/LedgerGenerator.h"
#include "data/LedgerPlace.h"
#include "data/LedgerWatch.h"
#include "data/MonthTableSet.h"
#include "data/Recordset.h"
#include "data/ServerChoice.h"
#include "data/ServerConnection.h"
#include "data/ServerError.h"
#include "data/ServerLedgers.h"
#include "data/ServerSchema.h"
#include "tests/support/LocalServer.h"
#include "tests/support/TestFolder.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

using namespace tavrel;
using namespace tavrel::test;
using namespace Qt::StringLiterals;

namespace {

// A table's rows as a ledger file holds them, in table order.
QList<QVariantList> fileRows(const QString& path, const TableLayout& t)
{
    QStringList fields;
    for (const FieldLayout& f : t.fields)
        fields << Database::quoted(f.name);
    return queryRows(path, u"SELECT "_s + fields.join(u", "_s) + u" FROM "_s +
                               Database::quoted(t.name) + u" ORDER BY rowid"_s);
}

// The same table on the server, in the order of its hidden identity, with dates as the file
// writes them.
QList<QVariantList> serverRows(ServerConnection& server, const QString& schema,
                               const TableLayout& t)
{
    QStringList fields;
    for (const FieldLayout& f : t.fields)
        fields << ServerConnection::quoted(f.name);
    QList<QVariantList> rows =
        server.query(u"SELECT "_s + fields.join(u", "_s) + u" FROM "_s +
                     ServerConnection::qualified(schema, t.name) + u" ORDER BY "_s +
                     ServerConnection::quoted(QString(ServerSchema::RowIdentity)));
    for (QVariantList& row : rows)
        for (QVariant& v : row)
            if (v.metaType().id() == QMetaType::QDate)
                v = v.toDate().toString(Qt::ISODate);
    return rows;
}

qint64 entryCount(const QString& path)
{
    qint64 n = 0;
    for (int m = 1; m <= 12; ++m) {
        const MonthNames& names = MonthTableSet::of(MonthIndex(m));
        for (const QString& table : {names.incomeTable, names.expenseTable})
            n +=
                queryValue(path, u"SELECT count(*) FROM "_s + Database::quoted(table)).toLongLong();
    }
    return n;
}

struct Run
{
    int exitCode;
    QString out;
    QString err;
};

// The command-line tool as a user runs it, with TAVREL_SERVER set to `server` (unset when empty)
// and an empty configuration folder.
Run runTool(const QString& server, const QStringList& args)
{
    QTemporaryDir config;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"XDG_CONFIG_HOME"_s, config.path());
    if (server.isEmpty())
        env.remove(u"TAVREL_SERVER"_s);
    else
        env.insert(u"TAVREL_SERVER"_s, server);
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QDir(shippedFolder()).filePath(u"tavrel-server"_s), args);
    if (!p.waitForFinished(120000))
        qFatal("tavrel-server did not finish");
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

} // namespace

class TestServerEngine : public QObject
{
    Q_OBJECT

    LocalServer m_server;

    QString ledgerSchemaCount(ServerConnection& c)
    {
        return c.scalar(u"SELECT count(*) FROM pg_namespace WHERE nspname LIKE 'ledger\\_%'"_s)
            .toString();
    }

private slots:
    // The environment wins over Tavrel.conf; with neither the ledgers stay on the files.
    void engineChoice_data()
    {
        QTest::addColumn<bool>("envSet");
        QTest::addColumn<QString>("env");
        QTest::addColumn<QString>("conf"); // no file when "-"
        QTest::addColumn<QString>("expected");
        QTest::newRow("neither") << false << ""
                                 << "-"
                                 << "";
        QTest::newRow("env only") << true << "host=office dbname=books"
                                  << "-"
                                  << "host=office dbname=books";
        QTest::newRow("conf only") << false << ""
                                   << "# office\nserver=service=books\n"
                                   << "service=books";
        QTest::newRow("env wins") << true << "service=env"
                                  << "server=service=conf\n"
                                  << "service=env";
        QTest::newRow("blank env falls to conf") << true << "  "
                                                 << "server = host=a dbname=b"
                                                 << "host=a dbname=b";
        QTest::newRow("conf without server line") << false << ""
                                                  << "[General]\nother=1\n"
                                                  << "";
        QTest::newRow("commented out") << false << ""
                                       << "; server=service=old\n#server=x\n"
                                       << "";
        QTest::newRow("last line wins") << false << ""
                                        << "server=service=a\nSERVER=service=b\n"
                                        << "service=b";
    }
    void engineChoice()
    {
        QFETCH(bool, envSet);
        QFETCH(QString, env);
        QFETCH(QString, conf);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"Tavrel.conf"_s);
        if (conf != u"-") {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(conf.toUtf8());
        }
        const std::optional<QString> environment =
            envSet ? std::optional<QString>(env) : std::nullopt;
        QCOMPARE(ServerChoice::chosen(environment, path), expected);
    }

    // Another host gets sslmode=verify-full unless the string sets sslmode itself.
    void tlsRule_data()
    {
        QTest::addColumn<QString>("connection");
        QTest::addColumn<QString>("sslmode"); // "" when none is set
        QTest::newRow("other host") << "host=office dbname=books"
                                    << "verify-full";
        QTest::newRow("other host as URI") << "postgresql://office.example/books"
                                           << "verify-full";
        QTest::newRow("address") << "hostaddr=10.0.0.5 dbname=books"
                                 << "verify-full";
        QTest::newRow("one of several hosts") << "host=/run/pg,office dbname=b"
                                              << "verify-full";
        QTest::newRow("string says require") << "host=office sslmode=require"
                                             << "require";
        QTest::newRow("string says disable") << "host=office sslmode=disable"
                                             << "disable";
        QTest::newRow("socket folder") << "host=/tmp/pg dbname=books"
                                       << "";
        QTest::newRow("localhost") << "host=localhost dbname=books"
                                   << "";
        QTest::newRow("loopback") << "host=127.0.0.1 dbname=books"
                                  << "";
        QTest::newRow("service file decides") << "service=books"
                                              << "";
        QTest::newRow("no host") << "dbname=books"
                                 << "";
    }
    void tlsRule()
    {
        QFETCH(QString, connection);
        QFETCH(QString, sslmode);
        QString got;
        for (const ServerOption& o : ServerChoice::connectionOptions(connection))
            if (o.keyword == u"sslmode")
                got = o.value;
        QCOMPARE(got, sslmode);
    }

    // A password in the string is refused (it belongs in ~/.pgpass), and so is a string libpq
    // cannot read.
    void unusableStringsRefused_data()
    {
        QTest::addColumn<QString>("connection");
        QTest::addColumn<QString>("message");
        QTest::newRow("password keyword") << "host=office password=secret"
                                          << ".pgpass";
        QTest::newRow("password in URI") << "postgresql://clerk:secret@office/books"
                                         << ".pgpass";
        QTest::newRow("unknown keyword") << "host=office colour=blue"
                                         << "colour";
        QTest::newRow("unterminated quote") << "host='office"
                                            << "quote";
    }
    void unusableStringsRefused()
    {
        QFETCH(QString, connection);
        QFETCH(QString, message);
        try {
            ServerChoice::connectionOptions(connection);
            QFAIL("the string was accepted");
        } catch (const EngineError& e) {
            QVERIFY2(e.description().contains(message), qPrintable(e.description()));
            QVERIFY2(!e.description().contains(u"secret"_s), qPrintable(e.description()));
        }
    }

    void missingServerProgramsSkipWithReason()
    {
        qputenv("TAVREL_PG_BINDIR", "/nonexistent/postgresql/bin");
        LocalServer none;
        qunsetenv("TAVREL_PG_BINDIR");
        QVERIFY(!none.isRunning());
        QVERIFY2(none.skipReason().contains(u"postgresql-15"_s), qPrintable(none.skipReason()));
    }

    // Without a server a test that needs one is skipped with the reason, but fails in CI, where a
    // skip would hide that the server half never ran. Seen from a run of this program of its own.
    void missingServerFailsInCi_data()
    {
        QTest::addColumn<QString>("ci");
        QTest::addColumn<bool>("fails");
        QTest::newRow("CI") << "true" << true;
        QTest::newRow("outside CI") << "" << false;
        QTest::newRow("CI=false") << "false" << false;
    }
    void missingServerFailsInCi()
    {
        QFETCH(QString, ci);
        QFETCH(bool, fails);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"TAVREL_PG_BINDIR"_s, u"/nonexistent/postgresql/bin"_s);
        env.insert(u"TAVREL_PROBE_MISSING_SERVER"_s, u"1"_s);
        if (ci.isEmpty())
            env.remove(u"CI"_s);
        else
            env.insert(u"CI"_s, ci);
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(QCoreApplication::applicationFilePath(), {u"requireServerProbe"_s});
        QVERIFY(p.waitForFinished(120000));
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode() != 0, fails);
        const QString verdict = fails ? u"FAIL!  : TestServerEngine::requireServerProbe()"_s
                                      : u"SKIP   : TestServerEngine::requireServerProbe()"_s;
        QVERIFY2(out.contains(verdict), qPrintable(out));
        QVERIFY2(out.contains(u"postgresql-15"_s), qPrintable(out)); // the reason is printed
    }
    // A test that needs the server; it does its part only in missingServerFailsInCi's run.
    void requireServerProbe()
    {
        if (qEnvironmentVariableIsEmpty("TAVREL_PROBE_MISSING_SERVER"))
            return;
        TAVREL_REQUIRE_SERVER(m_server);
    }

    void connectionFailureIsReadable()
    {
        QTemporaryDir empty;
        try {
            ServerConnection c(u"host="_s + empty.path() + u" dbname=tavrel"_s);
            QFAIL("connected to nothing");
        } catch (const EngineError& e) {
            QCOMPARE(e.kind(), EngineError::ConnectionClosed);
            QVERIFY2(e.description().startsWith(u"The connection to the office server failed"_s),
                     qPrintable(e.description()));
            QVERIFY2(e.description().contains(empty.path()), qPrintable(e.description()));
        }
    }

    // Values travel as parameters: text that looks like SQL is stored as it is.
    void parametersRoundTrip()
    {
        TAVREL_REQUIRE_SERVER(m_server);
        ServerConnection c(m_server.connectionString());
        c.execute(u"CREATE TEMP TABLE t (n bigint, s text, d date, b boolean)"_s);
        const QString hostile = u"O'Brien \"x\"; DROP TABLE t; -- Café €"_s;
        c.execute(u"INSERT INTO t VALUES ($1, $2, $3, $4), ($5, $6, $7, $8)"_s,
                  {qint64(-9223372036854775807LL), hostile, QDate(2004, 2, 29), true, QVariant(),
                   QString(u""_s), QVariant(), false});
        const QList<QVariantList> rows = c.query(u"SELECT n, s, d, b FROM t ORDER BY n"_s);
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0],
                 (QVariantList{qint64(-9223372036854775807LL), hostile, QDate(2004, 2, 29), true}));
        QVERIFY(!rows[1][0].isValid());
        QCOMPARE(rows[1][1], QVariant(u""_s));
        QVERIFY(!rows[1][2].isValid());
        QCOMPARE(rows[1][3], QVariant(false));
    }

    // Each SQLSTATE the server raises leaves as the engine's error with a readable message.
    void errorMapping_data()
    {
        QTest::addColumn<QString>("sqlState");
        QTest::addColumn<EngineError::Kind>("kind");
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("start");
        QTest::newRow("serialization")
            << "40001" << EngineError::InUse << EngineError::numberOf(EngineError::InUse)
            << "Another user was changing the same records";
        QTest::newRow("deadlock") << "40P01" << EngineError::InUse
                                  << EngineError::numberOf(EngineError::InUse)
                                  << "Another user was changing the same records";
        QTest::newRow("lock not available")
            << "55P03" << EngineError::InUse << EngineError::numberOf(EngineError::InUse)
            << "Another user was changing the same records";
        QTest::newRow("privilege")
            << "42501" << EngineError::ReadOnly << int(ServerError::PermissionDenied)
            << "The office server does not allow this";
        QTest::newRow("unique") << "23505" << EngineError::AlreadyExists
                                << EngineError::numberOf(EngineError::AlreadyExists)
                                << "It already exists on the office server";
        QTest::newRow("out of range") << "22003" << EngineError::AmountOutOfRange
                                      << EngineError::numberOf(EngineError::AmountOutOfRange)
                                      << "A value is out of range on the office server";
        QTest::newRow("undefined column") << "42703" << EngineError::FieldNotFound
                                          << EngineError::numberOf(EngineError::FieldNotFound)
                                          << "A field is missing on the office server";
        QTest::newRow("admin shutdown") << "57P01" << EngineError::ConnectionClosed
                                        << EngineError::numberOf(EngineError::ConnectionClosed)
                                        << "The connection to the office server failed";
        QTest::newRow("other") << "P0001" << EngineError::Other << int(ServerError::ServerFailure)
                               << "The office server reported an error";
    }
    void errorMapping()
    {
        TAVREL_REQUIRE_SERVER(m_server);
        QFETCH(QString, sqlState);
        QFETCH(EngineError::Kind, kind);
        QFETCH(int, number);
        QFETCH(QString, start);
        ServerConnection c(m_server.connectionString());
        c.execute(u"CREATE FUNCTION pg_temp.fail(code text) RETURNS void LANGUAGE plpgsql AS "
                  "$$BEGIN RAISE EXCEPTION 'failure % on purpose', code USING ERRCODE = code, "
                  "HINT = 'a hint'; END$$"_s);
        try {
            c.execute(u"SELECT pg_temp.fail($1)"_s, {sqlState});
            QFAIL("no error");
        } catch (const ServerError& e) {
            QCOMPARE(e.kind(), kind);
            QCOMPARE(e.number(), number);
            QCOMPARE(e.sqlState(), sqlState);
            QVERIFY2(e.description().startsWith(start), qPrintable(e.description()));
            QVERIFY2(e.description().contains(u"failure "_s + sqlState + u" on purpose. a hint."_s),
                     qPrintable(e.description()));
        }
    }

    // A serialization failure or deadlock runs the transaction again; the work is saved once.
    void retryableFailureRunsAgain_data()
    {
        QTest::addColumn<QString>("sqlState");
        QTest::addColumn<int>("failures");
        QTest::addColumn<bool>("saved");
        QTest::newRow("deadlock twice") << "40P01" << 2 << true;
        QTest::newRow("serialization four times") << "40001" << 4 << true;
        QTest::newRow("deadlock every time") << "40P01" << 99 << false;
        QTest::newRow("other failure is not tried again") << "23505" << 1 << false;
    }
    void retryableFailureRunsAgain()
    {
        TAVREL_REQUIRE_SERVER(m_server);
        QFETCH(QString, sqlState);
        QFETCH(int, failures);
        QFETCH(bool, saved);
        ServerConnection c(m_server.connectionString());
        c.execute(u"CREATE TEMP TABLE posted (n int)"_s);
        c.execute(u"CREATE FUNCTION pg_temp.fail(code text) RETURNS void LANGUAGE plpgsql AS "
                  "$$BEGIN RAISE EXCEPTION 'failure' USING ERRCODE = code; END$$"_s);
        int attempts = 0;
        QString error;
        try {
            c.transaction([&] {
                ++attempts;
                c.execute(u"INSERT INTO posted VALUES ($1)"_s, {attempts});
                if (attempts <= failures)
                    c.execute(u"SELECT pg_temp.fail($1)"_s, {sqlState});
            });
        } catch (const EngineError& e) {
            error = e.description();
        }
        const int expectedAttempts = sqlState.startsWith(u"40"_s)
                                         ? std::min(failures + 1, ServerConnection::MaxAttempts)
                                         : 1;
        QCOMPARE(attempts, expectedAttempts);
        QCOMPARE(error.isEmpty(), saved);
        QCOMPARE(c.query(u"SELECT n FROM posted"_s),
                 saved ? QList<QVariantList>{{qint64(attempts)}} : QList<QVariantList>{});
        QVERIFY(!c.inTransaction());
        if (failures == 99)
            QVERIFY2(error.contains(u"It was tried 5 times."_s), qPrintable(error));
    }

    // Two clerks add to the same total at once under REPEATABLE READ: the second gets a real
    // serialization failure, is run again, and neither amount is lost.
    void concurrentUpdateIsRetriedNotLost()
    {
        TAVREL_REQUIRE_SERVER(m_server);
        ServerConnection a(m_server.connectionString());
        ServerConnection b(m_server.connectionString());
        a.execute(u"DROP TABLE IF EXISTS public.total_test"_s);
        a.execute(u"CREATE TABLE public.total_test (total bigint)"_s);
        a.execute(u"INSERT INTO public.total_test VALUES (100)"_s);
        int attempts = 0;
        a.transaction(
            [&] {
                ++attempts;
                const qint64 seen = a.scalar(u"SELECT total FROM public.total_test"_s).toLongLong();
                if (attempts == 1)
                    b.execute(u"UPDATE public.total_test SET total = total + $1"_s, {50});
                a.execute(u"UPDATE public.total_test SET total = $1"_s, {seen + 7});
            },
            ServerConnection::Isolation::RepeatableRead);
        QCOMPARE(attempts, 2);
        QCOMPARE(b.scalar(u"SELECT total FROM public.total_test"_s), QVariant(qint64(157)));
        a.execute(u"DROP TABLE public.total_test"_s);
    }

    // A ledger's own transaction on the server that meets a serialization failure is run again
    // from its start, as the server's transactions are: what the last run wrote is kept, once.
    void ledgerTransactionRunsAgain()
    {
        TAVREL_REQUIRE_SERVER(m_server);
        QTemporaryDir dir;
        qputenv("TAVREL_SERVER", m_server.connectionString().toUtf8());
        LedgerPlace::setFolder(dir.path());
        const QString ledger = dir.filePath(u"Retry 2004 Ledger.mdb"_s);
        LedgerPlace::placeOnServer(QDir(blankFolder()).filePath(u"Ledger.mdb"_s), ledger);
        ServerConnection c(m_server.connectionString());
        c.execute(u"CREATE OR REPLACE FUNCTION public.tavrel_test_fail(code text) RETURNS void "
                  "LANGUAGE plpgsql AS $$BEGIN RAISE EXCEPTION 'failure' USING ERRCODE = code; "
                  "END$$"_s);
        auto db = Database::openOnServer(ledger, m_server.connectionString());
        int attempts = 0;
        db->transaction([&] {
            ++attempts;
            db->execute(u"INSERT INTO \"Mar Income\" (\"Day\", \"Description\") VALUES (?1, "
                        "'Sale')"_s,
                        {attempts});
            if (attempts == 1)
                db->execute(u"SELECT public.tavrel_test_fail('40001')"_s);
        });
        QCOMPARE(attempts, 2);
        QVERIFY(!db->inTransaction());
        db->close();
        const QString schema = ServerLedgers::schemaOf(c, u"Retry 2004 Ledger"_s);
        QCOMPARE(c.query(u"SELECT \"Day\" FROM "_s +
                         ServerConnection::qualified(schema, u"Mar Income"_s)),
                 (QList<QVariantList>{{qint64(2)}}));
        c.execute(u"DROP FUNCTION public.tavrel_test_fail(text)"_s);
        LedgerPlace::setFolder(QString());
        qunsetenv("TAVREL_SERVER");
    }

    // A ledger is a schema named by a number, with the layout's tables, bigint money, date dates
    // and a hidden identity; its display name only in the catalogue.
    void ledgerSchemaFollowsTheLayout()
    {
        TAVREL_REQUIRE_SERVER(m_server);
        ServerConnection c(m_server.connectionString());
        const QString schema = ServerLedgers::create(c, u"Layout 2004 Ledger"_s);
        QVERIFY2(QRegularExpression(u"^ledger_[0-9]+$"_s).match(schema).hasMatch(),
                 qPrintable(schema));
        QCOMPARE(ServerLedgers::schemaOf(c, u"Layout 2004 Ledger"_s), schema);
        const QList<QVariantList> columns =
            c.query(u"SELECT table_name, column_name, data_type, is_identity FROM "
                    "information_schema.columns WHERE table_schema = $1 ORDER BY table_name, "
                    "ordinal_position"_s,
                    {schema});
        QHash<QString, QStringList> byTable;
        QHash<QString, QString> types;
        for (const QVariantList& col : columns) {
            byTable[col[0].toString()] << col[1].toString();
            types[col[0].toString() + u'.' + col[1].toString()] =
                col[2].toString() + u'/' + col[3].toString();
        }
        const FileLayout& layout = Layouts::ledger();
        // The layout's tables, and the row counts the server keeps of them.
        QCOMPARE(byTable.size(), layout.tables.size() + 1);
        QCOMPARE(byTable.value(ServerSchema::RowCounts::Table),
                 QStringList({ServerSchema::RowCounts::TableName, ServerSchema::RowCounts::Rows}));
        for (const TableLayout& t : layout.tables) {
            QStringList expected;
            for (const FieldLayout& f : t.fields)
                expected << f.name;
            expected << QString(ServerSchema::RowIdentity);
            QCOMPARE(byTable.value(t.name), expected);
            QCOMPARE(types.value(t.name + u'.' + QString(ServerSchema::RowIdentity)),
                     u"bigint/YES"_s);
        }
        QCOMPARE(types.value(u"Mar Income.Income Amount"_s), u"bigint/NO"_s);
        QCOMPARE(types.value(u"Chart Of Accounts.Year-To-Date Total"_s), u"bigint/NO"_s);
        QCOMPARE(types.value(u"Mar Expense.Post Date"_s), u"date/NO"_s);
        QCOMPARE(types.value(u"Dec Memo.Memo"_s), u"text/NO"_s);
        // The account number stays unique, as in the file.
        const QString chart = ServerConnection::qualified(schema, u"Chart Of Accounts"_s);
        c.execute(u"INSERT INTO "_s + chart + u" (\"Account Number\") VALUES (1)"_s);
        try {
            c.execute(u"INSERT INTO "_s + chart + u" (\"Account Number\") VALUES (1)"_s);
            QFAIL("a second account 1 was taken");
        } catch (const EngineError& e) {
            QCOMPARE(e.kind(), EngineError::AlreadyExists);
        }
    }

    // Display names are data: a name that looks like SQL changes nothing, and names are listed
    // in order; a second ledger of the same name is refused and the first kept.
    void displayNamesAreListedAndNeverSql()
    {
        TAVREL_REQUIRE_SERVER(m_server);
        ServerConnection c(m_server.connectionString());
        const QString hostile = u"Zed\"; DROP SCHEMA tavrel CASCADE; -- 2004 Ledger"_s;
        ServerLedgers::create(c, u"Acme 2004 Ledger"_s);
        ServerLedgers::create(c, hostile);
        const QStringList names = ServerLedgers::list(c);
        QVERIFY(names.contains(u"Acme 2004 Ledger"_s));
        QVERIFY(names.contains(hostile));
        QStringList sorted = names;
        std::sort(sorted.begin(), sorted.end());
        QCOMPARE(names, sorted);
        try {
            ServerLedgers::create(c, u"Acme 2004 Ledger"_s);
            QFAIL("a second \"Acme 2004 Ledger\" was made");
        } catch (const EngineError& e) {
            QCOMPARE(e.kind(), EngineError::AlreadyExists);
            QVERIFY2(e.description().contains(u"\"Acme 2004 Ledger\" already exists"_s),
                     qPrintable(e.description()));
        }
        QCOMPARE(ServerLedgers::list(c), names);
        try {
            ServerLedgers::create(c, u"  "_s);
            QFAIL("a ledger without a name was made");
        } catch (const EngineError& e) {
            QVERIFY2(e.description().contains(u"needs a name"_s), qPrintable(e.description()));
        }
    }

    // A generated ledger with entries in several months goes to the server and back: every
    // total and entry is equal on the server and in the file made from it, in table order.
    void copyToServerAndBack()
    {
        TAVREL_REQUIRE_SERVER(m_server);
        QTemporaryDir dir;
        const QString original = dir.filePath(u"Round 2026 Ledger.mdb"_s);
        tavrel::generateLedger(original, {25, 5, 7});
        // Values that only survive as written: text that looks like SQL or a number, an amount
        // with no value, a memo.
        execSql(original,
                u"INSERT INTO \"Apr Expense\" (\"Day\", \"Payee\", \"Reference Number\", "
                "\"Account Number\", \"Amount\", \"Post Date\") VALUES (3, ?1, '0012.50', 9, "
                "NULL, '2026-04-03')"_s,
                {u"O'Brien \"&\" Söhne'); DROP TABLE x; --"_s});
        execSql(original, u"UPDATE \"Feb Memo\" SET \"Memo\" = ?1"_s, {u"0012.50\nline 2"_s});
        execSql(original, u"DELETE FROM \"Jan Income\" WHERE rowid % 4 = 0"_s);
        execSql(original, u"UPDATE \"Chart Of Accounts\" SET \"Jan Total\" = (SELECT "
                          "coalesce(sum(\"Income Amount\"), 0) FROM \"Jan Income\" AS i WHERE "
                          "i.\"Account Number\" = \"Chart Of Accounts\".\"Account Number\") + "
                          "(SELECT coalesce(sum(\"Amount\"), 0) FROM \"Jan Expense\" AS e WHERE "
                          "e.\"Account Number\" = \"Chart Of Accounts\".\"Account Number\")"_s);
        execSql(original, u"UPDATE \"Chart Of Accounts\" SET \"Year-To-Date Total\" = "
                          "\"Jan Total\" + \"Feb Total\" + \"Mar Total\" + \"Apr Total\" + "
                          "\"May Total\""_s);
        {
            auto db = Database::open(original);
            QCOMPARE(AuditLedgerTotals(*db), QStringList());
        }
        QVERIFY(entryCount(original) > 200);

        ServerConnection c(m_server.connectionString());
        ServerLedgers::upload(c, original, u"Round 2026 Ledger"_s);
        QVERIFY(ServerLedgers::list(c).contains(u"Round 2026 Ledger"_s));
        const QString schema = ServerLedgers::schemaOf(c, u"Round 2026 Ledger"_s);
        for (const TableLayout& t : Layouts::ledger().tables)
            QCOMPARE(serverRows(c, schema, t), fileRows(original, t));
        // The server's own arithmetic agrees with the file's totals.
        QCOMPARE(c.scalar(u"SELECT sum(\"Year-To-Date Total\") FROM "_s +
                          ServerConnection::qualified(schema, u"Chart Of Accounts"_s))
                     .toLongLong(),
                 queryValue(original, u"SELECT sum(\"Year-To-Date Total\") FROM \"Chart Of "
                                      "Accounts\""_s)
                     .toLongLong());

        const QString back = dir.filePath(u"Back 2026 Ledger.mdb"_s);
        ServerLedgers::download(c, u"Round 2026 Ledger"_s, back);
        for (const TableLayout& t : Layouts::ledger().tables)
            QCOMPARE(fileRows(back, t), fileRows(original, t));
        // The file made is one the program opens as its own: current layout, consistent totals,
        // no work file left beside it.
        auto db = Database::open(back);
        Layouts::verify(*db, Layouts::ledger());
        QCOMPARE(db->scalar(u"PRAGMA user_version"_s).toInt(), Layouts::ledger().version);
        QCOMPARE(AuditLedgerTotals(*db), QStringList());
        db->close();
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
    }

    // A file with a damaged amount copies nothing: no ledger listed, no schema left behind.
    void damagedFileCopiesNothing()
    {
        TAVREL_REQUIRE_SERVER(m_server);
        QTemporaryDir dir;
        const QString file = dir.filePath(u"Damaged 2026 Ledger.mdb"_s);
        tavrel::generateLedger(file, {5, 2, 3});
        execSql(file, u"UPDATE \"Feb Expense\" SET \"Amount\" = 12.34 WHERE rowid = 2"_s);
        ServerConnection c(m_server.connectionString());
        const QStringList before = ServerLedgers::list(c);
        const QString schemas = ledgerSchemaCount(c);
        try {
            ServerLedgers::upload(c, file, u"Damaged 2026 Ledger"_s);
            QFAIL("a damaged file was copied");
        } catch (const EngineError& e) {
            QVERIFY2(e.description().contains(u"\"Feb Expense\", row 2"_s),
                     qPrintable(e.description()));
            QVERIFY2(e.description().contains(u"12.34"_s), qPrintable(e.description()));
        }
        QCOMPARE(ServerLedgers::list(c), before);
        QCOMPARE(ledgerSchemaCount(c), schemas);
    }

    // The way back never replaces a file, and names what is missing.
    void copyBackRefusesExistingFileAndUnknownLedger()
    {
        TAVREL_REQUIRE_SERVER(m_server);
        QTemporaryDir dir;
        ServerConnection c(m_server.connectionString());
        ServerLedgers::create(c, u"Kept 2026 Ledger"_s);
        const QString existing = dir.filePath(u"Kept 2026 Ledger.mdb"_s);
        {
            QFile f(existing);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("mine");
        }
        try {
            ServerLedgers::download(c, u"Kept 2026 Ledger"_s, existing);
            QFAIL("an existing file was replaced");
        } catch (const EngineError& e) {
            QCOMPARE(e.kind(), EngineError::AlreadyExists);
        }
        QFile f(existing);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("mine"));
        try {
            ServerLedgers::download(c, u"Nobody 1999 Ledger"_s, dir.filePath(u"x.mdb"_s));
            QFAIL("a missing ledger was copied");
        } catch (const EngineError& e) {
            QVERIFY2(e.description().contains(u"no ledger named \"Nobody 1999 Ledger\""_s),
                     qPrintable(e.description()));
        }
        QVERIFY(!QFile::exists(dir.filePath(u"x.mdb"_s)));
    }

    // The command-line tool copies a ledger file to the server under its file's name and back.
    // Another clerk's committed change reaches a window's watch of the same ledger within a
    // second, named by its table; changes of another ledger, and changes not committed, do not.
    void watchHearsOtherClerksChanges()
    {
        TAVREL_REQUIRE_SERVER(m_server);
        QTemporaryDir dir;
        qputenv("TAVREL_SERVER", m_server.connectionString().toUtf8());
        LedgerPlace::setFolder(dir.path());
        const QString blank = QDir(blankFolder()).filePath(u"Ledger.mdb"_s);
        const QString ledger = dir.filePath(u"Watch 2004 Ledger.mdb"_s);
        const QString other = dir.filePath(u"Other 2004 Ledger.mdb"_s);
        LedgerPlace::placeOnServer(blank, ledger);
        LedgerPlace::placeOnServer(blank, other);

        LedgerWatch watch(ledger);
        QVERIFY(watch.isWatching());
        QSignalSpy heard(&watch, &LedgerWatch::changed);
        auto clerk = Database::openOnServer(ledger, m_server.connectionString());
        clerk->begin();
        clerk->execute(
            u"INSERT INTO \"Mar Income\" (\"Day\", \"Description\") VALUES (3, 'Sale')"_s);
        QTest::qWait(300);
        QCOMPARE(heard.size(), 0); // not yet committed
        clerk->execute(u"UPDATE \"Chart Of Accounts\" SET \"Mar Total\" = 100 WHERE "
                       "\"Account Number\" = 70"_s);
        clerk->commit();
        QTRY_COMPARE_WITH_TIMEOUT(heard.size(), 2, 1000);
        QCOMPARE((QStringList{heard[0][0].toString(), heard[1][0].toString()}),
                 (QStringList{u"Mar Income"_s, u"Chart Of Accounts"_s}));

        auto elsewhere = Database::openOnServer(other, m_server.connectionString());
        elsewhere->execute(u"DELETE FROM \"Mar Income\""_s);
        elsewhere->execute(u"INSERT INTO \"Apr Expense\" (\"Day\") VALUES (1)"_s);
        clerk->execute(u"DELETE FROM \"Apr Expense\""_s);
        QTRY_COMPARE_WITH_TIMEOUT(heard.size(), 3, 1000);
        QCOMPARE(heard[2][0].toString(), u"Apr Expense"_s);
        QTest::qWait(200);
        QCOMPARE(heard.size(), 3);
        // A ledger file has nothing to watch.
        QVERIFY(!LedgerWatch(dir.filePath(u"Ledger.mdb"_s)).isWatching());
        LedgerPlace::setFolder(QString());
        qunsetenv("TAVREL_SERVER");
    }

    // A grid learns a month's size from the count the server keeps, not by counting its entries:
    // the count follows every insert and delete, another clerk's once committed, one's own at
    // once, a rolled-back one never.
    void rowCountsFollowEveryChange()
    {
        TAVREL_REQUIRE_SERVER(m_server);
        QTemporaryDir dir;
        qputenv("TAVREL_SERVER", m_server.connectionString().toUtf8());
        LedgerPlace::setFolder(dir.path());
        const QString file = dir.filePath(u"made.db"_s);
        generateLedger(file, {7, 2, 2004});
        const QString ledger = dir.filePath(u"Count 2004 Ledger.mdb"_s);
        LedgerPlace::placeOnServer(file, ledger);

        auto mine = Database::openOnServer(ledger, m_server.connectionString());
        auto other = Database::openOnServer(ledger, m_server.connectionString());
        const QString jan = u"Jan Income"_s;
        QCOMPARE(mine->rowCount(jan), qint64(7));
        QCOMPARE(mine->rowCount(u"Chart Of Accounts"_s), qint64(85));
        QCOMPARE(mine->rowCount(u"Mar Expense"_s), qint64(0));

        other->begin();
        other->execute(u"INSERT INTO \"Jan Income\" (\"Day\") VALUES (1), (2), (3)"_s);
        other->execute(u"DELETE FROM \"Jan Income\" WHERE rowid = (SELECT min(rowid) FROM "
                       "\"Jan Income\")"_s);
        QCOMPARE(other->rowCount(jan), qint64(9));
        QCOMPARE(mine->rowCount(jan), qint64(7));
        other->commit();
        QCOMPARE(mine->rowCount(jan), qint64(9));

        mine->begin();
        mine->execute(u"INSERT INTO \"Jan Income\" (\"Day\") VALUES (4)"_s);
        QCOMPARE(mine->rowCount(jan), qint64(10));
        mine->rollback();
        QCOMPARE(mine->rowCount(jan), qint64(9));
        mine->execute(u"DELETE FROM \"Jan Income\" WHERE \"Day\" <= 3"_s);
        for (const TableLayout& t : Layouts::ledger().tables)
            QCOMPARE(
                mine->rowCount(t.name),
                mine->scalar(u"SELECT count(*) FROM "_s + Database::quoted(t.name)).toLongLong());
        mine->close();
        other->close();
        LedgerPlace::setFolder(QString());
        qunsetenv("TAVREL_SERVER");
    }

    // What a client meets when the server restarts: every connection ended by the server. The
    // engine connects again by itself on its next statement, with the ledger's tables found by
    // their names as before; a change whose transaction was lost is never finished on the new
    // connection; the watch listens again by itself and says so.
    void serverEndingConnectionsIsSurvived()
    {
        TAVREL_REQUIRE_SERVER(m_server);
        QTemporaryDir dir;
        qputenv("TAVREL_SERVER", m_server.connectionString().toUtf8());
        LedgerPlace::setFolder(dir.path());
        const QString file = dir.filePath(u"made.db"_s);
        generateLedger(file, {7, 2, 2004});
        const QString ledger = dir.filePath(u"Restart 2004 Ledger.mdb"_s);
        LedgerPlace::placeOnServer(file, ledger);
        ServerConnection owner(m_server.connectionString());
        const auto endEveryOtherConnection = [&owner] {
            owner.execute(u"SELECT pg_terminate_backend(pid, 5000) FROM pg_stat_activity WHERE "
                          "backend_type = 'client backend' AND pid <> pg_backend_pid()"_s);
        };
        const QString count = u"SELECT count(*) FROM \"Jan Income\""_s;

        auto db = Database::openOnServer(ledger, m_server.connectionString());
        LedgerWatch watch(ledger);
        QSignalSpy resumed(&watch, &LedgerWatch::resumed);
        QSignalSpy heard(&watch, &LedgerWatch::changed);
        QCOMPARE(db->scalar(count).toLongLong(), qint64(7));
        endEveryOtherConnection();
        QCOMPARE(db->scalar(count).toLongLong(), qint64(7));

        db->begin();
        db->execute(u"INSERT INTO \"Jan Income\" (\"Day\") VALUES (1)"_s);
        endEveryOtherConnection();
        try {
            db->execute(u"INSERT INTO \"Jan Income\" (\"Day\") VALUES (2)"_s);
            QFAIL("a statement ran on a connection the server had ended");
        } catch (const EngineError& e) {
            QCOMPARE(e.kind(), EngineError::ConnectionClosed);
        }
        // Nothing of the lost transaction is finished alone, in a session of its own.
        QVERIFY_THROWS_EXCEPTION(EngineError,
                                 db->execute(u"INSERT INTO \"Jan Income\" (\"Day\") VALUES (3)"_s));
        db->rollback();
        const QString schema = ServerLedgers::schemaOf(owner, u"Restart 2004 Ledger"_s);
        QCOMPARE(owner
                     .scalar(u"SELECT count(*) FROM "_s +
                             ServerConnection::qualified(schema, u"Jan Income"_s))
                     .toLongLong(),
                 qint64(7));
        db->transaction([&] { db->execute(u"INSERT INTO \"Jan Income\" (\"Day\") VALUES (4)"_s); });
        QCOMPARE(db->scalar(count).toLongLong(), qint64(8));

        QTRY_COMPARE_WITH_TIMEOUT(resumed.size(), 1, 3 * LedgerWatch::RetryMs + 5000);
        heard.clear();
        db->execute(u"DELETE FROM \"Jan Income\" WHERE \"Day\" = 4 AND \"Description\" IS NULL"_s);
        QTRY_COMPARE_WITH_TIMEOUT(heard.size(), 1, 2000);
        QCOMPARE(heard[0][0].toString(), u"Jan Income"_s);
        db->close();
        LedgerPlace::setFolder(QString());
        qunsetenv("TAVREL_SERVER");
    }

    // The server's roles: a clerk reads, posts and deletes in every ledger the owners make; only
    // an owner makes ledgers or changes a ledger's layout.
    void clerksPostButOnlyOwnersShape()
    {
        TAVREL_REQUIRE_SERVER(m_server);
        ServerConnection owner(m_server.connectionString());
        owner.execute(u"DO $$ BEGIN IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = "
                      "'tavrel_clerk') THEN CREATE ROLE tavrel_clerk NOLOGIN; CREATE ROLE "
                      "clerk_anna LOGIN IN ROLE tavrel_clerk; END IF; END $$"_s);
        QTemporaryDir dir;
        const QString ledger = dir.filePath(u"Roles 2004 Ledger.mdb"_s);
        ServerLedgers::upload(owner, QDir(blankFolder()).filePath(u"Ledger.mdb"_s),
                              u"Roles 2004 Ledger"_s);
        const QString asClerk =
            QString(m_server.connectionString())
                .replace(QRegularExpression(u"user=\\S+"_s), u"user=clerk_anna"_s);

        auto clerk = Database::openOnServer(ledger, asClerk);
        clerk->transaction([&] {
            Recordset income = clerk->OpenRecordset(u"Mar Income"_s);
            income.AddNew();
            income.SetValue(u"Day"_s, 3);
            income.SetValue(u"Description"_s, u"Sale"_s);
            income.SetValue(u"Income Amount"_s, QVariant::fromValue(money("12.34")));
            income.Update();
            Recordset chart = clerk->OpenRecordset(u"Chart Of Accounts"_s);
            QVERIFY(chart.AddToFields(u"Account Number"_s, 70,
                                      {u"Mar Total"_s, u"Year-To-Date Total"_s}, money("12.34")));
        });
        QCOMPARE(clerk
                     ->scalar(u"SELECT \"Mar Total\" FROM \"Chart Of Accounts\" WHERE "
                              "\"Account Number\" = 70"_s)
                     .toLongLong(),
                 123400);
        clerk->execute(u"DELETE FROM \"Mar Income\""_s);

        ServerConnection clerkServer(asClerk);
        const QStringList before = ServerLedgers::list(owner);
        try {
            ServerLedgers::create(clerkServer, u"Clerk 2004 Ledger"_s);
            QFAIL("a clerk made a ledger");
        } catch (const ServerError& e) {
            QCOMPARE(e.number(), ServerError::PermissionDenied);
        }
        QCOMPARE(ServerLedgers::list(owner), before);
        for (const QString& shape :
             {u"ALTER TABLE \"Mar Income\" ADD COLUMN x text"_s,
              u"CREATE TABLE \"Extra\" (x text)"_s, u"DROP TABLE \"Jan Memo\""_s}) {
            try {
                clerk->execute(shape);
                QFAIL(qPrintable(u"a clerk changed the layout: "_s + shape));
            } catch (const ServerError& e) {
                QCOMPARE(e.number(), ServerError::PermissionDenied);
            }
        }

        // Compacting, which the server does only for a table's owner, is refused to a clerk in
        // so many words rather than skipped table by table; an owner compacts.
        qputenv("TAVREL_SERVER", asClerk.toUtf8());
        try {
            LedgerPlace::compactOnServer(ledger);
            QFAIL("a clerk's compaction was taken as done");
        } catch (const EngineError& e) {
            QCOMPARE(e.description(),
                     u"Only an owner of the office server's ledgers can compact \"Roles 2004 "
                     "Ledger\"; the server's user \"clerk_anna\" may not. Nothing was "
                     "compacted."_s);
        }
        qputenv("TAVREL_SERVER", m_server.connectionString().toUtf8());
        LedgerPlace::compactOnServer(ledger);
        qunsetenv("TAVREL_SERVER");
    }

    // Every layout step runs on the server too: a server ledger of each earlier layout version is
    // brought to the current one by an owner, its new tables made as the server's ledgers have
    // them (counted, and open to the clerks); a clerk who opens it first is told an owner must.
    void serverLedgersOfEarlierLayoutsAreBroughtUpToDate_data()
    {
        QTest::addColumn<int>("version");
        for (int v = 1; v < Layouts::ledger().version; ++v)
            QTest::addRow("version %d", v) << v;
    }
    void serverLedgersOfEarlierLayoutsAreBroughtUpToDate()
    {
        TAVREL_REQUIRE_SERVER(m_server);
        QFETCH(int, version);
        ServerConnection owner(m_server.connectionString());
        owner.execute(u"DO $$ BEGIN IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = "
                      "'tavrel_clerk') THEN CREATE ROLE tavrel_clerk NOLOGIN; CREATE ROLE "
                      "clerk_anna LOGIN IN ROLE tavrel_clerk; END IF; END $$"_s);
        const QString asClerk =
            QString(m_server.connectionString())
                .replace(QRegularExpression(u"user=\\S+"_s), u"user=clerk_anna"_s);
        QTemporaryDir dir;
        const QString name = u"Step%1 2004 Ledger"_s.arg(version);
        const QString ledger = dir.filePath(name + u".mdb"_s);
        ServerLedgers::upload(owner, QDir(shippedFolder()).filePath(u"Ledger.mdb"_s), name);
        const QString schema = ServerLedgers::schemaOf(owner, name);
        const auto indexCount = [&] {
            return owner.scalar(u"SELECT count(*) FROM pg_indexes WHERE schemaname = $1"_s,
                                {schema});
        };
        const QVariant indexesNow = indexCount();

        // The ledger as the layout of `version` had it.
        namespace S = Schema;
        if (version < 4)
            for (const QString& table :
                 {QString(S::ImportRule::Table), QString(S::ImportBatch::Table),
                  QString(S::ImportedLine::Table), QString(S::ImportColumns::Table)}) {
                owner.execute(u"DROP TABLE "_s + ServerConnection::qualified(schema, table));
                owner.execute(u"DELETE FROM "_s +
                                  ServerConnection::qualified(schema, u"tavrel_row_counts"_s) +
                                  u" WHERE table_name = $1"_s,
                              {table});
            }
        if (version < 3)
            for (const IndexLayout& i : Layouts::ledger().indexes)
                if (i.table != QString(S::Chart::Table))
                    owner.execute(u"DROP INDEX IF EXISTS "_s +
                                  ServerConnection::qualified(schema, i.name));
        owner.execute(u"UPDATE tavrel.ledgers SET layout_version = $1 WHERE schema_name = $2"_s,
                      {version, schema});

        auto clerk = Database::openOnServer(ledger, asClerk);
        try {
            Layouts::bringUpToDate(*clerk, Layouts::ledger());
            QFAIL("a clerk changed a ledger's layout");
        } catch (const EngineError& e) {
            QVERIFY2(e.description().contains(u"An owner must open it first"_s),
                     qPrintable(e.description()));
        }
        clerk->close();

        auto mine = Database::openOnServer(ledger, m_server.connectionString());
        Layouts::bringUpToDate(*mine, Layouts::ledger());
        QCOMPARE(mine->layoutVersion(), Layouts::ledger().version);
        Layouts::verify(*mine, Layouts::ledger());
        QCOMPARE(indexCount(), indexesNow);
        mine->close();

        clerk = Database::openOnServer(ledger, asClerk);
        Layouts::bringUpToDate(*clerk, Layouts::ledger());
        clerk->execute(u"INSERT INTO "_s + Database::quoted(S::ImportColumns::Table) +
                       u" DEFAULT VALUES"_s);
        QCOMPARE(clerk->rowCount(S::ImportColumns::Table), qint64(1));
        clerk->close();
    }

    void commandLineCopiesBothWays()
    {
        TAVREL_REQUIRE_SERVER(m_server);
        QTemporaryDir dir;
        const QString file = dir.filePath(u"Tool 2026 Ledger.mdb"_s);
        tavrel::generateLedger(file, {10, 3, 11});
        const QString server = m_server.connectionString();
        Run run = runTool(server, {u"copy-to-server"_s, file});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        run = runTool(server, {u"list"_s});
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(run.out.split(u'\n').contains(u"Tool 2026 Ledger"_s), qPrintable(run.out));
        const QString back = dir.filePath(u"Tool back.mdb"_s);
        run = runTool(server, {u"copy-from-server"_s, u"Tool 2026 Ledger"_s, back});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        for (const TableLayout& t : Layouts::ledger().tables)
            QCOMPARE(fileRows(back, t), fileRows(file, t));
        run = runTool(server, {u"copy-from-server"_s, u"Tool 2026 Ledger"_s, back});
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains(u"already exists"_s), qPrintable(run.err));
        run = runTool(QString(), {u"list"_s});
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains(u"no office server is chosen"_s), qPrintable(run.err));
    }

    // The tool copies only under a name the Open window can list and open.
    void commandLineRefusesNamesNoWindowOpens_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("why");
        const QString separator = u"cannot hold \"/\" or \"\\\""_s;
        QTest::newRow("leads out") << u"../../escape Ledger"_s << separator;
        QTest::newRow("folder") << u"sub/dir Ledger"_s << separator;
        QTest::newRow("newline") << u"Two\nLines Ledger"_s << u"line break"_s;
        QTest::newRow("no ending") << u"../../escape"_s << separator;
        QTest::newRow("not a ledger") << u"Acme 2004"_s << u"followed by \"Ledger\""_s;
        QTest::newRow("blank template") << u"Ledger"_s << u"followed by \"Ledger\""_s;
        QTest::newRow("space at end") << u"Acme 2004 Ledger "_s << u"begin or end with a space"_s;
    }
    void commandLineRefusesNamesNoWindowOpens()
    {
        TAVREL_REQUIRE_SERVER(m_server);
        QFETCH(QString, name);
        QFETCH(QString, why);
        QTemporaryDir dir;
        const QString file = dir.filePath(u"Names 2026 Ledger.mdb"_s);
        tavrel::generateLedger(file, {2, 1, 1});
        ServerConnection c(m_server.connectionString());
        const QStringList before = ServerLedgers::list(c);
        const Run run = runTool(m_server.connectionString(), {u"copy-to-server"_s, file, name});
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains(u"cannot name a ledger"_s) && run.err.contains(why),
                 qPrintable(run.err));
        QCOMPARE(ServerLedgers::list(c), before);
    }
};

QTEST_GUILESS_MAIN(TestServerEngine)
#include "tst_server_engine.moc"

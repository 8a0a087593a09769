// Moves ledgers between files and the office server named by TAVREL_SERVER (or server= in
// ~/.config/Tavrel.conf), for scripts and administrators (File > "Copy to Server" in Ledger):
//   tavrel-server list
//   tavrel-server copy-to-server FILE [NAME]     NAME defaults to the file's name without ".mdb"
//   tavrel-server copy-from-server NAME FILE
//   tavrel-server sample FOLDER                   makes "Sample 2004 Ledger" (a year of entries)
//                                                 and makes it FOLDER's current ledger
#include "data/Database.h"
#include "data/EngineError.h"
#include "data/LedgerGenerator.h"
#include "data/LedgerPlace.h"
#include "data/Schema.h"
#include "data/ServerChoice.h"
#include "data/ServerConnection.h"
#include "data/ServerLedgers.h"
#include "data/StartupSettings.h"
#include "data/StoredFileName.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>

namespace {

int usage()
{
    std::fprintf(stderr, "usage: tavrel-server list\n"
                         "       tavrel-server copy-to-server FILE [NAME]\n"
                         "       tavrel-server copy-from-server NAME FILE\n"
                         "       tavrel-server sample FOLDER\n");
    return 2;
}

// A ledger to try the server with: a year of entries whose totals agree with them, on the
// server as "Sample 2004 Ledger" (kept when it is there already), and the current ledger of the
// program's folder `folder`.
void makeSample(tavrel::ServerConnection& server, const QString& folder)
{
    using namespace tavrel;
    const QString name = QStringLiteral("Sample 2004 Ledger");
    if (!ServerLedgers::list(server).contains(name)) {
        QTemporaryDir work;
        const QString file = work.filePath(name + QStringLiteral(".mdb"));
        tavrel::generateLedger(file, {30, 12, 2004});
        {
            auto db = Database::open(file);
            db->execute(QStringLiteral("UPDATE %1 SET %2 = ?1, %3 = ?2")
                            .arg(Database::quoted(Schema::CompanySetup::Table),
                                 Database::quoted(Schema::CompanySetup::CompanyName),
                                 Database::quoted(Schema::CompanySetup::TaxYear)),
                        {QStringLiteral("Sample"), QStringLiteral("2004")});
        }
        ServerLedgers::upload(server, file, name);
        std::printf("Made \"%s\" on the office server.\n", qPrintable(name));
    }
    StartupSettings(StoredFileName(StoredFileName::Startup()).pathIn(folder))
        .makeCurrent(u'\\' + name + QStringLiteral(".mdb"), QStringLiteral("Sample"),
                     QStringLiteral("2004"));
    std::printf("\"%s\" is the ledger Tavrel opens in %s.\n", qPrintable(name), qPrintable(folder));
}

} // namespace

int main(int argc, char** argv)
{
    using namespace tavrel;
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Tavrel"));
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        return usage();
    const QString command = args.first();
    const bool list = command == u"list" && args.size() == 1;
    const bool up = command == u"copy-to-server" && (args.size() == 2 || args.size() == 3);
    const bool down = command == u"copy-from-server" && args.size() == 3;
    const bool sample = command == u"sample" && args.size() == 2;
    if (!list && !up && !down && !sample)
        return usage();
    try {
        const QString connection = ServerChoice::chosen();
        if (connection.isEmpty()) {
            std::fprintf(stderr,
                         "tavrel-server: no office server is chosen: set TAVREL_SERVER "
                         "or put a line server=... in %s\n",
                         qPrintable(ServerChoice::configFilePath()));
            return 1;
        }
        ServerConnection server(connection);
        if (list) {
            for (const QString& name : ServerLedgers::list(server))
                std::printf("%s\n", qPrintable(name));
        } else if (up) {
            const QString name =
                args.size() == 3 ? args.at(2) : QFileInfo(args.at(1)).completeBaseName();
            // Only a name the Open window can list and open.
            if (const QString problem = LedgerPlace::nameProblem(name); !problem.isEmpty()) {
                std::fprintf(stderr, "tavrel-server: \"%s\" cannot name a ledger. %s\n",
                             qPrintable(name), qPrintable(problem));
                return 1;
            }
            ServerLedgers::upload(server, args.at(1), name);
            std::printf("Copied \"%s\" to the office server as \"%s\".\n", qPrintable(args.at(1)),
                        qPrintable(name));
        } else if (sample) {
            makeSample(server, args.at(1));
        } else {
            ServerLedgers::download(server, args.at(1), args.at(2));
            std::printf("Copied \"%s\" from the office server to \"%s\".\n", qPrintable(args.at(1)),
                        qPrintable(args.at(2)));
        }
    } catch (const EngineError& e) {
        std::fprintf(stderr, "tavrel-server: %s\n", qPrintable(e.description()));
        return 1;
    }
    return 0;
}

// Makes the data files that ship in the application folder: tavrel_mkdata FOLDER [--replace]
// Without --replace existing files are kept, so a folder in use keeps its ledgers and settings.
#include "data/BlankFiles.h"
#include "data/EngineError.h"
#include "data/StoredFileName.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: tavrel_mkdata FOLDER [--replace]\n");
        return 2;
    }
    const QString folder = args.at(1);
    QDir().mkpath(folder);
    try {
        if (args.contains(QStringLiteral("--replace")))
            for (const QString& name :
                 {tavrel::StoredFileName::DefaultLedger(), tavrel::StoredFileName::Startup(),
                  tavrel::StoredFileName::Reports(), tavrel::StoredFileName::AcctsReport()})
                QFile::remove(QDir(folder).filePath(tavrel::StoredFileName(name).fileName()));
        tavrel::BlankFiles::makeAll(folder);
    } catch (const tavrel::EngineError& e) {
        std::fprintf(stderr, "tavrel_mkdata: %s\n", qPrintable(e.description()));
        return 1;
    }
    return 0;
}

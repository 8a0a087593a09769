/*
 * Decides where a run keeps its books and fills a new data folder with the shipped blank files.
 * inputsOf reads the process's state: TAVREL_DATA, whether the program folder is writable and
 * carries the package marker, and the user data location. choose turns those inputs into a folder
 * by fixed precedence without touching the disk. fill then makes that folder and copies each
 * missing blank file under a shared AppFolderLock. shippedPath, processCommandLine,
 * asksForHelpOrVersion and describe serve file lookup, argument handling and messages built on the
 * same rule.
 */
#include "data/DataFolder.h"

#include "data/AppFolderLock.h"
#include "data/EngineError.h"
#include "data/StoredFileName.h"
#include "data/WorkFile.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <unistd.h>

namespace tavrel::DataFolder {

namespace {

// A missing or whitespace-only value counts as unset. Anything else becomes an absolute, cleaned
// path resolved against the current directory, so "books/../data" becomes "<cwd>/data".
std::optional<QString> nonBlank(const std::optional<QString>& value)
{
    if (value && !value->trimmed().isEmpty())
        return QDir::cleanPath(QDir(*value).absolutePath());
    return std::nullopt;
}

} // namespace

DataFolderChoice choose(const DataFolderInputs& inputs)
{
    DataFolderChoice choice;
    choice.programFolder = inputs.programFolder;
    // Precedence is command line, then environment, then the program folder, then the user data
    // folder. Each earlier source hides all later ones even when its folder does not exist yet.
    if (const auto given = nonBlank(inputs.commandLine)) {
        choice.folder = *given;
        choice.reason = DataFolderChoice::Reason::CommandLine;
    } else if (const auto named = nonBlank(inputs.environment)) {
        choice.folder = *named;
        choice.reason = DataFolderChoice::Reason::Environment;
    } else if (inputs.programFolderWritable && !inputs.programFolderInstalled) {
        choice.folder = inputs.programFolder;
        choice.reason = DataFolderChoice::Reason::ProgramFolder;
    } else {
        choice.folder = inputs.userDataFolder;
        choice.reason = DataFolderChoice::Reason::UserData;
    }
    return choice;
}

DataFolderInputs inputsOf(const QString& programFolder, const std::optional<QString>& commandLine)
{
    DataFolderInputs inputs;
    inputs.programFolder = programFolder;
    // The check uses access(2) with write and search permission, for the real user of the process.
    inputs.programFolderWritable = isWritableFolder(programFolder);
    inputs.programFolderInstalled = QFileInfo::exists(QDir(programFolder).filePath(markerName()));
    inputs.commandLine = commandLine;
    // An empty variable is recorded as given; choose discards it through nonBlank.
    if (qEnvironmentVariableIsSet("TAVREL_DATA"))
        inputs.environment = qEnvironmentVariable("TAVREL_DATA");
    inputs.userDataFolder = userDataFolder();
    return inputs;
}

QString userDataFolder()
{
    // Not AppDataLocation: it follows the program's name, and both programs share one folder.
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(QStringLiteral("Tavrel"));
}

bool isWritableFolder(const QString& folder)
{
    return ::access(QFile::encodeName(folder).constData(), W_OK | X_OK) == 0;
}

QString markerName()
{
    return QStringLiteral("installed");
}

QString blankFolderName()
{
    return QStringLiteral("blank");
}

const QStringList& dataFileNames()
{
    // The list is built once, on the first call.
    static const QStringList names = {StoredFileName::DefaultLedger(), StoredFileName::Startup(),
                                      StoredFileName::Reports(), StoredFileName::AcctsReport()};
    return names;
}

QStringList fill(const DataFolderChoice& choice)
{
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(choice.folder))
        throw EngineError(EngineError::InvalidPath,
                          QStringLiteral("Tavrel cannot make its data folder \"%1\".")
                              .arg(QDir::toNativeSeparators(choice.folder)));
    QStringList missing;
    // A complete folder returns before any lock is taken, so the usual start-up path never waits
    // on the lock.
    for (const QString& name : dataFileNames())
        if (!QFileInfo::exists(StoredFileName(name).pathIn(choice.folder)))
            missing << name;
    if (missing.isEmpty())
        return {};
    // While the repair utility holds the folder, a file may be missing only for a moment (moved
    // aside while its compacted copy takes its place); a blank copy must not take that place.
    AppFolderLock lock(choice.folder);
    // When the shared lock cannot be had at once, nothing is copied and the call returns an empty
    // list, as if nothing were missing.
    if (!lock.tryLock(AppFolderLock::Mode::Shared))
        return {};
    const QDir blanks(QDir(choice.programFolder).filePath(blankFolderName()));
    QStringList copied;
    for (const QString& name : missing) {
        const StoredFileName stored(name);
        const QString target = stored.pathIn(choice.folder);
        const QString source = blanks.filePath(stored.fileName());
        // A missing blank file throws after any earlier files of this call were already placed;
        // those stay.
        if (!QFileInfo(source).isFile())
            throw EngineError(EngineError::NotFound,
                              QStringLiteral("The blank data file \"%1\" is missing from the "
                                             "program's folder \"%2\"; install Tavrel again.")
                                  .arg(stored.fileName(), QDir::toNativeSeparators(blanks.path())));
        // The new file is the user's own, as open as the umask allows, whatever the mode of the
        // shipped file (read-only in an installed program folder).
        WorkFile work(target, target);
        work.copyFrom(source);
        try {
            // placeNoReplace refuses an existing name with AlreadyExists, which is the only error
            // treated as harmless here.
            work.placeNoReplace();
        } catch (const EngineError& e) {
            if (e.kind() != EngineError::AlreadyExists)
                throw;
            continue; // another copy starting at the same moment filled it
        }
        // Only files this call itself placed are listed, so a file filled by a concurrent copy is
        // left out.
        copied << name;
    }
    return copied;
}

QString shippedPath(const QString& folder, const QString& programFolder, const QString& storedName)
{
    const StoredFileName stored(storedName);
    const QString own = stored.pathIn(folder);
    // With no program folder the data folder's path is returned even when no file is there.
    if (programFolder.isEmpty() || QFileInfo::exists(own))
        return own;
    return stored.pathIn(programFolder);
}

std::optional<QString> processCommandLine(const QCoreApplication& app, const QString& summary)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        summary +
        QStringLiteral(
            "\n\nThe books (ledger files, start-up settings, report staging files) live in the "
            "data folder: the folder given by --data-folder, else the one named by the "
            "environment variable TAVREL_DATA, else the program's own folder when it can be "
            "written (a portable copy), else %1. A new data folder is filled from the blank "
            "files that ship with the program; report templates and help come from the "
            "program's folder unless the data folder has its own copies.")
            .arg(QDir::toNativeSeparators(userDataFolder())));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption folder(
        QStringLiteral("data-folder"),
        QStringLiteral("Keep the books in <folder> (made when missing), for example a folder "
                       "that several users of this machine share."),
        QStringLiteral("folder"));
    parser.addOption(folder);
    // QCommandLineParser::process prints and ends the program for --help, --version and unknown
    // options, so the code after it runs only for a valid command line.
    parser.process(app);
    if (parser.isSet(folder))
        return parser.value(folder);
    return std::nullopt;
}

// Scans the raw argv before any QApplication exists, skipping argv[0]. "--" ends the scan, so a
// "--help" after it is a plain argument.
bool asksForHelpOrVersion(int argc, const char* const* argv)
{
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg == "--") // what follows is not an option
            return false;
        if (arg == "-h" || arg == "--help" || arg == "-?" || arg == "--help-all" || arg == "-v" ||
            arg == "--version")
            return true;
    }
    return false;
}

QString describe(const DataFolderChoice& choice)
{
    const QString path = QDir::toNativeSeparators(choice.folder);
    switch (choice.reason) {
    case DataFolderChoice::Reason::CommandLine:
        return QStringLiteral("%1 (given by --data-folder)").arg(path);
    case DataFolderChoice::Reason::Environment:
        return QStringLiteral("%1 (given by TAVREL_DATA)").arg(path);
    case DataFolderChoice::Reason::ProgramFolder:
        return QStringLiteral("%1 (the program's own folder)").arg(path);
    case DataFolderChoice::Reason::UserData:
        // UserData breaks out to the final return, which also covers any value outside the enum.
        break;
    }
    return QStringLiteral("%1 (the user's data folder)").arg(path);
}

} // namespace tavrel::DataFolder

#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class QCoreApplication;

namespace tavrel {

// What decides where a run of Tavrel keeps its books.
struct DataFolderInputs
{
    QString programFolder;               // the folder of the executable: programs, shipped files
    bool programFolderWritable = false;  // this user may create files in it
    bool programFolderInstalled = false; // it holds the package's marker (DataFolder::markerName)
    std::optional<QString> commandLine;  // --data-folder DIR
    std::optional<QString> environment;  // TAVREL_DATA
    QString userDataFolder;              // ~/.local/share/Tavrel
};

// The folder a run uses: the books, the start-up settings and the staging files live in
// `folder`; the shipped files (blank data files, report templates, help) come from
// `programFolder` unless `folder` has its own copies.
struct DataFolderChoice
{
    enum class Reason
    {
        CommandLine,   // --data-folder
        Environment,   // TAVREL_DATA
        ProgramFolder, // a portable copy or the build folder: everything in one folder
        UserData,      // an installed program: the user's own data folder
    };
    QString folder;
    QString programFolder;
    Reason reason = Reason::ProgramFolder;
};

// The rule both programs share for finding their data folder, and the first fill of a new one.
namespace DataFolder {

// --data-folder wins over TAVREL_DATA (a blank value counts as unset); without either, the
// program's folder when this user may write it and no package installed it, else the user's data
// folder. An installed program's folder is never used even when writable (run by root), since the
// package manager would strand or remove the books in it.
DataFolderChoice choose(const DataFolderInputs& inputs);

// The inputs of this process: TAVREL_DATA from the environment, the program folder's state on
// disk, the user's data folder from QStandardPaths.
DataFolderInputs inputsOf(const QString& programFolder, const std::optional<QString>& commandLine);

// ~/.local/share/Tavrel (QStandardPaths::GenericDataLocation), the same for both programs.
QString userDataFolder();
bool isWritableFolder(const QString& folder);
// "installed": the file a package puts in the program's folder to say it owns the folder.
QString markerName();
// "blank": the program folder's subfolder holding the shipped blank data files.
QString blankFolderName();
// The stored names of the data files every data folder holds ("\Ledger.mdb" ...).
const QStringList& dataFileNames();

// Makes the data folder when missing and copies into it each shipped blank data file it lacks,
// whole or not at all (a second copy starting at the same moment is no harm). Existing files are
// never touched. Returns the stored names copied. Throws EngineError when the folder cannot be
// made or a file cannot be copied, naming the folder or the file.
QStringList fill(const DataFolderChoice& choice);

// The path of a shipped file ("\income statement.rpt", "\Ledger.HLP"): the data folder's own
// copy when it has one, else the program folder's.
QString shippedPath(const QString& folder, const QString& programFolder, const QString& storedName);

// The command line both programs take: --help and --version (which print and end the program),
// and --data-folder DIR, whose value it returns. `summary` is the program's line in --help.
std::optional<QString> processCommandLine(const QCoreApplication& app, const QString& summary);
// True when the command line asks for --help or --version: the program answers them with a
// QCoreApplication, so they work where no display is (a terminal over SSH).
bool asksForHelpOrVersion(int argc, const char* const* argv);

// "/home/ann/.local/share/Tavrel (the user's data folder)": where the books are, and why.
QString describe(const DataFolderChoice& choice);

} // namespace DataFolder
} // namespace tavrel

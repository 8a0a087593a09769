/*
 * Implements ProgramLauncher with Qt. Only a regular file counts as existing, and an empty path is
 * refused without starting anything.
 */
#include "accessories/DesktopProgramLauncher.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace tavrel {

bool DesktopProgramLauncher::fileExists(const QString& path) const
{
    return QFileInfo(path).isFile();
}

QString DesktopProgramLauncher::findProgram(const QString& name) const
{
    return QStandardPaths::findExecutable(name);
}

bool DesktopProgramLauncher::startProgram(const QString& path)
{
    return !path.isEmpty() && QProcess::startDetached(path, QStringList());
}

} // namespace tavrel

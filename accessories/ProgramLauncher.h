#pragma once

#include <QString>

namespace tavrel {

// Finding and starting another program. A program is started by its path, detached, without
// arguments and never through a shell.
class ProgramLauncher
{
public:
    virtual ~ProgramLauncher() = default;
    virtual bool fileExists(const QString& path) const = 0;
    // The full path of a program of that name on the search path; empty when none is installed.
    virtual QString findProgram(const QString& name) const = 0;
    virtual bool startProgram(const QString& path) = 0;
};

} // namespace tavrel

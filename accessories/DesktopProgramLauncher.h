#pragma once

#include "accessories/ProgramLauncher.h"

namespace tavrel {

// Programs of this desktop, found with QStandardPaths and started with QProcess::startDetached.
class DesktopProgramLauncher final : public ProgramLauncher
{
public:
    bool fileExists(const QString& path) const override;
    QString findProgram(const QString& name) const override;
    bool startProgram(const QString& path) override;
};

} // namespace tavrel

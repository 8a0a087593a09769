#pragma once

#include "accessories/ProgramLauncher.h"
#include "accessories/SystemRegistry.h"

#include <QStringList>

#include <optional>

namespace tavrel {

// Finds and starts the operating system's system information tool for the About box: first the
// tool the registry names, where the platform has a registry; otherwise (on this platform always)
// the first desktop system-information program installed on the search path.
class SystemInfoTool
{
public:
    // Longest value data a look-up accepts, in characters.
    static constexpr qsizetype ValueBufferSize = 1024;

    SystemInfoTool(SystemRegistry& registry, ProgramLauncher& launcher);

    // True when a tool was started; false when none is available or it did not start.
    bool start();

    // The programs looked for on the search path, in order of preference.
    static QStringList desktopTools();

    // Reads one registry value as text: a string as it stands, a 32-bit number as its decimal
    // digits, any other type as empty text. Nothing when the key or the value cannot be read.
    static std::optional<QString> GetKeyValue(SystemRegistry& registry, RegistryRoot root,
                                              const QString& keyName, const QString& valueName);

private:
    SystemRegistry& m_registry;
    ProgramLauncher& m_launcher;
};

} // namespace tavrel

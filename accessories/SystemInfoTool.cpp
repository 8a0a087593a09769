/*
 * Starts a system information tool by trying two registry values in turn and then the desktop
 * tools by name. GetKeyValue turns the registry data into text.
 */
#include "accessories/SystemInfoTool.h"

#include <QtEndian>

namespace tavrel {

namespace {

// Registry type codes for a string and for a 32-bit number.
constexpr std::uint32_t RegString = 1;
constexpr std::uint32_t RegDword = 4;

} // namespace

SystemInfoTool::SystemInfoTool(SystemRegistry& registry, ProgramLauncher& launcher)
    : m_registry(registry), m_launcher(launcher)
{
}

QStringList SystemInfoTool::desktopTools()
{
    return {QStringLiteral("hardinfo2"), QStringLiteral("hardinfo"), QStringLiteral("kinfocenter"),
            QStringLiteral("gnome-system-monitor"), QStringLiteral("mate-system-monitor")};
}

bool SystemInfoTool::start()
{
    const RegistryRoot root = RegistryRoot::LocalMachine;
    // A program path named in the registry is started as it stands, and that result is final:
    // nothing further is tried.
    if (const auto path = GetKeyValue(m_registry, root,
                                      QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools\\MSINFO"),
                                      QStringLiteral("PATH")))
        return m_launcher.startProgram(*path);
    if (const auto folder = GetKeyValue(
            m_registry, root, QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools Location"),
            QStringLiteral("MSINFO"))) {
        // A folder named in the registry is also final: a missing MSINFO32.EXE there gives false
        // without trying the desktop tools.
        const QString program = *folder + QStringLiteral("\\MSINFO32.EXE");
        return m_launcher.fileExists(program) && m_launcher.startProgram(program);
    }
    // An installed tool that fails to start lets the next one be tried.
    for (const QString& name : desktopTools()) {
        const QString program = m_launcher.findProgram(name);
        if (!program.isEmpty() && m_launcher.startProgram(program))
            return true;
    }
    return false;
}

std::optional<QString> SystemInfoTool::GetKeyValue(SystemRegistry& registry, RegistryRoot root,
                                                   const QString& keyName, const QString& valueName)
{
    const std::optional<RegistryData> value = registry.queryValue(root, keyName, valueName);
    if (!value || value->data.size() > ValueBufferSize)
        return std::nullopt;
    switch (value->type) {
    case RegString: {
        QByteArray text = value->data;
        if (text.endsWith('\0'))
            text.chop(1);
        return QString::fromLocal8Bit(text);
    }
    case RegDword: {
        // Little-endian; short data reads as if padded with zero bytes.
        QByteArray bytes = value->data.left(4);
        // Example: data 01 02 is padded to 01 02 00 00 and reads as 513.
        bytes.append(4 - bytes.size(), '\0');
        return QString::number(qFromLittleEndian<quint32>(bytes.constData()));
    }
    default:
        // Any other type still counts as found, as empty text.
        return QString();
    }
}

} // namespace tavrel

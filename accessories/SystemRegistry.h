#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

namespace tavrel {

enum class RegistryRoot
{
    LocalMachine
};

// One value as the system registry hands it back: its type (1 a string, 4 a 32-bit number, ...)
// and its data with the length the registry reported, a closing NUL included.
struct RegistryData
{
    std::uint32_t type = 0;
    QByteArray data;
};

// Read-only access to the system registry, where the platform has one. A value is read by
// opening its key for reading, reading it and closing the key again.
class SystemRegistry
{
public:
    virtual ~SystemRegistry() = default;
    virtual std::optional<RegistryData> queryValue(RegistryRoot root, const QString& keyName,
                                                   const QString& valueName) = 0;
};

} // namespace tavrel

#pragma once

#include "accessories/SystemRegistry.h"

namespace tavrel {

// This platform has no system registry: every look-up fails.
class NoSystemRegistry final : public SystemRegistry
{
public:
    std::optional<RegistryData> queryValue(RegistryRoot, const QString&, const QString&) override
    {
        return std::nullopt;
    }
};

} // namespace tavrel

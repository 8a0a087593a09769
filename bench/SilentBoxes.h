#pragma once

#include "controls/MessageBoxes.h"

namespace tavrel::bench {

// The message boxes of a measured window: none is shown, a question is answered No.
class SilentBoxes final : public MessageBoxes
{
public:
    MsgAnswer show(const QString&, MsgButtons, MsgIcon, const QString&) override
    {
        return MsgAnswer::No;
    }
};

} // namespace tavrel::bench

#pragma once

// Which notice the message bar shows (16 higher-bit-rate notice, 7 share
// message ...): the notices that hide or replace one another check it. The
// notifications facet, which shows and hides the bar's links, keeps it.

#include <cstdint>

class MainDialogMessageBarKind
{
public:
    virtual ~MainDialogMessageBarKind() = default;

    virtual int32_t MessageBarKind() = 0;
    virtual void SetMessageBarKind(int32_t kind) = 0;
};

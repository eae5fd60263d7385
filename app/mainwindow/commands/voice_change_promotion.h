#pragma once

// When Voice Change invites the user to try the live voice changer: at the
// first use and then at 5, 10, 20, 40 ... uses, while it is not installed.

#include <cstdint>

// The live voice changer's program key (its desktop entry is found through
// the related programs' table).
inline constexpr const char* kVoiceChangerProgram = "voicechanger";

// Uses 0 and 5 x 2^k (k >= 0).
inline bool IsVoiceChangePromotionCount(int32_t uses)
{
    if (uses == 0)
        return true;
    if (uses < 5 || uses % 5 != 0)
        return false;
    const int32_t halvings = uses / 5;
    return (halvings & (halvings - 1)) == 0;
}

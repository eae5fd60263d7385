#pragma once

// The two trims Auto Trim Start and End try in turn: the detected silence
// first, else the threshold trim. The edit commands' facet does both; tests
// hand it a stand-in to see the order.

#include <cstdint>

class MainDialogEditTrims
{
public:
    virtual ~MainDialogEditTrims() = default;

    // The first project region of the active file (its name compared
    // ignoring case) of the kind (1 a detected leading silence, 2 trailing)
    // selected, the region deleted and the selection deleted; false when none.
    virtual bool TrimDetectedSilence(int32_t kind) = 0;
    // "Auto Trim" at "AutoTrimThreshold" of the start, the end or both, one
    // undo step that stays only when the trim ran to its end; false when not.
    virtual bool AutoTrimEdges(bool trimStart, bool trimEnd) = 0;
};

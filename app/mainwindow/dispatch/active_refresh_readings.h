#pragma once

// What the active-file refresh reads of the system: the trim analyzer's
// stored ranges and the clipboard. ShownActiveRefreshReadings reads the real
// ones; tests hand the active refresh facet a stand-in.

#include "audio/analysis/silence_detect.h"

#include <cstdint>

class MainDialogActiveRefreshReadings
{
public:
    virtual ~MainDialogActiveRefreshReadings() = default;

    // The silent head and tail of a cache id; the stored ranges of the trim analyzer.
    virtual bool ReadTrimSuggestionRanges(uint16_t id, int8_t thresholdDb, SilenceRangeList* ranges) = 0;
    // The clipboard holds audio or text to paste.
    virtual bool ClipboardCanPaste() = 0;
};

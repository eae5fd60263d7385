#pragma once

// What the active-file refresh, the silence suggestions, the status items and
// the command bar need of the rest of the main window: the neighbours' status
// items and windows, the progress window of a task, the trim reader and
// clipboard a test stands in for, and the side bar they show on.

#include "audio/analysis/silence_detect.h"

#include <cstdint>
#include <functional>

class KRFileWindow;
class LExplorerBar;
class LTaskContext;
class LWindow;

class MainDialogActiveRefreshHost
{
public:
    virtual ~MainDialogActiveRefreshHost() = default;

    // The refresh of the active file.
    virtual void UpdateCommandBar() = 0;
    virtual void UpdateSelectionStatus(bool refreshCommandBar) = 0;
    virtual void TileHorizontally() = 0;

    // The suggestions.
    // Auto Trim's analyses under a progress window; what run returns.
    virtual int RunEffectTask(const char* title, const std::function<int(LTaskContext*)>& run) = 0;
    // The silent head and tail of a cache id; the stored ranges of the trim analyzer.
    virtual bool ReadTrimSuggestionRanges(uint16_t id, int8_t thresholdDb, SilenceRangeList* ranges) = 0;

    // The command bar.
    virtual bool ClipboardCanPaste() = 0;
    virtual bool IsGuideRunning() = 0;
    virtual LExplorerBar* SideBar() = 0;
};

#pragma once

// The active-file refresh's readings of this system: the trim analyzer's
// side file and the desktop's clipboard.

#include "app/mainwindow/dispatch/active_refresh_readings.h"

class ShownActiveRefreshReadings : public MainDialogActiveRefreshReadings
{
public:
    bool ReadTrimSuggestionRanges(uint16_t id, int8_t thresholdDb, SilenceRangeList* ranges) override;
    bool ClipboardCanPaste() override;
};

#pragma once

// A small pop-up panel to type a time as hours, minutes, seconds and
// milliseconds within bounds; every field is limited as it is typed, and
// Return moves from field to field and closes after the milliseconds.

#include "toolkit/window/dialogs/modeless_dialog.h"

#include <cstdint>

namespace platform {
class View;
}

// Command and control ids of the pop-up.
constexpr int32_t kTimeEntryHours = 1001;
constexpr int32_t kTimeEntryMinutes = 1002;
constexpr int32_t kTimeEntrySeconds = 1003;
constexpr int32_t kTimeEntryMilliseconds = 1004;
constexpr int32_t kTimeEntryReturn = 2001;

// Hours (not reduced to days), minutes, seconds, milliseconds of t.
void SplitTimeParts(int64_t milliseconds, uint32_t parts[4]);

class TimeEntryPopup : public LModelessKeyDialog
{
public:
    TimeEntryPopup();
    ~TimeEntryPopup() override;

    void Create() override;
    void OnDestroy() override;
    void OnCommand(int command, int extra) override;
    using LModelessKeyDialog::TranslateKey;
    bool TranslateKey(LKey key) override;

    // The field id that holds the keyboard focus, or 0.
    int32_t FocusedField() const;

    int64_t minimumMs = 0;
    int64_t maximumMs = 0;
    int64_t valueMs = 0;
    uint32_t minimumParts[4] = {};
    uint32_t maximumParts[4] = {};
    uint32_t valueParts[4] = {};
    uint32_t changed = 0;

private:
    void LimitField(int index);
    platform::View* Field(int32_t id) const;
    bool rewriting_ = false;
};

// Shows the pop-up at the owner view's top-left corner and returns once it has
// closed; false when its window did not open. The caller then reads valueMs
// and changed.
bool RunTimeEntryPopup(TimeEntryPopup* popup, platform::View* ownerView, int64_t minimumMs, int64_t valueMs,
                       int64_t maximumMs);

#pragma once

// What the main window's keys ask before they are dispatched: which window
// has the keyboard, whether a text field is edited, the search field and the
// player's buttons. The keys facet answers them itself; a test hands a
// stand-in to pick the key window and hear what the search field took.

#include "toolkit/window/base/keys.h"

#include <cstdint>

class MainDialogKeyWindowTargets
{
public:
    virtual ~MainDialogKeyWindowTargets() = default;

    // The window that has the keyboard, as the keys tell them apart.
    enum class KeyWindowKind
    {
        Main,
        FileWindow,
        BookmarkList,
        RegionList,
        Speech,
        Fft,
        TemporalFft,
        Other
    };
    virtual KeyWindowKind ActiveKeyWindowKind() = 0;
    virtual bool FocusIsTextField() = 0;
    // The search field takes the key; false when it has none.
    virtual bool SearchBarKey(LKey key) = 0;
    // The player panel's button id drawn up again (its key was let go).
    virtual void ReleasePlayerButton(int32_t id) = 0;
};

#pragma once

// What the main window's keys reach once dispatched: which window has the
// keyboard, the search field and the player's buttons, and the commands of
// the other rooms (join, paste, selection, shuttle play, zoom, renames, the
// speech window and the bookmark list); the fades have targets of their own
// (fade_key_targets.h). The window answers them; a test hands a stand-in to
// hear which one a key reached.

#include "toolkit/window/base/keys.h"

#include <cstdint>

class MainDialogKeyTargets
{
public:
    virtual ~MainDialogKeyTargets() = default;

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

    // Command-J: Batch Join, as command 2041.
    virtual void JoinFiles() = 0;
    virtual void PasteMixCommand() = 0;
    virtual void PasteCycleCommand() = 0;
    virtual bool MayStartRecordingFromKey() = 0;
    virtual void SelectNone() = 0;
    virtual bool SelectToStart() = 0;
    virtual bool SelectToEnd() = 0;
    // Shuttle playback from the cursor at rate (negative: backwards).
    virtual void PlayFromCursorAtRate(double rate) = 0;
    // Stops, then plays again from where the last playback started.
    virtual void ReplayFromLastStart() = 0;
    virtual void ZoomIn() = 0;
    virtual void ZoomOut() = 0;
    // F2 in the region list or the bookmark list: its selected entry renamed.
    virtual void BeginRegionRename() = 0;
    virtual void BeginBookmarkRename() = 0;
    // The speech window and the bookmark list take keys first when key.
    virtual bool SpeechWindowKey(LKey key) = 0;
    virtual bool BookmarkListKey(LKey key) = 0;
};

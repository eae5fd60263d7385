#pragma once

// What the posted events, the suggestion menus, the search results and the
// time displays need of the rest of the main window beyond the toolkit
// window, the editor frame and the documents: the transport and the
// recorder, the view toggles, the commands of other groups the events run
// and the tool bar (the region, bookmark, notice and gesture events go to
// their facets).

#include <cstdint>
#include <memory>
#include <vector>

using LSoundTime = int64_t;

class MainDialogEventsHost
{
public:
    virtual ~MainDialogEventsHost() = default;

    // The transport, the recorder (1 waiting, 2 recording) and its standby.
    virtual int32_t RecorderState() = 0;
    virtual bool RecorderActive() = 0;
    virtual bool StopRecording(bool userRequest) = 0;
    virtual void Play(LSoundTime position) = 0;
    virtual void StopRecordStandby() = 0;
    virtual bool StartRecordStandby(bool force) = 0;

    // Files: a new one when none is left, a sound as a new one, the delete.

    // The window's layout (the view toggles are the layout facet's).
    virtual void UpdateCommandBar() = 0;
    virtual void UpdateFileWindowLayout() = 0;

    // Commands of other groups the events run.

    // The callouts.
    virtual void ShowToolbarButtonCallout(int command, int tab, const char* text) = 0;
};

#pragma once

// The modal runs the region events hand over to a person: the rename
// prompt, the files the regions go to and the silence removal's progress
// window. ShownRegionEventsDialogs shows them; tests hand the facet a
// stand-in.

#include <cstdint>
#include <string>
#include <vector>

class MainDialogRegionEventsDialogs
{
public:
    virtual ~MainDialogRegionEventsDialogs() = default;

    // The rename prompt ("Enter Region Name"); false when cancelled.
    virtual bool AskRegionName(std::string* name) = 0;
    // The open-files dialog of event 97; false when cancelled.
    virtual bool AskFilesForRegions(std::vector<std::string>* paths, std::string* folder) = 0;
    // The silence removal's progress window: opened, one step pumped (true
    // when the user cancelled), the texts and bar, closed.
    virtual void OpenSilenceProgress() = 0;
    virtual bool SilenceProgressCancelled() = 0;
    virtual void SetSilenceProgress(const char* line, int32_t done, int32_t total) = 0;
    virtual void CloseSilenceProgress() = 0;
};

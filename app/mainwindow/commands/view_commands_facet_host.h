#pragma once

// What the view, window and selection commands need of the rest of the main
// window, beyond the toolkit window, the editor frame and the facets they
// are handed: the zoom and command bar of the active file, the whole
// commands of other rooms they hand on and the recent files.

#include "audio/storage/cut_list.h"

#include <cstdint>
#include <memory>

class MainDialogViewCommandsHost
{
public:
    virtual ~MainDialogViewCommandsHost() = default;

    // The active file and its views.
    virtual void UpdateFileWindowLayout() = 0;

    // The whole commands of other rooms the view commands hand on.
    virtual bool StopRecording(bool userRequest) = 0;
    virtual void Play(LSoundTime position) = 0;

    // The message bar with links.
    virtual void ShowMessageBarLinks(const char* text, const char* link1, int32_t command1, const char* link2,
                                     int32_t command2, const char* link3, int32_t command3, int32_t style) = 0;
};

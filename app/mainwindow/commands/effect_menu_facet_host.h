#pragma once

// What the effect and fade commands, the effect pop-up menus and the dialogs
// they show need of the rest of the main window, beyond the editor frame,
// the documents and the facets they are handed.

#include "playback/player/player.h"

#include <cstdint>
#include <functional>
#include <initializer_list>

class LTaskContext;

class MainDialogEffectMenuHost
{
public:
    virtual ~MainDialogEffectMenuHost() = default;

    // One processing step under a progress window titled title.
    virtual int RunEffectTask(const char* title, const std::function<int(LTaskContext*)>& run) = 0;

    // The transport: the recorder's state (1 waiting, 2 recording), its stop, play.
    virtual int32_t RecorderState() = 0;
    virtual bool StopRecording(bool userRequest) = 0;
    virtual void Play(int64_t position) = 0;
    virtual LSoundPlayer& Player() = 0;
    virtual LSoundPlayer& PreviewPlayer() = 0;

    // The window's bars and menus.
    virtual void UpdateFileWindowLayout() = 0;
};

#pragma once

// What the transport, file and edit command groups and the cloud transfers
// need of the rest of the main window, beyond the editor frame, the file
// command window and the documents: the player and the recorder (the
// transport calls and the state words), the message bar and menus and a few
// neighbours' refreshes.

#include "app/mainwindow/transport/transport_calls.h"
#include "audio/storage/cut_list.h"
#include "playback/player/player.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class LTaskContext;

class MainDialogCommandGroupsHost : public MainDialogTransportCalls
{
public:
    virtual ~MainDialogCommandGroupsHost() = default;

    // The player, the recorder and the scrub.
    virtual bool IsPlayerPlaying() = 0;
    // 1 waiting, 2 recording.
    virtual int32_t RecorderState() = 0;
    virtual bool IsScrubPlayerRunning() = 0;
    virtual void Play(LSoundTime position) = 0;
    virtual void StopPlayback() = 0;
    virtual bool StopRecording(bool userRequest) = 0;
    virtual LSoundPlayer& PreviewPlayer() = 0;

    // Callouts and the message bar.
    virtual void ShowMessageBarLinks(const char* text, const char* link1, int32_t command1, const char* link2,
                                     int32_t command2, const char* link3, int32_t command3, int32_t kind) = 0;
    virtual void ShowToolbarButtonCallout(int command, int tab, const char* text) = 0;

    virtual void OnEvent(int32_t code, int64_t p1, int64_t p2) = 0;

    // Edits: the neighbours they refresh and the progress window they run in.
    virtual int RunEffectTask(const char* title, const std::function<int(LTaskContext*)>& run) = 0;
};

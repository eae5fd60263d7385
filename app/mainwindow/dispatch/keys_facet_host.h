#pragma once

// What the main window's keys need of the rest of the window beyond the key
// targets and the facets they are handed: the transport, the recorder and
// the assistant bar.

#include "app/mainwindow/commands/command_groups_facet_host.h"

#include <cstdint>

class MainDialogKeysHost
{
public:
    virtual ~MainDialogKeysHost() = default;

    // The transport and the recorder.
    virtual void CallTransport(MainDialogCommandGroupsHost::TransportCall call, int value) = 0;
    virtual bool IsPlayerPlaying() = 0;
    virtual bool RecorderActive() = 0;
    virtual bool StopTransport(bool userRequest) = 0;
    virtual bool IsAssistantBarShown() = 0;
};

#pragma once

// What the main window's keys need of the rest of the window beyond the key
// targets and the facets they are handed (the transport's calls among them):
// the player's and the recorder's state and the assistant bar.

class MainDialogKeysHost
{
public:
    virtual ~MainDialogKeysHost() = default;

    // The transport and the recorder.
    virtual bool IsPlayerPlaying() = 0;
    virtual bool RecorderActive() = 0;
    virtual bool StopTransport(bool userRequest) = 0;
    virtual bool IsAssistantBarShown() = 0;
};

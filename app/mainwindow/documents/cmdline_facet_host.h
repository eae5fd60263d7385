#pragma once

// What the command line, the open requests and the crash recovery need of the
// rest of the main window, beyond the toolkit window, the editor, the
// documents and the facets they are handed.

#include <cstdint>

using LSoundTime = int64_t;

class MainDialogCmdlineHost
{
public:
    virtual ~MainDialogCmdlineHost() = default;

    // The transport the options act on.
    virtual void Play(LSoundTime position) = 0;
    virtual bool RecorderActive() = 0;

    // A recent file's open is a step of the running guide.
    virtual void RefreshAssistantBar() = 0;
};

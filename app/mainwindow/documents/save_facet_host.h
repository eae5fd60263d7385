#pragma once

// What saving, closing and loading files and projects need of the rest of
// the main window: the transport stop a save asks, the format conversions a
// save may make and the refreshes after a project load.

#include <cstdint>
#include <memory>
#include <string>

template <class Output> class LSoundPlayerTemplate;
class LSoundPlayerLLCA;
using LSoundPlayer = LSoundPlayerTemplate<LSoundPlayerLLCA>;
using LSoundTime = int64_t;

class MainDialogSaveHost
{
public:
    virtual ~MainDialogSaveHost() = default;

    // Stops the transport before a save or a close; false when refused.
    virtual bool StopTransportForSave() = 0;
    // What else shows the loaded project.
    virtual void Play(LSoundTime position) = 0;

    // The conversions a save makes to fit its format, and the preview's player.
    virtual LSoundPlayer& PreviewPlayer() = 0;
};

#pragma once

// "Layron Project Import": the import type and whether MIDI clips are
// rendered, read from and written back to the settings.

#include "editor/commands/dialogs/small_param_dialogs.h"

namespace platform {
class View;
}

enum : int32_t
{
    kLayronTypeGroupId = 101,
    kLayronEachTrackId = 102,
    kLayronEachClipId = 103,
    kLayronWholeProjectId = 104,
    kLayronRenderMidiId = 105,
};

class LayronImportTypeDialog : public KRSmallParamDialog
{
public:
    LayronImportTypeDialog() { helpTopic = "projects"; }
    void Create() override;
    bool OnOK() override;
};

// True on OK, with "Settings"/"LayronImportType" and "LayronImportMidi" written.
bool RunLayronImportTypeDialog(platform::View* owner);
// The stored choices: the type (0, 1 or 2) and whether MIDI is rendered.
uint32_t StoredLayronImportType();
bool StoredLayronRenderMidi();

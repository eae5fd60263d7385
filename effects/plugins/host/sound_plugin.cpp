/*
 * Supplies the defaults a plug-in kind can leave alone: an undefined identity, the effect's name
 * for display, empty parameter texts and the shared name prompt.
 */
#include "effects/plugins/host/sound_plugin.h"

#include "effects/plugins/host/preset_name_prompt.h"

LSoundPlugin::LSoundPlugin()
{
    info.Set(CreatePluginInfo(kPluginKindUndefined));
}

LSoundPlugin::~LSoundPlugin()
{
    info.Set(nullptr);
}

void LSoundPlugin::GetDisplayName(char* text) const
{
    GetName(text, kPluginTextSize);
}

void LSoundPlugin::GetParamDisplay(int32_t, char* text) const
{
    if (text)
        text[0] = 0;
}

void LSoundPlugin::GetParamLabel(int32_t, char* text) const
{
    if (text)
        text[0] = 0;
}

bool LSoundPlugin::AskPresetName(std::string& name, platform::View* owner) const
{
    return AskUserPresetName(name, owner);
}

void LSoundPlugin::SetSelectedPresetName(const char* name)
{
    selectedPresetName.assign(name ? name : "");
    // Cuts by bytes, so the name with its NUL fits a kPluginTextSize buffer.
    if (selectedPresetName.size() > kPluginTextSize - 1)
        selectedPresetName.resize(kPluginTextSize - 1);
}

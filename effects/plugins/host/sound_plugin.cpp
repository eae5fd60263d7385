#include "effects/plugins/host/sound_plugin.h"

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

/*
 * Answers the effect's name from its process, or an empty one without it.
 */
#include "effects/plugins/vst/vst_plugin_effect.h"

std::string VSTPluginEffect::PluginName() const
{
    char name[kPluginTextSize] = {};
    if (process_)
        process_->GetName(name, sizeof name);
    return name;
}

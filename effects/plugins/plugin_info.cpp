#include "effects/plugins/plugin_info.h"

#include "core/settings/settings_store.h"

#include <string>

namespace {

std::string TypeKey(const char* family)
{
    return std::string(family ? family : "") + "PluginType";
}

} // namespace

void LSoundPluginInfoBase::SavePluginType(const char* family) const
{
    WriteSettingInt("Settings", TypeKey(family).c_str(), int32_t(pluginType));
}

void LSoundPluginInfoBase::LoadPluginType(const char* family)
{
    const int32_t stored = ReadSettingInt("Settings", TypeKey(family).c_str(), 0);
    pluginType = stored == 1 || stored == 2 ? uint32_t(stored) : 0;
}

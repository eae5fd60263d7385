#include "effects/plugins/chain/plugin_lists.h"

std::vector<LSoundPluginInfo>& ProgramVSTList()
{
    static std::vector<LSoundPluginInfo> list;
    return list;
}

std::vector<LSoundPluginInfo>& ProgramAudioUnitList()
{
    static std::vector<LSoundPluginInfo> list;
    return list;
}

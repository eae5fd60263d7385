#pragma once

// The plug-ins every chain window lists: the VST plug-ins the user's search
// found and the Audio Units of the system. One list each for the program;
// a rescan in one window empties and refills them for all.

#include "effects/plugins/host/validated_plugins.h"
#include "effects/plugins/plugin_info.h"

#include <vector>

std::vector<LSoundPluginInfo>& ProgramVSTList();
std::vector<LSoundPluginInfo>& ProgramAudioUnitList();

// "Effect Chain Window"/"ClosedSafely": "0" while a plug-in window is open,
// "1" once it closed normally. A "0" found when a window opens means the
// last one went down with the program (a plug-in may have crashed it), so
// the plug-in list is searched again before it is trusted.
bool PluginWindowClosedSafely();
void SetPluginWindowClosedSafely(bool closed);

/*
 * Fits the plug-in window to the program's shared Audio Unit list, which it rebuilds and shows in
 * the pull-downs.
 */
#include "effects/plugins/audio_unit_window.h"

#include "effects/plugins/audio_unit_entry.h"
#include "effects/plugins/chain/plugin_lists.h"
#include "toolkit/controls/pull_down_list.h"

void AudioUnitEffectWindow::ShowHelp()
{
    OpenHelpTopic("au");
}

std::vector<LSoundPluginInfo>& AudioUnitEffectWindow::PluginList()
{
    return ProgramAudioUnitList();
}

void AudioUnitEffectWindow::LoadPluginList()
{
    // Emptied first because EnumerateAudioUnits appends; otherwise a second load would list
    // entries twice.
    ProgramAudioUnitList().clear();
    EnumerateAudioUnits(ProgramAudioUnitList());
}

void AudioUnitEffectWindow::Refresh()
{
    platform::View* v = view.get();
    const int previous = v ? LPullDownList::GetSelectedIndex(v, kPluginWindowPluginListId) : -1;
    LoadPluginList();
    FillPluginList();
    FillPresetList();
    // The new list may be shorter, so the old index is selected only if it still exists.
    if (v && previous >= 0 && previous < LPullDownList::GetItemCount(v, kPluginWindowPluginListId))
        LPullDownList::SetSelectedIndex(v, kPluginWindowPluginListId, previous);
}

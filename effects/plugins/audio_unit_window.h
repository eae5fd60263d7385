#pragma once

// The plug-in window over the system's Audio Unit effects: the VST window
// with its own title ("Audio Unit Plugins"), help topic ("au") and list, the
// Audio Unit components the system offers. Linux has none, so the list holds
// "--- Select a Plugin ---" alone and the window hosts nothing; the main
// window keeps its menu entry disabled.

#include "effects/plugins/host/plugin_effect_window.h"

class AudioUnitEffectWindow : public PluginEffectWindow
{
public:
    using PluginEffectWindow::PluginEffectWindow;

    void ShowHelp() override;
    // Builds the component list again, refills both pull-downs and selects
    // the entry at the index selected before (the entry now there).
    void Refresh() override;
    // Builds the component list again.
    void LoadPluginList() override;
    const char* ListTitle() const override { return "Audio Unit Plugins"; }
    std::vector<LSoundPluginInfo>& PluginList() override;
    bool OffersRefreshEntry() const override { return false; }
};

#pragma once

// The plug-in effect window as the main window sees it: the window hosts one
// plug-in for live preview and applying, and the plug-in answers how many
// channels it processes and what it is called. The processing itself is an
// effect object, so an applied plug-in runs like any other effect stream.
// VSTPluginEffect (vst/vst_plugin_effect.h) is the VST effect object in this form.

#include "toolkit/window/dialogs/resizable_key_window.h"

#include <cstdint>
#include <string>

class LSoundProcess;

class KRPluginEffect
{
public:
    virtual ~KRPluginEffect() = default;
    // The channels the plug-in takes and gives back.
    virtual int32_t RequestedChannelCount() const = 0;
    virtual std::string PluginName() const = 0;
    // The processing; null when the plug-in cannot process.
    virtual LSoundProcess* Processor() = 0;
};

// The window itself is PluginEffectWindow (host/plugin_effect_window.h).
class KRVSTWindow : public LResizableKeyWindow
{
public:
    // Not owned: the host keeps the plug-in while the window shows it.
    KRPluginEffect* plugin = nullptr;
    // The owner plays through the plug-in while this is set (command 218
    // carries its address).
    bool live = false;
};

#pragma once

// A VST effect object as the plug-in window hands it to the main window's
// apply: the channels it takes are the plug-in's inputs, its name the
// object's, and the processing the object itself.

#include "effects/plugins/plugin_window.h"
#include "effects/plugins/vst/vst_plugin_process.h"

#include <memory>
#include <string>

class VSTPluginEffect : public KRPluginEffect
{
public:
    explicit VSTPluginEffect(std::unique_ptr<VSTPluginProcess> process) : process_(std::move(process)) {}

    int32_t RequestedChannelCount() const override { return process_ ? process_->GetMaxInputChannels() : 0; }
    std::string PluginName() const override;
    // Null while the plug-in is not loaded.
    LSoundProcess* Processor() override
    {
        return process_ && process_->IsUsable() ? process_.get() : nullptr;
    }

    VSTPluginProcess* Process() const { return process_.get(); }

private:
    std::unique_ptr<VSTPluginProcess> process_;
};

#pragma once

// The effect object every hosted plug-in process derives from: an effect
// object (chains, chain files, projects, preview and apply) that also names
// its plug-in through an identity record and answers what plug-in windows
// and chain windows ask without knowing the plug-in's kind.

#include "audio/stream/sound_process.h"
#include "effects/plugins/plugin_info.h"

#include <cstddef>
#include <cstdint>
#include <string>

class LSoundPluginPreset;
class MidiSequence;
namespace platform {
class View;
}

class LSoundPlugin : public LSoundProcess
{
public:
    // Identity: a fresh undefined record; the concrete class replaces it.
    LSoundPlugin();
    ~LSoundPlugin() override;

    // Renders a MIDI sequence through an instrument plug-in.
    virtual void CreateInstrumentSource(LSoundSource& out, MidiSequence* sequence, uint32_t track,
                                        uint32_t sampleRate, bool allTracks, bool allNotesOff) = 0;
    // text holds kPluginTextSize bytes; the effect's name unless overridden.
    virtual void GetDisplayName(char* text) const;
    // Lets an open editor bring itself up to date.
    virtual void UpdateEditor() = 0;
    // Whether the plug-in's editor is open.
    virtual bool HasEditor() const = 0;
    virtual bool IsInstrument() const = 0;
    // A new process for the same plug-in in its default state.
    virtual LSoundPlugin* CreateInstance() const = 0;
    virtual void SetFlag(uint8_t f) { flag = f; }
    virtual uint8_t GetFlag() const { return flag; }
    virtual LSoundPluginInfo& GetPluginInfo() { return info; }
    // The identity's kind; 0 without a record.
    virtual int32_t GetPluginKind() const { return info.Get() ? info.Get()->GetKind() : 0; }
    virtual int32_t GetMaxInputChannels() const = 0;
    // text holds kPluginTextSize bytes.
    virtual void GetParamName(int32_t index, char* text) const = 0;
    // The plug-in's text for the current value; empty unless overridden.
    virtual void GetParamDisplay(int32_t index, char* text) const;
    // The value's unit; empty unless overridden.
    virtual void GetParamLabel(int32_t index, char* text) const;

    // User presets and preset files.
    using LSoundProcess::ApplyPreset;
    // The plug-in's state now, as a new record.
    virtual LSoundPluginPreset GetCurrentPreset() const = 0;
    // Applies a record of this plug-in's kind.
    virtual void ApplyPreset(const LSoundPluginPreset& preset) = 0;
    // The state as a preset file named after the path's title.
    virtual bool SavePresetFile(const char* path) const = 0;
    virtual bool SaveUserPreset(const char* name) const = 0;
    // False when there is no such preset.
    virtual bool DeleteUserPreset(const char* name) const = 0;
    // Fills out (room holders at most) with the presets of the user preset
    // folder that belong to this plug-in, in name order; answers the count.
    virtual int32_t GetUserPresets(LSoundPluginPreset* out, int32_t room) const = 0;
    // False when there is no folder for it.
    virtual bool GetUserPresetFolder(std::string& out) const = 0;
    virtual bool IsOwnPreset(const LSoundPluginPreset& preset) const = 0;
    // The shared name prompt; name receives the accepted name.
    virtual bool AskPresetName(std::string& name, platform::View* owner) const;
    virtual bool AskPresetExportPath(platform::View* owner, std::string& path) const = 0;
    virtual bool AskPresetImportPath(platform::View* owner, std::string& path) const = 0;
    // What the preset bar last showed as chosen.
    virtual void SetUserPresetSelected(bool selected) { userPresetSelected = selected; }
    virtual bool IsUserPresetSelected() const { return userPresetSelected; }
    // Kept to 259 bytes.
    virtual void SetSelectedPresetName(const char* name);
    virtual const char* GetSelectedPresetName() const { return selectedPresetName.c_str(); }

protected:
    uint8_t flag = 0; // stored only
    bool userPresetSelected = false;
    std::string selectedPresetName;
    LSoundPluginInfo info;
};

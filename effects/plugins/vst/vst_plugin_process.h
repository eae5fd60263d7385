#pragma once

// The effect object of one hosted VST plug-in, and its loading. A plug-in
// library is opened once per program run (lazy, local symbols) and kept open
// once accepted; later loads of the same path (compared exactly) reuse the
// handle. The object stands in chains, chain files and projects: a loaded
// one writes its plug-in's program and values; one that is not loaded writes
// back what it read unchanged, so a chain naming a plug-in this user has not
// validated runs none of its code and loses nothing.

#include "effects/plugins/host/sound_plugin.h"
#include "effects/plugins/vst/vst_plugin_instance.h"

#include "audio/stream/counted_ptr.h"
#include "core/files/sdf_types.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// A program in the ".fxp" layout, 32-bit fields in host byte order.
struct VSTProgramImage
{
    std::vector<uint8_t> bytes;
};
// The program the instance holds now; empty without an instance.
VSTProgramImage GetProgramImage(VSTPluginInstance* instance);

class VSTPluginProcess : public LSoundPlugin, public VSTHostObject
{
public:
    // Loads the plug-in at path: the caller has chosen it (the user, or the
    // user's search).
    explicit VSTPluginProcess(const std::string& path);
    // An object that names path without loading it.
    static VSTPluginProcess* Unloaded(const std::string& path);
    ~VSTPluginProcess() override;

    // The input through the plug-in (converted to its channel count and
    // back); the input itself while the plug-in is not loaded.
    void CreateStream(LSoundSource& out, const LSoundSource& input) override;
    void GetName(char* text, size_t size) const override;
    int32_t GetTypeId() const override { return 32767; }
    LSoundProcess* Clone() const override;
    bool IsUsable() const override;
    int32_t GetParamCount() const override;
    // value points at a float 0..1.
    void SetParam(int32_t index, const void* value) override;
    void GetParamInfo(int32_t index, LSoundProcessParamInfo& info) const override;
    void WriteSettings(LSDFWriter& writer) const override;
    void ReadSettings(LSDFReader& reader, const LSDFChunk& level) override;
    // The older layout in the iterator's current chunk: u8 bypass, the path,
    // u32 count and that many floats.
    void ReadSettingsPositional(LSDFReader& reader, LSDFChunkIterator& it) override;
    int32_t GetEditorKind() const override { return kEditorPlugin; }
    bool HasPluginEditor() const override;
    void OpenPluginEditor(void* hostView) override;
    void ClosePluginEditor() override;
    void GetEditorSize(uint32_t* width, uint32_t* height) const override;
    int32_t GetPresetCount() const override;
    void GetPresetName(int32_t index, char* name) const override;
    void ApplyPreset(int32_t index) override;
    void ApplyProgramData(const void* image, size_t size) override;
    int32_t FindMatchingPreset() const override;
    void SetDefaults() override;

    void CreateInstrumentSource(LSoundSource& out, MidiSequence* sequence, uint32_t track,
                                uint32_t sampleRate, bool allTracks, bool allNotesOff) override;
    void GetDisplayName(char* text) const override;
    void UpdateEditor() override;
    bool HasEditor() const override { return editorOpen_; }
    bool IsInstrument() const override;
    LSoundPlugin* CreateInstance() const override;
    int32_t GetMaxInputChannels() const override;
    void GetParamName(int32_t index, char* text) const override;
    void GetParamDisplay(int32_t index, char* text) const override;
    void GetParamLabel(int32_t index, char* text) const override;

    using LSoundPlugin::ApplyPreset;
    LSoundPluginPreset GetCurrentPreset() const override;
    void ApplyPreset(const LSoundPluginPreset& preset) override;
    bool SavePresetFile(const char* path) const override;
    bool SaveUserPreset(const char* name) const override;
    bool DeleteUserPreset(const char* name) const override;
    int32_t GetUserPresets(LSoundPluginPreset* out, int32_t room) const override;
    bool GetUserPresetFolder(std::string& out) const override;
    bool IsOwnPreset(const LSoundPluginPreset& preset) const override;
    bool AskPresetExportPath(platform::View* owner, std::string& path) const override;
    bool AskPresetImportPath(platform::View* owner, std::string& path) const override;

    VstTimeInfo* HostTimeInfo() override { return &timeInfo_; }
    void OnParameterAutomated(int32_t index) override;

    // Loads or reloads the plug-in named by the path.
    void LoadPlugin();
    // The current state becomes what SetDefaults returns to.
    void TakeDefaultsSnapshot();
    // When the instance is loaded and index is a program: selects it.
    void SelectProgram(int32_t index);

    const std::string& Path() const { return path_; }
    VSTPluginInstance* Instance() const { return instance_.Get(); }
    void* LibraryHandle() const { return library_; }
    const std::vector<uint8_t>& DefaultsSnapshot() const { return snapshot_; }

private:
    struct PendingState
    {
        std::vector<float> values;
        bool hasProgram = false;
        uint32_t program = 0;
        std::string programName;
        std::vector<uint8_t> vst3State; // a VST 3 plug-in's ".vstpreset" body
    };
    struct UnloadedTag
    {
    };
    VSTPluginProcess(const std::string& path, UnloadedTag);

    bool Loaded() const { return instance_ && instance_->IsLoaded(); }
    // Of user preset files: ".vstpreset" for a VST 3 plug-in, else ".fxp".
    const char* Extension() const;
    void ApplyImage(const uint8_t* image, size_t size);
    void ApplyPendingState();
    void UnloadPlugin();
    void CloseEditorWindow();
    // Loads path when the user's search validated it or it is the one loaded now.
    bool MayLoad(const std::string& path) const;
    void ReadHeaderLevel(LSDFReader& reader, const LSDFChunk& level);
    void WriteOwnSettings(LSDFWriter& writer) const;
    void SetIdentityFromInstance();

    LCountedPtr<VSTPluginInstance> instance_;
    VstTimeInfo timeInfo_{};
    int32_t editorWidth_ = 0;
    int32_t editorHeight_ = 0;
    void* parentView_ = nullptr;
    uint64_t nativeEditor_ = 0; // the window the editor draws into
    std::string path_;
    void* library_ = nullptr;
    bool editorOpen_ = false;
    std::unique_ptr<PendingState> pending_;
    std::vector<uint8_t> snapshot_;
    // What was read while the plug-in was not loaded, written back unchanged
    // while the header values read with it stand.
    LSDFKeptChunks kept_;
    uint8_t keptBypass_ = 0;
    uint32_t keptValue_ = 0;
};

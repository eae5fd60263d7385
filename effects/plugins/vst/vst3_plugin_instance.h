#pragma once

// The host side of one VST 3 plug-in, behind the operations of the VST 2
// instance so the effect object holds either kind. The first class of the
// module in the audio effect category is used; its state travels as
// ".vstpreset" bodies (files, and the entry of a saved chain) and its
// controls live in its own editor, so it offers no parameters or programs
// here.

#include "effects/plugins/vst/vst_block.h"
#include "effects/plugins/vst/vst_plugin_instance.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vst3 {
class Module;
class PlugProvider;
class AudioClient;
class HostApplication;
class PlugFrame;
class ComponentHandler;
class IPlugView;
struct ClientBuffers;
} // namespace vst3

class VST3PluginInstance : public VSTPluginInstance
{
public:
    static constexpr int32_t kBlockFrames = kVSTHostBlockFrames;

    VST3PluginInstance();
    ~VST3PluginInstance() override;

    // path is the ".vst3" bundle; library is not used.
    bool Load(void* library, const char* path) override;
    bool Close() override;
    void Open() override {}
    bool IsValid() const override;
    bool IsInstrument() override { return false; }
    void SetHostObject(VSTHostObject* host) override { host_ = host; }
    void SetHostData(void* data) override { hostData_ = data; }
    VSTHostObject* GetHostObject() const override { return host_; }
    void* GetHostData() const override { return hostData_; }
    void GetName(char* out) override;
    bool IsLoaded() const override;
    int32_t GetUniqueId() const override { return 0; }
    int32_t GetVersion() const override { return 0; }
    int32_t GetParameterCount() const override { return 0; }
    void SetParameter(int32_t, float) override {}
    float GetParameter(int32_t) const override { return 0.0f; }
    void GetParameterName(int32_t, char* out) override { Clear(out); }
    void GetParameterLabel(int32_t, char* out) override { Clear(out); }
    void GetParameterDisplay(int32_t, char* out) override { Clear(out); }
    int32_t GetProgramCount() const override { return 0; }
    bool UsesProgramChunks() const override { return false; }
    void GetProgramNameIndexed(int32_t, char* out) override { Clear(out); }
    void SetProgramNameIndexed(int32_t, const char*) override {}
    int32_t GetProgram() override { return 0; }
    void GetProgramName(char* out) override { Clear(out); }
    void* GetProgramChunk(int32_t* size) override;
    void* GetBankChunk(int32_t* size) override;
    void SetProgram(int32_t) override {}
    void SetProgramChunk(int32_t, void*) override {}
    void SetBankChunk(int32_t, void*) override {}
    bool HasEditor() const override;
    // parent is the X11 window id the view is embedded in.
    void OpenEditor(void* parent) override;
    void CloseEditor(void* parent) override;
    void GetEditorSize(int32_t* width, int32_t* height) override;
    void EditorIdle() override {}
    int32_t GetInputCount() const override;
    int32_t GetOutputCount() const override;
    bool CanProcessReplacing() const override { return true; }
    bool CanReceiveMidi() override { return false; }
    void Suspend() override {}
    void Resume() override {}
    bool StartProcess() override { return false; }
    bool StopProcess() override { return false; }
    // Audio runs through the audio client (ProcessClient).
    bool ProcessReplacing(float**, float**, int32_t) override { return false; }
    void ProcessEvents(VstEvents*) override {}
    void SetSampleRate(int32_t rate) override;
    void SetBlockSize(int32_t) override {}

    // The chosen class's name and vendor; empty without a provider. out holds kTextSize bytes.
    void GetPluginName(char* out) const;
    void GetVendorName(char* out) const;

    // Before a stream is set up: a restart the plug-in asked for that changes
    // its buses (kIoChanged, kReloadComponent) re-reads them and sets the
    // processing up again; other flags are dropped.
    void ApplyRestart();
    // One block through the audio client; false without one or on failure.
    bool ProcessClient(vst3::ClientBuffers& buffers, int64_t continuousFrames);
    int32_t SampleRate() const { return sampleRate_; }

    vst3::PlugProvider* Provider() const { return provider_.get(); }
    vst3::AudioClient* Client() const { return client_.get(); }
    vst3::HostApplication* HostApp() const { return hostApp_.get(); }
    vst3::PlugFrame* Frame() const { return frame_.get(); }
    vst3::ComponentHandler* Handler() const { return handler_.get(); }
    bool EditorAttached() const { return view_ != nullptr; }

private:
    static void Clear(char* out)
    {
        if (out)
            out[0] = 0;
    }
    void ReleaseView();
    void DetachHandler();

    int32_t sampleRate_ = 44100;
    std::shared_ptr<vst3::Module> module_;
    std::unique_ptr<vst3::PlugProvider> provider_;
    std::unique_ptr<vst3::HostApplication> hostApp_;
    std::unique_ptr<vst3::PlugFrame> frame_;
    std::unique_ptr<vst3::ComponentHandler> handler_;
    vst3::IPlugView* view_ = nullptr;
    std::shared_ptr<vst3::AudioClient> client_;
    VSTHostObject* host_ = nullptr;
    void* hostData_ = nullptr;
};

// The ".vstpreset" side of a loaded instance: the provider's class, its
// component and controller. False without a provider.
// Saving hands the edits waiting for the next processing call to the
// processor first; loading drops them once the states are set.
bool SaveVST3PresetFile(VST3PluginInstance* instance, const char* path);
bool LoadVST3PresetFile(VST3PluginInstance* instance, const char* path);
// The same ".vstpreset" body in memory, for a chain file.
bool GetVST3StateBytes(VST3PluginInstance* instance, std::vector<uint8_t>* out);
bool SetVST3StateBytes(VST3PluginInstance* instance, const std::vector<uint8_t>& bytes);

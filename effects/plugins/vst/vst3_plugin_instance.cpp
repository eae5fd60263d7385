/*
 * Hosts one VST 3 plug-in behind the general plug-in interface. Loading builds a chain of module,
 * provider and audio client, then ties the edit handler to both ends: the controller reports edits
 * to it and the client collects them for its next processing call. Taking the chain apart runs the
 * other way, with the view and handler let go while the provider and client still exist. The
 * preset and state functions at the end work on the provider's component and controller, and keep
 * the waiting edits in step with the state they save or set.
 */
#include "effects/plugins/vst/vst3_plugin_instance.h"

#include "effects/plugins/vst/vst3_host.h"
#include "effects/plugins/vst/vst3_preset.h"

#include <cstdio>
#include <cstring>

namespace {

// The buffer must hold kTextSize bytes. Longer text is cut to kTextSize - 1 characters and still
// terminated.
void CopyText(char* out, const std::string& text)
{
    if (!out)
        return;
    std::snprintf(out, VSTPluginInstance::kTextSize, "%s", text.c_str());
}

// A reference the caller releases, as a scope.
template <typename T>
struct Ref
{
    // Takes over a reference that is already counted, so it adds none of its own. Null is allowed.
    // A copy would release the same reference twice, hence the deleted copy operations.
    T* p;
    explicit Ref(T* ptr) : p(ptr) {}
    ~Ref()
    {
        if (p)
            p->release();
    }
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
};

} // namespace

VST3PluginInstance::VST3PluginInstance()
    : hostApp_(std::make_unique<vst3::HostApplication>()), frame_(std::make_unique<vst3::PlugFrame>()),
      handler_(std::make_unique<vst3::ComponentHandler>())
{
    kind_ = 3;
}

VST3PluginInstance::~VST3PluginInstance()
{
    // The order matters: DetachHandler reaches the controller and client through provider_ and
    // client_, and the provider holds a bare pointer to the factory that the module owns.
    ReleaseView();
    DetachHandler();
    client_.reset();
    provider_.reset();
    module_.reset();
    // Another instance loaded later owns the context now; leave it to that one.
    vst3::ClearPluginContext(hostApp_.get());
}

// Cuts both ends of the edit path before the handler's queue is emptied. Call it before provider_
// and client_ are reset; with both null it only clears the handler.
void VST3PluginInstance::DetachHandler()
{
    if (provider_)
    {
        Ref<vst3::IEditController> controller(provider_->GetController());
        if (controller.p)
            controller.p->setComponentHandler(nullptr);
    }
    if (client_)
        client_->SetParameterSource(nullptr);
    handler_->Clear();
}

void VST3PluginInstance::ReleaseView()
{
    if (view_)
    {
        // The view keeps its frame until removed() returns, so it can still unregister its timers
        // and handlers there. The Clear below drops what it left behind.
        view_->removed();
        view_->setFrame(nullptr);
        view_->release();
        view_ = nullptr;
    }
    frame_->Clear();
}

// A null path returns early and keeps the plug-in loaded before. With any other path the old
// plug-in is gone, even if the new module fails to open.
bool VST3PluginInstance::Load(void*, const char* path)
{
    vst3::SetPluginContext(hostApp_.get());
    if (!path)
        return false;
    std::shared_ptr<vst3::Module> module = vst3::Module::Create(path);
    ReleaseView();
    DetachHandler();
    client_.reset();
    provider_.reset();
    module_ = module;
    if (!module_)
        return false;
    for (const vst3::ClassEntry& entry : module_->Classes())
    {
        if (entry.category != vst3::kVstAudioEffectClass)
            continue;
        auto provider = std::make_unique<vst3::PlugProvider>(module_->Factory(), entry);
        if (provider->Setup(vst3::PluginContext()))
            provider_ = std::move(provider);
        // Only the first audio effect class is tried. With a controller class, effect A and effect
        // B, the first is skipped and A is set up; if A fails, B is not tried.
        break;
    }
    if (!provider_)
        return false;
    Ref<vst3::IComponent> component(provider_->GetComponent());
    Ref<vst3::IEditController> controller(provider_->GetController());
    if (!component.p || !controller.p)
        return false;
    client_ = vst3::AudioClient::Create("VST 3 SDK", component.p, controller.p);
    if (!client_)
        return false;
    // Zero means no rate was asked for yet, and the client keeps its default of 44100. A
    // SetSampleRate(48000) made before loading takes effect here.
    if (sampleRate_ != 0)
        client_->SetSampleRate(double(sampleRate_));
    client_->SetBlockSize(kBlockFrames);
    // Edits in the plug-in's own editor reach the component through the
    // handler and the next processing call's parameter changes.
    controller.p->setComponentHandler(handler_.get());
    client_->SetParameterSource(handler_.get());
    return true;
}

// The handler, frame, host application and sample rate outlive this, so the instance can be loaded
// again.
bool VST3PluginInstance::Close()
{
    ReleaseView();
    DetachHandler();
    client_.reset();
    provider_.reset();
    module_.reset();
    return true;
}

bool VST3PluginInstance::IsValid() const
{
    return provider_ && provider_->Entry().category == vst3::kVstAudioEffectClass;
}

bool VST3PluginInstance::IsLoaded() const
{
    return provider_ != nullptr;
}

// The suffix counts towards kTextSize, so a long name loses part or all of it. Without a plug-in
// the result is an empty string.
void VST3PluginInstance::GetName(char* out)
{
    if (!out)
        return;
    out[0] = 0;
    if (provider_)
        std::snprintf(out, kTextSize, "%s (vst3)", provider_->Entry().name.c_str());
}

void VST3PluginInstance::GetPluginName(char* out) const
{
    CopyText(out, provider_ ? provider_->Entry().name : std::string());
}

void VST3PluginInstance::GetVendorName(char* out) const
{
    CopyText(out, provider_ ? provider_->Entry().vendor : std::string());
}

void* VST3PluginInstance::GetProgramChunk(int32_t* size)
{
    if (size)
        *size = 0;
    return nullptr;
}

void* VST3PluginInstance::GetBankChunk(int32_t* size)
{
    if (size)
        *size = 0;
    return nullptr;
}

bool VST3PluginInstance::HasEditor() const
{
    if (!provider_)
        return false;
    // Tells only that a controller exists. No view is made here, so OpenEditor can still end
    // without one.
    Ref<vst3::IEditController> controller(provider_->GetController());
    return controller.p != nullptr;
}

void VST3PluginInstance::OpenEditor(void* parent)
{
    if (!provider_)
        return;
    Ref<vst3::IEditController> controller(provider_->GetController());
    if (!controller.p)
        return;
    vst3::IPlugView* view = controller.p->createView("editor");
    ReleaseView();
    view_ = view;
    if (!view_)
        return;
    // The view finds the host's run loop through its frame.
    view_->setFrame(frame_.get());
    if (view_->isPlatformTypeSupported(vst3::kPlatformTypeX11EmbedWindowID) != vst3::kResultOk ||
        view_->attached(parent, vst3::kPlatformTypeX11EmbedWindowID) != vst3::kResultOk)
    {
        // The view was not attached, so removed() is not called. The frame is cleared because the
        // view may have registered timers or handlers before failing.
        view_->setFrame(nullptr);
        view_->release();
        view_ = nullptr;
        frame_->Clear();
    }
}

void VST3PluginInstance::CloseEditor(void*)
{
    if (view_)
        view_->removed();
}

// Both sizes are 0 without a view or when it gives no size. A rectangle from left 10 to right 650
// gives a width of 640.
void VST3PluginInstance::GetEditorSize(int32_t* width, int32_t* height)
{
    int32_t w = 0, h = 0;
    vst3::ViewRect r{0, 0, 0, 0};
    if (view_ && view_->getSize(&r) == vst3::kResultOk)
    {
        w = r.right - r.left;
        h = r.bottom - r.top;
    }
    if (width)
        *width = w;
    if (height)
        *height = h;
}

int32_t VST3PluginInstance::GetInputCount() const
{
    return client_ ? client_->FirstBusChannels(vst3::kInput) : 0;
}

int32_t VST3PluginInstance::GetOutputCount() const
{
    return client_ ? client_->FirstBusChannels(vst3::kOutput) : 0;
}

void VST3PluginInstance::SetSampleRate(int32_t rate)
{
    sampleRate_ = rate;
    if (client_)
        client_->SetSampleRate(double(rate));
}

void VST3PluginInstance::ApplyRestart()
{
    // Taking the flags also clears them, so one request leads to one Reconfigure, and flags other
    // than the two tested below are dropped.
    const int32_t flags = handler_ ? handler_->TakeRestartFlags() : 0;
    if (client_ && (flags & (vst3::kIoChanged | vst3::kReloadComponent)))
        client_->Reconfigure();
}

bool VST3PluginInstance::ProcessClient(vst3::ClientBuffers& buffers, int64_t continuousFrames)
{
    return client_ && client_->Process(buffers, continuousFrames);
}

namespace {

// Edits the controller made since the last processing call are in the
// processor's state only once a call carries them.
void HandOverWaitingEdits(VST3PluginInstance* instance)
{
    if (instance->Client())
        instance->Client()->FlushParameters();
}

// Edits waiting from before a state was set would undo it at the next call.
void DropWaitingEdits(VST3PluginInstance* instance)
{
    if (instance->Handler())
        instance->Handler()->DropEdits();
}

} // namespace

bool SaveVST3PresetFile(VST3PluginInstance* instance, const char* path)
{
    if (!instance || !instance->Provider() || !path)
        return false;
    vst3::PlugProvider* provider = instance->Provider();
    // Must come before the write. If a knob went from 0.2 to 0.7 while no audio ran, the
    // controller has 0.7 but the processor still holds 0.2 until this flush.
    HandOverWaitingEdits(instance);
    Ref<vst3::IComponent> component(provider->GetComponent());
    Ref<vst3::IEditController> controller(provider->GetController());
    return vst3::WritePresetFile(path, provider->Entry().cid, component.p, controller.p);
}

bool LoadVST3PresetFile(VST3PluginInstance* instance, const char* path)
{
    if (!instance || !instance->Provider() || !path)
        return false;
    vst3::PlugProvider* provider = instance->Provider();
    Ref<vst3::IComponent> component(provider->GetComponent());
    Ref<vst3::IEditController> controller(provider->GetController());
    const bool read = vst3::ReadPresetFile(path, provider->Entry().cid, component.p, controller.p);
    // After a failed read the edits stay queued and reach the processor with the next call.
    if (read)
        DropWaitingEdits(instance);
    return read;
}

bool GetVST3StateBytes(VST3PluginInstance* instance, std::vector<uint8_t>* out)
{
    if (!instance || !instance->Provider() || !out)
        return false;
    vst3::PlugProvider* provider = instance->Provider();
    HandOverWaitingEdits(instance);
    Ref<vst3::IComponent> component(provider->GetComponent());
    Ref<vst3::IEditController> controller(provider->GetController());
    return vst3::WritePresetBytes(out, provider->Entry().cid, component.p, controller.p);
}

bool SetVST3StateBytes(VST3PluginInstance* instance, const std::vector<uint8_t>& bytes)
{
    if (!instance || !instance->Provider())
        return false;
    vst3::PlugProvider* provider = instance->Provider();
    Ref<vst3::IComponent> component(provider->GetComponent());
    Ref<vst3::IEditController> controller(provider->GetController());
    const bool read = vst3::ReadPresetBytes(bytes, provider->Entry().cid, component.p, controller.p);
    if (read)
        DropWaitingEdits(instance);
    return read;
}

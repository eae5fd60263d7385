#include "effects/plugins/vst/vst3_host.h"

#include "effects/plugins/vst/vst3_streams.h"
#include "platform/runloop/run_loop.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <list>
#include <mutex>

namespace vst3 {
namespace {

std::string FixedText(const char* text, size_t size)
{
    return std::string(text, strnlen(text, size));
}

struct LoadedLibrary
{
    std::string path;
    void* handle;
};
std::mutex gLibrariesLock;
std::list<LoadedLibrary>& Libraries()
{
    static std::list<LoadedLibrary> list;
    return list;
}

// Entered once per library: ModuleEntry runs when it is first mapped.
void* OpenLibrary(const std::string& path, std::string* error)
{
    std::lock_guard<std::mutex> lock(gLibrariesLock);
    for (const LoadedLibrary& l : Libraries())
        if (l.path == path)
            return l.handle;
    void* handle = dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
    if (!handle)
    {
        if (error)
            *error = dlerror();
        return nullptr;
    }
    // Not a VST 3 module (a VST 2 library under a ".vst3" name, say): let it go.
    if (!dlsym(handle, "GetPluginFactory"))
    {
        if (error)
            *error = "the module has no plug-in factory";
        dlclose(handle);
        return nullptr;
    }
    if (auto entry = reinterpret_cast<ModuleEntryProc>(dlsym(handle, "ModuleEntry")))
    {
        if (!entry(handle))
        {
            if (error)
                *error = "the module refused to start";
            dlclose(handle);
            return nullptr;
        }
    }
    Libraries().push_back({path, handle});
    return handle;
}

std::atomic<FUnknown*> gContext{nullptr};

template <typename T>
T* Query(FUnknown* from)
{
    if (!from)
        return nullptr;
    void* obj = nullptr;
    if (from->queryInterface(reinterpret_cast<const char*>(T::iid.bytes), &obj) != kResultOk)
        return nullptr;
    return static_cast<T*>(obj);
}

template <typename T>
void Drop(T*& p)
{
    if (p)
        p->release();
    p = nullptr;
}

} // namespace

std::string ModuleBinaryPath(const std::string& bundle)
{
    struct stat st;
    if (stat(bundle.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        return bundle;
    std::string trimmed = bundle;
    while (trimmed.size() > 1 && trimmed.back() == '/')
        trimmed.pop_back();
    const size_t slash = trimmed.rfind('/');
    std::string name = slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
    if (name.size() > 5 && strcasecmp(name.c_str() + name.size() - 5, ".vst3") == 0)
        name.erase(name.size() - 5);
    return trimmed + "/Contents/x86_64-linux/" + name + ".so";
}

std::shared_ptr<Module> Module::Create(const std::string& bundle, std::string* error)
{
    void* handle = OpenLibrary(ModuleBinaryPath(bundle), error);
    if (!handle)
        return nullptr;
    auto get = reinterpret_cast<GetFactoryProc>(dlsym(handle, "GetPluginFactory"));
    IPluginFactory* factory = get ? get() : nullptr;
    if (!factory)
    {
        if (error)
            *error = "the module has no plug-in factory";
        return nullptr;
    }
    std::shared_ptr<Module> module(new Module);
    module->factory_ = factory;
    return module;
}

Module::~Module()
{
    Drop(factory_);
}

std::vector<ClassEntry> Module::Classes() const
{
    std::vector<ClassEntry> out;
    if (!factory_)
        return out;
    PFactoryInfo info{};
    std::string factoryVendor;
    if (factory_->getFactoryInfo(&info) == kResultOk)
        factoryVendor = FixedText(info.vendor, sizeof info.vendor);
    IPluginFactory2* two = Query<IPluginFactory2>(factory_);
    const int32_t n = factory_->countClasses();
    for (int32_t i = 0; i < n; ++i)
    {
        ClassEntry e;
        PClassInfo2 c2{};
        PClassInfo c{};
        if (two && two->getClassInfo2(i, &c2) == kResultOk)
        {
            std::memcpy(e.cid.bytes, c2.cid, 16);
            e.category = FixedText(c2.category, sizeof c2.category);
            e.name = FixedText(c2.name, sizeof c2.name);
            e.vendor = FixedText(c2.vendor, sizeof c2.vendor);
        }
        else if (factory_->getClassInfo(i, &c) == kResultOk)
        {
            std::memcpy(e.cid.bytes, c.cid, 16);
            e.category = FixedText(c.category, sizeof c.category);
            e.name = FixedText(c.name, sizeof c.name);
        }
        else
            continue;
        if (e.vendor.empty())
            e.vendor = factoryVendor;
        out.push_back(e);
    }
    Drop(two);
    return out;
}

tresult HostApplication::queryInterface(const TUID iid, void** obj)
{
    if (!obj)
        return kInvalidArgument;
    if (SameUid(iid, FUnknown::iid) || SameUid(iid, IHostApplication::iid))
    {
        addRef();
        *obj = static_cast<IHostApplication*>(this);
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

tresult HostApplication::getName(String128 name)
{
    static const char kName[] = "Klangor";
    std::memset(name, 0, sizeof(String128));
    for (size_t i = 0; kName[i]; ++i)
        name[i] = char16(kName[i]);
    return kResultOk;
}

tresult HostApplication::createInstance(TUID, TUID, void** obj)
{
    // No host-made messages or attribute lists: plug-ins fall back to
    // talking to themselves directly.
    if (obj)
        *obj = nullptr;
    return kResultFalse;
}

FUnknown* PluginContext()
{
    return gContext.load();
}

void SetPluginContext(FUnknown* context)
{
    gContext.store(context);
}

void ClearPluginContext(FUnknown* context)
{
    FUnknown* expected = context;
    gContext.compare_exchange_strong(expected, nullptr);
}

PlugProvider::PlugProvider(IPluginFactory* factory, const ClassEntry& entry) : factory_(factory), entry_(entry)
{
    if (factory_)
        factory_->addRef();
}

PlugProvider::~PlugProvider()
{
    Teardown();
    Drop(factory_);
}

bool PlugProvider::Setup(FUnknown* context)
{
    Teardown();
    if (!factory_)
        return false;
    void* obj = nullptr;
    if (factory_->createInstance(UidText(entry_.cid), UidText(IComponent::iid), &obj) != kResultOk || !obj)
        return false;
    component_ = static_cast<IComponent*>(obj);
    if (component_->initialize(context) != kResultOk)
    {
        Drop(component_);
        return false;
    }
    // A single-object plug-in is its own controller.
    controller_ = Query<IEditController>(component_);
    if (!controller_)
    {
        TUID cid = {};
        if (component_->getControllerClassId(cid) == kResultOk)
        {
            obj = nullptr;
            if (factory_->createInstance(cid, UidText(IEditController::iid), &obj) == kResultOk && obj)
            {
                controller_ = static_cast<IEditController*>(obj);
                if (controller_->initialize(context) != kResultOk)
                    Drop(controller_);
                else
                    separateController_ = true;
            }
        }
    }
    if (controller_ && separateController_)
    {
        componentPoint_ = Query<IConnectionPoint>(component_);
        controllerPoint_ = Query<IConnectionPoint>(controller_);
        if (componentPoint_ && controllerPoint_)
        {
            componentPoint_->connect(controllerPoint_);
            controllerPoint_->connect(componentPoint_);
        }
        else
        {
            Drop(componentPoint_);
            Drop(controllerPoint_);
        }
        // The controller starts from the component's state.
        MemoryStream* state = new MemoryStream;
        if (component_->getState(state) == kResultOk)
        {
            state->seek(0, kIBSeekSet, nullptr);
            controller_->setComponentState(state);
        }
        state->release();
    }
    return true;
}

void PlugProvider::Teardown()
{
    if (componentPoint_ && controllerPoint_)
    {
        componentPoint_->disconnect(controllerPoint_);
        controllerPoint_->disconnect(componentPoint_);
    }
    Drop(componentPoint_);
    Drop(controllerPoint_);
    if (controller_ && separateController_)
        controller_->terminate();
    Drop(controller_);
    separateController_ = false;
    if (component_)
        component_->terminate();
    Drop(component_);
}

IComponent* PlugProvider::GetComponent()
{
    if (component_)
        component_->addRef();
    return component_;
}

IEditController* PlugProvider::GetController()
{
    if (controller_)
        controller_->addRef();
    return controller_;
}

std::shared_ptr<AudioClient> AudioClient::Create(const char* name, IComponent* component,
                                                 IEditController* controller)
{
    if (!component)
        return nullptr;
    IAudioProcessor* processor = Query<IAudioProcessor>(component);
    if (!processor)
        return nullptr;
    if (processor->canProcessSampleSize(kSample32) != kResultOk)
    {
        processor->release();
        return nullptr;
    }
    std::shared_ptr<AudioClient> client(new AudioClient);
    client->name_ = name ? name : "";
    client->component_ = component;
    component->addRef();
    client->processor_ = processor;
    for (int32_t dir : {int32_t(kInput), int32_t(kOutput)})
    {
        auto& list = dir == kInput ? client->inputBuses_ : client->outputBuses_;
        const int32_t n = component->getBusCount(kAudio, dir);
        for (int32_t i = 0; i < n; ++i)
        {
            BusInfo info{};
            const bool known = component->getBusInfo(kAudio, dir, i, info) == kResultOk;
            list.push_back(known ? std::max(0, info.channelCount) : -1);
            component->activateBus(kAudio, dir, i, 1);
        }
    }
    client->midiMap_.assign(size_t(kMidiBuses * kMidiChannels * kMidiControllers), -1);
    if (IMidiMapping* mapping = Query<IMidiMapping>(controller))
    {
        const int32_t buses = std::min(kMidiBuses, component->getBusCount(kEvent, kInput));
        for (int32_t b = 0; b < buses; ++b)
            for (int32_t ch = 0; ch < kMidiChannels; ++ch)
                for (int32_t cc = 0; cc < kMidiControllers; ++cc)
                {
                    ParamID id = 0;
                    if (mapping->getMidiControllerAssignment(b, int16_t(ch), int16_t(cc), id) == kResultOk)
                        client->midiMap_[size_t((b * kMidiChannels + ch) * kMidiControllers + cc)] = id;
                }
        mapping->release();
    }
    client->Restart();
    return client;
}

AudioClient::~AudioClient()
{
    Stop();
    Drop(processor_);
    Drop(component_);
}

void AudioClient::Stop()
{
    if (!running_)
        return;
    processor_->setProcessing(0);
    component_->setActive(0);
    running_ = false;
}

bool AudioClient::Restart()
{
    Stop();
    ProcessSetup setup = setup_;
    if (processor_->setupProcessing(setup) != kResultOk)
        return false;
    if (component_->setActive(1) != kResultOk)
        return false;
    running_ = true;
    // Some plug-ins answer "not implemented" here and process anyway.
    processor_->setProcessing(1);
    int32_t spare = 0;
    for (int32_t c : inputBuses_)
        spare += std::max(0, c);
    for (int32_t c : outputBuses_)
        spare += std::max(0, c);
    scratch_.assign(size_t(spare) * size_t(setup_.maxSamplesPerBlock), 0.0f);
    scratchPointers_.resize(size_t(spare));
    pointers_.reserve(size_t(spare));
    busIns_.assign(inputBuses_.size(), AudioBusBuffers{});
    busOuts_.assign(outputBuses_.size(), AudioBusBuffers{});
    firstIns_.assign(inputBuses_.size(), 0);
    firstOuts_.assign(outputBuses_.size(), 0);
    for (int32_t i = 0; i < spare; ++i)
        scratchPointers_[size_t(i)] = scratch_.data() + size_t(i) * size_t(setup_.maxSamplesPerBlock);
    return true;
}

bool AudioClient::SetSampleRate(double rate)
{
    if (rate <= 0)
        return false;
    setup_.sampleRate = rate;
    return Restart();
}

bool AudioClient::SetBlockSize(int32_t frames)
{
    if (frames <= 0)
        return false;
    setup_.maxSamplesPerBlock = frames;
    return Restart();
}

int64_t AudioClient::MidiMapping(int32_t bus, int32_t channel, int32_t controller) const
{
    if (bus < 0 || bus >= kMidiBuses || channel < 0 || channel >= kMidiChannels || controller < 0 ||
        controller >= kMidiControllers)
        return -1;
    return midiMap_[size_t((bus * kMidiChannels + channel) * kMidiControllers + controller)];
}

int32_t AudioClient::FirstBusChannels(int32_t direction) const
{
    for (int32_t c : direction == kInput ? inputBuses_ : outputBuses_)
        if (c >= 0)
            return c;
    return 0;
}

bool AudioClient::Process(ClientBuffers& buffers, int64_t continuousFrames)
{
    if (!running_ || buffers.numSamples < 0 || buffers.numSamples > setup_.maxSamplesPerBlock)
        return false;
    pointers_.clear();
    size_t spare = 0;
    // Bus after bus takes the caller's channels; what is left over reads
    // silence or writes to scratch.
    auto assign = [&](std::vector<AudioBusBuffers>& buses, const std::vector<int32_t>& counts, float** given,
                      int32_t givenCount, bool input, std::vector<size_t>& firsts) {
        int32_t next = 0;
        for (size_t b = 0; b < buses.size(); ++b)
        {
            const int32_t n = std::max(0, counts[b]);
            firsts[b] = pointers_.size();
            for (int32_t c = 0; c < n; ++c)
            {
                if (given && next < givenCount && given[next])
                    pointers_.push_back(given[next++]);
                else
                {
                    float* s = scratchPointers_[spare++];
                    if (input)
                        std::fill(s, s + buffers.numSamples, 0.0f);
                    pointers_.push_back(s);
                }
            }
            buses[b].numChannels = n;
            buses[b].silenceFlags = 0;
        }
    };
    assign(busIns_, inputBuses_, buffers.inputs, buffers.numInputs, true, firstIns_);
    assign(busOuts_, outputBuses_, buffers.outputs, buffers.numOutputs, false, firstOuts_);
    for (size_t b = 0; b < busIns_.size(); ++b)
        busIns_[b].channelBuffers32 = pointers_.data() + firstIns_[b];
    for (size_t b = 0; b < busOuts_.size(); ++b)
        busOuts_[b].channelBuffers32 = pointers_.data() + firstOuts_[b];
    ProcessData data{};
    data.processMode = setup_.processMode;
    data.symbolicSampleSize = kSample32;
    data.numSamples = buffers.numSamples;
    data.numInputs = int32_t(busIns_.size());
    data.numOutputs = int32_t(busOuts_.size());
    data.inputs = busIns_.empty() ? nullptr : busIns_.data();
    data.outputs = busOuts_.empty() ? nullptr : busOuts_.data();
    const bool ok = processor_->process(data) == kResultOk;
    continuous_ += continuousFrames;
    return ok;
}

PlugFrame::~PlugFrame()
{
    Clear();
}

tresult PlugFrame::queryInterface(const TUID iid, void** obj)
{
    if (!obj)
        return kInvalidArgument;
    if (SameUid(iid, FUnknown::iid) || SameUid(iid, IPlugFrame::iid))
    {
        addRef();
        *obj = static_cast<IPlugFrame*>(this);
        return kResultOk;
    }
    if (SameUid(iid, IRunLoop::iid))
    {
        addRef();
        *obj = static_cast<IRunLoop*>(this);
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

tresult PlugFrame::resizeView(IPlugView* view, ViewRect* newSize)
{
    if (!view || !newSize)
        return kInvalidArgument;
    return view->onSize(newSize);
}

tresult PlugFrame::registerEventHandler(IEventHandler* handler, int fd)
{
    if (!handler || fd < 0)
        return kInvalidArgument;
    const auto id = platform::RunLoop::AddWatch(fd, platform::RunLoop::kReadable, 0, [handler](int f, unsigned) {
        handler->onFDIsSet(f);
        return true;
    });
    if (!id)
        return kResultFalse;
    handlers_.emplace(handler, id);
    return kResultOk;
}

tresult PlugFrame::unregisterEventHandler(IEventHandler* handler)
{
    auto range = handlers_.equal_range(handler);
    if (range.first == range.second)
        return kInvalidArgument;
    for (auto it = range.first; it != range.second; ++it)
        platform::RunLoop::RemoveWatch(it->second);
    handlers_.erase(range.first, range.second);
    return kResultOk;
}

tresult PlugFrame::registerTimer(ITimerHandler* handler, uint64_t milliseconds)
{
    if (!handler)
        return kInvalidArgument;
    const unsigned ms = unsigned(std::clamp<uint64_t>(milliseconds, 1, 60000));
    const auto id = platform::RunLoop::AddRepeatingTimer(ms, [handler] {
        handler->onTimer();
        return true;
    });
    if (!id)
        return kResultFalse;
    timers_.emplace(handler, id);
    return kResultOk;
}

tresult PlugFrame::unregisterTimer(ITimerHandler* handler)
{
    auto range = timers_.equal_range(handler);
    if (range.first == range.second)
        return kInvalidArgument;
    for (auto it = range.first; it != range.second; ++it)
        platform::RunLoop::Cancel(it->second);
    timers_.erase(range.first, range.second);
    return kResultOk;
}

void PlugFrame::Clear()
{
    for (auto& h : handlers_)
        platform::RunLoop::RemoveWatch(h.second);
    for (auto& t : timers_)
        platform::RunLoop::Cancel(t.second);
    handlers_.clear();
    timers_.clear();
}

} // namespace vst3

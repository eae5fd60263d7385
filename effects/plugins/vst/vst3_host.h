#pragma once

// The host side of a VST 3 module: loading the ".vst3" bundle, the host
// application object plug-ins receive as their context, the provider that
// makes and connects a class's component and edit controller, the audio
// client that runs the component's processing, and the frame an editor view
// asks for the host's run loop.

#include "effects/plugins/vst/vst3_abi.h"
#include "effects/plugins/vst/vst_block.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace vst3 {

// The shared object of a bundle: "<bundle>/Contents/x86_64-linux/<name>.so"
// with <name> the bundle's name without ".vst3"; a plain file is its own.
std::string ModuleBinaryPath(const std::string& bundle);

struct ClassEntry
{
    Uid cid{};
    std::string category;
    std::string name;
    std::string vendor; // the class's own, else the factory's
};

// One loaded module. Its library stays mapped for the rest of the run (a
// plug-in may leave threads or handlers behind); the factory is released
// with the last owner.
class Module
{
public:
    // Null when the binary cannot be opened, exports no factory, or its
    // module entry refuses.
    static std::shared_ptr<Module> Create(const std::string& bundle, std::string* error = nullptr);
    ~Module();

    IPluginFactory* Factory() const { return factory_; }
    std::vector<ClassEntry> Classes() const;

private:
    Module() = default;
    IPluginFactory* factory_ = nullptr;
};

class HostApplication : public IHostApplication
{
public:
    HostApplication() = default;
    virtual ~HostApplication() = default;
    tresult queryInterface(const TUID iid, void** obj) override;
    // Embedded in its owner: the count is kept but never deletes.
    uint32_t addRef() override { return ++uses_; }
    uint32_t release() override { return --uses_; }
    tresult getName(String128 name) override;
    tresult createInstance(TUID cid, TUID iid, void** obj) override;

private:
    std::atomic<uint32_t> uses_{1};
};

// A message and its attribute list, made for a plug-in by createInstance.
class HostAttributeList : public IAttributeList
{
public:
    tresult queryInterface(const TUID iid, void** obj) override;
    uint32_t addRef() override { return ++uses_; }
    uint32_t release() override;
    tresult setInt(AttrID id, int64_t value) override;
    tresult getInt(AttrID id, int64_t& value) override;
    tresult setFloat(AttrID id, double value) override;
    tresult getFloat(AttrID id, double& value) override;
    tresult setString(AttrID id, const char16* string) override;
    tresult getString(AttrID id, char16* string, uint32_t sizeInBytes) override;
    tresult setBinary(AttrID id, const void* data, uint32_t sizeInBytes) override;
    tresult getBinary(AttrID id, const void*& data, uint32_t& sizeInBytes) override;

private:
    struct Value
    {
        enum Kind { kInt, kFloat, kString, kBinary } kind = kInt;
        int64_t i = 0;
        double f = 0;
        std::u16string text;
        std::vector<uint8_t> bytes;
    };
    virtual ~HostAttributeList() = default;
    std::atomic<uint32_t> uses_{1};
    std::map<std::string, Value> values_;
};

class HostMessage : public IMessage
{
public:
    HostMessage();
    tresult queryInterface(const TUID iid, void** obj) override;
    uint32_t addRef() override { return ++uses_; }
    uint32_t release() override;
    FIDString getMessageID() override { return id_.c_str(); }
    void setMessageID(FIDString id) override { id_ = id ? id : ""; }
    IAttributeList* getAttributes() override { return attributes_; }

private:
    virtual ~HostMessage();
    std::atomic<uint32_t> uses_{1};
    std::string id_;
    HostAttributeList* attributes_;
};

// The parameter changes handed to one processing call: one queue per
// parameter, its points at ascending sample offsets.
class ParameterChanges : public IParameterChanges
{
public:
    tresult queryInterface(const TUID iid, void** obj) override;
    // Embedded in its owner: counted but never deleting.
    uint32_t addRef() override { return 1; }
    uint32_t release() override { return 1; }
    int32_t getParameterCount() override { return used_; }
    IParamValueQueue* getParameterData(int32_t index) override;
    IParamValueQueue* addParameterData(const ParamID& id, int32_t& index) override;
    // Empties every queue; the queues' storage is kept for the next block.
    void Clear() { used_ = 0; }

private:
    class Queue : public IParamValueQueue
    {
    public:
        tresult queryInterface(const TUID iid, void** obj) override;
        uint32_t addRef() override { return 1; }
        uint32_t release() override { return 1; }
        ParamID getParameterId() override { return id; }
        int32_t getPointCount() override { return int32_t(points.size()); }
        tresult getPoint(int32_t index, int32_t& sampleOffset, ParamValue& value) override;
        tresult addPoint(int32_t sampleOffset, ParamValue value, int32_t& index) override;

        ParamID id = 0;
        std::vector<std::pair<int32_t, ParamValue>> points;
    };
    std::vector<std::unique_ptr<Queue>> queues_;
    int32_t used_ = 0;
};

// What the controller reports of the user's edits, from whatever thread its
// editor uses: edits wait under a lock for the next processing call.
class ComponentHandler : public IComponentHandler
{
public:
    tresult queryInterface(const TUID iid, void** obj) override;
    uint32_t addRef() override { return ++uses_; }
    uint32_t release() override { return --uses_; }
    tresult beginEdit(ParamID id) override;
    tresult performEdit(ParamID id, ParamValue valueNormalized) override;
    tresult endEdit(ParamID id) override;
    tresult restartComponent(int32_t flags) override;

    // Moves the waiting edits into changes at offset 0 (edits come between
    // blocks), the last value of each parameter; the queue is then empty.
    void TakeInto(ParameterChanges& changes);
    // The restart flags asked for since the last call, cleared.
    int32_t TakeRestartFlags() { return restart_.exchange(0); }
    // Forgets the waiting edits (a state set since has replaced them).
    void DropEdits();
    void Clear();

private:
    std::atomic<uint32_t> uses_{1};
    std::mutex lock_;
    std::vector<std::pair<ParamID, ParamValue>> edits_;
    std::atomic<int32_t> restart_{0};
};

// The process-wide context plug-ins are initialised with.
FUnknown* PluginContext();
void SetPluginContext(FUnknown* context);
// Clears the context only while it is context.
void ClearPluginContext(FUnknown* context);

// Makes, initialises and connects the component and controller of a class.
class PlugProvider
{
public:
    PlugProvider(IPluginFactory* factory, const ClassEntry& entry);
    ~PlugProvider();
    PlugProvider(const PlugProvider&) = delete;
    PlugProvider& operator=(const PlugProvider&) = delete;

    // Initialises both with context; false leaves the provider empty.
    bool Setup(FUnknown* context);

    const ClassEntry& Entry() const { return entry_; }
    // New references (the caller releases them); null when absent.
    IComponent* GetComponent();
    IEditController* GetController();

private:
    void Teardown();

    IPluginFactory* factory_;
    ClassEntry entry_;
    IComponent* component_ = nullptr;
    IEditController* controller_ = nullptr;
    IConnectionPoint* componentPoint_ = nullptr;
    IConnectionPoint* controllerPoint_ = nullptr;
    bool separateController_ = false;
};

// Channel pointers of one processing call: the component's audio buses in
// order take consecutive channels.
struct ClientBuffers
{
    float** inputs = nullptr;
    int32_t numInputs = 0;
    float** outputs = nullptr;
    int32_t numOutputs = 0;
    int32_t numSamples = 0;
};

class AudioClient
{
public:
    static constexpr int32_t kMidiBuses = 4;
    static constexpr int32_t kMidiChannels = 16;
    static constexpr int32_t kMidiControllers = 130;

    // Null when the component has no audio processor or refuses 32-bit
    // processing.
    static std::shared_ptr<AudioClient> Create(const char* name, IComponent* component,
                                               IEditController* controller);
    ~AudioClient();

    bool Process(ClientBuffers& buffers, int64_t continuousFrames);
    // Hands the edits waiting in the parameter source to the processor by a
    // processing call of no frames, so that its state (getState) holds
    // them; the processing is switched on for it when it is not.
    bool FlushParameters();
    // Asks the component for its buses again and sets the processing up anew
    // (a restart the plug-in asked for with kIoChanged or kReloadComponent).
    bool Reconfigure();
    // Where the edits handed to each processing call come from (may be null).
    void SetParameterSource(ComponentHandler* source) { source_ = source; }
    bool SetSampleRate(double rate);
    bool SetBlockSize(int32_t frames);

    const std::string& Name() const { return name_; }
    double SampleRate() const { return setup_.sampleRate; }
    int32_t BlockSize() const { return setup_.maxSamplesPerBlock; }
    // The parameter a controller number drives; -1 when unmapped.
    int64_t MidiMapping(int32_t bus, int32_t channel, int32_t controller) const;
    // Channels of the first audio bus of a direction that reports its
    // information; 0 without buses.
    int32_t FirstBusChannels(int32_t direction) const;
    int64_t ContinuousFrames() const { return continuous_; }

private:
    AudioClient() = default;
    bool Restart();
    void Stop();
    void QueryBuses();
    bool ProcessLocked(ClientBuffers& buffers, int64_t continuousFrames);

    std::string name_;
    IComponent* component_ = nullptr;
    IAudioProcessor* processor_ = nullptr;
    ProcessSetup setup_{kRealtime, kSample32, kVSTHostBlockFrames, 44100.0};
    bool running_ = false;
    std::vector<int32_t> inputBuses_;  // channel counts
    std::vector<int32_t> outputBuses_;
    std::vector<int64_t> midiMap_;
    std::vector<float> scratch_;       // for channels the caller did not give
    std::vector<float*> scratchPointers_;
    // Made once per set-up, filled for every call.
    std::vector<float*> pointers_;
    std::vector<AudioBusBuffers> busIns_, busOuts_;
    std::vector<size_t> firstIns_, firstOuts_;
    int64_t continuous_ = 0;
    // One processing call or set-up at a time: a flush or a new stream's
    // set-up may come from the main thread while a stream processes on its
    // own.
    std::mutex processLock_;
    ComponentHandler* source_ = nullptr;
    ParameterChanges changes_;
};

// The frame of an editor view: resizing requests and the run loop on Linux.
class PlugFrame : public IPlugFrame, public IRunLoop
{
public:
    PlugFrame() = default;
    virtual ~PlugFrame();
    tresult queryInterface(const TUID iid, void** obj) override;
    uint32_t addRef() override { return ++uses_; }
    uint32_t release() override { return --uses_; }
    tresult resizeView(IPlugView* view, ViewRect* newSize) override;
    tresult registerEventHandler(IEventHandler* handler, int fd) override;
    tresult unregisterEventHandler(IEventHandler* handler) override;
    tresult registerTimer(ITimerHandler* handler, uint64_t milliseconds) override;
    tresult unregisterTimer(ITimerHandler* handler) override;

    // Drops every handler and timer the view left registered.
    void Clear();
    size_t TimerCount() const { return timers_.size(); }
    size_t HandlerCount() const { return handlers_.size(); }

private:
    std::atomic<uint32_t> uses_{1};
    std::multimap<IEventHandler*, uint32_t> handlers_;
    std::multimap<ITimerHandler*, uint32_t> timers_;
};

} // namespace vst3

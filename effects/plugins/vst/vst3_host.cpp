/*
 * Loads a VST 3 module, lists its classes, builds a component with its controller and runs audio
 * through it block by block. Control goes from Module::Create and Classes to PlugProvider::Setup,
 * then to AudioClient::Create, which reads the buses and starts processing. Parameter edits take a
 * side path: the controller reports them to ComponentHandler, which holds them under its own lock
 * until the client's next block takes them. Set-up changes and blocks of one client share
 * processLock_, so a restart falls between two blocks. Uses obtained from a plug-in are given back
 * through Drop or release.
 */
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

// The length is bounded by the array, because a plug-in may fill a field completely and leave no
// NUL.
std::string FixedText(const char* text, size_t size)
{
    return std::string(text, strnlen(text, size));
}

struct LoadedLibrary
{
    std::string path;
    void* handle;
};
// Guards the list and also the loading itself.
std::mutex gLibrariesLock;
std::list<LoadedLibrary>& Libraries()
{
    static std::list<LoadedLibrary> list;
    return list;
}

// Entered once per library: ModuleEntry runs when it is first mapped.
void* OpenLibrary(const std::string& path, std::string* error)
{
    // Held across dlopen and ModuleEntry, so two threads opening the same path cannot both miss
    // the list and enter the module twice.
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
    // A module without ModuleEntry is accepted; only one that has it and returns false is turned
    // away.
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
    // Listed only after every check has passed, so a failed module is tried afresh next time.
    // Nothing here closes a listed library, so its code stays mapped for objects that outlive
    // their Module.
    Libraries().push_back({path, handle});
    return handle;
}

// One host context for the process, kept as a bare pointer: no use is added or released here, so
// its owner must clear it before it goes away.
std::atomic<FUnknown*> gContext{nullptr};

// The result carries a use that the caller must release. The cast from void* is exact only because
// queryInterface was asked for T's own id.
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

// Clears the pointer as well, so a second Drop of the same member does nothing.
template <typename T>
void Drop(T*& p)
{
    if (p)
        p->release();
    p = nullptr;
}

} // namespace

// A regular file is taken as the binary itself; anything else, even a path that does not exist, is
// treated as a bundle. "plugins/Foo.vst3/" gives "plugins/Foo.vst3/Contents/x86_64-linux/Foo.so".
std::string ModuleBinaryPath(const std::string& bundle)
{
    struct stat st;
    if (stat(bundle.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        return bundle;
    std::string trimmed = bundle;
    // A trailing slash would otherwise leave an empty name after rfind. The size test keeps a lone
    // "/" from being trimmed away.
    while (trimmed.size() > 1 && trimmed.back() == '/')
        trimmed.pop_back();
    const size_t slash = trimmed.rfind('/');
    std::string name = slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
    // More than five characters are required, so a bundle called just ".vst3" keeps its name
    // instead of ending up with none.
    if (name.size() > 5 && strcasecmp(name.c_str() + name.size() - 5, ".vst3") == 0)
        name.erase(name.size() - 5);
    return trimmed + "/Contents/x86_64-linux/" + name + ".so";
}

std::shared_ptr<Module> Module::Create(const std::string& bundle, std::string* error)
{
    // A second Create for the same path gets the handle already open but still asks the module for
    // its factory again.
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
    // The use that came with the factory passes to the Module, whose destructor drops it.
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
    // Null for a factory that offers only the first interface; the loop then uses getClassInfo
    // throughout.
    IPluginFactory2* two = Query<IPluginFactory2>(factory_);
    const int32_t n = factory_->countClasses();
    for (int32_t i = 0; i < n; ++i)
    {
        ClassEntry e;
        PClassInfo2 c2{};
        PClassInfo c{};
        // The choice is made per class, so one refused index falls back alone. A class that
        // neither call describes is left out, and positions in the result may therefore differ
        // from factory indexes.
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
        // PClassInfo has no vendor and PClassInfo2 may leave it blank; both cases take the
        // factory's.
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
        // The use is added before the pointer is handed out; the plug-in gives it back with
        // release.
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
    // Clearing all 128 characters first also supplies the terminating NUL, since the loop stops
    // before copying one.
    std::memset(name, 0, sizeof(String128));
    for (size_t i = 0; kName[i]; ++i)
        name[i] = char16(kName[i]);
    return kResultOk;
}

tresult HostApplication::createInstance(TUID cid, TUID iid, void** obj)
{
    if (!obj)
        return kInvalidArgument;
    *obj = nullptr;
    // Messages and attribute lists, so a controller and its component can
    // talk through the connection the host made.
    FUnknown* made = nullptr;
    // The class ids accepted here are the interface ids themselves; a host object has no class id
    // of its own.
    if (SameUid(cid, IMessage::iid))
        made = new HostMessage;
    else if (SameUid(cid, IAttributeList::iid))
        made = new HostAttributeList;
    if (!made)
        return kResultFalse;
    const tresult r = made->queryInterface(iid, obj);
    // Gives up the host's own use. After a successful query the plug-in's use keeps the object;
    // after a refused one nothing does, and the object deletes itself here.
    made->release();
    return r == kResultOk ? kResultOk : kResultFalse;
}

tresult HostAttributeList::queryInterface(const TUID iid, void** obj)
{
    if (!obj)
        return kInvalidArgument;
    if (SameUid(iid, FUnknown::iid) || SameUid(iid, IAttributeList::iid))
    {
        addRef();
        *obj = static_cast<IAttributeList*>(this);
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

uint32_t HostAttributeList::release()
{
    // The new count is kept in a local because the member is gone after delete this.
    const uint32_t n = --uses_;
    if (n == 0)
        delete this;
    return n;
}

tresult HostAttributeList::setInt(AttrID id, int64_t value)
{
    if (!id)
        return kInvalidArgument;
    // Creates the entry or reuses it. Resetting it first drops what an earlier set of another kind
    // left, so an id holds one value of one kind.
    Value& v = values_[id];
    v = Value{};
    v.kind = Value::kInt;
    v.i = value;
    return kResultOk;
}

tresult HostAttributeList::getInt(AttrID id, int64_t& value)
{
    const auto it = id ? values_.find(id) : values_.end();
    // Kinds are not converted: an id set by setInt is not found by getFloat. A miss leaves the
    // caller's value untouched.
    if (it == values_.end() || it->second.kind != Value::kInt)
        return kResultFalse;
    value = it->second.i;
    return kResultOk;
}

tresult HostAttributeList::setFloat(AttrID id, double value)
{
    if (!id)
        return kInvalidArgument;
    Value& v = values_[id];
    v = Value{};
    v.kind = Value::kFloat;
    v.f = value;
    return kResultOk;
}

tresult HostAttributeList::getFloat(AttrID id, double& value)
{
    const auto it = id ? values_.find(id) : values_.end();
    if (it == values_.end() || it->second.kind != Value::kFloat)
        return kResultFalse;
    value = it->second.f;
    return kResultOk;
}

tresult HostAttributeList::setString(AttrID id, const char16* string)
{
    if (!id || !string)
        return kInvalidArgument;
    Value& v = values_[id];
    v = Value{};
    v.kind = Value::kString;
    v.text = string;
    return kResultOk;
}

// Copies as much as fits and still succeeds when the text is cut.
tresult HostAttributeList::getString(AttrID id, char16* string, uint32_t sizeInBytes)
{
    const auto it = id ? values_.find(id) : values_.end();
    if (!string || it == values_.end() || it->second.kind != Value::kString)
        return kResultFalse;
    // sizeInBytes is in bytes: 8 gives room for 4 characters, so at most 3 are copied and the last
    // place is for the NUL. Room for none is refused, since room - 1 would wrap round.
    const size_t room = sizeInBytes / sizeof(char16);
    if (room == 0)
        return kResultFalse;
    const size_t n = std::min(room - 1, it->second.text.size());
    std::memcpy(string, it->second.text.data(), n * sizeof(char16));
    string[n] = 0;
    return kResultOk;
}

tresult HostAttributeList::setBinary(AttrID id, const void* data, uint32_t sizeInBytes)
{
    // Null data is accepted with size 0 and stores an empty value.
    if (!id || (!data && sizeInBytes))
        return kInvalidArgument;
    Value& v = values_[id];
    v = Value{};
    v.kind = Value::kBinary;
    const auto* bytes = static_cast<const uint8_t*>(data);
    v.bytes.assign(bytes, bytes + sizeInBytes);
    return kResultOk;
}

tresult HostAttributeList::getBinary(AttrID id, const void*& data, uint32_t& sizeInBytes)
{
    const auto it = id ? values_.find(id) : values_.end();
    if (it == values_.end() || it->second.kind != Value::kBinary)
        return kResultFalse;
    // Points into the stored value without copying: it holds until this id is set again or the
    // list is deleted.
    data = it->second.bytes.data();
    sizeInBytes = uint32_t(it->second.bytes.size());
    return kResultOk;
}

HostMessage::HostMessage() : attributes_(new HostAttributeList) {}

HostMessage::~HostMessage()
{
    // The list is released, not deleted, so a plug-in that took its own use of the attributes can
    // keep them after the message.
    attributes_->release();
}

tresult HostMessage::queryInterface(const TUID iid, void** obj)
{
    if (!obj)
        return kInvalidArgument;
    if (SameUid(iid, FUnknown::iid) || SameUid(iid, IMessage::iid))
    {
        addRef();
        *obj = static_cast<IMessage*>(this);
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

uint32_t HostMessage::release()
{
    const uint32_t n = --uses_;
    if (n == 0)
        delete this;
    return n;
}

// Unlike the counted host objects, this one adds no use: it is lent for a process call and its
// lifetime does not follow the plug-in's references.
tresult ParameterChanges::queryInterface(const TUID iid, void** obj)
{
    if (!obj)
        return kInvalidArgument;
    if (SameUid(iid, FUnknown::iid) || SameUid(iid, IParameterChanges::iid))
    {
        *obj = static_cast<IParameterChanges*>(this);
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

IParamValueQueue* ParameterChanges::getParameterData(int32_t index)
{
    // Only the first used_ queues belong to this block. Those behind them are spares kept from
    // earlier blocks and must not be shown.
    return index >= 0 && index < used_ ? queues_[size_t(index)].get() : nullptr;
}

// Gives one queue per parameter: a known id returns its existing queue, a new one takes the next
// spare, and memory is needed only when no spare is left.
IParamValueQueue* ParameterChanges::addParameterData(const ParamID& id, int32_t& index)
{
    for (int32_t i = 0; i < used_; ++i)
        if (queues_[size_t(i)]->id == id)
        {
            index = i;
            return queues_[size_t(i)].get();
        }
    // The queues are held by pointer, so growing the vector does not move those already handed
    // out.
    if (size_t(used_) == queues_.size())
        queues_.push_back(std::make_unique<Queue>());
    Queue* q = queues_[size_t(used_)].get();
    q->id = id;
    // A spare still holds the points of the block it last served.
    q->points.clear();
    index = used_++;
    return q;
}

tresult ParameterChanges::Queue::queryInterface(const TUID iid, void** obj)
{
    if (!obj)
        return kInvalidArgument;
    if (SameUid(iid, FUnknown::iid) || SameUid(iid, IParamValueQueue::iid))
    {
        *obj = static_cast<IParamValueQueue*>(this);
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

tresult ParameterChanges::Queue::getPoint(int32_t index, int32_t& sampleOffset, ParamValue& value)
{
    if (index < 0 || size_t(index) >= points.size())
        return kResultFalse;
    sampleOffset = points[size_t(index)].first;
    value = points[size_t(index)].second;
    return kResultOk;
}

tresult ParameterChanges::Queue::addPoint(int32_t sampleOffset, ParamValue value, int32_t& index)
{
    // Points stay in offset order; a second point at an offset replaces the first.
    auto it = std::lower_bound(points.begin(), points.end(), sampleOffset,
                               [](const std::pair<int32_t, ParamValue>& p, int32_t o) { return p.first < o; });
    if (it != points.end() && it->first == sampleOffset)
        it->second = value;
    else
        it = points.insert(it, {sampleOffset, value});
    // The index is where the point ended up, not where it was asked for: with points at 0 and 64,
    // adding 32 gives index 1 and moves 64 to index 2.
    index = int32_t(it - points.begin());
    return kResultOk;
}

tresult ComponentHandler::queryInterface(const TUID iid, void** obj)
{
    if (!obj)
        return kInvalidArgument;
    if (SameUid(iid, FUnknown::iid) || SameUid(iid, IComponentHandler::iid))
    {
        addRef();
        *obj = static_cast<IComponentHandler*>(this);
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

tresult ComponentHandler::beginEdit(ParamID)
{
    return kResultOk;
}

tresult ComponentHandler::performEdit(ParamID id, ParamValue valueNormalized)
{
    // Edits come from the controller while TakeInto may be running inside an audio block, so both
    // go through lock_. Order of arrival is kept, which TakeInto relies on.
    std::lock_guard<std::mutex> guard(lock_);
    edits_.emplace_back(id, valueNormalized);
    return kResultOk;
}

tresult ComponentHandler::endEdit(ParamID)
{
    return kResultOk;
}

tresult ComponentHandler::restartComponent(int32_t flags)
{
    // Kept for the next stream's set-up (VST3PluginInstance::ApplyRestart);
    // values the controller changed itself already came through performEdit.
    restart_ |= flags;
    return kResultOk;
}

void ComponentHandler::TakeInto(ParameterChanges& changes)
{
    std::vector<std::pair<ParamID, ParamValue>> edits;
    {
        std::lock_guard<std::mutex> guard(lock_);
        // The lock is held only for the swap. Building the queues may allocate, and an edit
        // arriving meanwhile should wait for neither.
        edits.swap(edits_);
    }
    for (const auto& e : edits)
    {
        int32_t index = 0;
        // Every edit is placed at offset 0, where a later point replaces an earlier one: edits of
        // one parameter to 0.2 and then 0.9 reach the plug-in as the single value 0.9.
        if (IParamValueQueue* q = changes.addParameterData(e.first, index))
            q->addPoint(0, e.second, index);
    }
}

// Forgets waiting values but keeps the restart flags, which Clear resets too.
void ComponentHandler::DropEdits()
{
    std::lock_guard<std::mutex> guard(lock_);
    edits_.clear();
}

void ComponentHandler::Clear()
{
    std::lock_guard<std::mutex> guard(lock_);
    edits_.clear();
    restart_ = 0;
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
    // Clears the context only if it is still the one given, so an owner going away late does not
    // remove a successor's. The local copy is needed because a failed exchange overwrites
    // expected.
    FUnknown* expected = context;
    gContext.compare_exchange_strong(expected, nullptr);
}

// Takes its own use of the factory, so the provider does not depend on the Module keeping its one.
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

// Returns false only when there is no working component; a plug-in whose controller is missing or
// fails to initialize still succeeds, with controller_ null.
bool PlugProvider::Setup(FUnknown* context)
{
    // Makes a repeated Setup start from nothing instead of overwriting pointers that still hold
    // uses.
    Teardown();
    if (!factory_)
        return false;
    void* obj = nullptr;
    if (factory_->createInstance(UidText(entry_.cid), UidText(IComponent::iid), &obj) != kResultOk || !obj)
        return false;
    component_ = static_cast<IComponent*>(obj);
    if (component_->initialize(context) != kResultOk)
    {
        // Dropped without terminate, because initialize did not succeed. The controller below is
        // treated the same way.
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
    // A single object needs neither a connection to itself nor a copy of its own state.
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
            // A connection needs both ends. Dropping a lone one keeps the pair either both set or
            // both null, which Teardown tests.
            Drop(componentPoint_);
            Drop(controllerPoint_);
        }
        // The controller starts from the component's state.
        MemoryStream* state = new MemoryStream;
        if (component_->getState(state) == kResultOk)
        {
            // getState leaves the position behind what it wrote; without the rewind the controller
            // would read from the end.
            state->seek(0, kIBSeekSet, nullptr);
            controller_->setComponentState(state);
        }
        state->release();
    }
    return true;
}

// Undoes Setup in reverse: the connection first, then the controller, then the component, so
// neither half can notify one already terminated. Pointers end up null, so another call finds
// nothing to do.
void PlugProvider::Teardown()
{
    if (componentPoint_ && controllerPoint_)
    {
        componentPoint_->disconnect(controllerPoint_);
        controllerPoint_->disconnect(componentPoint_);
    }
    Drop(componentPoint_);
    Drop(controllerPoint_);
    // A controller that is the component itself is skipped here, since the component's terminate
    // below covers it; calling both would end one object twice.
    if (controller_ && separateController_)
        controller_->terminate();
    Drop(controller_);
    separateController_ = false;
    if (component_)
        component_->terminate();
    Drop(component_);
}

// Returns a further use that the caller must release, or null before a successful Setup.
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
    // ProcessLocked passes only 32-bit buffers, so a plug-in that refuses them cannot be used.
    if (processor->canProcessSampleSize(kSample32) != kResultOk)
    {
        processor->release();
        return nullptr;
    }
    std::shared_ptr<AudioClient> client(new AudioClient);
    client->name_ = name ? name : "";
    client->component_ = component;
    component->addRef();
    // The use from Query passes to the client, whereas the component needs an added one because
    // the caller keeps its own.
    client->processor_ = processor;
    client->QueryBuses();
    // -1 marks a controller without a parameter. The table is filled once here, so later lookups
    // need no call into the plug-in.
    client->midiMap_.assign(size_t(kMidiBuses * kMidiChannels * kMidiControllers), -1);
    if (IMidiMapping* mapping = Query<IMidiMapping>(controller))
    {
        const int32_t buses = std::min(kMidiBuses, component->getBusCount(kEvent, kInput));
        for (int32_t b = 0; b < buses; ++b)
            for (int32_t ch = 0; ch < kMidiChannels; ++ch)
                for (int32_t cc = 0; cc < kMidiControllers; ++cc)
                {
                    ParamID id = 0;
                    // Laid out by bus, then channel, then controller: bus 0, channel 1, controller
                    // 7 is entry kMidiControllers + 7. MidiMapping has to compute the same index.
                    if (mapping->getMidiControllerAssignment(b, int16_t(ch), int16_t(cc), id) == kResultOk)
                        client->midiMap_[size_t((b * kMidiChannels + ch) * kMidiControllers + cc)] = id;
                }
        mapping->release();
    }
    client->Restart();
    return client;
}

// Replaces the channel counts and activates each audio bus. Callers run it before Restart, which
// sizes its buffers from these counts.
void AudioClient::QueryBuses()
{
    for (int32_t dir : {int32_t(kInput), int32_t(kOutput)})
    {
        auto& list = dir == kInput ? inputBuses_ : outputBuses_;
        list.clear();
        const int32_t n = component_->getBusCount(kAudio, dir);
        for (int32_t i = 0; i < n; ++i)
        {
            BusInfo info{};
            const bool known = component_->getBusInfo(kAudio, dir, i, info) == kResultOk;
            // An undescribed bus is kept as -1 so that list positions still equal bus indexes; it
            // counts as having no channels, and FirstBusChannels passes over it.
            list.push_back(known ? std::max(0, info.channelCount) : -1);
            component_->activateBus(kAudio, dir, i, 1);
        }
    }
}

bool AudioClient::Reconfigure()
{
    std::lock_guard<std::mutex> guard(processLock_);
    // Buses are asked for again only while the component is inactive.
    Stop();
    QueryBuses();
    return Restart();
}

AudioClient::~AudioClient()
{
    // Processing must end before the interfaces are released, and the processor goes before the
    // component it was queried from.
    Stop();
    Drop(processor_);
    Drop(component_);
}

// Leaves in the opposite order to Restart. The running_ test makes it harmless on a client that
// never started or whose restart failed.
void AudioClient::Stop()
{
    if (!running_)
        return;
    processor_->setProcessing(0);
    component_->setActive(0);
    running_ = false;
}

// Any set-up change comes through here, since a plug-in takes new settings only while inactive. On
// failure running_ stays false and Process refuses blocks until a later restart succeeds.
bool AudioClient::Restart()
{
    Stop();
    // setupProcessing takes a reference it could write through, so the plug-in gets a copy and
    // setup_ keeps the host's values.
    ProcessSetup setup = setup_;
    if (processor_->setupProcessing(setup) != kResultOk)
        return false;
    if (component_->setActive(1) != kResultOk)
        return false;
    running_ = true;
    // Some plug-ins answer "not implemented" here and process anyway.
    processor_->setProcessing(1);
    // Counts the channels of all buses together, the worst case in which the caller supplies none.
    // Two stereo inputs and one stereo output make 6, so 6 blocks of scratch.
    int32_t spare = 0;
    for (int32_t c : inputBuses_)
        spare += std::max(0, c);
    for (int32_t c : outputBuses_)
        spare += std::max(0, c);
    scratch_.assign(size_t(spare) * size_t(setup_.maxSamplesPerBlock), 0.0f);
    scratchPointers_.resize(size_t(spare));
    // One place per channel lets ProcessLocked refill the list for each block without allocating.
    pointers_.reserve(size_t(spare));
    busIns_.assign(inputBuses_.size(), AudioBusBuffers{});
    busOuts_.assign(outputBuses_.size(), AudioBusBuffers{});
    firstIns_.assign(inputBuses_.size(), 0);
    firstOuts_.assign(outputBuses_.size(), 0);
    for (int32_t i = 0; i < spare; ++i)
        scratchPointers_[size_t(i)] = scratch_.data() + size_t(i) * size_t(setup_.maxSamplesPerBlock);
    return true;
}

// A new stream's set-up may come while another stream of the same plug-in
// plays on its own thread: the restart waits for that stream's call and
// comes between two of its blocks.
bool AudioClient::SetSampleRate(double rate)
{
    if (rate <= 0)
        return false;
    std::lock_guard<std::mutex> guard(processLock_);
    setup_.sampleRate = rate;
    return Restart();
}

bool AudioClient::SetBlockSize(int32_t frames)
{
    if (frames <= 0)
        return false;
    std::lock_guard<std::mutex> guard(processLock_);
    // Restart also sizes the scratch channels from this value, so it must be stored first.
    setup_.maxSamplesPerBlock = frames;
    return Restart();
}

int64_t AudioClient::MidiMapping(int32_t bus, int32_t channel, int32_t controller) const
{
    // Out-of-range arguments give the same -1 as an unassigned controller, so callers have one
    // case to test.
    if (bus < 0 || bus >= kMidiBuses || channel < 0 || channel >= kMidiChannels || controller < 0 ||
        controller >= kMidiControllers)
        return -1;
    return midiMap_[size_t((bus * kMidiChannels + channel) * kMidiControllers + controller)];
}

// The first bus the plug-in described decides, even when it has 0 channels; only undescribed ones
// are skipped.
int32_t AudioClient::FirstBusChannels(int32_t direction) const
{
    for (int32_t c : direction == kInput ? inputBuses_ : outputBuses_)
        if (c >= 0)
            return c;
    return 0;
}

bool AudioClient::FlushParameters()
{
    std::lock_guard<std::mutex> guard(processLock_);
    // Starts a stopped client if it can, so waiting edits reach the plug-in with no stream
    // playing. The 0 frames passed below leave continuous_ where it was.
    if (!running_ && !Restart())
        return false;
    // Every bus is given its channels (scratch), for plug-ins that look at
    // them before the frame count.
    ClientBuffers none;
    return ProcessLocked(none, 0);
}

bool AudioClient::Process(ClientBuffers& buffers, int64_t continuousFrames)
{
    std::lock_guard<std::mutex> guard(processLock_);
    return ProcessLocked(buffers, continuousFrames);
}

// The caller must hold processLock_; FlushParameters and Process both take it first.
bool AudioClient::ProcessLocked(ClientBuffers& buffers, int64_t continuousFrames)
{
    // A longer block would run past the scratch channels, which hold exactly maxSamplesPerBlock
    // samples each.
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
            // Remembers an index, not a pointer, because the list is still growing; the addresses
            // are taken once both directions are filled.
            firsts[b] = pointers_.size();
            for (int32_t c = 0; c < n; ++c)
            {
                if (given && next < givenCount && given[next])
                    pointers_.push_back(given[next++]);
                else
                {
                    // Each unfilled channel gets its own scratch, inputs before outputs. With two
                    // stereo inputs and a caller giving 2 channels, the first bus gets the
                    // caller's and the second gets scratch channels 0 and 1, cleared to silence.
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
    // Input and output buses share one pointer list, so both loops wait until nothing more is
    // appended.
    for (size_t b = 0; b < busIns_.size(); ++b)
        busIns_[b].channelBuffers32 = pointers_.data() + firstIns_[b];
    for (size_t b = 0; b < busOuts_.size(); ++b)
        busOuts_[b].channelBuffers32 = pointers_.data() + firstOuts_[b];
    // Zeroed first, so the members not set below, such as the event lists and the process context,
    // reach the plug-in as null.
    ProcessData data{};
    data.processMode = setup_.processMode;
    data.symbolicSampleSize = kSample32;
    data.numSamples = buffers.numSamples;
    data.numInputs = int32_t(busIns_.size());
    data.numOutputs = int32_t(busOuts_.size());
    data.inputs = busIns_.empty() ? nullptr : busIns_.data();
    data.outputs = busOuts_.empty() ? nullptr : busOuts_.data();
    // Starts the block with no leftover changes, then moves in the edits gathered since the last
    // one. They are taken whether or not process succeeds.
    changes_.Clear();
    if (source_)
        source_->TakeInto(changes_);
    data.inputParameterChanges = &changes_;
    const bool ok = processor_->process(data) == kResultOk;
    changes_.Clear();
    continuous_ += continuousFrames;
    return ok;
}

PlugFrame::~PlugFrame()
{
    // The run loop's callbacks hold bare handler pointers, so they must not outlast the frame that
    // registered them.
    Clear();
}

tresult PlugFrame::queryInterface(const TUID iid, void** obj)
{
    if (!obj)
        return kInvalidArgument;
    if (SameUid(iid, FUnknown::iid) || SameUid(iid, IPlugFrame::iid))
    {
        // The object has two interface bases with different addresses, so each id needs its own
        // cast. FUnknown goes through IPlugFrame every time, which gives the object one identity
        // pointer.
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
    // The view is told the size it asked for unchanged, and its answer becomes the result of the
    // request.
    return view->onSize(newSize);
}

tresult PlugFrame::registerEventHandler(IEventHandler* handler, int fd)
{
    if (!handler || fd < 0)
        return kInvalidArgument;
    // The handler is captured as a bare pointer without adding a use, so the plug-in must
    // unregister it before deleting it.
    const auto id = platform::RunLoop::AddWatch(fd, platform::RunLoop::kReadable, 0, [handler](int f, unsigned) {
        handler->onFDIsSet(f);
        return true;
    });
    // A zero id means that the run loop refused the watch; nothing is stored, so there is nothing
    // to remove later.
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
    // The watches are removed from the run loop before their entries are erased, since the entries
    // hold the only ids for them.
    for (auto it = range.first; it != range.second; ++it)
        platform::RunLoop::RemoveWatch(it->second);
    handlers_.erase(range.first, range.second);
    return kResultOk;
}

tresult PlugFrame::registerTimer(ITimerHandler* handler, uint64_t milliseconds)
{
    if (!handler)
        return kInvalidArgument;
    // Limits the interval to between 1 ms and one minute: 0 becomes 1, and 120000 becomes 60000.
    // Clamping in 64 bits comes first, so a huge value cannot wrap to a small one in the cast.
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

// Cancels whatever the plug-in left registered and empties both maps, so a later call, such as the
// destructor's, does not cancel the same ids again.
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

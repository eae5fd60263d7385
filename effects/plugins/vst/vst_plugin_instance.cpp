/*
 * Carries the host's requests to one plug-in and the plug-in's calls back to the host. Requests
 * run through Dispatch, where a process-wide mutex and a per-thread flag let one through at a
 * time; parameter values, audio blocks, the editor size query and idle calls made by the callback
 * go straight to the descriptor. Load has to succeed first, since without a descriptor no request
 * reaches a plug-in. Calls from the plug-in arrive in VSTHostCallback, which finds the host object
 * in resvd1 and queues automation for the main thread through AutomationHandoff.
 */
#include "effects/plugins/vst/vst_plugin_instance.h"

#include "core/threads/main_thread_handoff.h"

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <unordered_map>

namespace {

// One lock for all plug-ins rather than one per instance, so a slow call in one plug-in holds up
// dispatcher calls to the others.
std::mutex gDispatchMutex;
// Set while this thread is inside Dispatch. The mutex is not recursive, so a nested call has to be
// turned away by this flag before it tries to lock.
thread_local bool tInDispatch = false;
// Shared by all instances: an EditorIdle that finds another one running returns at once instead of
// waiting for it.
std::atomic_flag gEditorIdleGuard = ATOMIC_FLAG_INIT;

// Cuts to size - 1 bytes and ends with a zero: with size 28, a text of 40 characters leaves 27.
// text must not be null.
void CopyText(char* out, size_t size, const char* text)
{
    if (!out || size == 0)
        return;
    size_t n = strnlen(text, size - 1);
    std::memcpy(out, text, n);
    out[n] = 0;
}

// Load clears resvd1, so between Load and SetHostObject this gives null and the callback has no
// host to talk to.
VSTHostObject* HostOf(AEffect* effect)
{
    return effect ? reinterpret_cast<VSTHostObject*>(effect->resvd1) : nullptr;
}

// Bypasses Dispatch because the callback may be running inside a guarded call, where the guard
// would answer 0 and the editor would get no idle.
void IdleDirect(AEffect* effect)
{
    if (effect->dispatcher)
        effect->dispatcher(effect, effEditIdle, 0, 0, nullptr, 0.0f);
}

} // namespace

const char* const kVSTEntryPoints[2] = {"VSTPluginMain", "main"};

// When a library exports both names, the first in the list wins.
VstPluginMainProc FindVSTEntryPoint(void* library)
{
    if (!library)
        return nullptr;
    for (const char* name : kVSTEntryPoints)
        if (void* symbol = dlsym(library, name))
            return reinterpret_cast<VstPluginMainProc>(symbol);
    return nullptr;
}

namespace {

// Automation a plug-in reports, from whatever thread it likes, goes to the
// main thread as (host object, serial, index): the host object is not touched
// on the plug-in's thread, and one destroyed (or replaced at the same address)
// before the hand-off arrives is not touched at all.
struct HandedAutomation
{
    VSTHostObject* host;
    uint64_t serial;
    int32_t index;
};

// Maps live host objects to serials. Post stamps a record with the object's serial and
// OnNotifyData compares it again on arrival. If the object at one address has serial 7, posts,
// dies, and a new object at that address gets serial 8, the record still carrying 7 is dropped.
class AutomationHandoff : public LQueuedNotifyDataHandler
{
public:
    uint64_t Add(const VSTHostObject* host)
    {
        std::lock_guard<std::mutex> guard(lock_);
        const uint64_t serial = ++next_;
        live_[host] = serial;
        return serial;
    }
    // Erasing an object that is not listed does nothing, so a derived destructor and the base
    // destructor may both call it.
    void Remove(const VSTHostObject* host)
    {
        std::lock_guard<std::mutex> guard(lock_);
        live_.erase(host);
    }
    void Post(VSTHostObject* host, int32_t index)
    {
        HandedAutomation a{host, 0, index};
        {
            std::lock_guard<std::mutex> guard(lock_);
            const auto it = live_.find(host);
            if (it == live_.end())
                return;
            a.serial = it->second;
        }
        // Posted after the lock is given up, so the queue is not entered with it held.
        PostData(0, &a, sizeof a);
    }
    void OnNotifyData(uint32_t, const void* data, uint64_t length) override
    {
        if (!data || length != sizeof(HandedAutomation))
            return;
        HandedAutomation a;
        std::memcpy(&a, data, sizeof a);
        {
            // The lock ends with this block, before the object is called: its handler may create
            // or destroy host objects, which takes the same lock.
            std::lock_guard<std::mutex> guard(lock_);
            const auto it = live_.find(a.host);
            if (it == live_.end() || it->second != a.serial)
                return;
        }
        // Host objects die on this thread only, so it is still alive here.
        a.host->OnParameterAutomated(a.index);
    }

private:
    std::mutex lock_;
    std::unordered_map<const VSTHostObject*, uint64_t> live_;
    uint64_t next_ = 0;
};

AutomationHandoff& Automation()
{
    // Built once on first use and not destroyed, so a plug-in thread still running at exit finds a
    // valid object.
    static AutomationHandoff* handoff = [] {
        auto* h = new AutomationHandoff;
        h->Create();
        return h;
    }();
    return *handoff;
}

} // namespace

VSTHostObject::VSTHostObject()
{
    Automation().Add(this);
}

// A copy registers under its own address and serial; it does not take over the source's
// registration.
VSTHostObject::VSTHostObject(const VSTHostObject&) : VSTHostObject() {}

VSTHostObject::~VSTHostObject()
{
    StopAutomation();
}

// Records already queued fail their lookup once this returns. Without it, one could reach the
// virtual OnParameterAutomated of an object whose derived part is gone.
void VSTHostObject::StopAutomation()
{
    Automation().Remove(this);
}

// Runs on whichever thread the plug-in calls from, possibly in the middle of a Dispatch. Opcodes
// not listed are answered 0.
VstIntPtr VSTHostCallback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr, void*, float)
{
    // The version is asked before the entry point has returned the descriptor.
    if (opcode == audioMasterVersion)
        return 2300;
    if (!effect)
        return 0;
    switch (opcode) {
    case audioMasterAutomate:
        if (VSTHostObject* host = HostOf(effect))
            Automation().Post(host, index);
        return 0;
    case audioMasterCurrentId:
        return 1;
    case audioMasterIdle:
    case audioMasterBeginEdit:
    case audioMasterEndEdit:
        IdleDirect(effect);
        return 0;
    // The plug-in reads through the returned address after this call ends, so the record has to be
    // one that the host object keeps.
    case audioMasterGetTime: {
        VSTHostObject* host = HostOf(effect);
        return host ? reinterpret_cast<VstIntPtr>(host->HostTimeInfo()) : 0;
    }
    default:
        return 0;
    }
}

// Gives the plug-in's own answer, or 0 when the call was nested or there is no descriptor or
// dispatcher. A caller cannot tell a plug-in's 0 from a call that did not arrive.
VstIntPtr VSTPluginInstance::Dispatch(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    if (tInDispatch)
        return 0; // re-entered from inside the plug-in
    std::lock_guard<std::mutex> lock(gDispatchMutex);
    tInDispatch = true;
    VstIntPtr result = 0;
    if (effect_ && effect_->dispatcher)
        result = effect_->dispatcher(effect_, opcode, index, value, ptr, opt);
    tInDispatch = false;
    return result;
}

bool VSTPluginInstance::Load(void* library, const char* /*path*/)
{
    // Forgotten first, so each failing return below leaves the instance unloaded.
    effect_ = nullptr;
    VstPluginMainProc entry = FindVSTEntryPoint(library);
    if (!entry)
        return false;
    AEffect* effect = entry(&VSTHostCallback);
    // A wrong magic means the rest of the descriptor cannot be trusted either,
    // so not even effCanDo is asked of it.
    if (!effect || effect->magic != kEffectMagic)
        return false;
    effect_ = effect;
    // These two slots belong to the host. Cleared, they read as null until SetHostObject and
    // SetHostData fill them.
    effect_->resvd1 = 0;
    effect_->resvd2 = 0;
    // Copies, so the counts stay as they were at load even if the plug-in later changes its
    // descriptor.
    inputs_ = effect_->numInputs;
    outputs_ = effect_->numOutputs;
    return true;
}

bool VSTPluginInstance::Close()
{
    if (!effect_)
        return true;
    // The order is fixed: processing is switched off while the plug-in is still open, and the
    // pointer is dropped last because effClose lets the plug-in free the descriptor. A second
    // Close finds null and does nothing.
    Suspend();
    Dispatch(effClose, 0, 0, nullptr, 0.0f);
    effect_ = nullptr;
    return true;
}

void VSTPluginInstance::Open()
{
    Dispatch(effOpen, 0, 0, nullptr, 0.0f);
}

bool VSTPluginInstance::IsValid() const
{
    return effect_ && effect_->magic == kEffectMagic;
}

// The synth flag alone is not enough; the plug-in must also say it takes MIDI. The flag is tested
// first, so a plain effect is not asked.
bool VSTPluginInstance::IsInstrument()
{
    return effect_ && (effect_->flags & effFlagsIsSynth) && CanReceiveMidi();
}

void VSTPluginInstance::SetHostObject(VSTHostObject* host)
{
    if (effect_)
        effect_->resvd1 = reinterpret_cast<VstIntPtr>(host);
}

void VSTPluginInstance::SetHostData(void* data)
{
    if (effect_)
        effect_->resvd2 = reinterpret_cast<VstIntPtr>(data);
}

VSTHostObject* VSTPluginInstance::GetHostObject() const
{
    return effect_ ? reinterpret_cast<VSTHostObject*>(effect_->resvd1) : nullptr;
}

void* VSTPluginInstance::GetHostData() const
{
    return effect_ ? reinterpret_cast<void*>(effect_->resvd2) : nullptr;
}

// Asks until a non-empty name arrives, then answers from name_. A refusal of -1, or a nested call
// that leaves the buffer zeroed, gives an empty text and caches nothing.
void VSTPluginInstance::GetName(char* out)
{
    if (!out)
        return;
    out[0] = 0;
    if (!effect_)
        return;
    if (name_[0]) {
        CopyText(out, kTextSize, name_);
        return;
    }
    char buffer[kTextSize] = {};
    if (Dispatch(effGetEffectName, 0, 0, buffer, 0.0f) == -1)
        return;
    buffer[kTextSize - 1] = 0;
    CopyText(out, kTextSize, buffer);
    CopyText(name_, kTextSize, buffer);
}

int32_t VSTPluginInstance::GetUniqueId() const
{
    return effect_ ? effect_->uniqueID : 0;
}

int32_t VSTPluginInstance::GetVersion() const
{
    return effect_ ? effect_->version : 0;
}

int32_t VSTPluginInstance::GetParameterCount() const
{
    return effect_ ? effect_->numParams : 0;
}

// Goes past the guard, so it also works while a dispatcher call is running. The index is not
// checked here; callers keep it within GetParameterCount.
void VSTPluginInstance::SetParameter(int32_t index, float value)
{
    if (effect_ && effect_->setParameter)
        effect_->setParameter(effect_, index, value);
}

float VSTPluginInstance::GetParameter(int32_t index) const
{
    return effect_ && effect_->getParameter ? effect_->getParameter(effect_, index) : 0.0f;
}

// Plug-ins write past the published short lengths often enough that every
// text is asked into a zeroed buffer of full size and cut when copied out.
void VSTPluginInstance::TakeText(VstInt32 opcode, int32_t index, char* out)
{
    if (!out)
        return;
    out[0] = 0;
    if (!effect_)
        return;
    char buffer[kTextSize] = {};
    Dispatch(opcode, index, 0, buffer, 0.0f);
    buffer[kTextSize - 1] = 0;
    CopyText(out, kTextSize, buffer);
}

void VSTPluginInstance::GetParameterName(int32_t index, char* out)
{
    TakeText(effGetParamName, index, out);
}

void VSTPluginInstance::GetParameterLabel(int32_t index, char* out)
{
    TakeText(effGetParamLabel, index, out);
}

void VSTPluginInstance::GetParameterDisplay(int32_t index, char* out)
{
    TakeText(effGetParamDisplay, index, out);
}

int32_t VSTPluginInstance::GetProgramCount() const
{
    return effect_ ? effect_->numPrograms : 0;
}

bool VSTPluginInstance::UsesProgramChunks() const
{
    return effect_ && (effect_->flags & effFlagsProgramChunks);
}

void VSTPluginInstance::GetProgramNameIndexed(int32_t index, char* out)
{
    TakeText(effGetProgramNameIndexed, index, out);
}

void VSTPluginInstance::SetProgramNameIndexed(int32_t index, const char* name)
{
    if (!effect_)
        return;
    // effSetProgramName names the program in force, so the plug-in is moved there and back: naming
    // 5 while on 2 runs 2, 5, 2. These calls skip SetProgram, which leaves the cached program_ at
    // 2.
    const VstIntPtr former = Dispatch(effGetProgram, 0, 0, nullptr, 0.0f);
    Dispatch(effSetProgram, 0, index, nullptr, 0.0f);
    char buffer[kTextSize] = {};
    if (name)
        std::memcpy(buffer, name, strnlen(name, 24));
    Dispatch(effSetProgramName, index, 0, buffer, 0.0f);
    Dispatch(effSetProgram, 0, former, nullptr, 0.0f);
}

// Asked of the plug-in once; afterwards SetProgram keeps the cached index current, and a change
// the plug-in makes by itself does not show here.
int32_t VSTPluginInstance::GetProgram()
{
    if (!effect_)
        return 0;
    if (!programAsked_) {
        program_ = int32_t(Dispatch(effGetProgram, 0, 0, nullptr, 0.0f));
        programAsked_ = true;
    }
    return program_;
}

void VSTPluginInstance::GetProgramName(char* out)
{
    if (!out)
        return;
    out[0] = 0;
    if (!effect_)
        return;
    char buffer[kTextSize] = {};
    Dispatch(effGetProgramName, 0, 0, buffer, 0.0f);
    // 28 rather than kTextSize, because GetProgramImage passes a buffer of that size.
    CopyText(out, 28, buffer);
}

void* VSTPluginInstance::GetProgramChunk(int32_t* size)
{
    void* data = nullptr;
    // Index 1 asks for the current program, 0 for the whole bank. Without a descriptor the answer
    // is null and size 0.
    const VstIntPtr n = effect_ ? Dispatch(effGetChunk, 1, 0, &data, 0.0f) : 0;
    if (size)
        *size = int32_t(n);
    return data;
}

void* VSTPluginInstance::GetBankChunk(int32_t* size)
{
    void* data = nullptr;
    const VstIntPtr n = effect_ ? Dispatch(effGetChunk, 0, 0, &data, 0.0f) : 0;
    if (size)
        *size = int32_t(n);
    return data;
}

void VSTPluginInstance::SetProgram(int32_t index)
{
    if (!effect_)
        return;
    // Cached before the plug-in is told, so a GetProgram made during the switch already gives the
    // new index.
    program_ = index;
    programAsked_ = true;
    Dispatch(effBeginSetProgram, 0, 0, nullptr, 0.0f);
    Dispatch(effSetProgram, 0, index, nullptr, 0.0f);
    Dispatch(effEndSetProgram, 0, 0, nullptr, 0.0f);
}

void VSTPluginInstance::SetProgramChunk(int32_t size, void* data)
{
    if (effect_)
        Dispatch(effSetChunk, 1, size, data, 0.0f);
}

void VSTPluginInstance::SetBankChunk(int32_t size, void* data)
{
    if (effect_)
        Dispatch(effSetChunk, 0, size, data, 0.0f);
}

bool VSTPluginInstance::HasEditor() const
{
    return effect_ && (effect_->flags & effFlagsHasEditor);
}

void VSTPluginInstance::OpenEditor(void* parent)
{
    if (!effect_)
        return;
    editorOpened_ = true;
    editorParent_ = parent;
    Dispatch(effEditOpen, 0, 0, parent, 0.0f);
}

void VSTPluginInstance::CloseEditor(void* parent)
{
    if (!effect_)
        return;
    Dispatch(effEditClose, 0, 0, parent, 0.0f);
    editorOpened_ = false;
    editorParent_ = nullptr;
}

void VSTPluginInstance::GetEditorSize(int32_t* width, int32_t* height)
{
    int32_t w = 0, h = 0;
    if (effect_) {
        // A negative size means not asked yet. The plug-in owns the rectangle, so its width and
        // height are copied: left 10 and right 650 give 640.
        if (editorWidth_ < 0 || editorHeight_ < 0) {
            // Asked directly: plug-ins ask for their size from inside their own
            // editor calls, where the guard would answer 0.
            static const ERect kEmpty = {0, 0, 0, 0};
            // Covers a plug-in that leaves the pointer untouched; the null test below covers one
            // that clears it.
            const ERect* rect = &kEmpty;
            if (effect_->dispatcher)
                effect_->dispatcher(effect_, effEditGetRect, 0, 0, &rect, 0.0f);
            if (!rect)
                rect = &kEmpty;
            editorWidth_ = rect->right - rect->left;
            editorHeight_ = rect->bottom - rect->top;
        }
        w = editorWidth_;
        h = editorHeight_;
    }
    if (width)
        *width = w;
    if (height)
        *height = h;
}

void VSTPluginInstance::EditorIdle()
{
    if (!effect_)
        return;
    if (gEditorIdleGuard.test_and_set())
        return;
    Dispatch(effEditIdle, 0, 0, nullptr, 0.0f);
    gEditorIdleGuard.clear();
}

bool VSTPluginInstance::CanProcessReplacing() const
{
    return effect_ && (effect_->flags & effFlagsCanReplacing);
}

bool VSTPluginInstance::CanReceiveMidi()
{
    if (!effect_)
        return false;
    // The answer is kept for good, so the first question should come after Open.
    if (!midiAsked_) {
        char text[] = "receiveVstMidiEvent";
        midiAnswer_ = Dispatch(effCanDo, 0, 0, text, 0.0f) == 1;
        midiAsked_ = true;
    }
    return midiAnswer_;
}

void VSTPluginInstance::Suspend()
{
    if (!resumed_)
        return;
    Dispatch(effMainsChanged, 0, 0, nullptr, 0.0f);
    resumed_ = false;
}

void VSTPluginInstance::Resume()
{
    Dispatch(effMainsChanged, 0, 1, nullptr, 0.0f);
    // Stays false without a descriptor, so a later Suspend sends nothing.
    resumed_ = effect_ != nullptr;
}

bool VSTPluginInstance::StartProcess()
{
    return Dispatch(effStartProcess, 0, 0, nullptr, 0.0f) == 1;
}

bool VSTPluginInstance::StopProcess()
{
    return Dispatch(effStopProcess, 0, 0, nullptr, 0.0f) == 1;
}

// True means a plug-in is present, not that it wrote audio: without a processReplacing function
// the outputs stay as they were. The call skips the guard, so audio does not wait for a dispatcher
// call in progress.
bool VSTPluginInstance::ProcessReplacing(float** inputs, float** outputs, int32_t frames)
{
    if (!effect_)
        return false;
    if (effect_->processReplacing)
        effect_->processReplacing(effect_, inputs, outputs, frames);
    return true;
}

bool VSTPluginInstance::ProcessDoubleReplacing(double** inputs, double** outputs, int32_t frames)
{
    if (!effect_)
        return false;
    if (effect_->processDoubleReplacing)
        effect_->processDoubleReplacing(effect_, inputs, outputs, frames);
    return true;
}

void VSTPluginInstance::ProcessEvents(VstEvents* events)
{
    Dispatch(effProcessEvents, 0, 0, events, 0.0f);
}

void VSTPluginInstance::SetSampleRate(int32_t rate)
{
    // The rate travels in the float argument, while the block size below uses the integer one.
    Dispatch(effSetSampleRate, 0, 0, nullptr, float(rate));
}

void VSTPluginInstance::SetBlockSize(int32_t frames)
{
    Dispatch(effSetBlockSize, 0, frames, nullptr, 0.0f);
}

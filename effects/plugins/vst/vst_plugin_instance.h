#pragma once

// The host side of one loaded VST 2 plug-in: calls its entry point, keeps the
// descriptor it returns, answers its calls to the host, and turns every
// request of the effect object (parameters, programs, chunks, editor,
// processing) into a dispatcher call or a direct processing call.
//
// Dispatcher calls pass one process-wide guard: a call nested inside another
// on the same thread (a plug-in calling the host that calls it again) is
// answered 0 without reaching the plug-in; a call from another thread waits
// for the running one, so nothing (a note-off in effProcessEvents) is dropped.

#include "audio/stream/sound_source.h"
#include "effects/plugins/vst/vst2_abi.h"

#include <cstddef>
#include <cstdint>

// What a plug-in may ask of the object that hosts it (resvd1 of its descriptor).
// Host objects are made and destroyed on the main thread.
class VSTHostObject
{
public:
    VSTHostObject();
    VSTHostObject(const VSTHostObject&);
    VSTHostObject& operator=(const VSTHostObject&) { return *this; }
    virtual ~VSTHostObject();
    // The time record the plug-in reads during processing.
    virtual VstTimeInfo* HostTimeInfo() = 0;
    // A parameter changed in the plug-in's editor. Main thread: the callback
    // hands only (host object, index) over from the plug-in's thread.
    virtual void OnParameterAutomated(int32_t index) = 0;

protected:
    // From now on automation handed over for this object is dropped; a
    // derived destructor calls it first, before it tears anything down.
    void StopAutomation();
};

// The host callback every plug-in receives from its entry point on.
VstIntPtr VSTHostCallback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                          float opt);

// The entry points tried, in order, in a plug-in library.
extern const char* const kVSTEntryPoints[2];
// The first of them the library exports; null when none.
VstPluginMainProc FindVSTEntryPoint(void* library);

class VSTPluginInstance
{
public:
    static constexpr size_t kTextSize = 260;

    VSTPluginInstance() = default;
    VSTPluginInstance(const VSTPluginInstance&) = delete;
    VSTPluginInstance& operator=(const VSTPluginInstance&) = delete;
    // The owner calls Close first.
    virtual ~VSTPluginInstance() = default;

    // Calls the library's entry point with the host callback and keeps the
    // descriptor when its magic is right; no dispatcher call is made before.
    virtual bool Load(void* library, const char* path);
    // effMainsChanged 0 (when resumed) and effClose; forgets the descriptor. True.
    virtual bool Close();
    virtual void Open();
    virtual bool IsValid() const;
    virtual bool IsInstrument();
    virtual void SetHostObject(VSTHostObject* host);
    virtual void SetHostData(void* data);
    virtual VSTHostObject* GetHostObject() const;
    virtual void* GetHostData() const;
    // out holds kTextSize bytes.
    virtual void GetName(char* out);
    virtual bool IsLoaded() const { return effect_ != nullptr; }
    virtual int32_t GetUniqueId() const;
    virtual int32_t GetVersion() const;
    virtual uint32_t GetKind() const { return kind_; }
    virtual int32_t GetParameterCount() const;
    virtual void SetParameter(int32_t index, float value);
    virtual float GetParameter(int32_t index) const;
    // out holds kTextSize bytes.
    virtual void GetParameterName(int32_t index, char* out);
    virtual void GetParameterLabel(int32_t index, char* out);
    virtual void GetParameterDisplay(int32_t index, char* out);
    virtual int32_t GetProgramCount() const;
    virtual bool UsesProgramChunks() const;
    virtual void GetProgramNameIndexed(int32_t index, char* out);
    // Names program index and returns the plug-in to the program it was on;
    // the plug-in sees at most 24 characters.
    virtual void SetProgramNameIndexed(int32_t index, const char* name);
    virtual int32_t GetProgram();
    // out holds 28 bytes; at most 27 characters.
    virtual void GetProgramName(char* out);
    // The plug-in's own memory, valid until the next chunk request.
    virtual void* GetProgramChunk(int32_t* size);
    virtual void* GetBankChunk(int32_t* size);
    virtual void SetProgram(int32_t index);
    virtual void SetProgramChunk(int32_t size, void* data);
    virtual void SetBankChunk(int32_t size, void* data);
    virtual bool HasEditor() const;
    virtual void OpenEditor(void* parent);
    virtual void CloseEditor(void* parent);
    // Asked once, then cached; 0 x 0 without a descriptor.
    virtual void GetEditorSize(int32_t* width, int32_t* height);
    virtual void EditorIdle();
    virtual int32_t GetInputCount() const { return inputs_; }
    virtual int32_t GetOutputCount() const { return outputs_; }
    virtual bool CanProcessReplacing() const;
    // Asked once: true only when the plug-in answers exactly 1.
    virtual bool CanReceiveMidi();
    // effMainsChanged 0, sent only to a plug-in switched on (after a
    // Resume): plug-ins may assert that they are active when switched off.
    virtual void Suspend();
    // effMainsChanged 1.
    virtual void Resume();
    bool IsResumed() const { return resumed_; }
    virtual bool StartProcess();
    virtual bool StopProcess();
    virtual bool ProcessReplacing(float** inputs, float** outputs, int32_t frames);
    virtual bool ProcessDoubleReplacing(double** inputs, double** outputs, int32_t frames);
    virtual void ProcessEvents(VstEvents* events);
    virtual void SetSampleRate(int32_t rate);
    virtual void SetBlockSize(int32_t frames);
    virtual VstTimeInfo GetTimeInfo() const { return VstTimeInfo{}; }
    virtual void SetTimeInfo(const VstTimeInfo*) {}

    // One dispatcher call through the process-wide guard.
    VstIntPtr Dispatch(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt);

    AEffect* Effect() const { return effect_; }
    LAtomicCounter& RefCount() { return refs_; }

protected:
    uint32_t kind_ = 0; // 3 for the VST 3 instance

private:
    void TakeText(VstInt32 opcode, int32_t index, char* out);

    LAtomicCounter refs_;
    AEffect* effect_ = nullptr;
    int32_t inputs_ = 0;
    int32_t outputs_ = 0;
    char name_[kTextSize] = {};
    bool resumed_ = false;
    bool midiAsked_ = false;
    bool midiAnswer_ = false;
    bool editorOpened_ = false;
    void* editorParent_ = nullptr;
    bool programAsked_ = false;
    int32_t program_ = 0;
    int32_t editorWidth_ = -1;
    int32_t editorHeight_ = -1;
};

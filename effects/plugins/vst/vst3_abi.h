/*
 * Fixes the binary contract between host and plug-in: abstract classes whose virtual order is the
 * call table, records whose field order is the memory layout, and 16-byte ids that name the
 * interfaces. A host starts at the factory, creates a component, asks it through queryInterface
 * for its processing and controller sides, and lets go through release. Calls run both ways,
 * because streams, edit handlers, attribute lists and view frames are the host's to implement.
 * Reordering, inserting or retyping a method or field still compiles but no longer matches
 * plug-ins already built.
 */
#pragma once

// The VST 3 interfaces this host uses, declared from their published
// description: interface ids, method order and record layouts as a plug-in
// built for Linux expects them (ids as four 32-bit words in big-endian byte
// order, the non-COM result codes). Only what hosting needs is declared.

#include <cstdint>
#include <cstring>

namespace vst3 {

using tresult = int32_t;
using TBool = uint8_t;
using char16 = char16_t;
using TUID = char[16];
using FIDString = const char*;
using String128 = char16[128];
using ParamID = uint32_t;
using ParamValue = double;
using SpeakerArrangement = uint64_t;

// Success is zero and kResultFalse is positive, so a result has to be compared with kResultOk;
// testing it as a boolean would turn the meaning round.
enum : tresult
{
    kNoInterface = -1,
    kResultOk = 0,
    kResultFalse = 1,
    kInvalidArgument = 2,
    kNotImplemented = 3,
    kInternalError = 4,
    kNotInitialized = 5,
    kOutOfMemory = 6,
};

// A plain aggregate, so ids can be compile-time constants, unlike the raw array type TUID, which
// can be neither returned nor assigned.
struct Uid
{
    uint8_t bytes[16];
};
// Splits each word by shifts, so the byte order does not depend on the machine: 0xC3BF6EA2 becomes
// C3 BF 6E A2.
constexpr Uid MakeUid(uint32_t a, uint32_t b, uint32_t c, uint32_t d)
{
    return Uid{{uint8_t(a >> 24), uint8_t(a >> 16), uint8_t(a >> 8), uint8_t(a), uint8_t(b >> 24), uint8_t(b >> 16),
                uint8_t(b >> 8), uint8_t(b), uint8_t(c >> 24), uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c),
                uint8_t(d >> 24), uint8_t(d >> 16), uint8_t(d >> 8), uint8_t(d)}};
}
// A null id matches nothing; otherwise a must point to 16 readable bytes.
inline bool SameUid(const void* a, const Uid& b)
{
    return a && std::memcmp(a, b.bytes, 16) == 0;
}
// Only a change of pointer type for calls that take ids as FIDString. The result is 16 raw bytes
// with no terminating NUL, so string functions must not be used on it.
inline const char* UidText(const Uid& u)
{
    return reinterpret_cast<const char*>(u.bytes);
}

// There is deliberately no virtual destructor here: it would take slots in the call table and
// shift the methods of the derived interfaces. Objects end through release, never through delete
// on an interface pointer.
class FUnknown
{
public:
    // Derived interfaces declare their own iid, which hides this one. A new interface without it
    // would still compile, and a query by T::iid would then ask for its base.
    static constexpr Uid iid = MakeUid(0x00000000, 0x00000000, 0xC0000000, 0x00000046);
    virtual tresult queryInterface(const TUID iid, void** obj) = 0;
    virtual uint32_t addRef() = 0;
    virtual uint32_t release() = 0;
};

enum : int32_t
{
    kIBSeekSet = 0,
    kIBSeekCur = 1,
    kIBSeekEnd = 2,
};

// Carries plug-in state both ways. Reading and writing move one shared position, so a stream just
// written has to be sought back to the start before it is handed on for reading.
class IBStream : public FUnknown
{
public:
    static constexpr Uid iid = MakeUid(0xC3BF6EA2, 0x30994752, 0x9B6BF990, 0x1EE33E9B);
    virtual tresult read(void* buffer, int32_t numBytes, int32_t* numBytesRead) = 0;
    virtual tresult write(void* buffer, int32_t numBytes, int32_t* numBytesWritten) = 0;
    virtual tresult seek(int64_t pos, int32_t mode, int64_t* result) = 0;
    virtual tresult tell(int64_t* pos) = 0;
};

// A successful initialize is paired with one terminate before the last release. An object that is
// both component and controller goes through the pair once.
class IPluginBase : public FUnknown
{
public:
    static constexpr Uid iid = MakeUid(0x22888DDB, 0x156E45AE, 0x8358B348, 0x08190625);
    virtual tresult initialize(FUnknown* context) = 0;
    virtual tresult terminate() = 0;
};

struct PFactoryInfo
{
    char vendor[64];
    char url[256];
    char email[128];
    int32_t flags;
};

// The texts are fixed arrays, so a reader should bound its search for the NUL by the array size.
struct PClassInfo
{
    TUID cid;
    int32_t cardinality;
    char category[32];
    char name[64];
};

// Opens with the same four fields as PClassInfo but is a separate record; the two are filled by
// different factory calls.
struct PClassInfo2
{
    TUID cid;
    int32_t cardinality;
    char category[32];
    char name[64];
    uint32_t classFlags;
    char subCategories[128];
    char vendor[64];
    char version[64];
    char sdkVersion[64];
};

// Class indexes run from 0 to countClasses() - 1. createInstance takes both ids as raw bytes (see
// UidText) and gives the caller a use of the new object.
class IPluginFactory : public FUnknown
{
public:
    static constexpr Uid iid = MakeUid(0x7A4D811C, 0x52114A1F, 0xAED9D2EE, 0x0B43BF9F);
    virtual tresult getFactoryInfo(PFactoryInfo* info) = 0;
    virtual int32_t countClasses() = 0;
    virtual tresult getClassInfo(int32_t index, PClassInfo* info) = 0;
    virtual tresult createInstance(FIDString cid, FIDString iid, void** obj) = 0;
};

// Optional for a plug-in: query for it and fall back to getClassInfo when it is absent or refuses
// an index.
class IPluginFactory2 : public IPluginFactory
{
public:
    static constexpr Uid iid = MakeUid(0x0007B650, 0xF24B4C0B, 0xA464EDB9, 0xF00B2ABB);
    virtual tresult getClassInfo2(int32_t index, PClassInfo2* info) = 0;
};

// Two unrelated pairs, media type and bus direction, share the values 0 and 1. The compiler
// therefore cannot notice swapped arguments in getBusCount(type, dir).
enum : int32_t
{
    kAudio = 0,
    kEvent = 1,
    kInput = 0,
    kOutput = 1,
};

struct BusInfo
{
    int32_t mediaType;
    int32_t direction;
    int32_t channelCount;
    String128 name;
    int32_t busType;
    uint32_t flags;
};

struct RoutingInfo
{
    int32_t mediaType;
    int32_t busIndex;
    int32_t channel;
};

// The half that processes. Buses are counted and activated while it is inactive, and setActive(1)
// comes after IAudioProcessor::setupProcessing.
class IComponent : public IPluginBase
{
public:
    static constexpr Uid iid = MakeUid(0xE831FF31, 0xF2D54301, 0x928EBBEE, 0x25697802);
    virtual tresult getControllerClassId(TUID classId) = 0;
    virtual tresult setIoMode(int32_t mode) = 0;
    virtual int32_t getBusCount(int32_t type, int32_t dir) = 0;
    virtual tresult getBusInfo(int32_t type, int32_t dir, int32_t index, BusInfo& bus) = 0;
    virtual tresult getRoutingInfo(RoutingInfo& inInfo, RoutingInfo& outInfo) = 0;
    virtual tresult activateBus(int32_t type, int32_t dir, int32_t index, TBool state) = 0;
    virtual tresult setActive(TBool state) = 0;
    virtual tresult setState(IBStream* state) = 0;
    virtual tresult getState(IBStream* state) = 0;
};

// Again two separate sets: the first three are values for processMode, the last two for
// symbolicSampleSize.
enum : int32_t
{
    kRealtime = 0,
    kPrefetch = 1,
    kOffline = 2,
    kSample32 = 0,
    kSample64 = 1,
};

// maxSamplesPerBlock is a promise to the plug-in, which may size its buffers by it; later blocks
// may be shorter but not longer.
struct ProcessSetup
{
    int32_t processMode;
    int32_t symbolicSampleSize;
    int32_t maxSamplesPerBlock;
    double sampleRate;
};

// The sample size agreed in ProcessSetup decides which union member is valid; the record itself
// does not tell. Either one points to numChannels channel pointers.
struct AudioBusBuffers
{
    int32_t numChannels;
    uint64_t silenceFlags;
    union {
        float** channelBuffers32;
        double** channelBuffers64;
    };
};

// The points of one parameter within a block, at ascending sample offsets.
class IParamValueQueue : public FUnknown
{
public:
    static constexpr Uid iid = MakeUid(0x01263A18, 0xED074F6F, 0x98C9D356, 0x4484BB11);
    virtual ParamID getParameterId() = 0;
    virtual int32_t getPointCount() = 0;
    virtual tresult getPoint(int32_t index, int32_t& sampleOffset, ParamValue& value) = 0;
    virtual tresult addPoint(int32_t sampleOffset, ParamValue value, int32_t& index) = 0;
};

// The parameter changes of one block: one queue per parameter.
class IParameterChanges : public FUnknown
{
public:
    static constexpr Uid iid = MakeUid(0xA4779663, 0x0BB64A56, 0xB44384A8, 0x466FEB9D);
    virtual int32_t getParameterCount() = 0;
    virtual IParamValueQueue* getParameterData(int32_t index) = 0;
    virtual IParamValueQueue* addParameterData(const ParamID& id, int32_t& index) = 0;
};

// Only declared, since ProcessData needs no more than a pointer to it; the same holds for
// ProcessContext.
class IEventList;
struct ProcessContext;

// Everything one process call sees. The arrays and change lists belong to the caller and are lent
// for that call; inputs and outputs hold one entry per bus, not per channel.
struct ProcessData
{
    int32_t processMode;
    int32_t symbolicSampleSize;
    int32_t numSamples;
    int32_t numInputs;
    int32_t numOutputs;
    AudioBusBuffers* inputs;
    AudioBusBuffers* outputs;
    IParameterChanges* inputParameterChanges;
    IParameterChanges* outputParameterChanges;
    IEventList* inputEvents;
    IEventList* outputEvents;
    ProcessContext* processContext;
};

// Reached by querying the component, so it shares that object's lifetime. Processing is switched
// on after activation and switched off before deactivation.
class IAudioProcessor : public FUnknown
{
public:
    static constexpr Uid iid = MakeUid(0x42043F99, 0xB7DA453C, 0xA569E79D, 0x9AAEC33D);
    virtual tresult setBusArrangements(SpeakerArrangement* inputs, int32_t numIns, SpeakerArrangement* outputs,
                                       int32_t numOuts) = 0;
    virtual tresult getBusArrangement(int32_t dir, int32_t index, SpeakerArrangement& arr) = 0;
    virtual tresult canProcessSampleSize(int32_t symbolicSampleSize) = 0;
    virtual uint32_t getLatencySamples() = 0;
    virtual tresult setupProcessing(ProcessSetup& setup) = 0;
    virtual tresult setProcessing(TBool state) = 0;
    virtual tresult process(ProcessData& data) = 0;
    virtual uint32_t getTailSamples() = 0;
};

// Values cross the interface normalized, from 0 to 1; plain units appear only through the
// controller's conversion methods.
struct ParameterInfo
{
    ParamID id;
    String128 title;
    String128 shortTitle;
    String128 units;
    int32_t stepCount;
    ParamValue defaultNormalizedValue;
    int32_t unitId;
    int32_t flags;
};

class IComponentHandler;
class IPlugView;

// setComponentState takes the state written by IComponent::getState, while setState takes the
// controller's own from its getState. The two streams are not interchangeable.
class IEditController : public IPluginBase
{
public:
    static constexpr Uid iid = MakeUid(0xDCD7BBE3, 0x7742448D, 0xA874AACC, 0x979C759E);
    virtual tresult setComponentState(IBStream* state) = 0;
    virtual tresult setState(IBStream* state) = 0;
    virtual tresult getState(IBStream* state) = 0;
    virtual int32_t getParameterCount() = 0;
    virtual tresult getParameterInfo(int32_t paramIndex, ParameterInfo& info) = 0;
    virtual tresult getParamStringByValue(ParamID id, ParamValue valueNormalized, String128 string) = 0;
    virtual tresult getParamValueByString(ParamID id, char16* string, ParamValue& valueNormalized) = 0;
    virtual ParamValue normalizedParamToPlain(ParamID id, ParamValue valueNormalized) = 0;
    virtual ParamValue plainParamToNormalized(ParamID id, ParamValue plainValue) = 0;
    virtual ParamValue getParamNormalized(ParamID id) = 0;
    virtual tresult setParamNormalized(ParamID id, ParamValue value) = 0;
    virtual tresult setComponentHandler(IComponentHandler* handler) = 0;
    virtual IPlugView* createView(FIDString name) = 0;
};

// Implemented by the host and called by the controller when its editor changes a value: beginEdit,
// any number of performEdit, then endEdit.
class IComponentHandler : public FUnknown
{
public:
    static constexpr Uid iid = MakeUid(0x93A0BEA3, 0x0BD045DB, 0x8E890B0C, 0xC1E46AC6);
    virtual tresult beginEdit(ParamID id) = 0;
    virtual tresult performEdit(ParamID id, ParamValue valueNormalized) = 0;
    virtual tresult endEdit(ParamID id) = 0;
    virtual tresult restartComponent(int32_t flags) = 0;
};

// restartComponent flags.
enum : int32_t
{
    // Bits that may arrive together: kIoChanged with kLatencyChanged is 2 | 8 = 10, so test them
    // with & and not by equality.
    kReloadComponent = 1 << 0,
    kIoChanged = 1 << 1,
    kParamValuesChanged = 1 << 2,
    kLatencyChanged = 1 << 3,
};

using AttrID = const char*;

// The size given to getString counts bytes, not characters. getBinary hands out a pointer instead
// of copying, so the data remains the list's.
class IAttributeList : public FUnknown
{
public:
    static constexpr Uid iid = MakeUid(0x1E5F0AEB, 0xCC7F4533, 0xA2544011, 0x38AD5EE4);
    virtual tresult setInt(AttrID id, int64_t value) = 0;
    virtual tresult getInt(AttrID id, int64_t& value) = 0;
    virtual tresult setFloat(AttrID id, double value) = 0;
    virtual tresult getFloat(AttrID id, double& value) = 0;
    virtual tresult setString(AttrID id, const char16* string) = 0;
    virtual tresult getString(AttrID id, char16* string, uint32_t sizeInBytes) = 0;
    virtual tresult setBinary(AttrID id, const void* data, uint32_t sizeInBytes) = 0;
    virtual tresult getBinary(AttrID id, const void*& data, uint32_t& sizeInBytes) = 0;
};

class IMessage : public FUnknown
{
public:
    static constexpr Uid iid = MakeUid(0x936F033B, 0xC6C047DB, 0xBB0882F8, 0x13C1E613);
    virtual FIDString getMessageID() = 0;
    virtual void setMessageID(FIDString id) = 0;
    virtual IAttributeList* getAttributes() = 0;
};

// Links component and controller when they are separate objects. Each side is told of the other,
// so connect and disconnect are called on both.
class IConnectionPoint : public FUnknown
{
public:
    static constexpr Uid iid = MakeUid(0x70A4156F, 0x6E6E4026, 0x989148BF, 0xAA60D8D1);
    virtual tresult connect(IConnectionPoint* other) = 0;
    virtual tresult disconnect(IConnectionPoint* other) = 0;
    virtual tresult notify(IMessage* message) = 0;
};

// A result other than kResultOk means that the controller has no parameter assigned, and id is
// then not to be used.
class IMidiMapping : public FUnknown
{
public:
    static constexpr Uid iid = MakeUid(0xDF0FF9F7, 0x49B74669, 0xB63AB732, 0x7ADBF5E5);
    virtual tresult getMidiControllerAssignment(int32_t busIndex, int16_t channel, int16_t midiControllerNumber,
                                                ParamID& id) = 0;
};

class IHostApplication : public FUnknown
{
public:
    static constexpr Uid iid = MakeUid(0x58E595CC, 0xDB2D4969, 0x8B6AAF8C, 0x36A664E5);
    virtual tresult getName(String128 name) = 0;
    virtual tresult createInstance(TUID cid, TUID iid, void** obj) = 0;
};

// Holds edges, not a size: left 10 and right 410 make a width of 400. Unlike the VST 2 ERect, the
// fields are 32 bits wide and left comes before top.
struct ViewRect
{
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

class IPlugFrame;

// The platform type of an X11 window id handed to attached().
constexpr const char* kPlatformTypeX11EmbedWindowID = "X11EmbedWindowID";

// A view made by IEditController::createView. A successful attached is matched by removed before
// the parent window goes away.
class IPlugView : public FUnknown
{
public:
    static constexpr Uid iid = MakeUid(0x5BC32507, 0xD06049EA, 0xA6151B52, 0x2B755B29);
    virtual tresult isPlatformTypeSupported(FIDString type) = 0;
    virtual tresult attached(void* parent, FIDString type) = 0;
    virtual tresult removed() = 0;
    virtual tresult onWheel(float distance) = 0;
    virtual tresult onKeyDown(char16 key, int16_t keyCode, int16_t modifiers) = 0;
    virtual tresult onKeyUp(char16 key, int16_t keyCode, int16_t modifiers) = 0;
    virtual tresult getSize(ViewRect* size) = 0;
    virtual tresult onSize(ViewRect* newSize) = 0;
    virtual tresult onFocus(TBool state) = 0;
    virtual tresult setFrame(IPlugFrame* frame) = 0;
    virtual tresult canResize() = 0;
    virtual tresult checkSizeConstraint(ViewRect* rect) = 0;
};

// The host's side of a view: the plug-in asks here for a new size, and the view is told the result
// through onSize.
class IPlugFrame : public FUnknown
{
public:
    static constexpr Uid iid = MakeUid(0x367FAF01, 0xAFA94693, 0x8D4DA2A0, 0xED0882A3);
    virtual tresult resizeView(IPlugView* view, ViewRect* newSize) = 0;
};

// Implemented by the plug-in and called from the host's run loop when the registered descriptor
// has something to read.
class IEventHandler : public FUnknown
{
public:
    static constexpr Uid iid = MakeUid(0x561E65C9, 0x13A0496F, 0x813A2C35, 0x654D7983);
    virtual void onFDIsSet(int fd) = 0;
};

class ITimerHandler : public FUnknown
{
public:
    static constexpr Uid iid = MakeUid(0x10BDD94F, 0x41424774, 0x821FAD8F, 0xECA72CA9);
    virtual void onTimer() = 0;
};

// The host's run loop a plug-in view on Linux asks its frame for.
class IRunLoop : public FUnknown
{
public:
    // Registration is keyed by the handler pointer, which is also what the unregister calls take;
    // there is no separate id to keep.
    static constexpr Uid iid = MakeUid(0x18C35366, 0x97764F1A, 0x9C5B8385, 0x7A871389);
    virtual tresult registerEventHandler(IEventHandler* handler, int fd) = 0;
    virtual tresult unregisterEventHandler(IEventHandler* handler) = 0;
    virtual tresult registerTimer(ITimerHandler* handler, uint64_t milliseconds) = 0;
    virtual tresult unregisterTimer(ITimerHandler* handler) = 0;
};

// Exported by a module: the factory, and the module's own set-up and tear-down.
using GetFactoryProc = IPluginFactory* (*)();
using ModuleEntryProc = bool (*)(void*);
using ModuleExitProc = bool (*)();

// Values of the category field in the class records, which tell a processing class from a
// controller class.
constexpr const char* kVstAudioEffectClass = "Audio Module Class";
constexpr const char* kVstComponentControllerClass = "Component Controller Class";

} // namespace vst3

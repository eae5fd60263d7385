#pragma once

// The plug-in host's list entries for Audio Unit components: one component
// named by its description, shared through counted references. Linux has no
// Audio Unit components: an entry keeps and compares its record, but no
// component is ever found, so no processing object is ever made.

#include <cstdint>

class LSoundProcess;

// An Audio Unit component description (four-character codes).
struct AudioComponentDescription
{
    uint32_t componentType = 0;
    uint32_t componentSubType = 0;
    uint32_t componentManufacturer = 0;
    uint32_t componentFlags = 0;
    uint32_t componentFlagsMask = 0;
};

inline constexpr uint32_t kAudioUnitTypeMusicDevice = 0x61756D75; // 'aumu'

enum LAudioUnitEntryKind : int32_t
{
    kPluginEntryKind0 = 0,
    kPluginEntryKind1 = 1,
    kAudioUnitEntryKind = 2,
};

class LAudioUnitEntry
{
public:
    LAudioUnitEntry() = default;
    LAudioUnitEntry(const LAudioUnitEntry&) = delete;
    LAudioUnitEntry& operator=(const LAudioUnitEntry&) = delete;
    virtual ~LAudioUnitEntry() = default;

    virtual const char* GetName() const { return name; }
    // Copies at most 259 bytes.
    virtual void SetName(const char* text);
    virtual const char* GetDisplayName() const { return GetName(); }
    virtual int32_t GetKind() const { return kind; }
    // A copy of the entry for the processing object; null when the component
    // cannot be instantiated (always on Linux). Leaves no copy behind.
    virtual LSoundProcess* CreateProcess() const;
    virtual int32_t GetValue() const { return value; }
    virtual void SetValue(int32_t v) { value = v; }
    virtual bool IsValid() const { return valid; }
    virtual bool Reserved() const { return true; }
    virtual bool IsInstrument() const { return description.componentType == kAudioUnitTypeMusicDevice; }
    // Equal components: the other is an Audio Unit entry with the same type, subtype and maker.
    virtual bool Equals(const LAudioUnitEntry& other) const;
    virtual bool NotEquals(const LAudioUnitEntry& other) const { return !Equals(other); }

    void AddRef() { ++useCount; }
    // Deletes the entry when the last holder lets go.
    void Release();

    char name[260] = {};
    int32_t kind = kAudioUnitEntryKind;
    int32_t value = 0;
    uint16_t useCount = 1; // the creator's
    AudioComponentDescription description;
    bool valid = false;
};

// Whether the system offers a component of that description; never on Linux.
bool FindAudioUnitComponent(const AudioComponentDescription& description);

// A counted reference: holds one use of its entry.
class LAudioUnitEntryRef
{
public:
    LAudioUnitEntryRef() = default;
    explicit LAudioUnitEntryRef(LAudioUnitEntry* entry);
    LAudioUnitEntryRef(const LAudioUnitEntryRef& other);
    LAudioUnitEntryRef& operator=(const LAudioUnitEntryRef& other);
    virtual ~LAudioUnitEntryRef();

    LAudioUnitEntry* Get() const { return entry; }
    virtual bool IsInstrument() const { return entry && entry->IsInstrument(); }

    void* hostData = nullptr; // the plug-in host's
    LAudioUnitEntry* entry = nullptr;
};

// A list of nodes each holding two buffers (either may be null).
struct LBufferPairNode
{
    LBufferPairNode* next = nullptr;
    float* first = nullptr;
    float* second = nullptr;
};
// Frees every node from the head on, with both of its buffers; the head ends null.
void FreeBufferPairList(LBufferPairNode*& head);

#pragma once

// Plug-in identity records: which plug-in a process, preset, list entry or
// stored setting means, independent of any running instance. The base class
// is the undefined record (kind 0); the Audio Unit record
// (audio_unit_entry.h) and the VST record (host/vst_plugin_info.h) derive
// from it. Records are shared and counted (16-bit use count); the holder
// that drops the last use deletes the record. LSoundPluginInfo is the holder
// and list node every owner refers to a record through.
//
// The same base keeps the plug-in type of a family for the launchers:
// "Settings"/"<family>PluginType".

#include <cstddef>
#include <cstdint>

class LSDFReader;
class LSDFWriter;
class LSoundPlugin;
struct LSDFChunk;

enum : int32_t
{
    kPluginKindUndefined = 0,
    kPluginKindVST = 1,
    kPluginKindAudioUnit = 2,
};

// Chunk ids of identity records.
constexpr uint16_t kPluginInfoContainerChunk = 16384;
constexpr uint16_t kPluginInfoKindChunk = 16385;
constexpr uint16_t kPluginInfoNameChunk = 16386;
constexpr uint16_t kPluginInfoPathChunk = 8192;
constexpr uint16_t kPluginInfoDescriptionChunk = 8196;

constexpr size_t kPluginTextSize = 260;

class LSoundPluginInfoBase
{
public:
    // An undefined record named "Undefined Plugin Type", use count 0.
    LSoundPluginInfoBase();
    LSoundPluginInfoBase(const LSoundPluginInfoBase&) = delete;
    LSoundPluginInfoBase& operator=(const LSoundPluginInfoBase&) = delete;
    virtual ~LSoundPluginInfoBase() = default;

    virtual const char* GetName() const { return name; }
    // Copies at most 259 bytes.
    virtual void SetName(const char* text);
    virtual const char* GetDisplayName() const { return GetName(); }
    virtual int32_t GetKind() const { return kind; }
    // A new process for the plug-in, or null.
    virtual LSoundPlugin* CreateProcess() const { return nullptr; }
    virtual int32_t GetValue() const { return value; }
    virtual void SetValue(int32_t v) { value = v; }
    // "Settings"/"<prefix>PluginType" and the kind's own keys.
    virtual void SaveSettings(const char* prefix) const;
    virtual void LoadSettings(const char* prefix);
    virtual void WriteChunks(LSDFWriter& writer) const;
    // The record's values in sequence from the body of one chunk (after the
    // holder's kind): u32 kind, the name and the kind's own values.
    virtual void ReadBody(const uint8_t* data, size_t size);
    // Walks the children of chunk; unknown ids are skipped.
    virtual void ReadChunks(LSDFReader& reader, const LSDFChunk& chunk);
    virtual bool IsAvailable() const { return false; }
    virtual bool IsPresent() const { return false; }
    virtual bool IsInstrument() const { return false; }
    // Undefined records are neither equal nor different from anything.
    virtual bool Equals(const LSoundPluginInfoBase&) const { return false; }
    virtual bool Differs(const LSoundPluginInfoBase&) const { return false; }

    void AddRef() { ++useCount; }
    // Deletes the record when the last holder lets go.
    void Release();

    // The plug-in type of a family, as the effect launchers keep it.
    void SavePluginType(const char* family) const;
    // Reads it back (0 when absent); anything but 1 and 2 reads as 0.
    void LoadPluginType(const char* family);

    char name[kPluginTextSize] = {};
    int32_t kind = kPluginKindUndefined;
    int32_t value = 0; // the owner's: list position, item data
    uint16_t useCount = 0;

protected:
    // Reads the name and kind children of a container as the undefined record keeps them.
    void ReadNameAndKind(LSDFReader& reader, const LSDFChunk& chunk);
    // The container 16384 {kind, name} the defined records open with.
    void WriteNameAndKind(LSDFWriter& writer) const;
};

// A new empty record of kind (1 VST, 2 Audio Unit, anything else undefined)
// with use count 0: the taker adds its use.
LSoundPluginInfoBase* CreatePluginInfo(int32_t kind);

// A text of a record body: up to the NUL or the end, cut to 259 bytes; the
// cursor moves past the NUL.
void ReadBodyText(const uint8_t* data, size_t size, size_t* cursor, char out[kPluginTextSize]);

class LSoundPluginInfo
{
public:
    LSoundPluginInfo() = default;
    // Takes a use of record.
    explicit LSoundPluginInfo(LSoundPluginInfoBase* record);
    LSoundPluginInfo(const LSoundPluginInfo& other);
    LSoundPluginInfo& operator=(const LSoundPluginInfo& other);
    virtual ~LSoundPluginInfo();

    // Chunk 16385 (kind, 0 without a record), then container 16384 with the record's chunks.
    virtual void Write(LSDFWriter& writer) const;
    // Reads up to 1560 bytes of the chunk: u32 kind, then the record's body.
    // A short kind gives an undefined record.
    virtual void ReadBody(LSDFReader& reader, const LSDFChunk& chunk);
    // 16385 makes a record of that kind, a 16384 after it fills it; the new
    // record replaces the held one only when a kind was read.
    virtual void ReadChunks(LSDFReader& reader, const LSDFChunk& chunk);
    virtual bool IsInstrument() const { return entry && entry->IsInstrument(); }

    LSoundPluginInfoBase* Get() const { return entry; }
    // Takes a use of record (may be null) and drops the old one.
    void Set(LSoundPluginInfoBase* record);

    LSoundPluginInfo* next = nullptr; // link in a plug-in list
    LSoundPluginInfoBase* entry = nullptr;
};

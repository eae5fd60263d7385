#pragma once

// The effect object base: an object that builds a processing stream over an
// input stream, knows its name and chain type id, reports and sets its
// parameters, offers factory presets and keeps its values as SDF chunks.
// The virtual operations keep one fixed order; chain editors and hosts rely
// on every slot being there, the unused hook included.

#include "audio/stream/sound_source.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>

class LSDFReader;
class LSDFWriter;
class LSDFChunkIterator;
struct LSDFChunk;

// One value of a parameter in the width its description gives (4 or 8
// bytes), laid out as SetParam takes it.
struct LSoundProcessParamValue
{
    template <typename T> T As() const
    {
        static_assert(sizeof(T) <= sizeof bytes);
        T v;
        std::memcpy(&v, bytes, sizeof v);
        return v;
    }
    template <typename T> void Put(T v)
    {
        static_assert(sizeof(T) <= sizeof bytes);
        std::memset(bytes, 0, sizeof bytes);
        std::memcpy(bytes, &v, sizeof v);
    }

    alignas(8) unsigned char bytes[8] = {};
};

// One parameter as the effect dialogs and the chain editor show it.
struct LSoundProcessParamInfo
{
    enum : int32_t
    {
        kInteger = 0,   // 32-bit integer
        kByte = 2,      // unsigned byte, held in 4 bytes
        kReal = 3,      // 64-bit float
        kDecibel = 4,   // whole dB, -127 is silence, held in 4 bytes
        kBool = 5,      // 0 or 1, held in 4 bytes
        kInteger64 = 7, // 64-bit integer
        kFloat = 8,     // 32-bit float, as hosted plug-ins take their values
        kUInt16 = 9,    // held in 4 bytes
        kUntouched = 10 // a fill with this kind leaves the description as it was
    };

    // 4-byte values: kind, range, name and unit; the caller stores the current value.
    void Set(int32_t kind, int32_t minimum, int32_t maximum, const char* name, const char* unit);
    // 1-byte values (valueSize 1): min and max point at one byte each, read
    // as the kind's type (signed dB for kind 4, unsigned otherwise).
    void SetByte(int32_t kind, const void* minimum, const void* maximum, const char* name, const char* unit);
    // 8-byte integers (kind 7).
    void Set64(int32_t kind, int64_t minimum, int64_t maximum, const char* name, const char* unit);
    // 8-byte floats (kind 3).
    void SetReal(int32_t kind, double minimum, double maximum, const char* name, const char* unit);

    int32_t kind = kInteger;
    char name[260] = {};
    char unit[260] = {};
    uint32_t size = 4; // bytes of one value: 4, 1 (SetByte), or 8 for kinds 3 and 7
    LSoundProcessParamValue minimum;
    LSoundProcessParamValue maximum;
    LSoundProcessParamValue current;

private:
    bool Fill(int32_t kind, uint32_t size, const char* name, const char* unit);
};

// Chunk ids of an effect's settings.
constexpr uint16_t kProcessBaseChunk = 4096;   // container of the base fields
constexpr uint16_t kProcessBypassChunk = 8192; // byte; also the first own value
constexpr uint16_t kProcessValueChunk = 12288; // 32-bit
constexpr size_t kPresetNameSize = 260;
// What FindMatchingPreset answers when no factory preset matches (all bits set).
constexpr int32_t kNoMatchingPreset = -1;

// Editors the chain window shows for an effect (GetEditorKind).
enum : int32_t
{
    kEditorParameterList = 1,
    kEditorEqualizer = 2,
    kEditorBandEqualizer = 3,
    kEditorVisualEqualizer = 4,
    kEditorGraphicCompressor = 5,
    kEditorBands = 6,
    kEditorPlugin = 32767,
};

class LSoundProcess
{
public:
    LSoundProcess() = default;
    LSoundProcess(const LSoundProcess&) = delete;
    LSoundProcess& operator=(const LSoundProcess&) = delete;
    virtual ~LSoundProcess() = default;

    // Puts into out a new stream that processes input, or input itself when
    // there is nothing to do. out and input may be the same handle. Never
    // leaves out without a stream: a failure is the stream's status.
    virtual void CreateStream(LSoundSource& out, const LSoundSource& input) = 0;
    // Writes the effect's name into text (at most size bytes, terminated).
    virtual void GetName(char* text, size_t size) const;
    virtual int32_t GetTypeId() const { return 0; }
    // A new object with the same settings, or null when it cannot be cloned.
    virtual LSoundProcess* Clone() const { return nullptr; }
    // False makes a chain skip the object.
    virtual bool IsUsable() const { return true; }
    virtual int32_t GetParamCount() const { return 0; }
    // value points at the parameter in its own width; other indexes are ignored.
    virtual void SetParam(int32_t, const void*) {}
    // Leaves info alone for indexes it does not know.
    virtual void GetParamInfo(int32_t, LSoundProcessParamInfo&) const {}
    // The base writes its bypass flag and value; failures mark the writer.
    virtual void WriteSettings(LSDFWriter& writer) const;
    // Reads the chunks inside the container `level`, in any order.
    virtual void ReadSettings(LSDFReader& reader, const LSDFChunk& level);
    // Older files keep an effect's values as a run of plain chunks: reads them
    // one per chunk in the effect's own order from the iterator's current
    // chunk on, whatever their ids.
    virtual void ReadSettingsPositional(LSDFReader&, LSDFChunkIterator&) {}
    virtual int32_t GetEditorKind() const { return kEditorParameterList; }
    virtual bool HasPluginEditor() const { return false; }
    // host_view is the toolkit's view the plug-in draws into.
    virtual void OpenPluginEditor(void*) {}
    virtual void ClosePluginEditor() {}
    // Writes the editor's size; the base leaves both as the caller set them.
    virtual void GetEditorSize(uint32_t*, uint32_t*) const {}
    virtual int32_t GetPresetCount() const { return 0; }
    // name holds kPresetNameSize bytes.
    virtual void GetPresetName(int32_t, char* name) const
    {
        if (name)
            name[0] = 0;
    }
    virtual void ApplyPreset(int32_t) {}
    // A plug-in's program in its own stored form (a program image).
    virtual void ApplyProgramData(const void*, size_t) {}
    virtual int32_t FindMatchingPreset() const { return kNoMatchingPreset; }
    virtual void SetDefaults() {}

    LSoundProcess* next = nullptr; // link in a chain of effects
    uint8_t bypass = 0;
    uint32_t value = 0;

protected:
    // The header container 4096 with the base fields, as every built-in effect
    // writes it before its own values.
    void WriteHeader(LSDFWriter& writer) const;
    // Walks the children of an effect's container in any order: the header
    // 4096 sets the base fields, every other chunk goes to own, and what own
    // does not take (it answers false) is skipped.
    void ReadLevel(LSDFReader& reader, const LSDFChunk& level,
                   const std::function<bool(const LSDFChunk&)>& own);
};

// The chunk's leading bytes as a little-endian value; false (out unchanged)
// when it holds fewer bytes than the value needs.
bool ReadChunkValue(LSDFReader& reader, const LSDFChunk& chunk, uint8_t* out);
bool ReadChunkValue(LSDFReader& reader, const LSDFChunk& chunk, uint32_t* out);
bool ReadChunkValue(LSDFReader& reader, const LSDFChunk& chunk, uint64_t* out);
bool ReadChunkValue(LSDFReader& reader, const LSDFChunk& chunk, float* out);

// Copies min(chunk length, size) leading bytes of the chunk's data into out and
// answers how many; 0 when the reader failed. The rest of the chunk is read past.
uint64_t ReadChunkPrefix(LSDFReader& reader, const LSDFChunk& chunk, void* out, uint64_t size);

// The effect's name whole: GetName into a buffer that grows until the name
// ends well inside it (a name cut on a character boundary ends up to three
// bytes short of the end). Empty for null.
std::string SoundProcessName(const LSoundProcess* process);

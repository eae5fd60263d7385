#pragma once

// The effect object base: an object that builds a processing stream over an
// input stream. Only what the stream pipeline needs lives here; the effect
// framework adds names, parameters, presets and settings chunks on top.

#include "audio/stream/sound_source.h"

#include <cstddef>
#include <cstdint>

class LSDFReader;
class LSDFWriter;
struct LSDFChunk;

// One parameter as the effect dialogs show it.
struct LSoundProcessParamInfo
{
    enum : int32_t
    {
        kInteger = 0,
    };

    // Fills kind, range, name and unit; the caller stores the current value.
    void Set(int32_t kind, int32_t minimum, int32_t maximum, const char* name, const char* unit);

    int32_t kind = kInteger;
    char name[260] = {};
    char unit[260] = {};
    int32_t minimum = 0;
    int32_t maximum = 0;
    int32_t current = 0;
};

// Chunk ids of an effect's settings.
constexpr uint16_t kProcessBaseChunk = 4096;   // container of the base fields
constexpr uint16_t kProcessBypassChunk = 8192; // byte; also the first own value
constexpr uint16_t kProcessValueChunk = 12288; // 32-bit
constexpr size_t kPresetNameSize = 260;

class LSoundProcess
{
public:
    LSoundProcess() = default;
    LSoundProcess(const LSoundProcess&) = delete;
    LSoundProcess& operator=(const LSoundProcess&) = delete;
    virtual ~LSoundProcess() = default;

    // Puts into out a new stream that processes input, or input itself when
    // there is nothing to do. out and input may be the same handle.
    virtual void CreateStream(LSoundSource& out, const LSoundSource& input) = 0;
    // Writes the effect's name into text (at most size bytes, terminated).
    virtual void GetName(char* text, size_t size) const;
    virtual int32_t GetTypeId() const { return 0; }
    // A new object with the same settings, or null when it cannot be cloned.
    virtual LSoundProcess* Clone() const { return nullptr; }
    virtual bool IsUsable() const { return true; }
    virtual int32_t GetParamCount() const { return 0; }
    virtual void SetParam(int32_t, const void*) {}
    virtual void GetParamInfo(int32_t, LSoundProcessParamInfo&) const {}
    // The base writes its bypass flag and value; failures mark the writer.
    virtual void WriteSettings(LSDFWriter& writer) const;
    // Reads the chunks inside the container `level`, in any order.
    virtual void ReadSettings(LSDFReader& reader, const LSDFChunk& level);
    // Reads the effect's value from the reader's current chunk.
    virtual void ReadValue(LSDFReader&, const LSDFChunk&) {}
    virtual int32_t GetPresetCount() const { return 0; }
    // name holds kPresetNameSize bytes.
    virtual void GetPresetName(int32_t, char* name) const
    {
        if (name)
            name[0] = 0;
    }
    virtual void ApplyPreset(int32_t) {}
    virtual int32_t FindMatchingPreset() const { return -1; }
    virtual void SetDefaults() {}

    LSoundProcess* next = nullptr; // link in a chain of effects
    uint8_t bypass = 0;
    uint32_t value = 0;
};

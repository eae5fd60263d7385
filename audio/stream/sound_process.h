#pragma once

// The effect object base: an object that builds a processing stream over an
// input stream. Only what the stream pipeline needs lives here; the effect
// framework adds names, parameters, presets and settings chunks on top.

#include "audio/stream/sound_source.h"

#include <cstddef>
#include <cstdint>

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
    virtual bool IsUsable() const { return true; }
    virtual void SetDefaults() {}

    LSoundProcess* next = nullptr; // link in a chain of effects
    uint8_t bypass = 0;
    uint32_t value = 0;
};

#pragma once

// SDF chain files for the effect tests: chunks assembled byte by byte from the
// file format (never by the writer under test), a temporary folder for them,
// and a temporary settings store.

#include "audio/stream/sound_source.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class LSDFChunkIterator;
class LSDFReader;
class LSDFWriter;

namespace sdf {

std::string U16(uint16_t v);
std::string U32(uint32_t v);
std::string F32(float v);
std::string U64(uint64_t v);
// {u16 id, u16 type, u64 length} and the data.
std::string Chunk(uint16_t id, uint16_t type, const std::string& data);
std::string Container(uint16_t id, const std::string& children);
std::string Byte(uint16_t id, uint8_t v);
std::string UInt32(uint16_t id, uint32_t v);
std::string Float(uint16_t id, float v);
std::string Raw(uint16_t id, const std::string& bytes);
// The header container of an effect: bypass byte and stored word.
std::string Header(uint8_t bypass = 0, uint32_t value = 0);
// One chain entry: the type chunk and the effect's container.
std::string Entry(uint32_t type, const std::string& children);
// A whole file: "lsdf", version 1, type, flags, the root and the trailer.
std::string File(const std::string& root_children, uint32_t type = 11, uint16_t flags = 1);

} // namespace sdf

class EffectFiles : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    std::string Path(const std::string& name) const { return folder_ + "/" + name; }
    void Put(const std::string& name, const std::string& bytes);
    std::string Bytes(const std::string& name) const;
    // Opens the chain file and calls body with an iterator on the root's first child.
    void Read(const std::string& name, const std::function<void(LSDFReader&, LSDFChunkIterator&)>& body);
    // Writes a chain file (type 11, flags 1) whose root body fills.
    void Write(const std::string& name, const std::function<void(LSDFWriter&)>& body);

    std::string folder_;
};

// Interleaved frames of a generated signal and its source.
std::vector<float> Noise(size_t samples, uint32_t seed);
std::vector<float> Sine(double hz, double rate, size_t frames, float amplitude);
// Reads frames in pieces of `piece`.
std::vector<float> ReadFrames(LSoundSourceBase& s, LSoundTime frames, LSoundTime piece);

#pragma once

// FLAC fixtures: files encoded by the reference `flac` tool from sox signals,
// the integers `flac -d` decodes them to, and FLAC streams assembled bit by
// bit for cases no encoder writes.

#include <cstdint>
#include <string>
#include <vector>

struct FlacReferenceSpec
{
    int rate = 44100;
    int channels = 2;
    int bits = 16;
    double seconds = 1.0;
    int level = 5;
    int blockSize = 0; // 0: the level's own
    // sox synth arguments after the duration.
    std::vector<std::string> synth = {"sine", "440", "pinknoise"};
    // When set, the signal is made at this depth and widened to `bits`, so
    // its low bits are zero (wasted bits).
    int madeBits = 0;
};

// Makes folder/name.wav with sox and encodes it to folder/name.flac; the
// path of the FLAC file, empty when a tool failed.
std::string MakeReferenceFlac(const std::string& folder, const std::string& name, const FlacReferenceSpec& spec);

// The interleaved integers `flac -d` decodes the file to (8, 16 or 24 bits).
std::vector<int32_t> DecodeWithFlacTool(const std::string& path, int bits);

// What the decoder delivers for an integer sample of that depth.
float FlacSampleToFloat(int32_t v, int bits);

// An MSB-first bit writer for hand-made FLAC streams.
class FlacBitWriter
{
public:
    void Put(uint64_t value, int bits);
    void PutSigned(int64_t value, int bits) { Put(uint64_t(value), bits); }
    void PutUnary(uint32_t zeros);
    void PutRice(int32_t value, int parameter);
    // Zero bits up to the next byte.
    void Align();
    void Bytes(const std::string& bytes);
    const std::string& Data() const { return bytes_; }

private:
    std::string bytes_;
    int used_ = 0; // bits used in the last byte
};

struct FlacTestInfo
{
    uint32_t rate = 44100;
    int channels = 1;
    int bits = 16;
    uint64_t total = 0;
    uint16_t blockSize = 16;
};

// "fLaC" and a STREAMINFO block, flagged last when `last`.
std::string FlacFileHead(const FlacTestInfo& info, bool last = true);
// A frame header with an 8-bit block size field (16 bits above 256), STREAMINFO's rate and depth
// codes unless bitsCode is given; CRC-8 left 0 (the decoder does not check it).
void PutFlacFrameHeader(FlacBitWriter& w, uint32_t blockSize, uint32_t channelCode, uint32_t number,
                        uint32_t bitsCode = 0);
// Frame footer: alignment and a zero CRC-16.
void PutFlacFrameFooter(FlacBitWriter& w);

#pragma once

// FLAC fixtures: files encoded by the reference `flac` tool from sox signals,
// the integers `flac -d` decodes them to, and FLAC streams assembled bit by
// bit for cases no encoder writes.

#include "audio/io/flac/flac_table_rows.h"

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

// The interleaved integers `flac -d` decodes the file to (8, 16, 24 or 32 bits).
std::vector<int32_t> DecodeWithFlacTool(const std::string& path, int bits);

// What the decoder delivers for an integer sample of that depth (8, 16, 24 or 32).
float FlacSampleToFloat(int32_t v, int bits);
// The same for any depth 4 to 32: the sample left-justified into the next
// of 8, 16, 24 and 32 bits first.
float FlacDepthSampleToFloat(int64_t v, int bits);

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
    // Where the frame being written began (set by the frame header).
    void MarkFrame() { Align(); frameStart_ = bytes_.size(); }
    size_t FrameStart() const { return frameStart_; }

private:
    std::string bytes_;
    size_t frameStart_ = 0;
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
// codes unless bitsCode is given, and its CRC-8.
void PutFlacFrameHeader(FlacBitWriter& w, uint32_t blockSize, uint32_t channelCode, uint32_t number,
                        uint32_t bitsCode = 0);
// The coded frame or sample number of the format (1 to 7 bytes).
void PutFlacCodedNumber(FlacBitWriter& w, uint64_t number);
// Frame footer: alignment and the CRC-16 of the frame.
void PutFlacFrameFooter(FlacBitWriter& w);

/*
 * Cuts raw byte streams into the pieces a container writer takes, one per packet. SplitNals finds
 * the start codes in an H.264 stream, and SplitH264 groups its spans into pictures, each kept both
 * with start codes and with length prefixes. SplitAdts does the same for AAC by walking the frame
 * headers. The other helpers turn hex text, files and big-endian numbers into bytes or back, or
 * run a tool and return its output.
 */
#pragma once

// Byte helpers and real H.264 and AAC streams split into packets, shared by
// the container writer tests.

#include "image/codecs/codec_fixtures_helper.h"
#include "run_tool.h"

#include "video/mux/mp4_muxer.h"
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace muxtest {

using Bytes = std::string;

// Pairs must be split by white space: "FF E1" gives two bytes, while "FFE1" is read as one number
// and keeps only E1.
inline Bytes H(const char* hex)
{
    Bytes out;
    std::istringstream in(hex);
    std::string pair;
    while (in >> pair)
        out.push_back(char(std::stoi(pair, nullptr, 16)));
    return out;
}

inline Bytes ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

inline uint32_t BE32(const Bytes& b, uint64_t at)
{
    // Each byte goes through uint8_t because a negative char would fill the upper bits with ones.
    // The caller keeps at + 3 inside the string.
    return uint32_t(uint8_t(b[at])) << 24 | uint32_t(uint8_t(b[at + 1])) << 16 |
           uint32_t(uint8_t(b[at + 2])) << 8 | uint8_t(b[at + 3]);
}

inline Bytes BE(uint32_t v)
{
    return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}

inline uint64_t BE64(const Bytes& b, uint64_t at)
{
    return uint64_t(BE32(b, at)) << 32 | BE32(b, at + 4);
}

// Standard output and error together: a clean run prints neither.
inline std::string ToolOutput(std::vector<std::string> argv)
{
    argv.insert(argv.begin(), {"sh", "-c", "exec \"$0\" \"$@\" 2>&1"});
    return RunToolCapture(argv).out;
}

struct NalSpan
{
    size_t codeAt, begin, end;
    int type;
};

inline std::vector<NalSpan> SplitNals(const Bytes& s)
{
    std::vector<NalSpan> nals;
    for (size_t i = 0; i + 3 <= s.size(); ++i) {
        if (s[i] == 0 && s[i + 1] == 0 && s[i + 2] == 1) {
            // A zero ahead of 00 00 01 belongs to the start code: in 00 00 00 01 67 the match is
            // at 1, codeAt is 0 and begin is 4.
            const size_t codeAt = i > 0 && s[i - 1] == 0 ? i - 1 : i;
            if (!nals.empty())
                nals.back().end = codeAt;
            nals.push_back({codeAt, i + 3, s.size(), s.size() > i + 3 ? uint8_t(s[i + 3]) & 0x1F : -1});
            i += 2;
        }
    }
    return nals;
}

struct H264Stream
{
    Bytes parameterSets;         // SPS and PPS with their start codes
    std::vector<Bytes> pictures; // length-prefixed access units
    std::vector<Bytes> annexB;   // the same with their start codes
    std::vector<bool> keys;
};

// One picture per slice: x264 writes one slice per frame at this size.
inline H264Stream SplitH264(const Bytes& annexB)
{
    H264Stream out;
    Bytes unit;
    bool hasSlice = false, key = false;
    auto flush = [&] {
        const std::vector<uint8_t> lengths =
            ConvertAnnexBToLengthPrefixed(reinterpret_cast<const uint8_t*>(unit.data()), unit.size());
        out.pictures.emplace_back(lengths.begin(), lengths.end());
        out.annexB.push_back(unit);
        out.keys.push_back(key);
        unit.clear();
        hasSlice = key = false;
    };
    for (const NalSpan& n : SplitNals(annexB)) {
        const bool slice = n.type == 1 || n.type == 5;
        if (slice && hasSlice)
            flush();
        if (n.type == 7 || n.type == 8)
            out.parameterSets += annexB.substr(n.codeAt, n.end - n.codeAt);
        unit += annexB.substr(n.codeAt, n.end - n.codeAt);
        hasSlice |= slice;
        key |= n.type == 5;
    }
    // What is left at the end counts as a picture only if it holds a slice.
    if (hasSlice)
        flush();
    return out;
}

struct AacStream
{
    Bytes config; // AudioSpecificConfig
    std::vector<Bytes> frames;
};

inline AacStream SplitAdts(const Bytes& s)
{
    AacStream out;
    for (size_t at = 0; at + 7 <= s.size();) {
        const uint8_t* h = reinterpret_cast<const uint8_t*>(s.data()) + at;
        if (h[0] != 0xFF || (h[1] & 0xF0) != 0xF0)
            break;
        const size_t header = (h[1] & 1) ? 7 : 9;
        const size_t length = size_t(h[3] & 3) << 11 | size_t(h[4]) << 3 | h[5] >> 5;
        if (out.config.empty()) {
            const int objectType = (h[2] >> 6) + 1, rateIndex = (h[2] >> 2) & 0xF;
            const int channels = (h[2] & 1) << 2 | h[3] >> 6;
            // Five bits of object type, four of rate index, four of channels: AAC LC at 44100 Hz
            // in stereo is 2, 4, 2, which packs to the bytes 12 10.
            const uint16_t asc = uint16_t(objectType << 11 | rateIndex << 7 | channels << 3);
            out.config = {char(asc >> 8), char(asc & 0xFF)};
        }
        // A length of zero would never advance the walk, and one below the header size would wrap
        // the subtraction.
        if (length < header || at + length > s.size())
            break;
        out.frames.push_back(s.substr(at + header, length - header));
        at += length;
    }
    return out;
}

} // namespace muxtest

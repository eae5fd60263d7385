/*
 * Nests strings from the inside out: integer writers append big-endian bytes, the box functions
 * put a size and type in front of a finished body, and a TrackSpec becomes a whole "trak" through
 * the sound entry and the sample tables. A size is taken from the body handed in, so children must
 * be complete before their parent is wrapped. Counts and replacement boxes go out as given, which
 * lets a caller contradict the data. The caller also supplies the file offset of the first sample
 * byte.
 */
#pragma once

// Builds MP4 and QuickTime boxes byte by byte for the box reader's tests:
// a movie with one raw sound track whose tables can be bent out of shape.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace mp4test {

inline void Be16(std::string& s, uint32_t v)
{
    s += char(v >> 8);
    s += char(v);
}

inline void Be32(std::string& s, uint32_t v)
{
    for (int i = 3; i >= 0; i--)
        s += char(v >> (8 * i));
}

inline void Be64(std::string& s, uint64_t v)
{
    Be32(s, uint32_t(v >> 32));
    Be32(s, uint32_t(v));
}

// The size includes the 8 header bytes. Exactly four characters of the type are read, so a short
// code needs its padding, as in "raw ".
inline std::string Box(const char* type, const std::string& body)
{
    std::string s;
    Be32(s, uint32_t(8 + body.size()));
    return s + std::string(type, 4) + body;
}

// A box with the 64-bit size form.
inline std::string LargeBox(const char* type, const std::string& body)
{
    std::string s;
    Be32(s, 1);
    s += std::string(type, 4);
    Be64(s, 16 + body.size());
    return s + body;
}

inline std::string FullBox(const char* type, uint8_t version, const std::string& body)
{
    std::string head;
    Be32(head, uint32_t(version) << 24);
    return Box(type, head + body);
}

// A table box: version 0, entry count, entries.
inline std::string Table(const char* type, uint32_t count, const std::string& entries)
{
    // The count is not checked against the entries, so a test can claim 0xFFFFFFFF entries and
    // supply one.
    std::string b;
    Be32(b, count);
    return FullBox(type, 0, b + entries);
}

struct TrackSpec
{
    std::string format = "sowt";
    uint16_t entryVersion = 0;
    uint16_t channels = 1;
    uint16_t bits = 16;
    uint32_t rate = 8000;
    uint32_t v2Flags = 0; // version 2: bit 0 float, bit 1 big-endian
    std::string entryChildren;
    uint32_t samples = 0; // one per frame
    uint32_t samplesPerChunk = 0;
    // Not derived from channels or bits: change those and this stays 2 unless set as well.
    uint32_t constantSize = 2;  // stsz
    std::string sizeTable;      // replaces stsz when set
    std::string chunkOffsetBox; // replaces stco when set
    std::string stscBox;        // replaces stsc when set
    std::string sttsBox;        // replaces stts when set
    std::string edts;
    uint32_t timescale = 8000;
};

inline std::string SoundEntry(const TrackSpec& t)
{
    std::string e(6, '\0');
    Be16(e, 1); // data reference
    Be16(e, t.entryVersion);
    Be16(e, 0);
    Be32(e, 0);
    if (t.entryVersion == 2) {
        Be16(e, 3);
        Be16(e, 16);
        Be16(e, 0xFFFE);
        Be16(e, 0);
        Be32(e, 65536);
        // The entry's length up to its children: 8 of box header, 28 of common fields, 36 of
        // version 2 fields.
        Be32(e, 72);
        double r = t.rate;
        uint64_t bits;
        memcpy(&bits, &r, 8);
        Be64(e, bits);
        Be32(e, t.channels);
        Be32(e, 0x7F000000);
        Be32(e, t.bits);
        Be32(e, t.v2Flags);
        Be32(e, t.bits / 8 * t.channels);
        Be32(e, 1);
    } else {
        Be16(e, t.channels);
        Be16(e, t.bits);
        Be16(e, 0);
        Be16(e, 0);
        // 16.16 fixed point, so 8000 is written as 0x1F400000.
        Be32(e, t.rate << 16);
        if (t.entryVersion == 1)
            e += std::string(16, '\0');
    }
    return Box(t.format.c_str(), e + t.entryChildren);
}

// No box size depends on dataOffset, so a caller may pass 0 first just to measure the track.
inline std::string SoundTrack(const TrackSpec& t, uint64_t dataOffset)
{
    std::string tkhd(80, '\0');
    tkhd[11] = 1; // track id 1
    std::string mdhd;
    Be32(mdhd, 0);
    Be32(mdhd, 0);
    Be32(mdhd, t.timescale);
    Be32(mdhd, t.samples);
    // Three 5-bit letters counted from 0x60: u is 21, n is 14, d is 4.
    Be16(mdhd, 0x55C4); // "und"
    Be16(mdhd, 0);
    std::string hdlr;
    Be32(hdlr, 0);
    hdlr += "soun";
    hdlr += std::string(12, '\0');
    std::string stsdBody;
    Be32(stsdBody, 1);
    stsdBody += SoundEntry(t);
    std::string stts = t.sttsBox;
    if (stts.empty()) {
        std::string e;
        Be32(e, t.samples);
        Be32(e, 1);
        stts = Table("stts", 1, e);
    }
    std::string stsc = t.stscBox;
    const uint32_t perChunk = t.samplesPerChunk ? t.samplesPerChunk : t.samples;
    // Rounds up: 3000 samples at 1024 a chunk make 3 chunks.
    const uint32_t chunks = perChunk ? (t.samples + perChunk - 1) / perChunk : 0;
    if (stsc.empty()) {
        std::string e;
        Be32(e, 1);
        Be32(e, perChunk);
        Be32(e, 1);
        // A short last chunk needs a run of its own: with 3000 samples, chunk 3 holds 952.
        if (t.samples % perChunk) {
            Be32(e, chunks);
            Be32(e, t.samples % perChunk);
            Be32(e, 1);
        }
        stsc = Table("stsc", t.samples % perChunk ? 2 : 1, e);
    }
    std::string stsz = t.sizeTable;
    if (stsz.empty()) {
        std::string b;
        Be32(b, t.constantSize);
        Be32(b, t.samples);
        stsz = FullBox("stsz", 0, b);
    }
    std::string stco = t.chunkOffsetBox;
    if (stco.empty()) {
        std::string e;
        // Chunks lie back to back in the data: at 1024 mono 16-bit samples each, their offsets are
        // 2048 bytes apart.
        uint64_t frame = uint64_t(t.channels) * t.bits / 8;
        for (uint32_t c = 0; c < chunks; c++)
            Be32(e, uint32_t(dataOffset + uint64_t(c) * perChunk * frame));
        stco = Table("stco", chunks, e);
    }
    std::string stbl = Box("stbl", FullBox("stsd", 0, stsdBody.substr(0)) + stts + stsc + stsz + stco);
    std::string minf = Box("minf", stbl);
    std::string mdia = Box("mdia", FullBox("mdhd", 0, mdhd) + FullBox("hdlr", 0, hdlr) + minf);
    return Box("trak", FullBox("tkhd", 0, tkhd) + t.edts + mdia);
}

inline std::string MovieHeader(uint32_t timescale, uint32_t duration)
{
    std::string b;
    Be32(b, 0);
    Be32(b, 0);
    Be32(b, timescale);
    Be32(b, duration);
    b += std::string(80, '\0');
    return FullBox("mvhd", 0, b);
}

} // namespace mp4test

/*
 * Turns a table row into files on disk: a repeatable signal is synthesised, wrapped as WAVE,
 * encoded by an external tool, and the resulting bytes are then patched. MakeFlacTableFiles drives
 * this path and returns paths and a status, while DecodeWithFlacToolToWave turns an untouched file
 * back into integers for comparison. The patching rests on three byte-level steps: listing
 * metadata blocks, splitting the audio into frames by their checksums, and rewriting frame headers
 * with fresh checksums. File names inside the given directory are fixed, so two rows made in the
 * same directory overwrite each other.
 */
#pragma once

// The rows of the FLAC table: how each file is made with `flac` (or
// ffmpeg's encoder) at test time and altered afterwards, and what
// `flac -d` decodes from the untouched file. Header-only, so that the
// program's own tests (klangor x.flac -saveas o.wav) make the same files.

#include "tests/run_tool.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

// The format's CRC-8 (0x07) and CRC-16 (0x8005), bit by bit.
inline uint8_t TestCrc8(const std::string& bytes, size_t from, size_t to)
{
    // Starts at zero and covers [from, to). A single byte 0x01 is shifted seven times to 0x80, and
    // the eighth shift drops that bit and leaves 0x07.
    uint32_t crc = 0;
    for (size_t i = from; i < to; ++i) {
        crc ^= uint8_t(bytes[i]);
        for (int b = 0; b < 8; ++b)
            crc = (crc & 0x80) ? ((crc << 1) ^ 0x07) & 0xFF : (crc << 1) & 0xFF;
    }
    return uint8_t(crc);
}

inline uint16_t TestCrc16(const std::string& bytes, size_t from, size_t to)
{
    uint32_t crc = 0;
    for (size_t i = from; i < to; ++i) {
        // The byte enters at the top of the 16-bit register because bits are consumed highest
        // first. Running on over a stored checksum, high byte first, brings the register to zero,
        // which SplitFlacFrames uses to recognise the end of a frame.
        crc ^= uint32_t(uint8_t(bytes[i])) << 8;
        for (int b = 0; b < 8; ++b)
            crc = (crc & 0x8000) ? ((crc << 1) ^ 0x8005) & 0xFFFF : (crc << 1) & 0xFFFF;
    }
    return uint16_t(crc);
}

inline std::string FlacRowRead(const std::string& path)
{
    // A file that cannot be opened gives an empty string, the same as an empty file, so callers
    // test the size or the content.
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline bool FlacRowWrite(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    return bool(out);
}

inline uint32_t FlacRowLe(const std::string& b, size_t at, int n)
{
    // The caller must make sure that at + n lies inside the string, and n is at most 4. The bytes
    // 44 AC 00 00 give 0xAC44, which is 44100.
    uint32_t v = 0;
    for (int i = 0; i < n; ++i)
        v |= uint32_t(uint8_t(b[at + size_t(i)])) << (8 * i);
    return v;
}

inline void FlacRowPutLe(std::string& b, uint64_t v, int n)
{
    // Only the low n bytes of v are kept, so a negative sample cast to unsigned comes out as two's
    // complement of that width.
    for (int i = 0; i < n; ++i)
        b.push_back(char(v >> (8 * i) & 0xFF));
}

// A WAVE_FORMAT_EXTENSIBLE file whose valid-bits field is `bits`: the
// interleaved integers (right-justified, `bits` wide) left-justified in the
// next of 8, 16, 24 and 32 bits.
inline bool WriteExtensibleWave(const std::string& path, int rate, int channels, int bits,
                                const std::vector<int32_t>& samples)
{
    // Rounds up to whole bytes: depth 4 goes into 8 bits, 12 into 16, 17 to 20 into 24.
    const int container = (bits + 7) / 8 * 8;
    const int width = container / 8;
    std::string fmt;
    FlacRowPutLe(fmt, 0xFFFE, 2);
    FlacRowPutLe(fmt, uint64_t(channels), 2);
    FlacRowPutLe(fmt, uint64_t(rate), 4);
    FlacRowPutLe(fmt, uint64_t(rate) * uint64_t(channels * width), 4);
    FlacRowPutLe(fmt, uint64_t(channels * width), 2);
    FlacRowPutLe(fmt, uint64_t(container), 2);
    // Size of the extension that follows: 2 bytes of valid bits, 4 of channel mask and 16 of
    // subformat.
    FlacRowPutLe(fmt, 22, 2);
    FlacRowPutLe(fmt, uint64_t(bits), 2);
    FlacRowPutLe(fmt, 0, 4); // no channel mask
    // The explicit length is needed because the bytes contain zeros; without it the string would
    // end at the first one.
    fmt += std::string("\x01\x00\x00\x00\x00\x00\x10\x00\x80\x00\x00\xaa\x00\x38\x9b\x71", 16);
    std::string data;
    data.reserve(samples.size() * size_t(width));
    for (int32_t v : samples) {
        // Shifting as unsigned keeps negative samples well defined. A 12-bit -1 becomes ...FFF0
        // and is stored as F0 FF.
        const uint32_t left = uint32_t(v) << (container - bits);
        // WAVE stores 8-bit samples unsigned, hence the offset: a 4-bit -8 is shifted to -128 and
        // stored as 0.
        FlacRowPutLe(data, width == 1 ? (left + 128) & 0xFF : left, width);
    }
    // The RIFF size counts everything after itself, including "WAVE", so this part is completed
    // before the outer header is written.
    std::string riff = "WAVEfmt ";
    FlacRowPutLe(riff, fmt.size(), 4);
    riff += fmt + "data";
    FlacRowPutLe(riff, data.size(), 4);
    riff += data;
    std::string file = "RIFF";
    FlacRowPutLe(file, riff.size(), 4);
    return FlacRowWrite(path, file + riff);
}

// What `flac -d` writes as WAV: the samples left-justified in their 8-,
// 16-, 24- or 32-bit container, as signed integers.
struct FlacToolWave
{
    // Becomes true only when a data chunk was read after a fmt chunk; on any earlier return the
    // other fields are not to be relied on.
    bool ok = false;
    int rate = 0;
    int channels = 0;
    int containerBits = 0;
    int validBits = 0;
    std::vector<int32_t> samples;
};

inline FlacToolWave DecodeWithFlacToolToWave(const std::string& path)
{
    FlacToolWave w;
    const std::string wav = path + ".ref.wav";
    // The tool writes next to the input, so the input's folder must be writable.
    if (!RunTool({"flac", "-d", "-s", "-f", "-o", wav, path}))
        return w;
    const std::string b = FlacRowRead(wav);
    // Removed before the content is checked, so that the early return below leaves no temporary
    // file behind.
    std::remove(wav.c_str());
    if (b.size() < 12 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WAVE") != 0)
        return w;
    size_t at = 12;
    while (at + 8 <= b.size()) {
        const std::string id = b.substr(at, 4);
        const uint32_t size = FlacRowLe(b, at + 4, 4);
        const size_t body = at + 8;
        if (id == "fmt ") {
            w.channels = int(FlacRowLe(b, body + 2, 2));
            w.rate = int(FlacRowLe(b, body + 4, 4));
            w.containerBits = int(FlacRowLe(b, body + 14, 2));
            // An extensible header carries the valid bits at offset 18 of the chunk; a plain one
            // has no such field, and the container width stands in.
            w.validBits = FlacRowLe(b, body, 2) == 0xFFFE ? int(FlacRowLe(b, body + 18, 2)) : w.containerBits;
        } else if (id == "data" && w.containerBits > 0) {
            const int width = w.containerBits / 8;
            // A data size that runs past the end of the file is cut to what is there, and the loop
            // below skips an incomplete last sample.
            const size_t end = std::min(b.size(), body + size);
            w.samples.reserve((end - body) / size_t(width));
            for (size_t i = body; i + size_t(width) <= end; i += size_t(width)) {
                const uint32_t v = FlacRowLe(b, i, width);
                const int shift = 32 - w.containerBits;
                // Eight-bit data loses its offset of 128. Wider data is moved to the top of 32
                // bits and back to spread the sign: 24-bit FFFFFF becomes FFFFFF00, then -1. The
                // left-justification stays, so a 12-bit sample comes out multiplied by 16.
                w.samples.push_back(width == 1 ? int32_t(v) - 128 : int32_t(v << shift) >> shift);
            }
            w.ok = true;
            return w;
        }
        // RIFF chunks start at even offsets, so an odd size is followed by one pad byte that the
        // size does not count.
        at = body + size + (size & 1);
    }
    return w;
}

// The frames of a FLAC stream: [start, end) of each, found from `first`
// by header CRC-8 and confirmed by the CRC-16 that closes each frame.
inline int FlacRowHeaderLength(const std::string& b, size_t at)
{
    // Returns the header's length including its CRC-8, or 0 when no header starts here. Six bytes
    // is the shortest form: four fixed, one of number, one of CRC. The mask ignores the lowest
    // sync bit, which is the blocking bit, so both F8 and F9 pass.
    if (at + 6 > b.size() || uint8_t(b[at]) != 0xFF || (uint8_t(b[at + 1]) & 0xFE) != 0xF8)
        return 0;
    // The number is coded like UTF-8: below 0x80 it is one byte, otherwise the leading one bits of
    // the first byte give the byte count, so C4 means 2 and FE means 7. Values 80 to BF are
    // continuation bytes and cannot start a number.
    const uint8_t first = uint8_t(b[at + 4]);
    int number = 0;
    if (first < 0x80)
        number = 1;
    else if (first >= 0xC0 && first != 0xFF)
        for (number = 0; first & (0x80 >> number); ++number) {
        }
    else
        return 0;
    const int size = uint8_t(b[at + 2]) >> 4;
    const int rate = uint8_t(b[at + 2]) & 15;
    // Block size codes 6 and 7 add a field of 1 or 2 bytes, rate code 12 adds 1, and codes 13 and
    // 14 add 2. With a one-byte number, size code 7 and no rate field this is 4 + 1 + 2 + 0 + 1 =
    // 8.
    const int n = 4 + number + (size == 6 ? 1 : size == 7 ? 2 : 0) + (rate == 12 ? 1 : rate == 13 || rate == 14 ? 2 : 0) + 1;
    if (at + size_t(n) > b.size() || TestCrc8(b, at, at + size_t(n) - 1) != uint8_t(b[at + size_t(n) - 1]))
        return 0;
    return n;
}

struct FlacRowFrame
{
    size_t start = 0;
    size_t end = 0;
    // Counts the CRC-8 byte, so the subframes begin at start + headerLength.
    int headerLength = 0;
};

inline std::vector<FlacRowFrame> SplitFlacFrames(const std::string& b, size_t first)
{
    std::vector<FlacRowFrame> frames;
    size_t at = first;
    while (at < b.size()) {
        const int h = FlacRowHeaderLength(b, at);
        // Stops at the first position that is not a valid header, so the list is empty when
        // `first` does not point at a frame.
        if (h == 0)
            break;
        // The last frame has no successor to confirm it and takes everything up to the end of the
        // data.
        size_t end = b.size();
        // Coded audio can contain bytes that look like a header and even match the CRC-8. A
        // candidate therefore counts only if the CRC-16 over everything since `at`, the stored
        // checksum included, is zero. The header test comes first because the CRC-16 runs over the
        // whole span each time. The search starts beyond the header and the two footer bytes.
        for (size_t next = at + size_t(h) + 2; next < b.size(); ++next)
            if (FlacRowHeaderLength(b, next) && TestCrc16(b, at, next) == 0) {
                end = next;
                break;
            }
        frames.push_back({at, end, h});
        at = end;
    }
    return frames;
}

// The metadata blocks after "fLaC": {type, whole block bytes with header}.
struct FlacRowBlock
{
    int type = 0;
    // Includes the 4-byte block header, so body field k is at index 4 + k here, but at 8 + k in a
    // file whose first block this is.
    std::string bytes;
};

inline std::vector<FlacRowBlock> FlacRowBlocks(const std::string& b, size_t* audio)
{
    std::vector<FlacRowBlock> blocks;
    size_t at = 4;
    for (bool last = false; !last && at + 4 <= b.size();) {
        // The length is 24 bits, high byte first, and does not count the block's own 4-byte
        // header.
        const uint32_t length = uint32_t(uint8_t(b[at + 1])) << 16 | uint32_t(uint8_t(b[at + 2])) << 8 | uint8_t(b[at + 3]);
        last = (uint8_t(b[at]) & 0x80) != 0;
        blocks.push_back({uint8_t(b[at]) & 0x7F, b.substr(at, 4 + length)});
        at += 4 + length;
    }
    *audio = at;
    return blocks;
}

inline std::string FlacRowJoinBlocks(std::vector<FlacRowBlock> blocks)
{
    std::string out = "fLaC";
    for (size_t i = 0; i < blocks.size(); ++i) {
        std::string& h = blocks[i].bytes;
        // Dropping or reordering blocks can leave the last-block flag on the wrong one, so it is
        // cleared everywhere and set on the final block. The list is taken by value, which keeps
        // the caller's blocks unchanged.
        h[0] = char((uint8_t(h[0]) & 0x7F) | (i + 1 == blocks.size() ? 0x80 : 0));
        out += h;
    }
    return out;
}

// The frame's header rewritten with another coded number and blocking
// bit, its CRC-8 and CRC-16 computed again.
inline void FlacRowPutNumber(std::string& out, uint64_t number)
{
    if (number < 0x80) {
        out.push_back(char(number));
        return;
    }
    int n = 2;
    // A form of n bytes holds 5n + 1 bits: 11 for two bytes, 36 for seven. Numbers past 2^32
    // therefore need all seven.
    while (n < 7 && number >= (uint64_t(1) << (5 * n + 1)))
        ++n;
    // The first byte carries n leading ones, a zero and the top bits of the number; each later
    // byte carries six bits. For 300, n is 2 and the bytes are C4 AC.
    out.push_back(char(((0xFF00u >> n) & 0xFF) | (number >> (6 * (n - 1)))));
    for (int i = n - 2; i >= 0; --i)
        out.push_back(char(0x80 | (number >> (6 * i) & 0x3F)));
}

inline std::string FlacRowRenumber(const std::string& b, const FlacRowFrame& f, uint64_t number, bool variable)
{
    // The old number is measured only to skip it; the new one may take a different number of
    // bytes, so the frame can change length.
    size_t at = f.start + 4;
    const uint8_t first = uint8_t(b[at]);
    int numberBytes = 1;
    if (first >= 0x80)
        for (numberBytes = 0; first & (0x80 >> numberBytes); ++numberBytes) {
        }
    std::string out;
    out.push_back(char(0xFF));
    // The bit tells a reader whether the number counts samples (F9) or frames (F8). It is set
    // independently of the number passed in, which is how the old-style row gets sample numbers
    // under F8.
    out.push_back(char(variable ? 0xF9 : 0xF8));
    out += b.substr(f.start + 2, 2);
    FlacRowPutNumber(out, number);
    const size_t tail = at + size_t(numberBytes);
    // Copies the block size and rate fields, if present, and stops before the old CRC-8.
    out += b.substr(tail, f.start + size_t(f.headerLength) - 1 - tail);
    out.push_back(char(TestCrc8(out, 0, out.size())));
    // The subframes are copied as they are, without the two old footer bytes. The CRC-16 has to
    // come last because it also covers the new header and its CRC-8.
    out += b.substr(f.start + size_t(f.headerLength), f.end - 2 - f.start - size_t(f.headerLength));
    const uint16_t crc = TestCrc16(out, 0, out.size());
    out.push_back(char(crc >> 8));
    out.push_back(char(crc & 0xFF));
    return out;
}

// STREAMINFO body fields, where flac writes STREAMINFO first (body at 8).
inline void FlacRowSetTotal(std::string& b, uint64_t total)
{
    // The total is 36 bits: the low half of body byte 13, then four bytes. The upper half of byte
    // 13 belongs to the sample depth and is kept. A total of 132300 gives 0 and then 00 02 04 CC.
    b[8 + 13] = char((uint8_t(b[8 + 13]) & 0xF0) | (total >> 32 & 0x0F));
    for (int i = 0; i < 4; ++i)
        b[8 + 14 + size_t(i)] = char(total >> (24 - 8 * i) & 0xFF);
}

enum class FlacRowAlter
{
    kNone,
    kTotalZero,
    kTotalShort,
    kTotalLong,
    kChannelsOne,
    kBitsTwentyFour,
    kBlockAndFrameSizes,
    kMetadataFirst,
    kNoStreamInfo,
    kFrameHeaderStart,
    kPiped,
    kPicturePng,
    kPictureJpeg,
    kVariableNew,
    kVariableOld,
    kVariableFar, // new style, sample numbers from past 2^32
    kChange,
    kChangeBack, // the first format again after the change
    kMaxBlockLarger, // STREAMINFO's maximum block size 4608, the minimum kept
    kMinBlockSmaller, // STREAMINFO's minimum block size 16
};

struct FlacTableRow
{
    // Not owned: it points at a literal or at a string held inside FlacTableRows. Rows are
    // initialised by position, so the order of these fields matters to the whole table.
    const char* name;
    int rate = 44100;
    int channels = 2;
    int bits = 16;
    double seconds = 3.0;
    std::vector<std::string> options = {"-5"};
    bool ffmpeg = false; // ffmpeg's encoder with `options`
    FlacRowAlter alter = FlacRowAlter::kNone;
};

inline std::string FlacRowName(const FlacTableRow& row)
{
    // "STREAMINFO bits 24" becomes "STREAMINFO_bits_24". The cast matters because isalnum is
    // undefined for negative char values.
    std::string n = row.name;
    for (char& ch : n)
        if (!isalnum(uint8_t(ch)))
            ch = '_';
    return n;
}

inline std::vector<FlacTableRow> FlacTableRows()
{
    using A = FlacRowAlter;
    std::vector<FlacTableRow> rows = {
        {"level 0", 44100, 2, 16, 3.0, {"-0"}},
        {"level 5", 44100, 2, 16, 3.0, {"-5"}},
        {"level 8", 44100, 2, 16, 6.0, {"-8"}},
        {"level 8 exhaustive precision search", 44100, 2, 16, 1.5, {"-8", "-e", "-p"}},
        {"level 8 precision 5", 44100, 2, 16, 3.0, {"-8", "-q", "5"}},
        {"order 32 precision 15 at 16 bits", 44100, 2, 16, 3.0, {"-8", "-l", "32", "-q", "15"}},
        {"order 32 precision 15 at 20 bits", 44100, 2, 20, 3.0, {"-8", "-l", "32", "-q", "15"}},
        {"order 32 precision 15 at 24 bits", 44100, 2, 24, 3.0, {"-8", "-l", "32", "-q", "15"}},
        {"apodization list", 44100, 2, 16, 3.0, {"-8", "-A", "tukey(0.5);partial_tukey(2);punchout_tukey(3)"}},
        {"no mid side", 44100, 2, 16, 3.0, {"-8", "--no-mid-side"}},
        {"block 16", 44100, 2, 16, 1.0, {"-8", "-b", "16"}},
        {"block 192", 44100, 2, 16, 2.0, {"-8", "-b", "192"}},
        {"block 4608", 44100, 2, 16, 3.0, {"-8", "-b", "4608"}},
        {"block 16384", 44100, 2, 16, 3.0, {"-8", "-b", "16384"}},
        {"block 32768 partition order 15", 44100, 2, 16, 3.0, {"-8", "-b", "32768", "-r", "15"}},
        {"block 65535", 44100, 2, 16, 3.0, {"-5", "-b", "65535"}},
        {"depth 4", 44100, 2, 4, 2.0, {"-8"}},
        {"depth 8", 44100, 2, 8, 2.0, {"-8"}},
        {"depth 12", 44100, 2, 12, 2.0, {"-8"}},
        {"depth 15", 44100, 2, 15, 2.0, {"-8"}},
        {"depth 16", 44100, 2, 16, 2.0, {"-8"}},
        {"depth 17", 44100, 2, 17, 2.0, {"-8"}},
        {"depth 18", 44100, 2, 18, 2.0, {"-8"}},
        {"depth 20", 44100, 2, 20, 3.0, {"-8"}},
        {"depth 24", 44100, 2, 24, 2.0, {"-8"}},
        {"depth 32", 44100, 2, 32, 3.0, {"-8"}},
        {"depth 32 level 0", 44100, 2, 32, 2.0, {"-0"}},
    };
    for (int c = 1; c <= 8; ++c)
        rows.push_back({nullptr, 44100, c, 16, 1.5, {"-8", "--channel-map=none"}});
    for (int rate : {8000, 22050, 35467, 39000, 44100, 96000, 192000})
        rows.push_back({nullptr, rate, 2, rate > 50000 ? 24 : 16, 1.5, {"-8"}});
    // Static so that the pointers in the returned rows outlive the call. The next call rebuilds
    // the strings, so rows are to be used before calling again.
    static std::vector<std::string> names;
    names.clear();
    for (auto& r : rows)
        if (!r.name) {
            // Channel rows are told from rate rows only by having a second option. A rate row
            // given another option would be named by its channel count.
            const bool channelRow = r.options.size() > 1;
            names.push_back(channelRow ? std::to_string(r.channels) + " channels" : std::to_string(r.rate) + " Hz");
        }
    // Pointers are taken in a second pass, once the vector has stopped growing; growth could move
    // the strings and leave earlier pointers dangling.
    size_t k = 0;
    for (auto& r : rows)
        if (!r.name)
            r.name = names[k++].c_str();
    // These rows have literal names and are added after the naming pass. The variable rows have no
    // options because their branch in MakeFlacTableFiles passes its own.
    const std::vector<FlacTableRow> more = {
        {"ffmpeg coefficient precision 2", 44100, 2, 16, 3.0, {"-lpc_coeff_precision", "2"}, true},
        {"ffmpeg level 12", 44100, 2, 16, 3.0, {"-compression_level", "12"}, true},
        {"PNG picture of several MB", 44100, 2, 16, 2.0, {"-8"}, false, A::kPicturePng},
        {"JPEG picture of several MB", 44100, 2, 16, 2.0, {"-8"}, false, A::kPictureJpeg},
        {"padding of a megabyte", 44100, 2, 16, 2.0, {"-5", "--padding=1000000"}},
        {"piped stream", 44100, 2, 16, 3.0, {"-5"}, false, A::kPiped},
        {"total 0", 44100, 2, 16, 3.0, {"-5"}, false, A::kTotalZero},
        {"total short", 44100, 2, 16, 3.0, {"-5"}, false, A::kTotalShort},
        {"total long", 44100, 2, 16, 3.0, {"-5"}, false, A::kTotalLong},
        {"STREAMINFO channels 1", 44100, 2, 16, 3.0, {"-8"}, false, A::kChannelsOne},
        {"STREAMINFO bits 24", 44100, 2, 16, 3.0, {"-8"}, false, A::kBitsTwentyFour},
        {"STREAMINFO block and frame sizes", 44100, 2, 16, 3.0, {"-8"}, false, A::kBlockAndFrameSizes},
        {"metadata before STREAMINFO", 44100, 2, 16, 2.0, {"-5", "--padding=1000000"}, false, A::kMetadataFirst},
        {"no STREAMINFO", 44100, 2, 16, 2.0, {"-5"}, false, A::kNoStreamInfo},
        {"starts at a frame header", 44100, 2, 16, 2.0, {"-5"}, false, A::kFrameHeaderStart},
        {"variable blocks new style", 44100, 2, 16, 3.0, {}, false, A::kVariableNew},
        {"variable blocks old style", 44100, 2, 16, 3.0, {}, false, A::kVariableOld},
        {"variable blocks numbered past 2^32", 44100, 2, 16, 3.0, {}, false, A::kVariableFar},
        {"rate channels change", 44100, 2, 16, 6.0, {"-5"}, false, A::kChange},
        {"rate channels change and back", 44100, 2, 16, 6.0, {"-5"}, false, A::kChangeBack},
        {"STREAMINFO maximum block 4608", 44100, 2, 16, 6.0, {"-5"}, false, A::kMaxBlockLarger},
        {"STREAMINFO minimum block 16", 44100, 2, 16, 6.0, {"-5"}, false, A::kMinBlockSmaller},
    };
    rows.insert(rows.end(), more.begin(), more.end());
    return rows;
}

// A sweep under noise bursts whose level jumps every few hundred to few
// thousand samples (so the encoder's partition orders rise and fall from
// frame to frame), as right-justified `bits`-bit integers. Deterministic.
inline std::vector<int32_t> FlacRowSignal(const std::string&, int rate, int channels, int bits, double seconds,
                                          const char* tag = "sig")
{
    uint64_t seed = 0x9E3779B97F4A7C15ull ^ uint64_t(tag[0]);
    auto uniform = [&seed] {
        // Relies on unsigned wraparound. Every draw advances the seed, so adding or removing one
        // changes all samples after it.
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        // The top 53 bits, 0 to 2^53 - 1, are centred and scaled, which a double represents
        // exactly.
        return double(int64_t(seed >> 11) - (int64_t(1) << 52)) / double(int64_t(1) << 52); // -1 to 1
    };
    // A fraction of a sample is dropped: 1.5 s at 35467 Hz gives 53200.
    const int64_t frames = int64_t(seconds * rate);
    const double levels[4] = {0.005, 0.05, 0.4, 0.9};
    const double top = double((int64_t(1) << (bits - 1)) - 1);
    std::vector<int32_t> out;
    out.reserve(size_t(frames * channels));
    std::vector<double> low(size_t(channels), 0.0);
    double level = 0.05;
    int64_t left = 0;
    double phase = 0.0;
    for (int64_t i = 0; i < frames; ++i) {
        if (left-- <= 0) {
            // The draw plus one, doubled, lies from 0 to below 4 and picks one of the four levels.
            // The level is shared by all channels.
            level = levels[int((uniform() + 1.0) * 2.0) & 3];
            left = 300 + int64_t((uniform() + 1.0) * 2350.0);
        }
        // The frequency rises exponentially from 20 Hz towards 20 kHz, passing about 632 Hz
        // halfway. Adding up the phase keeps the wave continuous while the frequency changes.
        phase += 2.0 * M_PI * 20.0 * std::pow(1000.0, double(i) / double(frames)) / rate;
        for (int c = 0; c < channels; ++c) {
            low[size_t(c)] = 0.9 * low[size_t(c)] + 0.1 * uniform();
            // Each channel's sine is one radian ahead of the previous one, so channels are related
            // but not equal. The noise mixes a fresh draw with the channel's own smoothed noise.
            double v = 0.3 * std::sin(phase + c) + level * (0.2 * uniform() + 0.9 * low[size_t(c)]);
            // The sum can exceed full scale at the highest level; clamping keeps the rounded value
            // within `bits`.
            v = std::max(-1.0, std::min(1.0, v * 0.9));
            out.push_back(int32_t(std::lround(v * top)));
        }
    }
    return out;
}

struct FlacTableFiles
{
    bool ok = false;
    std::string error;
    std::string test;      // the file to open
    std::string reference; // what `flac -d` decodes for the expected samples
    // Parts decoded one after the other (variable rows), instead of reference.
    std::vector<std::string> parts;
    std::string notice; // the change row's expected text
};

inline bool FlacRowEncode(const std::string& wav, const std::string& flac, const FlacTableRow& row,
                          const std::vector<std::string>& extra = {})
{
    // The options sit between input and output because ffmpeg applies them to the file that
    // follows. `extra` is used only on the flac path.
    if (row.ffmpeg) {
        std::vector<std::string> a = {"ffmpeg", "-v", "error", "-y", "-i", wav, "-c:a", "flac"};
        a.insert(a.end(), row.options.begin(), row.options.end());
        a.push_back(flac);
        return RunTool(a);
    }
    // Without --lax flac refuses settings outside its streamable subset, such as order 32 at 44100
    // Hz.
    std::vector<std::string> a = {"flac", "-s", "-f", "--lax"};
    a.insert(a.end(), row.options.begin(), row.options.end());
    a.insert(a.end(), extra.begin(), extra.end());
    a.insert(a.end(), {"-o", flac, wav});
    return RunTool(a);
}

inline FlacTableFiles MakeFlacTableFiles(const std::string& dir, const FlacTableRow& row)
{
    using A = FlacRowAlter;
    FlacTableFiles f;
    auto fail = [&](const std::string& why) {
        f.error = why;
        return f;
    };
    const std::vector<int32_t> signal = FlacRowSignal(dir, row.rate, row.channels, row.bits, row.seconds);
    if (signal.empty())
        return fail("sox failed");
    const std::string wav = dir + "/in.wav";
    if (!WriteExtensibleWave(wav, row.rate, row.channels, row.bits, signal))
        return fail("cannot write the input");
    // The variable rows return without writing this file; their expected samples come from
    // `parts`.
    f.reference = dir + "/ref.flac";
    f.test = f.reference;

    if (row.alter == A::kVariableNew || row.alter == A::kVariableOld || row.alter == A::kVariableFar) {
        // Four parts at four block sizes, their frames joined under the
        // first part's STREAMINFO with sample numbers in the headers.
        const size_t frames = signal.size() / size_t(row.channels);
        // Cuts count samples per channel: 132300 is cut at 39690, 79380 and 105840.
        const size_t cut[5] = {0, frames * 3 / 10, frames * 6 / 10, frames * 8 / 10, frames};
        const char* sizes[4] = {"1152", "4608", "192", "16"};
        const uint64_t base = row.alter == A::kVariableFar ? (uint64_t(1) << 32) + 12345 : 0;
        std::string joined;
        uint64_t number = base;
        for (int p = 0; p < 4; ++p) {
            const std::vector<int32_t> part(signal.begin() + ptrdiff_t(cut[p] * size_t(row.channels)),
                                            signal.begin() + ptrdiff_t(cut[p + 1] * size_t(row.channels)));
            const std::string pw = dir + "/part" + std::to_string(p) + ".wav";
            const std::string pf = dir + "/part" + std::to_string(p) + ".flac";
            if (!WriteExtensibleWave(pw, row.rate, row.channels, row.bits, part) ||
                !RunTool({"flac", "-s", "-f", "--lax", "-5", "--no-padding", "-b", sizes[p], "-o", pf, pw}))
                return fail("cannot make a part");
            f.parts.push_back(pf);
            const std::string b = FlacRowRead(pf);
            size_t audio = 0;
            const std::vector<FlacRowBlock> blocks = FlacRowBlocks(b, &audio);
            if (p == 0) {
                std::string info = blocks[0].bytes;
                // Indices include the block header, so body bytes 0 to 3 are at 4 to 7. The range
                // 16 to 4608 spans all four parts' block sizes.
                info[4] = char(0), info[5] = char(16);   // minimum block size
                info[6] = char(4608 >> 8), info[7] = char(4608 & 0xFF);
                // The first part's MD5 covers only that part and would not match the joined audio.
                std::fill(info.begin() + 4 + 18, info.end(), '\0'); // no MD5 to check
                joined = FlacRowJoinBlocks({{0, info}});
                FlacRowSetTotal(joined, frames);
            }
            for (const FlacRowFrame& fr : SplitFlacFrames(b, audio)) {
                joined += FlacRowRenumber(b, fr, number, row.alter != A::kVariableOld);
                // Block size from the header's code or its field.
                const int code = uint8_t(b[fr.start + 2]) >> 4;
                // Optional fields lie just before the CRC-8, block size first and rate second, so
                // this counts back from the header's end. With size codes other than 6 and 7 the
                // bytes read here are not used.
                const size_t field = fr.start + size_t(fr.headerLength) - 1 - (code == 7 ? 2 : code == 6 ? 1 : 0) -
                                     ((uint8_t(b[fr.start + 2]) & 15) == 12 ? 1 : (uint8_t(b[fr.start + 2]) & 15) >= 13 ? 2 : 0);
                // Codes 2 to 5 double from 576, so 3 is 1152 and 5 is 4608; codes from 8 double
                // from 256.
                uint64_t block = code == 1 ? 192 : code <= 5 ? 576u << (code - 2) : code >= 8 ? 256u << (code - 8) : 0;
                const uint64_t hi = static_cast<uint8_t>(b[field]);
                const uint64_t lo = field + 1 < b.size() ? static_cast<uint8_t>(b[field + 1]) : 0;
                // The field stores the size minus one: a block of 16 is written as 15.
                if (code == 6)
                    block = hi + 1;
                if (code == 7)
                    block = (hi << 8 | lo) + 1;
                number += block;
            }
        }
        // A missed or falsely found frame, or a misread block size, would leave wrong sample
        // numbers in the headers; the sum exposes that.
        if (number - base != frames)
            return fail("the parts' frames do not add up");
        f.test = dir + "/joined.flac";
        FlacRowWrite(f.test, joined);
        f.ok = true;
        return f;
    }

    std::vector<std::string> extra;
    if (row.alter == A::kPicturePng || row.alter == A::kPictureJpeg) {
        const bool png = row.alter == A::kPicturePng;
        const std::string pic = dir + (png ? "/cover.png" : "/cover.jpg");
        // Random pixels hardly compress, which is what makes the file large; the size check below
        // guards against an encoder that shrinks it anyway.
        std::vector<std::string> a = {"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                                      png ? "nullsrc=s=1400x1000,geq=random(1)*255:random(2)*255:random(3)*255"
                                          : "nullsrc=s=3000x2000,geq=random(1)*255:random(2)*255:random(3)*255",
                                      "-frames:v", "1"};
        if (!png)
            a.insert(a.end(), {"-q:v", "1"});
        a.push_back(pic);
        if (!RunTool(a) || FlacRowRead(pic).size() < 3000000)
            return fail("cannot make a picture of several MB");
        extra.push_back("--picture=" + pic);
    }
    if (row.alter == A::kPiped) {
        // Raw input through a pipe: flac cannot go back to write the total.
        const std::string raw = dir + "/in.raw";
        std::string bytes;
        // Two bytes per sample, matching the fixed --bps=16 below, so a piped row must be 16 bits
        // deep.
        for (int32_t v : signal)
            FlacRowPutLe(bytes, uint32_t(v), 2);
        FlacRowWrite(raw, bytes);
        const std::string cmd = "cat '" + raw + "' | flac -s --force-raw-format --endian=little --sign=signed --channels=" +
                                std::to_string(row.channels) + " --bps=16 --sample-rate=" + std::to_string(row.rate) +
                                " -5 - -c > '" + f.reference + "'";
        if (!RunTool({"sh", "-c", cmd}))
            return fail("flac through a pipe failed");
        f.ok = true;
        return f;
    }
    if (!FlacRowEncode(wav, f.reference, row, extra))
        return fail("the encoder failed");
    std::remove(wav.c_str());

    std::string b = FlacRowRead(f.reference);
    size_t audio = 0;
    std::vector<FlacRowBlock> blocks = FlacRowBlocks(b, &audio);
    const uint64_t frames = signal.size() / size_t(row.channels);
    // Edits go to a copy, because several cases below still take blocks and frames from the
    // original by offset.
    std::string altered = b;
    switch (row.alter) {
    case A::kTotalZero:
        // Zero is the format's way of saying that the total is unknown.
        FlacRowSetTotal(altered, 0);
        break;
    case A::kTotalShort:
        FlacRowSetTotal(altered, frames * 2 / 5);
        break;
    case A::kTotalLong:
        FlacRowSetTotal(altered, frames * 2);
        break;
    case A::kChannelsOne:
        // Body byte 12 holds the rate's low four bits, three bits of channels minus one and the
        // top bit of depth minus one. At 44100 Hz, stereo, 16 bits it is 0x42; the mask makes it
        // 0x40, one channel.
        altered[8 + 12] = char(uint8_t(altered[8 + 12]) & 0xF1);
        break;
    case A::kBitsTwentyFour:
        // bits - 1 = 23: the low bit of byte 12 and the top nibble of byte 13.
        altered[8 + 12] = char(uint8_t(altered[8 + 12]) | 1);
        // The low half holds the top bits of the total and is kept: 0xF0 becomes 0x70.
        altered[8 + 13] = char((uint8_t(altered[8 + 13]) & 0x0F) | 0x70);
        break;
    case A::kBlockAndFrameSizes:
        for (int i = 0; i < 4; ++i)
            altered[8 + size_t(i)] = char(i % 2 ? 16 : 0); // 16 and 16
        // Bytes 4 to 9 are two 24-bit frame sizes, minimum and maximum; 6 and 9 are their low
        // bytes.
        for (int i = 4; i < 10; ++i)
            altered[8 + size_t(i)] = char(i == 6 || i == 9 ? 1 : 0); // 1 byte each
        break;
    case A::kMetadataFirst: {
        // STREAMINFO goes behind all other blocks. With the row's padding of 1000000 bytes, a
        // reader has to pass about a megabyte to reach it.
        std::vector<FlacRowBlock> reordered(blocks.begin() + 1, blocks.end());
        reordered.push_back(blocks[0]);
        altered = FlacRowJoinBlocks(reordered) + b.substr(audio);
        break;
    }
    case A::kNoStreamInfo:
        altered = FlacRowJoinBlocks(std::vector<FlacRowBlock>(blocks.begin() + 1, blocks.end())) + b.substr(audio);
        break;
    case A::kFrameHeaderStart:
        altered = b.substr(audio);
        break;
    case A::kMaxBlockLarger:
        altered[8 + 2] = char(4608 >> 8);
        altered[8 + 3] = char(4608 & 0xFF);
        break;
    case A::kMinBlockSmaller:
        altered[8 + 0] = char(0);
        altered[8 + 1] = char(16);
        break;
    case A::kChange:
    case A::kChangeBack: {
        // A second stream of another rate and channel count joined on, its
        // frame numbers continuing the first's.
        const std::vector<int32_t> second = FlacRowSignal(dir, 48000, 1, 16, 1.0, "second");
        const std::string w2 = dir + "/second.wav";
        const std::string f2 = dir + "/second.flac";
        if (second.empty() || !WriteExtensibleWave(w2, 48000, 1, 16, second) ||
            !RunTool({"flac", "-s", "-f", "-5", "-o", f2, w2}))
            return fail("cannot make the second stream");
        const std::vector<FlacRowFrame> mine = SplitFlacFrames(b, audio);
        const std::string b2 = FlacRowRead(f2);
        size_t audio2 = 0;
        // Called only for the audio offset; the second stream's metadata is left out, so just its
        // frame headers announce the new format.
        FlacRowBlocks(b2, &audio2);
        // Six seconds in blocks of 4096 make 65 frames, numbered 0 to 64, so the second stream
        // starts at 65.
        uint64_t number = mine.size();
        for (const FlacRowFrame& fr : SplitFlacFrames(b2, audio2))
            altered += FlacRowRenumber(b2, fr, number++, false);
        if (row.alter == A::kChangeBack)
            for (const FlacRowFrame& fr : mine)
                altered += FlacRowRenumber(b, fr, number++, false);
        // The text is fixed: it holds only while both change rows stay at 44100 Hz, stereo, 16
        // bits and 6 seconds, and the second stream at its format above.
        f.notice = "The file changes from 44100 Hz, 2 channels, 16 bits to 48000 Hz, 1 channel, 16 bits at 0:06.000. "
                   "Only the part before it was opened.";
        break;
    }
    default:
        break;
    }
    // Without an alteration, test and reference stay the same file. Otherwise the reference is
    // left as encoded, so `flac -d` can still supply the expected samples.
    if (altered != b) {
        f.test = dir + "/altered.flac";
        FlacRowWrite(f.test, altered);
    }
    f.ok = true;
    return f;
}

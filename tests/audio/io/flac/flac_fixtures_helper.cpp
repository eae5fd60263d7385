/*
 * Makes FLAC test input in two ways and supplies the values a decoder should return for it.
 * MakeReferenceFlac and DecodeWithFlacTool run sox and flac as outside programs and return an
 * empty result if a run fails. The other way builds a stream bit by bit in a FlacBitWriter:
 * FlacFileHead first, then for each frame the header, its contents and the footer. That order
 * matters because the header marks the frame's start, from which both checksums are taken.
 */
#include "audio/io/flac/flac_fixtures_helper.h"

#include "audio/io/reference_tools_helper.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

std::string MakeReferenceFlac(const std::string& folder, const std::string& name, const FlacReferenceSpec& spec)
{
    const std::string wave = folder + "/" + name + ".wav";
    const std::string flac = folder + "/" + name + ".flac";
    // -R: the same noise on every run.
    const int made = spec.madeBits ? spec.madeBits : spec.bits;
    // With madeBits set, sox first makes the sound at that depth and a second run converts it to
    // spec.bits. Otherwise both names are the same file, which is why only the madeBits branch
    // removes first.
    const std::string first = spec.madeBits ? folder + "/" + name + ".made.wav" : wave;
    std::vector<std::string> sox = {"sox", "-R", "-V1", "-n", "-r", std::to_string(spec.rate), "-c",
                                    std::to_string(spec.channels), "-b", std::to_string(made), first, "synth",
                                    std::to_string(spec.seconds)};
    sox.insert(sox.end(), spec.synth.begin(), spec.synth.end());
    if (!RunReferenceTool(sox))
        return {};
    if (spec.madeBits) {
        if (!RunReferenceTool({"sox", "-R", "-V1", first, "-b", std::to_string(spec.bits), wave}))
            return {};
        std::remove(first.c_str());
    }
    // Large blocks at the usual rates lie outside the streamable subset.
    std::vector<std::string> enc = {"flac", "-s", "-f", "--lax", "--channel-map=none",
                                    "-" + std::to_string(spec.level)};
    if (spec.blockSize > 0)
        enc.push_back("--blocksize=" + std::to_string(spec.blockSize));
    enc.insert(enc.end(), {"-o", flac, wave});
    if (!RunReferenceTool(enc))
        return {};
    std::remove(wave.c_str());
    return flac;
}

std::vector<int32_t> DecodeWithFlacTool(const std::string& path, int bits)
{
    const std::string raw = path + ".raw";
    if (!RunReferenceTool({"flac", "-d", "-s", "-f", "--force-raw-format", "--endian=little", "--sign=signed",
                           "-o", raw, path}))
        return {};
    std::ifstream in(raw, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(raw.c_str());
    // Samples take whole bytes, so 12 bits need 2 and 20 bits need 3.
    const size_t width = size_t((bits + 7) / 8);
    std::vector<int32_t> out(bytes.size() / width);
    for (size_t i = 0; i < out.size(); ++i) {
        uint32_t v = 0;
        for (size_t b = 0; b < width; ++b)
            v |= uint32_t(uint8_t(bytes[i * width + b])) << (8 * b);
        // Moves the sample's sign bit to bit 31 and back, which fills the upper bits with it: at
        // 16 bits 0xFFFE becomes 0xFFFE0000, then -2.
        const int shift = 32 - bits;
        out[i] = int32_t(v << shift) >> shift;
    }
    return out;
}

float FlacSampleToFloat(int32_t v, int bits)
{
    if (bits == 8)
        return float(double(v) / 127.0);
    if (bits == 16)
        return float(double(v) / 32767.0);
    // The inner float rounds to 24 significant bits before the division, so 2147483647 counts as
    // 2147483648.
    if (bits == 32)
        return float(double(float(v)) / 2147483647.0);
    // 24-bit samples are scaled up to 32 bits first: 0x7FFFFF becomes 0x7FFFFF00. The shift is
    // done unsigned because v may be negative.
    return float(double(float(int32_t(uint32_t(v) << 8))) / 2147483647.0);
}

float FlacDepthSampleToFloat(int64_t v, int bits)
{
    // Odd depths are moved to the top of the next container: a 12-bit 2047 becomes 2047 × 16 =
    // 32752 of 32767.
    const int container = bits <= 8 ? 8 : bits <= 16 ? 16 : bits <= 24 ? 24 : 32;
    return FlacSampleToFloat(int32_t(uint32_t(uint64_t(v) << (container - bits))), container);
}

void FlacBitWriter::Put(uint64_t value, int bits)
{
    // Highest bit first: Put(5, 3) on an empty writer leaves the byte 0xA0.
    for (int i = bits - 1; i >= 0; --i) {
        if (used_ == 0)
            bytes_.push_back(0);
        if (value >> i & 1)
            bytes_.back() = char(uint8_t(bytes_.back()) | (0x80 >> used_));
        used_ = (used_ + 1) % 8;
    }
}

void FlacBitWriter::PutUnary(uint32_t zeros)
{
    for (uint32_t i = 0; i < zeros; ++i)
        Put(0, 1);
    Put(1, 1);
}

void FlacBitWriter::PutRice(int32_t value, int parameter)
{
    // Folds signs into the lowest bit: 0, -1, 1, -2 become 0, 1, 2, 3. Adding 1 before negating
    // keeps the smallest int32_t from overflowing. With parameter 1, -3 folds to 5 and is written
    // as 001 and then 1.
    const uint32_t u = value >= 0 ? uint32_t(value) << 1 : ((uint32_t(-(value + 1))) << 1) | 1;
    PutUnary(u >> parameter);
    Put(u & ((1u << parameter) - 1), parameter);
}

void FlacBitWriter::Align()
{
    // The open byte was added as 0, so its unused bits are already zero padding.
    used_ = 0;
}

void FlacBitWriter::Bytes(const std::string& bytes)
{
    Align();
    bytes_ += bytes;
}

std::string FlacFileHead(const FlacTestInfo& info, bool last)
{
    FlacBitWriter w;
    w.Bytes("fLaC");
    w.Put(last ? 1 : 0, 1);
    w.Put(0, 7);
    // The block's length in bytes; the fields below add up to 272 bits, which is 34.
    w.Put(34, 24);
    w.Put(info.blockSize, 16);
    w.Put(info.blockSize, 16);
    // Zero frame sizes, and the zero MD5 sum at the end, mean "unknown" in FLAC.
    w.Put(0, 24);
    w.Put(0, 24);
    w.Put(info.rate, 20);
    w.Put(uint32_t(info.channels - 1), 3);
    w.Put(uint32_t(info.bits - 1), 5);
    w.Put(info.total, 36);
    w.Put(0, 64);
    w.Put(0, 64);
    return w.Data();
}

void PutFlacFrameHeader(FlacBitWriter& w, uint32_t blockSize, uint32_t channelCode, uint32_t number,
                        uint32_t bitsCode)
{
    // Size minus one is stored, so 256 still fits in 8 bits as 255.
    const bool wide = blockSize > 256;
    w.MarkFrame();
    w.Put(0xFFF8, 16);
    w.Put(wide ? 7 : 6, 4); // block size - 1 in 8 or 16 bits after the number
    w.Put(0, 4); // STREAMINFO's rate
    w.Put(channelCode, 4);
    w.Put(bitsCode, 3);
    w.Put(0, 1);
    PutFlacCodedNumber(w, number);
    w.Put(blockSize - 1, wide ? 16 : 8);
    // The checksum is computed before Put adds its byte, so it covers the header up to here and
    // not itself.
    w.Put(TestCrc8(w.Data(), w.FrameStart(), w.Data().size()), 8);
}

void PutFlacCodedNumber(FlacBitWriter& w, uint64_t number)
{
    if (number < 0x80) {
        w.Put(number, 8);
        return;
    }
    // n bytes carry 5n + 1 bits (7 bytes: 36).
    int n = 2;
    while (n < 7 && number >= (uint64_t(1) << (5 * n + 1)))
        ++n;
    // For 128, n is 2: the first byte is 110 and then 00010, 0xC2, and the second is 0x80.
    const int firstBits = n == 7 ? 0 : 7 - n;
    w.Put(((1u << n) - 1) << 1, n + 1); // n ones and a zero
    w.Put(number >> (6 * (n - 1)), firstBits);
    for (int i = n - 2; i >= 0; --i) {
        w.Put(2, 2);
        w.Put(number >> (6 * i) & 0x3F, 6);
    }
}

void PutFlacFrameFooter(FlacBitWriter& w)
{
    // The frame must end on a whole byte before the checksum, which also covers the padding and
    // the header's own checksum.
    w.Align();
    w.Put(TestCrc16(w.Data(), w.FrameStart(), w.Data().size()), 16);
}

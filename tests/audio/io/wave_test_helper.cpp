/*
 * Gives the wave tests a temporary folder that removes itself and builders that put wave files
 * together in memory. The builders nest: Put16 and Put32 append little-endian numbers, Chunk wraps
 * a body, and Riff wraps the joined chunks, so a test can leave out, reorder or damage a part.
 */
#include "audio/io/wave_test_helper.h"

#include <fcntl.h>
#include <ftw.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>

namespace {

int RemoveEntry(const char* path, const struct stat*, int, struct FTW*)
{
    return remove(path);
}

} // namespace

IoTestFolder::IoTestFolder()
{
    // An unset and an empty TMPDIR both fall back to /tmp.
    const char* base = getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/klangor-io-XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back(0);
    // mkdtemp writes the real name over the X characters, so it needs a writable, terminated
    // buffer. If it fails, path_ stays empty and the destructor removes nothing.
    if (mkdtemp(buf.data()))
        path_ = buf.data();
}

IoTestFolder::~IoTestFolder()
{
    // FTW_DEPTH visits the contents before their folder, as remove fails on a folder that isn't
    // empty. FTW_PHYS keeps the walk from following links out of the tree.
    if (!path_.empty())
        nftw(path_.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}

std::string IoTestFolder::Write(const std::string& name, const std::string& bytes) const
{
    std::string path = File(name);
    FILE* f = fopen(path.c_str(), "wb");
    if (f) {
        fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
    }
    return path;
}

void Put16(std::string& s, uint32_t v)
{
    s.push_back(char(v & 0xFF));
    s.push_back(char((v >> 8) & 0xFF));
}

void Put32(std::string& s, uint32_t v)
{
    Put16(s, v & 0xFFFF);
    Put16(s, v >> 16);
}

std::string ChunkHeader(const char id[4], uint32_t size)
{
    std::string s(id, 4);
    Put32(s, size);
    return s;
}

std::string Chunk(const char id[4], const std::string& body)
{
    std::string s = ChunkHeader(id, uint32_t(body.size())) + body;
    // The pad byte comes after the size was taken, so the header still states the odd length.
    if (body.size() & 1)
        s.push_back(0);
    return s;
}

std::string FmtBody(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits)
{
    std::string s;
    // Bits are rounded up to whole bytes: 12 bits in two channels give 4 bytes a frame.
    uint32_t align = channels * ((bits + 7) / 8);
    Put16(s, tag);
    Put16(s, channels);
    Put32(s, rate);
    Put32(s, rate * align);
    Put16(s, align);
    Put16(s, bits);
    Put16(s, 0);
    return s;
}

std::string ExtensibleFmtBody(uint16_t subTag, uint16_t channels, uint32_t rate, uint16_t bits)
{
    std::string s = FmtBody(0xFFFE, channels, rate, bits);
    // Drops the zero extension size that FmtBody ends with, so that 22 can take its place: 2 + 4 +
    // 16 bytes follow, 40 in all.
    s.resize(16);
    Put16(s, 22);
    Put16(s, bits);
    Put32(s, 0);
    Put16(s, subTag);
    // The length is passed explicitly because the bytes contain zeros, which would end a plain C
    // string.
    s += std::string("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14);
    return s;
}

std::string Riff(const std::string& chunks)
{
    std::string s = "RIFF";
    // The extra 4 bytes are the "WAVE" that follows the size.
    Put32(s, uint32_t(chunks.size() + 4));
    return s + "WAVE" + chunks;
}

std::string SimpleWave(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits, const std::string& data)
{
    return Riff(Chunk("fmt ", FmtBody(tag, channels, rate, bits)) + Chunk("data", data));
}

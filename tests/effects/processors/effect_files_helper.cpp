/*
 * Builds SDF files as byte strings, moves them between disk and the reader or writer, and
 * generates test signals. The sdf functions nest: numbers become little-endian bytes, Chunk puts a
 * head before them, and containers, entries and whole files are joined from finished chunks. The
 * fixture creates a fresh folder before each test and deletes it afterwards, and Put, Bytes, Read
 * and Write work on names inside it. Noise and Sine supply input samples, and ReadFrames pulls a
 * stream's output into one vector.
 */
#include "effect_files_helper.h"

#include "core/files/buffered_file.h"
#include "core/files/file_handle.h"
#include "core/files/sdf_reader.h"
#include "core/files/sdf_writer.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>

namespace sdf {

namespace {

// Emits the lowest byte first by shifting, whatever the host's byte order: 0x1234 in 2 bytes gives
// 34 12. Higher bytes that don't fit are dropped.
std::string LittleEndian(uint64_t v, int bytes)
{
    std::string s;
    for (int i = 0; i < bytes; ++i)
        s.push_back(char(uint8_t(v >> (8 * i))));
    return s;
}

} // namespace

std::string U16(uint16_t v)
{
    return LittleEndian(v, 2);
}

std::string U32(uint32_t v)
{
    return LittleEndian(v, 4);
}

std::string U64(uint64_t v)
{
    return LittleEndian(v, 8);
}

std::string F32(float v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    return U32(bits);
}

std::string Chunk(uint16_t id, uint16_t type, const std::string& data)
{
    // The length counts the data alone, not the 12 bytes of head before it, so a UInt32 chunk
    // takes 16 bytes in all with a length of 4.
    return U16(id) + U16(type) + U64(data.size()) + data;
}

std::string Container(uint16_t id, const std::string& children)
{
    return Chunk(id, 0, children);
}

std::string Byte(uint16_t id, uint8_t v)
{
    return Chunk(id, 1, std::string(1, char(v)));
}

std::string UInt32(uint16_t id, uint32_t v)
{
    return Chunk(id, 2, U32(v));
}

std::string Float(uint16_t id, float v)
{
    return Chunk(id, 4, F32(v));
}

std::string Raw(uint16_t id, const std::string& bytes)
{
    // The data may have any length, which lets tests store values shorter than a reader expects.
    return Chunk(id, 7, bytes);
}

std::string Header(uint8_t bypass, uint32_t value)
{
    return Container(4096, Byte(8192, bypass) + UInt32(12288, value));
}

std::string Entry(uint32_t type, const std::string& children)
{
    // The type and the container are siblings. Ids count per level: 8192 is the type here but the
    // bypass byte inside Header, and the header container reuses 4096 one level down.
    return UInt32(8192, type) + Container(4096, children);
}

std::string File(const std::string& root_children, uint32_t type, uint16_t flags)
{
    return "lsdf" + U16(1) + U32(type) + U16(flags) + Container(0, root_children) + "lsdf";
}

} // namespace sdf

void EffectFiles::SetUp()
{
    // mkdtemp replaces the X characters in place, so the pattern has to be a writable array.
    char pattern[] = "/tmp/klangor-effects-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    // Points the settings store into the temporary folder, so tests don't touch the user's own
    // settings and TearDown removes what they stored.
    setenv("XDG_CONFIG_HOME", (folder_ + "/config").c_str(), 1);
}

void EffectFiles::TearDown()
{
    std::string command = "rm -rf '" + folder_ + "'";
    ASSERT_EQ(system(command.c_str()), 0);
}

void EffectFiles::Put(const std::string& name, const std::string& bytes)
{
    std::ofstream out(Path(name), std::ios::binary);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

std::string EffectFiles::Bytes(const std::string& name) const
{
    std::ifstream in(Path(name), std::ios::binary);
    // Stream buffer iterators keep every byte, including whitespace. A file that can't be opened
    // gives an empty string.
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void EffectFiles::Read(const std::string& name,
                       const std::function<void(LSDFReader&, LSDFChunkIterator&)>& body)
{
    // The handle, the buffer and the reader build on each other and stay alive until body returns,
    // so body must not keep references to them. A failed assertion leaves this function before
    // body runs, but the calling test goes on.
    LFileHandle file(open(Path(name).c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_TRUE(file.IsOpen());
    LBufferedFile buffered(file.Descriptor());
    LSDFReader r;
    ASSERT_TRUE(r.Open(&buffered, kSDFTypeEffectChain));
    LSDFChunkIterator it;
    ASSERT_TRUE(r.BeginRoot(&it));
    body(r, it);
}

void EffectFiles::Write(const std::string& name, const std::function<void(LSDFWriter&)>& body)
{
    LFileHandle file(open(Path(name).c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    ASSERT_TRUE(file.IsOpen());
    LSDFWriter w;
    ASSERT_TRUE(w.Open(&file, kSDFTypeEffectChain, kSDFFlagsDefault));
    body(w);
    ASSERT_TRUE(w.Usable());
    ASSERT_TRUE(w.Close());
}

std::vector<float> Noise(size_t samples, uint32_t seed)
{
    // A fixed seed repeats the same signal on each run. samples counts single values, so callers
    // multiply frames by channels.
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> d(-1.0f, 1.0f);
    std::vector<float> v(samples);
    for (float& x : v)
        x = d(rng);
    return v;
}

std::vector<float> Sine(double hz, double rate, size_t frames, float amplitude)
{
    std::vector<float> v(frames);
    for (size_t i = 0; i < frames; ++i)
        v[i] = amplitude * float(std::sin(2.0 * M_PI * hz * double(i) / rate));
    return v;
}

std::vector<float> ReadFrames(LSoundSourceBase& s, LSoundTime frames, LSoundTime piece)
{
    std::vector<float> out(size_t(frames) * s.GetChannels());
    for (LSoundTime at = 0; at < frames; at += piece) {
        // The last piece may be shorter: 121 frames in pieces of 7 end with a read of 2.
        const LSoundTime n = std::min(piece, frames - at);
        s.Read(out.data() + at * s.GetChannels(), n);
    }
    return out;
}

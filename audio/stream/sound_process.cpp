/*
 * Gives effects their common behaviour: a default name, parameter descriptions and storage of the
 * base fields bypass and value. WriteHeader nests what the base WriteSettings writes in a
 * container; ReadLevel finds that container again and passes other chunks to the effect's
 * callback. The ReadChunkValue overloads decode chunks through ReadLittleEndian and
 * ReadChunkPrefix, and leave the output untouched when the data is too short.
 */
#include "audio/stream/sound_process.h"

#include "core/files/sdf_reader.h"
#include "core/files/sdf_writer.h"

#include <algorithm>
#include <cstdio>
#include <vector>

void LSoundProcess::GetName(char* text, size_t size) const
{
    if (text && size > 0)
        std::snprintf(text, size, "%s", "Unnamed Effect");
}

std::string SoundProcessName(const LSoundProcess* process)
{
    if (!process)
        return std::string();
    // The buffer grows through 260, 1040, 4160 and so on; the seventh size, 1064960, passes this
    // limit and ends the loop even if the name still fills it.
    constexpr size_t kLongest = size_t(1) << 20;
    std::vector<char> name(260);
    for (;;) {
        // A GetName that writes nothing then yields an empty name, not leftovers from the previous
        // pass, which resize keeps.
        std::fill(name.begin(), name.end(), 0);
        process->GetName(name.data(), name.size());
        const size_t n = strnlen(name.data(), name.size());
        // With 260 bytes a length of 255 is accepted, while 256 may be a cut name and leads to
        // another try. The min matters at the limit, where a buffer without a terminator gives n
        // equal to its size.
        if (n + 4 < name.size() || name.size() >= kLongest)
            return std::string(name.data(), std::min(n, name.size() - 1));
        name.resize(name.size() * 4);
    }
}

bool LSoundProcessParamInfo::Fill(int32_t k, uint32_t bytes, const char* n, const char* u)
{
    // Leaves before any field is written, and the false makes the setters skip their range too, so
    // the whole description survives.
    if (k == kUntouched)
        return false;
    kind = k;
    size = bytes;
    std::snprintf(name, sizeof name, "%s", n ? n : "");
    std::snprintf(unit, sizeof unit, "%s", u ? u : "");
    // Put clears all eight bytes, so nothing of an earlier current value remains in any width.
    current.Put<int64_t>(0);
    return true;
}

void LSoundProcessParamInfo::Set(int32_t k, int32_t lo, int32_t hi, const char* n, const char* u)
{
    if (!Fill(k, 4, n, u))
        return;
    minimum.Put(lo);
    maximum.Put(hi);
}

void LSoundProcessParamInfo::SetByte(int32_t k, const void* lo, const void* hi, const char* n, const char* u)
{
    if (!Fill(k, 1, n, u))
        return;
    // A null bound is stored as 0.
    minimum.Put(lo ? *static_cast<const uint8_t*>(lo) : uint8_t(0));
    maximum.Put(hi ? *static_cast<const uint8_t*>(hi) : uint8_t(0));
}

void LSoundProcessParamInfo::Set64(int32_t k, int64_t lo, int64_t hi, const char* n, const char* u)
{
    if (!Fill(k, 8, n, u))
        return;
    minimum.Put(lo);
    maximum.Put(hi);
}

void LSoundProcessParamInfo::SetReal(int32_t k, double lo, double hi, const char* n, const char* u)
{
    if (!Fill(k, 8, n, u))
        return;
    minimum.Put(lo);
    maximum.Put(hi);
}

void LSoundProcess::WriteSettings(LSDFWriter& writer) const
{
    writer.WriteByte(kProcessBypassChunk, bypass);
    writer.WriteUInt32(kProcessValueChunk, value);
}

void LSoundProcess::WriteHeader(LSDFWriter& writer) const
{
    writer.BeginContainer(kProcessBaseChunk);
    // The qualified call avoids virtual dispatch: a WriteSettings override that calls WriteHeader
    // would otherwise recurse without end.
    LSoundProcess::WriteSettings(writer);
    writer.EndContainer(kProcessBaseChunk);
}

void LSoundProcess::ReadSettings(LSDFReader& reader, const LSDFChunk& level)
{
    LSDFChunkIterator it;
    if (!reader.BeginChildren(&it, level))
        return;
    do {
        const LSDFChunk& c = it.Current();
        if (c.id == kProcessValueChunk) {
            // Reading into a local keeps the present value when the read fails.
            uint32_t v = 0;
            if (reader.ReadUInt32(c, &v))
                value = v;
        } else if (c.id == kProcessBypassChunk) {
            uint8_t b = 0;
            if (reader.ReadUInt8(c, &b))
                bypass = b != 0 ? 1 : 0;
        }
    } while (it.Next());
}

void LSoundProcess::ReadLevel(LSDFReader& reader, const LSDFChunk& level,
                              const std::function<bool(const LSDFChunk&)>& own)
{
    LSDFChunkIterator it;
    if (!reader.BeginChildren(&it, level))
        return;
    do {
        const LSDFChunk& c = it.Current();
        // Both id and type must match; a chunk with id 4096 that is not a container goes to own.
        if (c.id == kProcessBaseChunk && c.type == kSDFContainer)
            LSoundProcess::ReadSettings(reader, c);
        else
            own(c);
    } while (it.Next());
}

namespace {

template <typename T> bool ReadLittleEndian(LSDFReader& reader, const LSDFChunk& chunk, T* out)
{
    uint8_t b[sizeof(T)];
    if (ReadChunkPrefix(reader, chunk, b, sizeof b) != sizeof b)
        return false;
    uint64_t v = 0;
    // Starts at the last byte, the most significant one: 01 02 00 00 gives 0x0201, or 513,
    // whatever the host's byte order.
    for (size_t i = sizeof b; i-- > 0;)
        v = (v << 8) | b[i];
    *out = static_cast<T>(v);
    return true;
}

} // namespace

bool ReadChunkValue(LSDFReader& reader, const LSDFChunk& chunk, uint8_t* out)
{
    return ReadLittleEndian(reader, chunk, out);
}

bool ReadChunkValue(LSDFReader& reader, const LSDFChunk& chunk, uint32_t* out)
{
    return ReadLittleEndian(reader, chunk, out);
}

bool ReadChunkValue(LSDFReader& reader, const LSDFChunk& chunk, uint64_t* out)
{
    return ReadLittleEndian(reader, chunk, out);
}

bool ReadChunkValue(LSDFReader& reader, const LSDFChunk& chunk, float* out)
{
    uint32_t bits;
    if (!ReadLittleEndian(reader, chunk, &bits))
        return false;
    // Copies the bit pattern; a cast would convert the integer's numeric value instead.
    std::memcpy(out, &bits, sizeof bits);
    return true;
}

uint64_t ReadChunkPrefix(LSDFReader& reader, const LSDFChunk& chunk, void* out, uint64_t size)
{
    // A 2-byte chunk asked for 4 bytes gives 2, which ReadLittleEndian rejects as too short.
    const uint64_t n = std::min(chunk.length, size);
    if (size <= LSDFReader::kFixedRecordSize) {
        // Reads the head and steps over the rest without holding the whole chunk.
        unsigned char record[LSDFReader::kFixedRecordSize];
        if (!reader.ReadFixedRecord(chunk, record))
            return 0;
        if (n > 0)
            std::memcpy(out, record, n);
        return n;
    }
    std::vector<uint8_t> data;
    if (!reader.ReadData(chunk, &data))
        return 0;
    if (n > 0)
        std::memcpy(out, data.data(), n);
    return n;
}

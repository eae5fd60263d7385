#include "audio/stream/sound_process.h"

#include "core/files/sdf_reader.h"
#include "core/files/sdf_writer.h"

#include <cstdio>

void LSoundProcess::GetName(char* text, size_t size) const
{
    if (text && size > 0)
        std::snprintf(text, size, "%s", "Unnamed Effect");
}

void LSoundProcessParamInfo::Set(int32_t k, int32_t lo, int32_t hi, const char* n, const char* u)
{
    kind = k;
    minimum = lo;
    maximum = hi;
    std::snprintf(name, sizeof name, "%s", n ? n : "");
    std::snprintf(unit, sizeof unit, "%s", u ? u : "");
}

void LSoundProcess::WriteSettings(LSDFWriter& writer) const
{
    writer.WriteByte(kProcessBypassChunk, bypass);
    writer.WriteUInt32(kProcessValueChunk, value);
}

void LSoundProcess::ReadSettings(LSDFReader& reader, const LSDFChunk& level)
{
    LSDFChunkIterator it;
    if (!reader.BeginChildren(&it, level))
        return;
    do {
        const LSDFChunk& c = it.Current();
        if (c.id == kProcessValueChunk) {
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

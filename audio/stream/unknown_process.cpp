#include "audio/stream/unknown_process.h"

#include "core/files/sdf_reader.h"
#include "core/files/sdf_writer.h"

#include <cstdio>

void UnknownProcess::CreateStream(LSoundSource& out, const LSoundSource& input)
{
    out = input.IsEmpty() ? LSoundSource() : input;
}

void UnknownProcess::GetName(char* text, size_t size) const
{
    if (text && size > 0)
        std::snprintf(text, size, "%s", "Unknown");
}

LSoundProcess* UnknownProcess::Clone() const
{
    auto* copy = new UnknownProcess(type_id_);
    copy->chunks_ = chunks_;
    copy->bypass = bypass;
    copy->value = value;
    return copy;
}

void UnknownProcess::WriteSettings(LSDFWriter& writer) const
{
    for (const LSDFUnknownChunk& chunk : chunks_)
        writer.WriteDeferredChunk(chunk);
}

void UnknownProcess::ReadSettings(LSDFReader& reader, const LSDFChunk& level)
{
    LSDFChunkIterator it;
    if (!reader.BeginChildren(&it, level))
        return;
    do {
        if (!reader.Keep(it, &chunks_))
            return;
        // Written back where the writer stands, not sorted among a container's kept chunks.
        chunks_.back().order = -1;
    } while (it.Next());
}

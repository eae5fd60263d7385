#pragma once

// Stands in for a chain entry whose effect type this version does not know:
// keeps the type id and every chunk as read, passes the audio through, and
// writes the chunks back unchanged, so the chain survives a round trip.

#include "audio/stream/sound_process.h"
#include "core/files/sdf_types.h"

#include <cstdint>

class UnknownProcess : public LSoundProcess
{
public:
    explicit UnknownProcess(uint32_t type_id) : type_id_(type_id) {}

    void CreateStream(LSoundSource& out, const LSoundSource& input) override;
    void GetName(char* text, size_t size) const override;
    int32_t GetTypeId() const override { return int32_t(type_id_); }
    // A deep copy: it keeps its chunks when this object is gone.
    LSoundProcess* Clone() const override;
    // Kept chunks without data are not written.
    void WriteSettings(LSDFWriter& writer) const override;
    // Appends every chunk of the container `level`, in order.
    void ReadSettings(LSDFReader& reader, const LSDFChunk& level) override;

    uint32_t TypeId() const { return type_id_; }
    const LSDFKeptChunks& Chunks() const { return chunks_; }

protected:
    // For the clones of derived entries.
    void CopyChunksTo(UnknownProcess& copy) const { copy.chunks_ = chunks_; }

private:
    uint32_t type_id_;
    LSDFKeptChunks chunks_;
};

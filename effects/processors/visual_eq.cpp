/*
 * Keeps a frequency-sorted list of equaliser points and turns it into a filter only when a stream
 * is asked for. AddPoint is the one way a single point enters the list, from the constructor and
 * from stored settings alike, so its ordering and limits hold for both. CreateStream samples the
 * list into a temporary frequency response at the input's rate and lets that build the output.
 * WriteSettings and ReadSettings share the chunk ids below.
 */
#include "effects/processors/visual_eq.h"

#include "core/files/sdf_reader.h"
#include "core/files/sdf_writer.h"
#include "effects/processors/chunk_values.h"
#include "effects/processors/frequency_response.h"

#include <algorithm>
#include <cmath>

namespace {

// Stored in saved settings: changing a value makes existing data unreadable here.
enum : uint16_t
{
    kPointChunk = 8192,
    kFrequencyChunk = 4097,
    kGainChunk = 4098,
    kLogScaleChunk = 4099,
    kPresetContainer = 4102,
    kPresetChunk = 4103,
};

constexpr size_t kGrowBy = 128;

} // namespace

VisualEQProcess::VisualEQProcess()
{
    points_.reserve(kGrowBy);
    AddPoint(10.0f, 0.0f);
    AddPoint(20000.0f, 0.0f);
}

void VisualEQProcess::AddPoint(float frequency, float gain)
{
    if (points_.size() >= kMaxPoints)
        return;
    // NaN compares false with everything, so storing one would break the sorted order the search
    // below relies on.
    if (std::isnan(frequency))
        frequency = 0.0f;
    // NaN is tested first because clamp would pass it through; a gain of 35 is stored as 20.
    gain = std::isnan(gain) ? 0.0f : std::clamp(gain, kMinGainDb, kMaxGainDb);
    if (points_.size() == points_.capacity())
        points_.reserve(points_.size() + kGrowBy);
    const auto at = std::upper_bound(points_.begin(), points_.end(), frequency,
                                     [](float f, const LEQPoint& p) { return f < p.frequency; });
    points_.insert(at, LEQPoint{frequency, gain});
}

void VisualEQProcess::FillResponse(double* gains, double rate) const
{
    FillPointResponse(points_.data(), points_.size(), gains, rate);
}

void VisualEQProcess::CreateStream(LSoundSource& out, const LSoundSource& input)
{
    if (points_.empty()) {
        out = input;
        return;
    }
    // An empty input or a rate of 0 still gets a usable curve, computed for 44100 Hz.
    const double rate = !input.IsEmpty() && input->GetRate() > 0 ? double(input->GetRate()) : 44100.0;
    LFrequencyResponseProcess response;
    FillResponse(response.gains.data(), rate);
    response.CreateStream(out, input);
}

void VisualEQProcess::GetName(char* text, size_t size) const
{
    CopyEffectName(text, size, "Visual EQ");
}

LSoundProcess* VisualEQProcess::Clone() const
{
    auto* copy = new VisualEQProcess;
    // Assignment replaces the two points the constructor put in.
    copy->points_ = points_;
    return copy;
}

void VisualEQProcess::WriteSettings(LSDFWriter& writer) const
{
    WriteHeader(writer);
    if (preset != kNoPreset) {
        writer.BeginContainer(kPresetContainer);
        writer.WriteUInt32(kPresetChunk, preset);
        writer.EndContainer(kPresetContainer);
    }
    writer.WriteByte(kLogScaleChunk, log_scale);
    for (const LEQPoint& p : points_) {
        writer.BeginContainer(kPointChunk);
        writer.WriteFloat(kFrequencyChunk, p.frequency);
        writer.WriteFloat(kGainChunk, p.gain);
        writer.EndContainer(kPointChunk);
    }
}

void VisualEQProcess::ReadSettings(LSDFReader& reader, const LSDFChunk& level)
{
    // Drops the constructor's points too, so a level without point chunks leaves the list empty.
    // The axis and preset keep their present values when their chunks are absent.
    points_.clear();
    ReadLevel(reader, level, [this, &reader](const LSDFChunk& c) {
        LSDFChunkIterator it;
        if (c.id == kLogScaleChunk && c.type != kSDFContainer) {
            uint8_t v = 0;
            if (ReadChunkValue(reader, c, &v))
                log_scale = v != 0 ? 1 : 0;
            return true;
        }
        if (c.type != kSDFContainer)
            return false;
        if (c.id == kPresetContainer) {
            if (reader.BeginChildren(&it, c)) {
                do {
                    if (it.Current().id == kPresetChunk)
                        ReadChunkValue(reader, it.Current(), &preset);
                } while (it.Next());
            }
            return true;
        }
        if (c.id != kPointChunk)
            return false;
        // A missing child leaves its zero: a point holding only a gain of -6 becomes (0 Hz, -6
        // dB). If a child is repeated, the last one counts.
        float f = 0.0f;
        float g = 0.0f;
        if (reader.BeginChildren(&it, c)) {
            do {
                if (it.Current().id == kFrequencyChunk)
                    f = ChunkFloatOrZero(reader, it.Current());
                else if (it.Current().id == kGainChunk)
                    g = ChunkFloatOrZero(reader, it.Current());
            } while (it.Next());
        }
        AddPoint(f, g);
        return true;
    });
}

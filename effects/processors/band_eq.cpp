/*
 * Turns a list of equaliser bands into a gain curve for a frequency-response filter, and saves and
 * loads the list as nested chunks. The shared base class does the work; the two effects built on
 * it add a name, a container id and a copy. Changing the number of bands puts every band back on a
 * default frequency, so the count has to be settled before frequencies are set. A stream takes its
 * curve from the bands as they stand when it is made, so later edits need a new stream.
 */
#include "effects/processors/band_eq.h"

#include "core/files/sdf_reader.h"
#include "core/files/sdf_writer.h"
#include "effects/framework/equaliser/band_frequencies.h"
#include "effects/processors/eq_curve.h"
#include "effects/processors/frequency_response.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// These ids are stored in saved settings: a changed number would no longer match the chunks
// already written.
enum : uint16_t
{
    kBandChunk = 2457,
    kFrequencyChunk = 4097,
    kGainChunk = 4098,
    kQChunk = 4099,
    kPresetContainer = 4102,
    kPresetChunk = 4103,
};

constexpr float kDefaultQ = 5.0f;

} // namespace

BandEQProcess::BandEQProcess() : bands_(kMaxBands)
{
    RespaceBands();
}

EQBand* BandEQProcess::GetBand(int32_t index)
{
    return index >= 0 && index < GetBandCount() ? &bands_[static_cast<size_t>(index)] : nullptr;
}

const EQBand* BandEQProcess::GetBand(int32_t index) const
{
    return index >= 0 && index < GetBandCount() ? &bands_[static_cast<size_t>(index)] : nullptr;
}

// The 0 Hz given to new bands is a placeholder that RespaceBands overwrites, together with any
// frequency set by hand. With 18 bands a request for 5 adds 2, and a negative request adds none.
void BandEQProcess::AddBands(int32_t n)
{
    const int32_t add = std::clamp(n, 0, std::max(0, kMaxBands - GetBandCount()));
    bands_.resize(bands_.size() + static_cast<size_t>(add), EQBand{0, 0, kDefaultQ});
    RespaceBands();
}

// Bands go from the end of the list; the ones that stay keep their gain and Q but move to new
// frequencies.
void BandEQProcess::RemoveBands(int32_t n)
{
    const int32_t remove = std::clamp(n, 0, GetBandCount());
    bands_.resize(bands_.size() - static_cast<size_t>(remove));
    RespaceBands();
}

void BandEQProcess::RespaceBands()
{
    const std::vector<int32_t> f = MakeDefaultBandFrequencies(GetBandCount());
    for (size_t i = 0; i < bands_.size(); ++i)
        bands_[i].frequency = f[i];
}

// The caller provides room for kResponseBins doubles. Because the bands add up in dB, overlapping
// ones multiply as amplitudes: two of +6 dB at the same bin give +12 dB.
void BandEQProcess::FillResponse(double* gains, double rate) const
{
    std::fill(gains, gains + kResponseBins, 0.0);
    for (const EQBand& b : bands_)
        AddGaussianBand(gains, b.gain, b.frequency, b.q, rate);
    // From dB to percent of amplitude: 0 dB gives 100, +20 dB gives 1000 and -20 dB gives 10. This
    // has to wait until all bands are summed.
    for (int k = 0; k < kResponseBins; ++k)
        gains[k] = 100.0 * std::pow(10.0, gains[k] / 20.0);
}

void BandEQProcess::CreateStream(LSoundSource& out, const LSoundSource& input)
{
    LFrequencyResponseProcess response;
    // An empty input has no rate to ask for, so 44100 stands in for it.
    FillResponse(response.gains.data(), input.IsEmpty() ? 44100.0 : double(input->GetRate()));
    response.CreateStream(out, input);
}

void BandEQProcess::WriteBands(LSDFWriter& writer) const
{
    WriteHeader(writer);
    if (preset != kNoPreset) {
        writer.BeginContainer(kPresetContainer);
        writer.WriteUInt32(kPresetChunk, preset);
        writer.EndContainer(kPresetContainer);
    }
    for (const EQBand& b : bands_) {
        writer.BeginContainer(kBandChunk);
        writer.WriteUInt32(kFrequencyChunk, static_cast<uint32_t>(b.frequency));
        // A negative gain is stored as its 32-bit pattern, -6 as 4294967290, and ReadBands casts
        // it back.
        writer.WriteUInt32(kGainChunk, static_cast<uint32_t>(b.gain));
        writer.WriteFloat(kQChunk, b.q);
        writer.EndContainer(kBandChunk);
    }
}

void BandEQProcess::ReadBands(LSDFReader& reader, const LSDFChunk& level)
{
    // The old bands go first, so a container that holds no band chunks leaves an empty list.
    bands_.clear();
    ReadLevel(reader, level, [this, &reader](const LSDFChunk& c) {
        if (c.type != kSDFContainer)
            return false;
        LSDFChunkIterator it;
        if (c.id == kPresetContainer) {
            if (reader.BeginChildren(&it, c)) {
                do {
                    if (it.Current().id == kPresetChunk)
                        ReadChunkValue(reader, it.Current(), &preset);
                } while (it.Next());
            }
            return true;
        }
        if (c.id != kBandChunk || GetBandCount() >= kMaxBands)
            return false;
        // A band chunk that lacks one of its values keeps these: flat, 0 Hz, default Q.
        EQBand band{0, 0, kDefaultQ};
        if (reader.BeginChildren(&it, c)) {
            do {
                uint32_t u = 0;
                switch (it.Current().id) {
                case kFrequencyChunk:
                    if (ReadChunkValue(reader, it.Current(), &u))
                        band.frequency = static_cast<int32_t>(u);
                    break;
                case kGainChunk:
                    // The cast restores the sign before the clamp: a stored 4294967226 is -70 and
                    // is held at -60.
                    if (ReadChunkValue(reader, it.Current(), &u))
                        band.gain = std::clamp(static_cast<int32_t>(u), kMinGainDb, kMaxGainDb);
                    break;
                case kQChunk:
                    ReadChunkValue(reader, it.Current(), &band.q);
                    break;
                }
            } while (it.Next());
        }
        bands_.push_back(band);
        return true;
    });
}

// Should the id occur more than once, the last container wins, as ReadBands replaces the list on
// each call. When there is none, the bands stay as they were.
void BandEQProcess::ReadContainer(LSDFReader& reader, const LSDFChunk& level, uint16_t container)
{
    LSDFChunkIterator it;
    if (!reader.BeginChildren(&it, level))
        return;
    do {
        const LSDFChunk& c = it.Current();
        if (c.id == container && c.type == kSDFContainer)
            ReadBands(reader, c);
    } while (it.Next());
}

void ParametricEQProcess::GetName(char* text, size_t size) const
{
    if (text && size > 0)
        std::snprintf(text, size, "%s", "Parametric EQ");
}

LSoundProcess* ParametricEQProcess::Clone() const
{
    auto* copy = new ParametricEQProcess;
    copy->CopyBandsFrom(*this);
    return copy;
}

void ParametricEQProcess::WriteSettings(LSDFWriter& writer) const
{
    writer.BeginContainer(kContainerChunk);
    WriteBands(writer);
    writer.EndContainer(kContainerChunk);
}

void ParametricEQProcess::ReadSettings(LSDFReader& reader, const LSDFChunk& level)
{
    ReadContainer(reader, level, kContainerChunk);
}

void GraphicEQProcess::GetName(char* text, size_t size) const
{
    if (text && size > 0)
        std::snprintf(text, size, "%s", "Graphic EQ");
}

LSoundProcess* GraphicEQProcess::Clone() const
{
    auto* copy = new GraphicEQProcess;
    copy->CopyBandsFrom(*this);
    return copy;
}

void GraphicEQProcess::WriteSettings(LSDFWriter& writer) const
{
    writer.BeginContainer(kContainerChunk);
    WriteBands(writer);
    writer.EndContainer(kContainerChunk);
}

void GraphicEQProcess::ReadSettings(LSDFReader& reader, const LSDFChunk& level)
{
    ReadContainer(reader, level, kContainerChunk);
}

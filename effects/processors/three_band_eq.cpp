/*
 * Runs a sound through a chain of peaking filters, one for each band in a linked list that the
 * process owns. The base class edits, streams and stores that list. The three-band class also
 * holds its gains in low, mid and high, and the two copies have to agree: SetGain writes both,
 * CreateStream rebuilds the list from the fields, and BandsRead carries gains from a freshly read
 * list back to the fields.
 */
#include "effects/processors/three_band_eq.h"

#include "core/files/sdf_reader.h"
#include "core/files/sdf_writer.h"
#include "effects/processors/chunk_values.h"
#include "effects/processors/peaking_biquad.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr uint16_t kBandCountChunk = 8192;

} // namespace

ThreeBandEQBaseProcess::~ThreeBandEQBaseProcess()
{
    ClearBands();
}

void ThreeBandEQBaseProcess::ClearBands()
{
    while (bands_) {
        LPeakingBand* next = bands_->next;
        delete bands_;
        bands_ = next;
    }
}

bool ThreeBandEQBaseProcess::AppendBand(uint32_t centre, int8_t gain, float q)
{
    // Walking the links rather than the nodes makes an empty list and the tail the same case. A
    // full list is left unchanged.
    LPeakingBand** at = &bands_;
    int32_t count = 0;
    while (*at) {
        at = &(*at)->next;
        ++count;
    }
    if (count >= kMaxBands)
        return false;
    *at = new LPeakingBand(centre, gain, q);
    return true;
}

int32_t ThreeBandEQBaseProcess::GetParamCount() const
{
    int32_t n = 0;
    for (const LPeakingBand* b = bands_; b; b = b->next)
        ++n;
    return n;
}

void ThreeBandEQBaseProcess::CreateStream(LSoundSource& out, const LSoundSource& input)
{
    // Each stage reads the one before it, so the head of the list filters first. With no bands,
    // out is simply the input.
    LSoundSource current = input;
    for (const LPeakingBand* b = bands_; b; b = b->next) {
        LSoundSource next;
        PeakingBiquadProcess(b->gain, int32_t(b->centre), double(b->q)).CreateStream(next, current);
        current = next;
    }
    out = current;
}

LSoundProcess* ThreeBandEQBaseProcess::Clone() const
{
    auto* copy = new ThreeBandEQBaseProcess;
    for (const LPeakingBand* b = bands_; b; b = b->next)
        copy->AppendBand(b->centre, b->gain, b->q);
    return copy;
}

void ThreeBandEQBaseProcess::WriteSettings(LSDFWriter& writer) const
{
    WriteHeader(writer);
    // The count goes ahead of the bands because ReadSettingsPositional needs it to know how many
    // follow; ReadSettings skips it and recognises bands by chunk id.
    writer.WriteUInt32(kBandCountChunk, uint32_t(GetParamCount()));
    for (const LPeakingBand* b = bands_; b; b = b->next)
        b->Write(writer);
}

void ThreeBandEQBaseProcess::ReadSettings(LSDFReader& reader, const LSDFChunk& level)
{
    ClearBands();
    LSDFChunkIterator it;
    if (reader.BeginChildren(&it, level)) {
        bool more = true;
        while (more) {
            const LSDFChunk& c = it.Current();
            if (c.id == kProcessBaseChunk && c.type == kSDFContainer) {
                LSoundProcess::ReadSettings(reader, c);
            } else if (c.id == kPeakingBandCentreChunk) {
                LPeakingBand band;
                // The band gets the iterator, not just this chunk, and reads from its centre chunk
                // onwards. Bands beyond kMaxBands are dropped by AppendBand.
                band.Read(reader, it);
                AppendBand(band.centre, band.gain, band.q);
            }
            more = it.Next();
        }
    }
    BandsRead();
}

void ThreeBandEQBaseProcess::ReadSettingsPositional(LSDFReader& reader, LSDFChunkIterator& it)
{
    ClearBands();
    uint32_t count = 0;
    if (it.HasCurrent())
        ReadChunkValue(reader, it.Current(), &count);
    // Next comes last in the condition, so the iterator moves only when another band is wanted.
    // Without a count chunk, count stays 0 and the list ends up empty.
    for (uint32_t i = 0; i < count && i < uint32_t(kMaxBands) && it.Next(); ++i) {
        LPeakingBand band;
        band.Read(reader, it);
        AppendBand(band.centre, band.gain, band.q);
    }
    BandsRead();
}

ThreeBandEQProcess::ThreeBandEQProcess(int8_t low, int8_t mid, int8_t high) : low(low), mid(mid), high(high)
{
    RebuildBands();
}

void ThreeBandEQProcess::RebuildBands()
{
    ClearBands();
    AppendBand(kHighHz, high, kBandQ);
    AppendBand(kMidHz, mid, kBandQ);
    AppendBand(kLowHz, low, kBandQ);
}

void ThreeBandEQProcess::CreateStream(LSoundSource& out, const LSoundSource& input)
{
    // The fields decide what is heard: a band read from a file with another centre is dropped
    // here, and one with another q gets kBandQ.
    RebuildBands();
    ThreeBandEQBaseProcess::CreateStream(out, input);
}

void ThreeBandEQProcess::GetName(char* text, size_t size) const
{
    CopyEffectName(text, size, "3 Band Equalizer");
}

LSoundProcess* ThreeBandEQProcess::Clone() const
{
    return new ThreeBandEQProcess(low, mid, high);
}

// The index must be 0 to 2 (low, mid, high), as it is not checked here; SetParam checks it first.
// Bands are matched by centre because the list runs from high to low.
void ThreeBandEQProcess::SetGain(int32_t index, int8_t gain)
{
    static constexpr uint32_t kCentres[] = {kLowHz, kMidHz, kHighHz};
    int8_t* fields[] = {&low, &mid, &high};
    *fields[index] = gain;
    for (LPeakingBand* b = bands_; b; b = b->next)
        if (b->centre == kCentres[index])
            b->gain = gain;
}

void ThreeBandEQProcess::SetParam(int32_t index, const void* value)
{
    if (!value || index < 0 || index > 2)
        return;
    int8_t g;
    // Exactly one byte is read from value, as a signed gain in dB.
    std::memcpy(&g, value, 1);
    SetGain(index, g);
}

void ThreeBandEQProcess::GetParamInfo(int32_t index, LSoundProcessParamInfo& info) const
{
    static constexpr uint32_t kCentres[] = {kLowHz, kMidHz, kHighHz};
    if (index < 0 || index > 2)
        return;
    char name[64];
    std::snprintf(name, sizeof name, "Gain (%d Hz)", int(kCentres[index]));
    info.Set(LSoundProcessParamInfo::kDecibel, -127, 12, name, "dB");
    const int8_t gains[] = {low, mid, high};
    info.current.Put(int32_t(gains[index]));
}

void ThreeBandEQProcess::SetDefaults()
{
    SetGain(0, 0);
    SetGain(1, 0);
    SetGain(2, 0);
}

void ThreeBandEQProcess::BandsRead()
{
    // A centre missing from the list leaves its field at the earlier gain; if one occurs twice,
    // the later band wins.
    for (const LPeakingBand* b = bands_; b; b = b->next) {
        if (b->centre == kLowHz)
            low = b->gain;
        else if (b->centre == kMidHz)
            mid = b->gain;
        else if (b->centre == kHighHz)
            high = b->gain;
    }
}

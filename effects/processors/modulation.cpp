/*
 * Implements three effects whose sound is moved by an oscillator, each as a pair of classes. The
 * process class holds the parameters, saves and loads them, matches them against a preset table
 * and builds the stream. The stream class pulls a block from its input in Read and changes it in
 * place, keeping its oscillator count and filter memory between calls, so the block size does not
 * affect the sound. Parameters are stored unchecked in the process; where they are limited, the
 * stream's constructor does it.
 */
#include "effects/processors/modulation.h"

#include "core/files/sdf_reader.h"
#include "core/files/sdf_writer.h"
#include "effects/processors/chunk_values.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <numbers>

namespace {

// The ids are shared by the three effects but mean different fields: kFirstChunk is the frequency
// in vibrato and tremolo and the resonance in wah-wah. They are part of the saved form, so
// changing a value makes earlier settings unreadable by id.
enum : uint16_t
{
    kFirstChunk = 8193,
    kSecondChunk = 8194,
    kThirdChunk = 8195,
    kFourthChunk = 8196,
};

// Frequencies and the vibrato depth are saved as float, so 0.9 comes back as roughly 0.89999998.
// An exact comparison would then no longer recognise the preset.
constexpr double kFloatTolerance = 0.01;

// Depth is in semitones here, whereas the tremolo and wah-wah tables give it in percent.
struct VibratoPreset
{
    const char* name;
    double frequency, depth;
};
constexpr VibratoPreset kVibratoPresets[] = {
    {"Strong", 10.0, 0.9},
    {"Medium", 6.0, 0.5},
    {"Soft", 3.0, 0.25},
};

struct TremoloPreset
{
    const char* name;
    double frequency;
    uint16_t depth;
};
constexpr TremoloPreset kTremoloPresets[] = {
    {"Strong", 12.0, 100},
    {"Medium", 8.0, 75},
    {"Soft", 4.0, 50},
};

struct WahWahPreset
{
    const char* name;
    uint16_t resonance, depth, centre;
    double wah_frequency;
};
constexpr WahWahPreset kWahWahPresets[] = {
    {"Strong", 75, 100, 500, 5.0},
    {"Medium", 60, 80, 450, 5.0},
    {"Soft", 50, 70, 400, 4.0},
};

// A NaN on either side compares false, so a damaged value matches no preset.
bool Near(double a, double b)
{
    return std::fabs(a - b) <= kFloatTolerance;
}

// An index outside the table leaves name untouched, so the caller must not count on it being
// filled. The buffer needs room for kPresetNameSize characters.
template <typename T> void PresetName(const T& presets, int32_t index, char* name)
{
    if (index >= 0 && index < int32_t(std::size(presets)))
        CopyEffectName(name, kPresetNameSize, presets[index].name);
}

template <typename T> bool InRange(const T& presets, int32_t index)
{
    return index >= 0 && index < int32_t(std::size(presets));
}

// Copies the bytes instead of casting the pointer, so v needs no particular alignment. It must
// point at a complete double; a float or an integer would be misread.
double Double(const void* v)
{
    double d;
    std::memcpy(&d, v, sizeof d);
    return d;
}

// Takes exactly two bytes, so the caller must pass a 16-bit value.
uint16_t U16(const void* v)
{
    uint16_t u;
    std::memcpy(&u, v, sizeof u);
    return u;
}

} // namespace

// Vibrato ---------------------------------------------------------------

int64_t VibratoStream::SwingFrames(int32_t rate, double frequency, double depth)
{
    // The delay moves by D within a quarter cycle, which lasts rate / (4 x frequency) frames, so
    // its average slope is the wanted pitch ratio minus one. At 44100 Hz, 10 Hz and 0.19 semitones
    // this is 0.011035 x 1102.5 = 12.17, rounded up to 13 frames.
    return int64_t(std::ceil((std::pow(2.0, depth / 12.0) - 1.0) * double(rate) / (4.0 * frequency)));
}

VibratoStream::VibratoStream(const LSoundSource& input, double frequency, double depth)
    : LEffectFilterSource(input)
{
    // NaN passes straight through std::clamp, and turning it into a frame count later would be
    // undefined. Values that are not finite therefore become the lowest frequency and no depth.
    const double f = std::isfinite(frequency) ? std::clamp(frequency, 1.0, 15.0) : 1.0;
    const double d = std::isfinite(depth) ? std::clamp(depth, 0.0, 0.9) : 0.0;
    swing_ = std::max<int64_t>(SwingFrames(rate_, f, d), 0);
    // The delay reaches 2D at most, and interpolation also reads the frame after that, at index 2D
    // + 1. With D = 13 the line needs 28 frames. Starting from zeros makes the first delayed
    // frames silent.
    line_.assign(size_t((2 * swing_ + 2) * GetChannels()), 0.0f);
    state_.assign(size_t(GetChannels()), 0.0);
    step_ = 2.0 * std::numbers::pi * f / double(rate_);
}

// Delays each frame by a sine that runs between 0 and 2D frames around a middle of D. The whole
// part of the delay picks two neighbouring frames in the line and the fraction is handled by a
// recursive all-pass step, which needs the previous output of each channel. The very first frame
// has a delay of exactly D.
void VibratoStream::Read(float* buffer, LSoundTime frames)
{
    if (!buffer || frames < 1)
        return;
    ReadInput(buffer, frames);
    const int64_t ch = GetChannels();
    const double swing = double(swing_);
    float* line = line_.data();
    const size_t kept = line_.size() - size_t(ch);
    for (LSoundTime f = 0; f < frames; ++f) {
        const double d = std::sin(step_ * double(counter_)) * swing + swing;
        const int64_t i = int64_t(std::floor(d));
        // One minus the fraction of the delay: 12.25 frames gives i = 12 and a = 0.75. A whole
        // delay gives a = 1, so a stays above 0.
        const double a = double(i) - d + 1.0;
        // The shift must come before the reads below, so that index 0 is the current frame and a
        // delay of 0 means no delay. The ranges overlap, which is why this is memmove; the oldest
        // frame drops off the end.
        std::memmove(line + ch, line, kept * sizeof(float));
        float* frame = buffer + f * ch;
        std::copy(frame, frame + ch, line);
        for (int64_t c = 0; c < ch; ++c) {
            // A steady input keeps its level, since the weights a and 1 are balanced by the a fed
            // back. With a swing of 0, a is always 1 and the formula gives back the input.
            const double y = a * line[i * ch + c] + line[(i + 1) * ch + c] - a * state_[size_t(c)];
            state_[size_t(c)] = y;
            frame[c] = float(y);
        }
        ++counter_;
    }
}

// The parameters are passed by value, so a later SetParam affects streams built afterwards and not
// the one made here.
void VibratoProcess::CreateStream(LSoundSource& out, const LSoundSource& input)
{
    out = LSoundSource(new VibratoStream(input, frequency, depth));
}

void VibratoProcess::GetName(char* text, size_t size) const
{
    CopyEffectName(text, size, "Vibrato");
}

// Copies field by field. A parameter added to the class must be added here too, or the copy
// silently falls back to its default.
LSoundProcess* VibratoProcess::Clone() const
{
    auto* copy = new VibratoProcess;
    copy->frequency = frequency;
    copy->depth = depth;
    return copy;
}

// A null pointer or an unknown index changes nothing. No range is enforced here, because
// VibratoStream limits both values when it is built.
void VibratoProcess::SetParam(int32_t index, const void* v)
{
    if (!v)
        return;
    if (index == 0)
        frequency = Double(v);
    else if (index == 1)
        depth = Double(v);
}

void VibratoProcess::GetParamInfo(int32_t index, LSoundProcessParamInfo& info) const
{
    if (index == 0) {
        info.SetReal(LSoundProcessParamInfo::kReal, 1.0, 15.0, "Frequency (Hz)", "");
        info.current.Put(frequency);
    } else if (index == 1) {
        info.SetReal(LSoundProcessParamInfo::kReal, 0.01, 0.9, "Depth (Semitone)", "");
        info.current.Put(depth);
    }
}

// Both doubles are narrowed to float. The order of the two writes matters, since
// ReadSettingsPositional relies on it.
void VibratoProcess::WriteSettings(LSDFWriter& writer) const
{
    WriteHeader(writer);
    writer.WriteFloat(kFirstChunk, float(frequency));
    writer.WriteFloat(kSecondChunk, float(depth));
}

// Matches chunks by id, so their order is free and a missing chunk leaves the field as it was.
// Returning false tells ReadLevel that the id is not one of ours.
void VibratoProcess::ReadSettings(LSDFReader& reader, const LSDFChunk& level)
{
    ReadLevel(reader, level, [this, &reader](const LSDFChunk& c) {
        if (c.id == kFirstChunk)
            frequency = ChunkFloatOrZero(reader, c);
        else if (c.id == kSecondChunk)
            depth = ChunkFloatOrZero(reader, c);
        else
            return false;
        return true;
    });
}

// Takes the values by place without looking at an id, so the calls must keep the order of
// WriteSettings.
void VibratoProcess::ReadSettingsPositional(LSDFReader& reader, LSDFChunkIterator& it)
{
    LPlainChunkRun run(reader, it);
    frequency = run.Float();
    depth = run.Float();
}

int32_t VibratoProcess::GetPresetCount() const
{
    return int32_t(std::size(kVibratoPresets));
}

void VibratoProcess::GetPresetName(int32_t index, char* name) const
{
    PresetName(kVibratoPresets, index, name);
}

void VibratoProcess::ApplyPreset(int32_t index)
{
    if (!InRange(kVibratoPresets, index))
        return;
    frequency = kVibratoPresets[index].frequency;
    depth = kVibratoPresets[index].depth;
}

// Returns the first preset where both values are close enough. The settings from SetDefaults match
// none, because 0.19 lies too far from each preset depth.
int32_t VibratoProcess::FindMatchingPreset() const
{
    for (int32_t i = 0; i < GetPresetCount(); ++i)
        if (Near(kVibratoPresets[i].frequency, frequency) && Near(kVibratoPresets[i].depth, depth))
            return i;
    return kNoMatchingPreset;
}

void VibratoProcess::SetDefaults()
{
    frequency = 10.0;
    depth = 0.19;
}

// Tremolo ---------------------------------------------------------------

TremoloStream::TremoloStream(const LSoundSource& input, double frequency, uint16_t depth_percent)
    : LEffectFilterSource(input), step_(2.0 * std::numbers::pi * frequency / double(rate_)),
      depth_(depth_percent / 100.0)
{
}

// Multiplies the channels of a frame by the same gain, so the stereo image stays put. The gain
// swings around 1.0 and also rises above the input level. At 5 Hz, 50 % and 44100 Hz it starts at
// 1.0, peaks at 1.5 in frame 2205 and falls to 0.5 in frame 6615.
void TremoloStream::Read(float* buffer, LSoundTime frames)
{
    if (!buffer || frames < 1)
        return;
    ReadInput(buffer, frames);
    const int64_t ch = GetChannels();
    float* p = buffer;
    for (LSoundTime f = 0; f < frames; ++f) {
        const double m = 1.0 + depth_ * std::sin(step_ * double(counter_));
        for (int64_t c = 0; c < ch; ++c, ++p)
            *p = float(*p * m);
        ++counter_;
    }
}

void TremoloProcess::CreateStream(LSoundSource& out, const LSoundSource& input)
{
    out = LSoundSource(new TremoloStream(input, frequency, depth));
}

void TremoloProcess::GetName(char* text, size_t size) const
{
    CopyEffectName(text, size, "Tremolo");
}

LSoundProcess* TremoloProcess::Clone() const
{
    auto* copy = new TremoloProcess;
    copy->frequency = frequency;
    copy->depth = depth;
    return copy;
}

// Index 0 must point at a double and index 1 at a 16-bit integer; the wrong type would be read as
// a meaningless number.
void TremoloProcess::SetParam(int32_t index, const void* v)
{
    if (!v)
        return;
    if (index == 0)
        frequency = Double(v);
    else if (index == 1)
        depth = U16(v);
}

void TremoloProcess::GetParamInfo(int32_t index, LSoundProcessParamInfo& info) const
{
    if (index == 0) {
        info.SetReal(LSoundProcessParamInfo::kReal, 1.0, 15.0, "Frequency", "Hz");
        info.current.Put(frequency);
    } else if (index == 1) {
        info.Set(LSoundProcessParamInfo::kUInt16, 0, 100, "Depth", "%");
        info.current.Put(uint32_t(depth));
    }
}

// The depth is widened to 32 bits on writing, and the readers take it back into a 16-bit field.
void TremoloProcess::WriteSettings(LSDFWriter& writer) const
{
    WriteHeader(writer);
    writer.WriteFloat(kFirstChunk, float(frequency));
    writer.WriteUInt32(kSecondChunk, depth);
}

void TremoloProcess::ReadSettings(LSDFReader& reader, const LSDFChunk& level)
{
    ReadLevel(reader, level, [this, &reader](const LSDFChunk& c) {
        if (c.id == kFirstChunk)
            frequency = ChunkFloatOrZero(reader, c);
        else if (c.id == kSecondChunk)
            depth = ChunkLow16OrZero(reader, c);
        else
            return false;
        return true;
    });
}

void TremoloProcess::ReadSettingsPositional(LSDFReader& reader, LSDFChunkIterator& it)
{
    LPlainChunkRun run(reader, it);
    frequency = run.Float();
    depth = run.Low16();
}

int32_t TremoloProcess::GetPresetCount() const
{
    return int32_t(std::size(kTremoloPresets));
}

void TremoloProcess::GetPresetName(int32_t index, char* name) const
{
    PresetName(kTremoloPresets, index, name);
}

void TremoloProcess::ApplyPreset(int32_t index)
{
    if (!InRange(kTremoloPresets, index))
        return;
    frequency = kTremoloPresets[index].frequency;
    depth = kTremoloPresets[index].depth;
}

// The depth is a whole number and survives saving exactly, so the tolerance is needed for the
// frequency alone.
int32_t TremoloProcess::FindMatchingPreset() const
{
    for (int32_t i = 0; i < GetPresetCount(); ++i)
        if (kTremoloPresets[i].depth == depth && Near(kTremoloPresets[i].frequency, frequency))
            return i;
    return kNoMatchingPreset;
}

void TremoloProcess::SetDefaults()
{
    frequency = 5.0;
    depth = 50;
}

// Wah-Wah ---------------------------------------------------------------

WahWahStream::WahWahStream(const LSoundSource& input, uint16_t resonance, uint16_t depth, uint16_t centre,
                           double wah_frequency)
    : LEffectFilterSource(input)
{
    // The rate is a divisor below, so zero, negative, NaN and infinite values are replaced before
    // they can spoil the sweep.
    const double w = std::isfinite(wah_frequency) && wah_frequency > 0.0 ? wah_frequency : 0.001;
    // Beyond 100 % the damping turns negative and the filter grows without end.
    const double r = std::min<uint16_t>(resonance, 100);
    const double d = std::min<uint16_t>(depth, 100);
    const double c = std::min<uint16_t>(centre, 5000);
    // Despite its name this is the damping factor, so a higher resonance makes it smaller. A
    // resonance of 1 gives 2.0, 80 gives 0.42 and 100 gives 0.02, which still leaves a little
    // damping.
    q_ = 2.0 * (1.0 - (r - 1.0) / 100.0);
    // The depth spreads the sweep evenly around the centre: 450 Hz at 80 % runs from 90 to 810 Hz,
    // and 100 % reaches down to 0 Hz.
    lowest_ = c * (1.0 - d / 100.0);
    highest_ = c * (1.0 + d / 100.0);
    // One full sweep is a rise and a fall, so half of it at 5 Hz and 44100 Hz takes 4410 frames.
    // The product of half_ and slope_ is the whole span from lowest_ to highest_, which CentreAt
    // relies on.
    half_ = double(rate_) / (2.0 * w);
    slope_ = 2.0 * (highest_ - lowest_) * w / double(rate_);
    slots_.assign(size_t(2 * GetChannels()), Slot{});
}

double WahWahStream::CentreAt(uint64_t t) const
{
    const double x = double(t) / half_;
    const double k = std::trunc(x);
    const double frac = x - k;
    const bool rising = std::fmod(k, 2.0) == 0.0;
    return rising ? lowest_ + half_ * frac * slope_ : highest_ - half_ * frac * slope_;
}

// Runs a state-variable filter for each channel and outputs its band-pass part. The tuning is
// worked out once per frame from CentreAt and shared by the channels.
void WahWahStream::Read(float* buffer, LSoundTime frames)
{
    if (!buffer || frames < 1)
        return;
    ReadInput(buffer, frames);
    const int64_t ch = GetChannels();
    float* p = buffer;
    for (LSoundTime n = 0; n < frames; ++n) {
        const double f = 2.0 * std::sin(std::numbers::pi * CentreAt(counter_) / double(rate_));
        for (int64_t c = 0; c < ch; ++c, ++p) {
            // A channel owns two neighbouring slots, one for the last frame and one for this
            // frame.
            const Slot& before = slots_[size_t(2 * c + previous_)];
            Slot& now = slots_[size_t(2 * c + current_)];
            // The order of the three steps matters: the band-pass uses the high-pass value just
            // computed, and the low-pass uses the new band-pass value. The input sample must be
            // read here, before the output overwrites it.
            now.hp = *p - before.lp - q_ * before.bp;
            now.bp = now.hp * f + before.bp;
            now.lp = now.bp * f + before.lp;
            *p = float(now.bp);
        }
        // Swaps the roles of the slots after all channels are done; doing it inside the channel
        // loop would mix up old and new state.
        std::swap(current_, previous_);
        ++counter_;
    }
}

void WahWahProcess::CreateStream(LSoundSource& out, const LSoundSource& input)
{
    out = LSoundSource(new WahWahStream(input, resonance, depth, centre, wah_frequency));
}

void WahWahProcess::GetName(char* text, size_t size) const
{
    CopyEffectName(text, size, "Wah-Wah");
}

LSoundProcess* WahWahProcess::Clone() const
{
    auto* copy = new WahWahProcess;
    copy->resonance = resonance;
    copy->depth = depth;
    copy->centre = centre;
    copy->wah_frequency = wah_frequency;
    return copy;
}

void WahWahProcess::SetParam(int32_t index, const void* v)
{
    if (!v)
        return;
    switch (index) {
    case 0:
        resonance = U16(v);
        break;
    case 1:
        depth = U16(v);
        break;
    case 2:
        centre = U16(v);
        break;
    case 3:
        wah_frequency = Double(v);
        break;
    }
}

void WahWahProcess::GetParamInfo(int32_t index, LSoundProcessParamInfo& info) const
{
    switch (index) {
    case 0:
        info.Set(LSoundProcessParamInfo::kUInt16, 1, 100, "Resonance", "%");
        info.current.Put(uint32_t(resonance));
        break;
    case 1:
        info.Set(LSoundProcessParamInfo::kUInt16, 1, 100, "Depth", "%");
        info.current.Put(uint32_t(depth));
        break;
    case 2:
        info.Set(LSoundProcessParamInfo::kUInt16, 1, 5000, "Center Frequency", "Hz");
        info.current.Put(uint32_t(centre));
        break;
    case 3:
        info.SetReal(LSoundProcessParamInfo::kReal, 0.001, 10.0, "Wah Frequency", "Hz");
        info.current.Put(wah_frequency);
        break;
    }
}

// The three whole numbers come first and the sweep rate last, the order that
// ReadSettingsPositional expects.
void WahWahProcess::WriteSettings(LSDFWriter& writer) const
{
    WriteHeader(writer);
    writer.WriteUInt32(kFirstChunk, resonance);
    writer.WriteUInt32(kSecondChunk, depth);
    writer.WriteUInt32(kThirdChunk, centre);
    writer.WriteFloat(kFourthChunk, float(wah_frequency));
}

void WahWahProcess::ReadSettings(LSDFReader& reader, const LSDFChunk& level)
{
    ReadLevel(reader, level, [this, &reader](const LSDFChunk& c) {
        switch (c.id) {
        case kFirstChunk:
            resonance = ChunkLow16OrZero(reader, c);
            return true;
        case kSecondChunk:
            depth = ChunkLow16OrZero(reader, c);
            return true;
        case kThirdChunk:
            centre = ChunkLow16OrZero(reader, c);
            return true;
        case kFourthChunk:
            wah_frequency = ChunkFloatOrZero(reader, c);
            return true;
        }
        return false;
    });
}

void WahWahProcess::ReadSettingsPositional(LSDFReader& reader, LSDFChunkIterator& it)
{
    LPlainChunkRun run(reader, it);
    resonance = run.Low16();
    depth = run.Low16();
    centre = run.Low16();
    wah_frequency = run.Float();
}

int32_t WahWahProcess::GetPresetCount() const
{
    return int32_t(std::size(kWahWahPresets));
}

void WahWahProcess::GetPresetName(int32_t index, char* name) const
{
    PresetName(kWahWahPresets, index, name);
}

// Overwrites all four parameters together, or none if the index is outside the table.
void WahWahProcess::ApplyPreset(int32_t index)
{
    if (!InRange(kWahWahPresets, index))
        return;
    const WahWahPreset& p = kWahWahPresets[index];
    resonance = p.resonance;
    depth = p.depth;
    centre = p.centre;
    wah_frequency = p.wah_frequency;
}

// The three whole numbers must match exactly and the sweep rate within the tolerance. The defaults
// match no preset, because none has a resonance of 80.
int32_t WahWahProcess::FindMatchingPreset() const
{
    for (int32_t i = 0; i < GetPresetCount(); ++i) {
        const WahWahPreset& p = kWahWahPresets[i];
        if (p.resonance == resonance && p.depth == depth && p.centre == centre &&
            Near(p.wah_frequency, wah_frequency))
            return i;
    }
    return kNoMatchingPreset;
}

void WahWahProcess::SetDefaults()
{
    resonance = 80;
    depth = 100;
    centre = 500;
    wah_frequency = 5.0;
}

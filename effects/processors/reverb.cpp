/*
 * Mixes a decaying tail into the input and provides the effect object that edits, stores and
 * starts it. Each frame's first two channels are summed and sent through two banks of delay lines,
 * one per output side: the combs in parallel, then the all-passes in series. Read fills the
 * caller's buffer with input and processes it in place block by block, while the lines carry the
 * tail from one block to the next. Seek has to rebuild that state from the input before the
 * target. The process object holds plain values, which a stream copies when it is created.
 */
#include "effects/processors/reverb.h"

#include "audio/stream/decibel.h"
#include "core/files/sdf_reader.h"
#include "core/files/sdf_writer.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>

namespace {

// WriteSettings writes the f32 wet and dry chunks; the two older ids are only read.
enum : uint16_t
{
    kDecayChunk = 8193,
    kDiffusionChunk = 8194,
    kOldWetChunk = 8195, // signed 32-bit, 2^-24 units
    kOldDryChunk = 8196,
    kWetChunk = 8197, // f32 factor
    kDryChunk = 8198,
};

// Line lengths at 44100 Hz; the right side's are 23 samples longer.
constexpr int32_t kCombSizes[2][ReverbStream::kCombs] = {
    {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617},
    {1139, 1211, 1300, 1379, 1455, 1514, 1580, 1640},
};
constexpr int32_t kAllpassSizes[2][ReverbStream::kAllpasses] = {
    {556, 441, 341, 225},
    {579, 464, 364, 248},
};

constexpr float kInputGain = 0.015f;
constexpr float kWetScale = 3.0f;
constexpr float kDryScale = 2.0f;
constexpr float kRoomScale = 0.28f;
// With the scale above, decay becomes comb feedback: 100 ms gives 0.707 and 4000 ms gives 0.98.
// Feedback has to stay below 1 or the tail would not die away.
constexpr float kRoomOffset = 0.7f;
constexpr float kDampScale = 0.4f;

struct ReverbPreset
{
    const char* name;
    uint32_t decay;
    uint8_t diffusion;
};

constexpr ReverbPreset kPresets[] = {
    {"Living Room", 50, 50},
    {"Bathroom", 250, 50},
    {"Auditorium", 500, 50},
    {"Hangar", 1000, 50},
};
constexpr int32_t kPresetCount = int32_t(std::size(kPresets));

// Values too small for a float's full precision cost dozens of times more
// to compute and are inaudible: they become 0.
inline float Flush(float v)
{
    return std::fabs(v) < FLT_MIN ? 0.0f : v;
}

int8_t DecibelsOf(double factor)
{
    return LdB<signed char>::FromAmplitude(factor).value;
}

float FactorOf(int8_t db)
{
    return LdB<signed char>(db).Amplitude();
}

// The product is truncated: 1116 stays 1116 at 44100 Hz and becomes 1214 at 48000 Hz.
int32_t ScaledSize(int32_t size, int32_t rate)
{
    // Scaled in single precision as the tuning always was; a line is never empty.
    return std::max(1, int32_t(float(size) * (float(rate) / 44100.0f)));
}

} // namespace

ReverbStream::ReverbStream(const LSoundSource& input, uint32_t decay_ms, uint8_t diffusion_percent,
                           int8_t wet_db, int8_t dry_db)
    : LEffectFilterSource(input), decay_(decay_ms), diffusion_(diffusion_percent), wet_db_(wet_db),
      dry_db_(dry_db)
{
    // Interleaved room for one block, used by Seek for output that nobody hears.
    scratch_.assign(size_t(kStreamBlockFrames) * GetChannels(), 0.0f);
    for (int b = 0; b < 2; ++b) {
        in_[b].assign(size_t(kStreamBlockFrames), 0.0f);
        out_[b].assign(size_t(kStreamBlockFrames), 0.0f);
        for (int i = 0; i < kCombs; ++i) {
            ReverbComb& c = combs_[b][i];
            c.size = ScaledSize(kCombSizes[b][i], rate_);
            c.buffer.assign(size_t(c.size), 0.0f);
        }
        for (int i = 0; i < kAllpasses; ++i) {
            ReverbAllpass& a = allpasses_[b][i];
            a.size = ScaledSize(kAllpassSizes[b][i], rate_);
            a.buffer.assign(size_t(a.size), 0.0f);
            // Set once here; Reset clears the all-pass lines but leaves their feedback alone.
            a.feedback = 0.5f;
        }
    }
    // Comes last because it clears the lines sized above and gives the combs their feedback and
    // damping.
    Reset();
}

void ReverbStream::Reset()
{
    room_size_ = float(decay_) / 4000.0f * kRoomScale + kRoomOffset;
    // Diffusion acts as damping of the combs: 20 percent gives 0.08, so damp2 is 0.92. The two
    // weights add up to 1, so the filter in the loop does not raise the level.
    damp_ = float(diffusion_) / 100.0f * kDampScale;
    for (int b = 0; b < 2; ++b) {
        // The filter stores keep their values, as they always have.
        for (ReverbComb& c : combs_[b]) {
            std::fill(c.buffer.begin(), c.buffer.end(), 0.0f);
            c.index = 0;
            c.feedback = room_size_;
            c.damp1 = damp_;
            c.damp2 = 1.0f - damp_;
        }
        for (ReverbAllpass& a : allpasses_[b]) {
            std::fill(a.buffer.begin(), a.buffer.end(), 0.0f);
            a.index = 0;
        }
    }
    // 0 dB is not unity here: it gives a wet factor of 3, and a dry factor of 2 below.
    wet_ = kWetScale * float(std::pow(10.0, wet_db_ / 20.0));
    wet1_ = wet_;
    // Weight of the opposite bank in each side's output. At 0, left hears only bank 0 and right
    // only bank 1.
    wet2_ = 0.0f;
    dry_ = kDryScale * float(std::pow(10.0, dry_db_ / 20.0));
    input_gain_ = kInputGain;
}

void ReverbStream::Process(float* buffer, LSoundTime n)
{
    const int ch = GetChannels();
    float* li = in_[0].data();
    float* ri = in_[1].data();
    float* lo = out_[0].data();
    float* ro = out_[1].data();
    // Two channels are left and right; one is heard through both sides. Wider
    // inputs are reverberated in their first two channels and keep the others dry.
    for (LSoundTime i = 0; i < n; ++i) {
        // Both sides are copied out first, since the results go back into the same buffer.
        li[i] = buffer[i * ch];
        ri[i] = ch >= 2 ? buffer[i * ch + 1] : 0.0f;
    }
    for (LSoundTime i = 0; i < n; ++i) {
        // Both banks get the same mono sum. The sides differ only through their line lengths, and
        // that makes the tail stereo.
        const float in = (li[i] + ri[i]) * input_gain_;
        float sum[2] = {0.0f, 0.0f};
        for (int b = 0; b < 2; ++b) {
            for (ReverbComb& c : combs_[b]) {
                // The slot holds what was written size frames ago, so it must be read before it is
                // overwritten.
                const float out = Flush(c.buffer[size_t(c.index)]);
                // A one-pole low pass inside the feedback loop: each trip round the line loses
                // more treble, and a larger damp1 darkens the tail faster.
                c.store = Flush(out * c.damp2 + c.store * c.damp1);
                c.buffer[size_t(c.index)] = in + c.store * c.feedback;
                if (++c.index >= c.size)
                    c.index = 0;
                sum[b] += out;
            }
            float s = sum[b];
            // Each all-pass takes the output of the one before. It stores its input plus half the
            // delayed value and passes on the delayed value minus its input.
            for (ReverbAllpass& a : allpasses_[b]) {
                const float bo = Flush(a.buffer[size_t(a.index)]);
                a.buffer[size_t(a.index)] = s + bo * a.feedback;
                if (++a.index >= a.size)
                    a.index = 0;
                s = bo - s;
            }
            sum[b] = s;
        }
        // The dry part uses the side's own input, not the mono sum that feeds the lines.
        lo[i] = li[i] * dry_ + sum[0] * wet1_ + sum[1] * wet2_;
        ro[i] = ri[i] * dry_ + sum[1] * wet1_ + sum[0] * wet2_;
    }
    for (LSoundTime i = 0; i < n; ++i) {
        buffer[i * ch] = lo[i];
        // With one channel only the left result is written back.
        if (ch >= 2)
            buffer[i * ch + 1] = ro[i];
        for (int c = 2; c < ch; ++c)
            buffer[i * ch + c] *= dry_;
    }
}

void ReverbStream::Read(float* buffer, LSoundTime frames)
{
    if (!buffer || frames < 1)
        return;
    for (LSoundTime done = 0; done < frames;) {
        // The work vectors hold one block, so no pass may be longer.
        const LSoundTime n = std::min(kStreamBlockFrames, frames - done);
        float* p = buffer + done * GetChannels();
        ReadInput(p, n);
        Process(p, n);
        done += n;
    }
}

void ReverbStream::Seek(LSoundTime frame)
{
    // Clears the lines first, or the tail from the old position would sound at the new one.
    Reset();
    // Frame 20000 starts the input at 11808 and runs 8192 frames; frame 3000 runs all 3000 from
    // the start. Either way the next Read begins at the requested frame.
    const LSoundTime before = std::clamp<LSoundTime>(frame, 0, kStreamBlockFrames);
    LEffectFilterSource::Seek(frame - before);
    if (before > 0) {
        ReadInput(scratch_.data(), before);
        Process(scratch_.data(), before);
    }
}

// The effect object

void ReverbProcess::CreateStream(LSoundSource& out, const LSoundSource& input)
{
    // The stream keeps its own copies, so later changes to the process do not reach it.
    out = LSoundSource(new ReverbStream(input, decay, diffusion, wet, dry));
}

void ReverbProcess::GetName(char* text, size_t size) const
{
    if (text && size > 0)
        std::snprintf(text, size, "%s", "Reverb");
}

LSoundProcess* ReverbProcess::Clone() const
{
    auto* copy = new ReverbProcess;
    copy->decay = decay;
    copy->diffusion = diffusion;
    copy->wet = wet;
    copy->dry = dry;
    return copy;
}

void ReverbProcess::SetParam(int32_t index, const void* v)
{
    if (!v)
        return;
    // The pointer is untyped, so it must lead to a value of the field's own size: four bytes for
    // decay, one for the others. Other indices change nothing.
    switch (index) {
    case 0:
        std::memcpy(&decay, v, sizeof decay);
        break;
    case 1:
        std::memcpy(&diffusion, v, sizeof diffusion);
        break;
    case 2:
        std::memcpy(&wet, v, sizeof wet);
        break;
    case 3:
        std::memcpy(&dry, v, sizeof dry);
        break;
    }
}

void ReverbProcess::GetParamInfo(int32_t index, LSoundProcessParamInfo& info) const
{
    switch (index) {
    case 0:
        info.Set(LSoundProcessParamInfo::kInteger, 1, 4000, "Decay", "ms");
        info.current.Put(int32_t(decay));
        break;
    case 1:
        info.Set(LSoundProcessParamInfo::kByte, 0, 100, "Diffusion", "%");
        info.current.Put(int32_t(diffusion));
        break;
    case 2:
        info.Set(LSoundProcessParamInfo::kDecibel, -127, 40, "Wet", "dB");
        info.current.Put(int32_t(wet));
        break;
    case 3:
        info.Set(LSoundProcessParamInfo::kDecibel, -127, 40, "Dry", "dB");
        info.current.Put(int32_t(dry));
        break;
    }
}

void ReverbProcess::WriteSettings(LSDFWriter& writer) const
{
    WriteHeader(writer);
    writer.WriteUInt32(kDecayChunk, decay);
    // The byte is widened to 32 bits, the size ReadSettings reads back.
    writer.WriteUInt32(kDiffusionChunk, diffusion);
    writer.WriteFloat(kWetChunk, FactorOf(wet));
    writer.WriteFloat(kDryChunk, FactorOf(dry));
}

void ReverbProcess::ReadSettings(LSDFReader& reader, const LSDFChunk& level)
{
    // Chunks are matched by id, so their order does not matter. True marks a chunk as handled,
    // false leaves it to ReadLevel.
    ReadLevel(reader, level, [this, &reader](const LSDFChunk& c) {
        uint32_t u = 0;
        float f = 0.0f;
        switch (c.id) {
        case kDecayChunk:
            ReadChunkValue(reader, c, &decay);
            return true;
        case kDiffusionChunk:
            // Unreadable diffusion becomes 0, whereas an unreadable f32 wet or dry keeps its
            // present value.
            diffusion = ReadChunkValue(reader, c, &u) ? uint8_t(u) : 0;
            return true;
        case kWetChunk:
        case kDryChunk:
            if (ReadChunkValue(reader, c, &f))
                (c.id == kWetChunk ? wet : dry) = DecibelsOf(f);
            return true;
        case kOldWetChunk:
        case kOldDryChunk: {
            // The bits are taken as signed before scaling: 16777216 gives 1.0, which is 0 dB. An
            // unreadable value counts as factor 0.
            const double factor = ReadChunkValue(reader, c, &u) ? int32_t(u) * 0x1p-24 : 0.0;
            (c.id == kOldWetChunk ? wet : dry) = DecibelsOf(factor);
            return true;
        }
        }
        return false;
    });
}

void ReverbProcess::ReadSettingsPositional(LSDFReader& reader, LSDFChunkIterator& it)
{
    uint32_t last = 0, v = 0;
    bool first = true, have = true;
    // The first call uses the chunk the iterator already stands on, later calls advance. Once the
    // chunks run out, have stays false and the last value repeats; before any successful read that
    // value is 0.
    auto next = [&]() {
        have = have && (first ? it.HasCurrent() : it.Next());
        first = false;
        if (have && ReadChunkValue(reader, it.Current(), &v))
            last = v;
        return last;
    };
    // The order of these four calls is the file order. The levels are whole amplitudes, so 1 means
    // 0 dB and 10 means 20 dB.
    decay = next();
    diffusion = uint8_t(next());
    wet = DecibelsOf(double(int32_t(next())));
    dry = DecibelsOf(double(int32_t(next())));
}

int32_t ReverbProcess::GetPresetCount() const
{
    return kPresetCount;
}

void ReverbProcess::GetPresetName(int32_t index, char* name) const
{
    if (!name)
        return;
    // The caller's buffer must hold kPresetNameSize bytes, as its real size is not passed in.
    std::snprintf(name, kPresetNameSize, "%s",
                  index >= 0 && index < kPresetCount ? kPresets[index].name : "Error");
}

void ReverbProcess::ApplyPreset(int32_t index)
{
    if (index < 0 || index >= kPresetCount)
        return;
    decay = kPresets[index].decay;
    diffusion = kPresets[index].diffusion;
    wet = 0;
    dry = 0;
}

int32_t ReverbProcess::FindMatchingPreset() const
{
    // The presets all differ in decay, so at most one can match. The values of SetDefaults match
    // none.
    for (int32_t i = 0; i < kPresetCount; ++i)
        if (kPresets[i].decay == decay && kPresets[i].diffusion == diffusion)
            return i;
    return kNoMatchingPreset;
}

void ReverbProcess::SetDefaults()
{
    // The same values as the member initialisers in the class; change both together.
    decay = 100;
    diffusion = 20;
    wet = 0;
    dry = 0;
}

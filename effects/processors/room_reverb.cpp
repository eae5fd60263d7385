/*
 * Adds a room to the input by writing future echoes into a wet buffer for each channel. The
 * constructor turns the settings into delays, gains and buffer sizes; Process then works block by
 * block. For each channel it adds early and diffuse echoes ahead of the present, mixes the front
 * of the wet buffer with the dry input, and shifts the buffer on by the block. A comb over the
 * finished mix comes last. Echoes and comb history carry over between blocks, so blocks must be
 * processed in order.
 */
#include "effects/processors/room_reverb.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Early echoes: delays are 260 frames times these (plus the predelay); the
// kind adds 2 dB of attenuation per step.
struct TapGroup
{
    int32_t kind;
    int count;
    double multipliers[20];
};

// The counts add up to 41, the size of taps_, which the constructor fills without a further check.
constexpr TapGroup kTapGroups[] = {
    {3, 6, {1.0, 2.0, 2.52, 2.56, 2.58, 2.63}},
    {4, 15, {2.75, 2.78, 2.79, 2.8, 3.0, 3.2, 3.24, 3.25, 3.26, 3.5, 3.51, 3.53, 3.6, 5.0, 5.1}},
    {5, 20, {4.6,  5.0,  5.06, 5.6, 5.63, 5.69, 5.7,  6.15, 6.17, 6.23,
             6.28, 6.58, 6.66, 7.1, 7.2,  7.22, 7.26, 7.5,  7.5,  7.75}},
};

struct DiffuseGroup
{
    double multipliers[RoomReverbStream::kGroupOffsets];
    // Where the first copy of the group starts, and the spacing of the copies at the start and at
    // the end of the span, in frames.
    int64_t first_position, first_step, last_step;
};

constexpr DiffuseGroup kDiffuseGroups[RoomReverbStream::kGroups] = {
    {{1.0, 1.26, 2.23, 2.56, 3.11}, 510, 2064, 110},
    {{2.02, 2.59, 3.24, 4.01, 5.23}, 767, 1812, 65},
    {{2.34, 3.13, 3.35, 3.37, 4.9}, 423, 2513, 42},
};

// Diffuse offsets (5 x group + index) in the order they stay as the
// diffusion falls: with m kept, the first m of this list are heard.
constexpr int kKeepOrder[15] = {11, 13, 6, 10, 12, 7, 2, 3, 1, 0, 4, 8, 5, 14, 9};

// The largest diffuse multiplier, 5.23, gives 1359 frames. That is kLargestOffset, which sizes the
// group buffers, so the two must change together.
constexpr double kUnit = 260.0;
constexpr float kCombMix = 0.8f;

signed char ClampDb(int64_t db)
{
    return static_cast<signed char>(std::clamp<int64_t>(db, -127, 127));
}

float Gain(int64_t db)
{
    return LdB<signed char>(ClampDb(db)).Amplitude();
}

} // namespace

RoomReverbStream::RoomReverbStream(const LSoundSource& input, const RoomReverbSettings& settings)
    : LEffectFilterSource(input), settings_(settings)
{
    const int32_t rate = rate_;
    // Negative times would put echoes before the buffers' start.
    decay_frames_ = std::max<int64_t>(MillisecondsToFrames(settings.decay_ms, rate), 0);
    predelay_frames_ = std::max<int64_t>(MillisecondsToFrames(settings.predelay_ms, rate), 0);
    // Only length factors above 1 matter, as the decay itself is the minimum. With 44100 decay
    // frames and factors of 1, the span is 88200.
    int64_t longest = decay_frames_;
    for (double f : settings.length_factors)
        longest = std::max(longest, int64_t(f * double(decay_frames_)));
    span_ = 2 * longest;

    int64_t largest_delay = 0;
    int t = 0;
    for (const TapGroup& g : kTapGroups)
        for (int i = 0; i < g.count; ++i, ++t) {
            Tap& tap = taps_[t];
            tap.kind = g.kind;
            tap.delay = int64_t(kUnit * g.multipliers[i] + double(predelay_frames_));
            // With 44100 decay frames and no predelay, the first tap (delay 260, kind 3) gets
            // -0.35 - 6, rounded to -6 dB.
            const double db = decay_frames_ > 0
                                  ? -120.0 * double(tap.delay) / (2.0 * double(decay_frames_)) - 2.0 * g.kind
                                  : -127.0;
            // The inner clamp keeps the value within range for the conversion to an integer.
            tap.db = ClampDb(int64_t(std::round(std::clamp(db, -1e6, 1e6))));
            largest_delay = std::max(largest_delay, tap.delay);
        }
    for (int g = 0; g < kGroups; ++g)
        for (int j = 0; j < kGroupOffsets; ++j)
            offsets_[g][j] = int64_t(kUnit * kDiffuseGroups[g].multipliers[j]);

    // Three frames per millisecond of decay, whatever the rate: 1000 ms gives 3001. The result
    // lies between 11 and 5001, so the ring is never empty.
    comb_delay_ =
        std::min<int64_t>(std::max<int64_t>(int64_t(3.0 * double(settings.decay_ms)), 10), 5000) + 1;
    wet_gain_ = settings.wet.Amplitude();
    dry_gain_ = settings.dry.Amplitude();

    const int64_t ch = GetChannels();
    // Room for the whole span plus the latest tap of a full block, so no echo is written past the
    // end.
    length_ = span_ + largest_delay + kStreamBlockFrames;
    wet_ = AllocateRing(length_ * ch);
    groups_ = AllocateRing((kLargestOffset + kStreamBlockFrames) * kGroups);
    input_ = AllocateRing(kStreamBlockFrames * ch);
    comb_ = AllocateRing(comb_delay_ * ch);
    if (!wet_ || !groups_ || !input_ || !comb_)
        SetStatus(kStreamOutOfMemory);
}

int RoomReverbStream::ActiveOffsets() const
{
    // Diffusion 0 keeps 3 offsets, 50 keeps 9 and 100 keeps all 15.
    return int((0.2f + float(settings_.diffusion) * 0.8f / 100.0f) * 15.0f);
}

bool RoomReverbStream::OffsetActive(int group, int index) const
{
    const int id = group * kGroupOffsets + index;
    const int m = ActiveOffsets();
    for (int i = 0; i < m && i < 15; ++i)
        if (kKeepOrder[i] == id)
            return true;
    return false;
}

void RoomReverbStream::Read(float* buffer, LSoundTime frames)
{
    if (!buffer || frames < 1)
        return;
    for (LSoundTime done = 0; done < frames;) {
        const LSoundTime n = std::min(kStreamBlockFrames, frames - done);
        float* p = buffer + done * GetChannels();
        ReadInput(p, n);
        // If a buffer could not be allocated, the input passes through unprocessed.
        if (wet_ && groups_ && input_ && comb_)
            Process(p, n);
        done += n;
    }
}

void RoomReverbStream::Process(float* buffer, LSoundTime n)
{
    const int64_t ch = GetChannels();
    const int64_t group_length = kLargestOffset + kStreamBlockFrames;
    // About a fifth of the percentage, in dB, taken off the early echoes: diffusion 50 gives 10.
    const int k = settings_.diffusion * 103 / 512;
    bool active[kGroups][kGroupOffsets];
    for (int g = 0; g < kGroups; ++g)
        for (int j = 0; j < kGroupOffsets; ++j)
            active[g][j] = OffsetActive(g, j);

    for (int64_t c = 0; c < ch; ++c) {
        float* x = input_.get() + c * kStreamBlockFrames;
        float* wet = wet_.get() + c * length_;
        double ms = 0.0;
        for (LSoundTime i = 0; i < n; ++i) {
            x[i] = buffer[i * ch + c];
            ms += double(x[i]) * double(x[i]);
        }
        ms /= double(n);
        // Twice the mean square puts a full-scale sine at 0 dB. Silence takes the floor, since the
        // logarithm of 0 is not finite.
        const int64_t level =
            ms > 0.0 ? std::clamp<int64_t>(int64_t(10.0 * std::log10(2.0 * ms)), -127, 127) : -127;

        // Early echoes, at the level of this block.
        for (const Tap& tap : taps_) {
            // A tap at -6 dB in a block at -20 dB with k = 10 is added at -36 dB.
            const float g = Gain(int64_t(ClampDb(tap.db + level)) - k);
            if (g == 0.0f)
                continue;
            float* w = wet + tap.delay;
            for (LSoundTime i = 0; i < n; ++i)
                w[i] += x[i] * g;
        }

        // Diffuse echoes: each group sums its kept offsets of the block...
        const int64_t used = kLargestOffset + n;
        // All channels share the group buffers, so the previous channel's echoes must be cleared
        // first.
        std::fill(groups_.get(), groups_.get() + group_length * kGroups, 0.0f);
        for (int g = 0; g < kGroups; ++g) {
            float* grp = groups_.get() + g * group_length;
            for (int j = 0; j < kGroupOffsets; ++j)
                if (active[g][j])
                    for (LSoundTime i = 0; i < n; ++i)
                        grp[offsets_[g][j] + i] += x[i];
        }
        // ...and repeats it ever closer and quieter over the span.
        if (span_ > 0)
            for (int g = 0; g < kGroups; ++g) {
                const float* grp = groups_.get() + g * group_length;
                const DiffuseGroup& dg = kDiffuseGroups[g];
                int64_t pos = dg.first_position, step = dg.first_step;
                // Only copies that fit wholly in the span are added, so r never exceeds 1 and a
                // very short decay gets no diffuse echoes.
                while (pos + used <= span_) {
                    const double r = double(pos + used) / double(span_);
                    // Falls from -20 dB towards -127 dB at the end of the span; halfway, -73.5 is
                    // truncated to -73.
                    const int64_t db = std::min<int64_t>(int64_t(std::max(-20.0 - 107.0 * r, -127.0)), 127);
                    const float gain = Gain(db);
                    float* w = wet + pos;
                    for (int64_t i = 0; i < used; ++i)
                        w[i] += grp[i] * gain;
                    pos += step;
                    // For the first group, r = 0.5 gives 2064 - 977 = 1087 frames. The step never
                    // falls below last_step, so the loop ends.
                    step = dg.first_step - int64_t(r * double(dg.first_step - dg.last_step));
                }
            }

        for (LSoundTime i = 0; i < n; ++i)
            buffer[i * ch + c] = wet[i] * wet_gain_ + x[i] * dry_gain_;
        // Frame 0 of the wet buffer is the start of the next block after this. The ranges can
        // overlap, hence memmove, and the freed end must be zero because echoes are added to it.
        std::memmove(wet, wet + n, size_t(length_ - n) * sizeof(float));
        std::fill(wet + length_ - n, wet + length_, 0.0f);
    }

    // The comb over the mix: y = 0.8 v + 0.2 y[-C], in the float form it
    // always had.
    float* hist = comb_.get();
    for (LSoundTime i = 0; i < n; ++i) {
        // This slot holds the output of comb_delay_ frames ago. The position is shared by all
        // channels, so it moves once per frame, after the channel loop.
        float* h = hist + comb_at_ * ch;
        for (int64_t c = 0; c < ch; ++c) {
            const float v = buffer[i * ch + c];
            const float old = h[c];
            const float y = kCombMix * v + old - kCombMix * old;
            // Storing the output rather than the input makes this a feedback comb. The weights 0.8
            // and 0.2 keep a steady signal at its level.
            h[c] = y;
            buffer[i * ch + c] = y;
        }
        comb_at_ = (comb_at_ + 1) % comb_delay_;
    }
}

void RoomReverbProcess::CreateStream(LSoundSource& out, const LSoundSource& input)
{
    out = LSoundSource(new RoomReverbStream(input, settings));
}

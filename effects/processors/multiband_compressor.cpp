/*
 * Compresses a stream in four frequency bands and adds the bands up again. Read splits each sample
 * with a chain of high-pass filters, tracks the RMS level of each band over a sliding window and
 * steers the band's gain towards a target, while the output is taken half a window late so that
 * the gain can react early. Prime and Seek read and discard that delay, so callers see no shift.
 * The relative variant reuses all of this and replaces two hooks, which scale the thresholds by
 * the level of the unsplit input.
 */
#include "effects/processors/multiband_compressor.h"

#include "core/settings/settings_store.h"
#include "effects/processors/chunk_values.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// At or below this level a band simply gets its makeup gain. This also keeps a level of zero from
// being used as a divisor.
constexpr float kSilentLevel = 1.1920929e-7f;
constexpr int64_t kMaxWindow = 8192;
constexpr int64_t kMinWindow = 32;

// Limits a whole dB value to what a signed char can hold. Everything from -127 down becomes the
// silence marker, while -126 is still an ordinary value.
LdB<signed char> ClampedDb(int32_t v)
{
    if (v > 127)
        return LdB<signed char>(127);
    if (v <= -127)
        return LdB<signed char>(LdB<signed char>::kSilence);
    return LdB<signed char>(static_cast<signed char>(v));
}

// Silence is treated as -127 dB, a factor of about 4.5e-7 and not 0, so a threshold built from it
// stays above zero.
float Factor(LdB<signed char> db)
{
    return static_cast<float>(std::pow(10.0, (db.IsSilence() ? -127 : db.value) / 20.0));
}

} // namespace

MultibandCompressorSettings DefaultMultibandCompressorSettings(bool absolute)
{
    struct Row
    {
        int gain, threshold;
        double slope;
    };
    static const Row kAbsolute[4] = {{0, -17, 0.5}, {0, -12, 0.5}, {4, -8, 0.5}, {3, -3, 0.857142}};
    static const Row kRelative[4] = {{4, -12, 0.5}, {4, -9, 0.5}, {8, -6, 0.333333}, {6, -3, 0.857142}};
    MultibandCompressorSettings s;
    s.absolute = absolute;
    for (int k = 0; k < 4; ++k) {
        const Row& r = absolute ? kAbsolute[k] : kRelative[k];
        s.bands[k] = {ClampedDb(r.gain), ClampedDb(r.threshold), r.slope};
    }
    return s;
}

void ReadMultibandCompressorSettings(MultibandCompressorSettings& settings, const char* section)
{
    char flag[kSettingTextSize];
    // The flag has to be read first, because it decides which default table fills in for missing
    // band values.
    ReadSettingString(kSettingsCurrentUser, section, "MultibandCompressor_bUseAbsoluteThreshold", "1", flag);
    const bool absolute = flag[0] != '0';
    const MultibandCompressorSettings defaults = DefaultMultibandCompressorSettings(absolute);
    settings.absolute = absolute;
    for (int k = 0; k < 4; ++k) {
        char name[64];
        const MultibandCompressorBand& d = defaults.bands[k];
        std::snprintf(name, sizeof name, "MultibandCompressor_dbGain%d", k);
        settings.bands[k].gain = ClampedDb(ReadSettingInt(section, name, d.gain.value));
        std::snprintf(name, sizeof name, "MultibandCompressor_dbThreshold%d", k);
        settings.bands[k].threshold = ClampedDb(ReadSettingInt(section, name, d.threshold.value));
        std::snprintf(name, sizeof name, "MultibandCompressor_dRatio%d", k);
        settings.bands[k].slope = ReadSettingDouble(section, name, d.slope);
    }
}

// The slope is stored under the key ending in dRatio, and the reader uses it as a slope again
// without conversion.
void WriteMultibandCompressorSettings(const MultibandCompressorSettings& settings, const char* section)
{
    for (int k = 0; k < 4; ++k) {
        char name[64];
        const MultibandCompressorBand& b = settings.bands[k];
        std::snprintf(name, sizeof name, "MultibandCompressor_dbGain%d", k);
        WriteSettingInt(section, name, b.gain.value);
        std::snprintf(name, sizeof name, "MultibandCompressor_dbThreshold%d", k);
        WriteSettingInt(section, name, b.threshold.value);
        std::snprintf(name, sizeof name, "MultibandCompressor_dRatio%d", k);
        char text[64];
        std::snprintf(text, sizeof text, "%.16f", b.slope);
        WriteSettingString(kSettingsCurrentUser, section, name, text);
    }
    WriteSettingString(kSettingsCurrentUser, section, "MultibandCompressor_bUseAbsoluteThreshold",
                       settings.absolute ? "1" : "0");
}

// Keeps the window within 32 to 8192 frames. At 44100 Hz, 50 ms gives 2205 frames, 500 ms is cut
// to 8192, and zero or negative times give 32.
int64_t MultibandWindowFrames(int64_t ms, int32_t rate)
{
    const int64_t frames = MillisecondsToFrames(ms, rate);
    return frames > kMinWindow ? std::min(frames, kMaxWindow) : kMinWindow;
}

// --- stream ---

MultibandCompressorStream::MultibandCompressorStream(const LSoundSource& input,
                                                     const MultibandCompressorSettings& settings,
                                                     int64_t window_ms)
    : LSoundSourceBase(input.IsEmpty() ? kDefaultSampleRate : input->GetRate(),
                       input.IsEmpty() ? 1 : input->GetChannels(), kPeakBound),
      input_(input)
{
    // Rate and channel count are replaced by usable values so that the filters and buffers below
    // can be set up; the status records that the format was bad.
    if (rate_ < 1) {
        rate_ = kDefaultSampleRate;
        SetStatus(kStreamBadFormat);
    }
    if (channels_ == 0) {
        channels_ = 1;
        SetStatus(kStreamBadFormat);
    }
    if (!input.IsEmpty() && input->GetStatus() != kStreamOk)
        SetStatus(kStreamInputMissing);
    window_ = MultibandWindowFrames(window_ms, input.IsEmpty() ? kDefaultSampleRate : input->GetRate());
    // A 2205-frame window gives a delay of 1102, a gain update every 34 frames and a glide of 275.
    // The smallest window, 32, gives 16, 4 and 16, where the lower limits take hold.
    delay_ = window_ / 2;
    interval_ = std::max<int64_t>(window_ / 64, 4);
    glide_ = std::max<int64_t>(window_ / 8, 16);
    for (int k = 0; k < 4; ++k) {
        Band& b = bands_[k];
        b.makeup = Factor(settings.bands[k].gain);
        b.threshold = Factor(settings.bands[k].threshold);
        b.slope = settings.bands[k].slope;
        LBiquadState state;
        // The coefficients are worked out once per band and copied to each channel, which then
        // keeps its own history.
        InitHighPassBiquad(state, static_cast<int32_t>(kCorners[k]), rate_, channels_);
        b.channels.resize(channels_);
        for (int c = 0; c < channels_; ++c) {
            b.channels[c].filter = state.channels[c];
            b.channels[c].ring.assign(static_cast<size_t>(window_), 0.0f);
        }
    }
    // Sized for delay_ frames, the most that Prime and Seek ask for in one Read.
    scratch_.assign(static_cast<size_t>(delay_ * channels_), 0.0f);
    // Named with its class so that just this part is reset; the members of a derived class do not
    // exist yet at this point.
    MultibandCompressorStream::Reset();
}

// Clears the signal history but keeps the filter coefficients. Gains start at the makeup value,
// and a countdown of 0 makes the very next frame calculate new targets.
void MultibandCompressorStream::Reset()
{
    for (Band& b : bands_) {
        for (BandChannel& bc : b.channels) {
            bc.filter.x1 = bc.filter.x2 = bc.filter.y1 = bc.filter.y2 = 0.0f;
            bc.sum = 0.0f;
            std::fill(bc.ring.begin(), bc.ring.end(), 0.0f);
            bc.gain = b.makeup;
            bc.increment = 0.0f;
        }
    }
    read_index_ = 0;
    countdown_ = 0;
}

// Discards the first delay_ output frames, which come from the empty rings. The next Read then
// starts with the first input frame.
void MultibandCompressorStream::Prime()
{
    Reset();
    Read(scratch_.data(), delay_);
}

void MultibandCompressorStream::OnInputSample(int, int64_t, float) {}

float MultibandCompressorStream::GetThreshold(int, float band_threshold)
{
    return band_threshold;
}

void MultibandCompressorStream::Read(float* buffer, LSoundTime frames)
{
    if (!buffer || frames < 1)
        return;
    const int ch = channels_;
    // With no usable input, zeros are fed through the same path, so the frames still held in the
    // rings are played out.
    if (input_.IsEmpty() || GetStatus() != kStreamOk)
        std::fill(buffer, buffer + frames * ch, 0.0f);
    else
        input_->Read(buffer, frames);
    const uint64_t w = static_cast<uint64_t>(window_);
    // The write position runs delay_ frames ahead of read_index_. What is written now is heard
    // half a window later, and the level covers frames on both sides of the one being output.
    uint64_t r = (static_cast<uint64_t>(delay_) + read_index_) % w;
    for (LSoundTime f = 0; f < frames; ++f) {
        // Decided once per frame, so all channels and bands recalculate their gain on the same
        // frame.
        const bool update = countdown_ == 0;
        for (int c = 0; c < ch; ++c) {
            float& sample = buffer[f * ch + c];
            float x = sample;
            // Must run before the bands, since GetThreshold may depend on the level it updates.
            OnInputSample(c, static_cast<int64_t>(r), x);
            float out = 0.0f;
            for (int k = 0; k < 4; ++k) {
                Band& band = bands_[k];
                BandChannel& bc = band.channels[c];
                float b = x;
                // The first three bands each take the high-pass part of what is left, and the
                // fourth takes the rest. Subtracting b means the four bands add up to the input
                // again when their gains are 1.
                if (k < 3) {
                    LBiquadChannel& h = bc.filter;
                    b = h.b0 * (x + h.x2) + h.b1 * h.x1 - h.a1 * h.y1 - h.a2 * h.y2;
                    h.x2 = h.x1;
                    h.x1 = x;
                    h.y2 = h.y1;
                    h.y1 = b;
                    x -= b;
                }
                const float old = bc.ring[r];
                // The square of the sample leaving the window is removed before its slot is
                // overwritten. Rounding can push the sum slightly below zero, and the square root
                // would then give NaN.
                bc.sum = std::max(0.0f, bc.sum - old * old);
                bc.ring[r] = b;
                bc.sum += b * b;
                if (update) {
                    const float level = std::sqrt(bc.sum / static_cast<float>(window_));
                    const float t = GetThreshold(c, band.threshold);
                    float target = band.makeup;
                    // At or above the threshold the gain falls with the excess. With t = 0.251
                    // (-12 dB), a level of 1.0 and slope 0.5, the factor is 0.501, so 12 dB over
                    // becomes 6 dB over. A level equal to t gives a factor of 1, so there is no
                    // jump at the threshold.
                    if (!(std::fabs(level) <= kSilentLevel || level < t))
                        target = static_cast<float>(static_cast<double>(band.makeup) *
                                                    std::pow(static_cast<double>(t) / level, band.slope));
                    // The step aims to arrive after glide_ frames but is recalculated sooner. With
                    // 34 and 275 frames, about an eighth of the distance is covered per update,
                    // which makes the gain move smoothly.
                    bc.increment = (target - bc.gain) / static_cast<float>(glide_);
                }
                bc.gain += bc.increment;
                out += bc.gain * bc.ring[read_index_];
            }
            sample = out;
        }
        read_index_ = (read_index_ + 1) % w;
        r = (r + 1) % w;
        // Reloading and then decrementing makes updates fall exactly interval_ frames apart, for
        // example on frames 0, 34 and 68. The count carries over between calls.
        if (countdown_ == 0)
            countdown_ = static_cast<uint64_t>(interval_);
        --countdown_;
    }
}

// The input has been read delay_ frames further than what the caller has heard, so the difference
// is taken off.
LSoundTime MultibandCompressorStream::GetPosition()
{
    const LSoundTime p = input_.IsEmpty() ? 0 : input_->GetPosition();
    return std::max<LSoundTime>(0, p - delay_);
}

LSoundTime MultibandCompressorStream::GetLength()
{
    return input_.IsEmpty() ? 0 : input_->GetLength();
}

// Starts up to delay_ frames early so that filters and levels have settled by the target. With a
// delay of 1102, seeking to 5000 moves the input to 3898 and discards two runs of 1102 frames; the
// input then stands at 6102 and GetPosition gives 5000. The runs are separate because scratch_
// holds just one of them.
void MultibandCompressorStream::Seek(LSoundTime frame)
{
    Reset();
    const LSoundTime n = frame > 0 ? std::min<LSoundTime>(delay_, frame) : 0;
    if (!input_.IsEmpty())
        input_->Seek(frame - n);
    if (n > 0)
        Read(scratch_.data(), n);
    Read(scratch_.data(), delay_);
}

RelativeMultibandCompressorStream::RelativeMultibandCompressorStream(const LSoundSource& input,
                                                                     const MultibandCompressorSettings& settings,
                                                                     int64_t window_ms)
    : MultibandCompressorStream(input, settings, window_ms)
{
    // The base class has already replaced a channel count of 0, so there is at least one entry.
    levels_.resize(GetChannels());
    for (ChannelLevel& l : levels_)
        l.ring.assign(static_cast<size_t>(Window()), 0.0f);
}

void RelativeMultibandCompressorStream::Reset()
{
    for (ChannelLevel& l : levels_) {
        std::fill(l.ring.begin(), l.ring.end(), 0.0f);
        l.sum = 0.0f;
        l.level = 0.0f;
    }
    MultibandCompressorStream::Reset();
}

// Keeps the same running sum as the bands, but on the unsplit sample and at the same ring index,
// so both levels cover the same frames. The level is refreshed on update frames and held in
// between.
void RelativeMultibandCompressorStream::OnInputSample(int channel, int64_t ring_index, float sample)
{
    ChannelLevel& l = levels_[static_cast<size_t>(channel)];
    float& slot = l.ring[static_cast<size_t>(ring_index)];
    l.sum = std::max(0.0f, l.sum - slot * slot);
    slot = sample;
    l.sum += sample * sample;
    if (CountdownDue())
        l.level = std::sqrt(l.sum / static_cast<float>(Window()));
}

// With an input level of 0.5, a threshold factor of 0.251 becomes about 0.126. For silent input it
// becomes 0, and the silent-level check in Read then keeps the band at its makeup gain.
float RelativeMultibandCompressorStream::GetThreshold(int channel, float band_threshold)
{
    return band_threshold * levels_[static_cast<size_t>(channel)].level;
}

// Without settings the absolute defaults apply. The handle takes the stream before Prime runs, and
// Prime has to wait until construction is finished because Read calls the hooks of the derived
// class.
void MultibandCompressorProcess::CreateStream(LSoundSource& out, const LSoundSource& input)
{
    const MultibandCompressorSettings s = settings ? *settings : DefaultMultibandCompressorSettings(true);
    MultibandCompressorStream* stream = s.absolute
                                            ? new MultibandCompressorStream(input, s, window_ms)
                                            : new RelativeMultibandCompressorStream(input, s, window_ms);
    out = LSoundSource(stream);
    stream->Prime();
}

void MultibandCompressorProcess::GetName(char* text, size_t size) const
{
    CopyEffectName(text, size, "");
}

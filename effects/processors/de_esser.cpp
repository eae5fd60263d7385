/*
 * Turns down short stretches of sound in which the band above a chosen frequency is strong
 * compared with the band above 300 Hz. The stream buffers four seconds, keeps two high-passed
 * copies for measuring, and scales the unfiltered sound in place. Read splits a request into
 * pieces, ReadPiece calls Refill when too little is left, and Refill ends with GainPass over the
 * new frames. The effect objects turn their settings into the stream's frequency and two factors.
 * The automatic one first analyses the whole input, finding the frequency from spectra and the
 * threshold by splitting short windows into two classes.
 */
#include "effects/processors/de_esser.h"

#include "audio/stream/fft.h"
#include "audio/stream/sample_array.h"
#include "core/files/sdf_reader.h"
#include "core/files/sdf_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <utility>
#include <vector>

namespace {

// Chunk ids of the stored settings. ReadSettings finds values by these numbers, so changing one
// would leave values already stored under the old id unread.
enum : uint16_t
{
    kFrequencyChunk = 8193,
    kSensitivityChunk = 8194,
    kStrengthChunk = 8195,
};

constexpr uint32_t kDefaultFrequency = 2700, kDefaultSensitivity = 5, kDefaultStrength = 66;
constexpr int32_t kVoiceBandHz = 300;

float LevelDb(const float* samples, LSoundTime frames, uint8_t channels)
{
    const float m = MeanSquare(samples, frames, channels);
    // The same scale as the curve compressor's BlockLevel. The factor of 2 cancels when two levels
    // are compared, as GainPass does.
    return m == 0.0f ? -127.0f : 10.0f * std::log10(2.0f * m);
}

} // namespace

DeEsserStream::DeEsserStream(const LSoundSource& input, uint32_t frequency, float sensitivity, float strength)
    : LEffectFilterSource(input), frequency_(frequency), sensitivity_(sensitivity), strength_(strength)
{
    // At 48000 Hz the buffers hold 192000 frames and the analysis window, 5 ms, is 240 frames.
    capacity_ = 4 * LSoundTime(GetRate());
    window_ = GetRate() / 200;
    const size_t samples = size_t(capacity_) * GetChannels();
    main_.assign(samples, 0.0f);
    voice_.assign(samples, 0.0f);
    sibilance_.assign(samples, 0.0f);
    InitHighPassBiquad(voice_filter_, kVoiceBandHz, GetRate(), GetChannels());
    InitHighPassBiquad(sibilance_filter_, int32_t(frequency_), GetRate(), GetChannels());
}

LSoundTime DeEsserStream::GetPosition()
{
    // The input has been read up to filled_, so the frames buffered but not yet handed out are
    // taken off.
    return (input_.IsEmpty() ? 0 : input_->GetPosition()) - filled_ + read_;
}

void DeEsserStream::Seek(LSoundTime frame)
{
    LSoundFilterSource::Seek(frame);
    // Dropping the buffered frames forces a refill at the new place. The filters are set up again
    // so that no state from the old place colours the first measurements.
    read_ = filled_ = 0;
    gain_ = 1.0f;
    InitHighPassBiquad(voice_filter_, kVoiceBandHz, GetRate(), GetChannels());
    InitHighPassBiquad(sibilance_filter_, int32_t(frequency_), GetRate(), GetChannels());
}

void DeEsserStream::Read(float* buffer, LSoundTime frames)
{
    if (!buffer || frames < 1)
        return;
    // One refill serves at most the window less one analysis length.
    const LSoundTime most = std::max<LSoundTime>(1, capacity_ - window_);
    const uint8_t ch = GetChannels();
    for (LSoundTime done = 0; done < frames;) {
        const LSoundTime n = std::min(frames - done, most);
        ReadPiece(buffer + done * ch, n);
        done += n;
    }
}

void DeEsserStream::ReadPiece(float* buffer, LSoundTime n)
{
    const size_t ch = GetChannels();
    // Refills while a window's worth of frames is still unread. With 240-frame windows a request
    // for 1000 frames needs 1240 in the buffer.
    if (filled_ - read_ < window_ + n)
        Refill();
    std::memcpy(buffer, main_.data() + size_t(read_) * ch, size_t(n) * ch * sizeof(float));
    read_ += n;
}

void DeEsserStream::Refill()
{
    const size_t ch = GetChannels();
    const LSoundTime carried = filled_ - read_;
    // The three buffers stay aligned frame by frame, so they move together. The ranges may
    // overlap, hence memmove.
    for (std::vector<float>* w : {&main_, &voice_, &sibilance_})
        std::memmove(w->data(), w->data() + size_t(read_) * ch, size_t(carried) * ch * sizeof(float));
    filled_ = carried;
    read_ = 0;
    while (filled_ < capacity_) {
        const LSoundTime k = std::min<LSoundTime>(capacity_ - filled_, kStreamBlockFrames);
        float* at = main_.data() + size_t(filled_) * ch;
        ReadInput(at, k);
        // The copies are taken before filtering, as the biquads work in place and main_ must keep
        // the full band.
        std::memcpy(voice_.data() + size_t(filled_) * ch, at, size_t(k) * ch * sizeof(float));
        std::memcpy(sibilance_.data() + size_t(filled_) * ch, at, size_t(k) * ch * sizeof(float));
        // The filters keep their state between blocks and refills, so the carried frames must not
        // be filtered again.
        RunBiquad(voice_filter_, voice_.data() + size_t(filled_) * ch, k);
        RunBiquad(sibilance_filter_, sibilance_.data() + size_t(filled_) * ch, k);
        filled_ += k;
    }
    // The carried frames were scaled by the last pass; start after them.
    GainPass(carried);
}

// Measures half-overlapping windows from the given frame on and ramps the gain to each result over
// half a window. Frames before it must already be scaled; scaling them again would apply the gain
// twice.
void DeEsserStream::GainPass(LSoundTime from)
{
    const uint8_t ch = GetChannels();
    const LSoundTime hop = std::max<LSoundTime>(1, LSoundTime(double(window_) * 0.5));
    LSoundTime s = from;
    while (s < capacity_) {
        // Near the buffer's end the window shrinks to what is left. The lower bound of 1 keeps the
        // loop moving at rates under 200 Hz, where window_ is 0.
        const LSoundTime len = std::max<LSoundTime>(1, std::min(capacity_ - s, window_));
        const float a = LevelDb(sibilance_.data() + size_t(s) * ch, len, ch);
        const float b_db = LevelDb(voice_.data() + size_t(s) * ch, len, ch);
        float g = 1.0f;
        // Compares amplitudes: the window is turned down when sibilance divided by voice exceeds
        // sensitivity_.
        if (std::pow(10.0, a / 20.0) / std::pow(10.0, b_db / 20.0) > double(sensitivity_)) {
            const double x = std::pow(10.0, b_db / 20.0) * double(sensitivity_);
            const double t = x <= 0 ? -127.0 : 20.0 * std::log10(x);
            const float b = float(std::pow(10.0, b_db / 20.0));
            if (b != 0.0f)
                g = float(std::pow(10.0, (t - (t - b_db) * double(strength_)) / 20.0) / double(b));
        }
        const LSoundTime step = std::min(len, hop);
        // Nothing needs scaling when the gain is 1 and stays there.
        if (!(g == gain_ && g == 1.0f)) {
            const float delta = (g - gain_) / float(step);
            for (LSoundTime j = 0; j < step; ++j) {
                const float f = gain_ + float(j) * delta;
                // The gain is applied to the full band, not just to the part above the analysis
                // frequency.
                float* frame = main_.data() + size_t(s + j) * ch;
                for (uint8_t c = 0; c < ch; ++c)
                    frame[c] *= f;
            }
        }
        gain_ = g;
        s += step;
    }
}

// --- effect objects ---

void DeEsserProcess::CreateStream(LSoundSource& out, const LSoundSource& input)
{
    // Percentages become factors that run the other way: a sensitivity of 5 gives a ratio limit of
    // 0.95, and a strength of 66 gives 0.34. Higher settings therefore act sooner and harder.
    const float s = 1.0f - float(sensitivity) / 100.0f;
    const float f = 1.0f - float(strength) / 100.0f;
    out = LSoundSource(new DeEsserStream(input, frequency, s, f));
}

void DeEsserProcess::GetName(char* text, size_t size) const
{
    if (text && size > 0)
        std::snprintf(text, size, "%s", "De-esser");
}

LSoundProcess* DeEsserProcess::Clone() const
{
    // The fields are copied by name, so a new setting has to be added here too.
    auto* copy = new DeEsserProcess;
    copy->frequency = frequency;
    copy->sensitivity = sensitivity;
    copy->strength = strength;
    return copy;
}

void DeEsserProcess::SetParam(int32_t index, const void* v)
{
    if (!v)
        return;
    uint32_t value;
    // Copies four bytes, so v must point to that many but need not be aligned. An unknown index
    // changes nothing.
    std::memcpy(&value, v, sizeof value);
    if (index == 0)
        frequency = value;
    else if (index == 1)
        sensitivity = value;
    else if (index == 2)
        strength = value;
}

void DeEsserProcess::GetParamInfo(int32_t index, LSoundProcessParamInfo& info) const
{
    // The indices must match those in SetParam. For other indices info is left untouched.
    if (index == 0) {
        info.Set(LSoundProcessParamInfo::kInteger, 300, 10000, "Analysis Frequency", "Hz");
        info.current.Put(frequency);
    } else if (index == 1) {
        info.Set(LSoundProcessParamInfo::kInteger, 1, 100, "Sensitivity", "%");
        info.current.Put(sensitivity);
    } else if (index == 2) {
        info.Set(LSoundProcessParamInfo::kInteger, 1, 100, "Compression Strength", "%");
        info.current.Put(strength);
    }
}

void DeEsserProcess::WriteSettings(LSDFWriter& writer) const
{
    WriteHeader(writer);
    // ReadSettings finds these by id, but ReadSettingsPositional relies on the order frequency,
    // sensitivity, strength.
    writer.WriteUInt32(kFrequencyChunk, frequency);
    writer.WriteUInt32(kSensitivityChunk, sensitivity);
    writer.WriteUInt32(kStrengthChunk, strength);
}

void DeEsserProcess::ReadSettings(LSDFReader& reader, const LSDFChunk& level)
{
    ReadLevel(reader, level, [this, &reader](const LSDFChunk& c) {
        uint32_t* field = c.id == kFrequencyChunk     ? &frequency
                          : c.id == kSensitivityChunk ? &sensitivity
                          : c.id == kStrengthChunk    ? &strength
                                                      : nullptr;
        // An id that belongs to none of the fields is reported as not handled. A chunk that is
        // absent leaves its field at its current value.
        if (!field)
            return false;
        ReadChunkValue(reader, c, field);
        return true;
    });
}

// Takes values by order, ignoring their ids. A missing or unreadable value repeats the last good
// one: chunks holding 3000 and 40 give 3000, 40, 40, and no chunks at all give zeros.
void DeEsserProcess::ReadSettingsPositional(LSDFReader& reader, LSDFChunkIterator& it)
{
    uint32_t last = 0;
    bool more = true;
    uint32_t* fields[] = {&frequency, &sensitivity, &strength};
    for (size_t i = 0; i < 3; ++i) {
        // The iterator already stands on the first chunk, so it steps only from the second field
        // on, and not again once it has run out.
        const bool have = i == 0 ? it.HasCurrent() : (more && it.Next());
        more = have;
        uint32_t v;
        if (have && ReadChunkValue(reader, it.Current(), &v))
            last = v;
        *fields[i] = last;
    }
}

void DeEsserProcess::GetPresetName(int32_t index, char* name) const
{
    // The buffer must hold kPresetNameSize characters. Indices above 0 give an empty name.
    if (name)
        std::snprintf(name, kPresetNameSize, "%s", index <= 0 ? "Default" : "");
}

void DeEsserProcess::ApplyPreset(int32_t index)
{
    if (index == 0)
        SetDefaults();
}

int32_t DeEsserProcess::FindMatchingPreset() const
{
    return frequency == kDefaultFrequency && sensitivity == kDefaultSensitivity &&
                   strength == kDefaultStrength
               ? 0
               : kNoMatchingPreset;
}

void DeEsserProcess::SetDefaults()
{
    frequency = kDefaultFrequency;
    sensitivity = kDefaultSensitivity;
    strength = kDefaultStrength;
}

void DeEsserFactorsProcess::CreateStream(LSoundSource& out, const LSoundSource& input)
{
    // These settings are already factors, so they go to the stream without the conversion from
    // percentages.
    out = LSoundSource(new DeEsserStream(input, frequency_, sensitivity_, strength_));
}

// --- automatic settings ---

namespace {

constexpr double kSibilanceLowestHz = 2000, kSibilanceHighestHz = 12000;
// The high pass sits this far under the sibilance's lower edge, so the
// edge is well inside its pass band.
constexpr double kBandBelowEdge = 0.8;
// Sibilance that parts from the rest by less (amplitude ratio) is not told
// apart from ordinary speech; nor is an upper class weaker than this share.
constexpr double kLeastClassRatio = 2.0, kLeastSibilantShare = 0.3;
// Windows this far (power) under the loudest count as silence.
constexpr double kSilentBelowLoudest = 1e-5;

// The high pass under the band where the sibilant frames' spectrum peaks:
// frames are weighted by the square of the share of their energy above
// 2 kHz, so sibilant frames decide. 0 when nothing lies above 2 kHz.
uint32_t FindSibilanceFrequency(LSoundSourceBase* in, LSoundTime length)
{
    const int32_t rate = in->GetRate();
    const uint8_t ch = in->GetChannels();
    // The smallest power of two that spans at least 20 ms, between 256 and 16384 points. At 48000
    // Hz that is 1024 points with bins of 46.875 Hz.
    uint64_t order = 8;
    while ((int64_t(1) << order) < rate / 50 && order < 14)
        ++order;
    LFFT fft;
    if (!fft.Init(order))
        return 0;
    const size_t n = size_t(fft.Size()), half = n / 2;
    const double bin = double(rate) / double(n);
    const size_t voiceFrom = size_t(std::ceil(kVoiceBandHz / bin));
    const size_t highFrom = size_t(std::ceil(kSibilanceLowestHz / bin));
    // Stays below 45% of the sample rate. At 48000 Hz the search covers bins 43 to 256.
    const size_t top = std::min(half, size_t(std::min(kSibilanceHighestHz, 0.45 * rate) / bin));
    // Low rates leave too few bins above 2 kHz to look for a peak: at 4000 Hz the top would be
    // 1800 Hz.
    if (highFrom + 8 > top)
        return 0;
    std::vector<float> frame(n * ch), re(n), im(n), window(n);
    for (size_t i = 0; i < n; ++i)
        window[i] = float(0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * double(i) / double(n)));
    std::vector<double> acc(half + 1, 0.0), power(half + 1);
    in->Seek(0);
    for (LSoundTime at = 0; at + LSoundTime(n) <= length; at += LSoundTime(n)) {
        in->Read(frame.data(), LSoundTime(n));
        if (in->GetStatus() != kStreamOk)
            return 0;
        for (size_t i = 0; i < n; ++i) {
            float sum = 0;
            for (uint8_t c = 0; c < ch; ++c)
                sum += frame[i * ch + c];
            re[i] = sum * window[i];
            im[i] = 0;
        }
        fft.Forward(re.data(), im.data());
        double voice = 0, high = 0;
        for (size_t k = voiceFrom; k <= half; ++k) {
            power[k] = double(re[k]) * re[k] + double(im[k]) * im[k];
            voice += power[k];
            if (k >= highFrom)
                high += power[k];
        }
        if (voice <= 0)
            continue;
        // Dividing by the frame's energy makes loud and quiet frames count alike. A share of 0.5
        // then weighs 0.25 and a share of 0.1 just 0.01.
        const double share = high / voice, weight = share * share / voice;
        for (size_t k = highFrom; k <= top; ++k)
            acc[k] += weight * power[k];
    }
    // A moving average over seven bins evens out the noise of the frames.
    std::vector<double> smooth(top + 1, 0.0);
    size_t peak = highFrom;
    for (size_t k = highFrom; k <= top; ++k) {
        // The inner min stops the unsigned subtraction from wrapping. At the ends the average runs
        // over fewer bins and is divided by their number.
        const size_t from = std::max(highFrom, k - std::min<size_t>(k, 3)), to = std::min(top, k + 3);
        double sum = 0;
        for (size_t j = from; j <= to; ++j)
            sum += acc[j];
        smooth[k] = sum / double(to - from + 1);
        if (smooth[k] > smooth[peak])
            peak = k;
    }
    if (!(smooth[peak] > 0))
        return 0;
    // The lower edge: down from the peak while within 6 dB of it.
    size_t edge = peak;
    // These are powers, so a quarter of the peak is 6 dB down.
    while (edge > highFrom && smooth[edge - 1] >= smooth[peak] / 4)
        --edge;
    // An edge at bin 100 of 46.875 Hz lies at 4687.5 Hz and gives 3750 Hz.
    const double hz = std::round(kBandBelowEdge * double(edge) * bin);
    return uint32_t(std::clamp(hz, 300.0, 10000.0));
}

// Per 5 ms window (the stream's analysis length) the amplitude share of the
// band above `frequency` in the band above 300 Hz, through the stream's own
// filters; silent windows are left out.
std::vector<double> WindowShares(LSoundSourceBase* in, LSoundTime length, uint32_t frequency)
{
    const int32_t rate = in->GetRate();
    const uint8_t ch = in->GetChannels();
    const LSoundTime w = std::max<LSoundTime>(1, rate / 200);
    LBiquadState voiceFilter, sibilanceFilter;
    InitHighPassBiquad(voiceFilter, kVoiceBandHz, rate, ch);
    InitHighPassBiquad(sibilanceFilter, int32_t(frequency), rate, ch);
    const LSoundTime block = w * 40;
    std::vector<float> voice(size_t(block) * ch), sibilance(size_t(block) * ch);
    std::vector<std::pair<float, float>> levels; // voice, sibilance mean squares
    float loudest = 0;
    in->Seek(0);
    for (LSoundTime at = 0; at + w <= length;) {
        // Rounds down to whole windows, so a part window at the end is left out. The loop
        // condition makes sure there is at least one.
        const LSoundTime k = std::min(block, (length - at) / w * w);
        in->Read(voice.data(), k);
        if (in->GetStatus() != kStreamOk)
            return {};
        std::memcpy(sibilance.data(), voice.data(), size_t(k) * ch * sizeof(float));
        RunBiquad(voiceFilter, voice.data(), k);
        RunBiquad(sibilanceFilter, sibilance.data(), k);
        for (LSoundTime s = 0; s < k; s += w) {
            const float mv = MeanSquare(voice.data() + size_t(s) * ch, w, ch);
            levels.emplace_back(mv, MeanSquare(sibilance.data() + size_t(s) * ch, w, ch));
            loudest = std::max(loudest, mv);
        }
        at += k;
    }
    std::vector<double> shares;
    // A second pass, since the loudest window is known only once the input has been read. The
    // limit of 1e-5 in power is 50 dB below it.
    for (const auto& [mv, ms] : levels)
        if (mv > 0 && double(mv) > kSilentBelowLoudest * double(loudest))
            shares.push_back(std::log(std::sqrt(std::max(double(ms), 1e-30) / double(mv))));
    return shares;
}

// The median of sorted[from, to).
double Median(const std::vector<double>& sorted, size_t from, size_t to)
{
    // The range must not be empty and must be sorted; an even count gives the mean of the middle
    // two.
    const size_t n = to - from, mid = from + n / 2;
    return n % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
}

} // namespace

DeEsserAnalysis AnalyseDeEsser(LSoundSourceBase* input)
{
    DeEsserAnalysis result;
    if (!input || input->GetStatus() != kStreamOk || input->GetRate() < 1 || input->GetChannels() < 1)
        return result;
    const LSoundTime length = input->GetLength();
    const uint32_t frequency = FindSibilanceFrequency(input, length);
    std::vector<double> shares;
    if (frequency)
        shares = WindowShares(input, length, frequency);
    // Leaves the input at its start, not where the caller had it, whether or not the analysis
    // succeeded.
    input->Seek(0);
    if (shares.size() < 2)
        return result;
    // Two classes of windows (log shares): each class's centre is its median,
    // the border halfway between the centres, until the border stays put.
    std::sort(shares.begin(), shares.end());
    double border = (shares.front() + shares.back()) / 2, low = 0, high = 0;
    for (int round = 0; round < 64; ++round) {
        // Shares equal to the border fall into the lower class. If one class comes out empty, as
        // when all shares are equal, there is nothing to separate.
        const size_t split = size_t(std::upper_bound(shares.begin(), shares.end(), border) - shares.begin());
        if (split == 0 || split == shares.size())
            return result;
        low = Median(shares, 0, split);
        high = Median(shares, split, shares.size());
        const double next = (low + high) / 2;
        // An exact comparison is enough: an unchanged split gives the same medians and so the same
        // border. The limit of 64 rounds bounds the loop anyway.
        if (next == border)
            break;
        border = next;
    }
    // Centres at shares of 0.1 and 0.6 pass both tests, being a factor of 6 apart with the upper
    // one above 0.3.
    if (high - low < std::log(kLeastClassRatio) || high < std::log(kLeastSibilantShare))
        return result;
    result.frequency = frequency;
    // Back from logarithm to amplitude ratio, the form GainPass compares against. Centres at 0.1
    // and 0.6 give their geometric mean, about 0.245.
    result.sensitivity = float(std::clamp(std::exp(border), 0.01, 0.99));
    result.found = true;
    return result;
}

void DeEsserAutoProcess::CreateStream(LSoundSource& out, const LSoundSource& input)
{
    // Reads through the whole input before the stream is built and leaves it at the start. The
    // result stays in found; when nothing was found, the stream gets the values a fresh
    // DeEsserAnalysis holds.
    found = AnalyseDeEsser(input.Get());
    const float f = 1.0f - float(strength) / 100.0f;
    out = LSoundSource(new DeEsserStream(input, found.frequency, found.sensitivity, f));
}

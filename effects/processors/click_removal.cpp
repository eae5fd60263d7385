/*
 * Finds short clicks in a stream and replaces them with samples predicted from the sound before
 * them. The stream works on a one-second buffer held twice under the same frame numbers: the audio
 * to deliver, and a high-passed copy used only to measure levels. Read asks for a refill when too
 * little scanned audio is left; the refill shifts both buffers, reads and filters new input, and
 * scans it, repairing the audio in place before it is handed out. The effect object at the end
 * holds the two settings and passes them to each new stream.
 */
#include "effects/processors/click_removal.h"

#include "audio/stream/sample_array.h"
#include "audio/stream/sound_source.h"
#include "core/files/sdf_reader.h"
#include "core/files/sdf_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

enum : uint16_t
{
    kSensitivityChunk = 8193,
    kLengthChunk = 8194,
};

constexpr uint32_t kDefaultSensitivity = 50, kDefaultLength = 8, kMaxSensitivity = 99;
constexpr int32_t kDetectorHz = 3000;
constexpr uint64_t kMaxOrder = 1024;
constexpr LSoundTime kBlend = 32;

} // namespace

// --- linear prediction ---

void LLPCWork::Analyse(const float* samples, uint64_t n)
{
    // Fits a predictor of order p to n samples by the Levinson-Durbin recursion on their
    // autocorrelation. The result satisfies x[t] = -(a[1] x[t-1] + ... + a[p] x[t-p]), with a[0]
    // fixed at 1.
    const uint64_t p = order_;
    std::vector<double> x(n + p + 1, 0.0);
    if (n > 0) {
        window_.Init(n);
        window_.Apply(samples, x.data());
    }
    r_.assign(p + 1, 0.0);
    for (uint64_t i = 0; i <= p; ++i) {
        double sum = 0;
        for (uint64_t t = 0; t + i < n; ++t)
            sum += x[t] * x[t + i];
        r_[i] = sum;
    }
    a_.assign(p + 1, 0.0);
    a_[0] = 1.0;
    // Silence or an empty frame leaves all coefficients after a[0] at 0, so the prediction is 0;
    // it also avoids a division by zero below.
    if (p == 0 || r_[0] == 0.0)
        return;
    double e = r_[0];
    // Each round raises the order by one, and e is the error left so far. With r = 1, 0.9 the
    // first round has k = -0.9, sets a[1] to -0.9 and leaves e = 0.19. After an early exit the
    // higher coefficients stay 0.
    for (uint64_t m = 1; m <= p; ++m) {
        double acc = 0;
        for (uint64_t i = 0; i < m; ++i)
            acc += a_[i] * r_[m - i];
        // A reflection of magnitude 1 or more (rounding on a nearly
        // singular frame, such as a pure tone) would make the predictor
        // unstable: keep the order reached.
        if (e <= 0.0)
            break;
        const double k = -acc / e;
        // Written as a negation so that a NaN also ends the recursion.
        if (!(std::fabs(k) < 1.0))
            break;
        // Coefficients i and m - i depend on each other's old values, so each pair is updated
        // together; for an even m the middle one pairs with itself. At i = 0 the still zero a[m]
        // becomes k and a[0] stays 1.
        for (uint64_t i = 0; i <= m / 2; ++i) {
            const uint64_t j = m - i;
            if (i == j) {
                a_[i] += k * a_[i];
            } else {
                const double ai = a_[i], aj = a_[j];
                a_[i] = ai + k * aj;
                a_[j] = aj + k * ai;
            }
        }
        e *= 1.0 - k * k;
    }
}

// --- the stream ---

ClickRemovalStream::ClickRemovalStream(const LSoundSource& input, uint32_t sensitivity,
                                       uint32_t max_length_ms)
    : LEffectFilterSource(input)
{
    const LSoundTime rate = GetRate();
    capacity_ = rate;
    window_ = rate / 100;
    refine_ = MillisecondsToFrames(1, int32_t(rate));
    // The cap of a quarter second keeps the scan's end at least half a buffer from the start,
    // however long a click is asked for.
    max_click_ = std::min<LSoundTime>(MillisecondsToFrames(max_length_ms, int32_t(rate)), rate / 4);
    // Past its 0..99 range (a damaged file) the thresholds turn negative and
    // every window reads as a click, each one a full linear-prediction repair.
    const double s = double(std::min(sensitivity, kMaxSensitivity));
    // Thresholds in dB for a rise over one, two, three or four steps in a row. Sensitivity 50
    // gives 5, 7.5, 9.5 and 11 with a margin of 3; a higher sensitivity lowers the thresholds and
    // widens the margin.
    const double factors[4] = {0.1, 0.15, 0.19, 0.22};
    for (int i = 0; i < 4; ++i)
        thresholds_[i] = float((100.0 - s) * factors[i]);
    margin_ = float(0.06 * s);
    audio_.assign(size_t(capacity_) * GetChannels(), 0.0f);
    detector_.assign(audio_.size(), 0.0f);
    InitHighPassBiquad(filter_, kDetectorHz, GetRate(), GetChannels());
}

LSoundTime ClickRemovalStream::GetPosition()
{
    // The input stands at the end of what was read ahead. With 48000 frames buffered and 1000
    // delivered, an input at 48000 means position 1000.
    return (input_.IsEmpty() ? 0 : input_->GetPosition()) - filled_ + out_;
}

void ClickRemovalStream::Seek(LSoundTime frame)
{
    LSoundFilterSource::Seek(frame);
    filled_ = out_ = scan_ = 0;
    // Far above any ordinary level, so the first window after a seek counts as a fall and cannot
    // pass for a click. The filter is reset as well, since its memory belongs to the old place.
    background_ = 127.0f;
    InitHighPassBiquad(filter_, kDetectorHz, GetRate(), GetChannels());
}

void ClickRemovalStream::Read(float* buffer, LSoundTime frames)
{
    if (!buffer || frames < 1)
        return;
    // A refill scans up to this far ahead of the delivered position, less
    // one window: larger reads are served in pieces.
    const LSoundTime scan_end = capacity_ - 2 * std::max(window_, max_click_);
    // At 48000 Hz with 8 ms clicks the scan ends at 48000 - 960 = 47040, and a piece has at most
    // 47040 - 480 = 46560 frames. One refill is then enough for each piece.
    const LSoundTime most = std::max<LSoundTime>(1, std::min(capacity_, scan_end - window_));
    const uint8_t ch = GetChannels();
    for (LSoundTime done = 0; done < frames;) {
        const LSoundTime n = std::min(frames - done, most);
        ReadPiece(buffer + done * ch, n);
        done += n;
    }
}

void ClickRemovalStream::ReadPiece(float* buffer, LSoundTime n)
{
    const size_t ch = GetChannels();
    // One window behind the scan position is held back, because a click found later may begin a
    // little before the place where it was noticed.
    if (scan_ - out_ - window_ < n)
        Refill();
    n = std::min(n, capacity_ - out_);
    std::memcpy(buffer, audio_.data() + size_t(out_) * ch, size_t(n) * ch * sizeof(float));
    out_ += n;
}

void ClickRemovalStream::Refill()
{
    const size_t ch = GetChannels();
    const size_t keep = size_t(capacity_ - out_) * ch;
    // The detector copy is moved rather than filtered anew: the filter carries its state from
    // block to block, so each frame has to pass through it once and in order.
    std::memmove(audio_.data(), audio_.data() + size_t(out_) * ch, keep * sizeof(float));
    std::memmove(detector_.data(), detector_.data() + size_t(out_) * ch, keep * sizeof(float));
    filled_ = std::max<LSoundTime>(0, filled_ - out_);
    scan_ = std::max<LSoundTime>(0, scan_ - out_);
    out_ = 0;
    while (filled_ < capacity_) {
        const LSoundTime k = std::min<LSoundTime>(kStreamBlockFrames, capacity_ - filled_);
        float* a = audio_.data() + size_t(filled_) * ch;
        float* d = detector_.data() + size_t(filled_) * ch;
        ReadInput(a, k);
        std::memcpy(d, a, size_t(k) * ch * sizeof(float));
        RunBiquad(filter_, d, k);
        filled_ += k;
    }
    // The scan stops short of the buffer's end so that a click peaking just before that point
    // still has room for the search for its end and for the last window measured.
    Scan(capacity_ - 2 * std::max(window_, max_click_));
    out_ = 0;
}

float ClickRemovalStream::Level(LSoundTime from, LSoundTime frames) const
{
    frames = std::min(frames, capacity_ - from);
    if (from < 0 || frames < 1)
        return -127.0f;
    // The factor 2 puts a full-scale sine, whose mean square is 0.5, at 0 dB.
    const float m = MeanSquare(detector_.data() + size_t(from) * GetChannels(), frames, GetChannels());
    // -127 is the floor: a window of digital silence must not measure
    // louder than one holding a filter's last tiny tail.
    return m == 0.0f ? -127.0f : std::max(-127.0f, 10.0f * std::log10(2.0f * m));
}

void ClickRemovalStream::Scan(LSoundTime end)
{
    const size_t ch = GetChannels();
    const LSoundTime W = window_, M = refine_, Lmax = max_click_;
    // Steps of at least one frame, so a very low rate still advances.
    const LSoundTime eighth = std::max<LSoundTime>(1, W / 8);
    const LSoundTime m8 = M / 8;
    float h[4] = {0, 0, 0, 0};
    // Looks for a sudden rise in level, finds the peak and both ends of the burst, and has it
    // repaired when it is short enough. Each path through the loop moves scan_ forward by at least
    // one frame. Levels come from the detector copy, which Repair leaves alone, so a repair does
    // not alter later measurements.
    while (scan_ < end) {
        const LSoundTime P = scan_;
        const LSoundTime w = std::min(W, end - P);
        const float l = Level(P, w);
        h[3] = h[2];
        h[2] = h[1];
        h[1] = h[0];
        // Without an onset, background_ is the level one step earlier, so d is the rise since
        // then. The cap of 12 still lies above the largest single-step threshold, 10 at
        // sensitivity 0.
        float d = l - background_;
        if (d >= 12)
            d = 12;
        if (d <= -70)
            d = -70;
        h[0] = d;

        bool onset = d > thresholds_[0];
        // A click may build up over overlapping windows, so unbroken rises are added together. At
        // sensitivity 50 two rises of 4 dB each miss the limit of 5, but their sum of 8 passes
        // 7.5; the background then goes back to the level before the run, 8 dB below l.
        if (!onset && d > 0) {
            float sum = d;
            for (int i = 1; i <= 3; ++i) {
                if (h[i] <= 0)
                    break;
                sum += h[i];
                if (sum >= thresholds_[i]) {
                    onset = true;
                    background_ = l - sum;
                    break;
                }
            }
        }
        const LSoundTime step = std::max<LSoundTime>(1, std::min(eighth, w));
        if (!onset) {
            background_ = l;
            scan_ += step;
            continue;
        }

        // The burst's peak: the first largest positive or negative sample.
        const float* dp = detector_.data() + size_t(P) * ch;
        float hi = 0, lo = 0;
        size_t hi_at = 0, lo_at = 0;
        for (size_t i = 0; i < size_t(w) * ch; ++i) {
            if (dp[i] > hi) {
                hi = dp[i];
                hi_at = i;
            }
            if (dp[i] < lo) {
                lo = dp[i];
                lo_at = i;
            }
        }
        // The index counts interleaved samples across all channels; dividing by the channel count
        // gives the frame.
        const LSoundTime c = P + LSoundTime((hi >= -lo ? hi_at : lo_at) / ch);

        // Its end: back near the background and below half its top.
        LSoundTime k = step, q = c;
        float top = l;
        bool found = false;
        while (true) {
            q = c + k;
            if (q >= c + Lmax)
                break;
            const float v = Level(q, w);
            top = std::max(top, v);
            k += step;
            // Both tests are needed. With background -60 and margin 3, a top of -40 asks for -57
            // or less, where the margin decides; a weak burst with top -56 asks for -58, where the
            // halfway point decides.
            if (v - background_ <= margin_ && v <= background_ + (top - background_) / 2) {
                found = true;
                break;
            }
        }
        if (!found) {
            if (k > Lmax) {
                scan_ = q; // longer than a click: left alone
            } else {
                background_ = l;
                h[0] = h[1] = h[2] = h[3] = 0;
                scan_ += step;
            }
            continue;
        }

        // Refine the start in 1 ms windows: walking back, the first window
        // louder than the one after it.
        LSoundTime start = c, limit = c + Lmax;
        if (c - m8 > 0) {
            float prev = 127;
            for (LSoundTime t = c - m8; t > 0; t -= std::max<LSoundTime>(1, M)) {
                const float lv = Level(t, M);
                if (lv > prev) {
                    start = t;
                    limit = start + Lmax;
                    break;
                }
                prev = lv;
            }
        }
        // And the end: the first 1 ms window louder than the one before it.
        LSoundTime stop;
        // Here limit is Lmax past the refined start, which may lie well before the peak.
        if (q < limit) {
            float prev = 127;
            bool rose = false;
            for (LSoundTime t = q; t < limit; t += std::max<LSoundTime>(1, m8)) {
                const float lv = Level(t, M);
                if (lv > prev) {
                    stop = t + M;
                    background_ = prev;
                    rose = true;
                    break;
                }
                prev = lv;
            }
            // The level never rose again, so the longest allowed end is taken, and the last level
            // measured becomes the background.
            if (!rose) {
                stop = c + Lmax;
                background_ = prev;
            }
        } else {
            // This happens only when the start was moved back from c, so stop - start exceeds Lmax
            // and no repair follows. The background of 127 makes the next window a fall, not an
            // onset.
            stop = c + Lmax;
            background_ = 127;
        }
        scan_ = std::max(q, stop - M);
        // Ends the run of rises, so those of this burst cannot add to the next one.
        h[0] = 0;
        if (stop - start > 0 && stop - start <= Lmax)
            Repair(start, stop);
    }
}

void ClickRemovalStream::Repair(LSoundTime start, LSoundTime end)
{
    const size_t ch = GetChannels();
    // The predictor looks back p frames, so the order may not exceed the frames available before
    // start.
    const uint64_t p = std::min<uint64_t>(uint64_t(start), kMaxOrder);
    // From frame 4096 on, the analysed stretch ends right before the click, so the model is built
    // from sound the click has not touched.
    const LSoundTime from =
        start >= LSoundTime(LLPCWork::kAnalysisLength) ? start - LLPCWork::kAnalysisLength : 0;
    // Below 4096 Hz the buffer holds less than one analysis frame.
    const LSoundTime n = std::min<LSoundTime>(LLPCWork::kAnalysisLength, capacity_ - from);
    std::vector<float> x(size_t(std::max<LSoundTime>(n, 0)));
    end = std::min(end, capacity_);
    // Every channel gets its own coefficients, but all are repaired over the same frames.
    for (size_t j = 0; j < ch; ++j) {
        for (LSoundTime i = 0; i < n; ++i)
            x[size_t(i)] = audio_[size_t(from + i) * ch + j];
        LLPCWork work(p);
        work.Analyse(x.data(), uint64_t(n));
        const std::vector<double>& a = work.Coefficients();
        float* A = audio_.data();
        // Reads the buffer as it is now, so frames predicted earlier feed the later ones; t has to
        // run upward from start.
        auto predict = [&](LSoundTime t) {
            float sum = 0.0f;
            for (uint64_t i = 1; i <= p; ++i)
                sum -= float(a[i] * double(A[size_t(t - LSoundTime(i)) * ch + j]));
            return sum;
        };
        for (LSoundTime t = start; t < end; ++t)
            A[size_t(t) * ch + j] = predict(t);
        // Fades from prediction to the real signal to avoid a step at the seam: the predicted
        // share is 1 at end, 0.5 sixteen frames on and 1/32 at the last frame.
        for (LSoundTime t = end; t < std::min(end + kBlend, capacity_); ++t) {
            const float g = 1.0f - float(t - end) / float(kBlend);
            float& s = A[size_t(t) * ch + j];
            s = (1.0f - g) * s + g * predict(t);
        }
    }
}

// --- the effect object ---

void ClickPopRemovalProcess::CreateStream(LSoundSource& out, const LSoundSource& input)
{
    // The stream gets copies of the two values, so a later SetParam affects only streams made
    // after it.
    out = LSoundSource(new ClickRemovalStream(input, sensitivity, max_length));
}

void ClickPopRemovalProcess::GetName(char* text, size_t size) const
{
    if (text && size > 0)
        std::snprintf(text, size, "%s", "Click/Pop Removal");
}

LSoundProcess* ClickPopRemovalProcess::Clone() const
{
    auto* copy = new ClickPopRemovalProcess;
    copy->sensitivity = sensitivity;
    copy->max_length = max_length;
    return copy;
}

void ClickPopRemovalProcess::SetParam(int32_t index, const void* v)
{
    if (!v)
        return;
    // The value must be four bytes wide; copying it makes no demand on the pointer's alignment.
    // Nothing is range-checked here, as the stream's constructor limits both settings.
    uint32_t value;
    std::memcpy(&value, v, sizeof value);
    if (index == 0)
        sensitivity = value;
    else if (index == 1)
        max_length = value;
}

void ClickPopRemovalProcess::GetParamInfo(int32_t index, LSoundProcessParamInfo& info) const
{
    if (index == 0) {
        info.Set(LSoundProcessParamInfo::kInteger, 0, kMaxSensitivity, "Click Sensitivity", "%");
        info.current.Put(sensitivity);
    } else if (index == 1) {
        info.Set(LSoundProcessParamInfo::kInteger, 1, 200, "Max Click Length", "ms");
        info.current.Put(max_length);
    }
}

void ClickPopRemovalProcess::WriteSettings(LSDFWriter& writer) const
{
    WriteHeader(writer);
    writer.WriteUInt32(kSensitivityChunk, sensitivity);
    writer.WriteUInt32(kLengthChunk, max_length);
}

void ClickPopRemovalProcess::ReadSettings(LSDFReader& reader, const LSDFChunk& level)
{
    ReadLevel(reader, level, [this, &reader](const LSDFChunk& c) {
        uint32_t* field = c.id == kSensitivityChunk ? &sensitivity
                          : c.id == kLengthChunk    ? &max_length
                                                    : nullptr;
        if (!field)
            return false;
        ReadChunkValue(reader, c, field);
        return true;
    });
}

// Takes values by position, whatever their ids. A chunk that is absent or unreadable repeats the
// value before it: a lone 30 sets both fields to 30, and no chunks at all set both to 0.
void ClickPopRemovalProcess::ReadSettingsPositional(LSDFReader& reader, LSDFChunkIterator& it)
{
    uint32_t last = 0;
    bool more = true;
    uint32_t* fields[] = {&sensitivity, &max_length};
    for (size_t i = 0; i < 2; ++i) {
        const bool have = i == 0 ? it.HasCurrent() : (more && it.Next());
        more = have;
        uint32_t v;
        if (have && ReadChunkValue(reader, it.Current(), &v))
            last = v;
        *fields[i] = last;
    }
}

void ClickPopRemovalProcess::GetPresetName(int32_t index, char* name) const
{
    // The caller's buffer must hold kPresetNameSize bytes; an index other than 0 yields an empty
    // name.
    if (name)
        std::snprintf(name, kPresetNameSize, "%s", index == 0 ? "Default" : "");
}

void ClickPopRemovalProcess::ApplyPreset(int32_t index)
{
    if (index == 0)
        SetDefaults();
}

int32_t ClickPopRemovalProcess::FindMatchingPreset() const
{
    return sensitivity == kDefaultSensitivity && max_length == kDefaultLength ? 0 : kNoMatchingPreset;
}

void ClickPopRemovalProcess::SetDefaults()
{
    sensitivity = kDefaultSensitivity;
    max_length = kDefaultLength;
}

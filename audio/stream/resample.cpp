/*
 * Converts sample rates by running a short filter over the input, with one row of coefficients for
 * each fractional position between two input frames. LResampleFilter::Design picks the ratio L/M
 * and fills the rows; the source and the sink then step through them alike, adding M per output
 * frame and turning whole multiples of L into input frames. The source pulls input into a sliding
 * history on demand, while the sink collects what is written and pushes results into its inner
 * sink. Both keep their window position between calls, so blocks must follow in stream order
 * unless Seek or Truncate resets it.
 */
#include "audio/stream/resample.h"

#include "audio/stream/channel_convert.h"

#include <cmath>
#include <cstring>
#include <numeric>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kApproxTolerance = 0.00001;
// Every pair of the usual rates needs at most a few thousand phases.
constexpr int64_t kMaxExactPhases = 65536;

// Modified Bessel function of order 0 as a fixed 7-term series.
double BesselI0(double x)
{
    // Each term is the previous one times (x/2)^2 / k^2: x = 2 gives 1, 1, 0.25 and so on. Design
    // divides by the same series at beta, so cutting it short still leaves the window at 1 in its
    // centre.
    const double x2 = x * x;
    double term = 1.0, sum = 1.0;
    for (int k = 1; k <= 6; ++k) {
        term *= x2 / (4.0 * k * k);
        sum += term;
    }
    return sum;
}

} // namespace

void LResampleFilter::Design(int32_t in_rate, int32_t out_rate, int tap_count, uint32_t quality)
{
    // Cleared first and set again only once the table is allocated, so a return in between leaves
    // IsValid false.
    phases = 0;
    step = 0;
    taps = 0;
    coefficients.Free();
    if (tap_count <= 0 || tap_count % 2 == 0)
        return;
    const int64_t in = in_rate > 0 ? in_rate : kDefaultSampleRate;
    const int64_t out = out_rate > 0 ? out_rate : kDefaultSampleRate;
    const double r = double(in) / double(out);

    int64_t l = 0, m = 0;
    // The exact ratio in lowest terms: 44100 to 48000 has the common divisor 300, so L = 160 and M
    // = 147, and 160 output frames use up 147 input frames.
    if ((quality & 0xFF) == 0)
        l = in % out == 0 ? 1 : out / std::gcd(in, out);
    if (l > 0 && l <= kMaxExactPhases) {
        m = l * in / out;
    } else {
        // Approximated: asked for, or an exact ratio whose phase table
        // would take gigabytes (a file's rates are any numbers).
        l = 0;
        double best = r;
        int64_t best_d = 1;
        // Denominators are tried upwards, each with its nearest numerator, and the first within
        // the tolerance wins, which keeps the table small; 44100 to 48000 again ends at 147/160.
        // If none is close enough, the best one seen is used.
        for (int64_t d = 1; d <= 255; ++d) {
            int64_t n = static_cast<int64_t>(r * d + 0.5);
            double error = std::fabs(r - double(n % 65536) / double(d));
            if (error < best) {
                best = error;
                best_d = d;
            }
            if (error < kApproxTolerance) {
                l = d;
                m = n;
                break;
            }
        }
        if (l == 0) {
            l = best_d;
            m = static_cast<int64_t>(r * l + 0.5);
        }
    }
    // A ratio under 0.00001 accepts 0/1 at once, and a step of 0 would hold the window on one
    // input frame for ever.
    if (m == 0)
        m = 1;

    if (!coefficients.TryAllocate(uint64_t(l) * uint64_t(tap_count)))
        return;
    phases = static_cast<int32_t>(l);
    step = static_cast<int32_t>(m);
    taps = tap_count;

    // The cut-off is a fraction of the input's Nyquist frequency. Going down, it lies a fixed
    // margin below the output's: 48000 to 24000 gives 0.5 - 0.046875 = 0.453125.
    const double fc = out <= in ? double(out) / double(in) - 0.046875 : 0.975;
    const double beta = out <= in ? 4.538 : 5.6;
    const int half = tap_count / 2;
    // One more than the half width, because t comes close to -(half + 1) in the last rows; the
    // square root below thus keeps a positive argument.
    const double h = half + 1;
    const double norm = fc / BesselI0(beta);
    for (int64_t p = 0; p < l; ++p) {
        float* row = coefficients.Get() + p * tap_count;
        for (int j = 0; j < tap_count; ++j) {
            const double t = double(j - half) - double(p) / double(l);
            double v;
            // Row 0 has a tap exactly on the output position, where sin(x) / x would be 0 / 0.
            if (t == 0.0) {
                v = fc;
            } else {
                const double x = kPi * fc * t;
                v = std::sin(x) / x * norm * BesselI0(beta * std::sqrt(1.0 - t * t / (h * h)));
            }
            row[j] = static_cast<float>(v);
        }
    }
}

// --- pull side ---

LResampleSource::LResampleSource(const LSoundSource& input, int32_t target_rate, uint32_t quality)
    : LSoundFilterSource(input)
{
    filter_.Design(input.IsEmpty() ? kDefaultSampleRate : input->GetRate(), target_rate, kTaps, quality);
    if (target_rate < 1) {
        rate_ = kDefaultSampleRate;
        SetStatus(kStreamBadFormat);
    } else {
        rate_ = target_rate;
    }
    // The filter's negative lobes can lift a peak above the input's, so the bound is raised, but
    // not once it is past 8.
    if (peak_bound_ <= 8.0f)
        peak_bound_ *= 2.0f;
    // The 63 preamble frames carry the window across a wrap; new input follows them. Zeroing gives
    // the first window silence on its left: it starts at 32, and its centre, 32 + 31 = 63, is the
    // first input frame.
    const uint64_t floats = uint64_t(channels_) * (kHistory + kTaps);
    if (!history_.TryAllocate(floats)) {
        SetStatus(kStreamOutOfMemory);
        return;
    }
    std::memset(history_.Get(), 0, floats * sizeof(float));
    if (!filter_.IsValid() && status_ == kStreamOk)
        SetStatus(kStreamOutOfMemory);
}

void LResampleSource::Refill()
{
    const int ch = channels_;
    float* h = history_.Get();
    // Read calls this with window_start_ >= filled_, so the 63 frames from index filled_ on hold
    // all the window still needs. Moving them to the front and lowering both indices keeps the
    // window on the same frames.
    if (filled_ >= kWrapAt) {
        std::memmove(h, h + filled_ * ch, sizeof(float) * kTaps * ch);
        window_start_ -= filled_;
        filled_ = 0;
    }
    LSoundTime room = kHistory - filled_;
    if (input_->IsGrowing()) {
        // Read only what has been written so far, but always make progress.
        LSoundTime available = input_->GetLength() - input_->GetPosition();
        // Read loops until filled_ passes window_start_, so a refill of 0 frames would never let
        // it finish.
        room = std::min(room, available > 0 ? available : LSoundTime(64));
    }
    const LSoundTime n = std::min(room, kStreamBlockFrames);
    input_->Read(h + (filled_ + kTaps) * ch, n);
    filled_ += n;
    if (input_->GetStatus() != kStreamOk)
        SetStatus(input_->GetStatus());
}

void LResampleSource::Read(float* buffer, LSoundTime frames)
{
    if (!buffer || frames < 1 || !filter_.IsValid() || !history_.Get())
        return;
    const int ch = channels_;
    const int64_t l = filter_.phases;
    const int64_t m = filter_.step;
    const float* h = history_.Get();
    for (LSoundTime f = 0; f < frames; ++f) {
        // The advance is applied when the next frame is asked for, so no input is pulled early.
        // With L = 160 and M = 147 the accumulator runs 0, 147, 294; the third frame moves the
        // window by 1 and uses row 134.
        window_start_ += accumulator_ / l;
        const int64_t p = accumulator_ % l;
        while (window_start_ >= filled_)
            Refill();
        const float* row = filter_.Row(static_cast<int32_t>(p));
        // Taken after the refills, since a wrap changes window_start_.
        const float* w = h + window_start_ * ch;
        float* o = buffer + f * ch;
        if (ch == 1) {
            float s = 0.0f;
            for (int j = 0; j < kTaps; ++j)
                s += row[j] * w[j];
            o[0] = s;
        } else if (ch == 2) {
            float s0 = 0.0f, s1 = 0.0f;
            for (int j = 0; j < kTaps; ++j) {
                s0 += row[j] * w[2 * j];
                s1 += row[j] * w[2 * j + 1];
            }
            o[0] = s0;
            o[1] = s1;
        } else {
            for (int c = 0; c < ch; ++c) {
                float s = 0.0f;
                for (int j = 0; j < kTaps; ++j)
                    s += row[j] * w[j * ch + c];
                o[c] = s;
            }
        }
        accumulator_ = p + m;
    }
}

LSoundTime LResampleSource::GetPosition()
{
    const int64_t m = filter_.step, l = filter_.phases;
    if (m == 0)
        return 0;
    // Input frame under the window centre of the next output.
    const int64_t c = input_->GetPosition() - (kHalf + 1) - filled_ + window_start_;
    // Output frame k lies at input position k * M / L, solved here for k with whole multiples of M
    // split off to keep the products small. After two frames at 147/160, c is 0 and the
    // accumulator 294, which gives 2.
    return (c / m) * l + ((c % m) * l + accumulator_) / m;
}

LSoundTime LResampleSource::GetLength()
{
    const int64_t m = filter_.step, l = filter_.phases;
    if (m == 0)
        return 0;
    const bool growing = input_->IsGrowing();
    // A growing input's last frames still lack the right half of the window.
    const int64_t n = input_->GetLength() - (growing ? kHalf + 2 : 0);
    return (n / m) * l + ((n % m) * l) / m - (growing ? 1 : 0);
}

void LResampleSource::Seek(LSoundTime frame)
{
    const int64_t l = filter_.phases, m = filter_.step;
    if (l == 0 || !history_.Get())
        return;
    const int64_t q = frame / l, r = frame % l;
    // The input goes 31 frames before the window's centre. At 147/160, frame 400 lies at 367.5, so
    // start is 367 - 31 = 336 and the accumulator 80.
    const int64_t start = q * m + (m * r) / l - kHalf;
    // For a negative start the input goes one frame further back, and the extra L moves the window
    // one frame on at the next Read; the two cancel.
    accumulator_ = (m * r) % l + (start < 0 ? l : 0);
    input_->Seek(start < 0 ? start - 1 : start);
    window_start_ = kHalf + 1;
    filled_ = 0;
    // Left half of the first window: buffer frames 32 to 62.
    input_->Read(history_.Get() + (kHalf + 1) * channels_, kHalf);
}

bool LResampleSource::Query(uint32_t code, void* data)
{
    return data ? input_->Query(code, data) : false;
}

// --- push side ---

LResampleSink::LResampleSink(int32_t accepted_rate, LSoundSinkBase* inner)
    : LSoundSinkBase(accepted_rate, inner ? inner->GetChannels() : 1), inner_(inner)
{
    AddSinkRef(inner_);
    if (!inner_) {
        SetFailed();
        return;
    }
    filter_.Design(accepted_rate, inner_->GetRate(), kTaps, 0);
    // Process leaves at most 15 frames behind, so one more full block fits beside them.
    if (!filter_.IsValid() || !history_.TryAllocate(uint64_t(channels_) * (kStreamBlockFrames + kTaps)) ||
        !output_.TryAllocate(uint64_t(channels_) * kStreamBlockFrames)) {
        SetFailed();
        return;
    }
    StartHistory();
    if (inner_->HasFailed())
        SetFailed();
    const int32_t inner_rate = inner_->GetRate();
    // Carries on the count of an inner sink that already holds sound, in whole milliseconds: 24000
    // frames at 48000 Hz are 500 ms.
    if (inner_rate > 0)
        frames_written_ = MillisecondsToFrames(inner_->GetFramesWritten() * 1000 / inner_rate, rate_);
}

LResampleSink::~LResampleSink()
{
    // Eight silent frames bring out the tail: 7 fill the right half of the last window and 1 is
    // the spare frame Process holds back. This must precede the release, since Process writes to
    // the inner sink.
    if (history_.Get() && output_.Get() && filter_.IsValid() && !HasFailed()) {
        AppendSilence(kTaps / 2 + 1);
        Process();
    }
    ReleaseSinkRef(inner_);
}

void LResampleSink::StartHistory()
{
    // Seven silent frames put the first written frame at the centre of the first window. The count
    // is in floats, not frames.
    const int64_t n = int64_t(channels_) * (kTaps / 2);
    std::memset(history_.Get(), 0, sizeof(float) * n);
    history_count_ = n;
    phase_ = 0;
}

void LResampleSink::AppendSilence(LSoundTime frames)
{
    const int64_t n = frames * channels_;
    std::memset(history_.Get() + history_count_, 0, sizeof(float) * n);
    history_count_ += n;
}

void LResampleSink::Write(const float* buffer, LSoundTime frames)
{
    if (!buffer || frames < 1 || HasFailed())
        return;
    // The history buffer holds one block beyond the window: longer writes go in pieces.
    for (LSoundTime done = 0; done < frames && !HasFailed();) {
        const LSoundTime n = std::min(frames - done, kStreamBlockFrames);
        frames_written_ += n;
        std::memcpy(history_.Get() + history_count_, buffer + done * channels_,
                    sizeof(float) * n * channels_);
        history_count_ += n * channels_;
        Process();
        done += n;
    }
}

void LResampleSink::Process()
{
    const int ch = channels_ ? channels_ : 1;
    const int64_t frames = history_count_ / ch;
    const int64_t l = filter_.phases, m = filter_.step;
    float* h = history_.Get();
    float* out = output_.Get();
    int64_t waiting = 0;
    int64_t i = 0;
    while (i < frames - kTaps) {
        // A full block goes out only when another frame is due; the remainder is written after the
        // loop.
        if (waiting == kStreamBlockFrames) {
            inner_->Write(out, waiting);
            waiting = 0;
        }
        const float* row = filter_.Row(static_cast<int32_t>(phase_));
        for (int c = 0; c < ch; ++c) {
            float s = 0.0f;
            for (int j = 0; j < kTaps; ++j)
                s += row[j] * h[(i + j) * ch + c];
            out[waiting * ch + c] = s;
        }
        ++waiting;
        const int64_t a = phase_ + m;
        i += a / l;
        phase_ = a % l;
    }
    if (waiting > 0)
        inner_->Write(out, waiting);
    if (i < frames) {
        std::memmove(h, h + i * ch, sizeof(float) * (frames - i) * ch);
        history_count_ = (frames - i) * ch;
    } else {
        history_count_ = 0;
    }
    if (inner_->HasFailed())
        SetFailed();
}

void LResampleSink::Truncate(LSoundTime frames)
{
    const int64_t l = filter_.phases, m = filter_.step;
    // A null inner sink leaves the step at 0, so this return also keeps inner_ from being used.
    if (m == 0 || !history_.Get())
        return;
    // Pending input is pushed out before the cut, and the history then restarts as silence, so
    // nothing older mixes into later writes. With L/M = 160/147, a cut at 44100 frames becomes
    // 48000 in the inner sink.
    AppendSilence(kTaps / 2 + 1);
    Process();
    frames_written_ = frames;
    inner_->Truncate((frames / m) * l + (l * (frames % m)) / m);
    StartHistory();
}

LSoundSink CreateResampleSink(int32_t accepted_rate, const LSoundSink& inner)
{
    if (inner.IsEmpty() || inner->GetRate() == accepted_rate)
        return inner;
    return LSoundSink(new LResampleSink(accepted_rate, inner.Get()));
}

// --- process and format conversion ---

void ResampleProcess::CreateStream(LSoundSource& out, const LSoundSource& input)
{
    const int32_t in_rate = input.IsEmpty() ? kDefaultSampleRate : input->GetRate();
    if (in_rate == target_rate_) {
        out = input.IsEmpty() ? LSoundSource() : input;
        return;
    }
    if (input.IsEmpty() || input->GetStatus() != kStreamOk) {
        out = LSoundSource();
        return;
    }
    // Large reductions run in two stages so each stage's cut-off stays moderate.
    if (target_rate_ < (in_rate >> 2)) {
        // 48000 to 8000 is below the limit of 12000, so it goes through 16000: cut-offs of about
        // 0.29 and 0.45 instead of 0.12. ConvertSourceFormat passes one object as both input and
        // out, so out is assigned only after the new source is built.
        LSoundSource stage(new LResampleSource(input, target_rate_ * 2, quality_));
        out = LSoundSource(new LResampleSource(stage, target_rate_, quality_));
    } else {
        out = LSoundSource(new LResampleSource(input, target_rate_, quality_));
    }
}

void ConvertSourceFormat(int32_t rate, uint8_t channels, LSoundSource& stream)
{
    if (stream.IsEmpty())
        stream = LSoundSource();
    if (stream->GetChannels() > channels)
        ChannelConvertProcess(channels).CreateStream(stream, stream);
    // A rate of 0 or less stands for the default; a stream already at the default then comes back
    // unchanged from ResampleProcess.
    if (stream->GetRate() != rate)
        ResampleProcess(rate > 0 ? rate : kDefaultSampleRate, 0).CreateStream(stream, stream);
    if (stream->GetChannels() != channels)
        ChannelConvertProcess(channels).CreateStream(stream, stream);
}

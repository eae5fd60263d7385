/*
 * Changes the tempo of a stream by moving an analysis window through the input in hops of hi
 * frames while the output advances in hops of ho frames. ProcessFrame slides the window, reads the
 * new input and hands it to an_.ProcessChannel; Read crossfades the latest two results of each
 * channel. Seek ends in Prime, which refills the window around the new position, and Read primes
 * itself when that is still due. The variable form asks a callback for the rate before each window
 * and replays those hops to find its length and its seek positions.
 */
#include "audio/stream/time_stretch.h"

#include "core/formats/rounding.h"

#include "audio/stream/speed_source.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace {

constexpr double kEps = 2.220446049250313e-16;

} // namespace

// Gives the smallest power of two, at least 8, that reaches about three quarters of rate / 32. For
// 44100 that is 1378 - 344 = 1034, so 2048; for 8000 it is 250 - 62 = 188, so 256. The minimum of
// 8 keeps the output hop n / 8 at 1 or more.
int64_t TimeStretchFrameSize(int32_t rate)
{
    const int64_t v = rate >> 5;
    const int64_t need = v - (v >> 2);
    int64_t n = 8;
    while (n < need)
        n <<= 1;
    return n;
}

// The ratio of the hops sets the speed: with n = 2048, ho is 256 and a factor of 1.5 gives hi =
// 384. When an allocation fails the constructor stops early, so Read and Seek test for that status
// before they touch the buffers.
LTimeStretchSource::LTimeStretchSource(const LSoundSource& input, uint8_t stretched, double factor)
    : LSoundFilterSource(input), factor_(factor), stretched_(stretched)
{
    const int64_t n = TimeStretchFrameSize(GetRate());
    if (!an_.Init(n)) {
        SetStatus(kStreamOutOfMemory);
        return;
    }
    an_.ho = n / 8;
    // An input hop of 0 would stop the window and divide the analysis by zero;
    // one past the window (a factor over 8, as a pitch ratio of 0.1 asks, or
    // no number at all) would move the buffer by a negative size.
    const double hop = static_cast<double>(an_.ho) * factor;
    an_.hi = hop >= 1.0 ? (hop < double(n) ? std::max<int64_t>(1, RoundHalfAwayFromZero64(hop)) : n) : 1;
    read_index_ = an_.half;
    // Room for a window and a full hop even at absurdly low rates.
    capacity_ = std::max<int64_t>(5 * static_cast<int64_t>(std::max(GetRate(), 0)), 2 * n);
    const int ch = std::max<int>(GetChannels(), 1);
    if (!buffer_.TryAllocate(static_cast<uint64_t>(capacity_) * ch)) {
        SetStatus(kStreamOutOfMemory);
        return;
    }
    std::fill(buffer_.Get(), buffer_.Get() + capacity_ * ch, 0.0f);
    for (int c = 0; c < ch; ++c)
        channels_.push_back(std::make_unique<LTimeStretchChannel>(n));
    const float in_bound = input.IsEmpty() ? kPeakBoundUnknown : input->GetPeakBound();
    peak_bound_ = in_bound < 8.0f ? 2.0f * in_bound : 16.0f;
}

// Reads count frames to the given frame of buffer_, in blocks the input accepts. The caller makes
// sure they fit the capacity.
void LTimeStretchSource::ReadInto(int64_t frame, int64_t count)
{
    const int ch = GetChannels();
    float* at = buffer_.Get() + frame * ch;
    while (count > 0) {
        const LSoundTime m = std::min<LSoundTime>(count, kStreamBlockFrames);
        input_->Read(at, m);
        at += m * ch;
        count -= m;
    }
}

// Moves the window on by hi frames: n - hi old frames stay and hi new ones are read behind them.
// This needs hi between 1 and n, also when hi changes from call to call.
void LTimeStretchSource::ProcessFrame()
{
    const int ch = GetChannels();
    const int64_t n = an_.n;
    const int64_t hi = an_.hi;
    window_start_ += hi;
    // When the window would run off the buffer, the frames it still shares with the last one move
    // to the front. Source and target may overlap, hence memmove.
    if (n + window_start_ > capacity_) {
        std::memmove(buffer_.Get(), buffer_.Get() + window_start_ * ch, sizeof(float) * (n - hi) * ch);
        window_start_ = 0;
    }
    ReadInto(window_start_ + n - hi, hi);
    const float* frames = buffer_.Get() + window_start_ * ch;
    for (int c = 0; c < ch; ++c) {
        LTimeStretchChannel& chan = *channels_[c];
        LFFTBuffer* target;
        // The two buffers swap roles on each call: the latest result becomes previous, and the
        // older one is overwritten as current.
        if (chan.previous != chan.pair_a.real.data()) {
            chan.previous = chan.pair_a.real.data();
            target = &chan.pair_b;
        } else {
            chan.previous = chan.pair_b.real.data();
            target = &chan.pair_a;
        }
        chan.current = target->real.data();
        an_.ProcessChannel(chan, *target, frames, ch, c);
    }
}

// Lays out the buffer so that the input position falls at index half + hi, with earlier sound, or
// silence at the start of the input, before it. ProcessFrame first moves the window by hi, which
// puts that position half a window in. With hi at or above half no earlier sound is read.
void LTimeStretchSource::Prime()
{
    const int ch = GetChannels();
    const int64_t half = an_.half;
    const int64_t hi = an_.hi;
    look_ahead_ = 0;
    window_start_ = 0;
    // Leaves no output available, so the next Read processes a second window and has two results
    // to crossfade.
    read_index_ = half;
    std::fill(buffer_.Get() + hi * ch, buffer_.Get() + (hi + half) * ch, 0.0f);
    const int64_t fill = half - hi;
    if (fill > 0) {
        const LSoundTime p = input_->GetPosition();
        if (p >= half + hi) {
            input_->Seek(p - (half + hi));
            ReadInto(0, half + hi);
        } else if (p > 0) {
            // Less history exists than the window wants: the p frames there are go right before
            // the position, and the zeros above stay in front of them.
            input_->Seek(0);
            ReadInto(half + hi - p, p);
        }
        ReadInto(half + hi, fill);
    }
    ProcessFrame();
    look_ahead_ = half;
    needs_priming_ = false;
}

// Primes even when no frames are asked for. Each window yields ho output frames, and what a call
// leaves over is kept through read_index_ for the next.
void LTimeStretchSource::Read(float* buffer, LSoundTime frames)
{
    if (!buffer || GetStatus() == kStreamOutOfMemory || an_.ho < 1)
        return;
    if (needs_priming_)
        Prime();
    if (frames < 1)
        return;
    const int ch = GetChannels();
    const int64_t ho = an_.ho;
    LSoundTime done = 0;
    while (done < frames) {
        int64_t avail = an_.half - read_index_;
        while (avail <= 0) {
            ProcessFrame();
            read_index_ -= ho;
            avail = an_.half - read_index_;
        }
        const int64_t m = std::min<int64_t>(avail, frames - done);
        for (int c = 0; c < ch; ++c) {
            const float* cur = channels_[c]->current;
            const float* prev = channels_[c]->previous;
            for (int64_t i = 0; i < m; ++i) {
                // The current window starts one hop later than the previous one, so the same
                // moment lies ho further on in prev. With ho = 256 and half = 1024, a hop starts
                // at cur[1024] and prev[1280] with w = 1 and ends with w = 1/256.
                const float w = static_cast<float>(static_cast<double>(avail - i) / static_cast<double>(ho));
                buffer[(done + i) * ch + c] =
                    (1.0f - w) * cur[read_index_ + ho + i] + w * prev[read_index_ + 2 * ho + i];
            }
        }
        read_index_ += m;
        done += m;
    }
}

// The input has been read ahead of what is heard, so look_ahead_ is taken off again. In the
// stretched case both parts are divided by the factor, and the output still waiting in the current
// hop, half - read_index_, is subtracted as well.
LSoundTime LTimeStretchSource::GetPosition()
{
    if (input_->IsGrowing())
        return input_->GetPosition();
    LSoundTime p = input_->GetPosition();
    LSoundTime o = -look_ahead_;
    if (stretched_) {
        if (std::fabs(factor_) <= kEps)
            return 0;
        p = static_cast<LSoundTime>(static_cast<double>(p) / factor_);
        o = static_cast<LSoundTime>(static_cast<double>(o) / factor_) - an_.half + read_index_;
    }
    return std::max<LSoundTime>(0, input_->MapOffset(o, p) + p);
}

LSoundTime LTimeStretchSource::GetLength()
{
    if (input_->IsGrowing())
        return input_->GetLength() - an_.n;
    if (stretched_) {
        if (std::fabs(factor_) <= kEps)
            return 0;
        return static_cast<LSoundTime>(static_cast<double>(input_->GetLength()) / factor_);
    }
    return input_->GetLength();
}

void LTimeStretchSource::Seek(LSoundTime frame)
{
    if (GetStatus() == kStreamOutOfMemory)
        return;
    // Uses the real hop ratio, not the factor, and multiplies first to keep precision: with ho =
    // 256 and hi = 384, frame 1000 seeks the input to 1500.
    input_->Seek(stretched_ ? frame * an_.hi / an_.ho : frame);
    Prime();
}

bool LTimeStretchSource::Query(uint32_t code, void* data)
{
    if (code != kQueryMapToInput || stretched_ || !data)
        return false;
    auto* v = static_cast<LSoundTime*>(data);
    *v = static_cast<LSoundTime>(static_cast<double>(*v) * factor_);
    // The input maps the scaled value further in place; its answer does not change the result.
    input_->Query(code, data);
    return true;
}

LSoundTime LTimeStretchSource::MapOffset(LSoundTime offset, LSoundTime position)
{
    if (!stretched_)
        offset = static_cast<LSoundTime>(static_cast<double>(offset) * factor_);
    return input_.IsEmpty() ? 0 : input_->MapOffset(offset, position);
}

// Variable form

LVariableTimeStretchSource::LVariableTimeStretchSource(const LSoundSource& input,
                                                       const VariableTimeStretchParams& params)
    : LTimeStretchSource(input, params.stretched, 0.0)
{
    // Replaces the hop the base derived from the window size. The base's factor of 0 only gives a
    // starting hi of 1, which ProcessFrame replaces.
    an_.ho = params.output_hop;
    if (params.callback) {
        callback_ = params.callback;
        context_ = params.context;
    } else {
        // The list nodes are kept by pointer and must outlive the stream. The first segment is
        // cached for the lookup, which finds this object through context_.
        curve_ = params.curve;
        first_ = curve_ ? *curve_ : nullptr;
        second_ = first_ ? first_->next : nullptr;
        callback_ = RateFromListAtInput;
        context_ = this;
    }
}

// A rate of 0, below 0 or not a number repeats the last hop. With ho = 256, rate 1.5 gives 384,
// and rate 0.001 rounds to 0 and is raised to 1.
int64_t LVariableTimeStretchSource::HopFor(double rate, int64_t last) const
{
    if (!(rate > 0))
        return last;
    // A window never moves more than its own length, nor less than a frame.
    return std::clamp<int64_t>(RoundHalfAwayFromZero64(rate * static_cast<double>(an_.ho)), 1, an_.n);
}

// Runs through the hops without sound until the input is used up: 1000 frames at rate 2 with ho =
// 100 take 5 hops of 200, so 500 output frames. Seek repeats this walk, so the callback should
// give the same rate for the same positions.
void LVariableTimeStretchSource::ComputeOutputLength()
{
    const LSoundTime length = input_->GetLength();
    int64_t k = 0;
    int64_t consumed = 0;
    int64_t hop = 0;
    while (consumed < length) {
        hop = HopFor(callback_(k * an_.ho, context_, static_cast<double>(consumed)), hop);
        if (hop < 1)
            break; // no positive rate yet: the stream never moves
        consumed += hop;
        ++k;
    }
    output_length_ = k * an_.ho;
}

void LVariableTimeStretchSource::ProcessFrame()
{
    // The rate is asked for before the counters move, so the callback sees the position before
    // this hop.
    const double r = callback_(GetPosition(), context_, static_cast<double>(input_->GetPosition()));
    an_.hi = HopFor(r, an_.hi);
    if (stretched_) {
        ++hops_done_;
        consumed_ += an_.hi;
    }
    LTimeStretchSource::ProcessFrame();
}

// Counts whole hops and takes off the part of the last one not yet played: 3 hops of 256 with 56
// frames left give 768 - 56 = 712, before the input maps the offset.
LSoundTime LVariableTimeStretchSource::GetPosition()
{
    const LSoundTime o = read_index_ - an_.half;
    const LSoundTime p = stretched_ ? hops_done_ * an_.ho : input_->GetPosition();
    return std::max<LSoundTime>(0, input_->MapOffset(o, p) + p);
}

LSoundTime LVariableTimeStretchSource::GetLength()
{
    // A stretched output shorter than one frame has nothing to play.
    return stretched_ ? std::max<LSoundTime>(0, output_length_ - an_.n) : input_->GetLength();
}

void LVariableTimeStretchSource::Seek(LSoundTime frame)
{
    if (GetStatus() == kStreamOutOfMemory)
        return;
    frame = std::max<LSoundTime>(frame, 0);
    if (stretched_) {
        if (an_.ho == 0)
            return;
        // Rounds down to a whole hop, so frame 1000 with ho = 256 lands on hop 3. The rate may
        // vary, so the input position is found by adding up the hops from the start.
        hops_done_ = frame / an_.ho;
        consumed_ = 0;
        int64_t hop = 0;
        for (int64_t k = 0; k < hops_done_; ++k) {
            hop = HopFor(callback_(k * an_.ho, context_, static_cast<double>(consumed_)), hop);
            consumed_ += hop;
        }
        input_->Seek(consumed_);
    } else {
        input_->Seek(frame);
    }
    Prime();
}

// Finds the rate by input position, rounded down to a multiple of ho, and interpolates between the
// points around it. With points (0, 1.0) and (1000, 2.0) and ho = 256, input 600 becomes 512 and
// gives 1.512. The points must be in ascending order.
double RateFromListAtInput(int64_t, void* context, double input_position)
{
    auto* s = static_cast<LVariableTimeStretchSource*>(context);
    const int64_t ho = s->an_.ho;
    auto p = static_cast<int64_t>(input_position);
    if (ho >= 2)
        p = p / ho * ho;
    const RatePoint* left = s->first_;
    if (!left)
        return 1.0;
    const RatePoint* right = s->second_;
    if (!(right && left->position <= p && p < right->position)) {
        if (p < left->position)
            return left->rate;
        // Of several points at one position the walk stops at the last, so a jump in rate takes
        // effect exactly there.
        while (left->next && left->next->position <= p)
            left = left->next;
        right = left->next;
        if (!right)
            return left->rate; // at and beyond the last point its rate holds
    }
    if (right->position == left->position)
        return right->rate;
    return left->rate + static_cast<double>(p - left->position) * (right->rate - left->rate) /
                            static_cast<double>(right->position - left->position);
}

void BuildVariableTimeStretch(LSoundSource& out, const VariableTimeStretchParams& params,
                              const LSoundSource& input)
{
    if (!params.callback && (!params.curve || !*params.curve)) {
        out.Reset();
        return;
    }
    if (params.output_hop < 1) {
        // Read would never finish a frame.
        out = LSoundSource(new LNullSoundSource(kStreamBadFormat));
        return;
    }
    auto* s = new LVariableTimeStretchSource(input, params);
    out = LSoundSource(s);
    if (params.stretched)
        s->ComputeOutputLength();
}

void CreateTimeStretchSource(LSoundSource& out, const LSoundSource& input, double factor, uint8_t stretched)
{
    out = LSoundSource(new LTimeStretchSource(input, stretched, factor));
}

// Half a sine wave: n = 5 gives about 0, 0.707, 1, 0.707, 0. One sample is set apart because n - 1
// would be a zero divisor.
std::vector<float> MakeSineWindow(uint64_t n)
{
    std::vector<float> w(n);
    if (n == 1)
        w[0] = 1.0f;
    for (uint64_t i = 0; i < n && n > 1; ++i)
        w[i] = static_cast<float>(std::cos(
            static_cast<double>(i) * std::numbers::pi / static_cast<double>(n - 1) - std::numbers::pi / 2));
    return w;
}

// A negative factor plays the reversed input at the same speed. Above 8 the input hop would exceed
// the window, since n = 8 * ho, so another method takes over; exactly 8 still fits.
void CreateTempoSource(LSoundSource& out, const TempoSettings& settings, const LSoundSource& input)
{
    LSoundSource in = input;
    if (settings.factor < 0)
        in = LSoundSource(new LReverseSource(in));
    const double f = std::fabs(settings.factor);
    if (f > 8.0) {
        GranularSpeedProcess p;
        p.start_speed = f;
        p.target_speed = 1.0;
        p.ramp_ms = 0;
        p.own_time_line = settings.flag;
        p.CreateStream(out, in);
        return;
    }
    CreateTimeStretchSource(out, in, f, settings.flag);
}

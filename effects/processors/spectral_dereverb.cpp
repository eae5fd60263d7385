#include "effects/processors/spectral_dereverb.h"

#include "core/formats/rounding.h"

#include "audio/stream/mix_source.h"
#include "audio/stream/resample.h"
#include "audio/stream/sample_array.h"
#include "core/threads/task_context.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The reference of the level histograms: a full-scale sine's bin magnitude.
constexpr double kReference = 0.7071067690849304;

int ClampDb(int db)
{
    return std::clamp(db, -127, 127);
}

// A vector of n values under the guarded-allocation rule.
template <typename T> bool Make(std::vector<T>& v, uint64_t n, T fill)
{
    std::vector<T>().swap(v);
    if (n > UINT64_MAX / sizeof(T) || !IsGuardedAllocationAllowed(n * sizeof(T)))
        return false;
    try {
        v.assign(n, fill);
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

// Index of the histogram's lower percentile: i = j + 1 for the first j below
// 255 whose running sum reaches target, 256 when none does; 0 when fewer
// than ten entries were counted.
int FloorIndex(const int32_t* h, uint64_t counted)
{
    if (10 * counted < 100)
        return 0;
    const int64_t target = int64_t(10 * counted / 100);
    int64_t sum = 0;
    for (int j = 0; j < 255; ++j) {
        sum += h[j];
        if (sum >= target)
            return j + 1;
    }
    return 256;
}

double FloorDb(int i)
{
    int db = std::min(i - 128, 127);
    if (db < -126)
        db = -127;
    return db;
}

// The first index whose running sum exceeds total x p, or -1.
int PercentileIndex(const int32_t* h, int size, float p)
{
    int64_t total = 0;
    for (int i = 0; i < size; ++i)
        total += h[i];
    const int64_t threshold = int64_t(std::floor(double(total) * double(p)));
    int64_t sum = 0;
    for (int i = 0; i < size; ++i) {
        sum += h[i];
        if (sum > threshold)
            return i;
    }
    return -1;
}

class PointerArrayOwner
{
public:
    explicit PointerArrayOwner(std::vector<std::vector<float*>>& arrays) : arrays_(arrays) {}
    ~PointerArrayOwner()
    {
        for (auto& a : arrays_)
            FreePointerArray(a);
    }

private:
    std::vector<std::vector<float*>>& arrays_;
};

} // namespace

// --- synthesis ---

LSTFTStreamSynthesizer::LSTFTStreamSynthesizer(LSoundSink* sink, uint8_t channels, uint64_t n, uint64_t hop,
                                               uint64_t frames, FrameGetter get, FrameDone done,
                                               const std::vector<std::vector<float>>* gains)
    : sink_(sink), channels_(channels), n_(n), hop_(hop), frames_(frames), get_(std::move(get)),
      done_(std::move(done)), gains_(gains), w_(CreateHannWindow(n)), wsum_(n)
{
    uint64_t order = 0;
    while ((uint64_t(1) << order) < n)
        ++order;
    fft_.Init(order);
    for (uint64_t i = 0; i < n; ++i)
        wsum_[i] = w_[i] * w_[i] + w_[(i + hop) % n] * w_[(i + hop) % n];
    ring_.assign(channels, std::vector<float>(2 * hop, 0.0f));
    out_.assign(channels, std::vector<float>(3 * hop, 0.0f));
    interleaved_.assign(2 * hop * channels, 0.0f);
}

void LSTFTStreamSynthesizer::WriteHop(uint64_t t)
{
    for (uint8_t c = 0; c < channels_; ++c) {
        float* out = out_[c].data();
        if (gains_ && c < gains_->size() && !(*gains_)[c].empty()) {
            const std::vector<float>& g = (*gains_)[c];
            const uint64_t blocks = hop_ / LSpectralDereverb::kBlockHop;
            for (uint64_t q = 0; q < blocks; ++q) {
                const uint64_t b = 4 * (t - 1) + q;
                const uint64_t last = g.size() - 1;
                float factor;
                if (b == 0)
                    factor = g[0];
                else
                    factor = (float(LSpectralDereverb::kBlockHop) * g[std::min(b - 1, last)] +
                              float(LSpectralDereverb::kBlockLength - LSpectralDereverb::kBlockHop) *
                                  g[std::min(b, last)]) /
                             float(LSpectralDereverb::kBlockLength);
                for (uint64_t i = q * LSpectralDereverb::kBlockHop;
                     i < (q + 1) * LSpectralDereverb::kBlockHop; ++i)
                    out[i] *= factor;
            }
        }
        for (uint64_t i = 0; i < hop_; ++i)
            interleaved_[i * channels_ + c] = out[i];
    }
    if (sink_ && !sink_->IsEmpty())
        (*sink_)->Write(interleaved_.data(), LSoundTime(hop_));
}

int LSTFTStreamSynthesizer::Render(LTaskContext* task, uint64_t n)
{
    if (frames_ == 0 || n == 0)
        return kSTFTDone;
    if (sink_ && !sink_->IsEmpty() && (*sink_)->GetChannels() != channels_)
        return kSTFTFailed;
    uint64_t last;
    if (next_ == 0) {
        last = std::min(n - 1, frames_ - 1);
        for (uint8_t c = 0; c < channels_; ++c) {
            LFFTBuffer* b = get_(c, 0);
            if (!b || b->real.size() < n_ || b->imag.size() < n_)
                return kSTFTFailed;
            fft_.Inverse(b->real.data(), b->imag.data());
            float* ring = ring_[c].data();
            for (uint64_t i = 0; i < n_; ++i) {
                float y = b->real[i] * w_[i];
                const float w2 = w_[i] * w_[i];
                if (i < hop_ && w2 >= 0.001f)
                    y /= w2;
                ring[i] = y;
            }
            done_(c, 0);
        }
        next_ = 1;
    } else {
        last = std::min(n + next_ - 1, frames_ - 1);
    }
    for (uint64_t t = next_; t <= last; ++t) {
        if (t % 30 == 0 && task && task->IsCancelled())
            return kSTFTCancelled;
        for (uint8_t c = 0; c < channels_; ++c) {
            LFFTBuffer* b = get_(c, t);
            if (!b || b->real.size() < n_ || b->imag.size() < n_)
                return kSTFTFailed;
            fft_.Inverse(b->real.data(), b->imag.data());
            float* out = out_[c].data();
            std::memcpy(out, ring_[c].data(), 2 * hop_ * sizeof(float));
            for (uint64_t i = 0; i < hop_; ++i) {
                float y = out[hop_ + i] + b->real[i] * w_[i];
                if (wsum_[i] >= 0.001f)
                    y /= wsum_[i];
                out[hop_ + i] = y;
            }
            for (uint64_t i = hop_; i < n_; ++i)
                out[hop_ + i] = b->real[i] * w_[i];
            done_(c, t);
        }
        WriteHop(t);
        for (uint8_t c = 0; c < channels_; ++c)
            std::memcpy(ring_[c].data(), out_[c].data() + hop_, 2 * hop_ * sizeof(float));
        next_ = t + 1;
    }
    return kSTFTDone;
}

int LSTFTStreamSynthesizer::Finish(uint64_t length)
{
    const int64_t tail = int64_t(length) - int64_t(hop_) * (int64_t(frames_) - 1);
    if (tail < 0 || tail > int64_t(n_))
        return kSTFTFailed;
    for (uint8_t c = 0; c < channels_; ++c) {
        float* ring = ring_[c].data();
        for (uint64_t i = hop_; i < n_; ++i) {
            const float w2 = w_[i] * w_[i];
            if (w2 >= 0.001f)
                ring[i] /= w2;
        }
        for (int64_t i = 0; i < tail; ++i)
            interleaved_[uint64_t(i) * channels_ + c] = ring[i];
    }
    if (tail > 0 && sink_ && !sink_->IsEmpty())
        (*sink_)->Write(interleaved_.data(), tail);
    return kSTFTDone;
}

// --- the processor base ---

void LSTFTProcessor::Prepare(uint8_t channels, int32_t rate, bool allocate)
{
    if (source_.IsEmpty() || source_.Get() == GetNullSoundSource())
        source_ = input_ ? *input_ : LSoundSource();
    converted_ = source_;
    channels_ = channels;
    length_ = 0;
    frame_count_ = 0;
    frames_.clear();
    if (converted_.IsEmpty() || converted_->GetStatus() != kStreamOk || channels == 0)
        return;
    ConvertSourceFormat(rate > 0 ? rate : kDefaultSampleRate, channels, converted_);
    const LSoundTime len = converted_->GetLength();
    length_ = len > 0 ? uint64_t(len) : 0;
    frame_count_ = length_ < 1024 ? 1 : length_ >> 10;
    frame_length_ = kFrameLength;
    hop_ = kHop;
    log2_length_ = kLog2FrameLength;
    if (!allocate)
        return;
    frames_.resize(channels);
    for (auto& array : frames_) {
        if (!AllocateFFTBufferArray(array, frame_count_) ||
            !IsGuardedAllocationAllowed(frame_count_ * frame_length_ * 2 * sizeof(float))) {
            frames_.clear();
            length_ = 0;
            return;
        }
        for (LFFTBuffer& b : array) {
            b.real.assign(frame_length_, 0.0f);
            b.imag.assign(frame_length_, 0.0f);
        }
    }
}

int LSTFTProcessor::Run(LTaskContext* task)
{
    const LSoundSource& in = input_ ? *input_ : LSoundSource();
    if (in.IsEmpty())
        return kSTFTFailed;
    Prepare(in->GetChannels(), in->GetRate(), true);
    if (length_ == 0)
        return kSTFTFailed;
    {
        std::vector<std::unique_ptr<LSTFTChannelState>> states;
        LSTFTFrameProducer producer(states, task, converted_, frame_count_, frame_length_, hop_,
                                    log2_length_);
        while (producer.NextIndex() < frame_count_) {
            const uint64_t f = producer.NextIndex();
            if (producer.Advance(task, 1) != 0)
                return kSTFTCancelled;
            for (uint8_t c = 0; c < channels_; ++c) {
                LSTFTFrame* frame = states[c]->FindFrame(f);
                if (!frame)
                    return kSTFTFailed;
                std::swap(frames_[c][f], frame->buffer);
                states[c]->RemoveFrames(f, f);
            }
        }
    }
    int r = ProcessFrames(task);
    if (r != kSTFTDone)
        return r;
    return Synthesize(task);
}

int LSTFTProcessor::Synthesize(LTaskContext* task)
{
    if (frames_.size() < channels_)
        return kSTFTFailed;
    LSTFTStreamSynthesizer synth(
        output_, channels_, frame_length_, hop_, frame_count_,
        [this](uint8_t c, uint64_t t) { return t < frames_[c].size() ? &frames_[c][t] : nullptr; },
        [](uint8_t, uint64_t) {});
    const int r = synth.Render(task, frame_count_);
    if (r != kSTFTDone)
        return r;
    return synth.Finish(length_);
}

// --- the reverb reducer ---

void LSpectralDereverb::BuildRatioTable(uint8_t* table)
{
    table[0] = 0;
    for (uint32_t u = 1; u < 65536; ++u) {
        const int db = RoundHalfAwayFromZero(20.0 * std::log10(double(u) / 65536.0));
        table[u] = db <= -127 ? 0 : uint8_t(127 + db);
    }
}

int LSpectralDereverb::Run(LTaskContext* task)
{
    const LSoundSource& in = input_ ? *input_ : LSoundSource();
    if (in.IsEmpty())
        return kSTFTFailed;
    source_ = in;
    Prepare(in->GetChannels(), in->GetRate(), false);
    if (task)
        task->SetProgress(0);
    if (length_ == 0)
        return kSTFTFailed;
    bins_ = frame_length_ / 2;
    block_count_ = length_ / kBlockHop;
    if (frame_count_ <= kLags || block_count_ <= kBlockLags) {
        // Too short to learn from: once more with 600 ms of silence after it.
        std::vector<LSequenceItem> items;
        AppendSourceToList(items, in);
        items.push_back(LSequenceItem{LSoundSource(), 600});
        CreateSequenceSource(source_, std::move(items));
        Prepare(in->GetChannels(), in->GetRate(), false);
        block_count_ = length_ / kBlockHop;
        if (length_ == 0 || frame_count_ <= kLags || block_count_ <= kBlockLags)
            return kSTFTFailed;
    }

    // Block levels.
    if (task)
        task->SetStatusText("Calculating STFT", 0);
    {
        LSubTaskContext sub(task, 0, 0.05);
        levels_.assign(channels_, {});
        for (auto& l : levels_)
            if (!Make(l, block_count_, 0.0f))
                return kSTFTFailed;
        LBlockLevelProducer producer(levels_, converted_, block_count_, kBlockLength, kBlockHop);
        while (producer.NextIndex() < block_count_) {
            const int r = producer.Advance(task ? &sub : nullptr, 30);
            if (r != 0)
                return r;
        }
    }

    int r = NoiseFloorPass(task);
    if (r != kSTFTDone)
        return r;
    r = BlockGainPass(task);
    if (r != kSTFTDone)
        return r;

    if (task)
        task->SetStatusText("Processing", 0);
    LSubTaskContext sub(task, 0.35, 0.65);
    return ProcessFrames(task ? &sub : nullptr);
}

int LSpectralDereverb::NoiseFloorPass(LTaskContext* task)
{
    if (task)
        task->SetStatusText("Calculating Noise Floor", 0);
    LSubTaskContext range(task, 0.05, 0.19);
    LSubTaskContext produce(&range, 0, 0.2);
    if (frame_length_ > 8192)
        return kSTFTFailed;
    const uint64_t K = bins_;
    std::vector<std::vector<float*>> magnitudes(channels_);
    PointerArrayOwner owner(magnitudes);
    std::vector<std::vector<int32_t>> histograms(channels_);
    uint64_t counted = 0;
    {
        LSTFTFrameProducer producer(states_, task ? &produce : nullptr, converted_, frame_count_,
                                    frame_length_, hop_, log2_length_);
        for (uint8_t c = 0; c < channels_; ++c)
            if (!AllocatePointerArray(magnitudes[c], frame_count_))
                return kSTFTFailed;
        for (uint64_t f = 0; length_ >= f * hop_ + hop_; ++f) {
            if (f % 30 == 0 && task && task->IsCancelled())
                return kSTFTCancelled;
            const bool count = f * frame_length_ < length_;
            for (uint8_t c = 0; c < channels_; ++c) {
                LSTFTFrame* x = states_[c]->GetFrame(f);
                float* m = AllocateSampleArray(K);
                if (!m)
                    return kSTFTFailed;
                magnitudes[c][f] = m;
                const bool present = x->buffer.real.size() >= K && x->buffer.imag.size() >= K;
                for (uint64_t k = 0; k < K; ++k)
                    m[k] = present ? std::sqrt(x->buffer.real[k] * x->buffer.real[k] +
                                               x->buffer.imag[k] * x->buffer.imag[k])
                                   : 0.0f;
                if (count) {
                    if (histograms[c].empty() && !Make(histograms[c], K * 256, int32_t(0)))
                        return kSTFTFailed;
                    int32_t* h = histograms[c].data();
                    for (uint64_t k = 0; k < K; ++k) {
                        const int db = m[k] <= 0 ? -127
                                                 : ClampDb(RoundHalfAwayFromZero(
                                                       20.0 * std::log10(double(m[k]) / kReference)));
                        ++h[k * 256 + uint64_t(db + 128)];
                    }
                }
                states_[c]->RemoveFrames(f, f);
            }
            if (count)
                ++counted;
        }
    }
    for (auto& s : states_)
        s->ClearFrames();

    floor_.assign(channels_, {});
    profile_.assign(channels_, std::vector<std::vector<float>>(kLags + 1));
    for (uint8_t c = 0; c < channels_; ++c) {
        LSubTaskContext sub(&range, 0.2 + c * 0.8 / channels_, 0.8 / channels_);
        if (histograms[c].empty() && !Make(histograms[c], K * 256, int32_t(0)))
            return kSTFTFailed;
        const int r = ChannelStatistics(task ? &sub : nullptr, c, magnitudes[c], counted, histograms[c]);
        if (r != kSTFTDone)
            return r;
        std::vector<int32_t>().swap(histograms[c]);
        FreePointerArray(magnitudes[c]);
    }
    return kSTFTDone;
}

int LSpectralDereverb::ChannelStatistics(LTaskContext* task, uint8_t c, std::vector<float*>& magnitudes,
                                         uint64_t counted, const std::vector<int32_t>& histogram)
{
    const uint64_t K = bins_;
    std::vector<double>& floor = floor_[c];
    if (!Make(floor, K, 0.0))
        return kSTFTFailed;
    for (uint64_t k = 0; k < K; ++k) {
        if (k % 30 == 0 && task && task->IsCancelled())
            return kSTFTCancelled;
        const double db = FloorDb(FloorIndex(histogram.data() + k * 256, counted));
        floor[k] = std::pow(10.0, db / 20.0) * kReference;
    }

    if (!table_built_) {
        if (!Make(ratio_table_, 65536, uint8_t(0)))
            return kSTFTFailed;
        BuildRatioTable(ratio_table_.data());
        table_built_ = true;
    }

    // Decay of strong bins: how far a bin 26 dB above its floor has fallen
    // d frames later, for later frames still 6 dB above it.
    std::vector<int32_t> decay;
    if (!Make(decay, kLags * K * 255, int32_t(0)))
        return kSTFTFailed;
    std::vector<double> t6(K), t26(K);
    for (uint64_t k = 0; k < K; ++k) {
        t6[k] = floor[k] * 1.9952623149688795;
        t26[k] = floor[k] * 19.952623149688797;
    }
    for (uint64_t f = 0; f + kLags + 1 <= frame_count_; ++f) {
        if (f % 30 == 0 && task && task->IsCancelled())
            return kSTFTCancelled;
        const float* a = magnitudes[f];
        for (uint64_t d = 1; d <= kLags; ++d) {
            const float* b = magnitudes[f + d];
            if (!a || !b)
                continue;
            int32_t* h = decay.data() + (d - 1) * K * 255;
            for (uint64_t k = 0; k < K; ++k) {
                if (double(b[k]) < t6[k] || a[k] == 0.0f || double(a[k]) < t26[k])
                    continue;
                const double u = std::floor(65536.0 * double(b[k]) / double(a[k]));
                if (u <= 65535.0)
                    ++h[k * 255 + ratio_table_[size_t(u)]];
            }
        }
    }
    if (task)
        task->SetProgress(0.44);

    for (uint64_t d = 1; d <= kLags; ++d) {
        if ((d - 1) % 10 == 0 && task && task->IsCancelled())
            return kSTFTCancelled;
        std::vector<float>& profile = profile_[c][d];
        const int32_t* h = decay.data() + (d - 1) * K * 255;
        for (uint64_t k = 0; k < K; ++k) {
            const int i = PercentileIndex(h + k * 255, 255, percentile_);
            if (i < 0)
                continue;
            if (profile.empty() && !Make(profile, K, 1.0f))
                return kSTFTFailed;
            profile[k] = float(std::pow(10.0, (i - 127) / 20.0));
        }
    }
    return kSTFTDone;
}

int LSpectralDereverb::BlockGainPass(LTaskContext* task)
{
    const uint64_t NB = block_count_;
    {
        LSubTaskContext sub(task, 0.24, 0.01);
        block_noise_.assign(channels_, 0.0);
        for (uint8_t c = 0; c < channels_; ++c) {
            if (task && sub.IsCancelled())
                return kSTFTCancelled;
            int32_t h[256] = {};
            for (uint64_t b = 0; b < NB; ++b) {
                const float l = levels_[c][b];
                const int db =
                    l == 0.0f ? -127 : ClampDb(RoundHalfAwayFromZero(20.0 * std::log10(2.0 * double(l))));
                ++h[db + 128];
            }
            const double db = FloorDb(FloorIndex(h, NB));
            block_noise_[c] = std::pow(10.0, db / 20.0) * 0.5;
        }
    }

    if (task)
        task->SetStatusText("Finalizing mask", 0);
    LSubTaskContext sub(task, 0.25, 0.1);
    gains_.assign(channels_, {});
    for (uint8_t c = 0; c < channels_; ++c) {
        if (task && sub.IsCancelled())
            return kSTFTCancelled;
        const std::vector<float>& level = levels_[c];
        const double noise = block_noise_[c];
        std::vector<float> g(kBlockLags, 1.0f);
        std::vector<int32_t> h(kBlockLags * 255, 0);
        for (uint64_t b = 0; b + kBlockLags + 1 <= NB; ++b) {
            const double e = level[b];
            if (e == 0)
                continue;
            const int eb = RoundHalfAwayFromZero(20.0 * std::log10(e / noise));
            if (eb < 26)
                continue;
            for (uint64_t j = 0; j < kBlockLags; ++j) {
                const double l = level[b + 1 + j];
                if (l == 0)
                    continue;
                const int el = RoundHalfAwayFromZero(20.0 * std::log10(l / noise));
                if (el >= 6)
                    ++h[j * 255 + uint64_t(127 + ClampDb(RoundHalfAwayFromZero(20.0 * std::log10(l / e))))];
            }
        }
        for (uint64_t j = 0; j < kBlockLags; ++j) {
            const int i = PercentileIndex(h.data() + j * 255, 255, percentile_);
            if (i >= 0)
                g[j] = float(std::pow(10.0, (i - 127) / 20.0));
        }
        std::vector<float>& gain = gains_[c];
        if (!Make(gain, NB, 1.0f))
            return kSTFTFailed;
        for (uint64_t b = 0; b < NB; ++b) {
            if (b % 100 == 0 && task && sub.IsCancelled())
                return kSTFTCancelled;
            if (b < 2)
                continue; // nothing before it to predict a tail from
            if (level[b] == 0.0f) {
                gain[b] = 0.15f;
                continue;
            }
            double s = 0;
            for (uint64_t j = 1; j < kBlockLags && j + 1 <= b; ++j) {
                const double v = double(level[b - 1 - j]) / double(level[b]) * double(g[j]);
                s += v * v;
            }
            gain[b] = float(std::max(0.15, 1.0 - 0.1 * std::sqrt(s)));
        }
        std::vector<float>().swap(levels_[c]);
    }
    return kSTFTDone;
}

int LSpectralDereverb::ProcessFrames(LTaskContext* task)
{
    if (frame_count_ == 0 || frame_length_ == 0 || floor_.size() < channels_ || gains_.size() < channels_)
        return kSTFTFailed;
    const uint64_t F = frame_count_, N = frame_length_, K = bins_;
    LSubTaskContext start(task, 0, 0.1);
    LSTFTFrameProducer producer(states_, task ? &start : nullptr, converted_, F, N, hop_, log2_length_);
    int r = producer.Advance(task ? &start : nullptr, 60);
    if (r != 0)
        return r;
    LSTFTStreamSynthesizer synth(
        output_, channels_, N, hop_, F,
        [this](uint8_t c, uint64_t t) -> LFFTBuffer* {
            LSTFTFrame* f = states_[c]->FindFrame(t);
            return f ? &f->buffer : nullptr;
        },
        [this](uint8_t c, uint64_t t) { states_[c]->RemoveFrames(t, t); }, &gains_);

    std::vector<std::vector<float>> m(kLags + 1, std::vector<float>(K, 0.0f));
    const float* lag_frames[kLags + 1][2];
    for (uint64_t s = 0; s < F; s += 30) {
        const double at = 0.1 + 0.85 * double(s) / double(F);
        const double span = 0.85 * 30.0 / double(F);
        LSubTaskContext batch(task, at, span);
        if (task)
            task->SetProgress(at);
        r = producer.Advance(task ? &batch : nullptr, 30);
        if (r != 0)
            return r;
        for (uint8_t c = 0; c < channels_; ++c) {
            const std::vector<double>& floor = floor_[c];
            for (auto& row : m)
                std::fill(row.begin(), row.end(), 0.0f);
            const uint64_t stop = std::min(s + kLags + 1, F);
            for (uint64_t f = s; f < stop; ++f) {
                if (f % 30 == 0 && task && task->IsCancelled())
                    return kSTFTCancelled;
                LSTFTFrame* cur = states_[c]->FindFrame(f);
                if (!cur)
                    return kSTFTFailed;
                // Lags in use, longest first; a lag without a profile ends the sum.
                uint64_t lags = 0;
                const float* profiles[kLags + 1];
                for (uint64_t d = kLags; d >= 2; --d) {
                    if (d > f)
                        continue;
                    if (profile_[c][d].empty())
                        break;
                    LSTFTFrame* y = states_[c]->FindFrame(f - d);
                    if (!y)
                        return kSTFTFailed;
                    lag_frames[lags][0] = y->buffer.real.data();
                    lag_frames[lags][1] = y->buffer.imag.data();
                    profiles[lags] = profile_[c][d].data();
                    ++lags;
                }
                const float* re = cur->buffer.real.data();
                const float* im = cur->buffer.imag.data();
                float* row = m[f - s].data();
                for (uint64_t k = 0; k < K; ++k) {
                    const float x = std::sqrt(re[k] * re[k] + im[k] * im[k]);
                    if (floor[k] > double(x))
                        continue;
                    double sum = 0;
                    for (uint64_t l = 0; l < lags; ++l) {
                        const float yr = lag_frames[l][0][k], yi = lag_frames[l][1][k];
                        const double v =
                            double(std::sqrt(yr * yr + yi * yi)) / double(x) * double(profiles[l][k]);
                        sum += v * v;
                    }
                    row[k] = float(std::max(0.0, 1.0 - double(strength_) * std::sqrt(sum)));
                }
            }
            // Smooth lone jumps over time.
            const uint64_t smooth_end = std::min<uint64_t>(30, F - s - 1);
            for (uint64_t t = 1; t < smooth_end; ++t)
                for (uint64_t k = 0; k < K; ++k) {
                    const float a = (m[t - 1][k] + m[t][k] + m[t + 1][k]) / 3.0f;
                    if (std::fabs(m[t][k] - a) > 0.34f)
                        m[t][k] = a;
                }
            if (task && task->IsCancelled())
                return kSTFTCancelled;
            for (uint64_t f = s; f < std::min(s + 30, F); ++f) {
                LSTFTFrame* frame = states_[c]->FindFrame(f);
                if (!frame)
                    return kSTFTFailed;
                float* re = frame->buffer.real.data();
                float* im = frame->buffer.imag.data();
                const float* row = m[f - s].data();
                re[0] *= row[0];
                im[0] *= row[0];
                for (uint64_t k = 1; k < K; ++k) {
                    re[k] *= row[k];
                    im[k] *= row[k];
                    re[N - k] *= row[k];
                    im[N - k] *= row[k];
                }
                re[K] *= row[K - 1];
                im[K] *= row[K - 1];
            }
        }
        if (s > 60) {
            LSubTaskContext render(&batch, 0.6, 0.4);
            r = synth.Render(task ? &render : nullptr, 30);
            if (r != 0)
                return r;
        }
    }
    r = synth.Render(task, F - synth.Next());
    if (r != 0)
        return r;
    r = synth.Finish(length_);
    if (r != 0)
        return r;
    if (output_)
        output_->Reset();
    return kSTFTDone;
}

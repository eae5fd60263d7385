/*
 * Separates a stream of sound into one or two outputs by masking its short-time spectrum. Written
 * samples are cut into blocks of one hop, each pair of neighbouring blocks becomes a windowed
 * spectrum, and a full batch of spectra goes through the model's worker, the masks, the inverse
 * transform and the overlap-add before it is emitted. What a batch cannot finish waits in the
 * channels' tails for the next one. The stream has to be ended by Finish or by destruction, since
 * only the flush pushes out the last samples. A failure at any stage stops the sink for good.
 */
#include "neural/separation/separation_sink.h"

#include "audio/stream/channel_convert.h"
#include "audio/stream/fft_buffer.h"
#include "core/threads/task_context.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

namespace {

// Falls back to 1 for a null record or a count that does not fit, so the base class gets a usable
// number before the constructor body rejects the record.
uint8_t SinkChannels(const KRNeuralSeparationIO* io)
{
    return io && io->channels > 0 && io->channels <= 255 ? uint8_t(io->channels) : 1;
}

bool UsesA(uint32_t mode)
{
    return mode == kSeparationReduce || mode == kSeparationSplit;
}

bool UsesB(uint32_t mode)
{
    return mode == kSeparationIsolate || mode == kSeparationSplit;
}

} // namespace

// The model must work on the mono mix (one channel) or on exactly the sink's channels; other
// counts fail here. The record is read again whenever a batch is emitted, the last one possibly
// from the destructor, so it must outlive the sink.
KRSeparationSink::KRSeparationSink(KRNeuralSeparationIO* io, LTaskContext* task, KRSeparationModel* model)
    : LSoundSinkBase(io ? int32_t(io->rate) : kDefaultSampleRate, SinkChannels(io)), model_(model), io_(io)
{
    if (!model_ || !io_ || io_->channels < 1 || io_->channels > 255 ||
        (model_->channelCount != 1 && model_->channelCount != channels_)) {
        SetFailed();
        return;
    }
    KRSeparationModel& m = *model_;
    if (UsesA(m.mode))
        m.outputA = io_->outputA;
    if (UsesB(m.mode))
        m.outputB = io_->outputB;
    if (!Allocate()) {
        SetFailed();
        return;
    }
    // Comes after Allocate, which settles the bins and the frames per batch passed here. This is
    // the one place where the caller's task is used.
    m.worker = m.CreateWorker(task, m.bins, 0, m.framesPerBatch - 1, m.mode);
    if (!m.worker)
        SetFailed();
}

// Derives all sizes from the hop and the transform size, then makes the buffers. With hop 1024,
// size 2048 and no reduction, a batch is 128 frames or 131072 samples, the output length is 127 x
// 1024 + 2048 = 132096, and the tail is the 1024 samples in between.
bool KRSeparationSink::Allocate()
{
    KRSeparationModel& m = *model_;
    // A reduction of 128 or more would leave no frames and is ignored; 28 gives batches of 100
    // frames.
    const uint64_t reduction = io_->frameReduction >= kSeparationBatchFrames ? 0 : io_->frameReduction;
    uint32_t h = 0, n = 0;
    m.GetFrameSizes(&h, &n);
    const uint64_t samples = uint64_t(h) * (kSeparationBatchFrames - reduction);
    if (m.channels.empty() || h == 0)
        return false;
    m.reallocate = m.channels.front().samplesPerBatch != samples;
    for (KRSeparationChannel& c : m.channels)
        c.samplesPerBatch = samples;
    uint64_t order = 5;
    // Finds the smallest power of two that holds n, within 2^5..2^16: 2048 gives order 11.
    while ((uint64_t(1) << order) < n && order < 16)
        ++order;
    m.fftOrder = order;
    m.fftSize = uint32_t(1) << order;
    m.bins = m.fftSize / 2;
    m.hop = h;
    m.framesPerBatch = samples < h ? 1 : samples / h;
    m.blockCount = uint32_t((m.framesPerBatch + kSeparationBatchFrames - 1) / kSeparationBatchFrames);
    m.outputLength = uint32_t((m.framesPerBatch - 1) * h + m.fftSize);
    const uint64_t frames = m.framesPerBatch;
    if (m.reallocate) {
        for (KRSeparationChannel& c : m.channels) {
            // Mode 0 never computes the target: no spectrogram B.
            if ((UsesA(m.mode) && !c.spectrogramA.Allocate(frames, m.fftSize)) ||
                (UsesB(m.mode) && !c.spectrogramB.Allocate(frames, m.fftSize)) ||
                !c.maskA.Allocate(frames, m.fftSize) || !c.maskB.Allocate(frames, m.fftSize)) {
                // A zero size makes this call fail and can match no real batch size, so a later
                // attempt allocates again.
                m.channels.front().samplesPerBatch = 0;
                break;
            }
        }
    }
    if (m.channels.front().samplesPerBatch == 0)
        return false;
    if (m.window.size() != m.fftSize)
        m.window = CreateHannWindow(m.fftSize);
    if (m.fft.Size() != m.fftSize && !m.fft.Init(m.fftOrder))
        return false;
    const uint64_t tail = m.outputLength - m.framesPerBatch * h;
    for (KRSeparationChannel& c : m.channels) {
        for (NeuralArray* a : {&c.tailA, &c.tailB, &c.tailSum}) {
            if (a->Count() != tail && !a->Allocate(tail))
                return false;
            // The first batch adds the tails like any other, so they have to start as silence.
            std::fill(a->Get(), a->Get() + tail, 0.0f);
        }
    }
    // H samples of silence lead the input, so its first samples lie under
    // two frames like all others; the outputs leave that delay out.
    auto lead = std::make_unique<LSampleArray>();
    if (!lead->TryAllocate(uint64_t(h) * m.channelCount))
        return false;
    std::fill(lead->Get(), lead->Get() + uint64_t(h) * m.channelCount, 0.0f);
    // With this block in place, the first full block of input already has a partner and makes a
    // frame.
    blocks_.push_back(std::move(lead));
    delay_ = h;
    return m.channelCount > 0 && frameBuffer_.TryAllocate(m.fftSize) &&
           piece_.TryAllocate(uint64_t(kStreamBlockFrames) * channels_);
}

KRSeparationSink::~KRSeparationSink()
{
    // Covers a sink dropped without Finish; after a Finish this does nothing.
    Flush();
}

void KRSeparationSink::Finish()
{
    Flush();
}

// Copies the input, since a block may be completed only by a later call, and then consumes it at
// once. Empty input adds nothing.
void KRSeparationSink::Write(const float* samples, LSoundTime frames)
{
    if (HasFailed() || finished_)
        return;
    if (samples && frames > 0) {
        const uint8_t c = model_->channelCount;
        auto chunk = std::make_unique<Chunk>();
        if (!chunk->samples.TryAllocate(uint64_t(frames) * c)) {
            // Input that cannot be kept would leave a hole in the outputs.
            status_ = 2;
            SetFailed();
            return;
        }
        // Otherwise the constructor's check guarantees that c equals the sink's channels, so the
        // copy's size fits the source.
        if (c == 1 && channels_ > 1)
            DownmixToMono(samples, channels_, frames, chunk->samples.Get());
        else
            memcpy(chunk->samples.Get(), samples, size_t(frames) * c * sizeof(float));
        chunk->frames = chunk->remaining = uint64_t(frames);
        pending_.push_back(std::move(chunk));
        taken_ += uint64_t(frames);
        frames_written_ += frames;
    }
    Consume(frames);
}

// Runs until the pending input is used up or a batch fails. The frames argument only limits the
// size of the pieces Emit writes. With hop 1024 and nothing held back, a write of 3000 samples
// makes two blocks and leaves 952 in the third.
void KRSeparationSink::Consume(LSoundTime frames)
{
    KRSeparationModel& m = *model_;
    const uint64_t h = m.hop;
    const uint8_t c = m.channelCount;
    for (;;) {
        while (frameIndex_ < m.framesPerBatch && !pending_.empty()) {
            Chunk& chunk = *pending_.front();
            if (!current_) {
                if (spare_)
                    current_ = std::move(spare_);
                else {
                    current_ = std::make_unique<LSampleArray>();
                    if (!current_->TryAllocate(h * c)) {
                        current_.reset();
                        status_ = 2;
                        SetFailed();
                        return;
                    }
                }
            }
            const uint64_t take = std::min(h - fill_, chunk.remaining);
            memcpy(current_->Get() + fill_ * c, chunk.samples.Get() + chunk.offset * c, take * c * sizeof(float));
            chunk.offset += take;
            chunk.remaining -= take;
            fill_ += take;
            // The chunk reference is dead after this and must not be used further down.
            if (chunk.remaining == 0)
                pending_.pop_front();
            if (fill_ < h)
                continue; // the next chunk, or wait for more input
            blocks_.push_back(std::move(current_));
            // A frame needs only the two newest blocks; the oldest is recycled as the next one to
            // fill, which saves an allocation per hop.
            if (blocks_.size() == 3) {
                spare_ = std::move(blocks_.front());
                blocks_.pop_front();
            }
            fill_ = 0;
            if (blocks_.size() >= 2)
                MakeFrame();
        }
        if (frameIndex_ < m.framesPerBatch)
            return;
        // Reset before the batch runs, because Flush takes a nonzero index afterwards to mean an
        // unfinished batch.
        frameIndex_ = 0;
        if (!ProcessBatch(frames) || pending_.empty())
            return;
    }
}

// Joins the two newest blocks into one frame per channel and transforms it in place. Frames
// advance by one block, so each block of input is the newer half of one frame and the older half
// of the next. The spectrogram chosen here must be the one that the worker, Normalize and
// ApplyMasks read.
void KRSeparationSink::MakeFrame()
{
    KRSeparationModel& m = *model_;
    const uint64_t n = m.fftSize, h = m.hop, f = frameIndex_;
    const uint8_t channels = m.channelCount;
    const float* older = blocks_[blocks_.size() - 2]->Get();
    const float* newer = blocks_.back()->Get();
    float* buffer = frameBuffer_.Get();
    for (uint8_t c = 0; c < channels; ++c) {
        for (uint64_t k = 0; k < h; ++k) {
            buffer[k] = older[k * channels + c];
            buffer[h + k] = newer[k * channels + c];
        }
        KRSeparationSpectrogram& s =
            m.mode == kSeparationIsolate ? m.channels[c].spectrogramB : m.channels[c].spectrogramA;
        float* re = s.Re(f);
        float* im = s.Im(f);
        LFFTBuffer::LoadWindowed(re, im, buffer, n, m.window.data());
        m.fft.Forward(re, im);
    }
    ++frameIndex_;
}

// Takes the channels one by one through network, masks and overlap-add, and emits only when all
// are done, because the pieces interleave them. Normalize has to precede the worker, which reads
// the scaled magnitudes.
bool KRSeparationSink::ProcessBatch(LSoundTime frames)
{
    KRSeparationModel& m = *model_;
    for (uint8_t c = 0; c < m.channelCount; ++c)
        Normalize(c);
    // The worker gets this context instead of the caller's task, so a cancel by the caller does
    // not cut a batch short; a result of 1 would fail the sink.
    LNullTaskContext never;
    for (uint8_t c = 0; c < m.channelCount; ++c) {
        uint32_t result = 2;
        if (m.worker) {
            m.worker->Point(&m.channels[c]);
            m.worker->firstFrame = 0;
            m.worker->lastFrame = m.framesPerBatch - 1;
            const auto start = std::chrono::steady_clock::now();
            result = m.worker->Run(&never);
            networkSeconds_ += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }
        if (result == 0)
            result = m.PostProcessMasks(&never, c);
        if (result == 0) {
            ApplyMasks(c);
            // Without its buffers the batch cannot be emitted, and an output
            // with a hole in it is no result: the sink stops.
            result = PrepareOutputs(c) ? 0 : 2;
        }
        if (result == 0) {
            OverlapAdd(c);
            result = DivideByWindowSum(c);
        }
        if (result != 0) {
            status_ = result;
            SetFailed();
            return false;
        }
    }
    // The samples before the batch's last frame's second half have all their
    // frames; the rest waits in the tails for the next batch.
    const uint64_t complete = m.framesPerBatch * m.hop;
    // The lead silence is dropped once: a first batch of 131072 samples gives 130048, the next
    // ones all 131072. The limit taken_ - emitted_ keeps the silence added by Flush out of the
    // outputs.
    const uint64_t skip = std::min(delay_, complete);
    delay_ -= skip;
    Emit(frames, skip, std::min(complete - skip, taken_ - emitted_));
    status_ = 0;
    return true;
}

// Divides the batch by its largest magnitude so that the network sees values up to 1, and stores
// the divisor for ApplyMasks to multiply back. With a peak of 50, a magnitude of 10 becomes 0.2; a
// mask of 0.5 later turns it into 5.
void KRSeparationSink::Normalize(uint8_t channel)
{
    KRSeparationModel& m = *model_;
    KRSeparationChannel& c = m.channels[channel];
    KRSeparationSpectrogram& s = m.mode == kSeparationIsolate ? c.spectrogramB : c.spectrogramA;
    const uint64_t count = m.framesPerBatch * m.fftSize;
    float* re = s.re.Get();
    float* im = s.im.Get();
    float scale = -3.4028235e38f;
    for (uint64_t i = 0; i < count; ++i)
        scale = std::max(scale, std::sqrt(re[i] * re[i] + im[i] * im[i]));
    // A silent batch would otherwise be divided by zero.
    if (scale > -0.0001f && scale < 0.0001f)
        scale = 1.0f;
    for (uint64_t i = 0; i < count; ++i) {
        re[i] /= scale;
        im[i] /= scale;
    }
    m.scale[channel] = scale;
}

// Writes the masked spectra and undoes the scaling in one step. With a single output the source
// and target are the same spectrogram, which works because each bin depends only on itself.
void KRSeparationSink::ApplyMasks(uint8_t channel)
{
    KRSeparationModel& m = *model_;
    KRSeparationChannel& c = m.channels[channel];
    const KRSeparationSpectrogram& x = m.mode == kSeparationIsolate ? c.spectrogramB : c.spectrogramA;
    const float scale = m.scale[channel];
    const uint64_t n = m.fftSize;
    // The magnitude |X| x scale x mask with X's phase is X x scale x mask.
    // B first: in mode 2 both read spectrogram A, which A's pass overwrites.
    auto apply = [&](uint64_t f, const KRSeparationMasks& masks, KRSeparationSpectrogram& out) {
        const float* xr = x.Re(f);
        const float* xi = x.Im(f);
        const float* mask = masks.Frame(f);
        float* re = out.Re(f);
        float* im = out.Im(f);
        for (uint64_t j = 0; j < n; ++j) {
            const float g = scale * mask[j];
            re[j] = xr[j] * g;
            im[j] = xi[j] * g;
        }
    };
    for (uint64_t f = 0; f < m.framesPerBatch; ++f) {
        if (UsesB(m.mode))
            apply(f, c.maskB, c.spectrogramB);
        if (UsesA(m.mode))
            apply(f, c.maskA, c.spectrogramA);
    }
}

// Clears the output and puts the tail of the batch before at its start, so that OverlapAdd can
// simply add. The buffers keep their full length even for a short last batch.
bool KRSeparationSink::PrepareOutputs(uint8_t channel)
{
    KRSeparationModel& m = *model_;
    KRSeparationChannel& c = m.channels[channel];
    const uint64_t l = m.outputLength;
    for (auto [used, out, tail] : {std::tuple{UsesA(m.mode), &c.outputA, &c.tailA},
                                   std::tuple{UsesB(m.mode), &c.outputB, &c.tailB}}) {
        if (!used)
            continue;
        if (out->Count() != l && !out->Allocate(l))
            return false;
        float* o = out->Get();
        std::fill(o, o + l, 0.0f);
        std::copy(tail->Get(), tail->Get() + tail->Count(), o);
    }
    return true;
}

// The inverse transform overwrites the spectra, so the masks must have been applied by now. The
// window is applied here a second time, which is why the sum to divide by is one of squares.
void KRSeparationSink::OverlapAdd(uint8_t channel)
{
    KRSeparationModel& m = *model_;
    KRSeparationChannel& c = m.channels[channel];
    const uint64_t n = m.fftSize, h = m.hop;
    const float* w = m.window.data();
    for (uint64_t f = 0; f < m.framesPerBatch; ++f) {
        for (auto [used, s, out] : {std::tuple{UsesA(m.mode), &c.spectrogramA, &c.outputA},
                                    std::tuple{UsesB(m.mode), &c.spectrogramB, &c.outputB}}) {
            if (!used)
                continue;
            float* re = s->Re(f);
            float* im = s->Im(f);
            m.fft.Inverse(re, im);
            float* o = out->Get() + f * h;
            for (uint64_t i = 0; i < n; ++i)
                o[i] += re[i] * w[i];
        }
    }
}

// Where two frames overlap with window values of 0.5 each, the sum is 0.25 + 0.25 = 0.5, and
// dividing by it restores the level.
uint32_t KRSeparationSink::DivideByWindowSum(uint8_t channel)
{
    KRSeparationModel& m = *model_;
    KRSeparationChannel& c = m.channels[channel];
    const uint64_t l = m.outputLength, n = m.fftSize, h = m.hop;
    const float* w = m.window.data();
    if (c.windowSum.Count() != l && !c.windowSum.Allocate(l)) {
        m.channels.front().samplesPerBatch = 0;
        return 2;
    }
    // The squares of the windows of exactly the frames over each sample,
    // the batch before's last frame included.
    float* sum = c.windowSum.Get();
    std::fill(sum, sum + l, 0.0f);
    std::copy(c.tailSum.Get(), c.tailSum.Get() + c.tailSum.Count(), sum);
    for (uint64_t f = 0; f < m.framesPerBatch; ++f)
        for (uint64_t i = 0; i < n; ++i)
            sum[f * h + i] += w[i] * w[i];
    const uint64_t complete = m.framesPerBatch * h;
    const uint64_t tail = c.tailSum.Count();
    for (auto [used, out, kept] : {std::tuple{UsesA(m.mode), &c.outputA, &c.tailA},
                                   std::tuple{UsesB(m.mode), &c.outputB, &c.tailB}}) {
        if (!used)
            continue;
        float* o = out->Get();
        // The tail is saved undivided: the next batch's first frame still adds to these samples
        // and to their window sum.
        std::copy(o + complete, o + complete + tail, kept->Get());
        // Where the windows are almost zero the sample is left as it is, since dividing would blow
        // up rounding noise.
        for (uint64_t p = 0; p < complete; ++p)
            if (sum[p] > 0.001f)
                o[p] /= sum[p];
    }
    std::copy(sum + complete, sum + complete + tail, c.tailSum.Get());
    return 0;
}

// Writes total samples per channel from position first of the batch, interleaved in pieces. A
// model working on the mono mix has one channel, whose result is copied to every output channel.
void KRSeparationSink::Emit(LSoundTime frames, uint64_t first, uint64_t total)
{
    KRSeparationModel& m = *model_;
    // The piece buffer holds kStreamBlockFrames frames, so larger writes are split.
    const uint64_t most = frames > 0 ? std::min<uint64_t>(uint64_t(frames), kStreamBlockFrames) : kStreamBlockFrames;
    const uint8_t out = channels_;
    const bool perChannel = m.channelCount == out && out > 1;
    float* piece = piece_.Get();
    for (int which = 0; which < 2; ++which) {
        if (!(which == 0 ? UsesA(m.mode) : UsesB(m.mode)))
            continue;
        LSoundSink& sink = which == 0 ? m.outputA : m.outputB;
        const bool unused = which == 0 ? io_->outputAUnused : io_->outputBUnused;
        std::vector<float>& kept = which == 0 ? io_->bufferA : io_->bufferB;
        for (uint64_t start = 0; start < total;) {
            const uint64_t count = std::min(most, total - start);
            for (uint8_t c = 0; c < out; ++c) {
                const KRSeparationChannel& source = m.channels[perChannel ? c : 0];
                const float* values = (which == 0 ? source.outputA : source.outputB).Get() + first + start;
                for (uint64_t k = 0; k < count; ++k)
                    piece[k * out + c] = values[k];
            }
            // An output nobody set keeps the pieces in the record.
            if (unused)
                kept.insert(kept.end(), piece, piece + count * out);
            else
                sink->Write(piece, LSoundTime(count));
            start += count;
        }
    }
    // Counted once, not per output, because both outputs cover the same input samples.
    emitted_ += total;
}

// Pads the input with silence, runs what is left as a short batch and lets it run only once. With
// 5000 samples and hop 1024, 904 wait in the fifth block; 120 + 1024 zeros complete it and add a
// sixth. The six frames give 6144 samples, less 1024 of lead, cut to the 5000 taken.
void KRSeparationSink::Flush()
{
    if (finished_)
        return;
    finished_ = true;
    if (HasFailed() || status_ != 0 || !model_)
        return;
    KRSeparationModel& m = *model_;
    // Zero only when nothing was written, because the lead delay keeps each full batch at least
    // one hop behind its input.
    const uint64_t left = taken_ - emitted_;
    if (left == 0)
        return;
    // Silence completes the block being filled and adds one more, so the
    // last samples lie under two frames too.
    const uint64_t h = m.hop;
    const uint64_t pad = (fill_ > 0 ? h - fill_ : 0) + h;
    auto chunk = std::make_unique<Chunk>();
    if (!chunk->samples.TryAllocate(pad * m.channelCount)) {
        status_ = 2;
        SetFailed();
        return;
    }
    std::fill(chunk->samples.Get(), chunk->samples.Get() + pad * m.channelCount, 0.0f);
    chunk->frames = chunk->remaining = pad;
    pending_.push_back(std::move(chunk));
    Consume(kStreamBlockFrames);
    // Index 0 means the silence exactly completed a batch, which Consume has already emitted.
    if (HasFailed() || frameIndex_ == 0)
        return;
    // The frames of a batch the input did not fill.
    m.framesPerBatch = frameIndex_;
    frameIndex_ = 0;
    ProcessBatch(kStreamBlockFrames);
}

// A null record still yields a sink, but one already marked as failed. Without perChannel the
// network runs once on the mono mix, otherwise once for each channel.
void CreateVocalSeparationStream(LSoundSink& out, KRNeuralSeparationIO* io, LTaskContext* task)
{
    const uint8_t channels = io && io->perChannel ? SinkChannels(io) : 1;
    auto* model = new KRVocalSeparationModel(channels, io ? io->mode : kSeparationSplit);
    if (io)
        model->strength = io->strength;
    out = LSoundSink(new KRSeparationSink(io, task, model));
}

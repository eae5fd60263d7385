/*
 * Cuts a stream into overlapping frames and hands each to a per-channel step that stores a
 * transform or a mean square. Advance drives the work: it tops up a sliding window through Stage,
 * copies the current frame out, calls ProcessChannel for each channel, then slides on by one hop.
 * Channel states pull on demand, since GetFrame runs the shared producer up to the wanted index,
 * which fills the other channels' states too. The array helpers ask the memory rule before they
 * allocate.
 */
#include "audio/stream/spectral_frames.h"

#include "audio/storage/range_source.h"
#include "audio/stream/sample_array.h"
#include "core/settings/system_info.h"
#include "core/threads/task_context.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

bool IsGuardedAllocationAllowed(uint64_t bytes)
{
    return IsAllocationAllowed(bytes, GetAvailableMemory());
}

namespace {

bool Guard(uint64_t count, uint64_t size)
{
    // Dividing first keeps the product from wrapping: with size 8, a count of 2^61 would multiply
    // to 0 and pass as a tiny request.
    return count <= UINT64_MAX / size && IsGuardedAllocationAllowed(count * size);
}

} // namespace

bool AllocateFFTBufferArray(std::vector<LFFTBuffer>& array, uint64_t count)
{
    // Swapping with a temporary gives the old storage back, which clear() would keep. The check
    // that follows counts only the LFFTBuffer objects, not the samples they are given later.
    std::vector<LFFTBuffer>().swap(array);
    if (!Guard(count, sizeof(LFFTBuffer)))
        return false;
    try {
        array.resize(count);
    } catch (const std::exception&) {
        std::vector<LFFTBuffer>().swap(array);
        return false;
    }
    return true;
}

void FreePointerArray(std::vector<float*>& array)
{
    for (float* p : array)
        FreeSampleArray(p);
    std::vector<float*>().swap(array);
}

bool AllocatePointerArray(std::vector<float*>& array, uint64_t count)
{
    FreePointerArray(array);
    if (!Guard(count, sizeof(float*)))
        return false;
    try {
        array.assign(count, nullptr);
    } catch (const std::exception&) {
        std::vector<float*>().swap(array);
        return false;
    }
    return true;
}

uint64_t* AllocateU64Array(uint64_t count)
{
    if (!Guard(count, sizeof(uint64_t)))
        return nullptr;
    // At least one element is requested because malloc(0) may return null, which callers take for
    // a refusal.
    return static_cast<uint64_t*>(std::malloc(std::max<uint64_t>(count, 1) * sizeof(uint64_t)));
}

uint64_t* ReallocateU64Array(uint64_t*& array, uint64_t count)
{
    FreeU64Array(array);
    array = AllocateU64Array(count);
    return array;
}

void FreeU64Array(uint64_t* array)
{
    std::free(array);
}

void FillWithOnes(float* values, uint64_t n)
{
    if (values)
        std::fill(values, values + n, 1.0f);
}

// --- frame producers ---

LFrameProducer::LFrameProducer(const LSoundSource& input, uint64_t count, uint64_t length, uint64_t hop)
    : input_(input), channels_(input.IsEmpty() || input->GetChannels() == 0 ? 1 : input->GetChannels()),
      count_(count), length_(length), hop_(std::max<uint64_t>(1, std::min(hop, length)))
{
    const size_t ch = channels_;
    // One frame plus the hop that follows it. Only the frame part is loaded here; Advance fills
    // the hop part.
    window_.assign((length_ + hop_) * ch, 0.0f);
    frame_.assign(length_ * ch, 0.0f);
    staging_.assign(kStreamBlockFrames * ch, 0.0f);
    if (!input_.IsEmpty()) {
        input_->Seek(0);
        for (uint64_t done = 0; done < length_;) {
            const uint64_t n = std::min<uint64_t>(length_ - done, kStreamBlockFrames);
            input_->Read(window_.data() + done * ch, LSoundTime(n));
            done += n;
        }
    }
}

void LFrameProducer::Stage()
{
    staged_ = consumed_ = 0;
    if (input_.IsEmpty())
        return;
    LSoundTime r = input_->GetLength() - input_->GetPosition();
    r = std::min<LSoundTime>(r, kStreamBlockFrames);
    if (r < 1)
        return;
    // Whole hops only, so that no hop is split between two stagings: with r at 1000 and a hop of
    // 256, 768 are read now and the rest waits for the next call.
    const LSoundTime h = LSoundTime(hop_);
    if (r >= h)
        r -= r % h;
    input_->Read(staging_.data(), r);
    staged_ = uint64_t(r);
}

int LFrameProducer::Advance(LTaskContext* task, uint64_t n)
{
    const uint64_t end = std::min(next_ + n, count_);
    const size_t ch = channels_;
    while (next_ < end) {
        if (task) {
            task->SetProgress(double(next_) / (2.0 * double(count_)));
            if (next_ % 30 == 0 && task->IsCancelled())
                return 1;
        }
        if (consumed_ >= staged_)
            Stage();
        // The hop after the current window: staged input, and silence for
        // whatever the input no longer supplies (never the previous frame's
        // samples, which would repeat audio past the end).
        float* hop = window_.data() + length_ * ch;
        uint64_t got = 0;
        if (staged_ > consumed_) {
            got = std::min(staged_ - consumed_, hop_);
            std::memcpy(hop, staging_.data() + consumed_ * ch, got * ch * sizeof(float));
            // Moves a full hop even when fewer frames were left, which puts consumed_ past staged_
            // and makes the next round stage again.
            consumed_ += hop_;
        }
        std::fill(hop + got * ch, hop + hop_ * ch, 0.0f);
        std::memcpy(frame_.data(), window_.data(), length_ * ch * sizeof(float));
        for (uint8_t c = 0; c < channels_; ++c)
            ProcessChannel(c);
        // Source and target overlap when the hop is shorter than the frame, hence memmove. The hop
        // loaded above becomes the tail of the next frame.
        std::memmove(window_.data(), window_.data() + hop_ * ch, length_ * ch * sizeof(float));
        ++next_;
    }
    return 0;
}

// --- transformed frames ---

namespace {

std::atomic<uint64_t> g_liveFrames{0};

} // namespace

LSTFTFrame::LSTFTFrame()
{
    g_liveFrames.fetch_add(1, std::memory_order_relaxed);
}

LSTFTFrame::~LSTFTFrame()
{
    g_liveFrames.fetch_sub(1, std::memory_order_relaxed);
}

uint64_t LiveSTFTFrames()
{
    return g_liveFrames.load(std::memory_order_relaxed);
}

void LSTFTFrame::Init(uint64_t n, uint64_t frame_index)
{
    buffer.real.assign(n, 0.0f);
    buffer.imag.assign(n, 0.0f);
    index = frame_index;
    length = n;
}

LSTFTFrame* LSTFTChannelState::FindFrame(uint64_t index)
{
    auto it = frames_.find(index);
    return it == frames_.end() ? nullptr : it->second.get();
}

LSTFTFrame* LSTFTChannelState::GetFrame(uint64_t index)
{
    if (producer_) {
        // Works in batches of 30: asking a fresh state for frame 45 makes 0 to 29, then 30 to 59
        // if the count allows. A cancelled task or a batch that adds no frame ends the loop, so it
        // cannot spin.
        while ((last_produced_ == 0 || last_produced_ < index) && last_produced_ + 1 < frame_count_) {
            const uint64_t before = producer_->NextIndex();
            if (producer_->Advance(task_, 30) != 0 || producer_->NextIndex() == before)
                break;
        }
    }
    if (LSTFTFrame* f = FindFrame(index))
        return f;
    // One silent frame serves all misses and keeps the index of the first. A frame that was
    // removed also ends here, as the producer only goes forward.
    if (!silent_) {
        silent_ = std::make_unique<LSTFTFrame>();
        silent_->Init(frame_length_, index);
    }
    return silent_.get();
}

void LSTFTChannelState::RemoveFrames(uint64_t first, uint64_t last)
{
    // Both ends are included. A reversed range must not reach erase, which needs its iterators in
    // order.
    if (first > last)
        return;
    frames_.erase(frames_.lower_bound(first), frames_.upper_bound(last));
}

void LSTFTChannelState::ClearFrames()
{
    frames_.clear();
}

LSTFTFrameProducer::LSTFTFrameProducer(std::vector<std::unique_ptr<LSTFTChannelState>>& states,
                                       LTaskContext* task, const LSoundSource& input, uint64_t count,
                                       uint64_t length, uint64_t hop, uint64_t log2_length)
    : LFrameProducer(input, count, length, hop), states_(states), window_(CreateHannWindow(length))
{
    fft_.Init(log2_length);
    states_.clear();
    for (uint8_t c = 0; c < Channels(); ++c) {
        auto s = std::make_unique<LSTFTChannelState>();
        s->frame_count_ = count;
        s->frame_length_ = length;
        s->producer_ = this;
        s->task_ = task;
        states_.push_back(std::move(s));
    }
}

// Detaches only the states that still point here, as a newer producer may have refilled the same
// vector.
LSTFTFrameProducer::~LSTFTFrameProducer()
{
    // The states outlive this producer; they must not call into it.
    for (auto& s : states_)
        if (s && s->producer_ == this)
            s->producer_ = nullptr;
}

bool LSTFTFrameProducer::ProcessChannel(uint8_t channel)
{
    LSTFTChannelState& s = *states_[channel];
    auto frame = std::make_unique<LSTFTFrame>();
    frame->Init(Length(), NextIndex());
    frame->buffer.LoadWindowedChannel(Frame(), Length(), window_.data(), Channels(), channel);
    fft_.Forward(frame->buffer.real.data(), frame->buffer.imag.data());
    s.last_produced_ = NextIndex();
    s.frames_[NextIndex()] = std::move(frame);
    s.peak_live_ = std::max<uint64_t>(s.peak_live_, s.frames_.size());
    return true;
}

bool LBlockLevelProducer::ProcessChannel(uint8_t channel)
{
    // The owner sizes the arrays beforehand; a level without a slot is dropped, and Advance goes
    // on whatever is returned.
    if (channel >= levels_.size() || levels_[channel].size() <= NextIndex())
        return false;
    levels_[channel][NextIndex()] = ChannelMeanSquare(channel, Frame(), LSoundTime(Length()), Channels());
    return true;
}

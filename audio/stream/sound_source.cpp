/*
 * Implements the base of pull streams, their counted handles, the silent null stream and the
 * filter that forwards to its input. Handles add and drop references through AddRef and DropRef,
 * and fall back on one shared null stream, so a newly built handle can be used without a null
 * test. Errors travel as a status set during construction, which callers have to check. The
 * conversions between milliseconds and frames at the end use integers only.
 */
#include "audio/stream/sound_source.h"

#include "audio/stream/stream_time.h"

#include <cerrno>
#include <limits>
#include <cstring>
#include <ctime>

LSoundSourceBase::LSoundSourceBase(int32_t rate, uint8_t channels, float peak_bound)
    : rate_(rate), channels_(channels), peak_bound_(peak_bound)
{
    // A bad rate or channel count is replaced so that the getters still return values above zero,
    // while the status marks the stream as unusable.
    if (rate_ < 1) {
        rate_ = kDefaultSampleRate;
        status_ = kStreamBadFormat;
    }
    if (channels_ == 0) {
        channels_ = 1;
        status_ = kStreamBadFormat;
    }
}

void LSoundSourceBase::Seek(LSoundTime) {}

bool LSoundSourceBase::Query(uint32_t, void*)
{
    return false;
}

LSoundTime LSoundSourceBase::MapOffset(LSoundTime offset, LSoundTime)
{
    return offset;
}

bool LSoundSourceBase::IsGrowing()
{
    return false;
}

void LSoundSourceBase::WaitForData(uint32_t ms)
{
    // 1500 ms becomes 1 s and 500000000 ns; nanosleep rejects a nanosecond field of a full second
    // or more.
    timespec want{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
    timespec left{};
    // A signal cuts the sleep short, and the loop goes on with the time left; any other error ends
    // the wait.
    while (nanosleep(&want, &left) != 0 && errno == EINTR)
        want = left;
}

// --- handle ---

namespace {

void AddRef(LSoundSourceBase* stream)
{
    stream->RefCount().Add(1);
}

void DropRef(LSoundSourceBase* stream)
{
    if (stream->RefCount().Add(-1) != 0)
        return;
    if (stream == GetNullSoundSource()) {
        // Over-released: give the shared stream its permanent reference back.
        stream->RefCount().Add(1);
        return;
    }
    delete stream;
}

} // namespace

LSoundSource::LSoundSource() : stream_(GetNullSoundSource())
{
    AddRef(stream_);
}

LSoundSource::LSoundSource(LSoundSourceBase* stream) : stream_(stream ? stream : GetNullSoundSource())
{
    AddRef(stream_);
}

LSoundSource::LSoundSource(const LSoundSource& other)
    : stream_(other.stream_ ? other.stream_ : GetNullSoundSource())
{
    AddRef(stream_);
}

LSoundSource::LSoundSource(LSoundSource&& other) noexcept : stream_(other.stream_)
{
    // The reference changes owner without touching the count. Only the null stream, used when
    // other was already empty, needs a new one.
    other.stream_ = nullptr;
    if (!stream_) {
        stream_ = GetNullSoundSource();
        AddRef(stream_);
    }
}

LSoundSource& LSoundSource::operator=(const LSoundSource& other)
{
    // A released source leaves this handle as it is, so assignment cannot be used to empty it.
    if (!other.stream_ || other.stream_ == stream_)
        return *this;
    LSoundSourceBase* old = stream_;
    AddRef(other.stream_);
    stream_ = other.stream_;
    if (old)
        DropRef(old);
    return *this;
}

LSoundSource& LSoundSource::operator=(LSoundSource&& other) noexcept
{
    // When both handles share a stream, other keeps its own reference; after a real move it is
    // empty.
    if (!other.stream_ || other.stream_ == stream_ || &other == this)
        return *this;
    LSoundSourceBase* old = stream_;
    stream_ = other.stream_;
    other.stream_ = nullptr;
    if (old)
        DropRef(old);
    return *this;
}

void LSoundSource::Release()
{
    if (!stream_)
        return;
    LSoundSourceBase* old = stream_;
    // Cleared before the drop, so that code run by the stream's destructor finds this handle
    // already empty.
    stream_ = nullptr;
    DropRef(old);
}

void LSoundSource::Reset()
{
    if (!stream_)
        return;
    LSoundSourceBase* old = stream_;
    stream_ = GetNullSoundSource();
    AddRef(stream_);
    DropRef(old);
}

// --- null stream ---

LNullSoundSource::LNullSoundSource(uint8_t status) : LSoundSourceBase(11025, 1, kPeakBoundUnknown)
{
    SetStatus(status);
}

void LNullSoundSource::Read(float* buffer, LSoundTime frames)
{
    if (!buffer || frames < 1)
        return;
    // The constructor fixes one channel, so frames equals the number of floats.
    std::memset(buffer, 0, static_cast<size_t>(frames) * sizeof(float));
}

LSoundSourceBase* GetNullSoundSource()
{
    // Function-local static: built once, thread-safe, and never destroyed.
    static LSoundSourceBase* const shared = [] {
        auto* stream = new LNullSoundSource(kStreamEmpty);
        // With this extra reference, balanced use by handles never brings the count to zero.
        stream->RefCount().Add(1);
        return stream;
    }();
    return shared;
}

// --- filter ---

namespace {

int32_t InputRate(const LSoundSource& input)
{
    // These helpers test the caller's handle because they run before input_ exists. An empty one
    // gives 44100 here, not the null stream's 11025.
    return input.IsEmpty() ? kDefaultSampleRate : input->GetRate();
}

uint8_t InputChannels(const LSoundSource& input)
{
    return input.IsEmpty() ? 1 : input->GetChannels();
}

float InputPeak(const LSoundSource& input)
{
    return input.IsEmpty() ? kPeakBoundUnknown : input->GetPeakBound();
}

} // namespace

// Rate, channels and peak bound are copied once, here; position, length and queries are asked of
// the input on each call. Copying an empty handle makes input_ point at the null stream, so the
// IsEmpty tests below matter only once input_ has been released or moved from.
LSoundFilterSource::LSoundFilterSource(const LSoundSource& input)
    : LSoundSourceBase(InputRate(input), InputChannels(input), InputPeak(input)), input_(input)
{
    // The input's own code is not passed on: an input with kStreamBadFormat gives
    // kStreamInputMissing here.
    if (input.IsEmpty() || input->GetStatus() != kStreamOk)
        SetStatus(kStreamInputMissing);
}

LSoundTime LSoundFilterSource::GetPosition()
{
    return input_.IsEmpty() ? 0 : input_->GetPosition();
}

LSoundTime LSoundFilterSource::GetLength()
{
    return input_.IsEmpty() ? 0 : input_->GetLength();
}

void LSoundFilterSource::Seek(LSoundTime frame)
{
    if (!input_.IsEmpty())
        input_->Seek(frame);
}

bool LSoundFilterSource::Query(uint32_t code, void* data)
{
    return input_.IsEmpty() ? false : input_->Query(code, data);
}

LSoundTime LSoundFilterSource::MapOffset(LSoundTime offset, LSoundTime position)
{
    return input_.IsEmpty() ? 0 : input_->MapOffset(offset, position);
}

bool LSoundFilterSource::IsGrowing()
{
    return input_.IsEmpty() ? false : input_->IsGrowing();
}

void LSoundFilterSource::WaitForData(uint32_t ms)
{
    if (!input_.IsEmpty())
        input_->WaitForData(ms);
}

namespace {

// Whole seconds first keeps the product small; 128 bits and a bound keep
// a hand-edited or damaged value from wrapping.
LSoundTime MillisecondsToFramesPlus(int64_t ms, int32_t rate, int32_t thousandths)
{
    if (rate <= 0)
        return 0;
    // For 1500 ms at 44100 this is 1 * 44100 + 500 * 44100 / 1000 = 66150. The division cuts
    // toward zero, and thousandths is added before it to shift the result within the millisecond.
    const __int128 frames = __int128(ms / 1000) * rate + (__int128(ms % 1000) * rate + thousandths) / 1000;
    if (frames > std::numeric_limits<LSoundTime>::max())
        return std::numeric_limits<LSoundTime>::max();
    if (frames < std::numeric_limits<LSoundTime>::min())
        return std::numeric_limits<LSoundTime>::min();
    return LSoundTime(frames);
}

} // namespace

LSoundTime MillisecondsToFrames(int64_t ms, int32_t rate)
{
    return MillisecondsToFramesPlus(ms, rate, 0);
}

LSoundTime MillisecondsToFramesAtMiddle(int64_t ms, int32_t rate)
{
    // At 44100, 1 ms gives (44100 + 22050) / 1000 = 66 frames, against 44 from
    // MillisecondsToFrames. FramesToMilliseconds turns 66 back into 1, but 44 into 0.
    return MillisecondsToFramesPlus(ms, rate, rate / 2);
}

int64_t FramesToMilliseconds(LSoundTime frames, int32_t rate)
{
    if (rate <= 0)
        return 0;
    // Splitting off whole seconds keeps the multiplied remainder below rate * 1000: 66150 frames
    // at 44100 give 1000 + 22050 * 1000 / 44100 = 1500.
    return (frames / rate) * 1000 + ((frames % rate) * 1000) / rate;
}

#pragma once

// Pull streams of interleaved 32-bit float frames, shared through an intrusive
// atomic reference count. A stream is used by one thread at a time; handles
// may be copied and released on any thread.

#include <atomic>
#include <cstdint>

using LSoundTime = int64_t;

// Stream status codes: any non-zero value means the data must not be used.
enum : uint8_t
{
    kStreamOk = 0,
    kStreamEmpty = 1,
    kStreamInputMissing = 2,
    kStreamBadFormat = 3,
    kStreamCannotOpen = 4,
    kStreamWrongSignature = 5,
    kStreamUnsupported = 7,
    kStreamOutOfMemory = 9,
    kStreamNoChannels = 10,
    // Good up to a change of format the reader does not follow: the open
    // tells the user and clears it; any other caller takes it as refused.
    kStreamPartOpened = 11,
};

// Codes of LSoundSourceBase::Query.
enum : uint32_t
{
    kQueryCorrectPosition = 1, // LSoundTime in/out
    kQueryDelay = 4,           // LSoundTime out
    kQueryLoopMapBack = 5,     // LSoundTime in/out
    kQueryMapToInput = 6,      // LSoundTime in/out
    kQueryLimited = 7,         // uint8_t out, cleared by asking
    kQuerySkipInEndSearch = 8, // no data
    kQueryDuckingState = 9,
};

// Frames per read or write call; streams size their working buffers by it.
constexpr LSoundTime kStreamBlockFrames = 8192;
constexpr int32_t kDefaultSampleRate = 44100;

// Largest sample magnitudes of the usual kinds of data.
constexpr float kPeakBoundUnit = 1.0f;
constexpr float kPeakBoundPcm = 32767.0f / 32768.0f;
constexpr float kPeakBoundUnknown = 16.0f;

// Intrusive 32-bit reference count; every change is an atomic add with a full
// barrier whose result decides deletion.
class LAtomicCounter
{
public:
    int32_t Add(int32_t delta) { return value_.fetch_add(delta, std::memory_order_seq_cst) + delta; }
    int32_t Get() const { return value_.load(std::memory_order_seq_cst); }
    // Stores desired when the count holds expected; expected receives the count seen.
    bool CompareAndSwap(int32_t& expected, int32_t desired)
    {
        return value_.compare_exchange_strong(expected, desired, std::memory_order_seq_cst);
    }

private:
    std::atomic<int32_t> value_{0};
};

class LSoundSourceBase
{
public:
    LSoundSourceBase(int32_t rate, uint8_t channels, float peak_bound);
    LSoundSourceBase(const LSoundSourceBase&) = delete;
    LSoundSourceBase& operator=(const LSoundSourceBase&) = delete;
    virtual ~LSoundSourceBase() = default;

    // Fills frames x channels floats and advances; frames outside the sound
    // read as silence. Callers ask for at most kStreamBlockFrames and test the
    // status afterwards.
    virtual void Read(float* buffer, LSoundTime frames) = 0;
    virtual LSoundTime GetPosition() = 0;
    virtual LSoundTime GetLength() = 0;
    // Any frame is accepted, negative ones and ones past the end included.
    virtual void Seek(LSoundTime frame);
    virtual bool Query(uint32_t code, void* data);
    virtual LSoundTime MapOffset(LSoundTime offset, LSoundTime position);
    virtual bool IsGrowing();
    virtual void WaitForData(uint32_t ms);

    int32_t GetRate() const { return rate_; }
    uint8_t GetChannels() const { return channels_; }
    float GetPeakBound() const { return peak_bound_; }
    uint8_t GetStatus() const { return status_; }

    LAtomicCounter& RefCount() { return refs_; }

protected:
    void SetStatus(uint8_t status) { status_ = status; }

    int32_t rate_;
    uint8_t channels_;
    float peak_bound_;
    uint8_t status_ = kStreamOk;

private:
    LAtomicCounter refs_;
};

// Holds one reference to a stream. A constructed handle always points at a
// stream (the shared null stream when given none); only a released or
// moved-from handle is empty.
class LSoundSource
{
public:
    LSoundSource();
    explicit LSoundSource(LSoundSourceBase* stream);
    LSoundSource(const LSoundSource& other);
    LSoundSource(LSoundSource&& other) noexcept;
    ~LSoundSource() { Release(); }

    // Adds the new reference before dropping the old one, so assigning a
    // stream that only the old one keeps alive is safe.
    LSoundSource& operator=(const LSoundSource& other);
    LSoundSource& operator=(LSoundSource&& other) noexcept;

    void Release();
    // Points the handle at the shared null stream.
    void Reset();

    bool IsEmpty() const { return stream_ == nullptr; }
    LSoundSourceBase* Get() const { return stream_; }
    LSoundSourceBase* operator->() const { return stream_; }
    LSoundSourceBase& operator*() const { return *stream_; }

private:
    LSoundSourceBase* stream_;
};

// The shared null stream (status 1) and the error streams openers return.
class LNullSoundSource : public LSoundSourceBase
{
public:
    explicit LNullSoundSource(uint8_t status = kStreamEmpty);

    void Read(float* buffer, LSoundTime frames) override;
    LSoundTime GetPosition() override { return 0; }
    LSoundTime GetLength() override { return 0; }
};

// Built on first use with one permanent reference; never deleted.
LSoundSourceBase* GetNullSoundSource();

// A stream over one input; everything but Read goes to the input by default.
class LSoundFilterSource : public LSoundSourceBase
{
public:
    explicit LSoundFilterSource(const LSoundSource& input);

    LSoundTime GetPosition() override;
    LSoundTime GetLength() override;
    void Seek(LSoundTime frame) override;
    bool Query(uint32_t code, void* data) override;
    LSoundTime MapOffset(LSoundTime offset, LSoundTime position) override;
    bool IsGrowing() override;
    void WaitForData(uint32_t ms) override;

    const LSoundSource& Input() const { return input_; }

protected:
    LSoundSource input_;
};

// Milliseconds to frames in integer arithmetic; 0 for a rate of 0 or less.
LSoundTime MillisecondsToFrames(int64_t ms, int32_t rate);
// The same for the frame in the middle of the millisecond: half a
// millisecond on (counted as rate / 2 thousandths of a frame), then down.
LSoundTime MillisecondsToFramesAtMiddle(int64_t ms, int32_t rate);

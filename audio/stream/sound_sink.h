#pragma once

// The writer side of the pipeline: file writers, cache writers, meters and
// format adapters take interleaved float frames through LSoundSinkBase.

#include "audio/stream/sound_source.h"

#include <cstdint>

// Bit 0 of the error flags: the sink failed and takes no more data.
constexpr uint8_t kSinkFailed = 0x01;

// Integer samples read as code / 32767 (16 bits) or code / 2^23: the most
// negative 16-bit code reads as -32768 / 32767, and every integer writer
// stores such samples as they came.
constexpr float kPeakOfIntegerCodes = 32768.0f / 32767.0f;
// The most negative 8-bit code reads as -128 / 127.
constexpr float kPeakOf8BitCodes = 128.0f / 127.0f;
// Float samples hold values past full scale: nothing needs limiting.
constexpr float kPeakOfFloatSamples = __builtin_huge_valf();

class LSoundSinkBase
{
public:
    LSoundSinkBase(int32_t rate, uint8_t channels);
    LSoundSinkBase(const LSoundSinkBase&) = delete;
    LSoundSinkBase& operator=(const LSoundSinkBase&) = delete;
    virtual ~LSoundSinkBase() = default;

    // Takes frames x channels floats (at most kStreamBlockFrames frames).
    virtual void Write(const float* buffer, LSoundTime frames) = 0;
    // Cuts what was written back to that many frames.
    virtual void Truncate(LSoundTime frames);
    // Completes the file (final header, encoder end) so its outcome can be
    // read from HasFailed before the last release, which runs it otherwise.
    // Nothing is written afterwards.
    virtual void Finish() {}
    // The largest magnitude the sink stores as it came; a render limits only
    // what lies beyond it.
    virtual float GetPeakKept() const { return kPeakOfIntegerCodes; }
    // A sink that keeps its frames in memory before they go out may lend
    // that memory, so a render reads the stream straight into it instead of
    // into a chunk of its own that Write would copy: room for frames frames
    // in one piece, or null (then Write it is). WriteInPlace then takes the
    // next frames of that room as Write would take them (at most
    // kStreamBlockFrames a call, in order); what is not taken before the next
    // WriteSpace or the end is dropped.
    virtual float* WriteSpace(LSoundTime frames)
    {
        (void)frames;
        return nullptr;
    }
    virtual void WriteInPlace(LSoundTime frames) { (void)frames; }

    LSoundTime GetFramesWritten() const { return frames_written_; }
    int32_t GetRate() const { return rate_; }
    uint8_t GetChannels() const { return channels_; }
    uint8_t GetErrorFlags() const { return error_flags_; }
    bool HasFailed() const { return (error_flags_ & kSinkFailed) != 0; }

    LAtomicCounter& RefCount() { return refs_; }

protected:
    void SetFailed() { error_flags_ |= kSinkFailed; }

    LSoundTime frames_written_ = 0;
    int32_t rate_;
    uint8_t channels_;
    uint8_t error_flags_ = 0;
    int32_t reserved_ = -1;

private:
    LAtomicCounter refs_;
};

// Takes nothing. The instance a handle is reset to has its error bit set, so
// rendering into it fails instead of silently losing the audio.
class LNullSoundSink : public LSoundSinkBase
{
public:
    LNullSoundSink(int32_t rate = kDefaultSampleRate, uint8_t channels = 1, bool failed = true);
    void Write(const float*, LSoundTime) override {}
};

// Holds one reference to a sink; never empty except after Release.
class LSoundSink
{
public:
    LSoundSink();
    explicit LSoundSink(LSoundSinkBase* sink);
    LSoundSink(const LSoundSink& other);
    ~LSoundSink() { Release(); }

    LSoundSink& operator=(const LSoundSink& other);

    void Release();
    // Points the handle at a fresh failed LNullSoundSink.
    void Reset();

    bool IsEmpty() const { return sink_ == nullptr; }
    LSoundSinkBase* Get() const { return sink_; }
    LSoundSinkBase* operator->() const { return sink_; }
    LSoundSinkBase& operator*() const { return *sink_; }

private:
    LSoundSinkBase* sink_;
};

// Reference helpers for objects that hold a sink by pointer (adapters).
void AddSinkRef(LSoundSinkBase* sink);
void ReleaseSinkRef(LSoundSinkBase* sink);

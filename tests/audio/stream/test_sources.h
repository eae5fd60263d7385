/*
 * Gives stream tests inputs and outputs that can be inspected from outside: samples live in
 * vectors, while call counts, positions and request sizes stay in public fields. A test drives a
 * source directly or through ReadAll, and can change its state between reads or from on_read. The
 * sinks collect what they are given and ignore writes once they have failed, which fail_after or
 * an overrun of lent memory brings about. The waits return at once, so a test never depends on
 * timing.
 */
#pragma once

// Small in-memory streams and sinks for the stream tests.

#include "audio/stream/sound_sink.h"
#include "audio/stream/sound_source.h"
#include "core/threads/task_context.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

// Plays a vector of interleaved samples; silence outside it. Can pretend to
// grow: its length is `visible` frames until the test raises it.
class TestBufferSource : public LSoundSourceBase
{
public:
    // `deleted`, when given, must outlive the object, because the destructor increments it to let
    // a test count destructions.
    TestBufferSource(int32_t rate, uint8_t channels, std::vector<float> samples,
                     float peak = kPeakBoundUnknown, int* deleted = nullptr)
        : LSoundSourceBase(rate, channels, peak), samples_(std::move(samples)), deleted_(deleted)
    {
        visible = static_cast<LSoundTime>(samples_.size() / GetChannels());
    }
    ~TestBufferSource() override
    {
        if (deleted_)
            ++*deleted_;
    }

    void Read(float* buffer, LSoundTime frames) override
    {
        if (!buffer || frames < 1)
            return;
        ++reads;
        max_request = std::max(max_request, frames);
        last_request = frames;
        const int ch = GetChannels();
        for (LSoundTime f = 0; f < frames; ++f) {
            LSoundTime p = position + f;
            for (int c = 0; c < ch; ++c)
                buffer[f * ch + c] = (p >= 0 && p < visible) ? samples_[p * ch + c] : 0.0f;
        }
        // The position advances by the whole request even past the end, so it shows how much was
        // asked for, not how much was there. on_read runs after that, so a `visible` raised in it
        // takes effect from the next Read.
        position += frames;
        if (on_read)
            on_read(*this);
    }
    LSoundTime GetPosition() override { return position; }
    LSoundTime GetLength() override { return visible; }
    void Seek(LSoundTime frame) override { position = frame; }
    bool IsGrowing() override { return growing; }
    void WaitForData(uint32_t) override {}
    void FailWith(uint8_t status) { SetStatus(status); }

    LSoundTime position = 0;
    // Counted in frames, and not to be raised above what samples_ holds: Read checks a frame
    // against this value alone before indexing.
    LSoundTime visible;
    bool growing = false;
    int reads = 0;
    LSoundTime max_request = 0;
    LSoundTime last_request = 0;
    std::function<void(TestBufferSource&)> on_read;

private:
    std::vector<float> samples_;
    int* deleted_;
};

// Keeps every frame written; can be told to fail after some frames.
class TestVectorSink : public LSoundSinkBase
{
public:
    TestVectorSink(int32_t rate, uint8_t channels, int* deleted = nullptr)
        : LSoundSinkBase(rate, channels), deleted_(deleted)
    {
    }
    ~TestVectorSink() override
    {
        if (deleted_)
            ++*deleted_;
    }
    void Write(const float* buffer, LSoundTime frames) override
    {
        if (HasFailed() || frames < 1)
            return;
        ++writes;
        frames_written_ += frames;
        samples.insert(samples.end(), buffer, buffer + frames * GetChannels());
        // Tested after the block is stored, so the block that crosses the limit is kept whole.
        // With fail_after = 100 and blocks of 64, the second write leaves 128 frames and sets the
        // failure; a third is ignored.
        if (fail_after >= 0 && frames_written_ >= fail_after)
            SetFailed();
    }
    void Truncate(LSoundTime frames) override
    {
        // Only shortens: a request beyond the written frames changes nothing, and a negative one
        // empties the sink.
        if (frames > frames_written_)
            return;
        frames_written_ = frames < 0 ? 0 : frames;
        samples.resize(frames_written_ * GetChannels());
    }

    std::vector<float> samples;
    int writes = 0;
    LSoundTime fail_after = -1;

private:
    int* deleted_;
};

// A TestVectorSink that lends its memory: the render reads into it and hands
// the frames over with WriteInPlace, as the cache's sink does.
class TestLendingSink : public TestVectorSink
{
public:
    using TestVectorSink::TestVectorSink;
    // Each loan replaces the previous one and may move the memory, so a pointer from an earlier
    // call must not be used again.
    float* WriteSpace(LSoundTime frames) override
    {
        if (HasFailed() || frames < 1)
            return nullptr;
        ++lends;
        room.assign(size_t(frames) * GetChannels(), 0.0f);
        taken = 0;
        return room.data();
    }
    void WriteInPlace(LSoundTime frames) override
    {
        // `taken` counts samples, not frames. A stereo loan of 100 frames holds 200 samples: after
        // WriteInPlace(60) the next part starts at sample 120, 40 more frames fit exactly, and one
        // beyond that fails the sink.
        if (taken + frames * GetChannels() > LSoundTime(room.size())) {
            SetFailed();
            return;
        }
        Write(room.data() + taken, frames);
        taken += frames * GetChannels();
    }

    std::vector<float> room;
    LSoundTime taken = 0;
    int lends = 0;
};

// Cancels once IsCancelled has been asked `limit` times (never for -1).
class TestCancelContext : public LTaskContext
{
public:
    explicit TestCancelContext(int limit = -1) : limit_(limit) {}
    bool IsCancelled() override
    {
        ++asked;
        // With a limit of 3 the first three calls return false and the fourth true. Sleep asks
        // through here and uses up a count; Wait and WaitAny do not.
        return limit_ >= 0 && asked > limit_;
    }
    int Sleep(uint32_t) override { return IsCancelled() ? kWaitCancelled : kWaitReady; }
    int Wait(const LSignalObject&, uint32_t) override { return kWaitReady; }
    int WaitAny(LPollSet*, uint32_t) override { return kWaitReady; }
    void SetStatusText(const char* text, int line) override
    {
        if (line == 0)
            status0 = text ? text : "";
        if (line == 1)
            status1 = text ? text : "";
    }
    void SetProgress(double fraction) override { progress.push_back(fraction); }

    int asked = 0;
    std::string status0, status1;
    std::vector<double> progress;

private:
    int limit_;
};

// Reads on from the current position without seeking. `block` must be positive or the loop would
// not advance; 2500 frames at the default give reads of 1000, 1000 and 500.
inline std::vector<float> ReadAll(LSoundSourceBase& s, LSoundTime frames, LSoundTime block = 1000)
{
    std::vector<float> out(static_cast<size_t>(frames) * s.GetChannels());
    for (LSoundTime done = 0; done < frames; done += block) {
        LSoundTime n = std::min(block, frames - done);
        s.Read(out.data() + done * s.GetChannels(), n);
    }
    return out;
}

// The decode-ahead protocol between an MP3 stream and its thread, driven by a
// frame decoder of the test behind the decoder interface: frames arrive in
// order after every repositioning, on the thread when there is more than one
// processor and on the reader's thread otherwise, and destroying the stream
// never waits for a thread that waits for work.

#include "audio/io/mp3/mp3_file_source.h"

#include "audio/io/mp3/mp3_fixtures_helper.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace {

// What the test decoder saw. Written by the stream's and the decoder's
// threads only as the protocol allows, so ThreadSanitizer checks the hand-over.
struct DecoderLog
{
    std::vector<LSoundTime> positions;
    std::vector<std::thread::id> decodeThreads;
    int indexCompletions = 0;
    int indexBeforeFirstPosition = -1;
    bool destroyed = false;
};

DecoderLog* gLog = nullptr;
// How long each frame takes to decode, to keep the reader waiting for it.
std::chrono::milliseconds gDecodeTime{0};

// Frame n carries n in every sample; the stream has frameCount frames.
class CountingDecoder : public LMpegFrameDecoder
{
public:
    CountingDecoder(DecoderLog* log, uint32_t samplesPerFrame, int64_t frames, uint8_t channels)
        : log_(log), spf_(samplesPerFrame), frames_(frames), channels_(channels)
    {
    }
    ~CountingDecoder() override { log_->destroyed = true; }

    uint8_t DecodeNextFrame(LMpegFrameSlot* slot) override
    {
        log_->decodeThreads.push_back(std::this_thread::get_id());
        if (gDecodeTime.count())
            std::this_thread::sleep_for(gDecodeTime);
        if (next_ >= frames_) {
            slot->frames = 0;
            return 1;
        }
        for (uint32_t i = 0; i < spf_ * channels_; i++)
            slot->samples[i] = float(next_);
        slot->frames = spf_;
        next_++;
        return 0;
    }
    void Position(LSoundTime sample) override
    {
        if (log_->indexBeforeFirstPosition < 0)
            log_->indexBeforeFirstPosition = log_->indexCompletions;
        log_->positions.push_back(sample);
        next_ = sample / spf_;
    }
    void CompleteFrameIndex() override { log_->indexCompletions++; }

private:
    DecoderLog* log_;
    uint32_t spf_;
    int64_t frames_;
    uint8_t channels_;
    int64_t next_ = 0;
};

LMpegFrameDecoder* MakeDecoder(MP3FileSource& s)
{
    return new CountingDecoder(gLog, s.Info().samplesPerFrame, s.Info().frameCount, s.Info().channels);
}

class DecodeAhead : public testing::Test
{
protected:
    void SetUp() override
    {
        gLog = &log_;
        SetMpegFrameDecoderFactory(MakeDecoder);
    }
    void TearDown() override
    {
        SetMpegFrameDecoderFactory(nullptr);
        SetMpegProcessorCountForTesting(0);
        gDecodeTime = std::chrono::milliseconds(0);
        gLog = nullptr;
    }

    // Takes a frame and checks it is frame n, whole and in good order.
    static void ExpectFrame(MP3FileSource& s, int64_t n)
    {
        const LMpegFrameSlot* slot = s.TakeDecodedFrame();
        ASSERT_NE(slot, nullptr);
        ASSERT_EQ(slot->result, 0) << n;
        ASSERT_EQ(slot->frames, s.Info().samplesPerFrame);
        ASSERT_EQ(slot->samples[0], float(n));
        ASSERT_EQ(slot->samples[slot->frames * s.GetChannels() - 1], float(n));
    }

    DecoderLog log_;
};

// Twenty streams in a row: priming positions, frames in order, seeks in the
// middle of a decode, and the end of the stream, with and without the thread.
TEST_F(DecodeAhead, FramesArriveInOrderAcrossSeeks)
{
    struct Case
    {
        const char* file;
        int processors;
    } cases[] = {{"cbr128", 8}, {"cbr128", 2}, {"cbr128", 1}, {"mpeg2_22050_mono", 4}, {"mpeg2_22050_mono", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " on " + std::to_string(c.processors));
        const std::string path = Mp3FixturePath(c.file);
        ASSERT_FALSE(path.empty());
        SetMpegProcessorCountForTesting(c.processors);
        for (int round = 0; round < 20; round++) {
            log_ = DecoderLog();
            {
                MP3FileSource s(path.c_str(), 0, true);
                ASSERT_EQ(s.GetStatus(), kStreamOk);
                ASSERT_EQ(s.ProcessorCount(), c.processors);
                ASSERT_EQ(s.UsesDecodeAhead(), c.processors > 1);
                const LSoundTime spf = s.Info().samplesPerFrame;
                const int64_t frames = s.Info().frameCount;
                // The priming seeks to 0, 22 frames and 0 again: each lands on
                // the frame holding the position plus the decoder's 529-sample
                // delay and the encoder delay.
                const LSoundTime delay = 529 + (s.Info().lame.present ? s.Info().lame.encoderDelay : 0);
                const LSoundTime first = delay / spf;
                ASSERT_EQ(log_.positions,
                          (std::vector<LSoundTime>{first * spf, (22 * spf + delay) / spf * spf, first * spf}));

                for (int64_t n = first; n < 30; n++)
                    ExpectFrame(s, n);
                // Seeks right after a take, while the thread decodes ahead.
                s.PositionDecoder(7 * spf + 5);
                ExpectFrame(s, 7);
                s.PositionDecoder(round * spf);
                s.PositionDecoder(3 * spf);
                for (int64_t n = 3; n < 10; n++)
                    ExpectFrame(s, n);
                // The end: the decoder's answer reaches the reader.
                s.PositionDecoder((frames - 2) * spf);
                ExpectFrame(s, frames - 2);
                ExpectFrame(s, frames - 1);
                const LMpegFrameSlot* end = s.TakeDecodedFrame();
                ASSERT_NE(end, nullptr);
                EXPECT_EQ(end->result, 1);
                EXPECT_EQ(end->frames, 0u);
                s.PositionDecoder(0);
                ExpectFrame(s, 0);
            }
            EXPECT_TRUE(log_.destroyed);
            ASSERT_FALSE(log_.decodeThreads.empty());
            const std::thread::id here = std::this_thread::get_id();
            for (const std::thread::id& t : log_.decodeThreads)
                ASSERT_EQ(t == here, c.processors == 1);
        }
    }
}

void NoteInterruption(int) {}

// Signals that reach the reader while it waits for the thread's frame (a
// child process ending, a profiler's timer) must not hand it the slot early:
// it would take a frame the thread is still writing, and the hand-over would
// lose its step.
TEST_F(DecodeAhead, SignalsToTheReaderDoNotHandItAFrameStillBeingDecoded)
{
    struct sigaction action
    {
    }, previous{};
    action.sa_handler = NoteInterruption; // without SA_RESTART: poll fails with EINTR
    sigemptyset(&action.sa_mask);
    ASSERT_EQ(sigaction(SIGUSR1, &action, &previous), 0);
    gDecodeTime = std::chrono::milliseconds(3);
    SetMpegProcessorCountForTesting(2);
    const pthread_t reader = pthread_self();
    std::atomic<bool> stop{false};
    std::thread interrupter([&] {
        while (!stop) {
            pthread_kill(reader, SIGUSR1);
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
    });
    {
        MP3FileSource s(Mp3FixturePath("cbr128").c_str(), 0, true);
        ASSERT_EQ(s.GetStatus(), kStreamOk);
        ASSERT_TRUE(s.UsesDecodeAhead());
        const LSoundTime spf = s.Info().samplesPerFrame;
        for (int round = 0; round < 3 && !HasFatalFailure(); round++) {
            s.PositionDecoder(0);
            for (int64_t n = 0; n < 20 && !HasFatalFailure(); n++)
                ExpectFrame(s, n);
            s.PositionDecoder(5 * spf);
            ExpectFrame(s, 5);
        }
    }
    stop = true;
    interrupter.join();
    sigaction(SIGUSR1, &previous, nullptr);
}

// The destructor ends a thread that waits for a request, and one that is
// decoding ahead, without waiting for more work.
TEST_F(DecodeAhead, DestroyingTheStreamStopsAWaitingThread)
{
    const std::string path = Mp3FixturePath("cbr128");
    SetMpegProcessorCountForTesting(8);
    for (int taken : {0, 1, 5}) {
        SCOPED_TRACE(taken);
        std::future<void> done = std::async(std::launch::async, [&] {
            MP3FileSource s(path.c_str(), 0, true);
            for (int n = 0; n < taken; n++)
                s.TakeDecodedFrame();
        });
        ASSERT_EQ(done.wait_for(std::chrono::seconds(20)), std::future_status::ready);
        done.get();
        EXPECT_TRUE(log_.destroyed);
        log_ = DecoderLog();
    }
}

// Without a decoder the set-up stops before any thread or priming: the
// stream is unsupported and the open goes on to the other stages.
TEST_F(DecodeAhead, WithoutADecoderNothingStarts)
{
    SetMpegFrameDecoderFactory(nullptr);
    SetMpegProcessorCountForTesting(8);
    MP3FileSource s(Mp3FixturePath("vbr_v2").c_str(), 0, true);
    EXPECT_EQ(s.GetStatus(), kStreamUnsupported);
    EXPECT_FALSE(s.UsesDecodeAhead());
    EXPECT_EQ(s.TakeDecodedFrame(), nullptr);
    s.PositionDecoder(1152);
    EXPECT_TRUE(log_.positions.empty());
}

// MPEG audio inside a WAV file sets up from the descriptor's position with
// mode 1, which completes a VBR stream's frame index before the priming.
TEST_F(DecodeAhead, DescriptorSetUpCompletesTheVbrIndex)
{
    const std::string folder = Mp3ScratchFolder();
    struct Case
    {
        const char* file;
        uint32_t mode;
        int completions;
    } cases[] = {{"vbr_v2", 1, 1}, {"vbr_v2", 0, 0}, {"cbr128", 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " mode " + std::to_string(c.mode));
        log_ = DecoderLog();
        // 44 bytes of a stand-in WAV header before the frames.
        std::vector<uint8_t> bytes(44, 0x11);
        const std::vector<uint8_t> mp3 = ReadMp3Bytes(Mp3FixturePath(c.file));
        bytes.insert(bytes.end(), mp3.begin(), mp3.end());
        const std::string path = folder + "/inside.wav";
        WriteMp3Bytes(path, bytes);
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(lseek(fd, 44, SEEK_SET), 44);
        {
            MP3FileSource s(fd, c.mode);
            ASSERT_EQ(s.GetStatus(), kStreamOk);
            EXPECT_EQ(s.Reader().DataStart(), 44);
            EXPECT_EQ(s.Info().firstFrameOffset, 44);
            EXPECT_EQ(s.Info().frameCount, ProbeMp3(Mp3FixturePath(c.file)).packets);
            EXPECT_EQ(log_.indexCompletions, c.completions);
            EXPECT_EQ(log_.indexBeforeFirstPosition, c.completions);
            ExpectFrame(s, 0);
        }
        // The stream owned the descriptor and closed it.
        EXPECT_EQ(fcntl(fd, F_GETFD), -1);
    }
}

} // namespace

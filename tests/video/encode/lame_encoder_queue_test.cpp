// MP3 for the AVI export: the MP3 sink without a file as an encoder queue,
// through the system's LAME library. Rates, channels, the bytes each Write
// leaves for one packet, their time stamps, and the flushed end; the
// packets of a whole sound decode as an MP3 stream.

#include "video/encode/lame_encoder_queue.h"

#include "tests/lock_holder.h"
#include "video/mux/mux_test_streams.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

using namespace muxtest;

// Settings for a constant bit rate, which is what makes the expected numbers below computable: the
// byte rate is kbps * 125, so 128 gives the 16000 bytes a second that the time stamps divide by.
MP3EncoderSettings Cbr(uint16_t kbps)
{
    MP3EncoderSettings s;
    s.constantBitRate = 1;
    s.cbrBitRate = kbps;
    s.highQuality = 1;
    s.channelMode = 1;
    return s;
}

// Returns interleaved samples with the same value in every channel of a frame. The count is in
// frames, not floats: 44100 stereo frames make a vector of 88200, so an offset into it is frame *
// channels.
std::vector<float> Sine(uint32_t rate, uint8_t channels, int64_t frames)
{
    std::vector<float> out(size_t(frames) * channels);
    for (int64_t i = 0; i < frames; ++i)
        for (uint8_t c = 0; c < channels; ++c)
            out[size_t(i) * channels + c] = float(0.4 * std::sin(2 * M_PI * 440.0 * double(i) / rate));
    return out;
}

TEST(LameEncoderQueue, RatesAndChannelsTheEncoderTakes)
{
    // The MP3 rate follows from the bit rate and channels as well as the input rate: 12000 Hz
    // becomes 11025 at 64 kbps stereo but 22050 at 128 kbps mono. Six input channels come out as
    // two.
    const struct
    {
        uint32_t rate;
        uint16_t kbps;
        uint8_t channels;
        uint32_t mp3Rate;
        uint8_t mp3Channels;
    } rows[] = {
        {96000, 128, 2, 48000, 2}, {12000, 64, 2, 11025, 2}, {12000, 128, 1, 22050, 1},
        {22050, 192, 2, 44100, 2}, {44100, 24, 2, 22050, 2}, {44100, 128, 6, 44100, 2},
    };
    for (const auto& row : rows) {
        LLameEncoderQueue q(Cbr(row.kbps), row.rate, row.channels);
        ASSERT_FALSE(q.Failed()) << "the system's libmp3lame.so.0";
        EXPECT_EQ(q.Rate(), row.mp3Rate) << row.rate << " at " << row.kbps;
        EXPECT_EQ(q.Channels(), row.mp3Channels);
        EXPECT_EQ(q.ByteRate(), int32_t(row.kbps) * 125);
    }
    // Without the library the queue fails and hands out nothing.
    LLameEncoderQueue none(Cbr(128), 44100, 2, "/nonexistent/libmp3lame.so.0");
    EXPECT_TRUE(none.Failed());
    const std::vector<float> in = Sine(44100, 2, 4096);
    // A failed queue still accepts samples and returns true, so a caller learns of the failure
    // from Failed() and not from Write.
    EXPECT_TRUE(none.Write(in.data(), 4096));
    LMediaPacket p;
    EXPECT_FALSE(none.GetPacket(p));
}

TEST(LameEncoderQueue, EachWriteLeavesOnePacketStampedByTheBytesHandedOut)
{
    const std::vector<float> in = Sine(44100, 2, 44100);
    LLameEncoderQueue q(Cbr(128), 44100, 2);
    ASSERT_FALSE(q.Failed());
    std::vector<LMediaPacket> packets;
    // Blocks larger than the sink's own 8192 frames still come out whole.
    for (int64_t at = 0; at < 44100; at += 11025) {
        // The offset doubles because the samples are interleaved stereo; four blocks of 11025
        // frames cover the second exactly.
        ASSERT_TRUE(q.Write(in.data() + at * 2, 11025));
        LMediaPacket p;
        // A Write that leaves no packet is tolerated here; what must hold is that a second
        // GetPacket finds nothing.
        if (q.GetPacket(p))
            packets.push_back(std::move(p));
        EXPECT_FALSE(q.GetPacket(p)) << "one packet per Write";
    }
    // Ending the input flushes what the encoder still holds into one last packet, and from then on
    // Write is refused.
    ASSERT_TRUE(q.EndOfInput());
    LMediaPacket last;
    ASSERT_TRUE(q.GetPacket(last));
    packets.push_back(std::move(last));
    EXPECT_FALSE(q.Write(in.data(), 10)) << "after the end";

    uint64_t handed = 0;
    Bytes stream;
    for (const LMediaPacket& p : packets) {
        // The stamp counts the bytes handed out before this packet, in samples and rounded down:
        // after 8000 bytes it is 44100 * 8000 / 16000 = 22050. The sum therefore grows only after
        // the check, and the first packet starts at 0.
        EXPECT_EQ(p.pts, int64_t(44100 * handed / 16000));
        EXPECT_EQ(p.timeDen, 44100);
        EXPECT_EQ(p.flags, kPacketKeyFrame);
        handed += p.data.size();
        stream.append(p.data.begin(), p.data.end());
    }
    // The packets together are an MP3 stream of the whole second.
    char pattern[] = "/tmp/lamequeue-XXXXXX";
    // mkdtemp writes the final name into the array, so it has to be a writable buffer and not a
    // pointer to a literal.
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string path = std::string(pattern) + "/all.mp3";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the tools read it.
    std::ofstream(path, std::ios::binary).write(stream.data(), std::streamsize(stream.size()));
    // At this log level ffmpeg prints errors only, so empty output means the whole stream decoded
    // without one.
    EXPECT_EQ(ToolOutput({"ffmpeg", "-v", "error", "-i", path, "-f", "null", "-"}), "");
    EXPECT_EQ(ToolOutput({"ffprobe", "-v", "error", "-show_entries", "stream=sample_rate,channels,bit_rate",
                          "-of", "csv=p=0", path}),
              "44100,2,128000\n");
    const std::string duration =
        ToolOutput({"ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", path});
    // Whole frames of 1152 with the encoder's delay and padding: up to four more.
    EXPECT_GE(std::stod(duration), 1.0);
    // The upper bound is 1 + 4608 / 44100, about 1.104 seconds.
    EXPECT_LE(std::stod(duration), 1.0 + 4 * 1152 / 44100.0);
    std::filesystem::remove_all(pattern);
}

TEST(LameEncoderQueue, TwoWritesWithoutAPacketLoseTheFirstWritesBytes)
{
    const std::vector<float> in = Sine(44100, 2, 16384);
    // Both queues get the same samples in the same blocks and differ only in whether the first
    // packet is fetched, so their encoders stay in step and the second packets can be compared
    // byte for byte.
    LLameEncoderQueue drained(Cbr(128), 44100, 2), skipped(Cbr(128), 44100, 2);
    LMediaPacket a, b, c;
    ASSERT_TRUE(drained.Write(in.data(), 8192));
    ASSERT_TRUE(drained.GetPacket(a));
    ASSERT_TRUE(drained.Write(in.data() + 8192 * 2, 8192));
    ASSERT_TRUE(drained.GetPacket(b));
    ASSERT_TRUE(skipped.Write(in.data(), 8192));
    ASSERT_TRUE(skipped.Write(in.data() + 8192 * 2, 8192));
    ASSERT_TRUE(skipped.GetPacket(c));
    EXPECT_FALSE(a.data.empty());
    EXPECT_EQ(c.data, b.data) << "only the second Write's bytes are left";
    // Stamps follow the bytes fetched, not the samples written, so the lost first block does not
    // move this packet forward in time.
    EXPECT_EQ(c.pts, 0) << "nothing was handed out before";
}

TEST(LameEncoderQueue, MonoIsEncodedAsAMonoStream)
{
    LLameEncoderQueue q(Cbr(64), 44100, 1);
    // For one channel, frames and floats are the same count; 22050 of them are half a second.
    const std::vector<float> in = Sine(44100, 1, 22050);
    ASSERT_TRUE(q.Write(in.data(), 22050));
    Bytes stream;
    LMediaPacket p;
    if (q.GetPacket(p))
        stream.append(p.data.begin(), p.data.end());
    ASSERT_TRUE(q.EndOfInput());
    // The same packet object is used again, so the bytes of the first packet have to be in the
    // stream before this call.
    ASSERT_TRUE(q.GetPacket(p));
    stream.append(p.data.begin(), p.data.end());
    char pattern[] = "/tmp/lamequeue-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string path = std::string(pattern) + "/mono.mp3";
    std::ofstream(path, std::ios::binary).write(stream.data(), std::streamsize(stream.size()));
    EXPECT_EQ(
        ToolOutput({"ffprobe", "-v", "error", "-show_entries", "stream=channels", "-of", "csv=p=0", path}),
        "1\n");
    // Each sample passed twice would double the length of a stereo-read mono call.
    const std::string duration =
        ToolOutput({"ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", path});
    EXPECT_GE(std::stod(duration), 0.5);
    EXPECT_LE(std::stod(duration), 0.5 + 4 * 1152 / 44100.0);
    std::filesystem::remove_all(pattern);
}

TEST(LameEncoderQueue, AFileThatCannotBeLockedFailsTheMp3Sink)
{
    char pattern[] = "/tmp/lamequeue-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string path = std::string(pattern) + "/held.mp3";
    std::ofstream(path) << "someone else's";
    {
        // Declared before the sink and so destroyed after it: the sink's destructor also runs
        // while the holder exists.
        ForeignLockHolder holder(path);
        ASSERT_TRUE(holder.held());
        MP3EncoderSettings s = Cbr(128);
        LMP3FileSink sink(path.c_str(), &s, 44100, 2);
        EXPECT_TRUE(sink.HasFailed());
        const std::vector<float> in = Sine(44100, 2, 4096);
        // Write and Finish can still be called on a failed sink; they count no frames.
        sink.Write(in.data(), 4096);
        sink.Finish();
        EXPECT_EQ(sink.GetFramesWritten(), 0);
    }
    // Read after the block, when the sink is gone, so this also covers what its destructor might
    // have done to the existing content.
    EXPECT_EQ(ReadAll(path), "someone else's");
    std::filesystem::remove_all(pattern);
}

} // namespace

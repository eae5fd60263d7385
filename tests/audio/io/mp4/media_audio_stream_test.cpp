// The media audio stream over a packet reader that serves a ramp of 16-bit
// mono samples (value = frame number modulo 32768) in packets whose start
// frames the test chooses: silence before the start, holes in the time
// stamps, seeks that land on their frame and the limit of discarding reads.

#include "audio/io/mp4/media_audio_stream.h"

#include "audio/io/mp4/sample_format_adaptors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

struct PacketSpan
{
    int64_t start;
    int64_t frames;
};

// Serves its packets in order; a seek goes to the last packet starting at
// or before the frame.
class RampPacketReader : public LMediaPacketReader
{
public:
    RampPacketReader(std::vector<PacketSpan> packets, uint32_t rate)
        : packets_(std::move(packets)), rate_(rate)
    {
    }

    bool ReadPacket(LMediaPacket& packet) override
    {
        if (next_ >= packets_.size())
            return false;
        const PacketSpan& s = packets_[next_++];
        packet.pts = s.start;
        packet.timeNum = 1;
        packet.timeDen = int32_t(rate_);
        packet.data.clear();
        for (int64_t f = s.start; f < s.start + s.frames; f++) {
            const uint16_t v = uint16_t(f % 32768);
            packet.data.push_back(uint8_t(v));
            packet.data.push_back(uint8_t(v >> 8));
        }
        return true;
    }
    bool SeekAudio(int64_t frame) override
    {
        next_ = 0;
        for (size_t i = 0; i < packets_.size() && !seekToStart_; i++)
            if (packets_[i].start <= frame)
                next_ = i;
        return true;
    }
    int64_t GetAudioLength() override { return packets_.back().start + packets_.back().frames; }
    uint32_t GetAudioRate() override { return rate_; }
    uint8_t GetAudioChannels() override { return 1; }
    bool seekToStart_ = false;

private:
    std::vector<PacketSpan> packets_;
    size_t next_ = 0;
    uint32_t rate_;
};

std::unique_ptr<LMediaAudioStream> Stream(std::vector<PacketSpan> packets, uint32_t rate = 44100,
                                          bool seekToStart = false)
{
    auto reader = std::make_unique<RampPacketReader>(std::move(packets), rate);
    reader->seekToStart_ = seekToStart;
    auto s = std::make_unique<LMediaAudioStream>(
        CreateSampleFormatAdaptor(kMp4CodecPcm, 16, false, false, rate, 1), std::move(reader));
    s->SetLength(1 << 20);
    return s;
}

// Frame numbers as the ramp carries them; -1 for silence at a frame whose
// value would not be 0.
std::vector<int64_t> Frames(const std::vector<float>& v)
{
    std::vector<int64_t> out;
    for (float x : v)
        out.push_back(int64_t(std::lround(double(x) * 32767.0)));
    return out;
}

std::vector<float> Read(LMediaAudioStream& s, int64_t frames)
{
    std::vector<float> out(size_t(frames), -2.0f);
    s.Read(out.data(), frames);
    return out;
}

TEST(MediaAudioStream, SilenceBeforeTheStartThenTheFirstFrame)
{
    auto s = Stream({{0, 4096}, {4096, 4096}});
    s->Seek(-1000);
    std::vector<int64_t> got = Frames(Read(*s, 4096));
    for (int i = 0; i < 1000; i++)
        ASSERT_EQ(got[size_t(i)], 0) << i;
    for (int i = 1000; i < 4096; i++)
        ASSERT_EQ(got[size_t(i)], i - 1000) << i;
    EXPECT_EQ(s->GetPosition(), 4096 - 1000);
}

TEST(MediaAudioStream, ShortHolesCloseAndLongOnesFillWithSilence)
{
    // 4410 frames, a 50 ms hole (2205 frames), 4410 frames, a 100 ms hole
    // (4410 frames), 4410 frames.
    auto s = Stream({{0, 4410}, {6615, 4410}, {15435, 4410}});
    std::vector<int64_t> got = Frames(Read(*s, 4410 * 4));
    for (int i = 0; i < 4410; i++)
        ASSERT_EQ(got[size_t(i)], i);
    // The short hole is closed: the second packet follows at once.
    for (int i = 0; i < 4410; i++)
        ASSERT_EQ(got[size_t(4410 + i)], (6615 + i) % 32768) << i;
    // The long one: 4410 frames of silence, then the third packet.
    for (int i = 0; i < 4410; i++)
        ASSERT_EQ(got[size_t(8820 + i)], 0) << i;
    for (int i = 0; i < 4410; i++)
        ASSERT_EQ(got[size_t(13230 + i)], (15435 + i) % 32768) << i;
    // Past the last packet: silence, and the position counts it.
    std::vector<int64_t> tail = Frames(Read(*s, 100));
    EXPECT_EQ(tail, std::vector<int64_t>(100, 0));
    EXPECT_EQ(s->GetPosition(), 4410 * 4 + 100);
}

TEST(MediaAudioStream, SeekLandsOnItsFrame)
{
    std::vector<PacketSpan> packets;
    for (int64_t f = 0; f < 200000; f += 1024)
        packets.push_back({f, 1024});
    auto s = Stream(packets);
    for (int64_t target : {100000, 31, 1024, 0, 150001}) {
        s->Seek(target);
        std::vector<int64_t> got = Frames(Read(*s, 3000));
        for (int i = 0; i < 3000; i++)
            ASSERT_EQ(got[size_t(i)], (target + i) % 32768) << target << " + " << i;
        EXPECT_EQ(s->GetPosition(), target + 3000);
    }
}

TEST(MediaAudioStream, AtMost201DiscardingReadsAfterASeek)
{
    // One-frame packets and a reader that always goes back to frame 0. A
    // read that finds the adaptor empty counts among the 201 too: the first
    // finds the adaptor just reset, then each frame is one read and its
    // packet's end another, so frames 0 to 99 are dropped and the stream
    // goes on from frame 100.
    std::vector<PacketSpan> packets;
    for (int64_t f = 0; f < 5000; f++)
        packets.push_back({f, 1});
    auto s = Stream(packets, 44100, true);
    s->Seek(1000);
    std::vector<int64_t> got = Frames(Read(*s, 3));
    EXPECT_EQ(got, (std::vector<int64_t>{100, 101, 102}));
    EXPECT_EQ(s->GetPosition(), 1003);
}

TEST(MediaAudioStream, NullBufferSetsStatusTenAndAdaptorDefinesTheFormat)
{
    auto s = Stream({{0, 16}}, 22050);
    EXPECT_EQ(s->GetRate(), 22050);
    EXPECT_EQ(s->GetChannels(), 1);
    EXPECT_EQ(s->GetStatus(), kStreamOk);
    s->Read(nullptr, 10);
    EXPECT_EQ(s->GetStatus(), kStreamNoChannels);
    EXPECT_EQ(s->GetPosition(), 0);

    LMediaAudioStream noRate(CreateSampleFormatAdaptor(kMp4CodecPcm, 16, false, false, 0, 0),
                             std::make_unique<RampPacketReader>(std::vector<PacketSpan>{{0, 1}}, 0));
    EXPECT_EQ(noRate.GetStatus(), kStreamBadFormat);
    EXPECT_EQ(noRate.GetRate(), 44100);
    EXPECT_EQ(noRate.GetChannels(), 1);
}

} // namespace

// AAC through the codec adapter's encoder: the configuration bytes (against
// libavcodec's own), the bit rate walked over the offered rates, the ring
// that refuses what does not fit, packets of 1024 frames stamped by sample
// position, the padded end, and layouts for one to eight channels.

#include "video/encode/aac_encoder.h"

#include "audio/io/ffmpeg/ext_audio_file_sink.h"
#include "platform/media/audio_encoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

std::vector<float> Sine(uint32_t rate, uint8_t channels, int64_t frames, double hz = 440.0)
{
    std::vector<float> out(size_t(frames) * channels);
    for (int64_t i = 0; i < frames; ++i)
        for (uint8_t c = 0; c < channels; ++c)
            out[size_t(i) * channels + c] = float(0.5 * std::sin(2 * M_PI * hz * double(i) / rate));
    return out;
}

TEST(AacEncoder, AudioSpecificConfigBytes)
{
    const struct
    {
        uint32_t rate;
        uint8_t channels;
        uint8_t bytes[2];
    } rows[] = {
        {44100, 2, {0x12, 0x10}}, {48000, 1, {0x11, 0x88}}, {22050, 8, {0x13, 0xB8}},
        {96000, 2, {0x10, 0x10}}, {8000, 1, {0x15, 0x88}},  {7350, 2, {0x15, 0x90}},
    };
    for (const auto& row : rows) {
        const std::vector<uint8_t> asc = MakeAacAudioSpecificConfig(row.rate, row.channels);
        EXPECT_EQ(asc, std::vector<uint8_t>(row.bytes, row.bytes + 2)) << row.rate;
    }
    // libavcodec's own global header agrees where the channel count has a
    // configuration of its own (three channels it describes in a program
    // element instead).
    for (uint32_t rate : {8000u, 22050u, 32000u, 44100u, 48000u})
        for (uint8_t channels : {1, 2, 4, 5, 6}) {
            platform::media::AudioEncoder e;
            platform::media::EncoderSettings s;
            s.codec = platform::media::CodecId::kAac;
            s.rate = int(rate);
            s.channels = channels;
            ASSERT_TRUE(e.OpenForPackets(s)) << rate << " " << int(channels);
            const std::vector<uint8_t> header = e.GlobalHeader();
            ASSERT_GE(header.size(), 2u);
            EXPECT_EQ(std::vector<uint8_t>(header.begin(), header.begin() + 2),
                      MakeAacAudioSpecificConfig(rate, channels))
                << rate << " " << int(channels);
            LAacEncoder ours(rate, channels, 64, false);
            EXPECT_EQ(ours.AudioSpecificConfig(), MakeAacAudioSpecificConfig(rate, channels));
        }
    // Three channels: the container carries the encoder's configuration with its program element.
    platform::media::AudioEncoder e;
    platform::media::EncoderSettings s;
    s.codec = platform::media::CodecId::kAac;
    s.rate = 48000;
    s.channels = 3;
    ASSERT_TRUE(e.OpenForPackets(s));
    LAacEncoder three(48000, 3, 64, false);
    EXPECT_EQ(three.AudioSpecificConfig(), e.GlobalHeader());
}

TEST(AacEncoder, BitRateWalkedOverTheOfferedRates)
{
    const std::vector<platform::media::BitRateRange> ranges = {
        {96000, 96000}, {128000, 128000}, {160000, 160000}};
    EXPECT_EQ(PickAacBitRate(128000, ranges), 128000);
    EXPECT_EQ(PickAacBitRate(100000, ranges), 128000);
    EXPECT_EQ(PickAacBitRate(500000, ranges), 160000);
    // Stereo at 44.1 kHz offers 64, 80, 96, 112, 128, 160 ... 320 kbit/s.
    const struct
    {
        uint32_t kbps;
        int64_t picked;
    } rows[] = {{128, 128000}, {100, 112000}, {20, 64000}, {400, 320000}};
    for (const auto& row : rows) {
        LAacEncoder e(44100, 2, row.kbps, false);
        ASSERT_FALSE(e.Failed());
        EXPECT_EQ(e.EncoderBitRate(), row.picked) << row.kbps;
    }
}

TEST(AacEncoder, LayoutsForOneToEightChannels)
{
    for (uint8_t channels = 1; channels <= 8; ++channels) {
        LAacEncoder e(48000, channels, 64 * channels, false);
        EXPECT_FALSE(e.Failed()) << int(channels);
        EXPECT_EQ(e.FramesPerPacket(), 1024u);
        EXPECT_EQ(e.RingCapacity(), uint64_t(channels) * 32768 + 1);
        const std::vector<float> in = Sine(48000, channels, 2048);
        EXPECT_TRUE(e.Write(in.data(), 2048));
        LMediaPacket p;
        EXPECT_TRUE(e.GetPacket(p)) << int(channels);
    }
    LAacEncoder none(48000, 9, 128, false);
    EXPECT_TRUE(none.Failed());
    const float x[9] = {};
    EXPECT_FALSE(none.Write(x, 1));
    EXPECT_FALSE(none.EndOfInput());
    LMediaPacket p;
    EXPECT_FALSE(none.GetPacket(p));
}

TEST(AacEncoder, AWriteThatDoesNotFitIsRefusedWhole)
{
    LAacEncoder e(44100, 2, 128, false);
    ASSERT_FALSE(e.Failed());
    // Less than one AAC frame stays in the ring.
    const std::vector<float> small = Sine(44100, 2, 1000);
    ASSERT_TRUE(e.Write(small.data(), 1000));
    const uint64_t free = e.RingFree();
    EXPECT_EQ(free, 65536u - 4000);
    const int64_t tooMany = int64_t(free / 4) + 1;
    const std::vector<float> big = Sine(44100, 2, tooMany);
    EXPECT_FALSE(e.Write(big.data(), tooMany));
    EXPECT_EQ(e.RingFree(), free);
    LMediaPacket p;
    EXPECT_FALSE(e.GetPacket(p));
    // Exactly the free room is taken.
    EXPECT_TRUE(e.Write(big.data(), tooMany - 1));
}

TEST(AacEncoder, PacketsOf1024FramesStampedBySamplePosition)
{
    LAacEncoderQueue q(44100, 2, 128);
    ASSERT_FALSE(q.Failed());
    EXPECT_EQ(q.ByteRate(), 16000u);
    EXPECT_EQ(q.AudioSpecificConfig(), (std::vector<uint8_t>{0x12, 0x10}));
    const std::vector<float> in = Sine(44100, 2, 44100);
    // In uneven blocks, as the conversion loop writes them.
    for (int64_t at = 0; at < 44100; at += 3000)
        ASSERT_TRUE(q.Write(in.data() + at * 2, std::min<int64_t>(3000, 44100 - at)));
    std::vector<LMediaPacket> packets;
    for (LMediaPacket p; q.GetPacket(p);)
        packets.push_back(std::move(p));
    ASSERT_TRUE(q.EndOfInput());
    for (LMediaPacket p; q.GetPacket(p);)
        packets.push_back(std::move(p));
    // libavcodec's aac primes with 1024 frames of its own: ceil((44,100 + 1024) / 1024).
    ASSERT_EQ(packets.size(), 45u);
    uint64_t bytes = 0;
    for (size_t i = 0; i < packets.size(); ++i) {
        EXPECT_EQ(packets[i].pts, int64_t(i) * 1024);
        EXPECT_EQ(packets[i].dts, kNoPacketTime);
        EXPECT_EQ(packets[i].timeNum, 1);
        EXPECT_EQ(packets[i].timeDen, 44100);
        EXPECT_EQ(packets[i].flags, kPacketKeyFrame);
        EXPECT_FALSE(packets[i].data.empty());
        bytes += packets[i].data.size();
    }
    // Near the asked rate: 128 kbit/s is 16,000 bytes a second.
    EXPECT_GT(bytes, 16000u * 8 / 10);
    EXPECT_LT(bytes, 16000u * 12 / 10);
    EXPECT_FALSE(q.Write(in.data(), 10)) << "after the end";
}

TEST(AacEncoder, EndOfInputPadsTheLastFrame)
{
    LAacEncoder e(48000, 1, 64, false);
    const std::vector<float> in = Sine(48000, 1, 100);
    ASSERT_TRUE(e.Write(in.data(), 100));
    LMediaPacket p;
    EXPECT_FALSE(e.GetPacket(p)) << "a hundred frames make no packet yet";
    ASSERT_TRUE(e.EndOfInput());
    int packets = 0;
    for (LMediaPacket q; e.GetPacket(q);)
        ++packets;
    // One padded frame of input; with the encoder's 1024 frames of priming
    // it comes out as ceil((100 + 1024) / 1024) packets.
    EXPECT_EQ(packets, 2);
    EXPECT_TRUE(e.EndOfInput()) << "a second end changes nothing";
    EXPECT_FALSE(e.GetPacket(p));
}

} // namespace

// The Ogg Opus writer: packets from the ring, granules, the page limits and
// the header packets, checked on the file's own pages (RFC 3533 layout) and
// with ffprobe, ffmpeg and opusinfo.

#include "app/codecs/ogg_opus_sink.h"

#include "app/media_tools_helper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Parameters for 20 ms packets: the frame size is 960 at 48000, 480 at 24000 and 160 at 8000. The
// integer divisions need a rate that divides 48000. The mapping family is 0 up to two channels, 1
// up to eight and 255 above.
LOpusSinkParams Params(uint32_t rate, uint8_t channels, uint32_t inputRate = 44100)
{
    LOpusSinkParams p;
    p.rate = rate;
    p.channels = channels;
    p.inputRate = inputRate;
    p.mappingFamily = channels > 8 ? 255 : channels > 2 ? 1 : 0;
    p.frameSize = 960 / (48000 / rate);
    return p;
}

// Interleaved sines, 110 Hz apart from channel to channel. The same arguments give the same
// samples, so a test can call it again for the original to compare with.
std::vector<float> Sine(int64_t frames, int channels, int rate)
{
    std::vector<float> v(size_t(frames) * size_t(channels));
    for (int64_t i = 0; i < frames; i++)
        for (int c = 0; c < channels; c++)
            v[size_t(i) * size_t(channels) + size_t(c)] =
                0.4f * float(std::sin(2 * M_PI * (300.0 + 110.0 * c) * double(i) / rate));
    return v;
}

// Feeds the sink in blocks counted in frames, the last one shorter: 240123 frames in blocks of
// 8192 are 29 full blocks and one of 2555.
void WriteBlocks(LSoundSink& sink, const std::vector<float>& samples, int64_t block)
{
    const size_t ch = sink->GetChannels();
    const int64_t frames = int64_t(samples.size() / ch);
    for (int64_t at = 0; at < frames; at += block)
        sink->Write(samples.data() + size_t(at) * ch, std::min(block, frames - at));
}

// One Ogg page as read back from the file. The body is the segments joined, without the 27-byte
// header and the segment table.
struct Page
{
    uint8_t flags;
    int64_t granule;
    uint32_t serial;
    uint32_t sequence;
    int segments;
    std::string body;
};

// Starts at the highest byte, so each shift makes room for the next lower one. The caller must
// have eight bytes from at onwards.
int64_t LE64(const std::string& s, size_t at)
{
    uint64_t v = 0;
    for (int i = 7; i >= 0; i--)
        v = v << 8 | uint8_t(s[at + size_t(i)]);
    return int64_t(v);
}

// The zeros appended let LE64 read past a field near the end: at 12 in the 19-byte Opus header it
// would need bytes 12 to 19, one more than there are.
uint32_t LE32(const std::string& s, size_t at)
{
    return uint32_t(LE64(s + std::string(8, '\0'), at) & 0xFFFFFFFF);
}

// Walks the file from page to page and stops where no "OggS" follows. The check after the loop
// then reports garbage or a cut header instead of passing over it.
std::vector<Page> ReadPages(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<Page> pages;
    size_t at = 0;
    while (at + 27 <= bytes.size() && bytes.compare(at, 4, "OggS") == 0) {
        Page p;
        p.flags = uint8_t(bytes[at + 5]);
        p.granule = LE64(bytes, at + 6);
        p.serial = LE32(bytes, at + 14);
        p.sequence = LE32(bytes, at + 18);
        p.segments = uint8_t(bytes[at + 26]);
        size_t length = 0;
        // The body's length is the sum of the table's entries: a 600-byte packet takes three, 255
        // + 255 + 90.
        for (int i = 0; i < p.segments; i++)
            length += uint8_t(bytes[at + 27 + size_t(i)]);
        p.body = bytes.substr(at + 27 + size_t(p.segments), length);
        at += 27 + size_t(p.segments) + length;
        pages.push_back(p);
    }
    EXPECT_EQ(at, bytes.size()) << "bytes after the last page";
    return pages;
}

TEST(OggOpusSink, RingGivesWholePacketsAndKeepsTheRest)
{
    // With 960 frames per packet, 2000 frames give 2 packets and keep 80; 1000 more make 1080, so
    // a third packet and 120 kept. At 8000 Hz a packet is 160 frames: 500 give 3 and keep 20, then
    // 8212 give 51 more and keep 52.
    struct Case
    {
        uint32_t rate;
        int64_t writes[2];
        int64_t packets[2];
        int64_t kept[2];
    } cases[] = {
        {48000, {2000, 1000}, {2, 3}, {80, 120}},
        {24000, {1000, 500}, {2, 3}, {40, 60}},
        {8000, {500, 8192}, {3, 54}, {20, 52}},
    };
    MediaTestFolder dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        LSoundSink sink;
        CreateOggOpusSink(&sink, dir.File("ring.opus").c_str(), Params(c.rate, 2));
        ASSERT_FALSE(sink->HasFailed());
        // The counters belong to the concrete class; the assertion above has ruled out a failed
        // sink before the cast.
        auto* opus = static_cast<LOpusFileSink*>(sink.Get());
        const int64_t start = opus->Granule();
        EXPECT_EQ(start, 0);
        int64_t total = 0;
        for (int i = 0; i < 2; i++) {
            const std::vector<float> s = Sine(c.writes[i], 2, int(c.rate));
            sink->Write(s.data(), c.writes[i]);
            total += c.writes[i];
            EXPECT_EQ(opus->PacketCount(), c.packets[i]);
            EXPECT_EQ(opus->FramesInRing(), c.kept[i]);
            // Granules count 48 kHz samples whatever the rate.
            EXPECT_EQ(opus->Granule() - start, c.packets[i] * 960);
        }
        // Frames still waiting in the ring count as written: 3000 in the first case, though 2880
        // are encoded.
        EXPECT_EQ(sink->GetFramesWritten(), total);
    }
}

TEST(OggOpusSink, PagesHeadersAndTheEndOfAFile)
{
    MediaTestFolder dir;
    const std::string path = dir.File("long.opus");
    // Ends off a packet border, 250 * 960 + 123, so the last packet is partly padding and the
    // final granule has to cut it off.
    const int64_t frames = 5 * 48000 + 123;
    LSoundSink sink;
    CreateOggOpusSink(&sink, path.c_str(), Params(48000, 2, 44100));
    ASSERT_FALSE(sink->HasFailed());
    // Taken while the sink exists; the last page's granule is checked against it after the
    // release.
    const int preSkip = static_cast<LOpusFileSink*>(sink.Get())->PreSkip();
    WriteBlocks(sink, Sine(frames, 2, 48000), 8192);
    // Finish comes before HasFailed so that errors from writing the end are seen too, and the
    // release comes before the file is read back.
    sink->Finish();
    EXPECT_FALSE(sink->HasFailed());
    sink.Release();

    const std::vector<Page> pages = ReadPages(path);
    ASSERT_GE(pages.size(), 4u);
    // Identification header alone on the first page: version 1, 2 channels,
    // the pre-skip, the sound's rate, gain 0, family 0.
    const std::string& head = pages[0].body;
    ASSERT_EQ(head.size(), 19u);
    EXPECT_EQ(head.substr(0, 8), "OpusHead");
    EXPECT_EQ(head[8], 1);
    EXPECT_EQ(head[9], 2);
    EXPECT_EQ(uint8_t(head[10]) | uint8_t(head[11]) << 8, preSkip);
    // The header names the input's rate, 44100, although the stream is encoded at 48000.
    EXPECT_EQ(LE32(head, 12), 44100u);
    EXPECT_EQ(head[16] | head[17], 0);
    EXPECT_EQ(head[18], 0);
    // The beginning-of-stream flag and no other.
    EXPECT_EQ(pages[0].flags, 0x02);
    EXPECT_EQ(pages[0].granule, 0);
    // Comment header alone on the second page.
    EXPECT_EQ(pages[1].body.size(), 100u);
    EXPECT_EQ(pages[1].body.substr(0, 8), "OpusTags");
    EXPECT_EQ(pages[1].granule, 0);
    int64_t previous = 0;
    for (size_t i = 0; i < pages.size(); i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(pages[i].serial, pages[0].serial);
        EXPECT_EQ(pages[i].sequence, uint32_t(i));
        EXPECT_LE(pages[i].segments, 255);
        if (i >= 2) {
            // No audio page may cover more than 48000 granules, one second. Starting from 0 holds
            // the first audio page to this as well.
            EXPECT_LE(pages[i].granule - previous, 48000);
            EXPECT_GE(pages[i].granule, previous);
            previous = pages[i].granule;
        }
    }
    // The end: the stream's last page, whose granule is the pre-skip and
    // every real frame, so a decoder gives back exactly what was written.
    EXPECT_EQ(pages.back().flags & 0x04, 0x04);
    EXPECT_EQ(pages.back().granule, preSkip + frames);
    EXPECT_TRUE(RunMediaTool({"opusinfo", path}));
    EXPECT_EQ(ProbeAudioStream(path), "opus,48000,2");
    const std::vector<float> decoded = DecodeToFloats(path);
    ASSERT_EQ(decoded.size(), size_t(frames) * 2);
    // The tail, where a lost look-ahead would show as silence.
    const std::vector<float> original = Sine(frames, 2, 48000);
    double error = 0;
    double power = 0;
    // 4800 samples are the last 2400 frames, 50 ms of stereo. The limit of 0.01 puts the error at
    // least 20 dB below the tones.
    for (size_t i = decoded.size() - 4800; i < decoded.size(); i++) {
        error += (double(decoded[i]) - original[i]) * (double(decoded[i]) - original[i]);
        power += double(original[i]) * original[i];
    }
    EXPECT_LT(error / power, 0.01);
}

TEST(OggOpusSink, SurroundUsesMappingFamilyOne)
{
    MediaTestFolder dir;
    const std::string path = dir.File("six.opus");
    LSoundSink sink;
    CreateOggOpusSink(&sink, path.c_str(), Params(48000, 6, 48000));
    ASSERT_FALSE(sink->HasFailed());
    WriteBlocks(sink, Sine(48000, 6, 48000), 4096);
    sink.Release();
    const std::vector<Page> pages = ReadPages(path);
    ASSERT_FALSE(pages.empty());
    // 19 fixed bytes, the stream count, the coupled count and one mapping byte for each of the six
    // channels make 27.
    ASSERT_EQ(pages[0].body.size(), 21u + 6);
    EXPECT_EQ(pages[0].body[18], 1);
    // Every channel is in one stream: streams plus coupled streams make six.
    EXPECT_EQ(uint8_t(pages[0].body[19]) + uint8_t(pages[0].body[20]), 6);
    EXPECT_TRUE(RunMediaTool({"opusinfo", path}));
    EXPECT_EQ(ProbeAudioStream(path), "opus,48000,6");
}

// A refused setting or path shows up as HasFailed directly after creation, before any Write. 2100
// kbit/s for stereo is over 2 * 1,024,000 bit/s, and the missing-folder case keeps a plain 64
// kbit/s so that the path is what fails.
TEST(OggOpusSink, RefusedBitRatesAndPathsFail)
{
    MediaTestFolder dir;
    struct Case
    {
        const char* name;
        int32_t type;
        int32_t kbps;
        std::string path;
    } cases[] = {
        {"below 500 bit/s", 1, 0, dir.File("a.opus")},
        {"above 1,024,000 per channel", 1, 2100, dir.File("b.opus")},
        {"missing folder", 0, 64, dir.File("none/c.opus")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LOpusSinkParams p = Params(48000, 2);
        p.bitrateType = c.type;
        p.bitrateKbps = c.kbps;
        LSoundSink sink;
        CreateOggOpusSink(&sink, c.path.c_str(), p);
        EXPECT_TRUE(sink->HasFailed());
    }
    // 600 kbit/s for stereo is lowered to 512 kbit/s, not refused.
    LOpusSinkParams p = Params(48000, 2);
    // Above what two channels can use but below the 2,048,000 bit/s at which a stereo rate is
    // refused.
    p.bitrateType = 1;
    p.bitrateKbps = 600;
    LSoundSink sink;
    CreateOggOpusSink(&sink, dir.File("d.opus").c_str(), p);
    EXPECT_FALSE(sink->HasFailed());
}

} // namespace

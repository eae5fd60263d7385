/*
 * Checks how samples become peak records and how those records and raw streams are searched.
 * Levels are encoded as 16-bit codes, LPeakBlock folds 256 frames at a time into one positive and
 * one negative code per channel, and ScanPeakFromPeakFiles reads the stored records back. The
 * vector fold is compared byte for byte with the scalar one, which serves as the reference. The
 * zero crossing tests work on generated streams and need no files.
 */
#include "audio/storage/cache_writer.h"
#include "audio/storage/peak_file.h"
#include "audio/stream/test_sources.h"
#include "storage_fixture.h"

#include <cmath>
#include <iterator>
#include <random>
#include <vector>

namespace {

TEST(PeakEncoding, LevelsAndSaturation)
{
    struct Case
    {
        float level;
        uint16_t code;
    } cases[] = {{0.5f, 2067}, {1.0f, 4134}, {15.9f, 65535}, {0.0001f, 1},
                 {0.0f, 0},    {NAN, 65535}, {15.8f, 65331}};
    for (const Case& c : cases)
        EXPECT_EQ(EncodePeakLevel(c.level), c.code) << c.level;
    EXPECT_NEAR(DecodePeakLevel(4134), 0.99978f, 1e-5f);
    // The top code reads back as 16.0 although levels from about 15.85 already saturate, so
    // decoding does not exactly undo encoding.
    EXPECT_EQ(DecodePeakLevel(65535), 16.0f);
}

TEST(PeakEncoding, RescaleAndMerge)
{
    LPeakEntry e{1000, 0};
    RescalePeakEntry(&e, 2.0f);
    EXPECT_EQ(e.positive, 2000);
    EXPECT_EQ(e.negative, 0);
    LPeakEntry loud{1000, 1000};
    // 1000 x 100 would overflow 16 bits, so the result is held at 65535 and does not wrap to a
    // small peak.
    RescalePeakEntry(&loud, 100.0f);
    EXPECT_EQ(loud.positive, 65535);
    EXPECT_EQ(loud.negative, 65535);
    LPeakEntry same{1234, 5};
    RescalePeakEntry(&same, 1.0f);
    EXPECT_EQ(same.positive, 1234);

    // Two records of two channels, interleaved by channel. Each sign takes its own maximum, so the
    // first merged record combines 100 from one channel with 300 from the other.
    LPeakEntry stereo[4] = {{100, 5}, {7, 300}, {1, 1}, {2, 0}};
    LPeakEntry merged[2];
    MergePeakChannels(stereo, 2, 2, merged);
    EXPECT_EQ(merged[0].positive, 100);
    EXPECT_EQ(merged[0].negative, 300);
    EXPECT_EQ(merged[1].positive, 2);
    EXPECT_EQ(merged[1].negative, 1);
}

// Samples that stress the fold's comparisons: NaN, infinities, denormals,
// signed zeros and levels past the saturation point, among ordinary ones;
// blocks of 256 frames range from mostly special to nearly plain, so that a
// special value lost or let in shows in some record.
std::vector<float> AwkwardSamples(size_t count, uint32_t seed, int channels)
{
    const float specials[] = {NAN,  -NAN,  INFINITY, -INFINITY, 1e-40f,     -1e-40f, 1.4e-45f, -1.4e-45f,
                              0.0f, -0.0f, 20.0f,    -20.0f,    15.848932f, -1.0f,   1.0f};
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> level(-1.0f, 1.0f);
    std::vector<float> v(count);
    for (size_t i = 0; i < v.size(); ++i) {
        float& x = v[i];
        // The divisor doubles with each block of 256 frames, from 16 up to 1024, and then starts
        // over. With 15 special values, about 15 of 16 samples are special in the first block and
        // 15 of 1024 in the seventh.
        const uint32_t pick = random() % (16u << (i / (256 * size_t(channels)) % 7));
        x = pick < std::size(specials) ? specials[pick] : level(random);
    }
    return v;
}

// The vector fold against the plain loop it replaces, over channel counts
// whose steps differ, blocks of only one sign, and writes of awkward sizes
// that start and end inside blocks.
TEST(PeakFold, VectorFoldGivesTheScalarRecords)
{
    const uint8_t channelCounts[] = {1, 2, 3, 4, 5, 6, 7, 8, 12, 255};
    const int64_t writeSizes[] = {1, 3, 255, 256, 257, 1000, 17, 8192, 2, 511, 4099};
    for (uint8_t ch : channelCounts) {
        std::vector<float> data = AwkwardSamples(size_t(ch) * 30000, ch, ch);
        // Whole blocks of one sign, where the starting 0 must survive.
        std::fill(data.begin() + ch * 512, data.begin() + ch * 768, -0.25f);
        std::fill(data.begin() + ch * 768, data.begin() + ch * 1024, 0.25f);
        std::fill(data.begin() + ch * 1024, data.begin() + ch * 1280, NAN);
        LPeakBlock vector, scalar;
        vector.Init(ch);
        scalar.Init(ch);
        std::vector<uint8_t> fast, plain;
        int64_t at = 0, frames = int64_t(data.size() / ch);
        for (size_t i = 0; at < frames; ++i) {
            const int64_t n = std::min(writeSizes[i % std::size(writeSizes)], frames - at);
            vector.Fold(data.data() + at * ch, n, &fast);
            scalar.FoldScalar(data.data() + at * ch, n, &plain);
            at += n;
        }
        // 30000 frames make 117 full records and leave 48 frames pending. Flush must turn those
        // into a last, partial record, which is why the size below is rounded up to 118.
        EXPECT_EQ(vector.FramesInBlock(), scalar.FramesInBlock());
        vector.Flush(&fast);
        scalar.Flush(&plain);
        // Stops the test on a wrong size, because the checks below index into the records
        // directly.
        ASSERT_EQ(fast.size(), size_t((frames + 255) / 256) * ch * 4) << int(ch);
        EXPECT_TRUE(fast == plain) << int(ch) << " channels";
        // Record 2 is all -0.25, record 3 all 0.25, record 4 all NaN.
        const size_t r2 = size_t(2) * ch * 4, r3 = size_t(3) * ch * 4, r4 = size_t(4) * ch * 4;
        // A record holds the positive code, then the negative one, low byte first. Each block of
        // one sign must leave the other sign's code at 0.
        EXPECT_EQ(fast[r2] | fast[r2 + 1] << 8, 0);
        EXPECT_EQ(fast[r2 + 2] | fast[r2 + 3] << 8, EncodePeakLevel(0.25f));
        EXPECT_EQ(fast[r3] | fast[r3 + 1] << 8, EncodePeakLevel(0.25f));
        EXPECT_EQ(fast[r3 + 2] | fast[r3 + 3] << 8, 0);
        EXPECT_EQ(fast[r4] | fast[r4 + 1] << 8 | fast[r4 + 2] << 16 | fast[r4 + 3] << 24, 0);
    }
}

// Records written straight to a descriptor are the ones appended to memory.
TEST(PeakFold, DescriptorAndMemoryGiveTheSameFile)
{
    std::vector<float> data = AwkwardSamples(3 * 5000, 7, 3);
    char path[] = "/tmp/peakfoldXXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    // The open descriptor keeps the file usable after its name is gone, so nothing stays in /tmp
    // even if an assertion ends the test.
    unlink(path);
    LPeakBlock toFile, toMemory;
    toFile.Init(3);
    toMemory.Init(3);
    std::vector<uint8_t> expected;
    for (int64_t at = 0; at < 5000; at += 700) {
        const int64_t n = std::min<int64_t>(700, 5000 - at);
        ASSERT_TRUE(toFile.Fold(fd, data.data() + at * 3, n));
        toMemory.FoldScalar(data.data() + at * 3, n, &expected);
    }
    ASSERT_TRUE(toFile.Flush(fd));
    toMemory.Flush(&expected);
    // One byte more than expected is requested, so a file that is too long gives a larger count
    // and does not pass unnoticed. 5000 frames of 3 channels make 20 records of 12 bytes, 240 in
    // all.
    std::vector<uint8_t> written(expected.size() + 1);
    EXPECT_EQ(pread(fd, written.data(), written.size(), 0), ssize_t(expected.size()));
    written.pop_back();
    EXPECT_TRUE(written == expected);
    close(fd);
}

class PeakScan : public StorageFixture
{
};

TEST_F(PeakScan, ScansThePeakFilesOfAList)
{
    LCutListAudio list;
    {
        LSoundSink sink;
        CreateAudioCacheSink(sink, &list, 44100, 2);
        std::vector<float> data(4096 * 2, 0.1f);
        // A negative sample in the second channel, so the scan has to consider both signs and both
        // channels. Frame 3000 falls in record 11, frames 2816 to 3071.
        data[3000 * 2 + 1] = -0.8f;
        sink->Write(data.data(), 4096);
    }
    float peak = -1;
    EXPECT_EQ(ScanPeakFromPeakFiles(nullptr, list, &peak), 0);
    EXPECT_NEAR(peak, 0.8f, 0.001f);

    // Segments past the sample do not see it; gains are not applied.
    list.DeleteRange(2816, 3072);
    list.ScaleGain(0.5f);
    EXPECT_EQ(ScanPeakFromPeakFiles(nullptr, list, &peak), 0);
    EXPECT_NEAR(peak, 0.1f, 0.001f);

    LCutListAudio silence;
    silence.InsertSilence(0, 100000);
    EXPECT_EQ(ScanPeakFromPeakFiles(nullptr, silence, &peak), 0);
    EXPECT_EQ(peak, 0.0f);

    uint16_t id = list.GetSegments().front().id;
    // Two bytes are less than a single stereo record of 8, and the scan reports this with code 2,
    // not with a peak.
    WriteBytes(PathOf(id, ".grf"), {1, 2});
    EXPECT_EQ(ScanPeakFromPeakFiles(nullptr, list, &peak), 2);
}

// A stream of a sine per channel, with an optional phase lag per channel.
class SineSource : public LSoundSourceBase
{
public:
    SineSource(uint8_t channels, LSoundTime length, LSoundTime period, LSoundTime lag)
        : LSoundSourceBase(44100, channels, 1.0f), length_(length), period_(period), lag_(lag)
    {
    }
    void Read(float* buffer, LSoundTime frames) override
    {
        for (LSoundTime f = 0; f < frames; ++f)
            for (int c = 0; c < GetChannels(); ++c)
                buffer[f * GetChannels() + c] = static_cast<float>(
                    std::sin(2 * M_PI * static_cast<double>(position_ + f - c * lag_) / period_ + 0.001));
        position_ += frames;
    }
    LSoundTime GetPosition() override { return position_; }
    LSoundTime GetLength() override { return length_; }
    void Seek(LSoundTime frame) override { position_ = frame; }

private:
    LSoundTime length_, period_, lag_;
    LSoundTime position_ = 0;
};

TEST(ZeroCrossing, FindsTheCrossingNearestThePosition)
{
    SineSource mono(1, 100000, 100, 0);
    LSoundTime out;
    ASSERT_TRUE(FindZeroCrossing(&mono, 5040, 0, 100000, &out));
    EXPECT_EQ(out, 5000);
    ASSERT_TRUE(FindZeroCrossing(&mono, 5060, 0, 100000, &out));
    EXPECT_EQ(out, 5100);
    EXPECT_EQ(mono.GetPosition(), 0); // the caller's position is kept

    SineSource together(2, 100000, 100, 0);
    ASSERT_TRUE(FindZeroCrossing(&together, 5060, 4000, 6000, &out));
    EXPECT_EQ(out, 5100);
    // Channels that never cross together: the middle of the narrowest group.
    SineSource lagging(2, 100000, 100, 10);
    ASSERT_TRUE(FindZeroCrossing(&lagging, 5060, 4000, 6000, &out));
    // The channels rise at 5100 and 5110, and the middle is 5105. Pairing 5010 with 5100 would
    // span 90 frames, so the group 10 frames wide is preferred.
    EXPECT_EQ(out % 100, 5);

    // Positions at or beyond either end of the stream succeed with that end, whatever the range
    // is. Inside the stream, a position outside the range fails.
    EXPECT_TRUE(FindZeroCrossing(&mono, 0, 10, 20, &out));
    EXPECT_EQ(out, 0);
    EXPECT_TRUE(FindZeroCrossing(&mono, 200000, 0, 10, &out));
    EXPECT_EQ(out, 100000);
    EXPECT_FALSE(FindZeroCrossing(&mono, 500, 600, 700, &out));
    EXPECT_FALSE(FindZeroCrossing(nullptr, 500, 0, 700, &out));
    EXPECT_FALSE(FindZeroCrossing(&mono, 520, 510, 530, &out)); // no crossing inside
}

// Frames of silence with rises of chosen channels: channel c at or below
// zero at frame f - 1 and above it at f for each {c, f}.
LSoundSource Rises(uint8_t channels, LSoundTime length, std::vector<std::pair<int, LSoundTime>> rises)
{
    std::vector<float> x(static_cast<size_t>(length) * channels, 0.0f);
    for (auto [c, f] : rises) {
        x[static_cast<size_t>(f - 1) * channels + c] = -0.5f;
        x[static_cast<size_t>(f) * channels + c] = 0.5f;
    }
    return LSoundSource(new TestBufferSource(44100, channels, std::move(x), 1.0f));
}

class NoChannels : public LSoundSourceBase
{
public:
    NoChannels() : LSoundSourceBase(44100, 0, 1.0f) {}
    void Read(float*, LSoundTime) override {}
    LSoundTime GetPosition() override { return 0; }
    LSoundTime GetLength() override { return 1000; }
};

TEST(ZeroCrossing, CandidateRules)
{
    struct Case
    {
        const char* what;
        uint8_t channels;
        std::vector<std::pair<int, LSoundTime>> rises;
        LSoundTime position, low, high;
        bool found;
        LSoundTime expected;
    };
    // For several channels a candidate is the middle of a group with one rise per channel. Rises
    // at 10 and 14 give 12, those at 60 and 62 give 61: from 12 the wider group stays because it
    // is nearer, from 58 the other is both narrower and nearer and wins.
    const Case cases[] = {
        {"equally near: the earlier stays", 1, {{0, 20}, {0, 40}}, 30, 0, 100, true, 20},
        {"strictly nearer wins", 1, {{0, 20}, {0, 40}}, 31, 0, 100, true, 40},
        {"an exact crossing beats a nearer middle", 2, {{0, 10}, {1, 12}, {0, 50}, {1, 50}}, 11, 0, 100, true,
         50},
        {"a narrower group must also be nearer", 2, {{0, 10}, {1, 14}, {0, 60}, {1, 62}}, 12, 0, 100, true, 12},
        {"a narrower and nearer group wins", 2, {{0, 10}, {1, 14}, {0, 60}, {1, 62}}, 58, 0, 100, true, 61},
        {"position below the range", 1, {{0, 20}}, 5, 10, 100, false, 5},
        {"position above the range", 1, {{0, 20}}, 50, 0, 40, false, 50},
        {"one channel never rises", 2, {{0, 20}}, 20, 0, 100, false, 20},
        {"a rise across two reading blocks", 1, {{0, 8192}}, 8000, 0, 9000, true, 8192},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        LSoundSource s = Rises(k.channels, 10000, k.rises);
        // Starts at a value no case expects, which shows that a failed search still writes the
        // position to the output.
        LSoundTime out = -7;
        EXPECT_EQ(FindZeroCrossing(s.Get(), k.position, k.low, k.high, &out), k.found);
        EXPECT_EQ(out, k.expected);
    }
    NoChannels none;
    LSoundTime out;
    // The position lies inside both the range and the length, so the missing channels are what
    // makes the search fail.
    EXPECT_FALSE(FindZeroCrossing(&none, 500, 0, 1000, &out));
}

} // namespace

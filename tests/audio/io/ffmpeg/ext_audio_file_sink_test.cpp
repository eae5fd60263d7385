// The platform audio file writer: what ffprobe and ffmpeg find in the files
// it writes, its record corrections, the AAC bit-rate walk and the formats
// that have no encoder here.

#include "audio/io/ffmpeg/ext_audio_file_sink.h"

#include "audio/io/reference_tools_helper.h"
#include "audio/io/sink_test_helper.h"
#include "audio/io/wave_test_helper.h"
#include "platform/media/audio_encoder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

using platform::media::BitRateRange;

// codec_name, sample_rate, channels of the first audio stream, comma-separated.
std::string ProbeStream(const std::string& path,
                        const std::string& entries = "codec_name,sample_rate,channels")
{
    // The result of the ffprobe run is not checked here. Callers compare the text, so a file that
    // cannot be probed shows up as a mismatch with the expected line.
    std::string out;
    RunReferenceTool({"ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries",
                      "stream=" + entries, "-of", "csv=p=0", path},
                     &out);
    // ffprobe ends its answer with a line break, which has to go before an exact comparison such
    // as "aac,44100,2".
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}

// A file of zero bytes counts as existing too, so a refused format must not even leave an empty
// one behind.
bool Exists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// Sums in double so that tens of thousands of squares do not lose precision; an empty signal gives
// 0 instead of a division by zero.
double Rms(const std::vector<float>& v)
{
    double sum = 0;
    for (float x : v)
        sum += double(x) * x;
    return v.empty() ? 0 : std::sqrt(sum / double(v.size()));
}

// Looks only at the length both signals share, so a caller has to compare the sizes first or a cut
// file would pass.
double MaxDifference(const std::vector<float>& a, const std::vector<float>& b)
{
    double m = 0;
    for (size_t i = 0; i < std::min(a.size(), b.size()); i++)
        m = std::max(m, std::fabs(double(a[i]) - b[i]));
    return m;
}

// Packs the first four characters with the first one in the top byte: "aac " becomes 0x61616320,
// so the trailing space is part of the tag. Going through uint8_t keeps a character above 127 from
// spreading its sign over the other bytes.
uint32_t Tag(const char* s)
{
    return uint32_t(uint8_t(s[0])) << 24 | uint32_t(uint8_t(s[1])) << 16 | uint32_t(uint8_t(s[2])) << 8 |
           uint32_t(uint8_t(s[3]));
}

// Sets up constant mode 1 at bit rate 128; tests overwrite single fields afterwards. A null format
// becomes 0, which stands for a record that names no format.
ExtAudioFileSinkFormat Record(const char* fileType, const char* format, uint32_t rate, uint8_t channels,
                              uint8_t bits = 16)
{
    ExtAudioFileSinkFormat f;
    f.fileType = Tag(fileType);
    f.format = format ? Tag(format) : 0;
    f.sampleRate = rate;
    f.channels = channels;
    f.bits = bits;
    f.bitRate = 128;
    f.bitRateControlMode = 1;
    return f;
}

// A wanted rate inside a range is kept (48000 in 32000 to 64000). One in a gap or below the ranges
// moves up to the next minimum: 100000 gives 128000 and 10000 gives 32000. One above them all
// falls to the last maximum, and an empty list leaves it unchanged.
TEST(AacBitRateWalk, RangeHoldsOrNextMinimumOrLastMaximum)
{
    const std::vector<BitRateRange> upTo320 = {{64000, 64000}, {128000, 128000}, {320000, 320000}};
    const std::vector<BitRateRange> gapped = {{32000, 64000}, {128000, 256000}};
    struct Case
    {
        int64_t wanted;
        std::vector<BitRateRange> ranges;
        int64_t expected;
    } cases[] = {
        {500000, upTo320, 320000}, {100000, gapped, 128000}, {48000, gapped, 48000},
        {10000, gapped, 32000},    {77000, {}, 77000},       {256000, gapped, 256000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wanted);
        EXPECT_EQ(PickAacBitRate(c.wanted, c.ranges), c.expected);
    }
    // The encoder's own table: stereo at 44100 Hz ends at 320 kbit/s.
    EXPECT_EQ(PickAacBitRate(500000, platform::media::OfferedAacBitRates(44100, 2)), 320000);
}

// One file to write and what must be found in it; bits, isFloat and bigEndian go into the record
// as they stand.
struct WrittenCase
{
    const char* name;
    const char* fileType;
    const char* format;
    uint8_t bits;
    uint8_t isFloat;
    uint8_t bigEndian;
    const char* probed; // codec_name,sample_rate,channels
    double tolerance;   // largest sample difference; < 0: compare RMS only (lossy)
};

TEST(ExtAudioFileSink, WrittenFilesDecodeBackWithTheirCodec)
{
    // The tolerance 1.0 / 32768 * 1.01 is one 16-bit step with one percent of slack, about
    // 3.08e-5; 8388608 is the same step for 24 bits. The 32-bit float row must come back exactly,
    // hence 0.
    const WrittenCase cases[] = {
        {"a.aac", "adts", "aac ", 16, 0, 0, "aac,44100,2", -1},
        {"a.m4a", "m4af", "aac ", 16, 0, 0, "aac,44100,2", -1},
        {"a.caf", "caff", "alac", 16, 0, 0, "alac,44100,2", 1.0 / 32768 * 1.01},
        {"b.caf", "caff", "alac", 24, 0, 0, "alac,44100,2", 1.0 / 8388608 * 1.01},
        {"b.m4a", "m4af", "alac", 16, 0, 0, "alac,44100,2", 1.0 / 32768 * 1.01},
        {"a.aifc", "AIFC", "ima4", 16, 0, 0, "adpcm_ima_qt,44100,2", -1},
        {"b.aifc", "AIFC", "lpcm", 16, 0, 1, "pcm_s16be,44100,2", 1.0 / 32768 * 1.01},
        {"a.wav", "WAVE", "lpcm", 24, 0, 0, "pcm_s24le,44100,2", 1.0 / 8388608 * 1.01},
        {"c.caf", "caff", "lpcm", 32, 1, 0, "pcm_f32le,44100,2", 0},
    };
    IoTestFolder dir;
    // 44223 frames are 43 AAC frames of 1024 plus 191, and 10 Apple Lossless packets of 4096 plus
    // 3263, so the last packet is a partial one.
    const int64_t frames = 44100 + 123; // not a whole number of encoder calls
    const std::vector<float> signal = TestSignal(frames, 2, 44100, 0.5f);
    for (const WrittenCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.File(c.name);
        // A fresh record for each row, because creating a sink may correct the record it is given.
        ExtAudioFileSinkFormat f = Record(c.fileType, c.format, 44100, 2, c.bits);
        f.isFloat = c.isFloat;
        f.bigEndian = c.bigEndian;
        LSoundSink sink;
        CreateExtAudioFileSink(&sink, path.c_str(), &f);
        ASSERT_FALSE(sink->HasFailed());
        WriteFramesInBlocks(sink, signal, 8192);
        // HasFailed is asked again after Finish, so an error during the writes or while finishing
        // fails the row before the tools look at the file.
        sink->Finish();
        EXPECT_FALSE(sink->HasFailed());
        sink.Release();
        EXPECT_EQ(ProbeStream(path), c.probed);
        const std::vector<float> decoded = DecodeWithFfmpeg(path);
        if (c.tolerance >= 0) {
            // Both sizes count samples of both channels, 88446 here. They must match before
            // MaxDifference means anything.
            ASSERT_EQ(decoded.size(), signal.size());
            EXPECT_LE(MaxDifference(decoded, signal), c.tolerance);
        } else {
            // Lossy: about the same length and loudness. IMA 4:1 blocks hold 64 frames.
            EXPECT_NEAR(double(decoded.size() / 2), double(frames), 2048.0);
            // The allowance is five percent of the source's own RMS. Lossy codecs change single
            // samples, so only the loudness can be compared.
            EXPECT_NEAR(Rms(decoded), Rms(signal), 0.05 * Rms(signal));
        }
    }
}

// The sink corrects the caller's record in place: 6000 goes in and 8000 comes back. Callers have
// to take the rate from the record or the sink afterwards, as the signal written here does.
TEST(ExtAudioFileSink, LowRateRaisedTo8000AndWrittenBack)
{
    IoTestFolder dir;
    const std::string path = dir.File("low.caf");
    ExtAudioFileSinkFormat f = Record("caff", "alac", 6000, 1);
    LSoundSink sink;
    CreateExtAudioFileSink(&sink, path.c_str(), &f);
    ASSERT_FALSE(sink->HasFailed());
    EXPECT_EQ(f.sampleRate, 8000u);
    EXPECT_EQ(sink->GetRate(), 8000);
    WriteFramesInBlocks(sink, TestSignal(8000, 1, 8000, 0.5f));
    // No Finish call comes first, so releasing the sink must be enough to leave a complete file.
    sink.Release();
    EXPECT_EQ(ProbeStream(path), "alac,8000,1");
}

TEST(ExtAudioFileSink, FormatsWithoutAnEncoderFailAndLeaveNoFile)
{
    struct Case
    {
        const char* fileType;
        const char* format;
        uint8_t channels;
        uint8_t bits;
    } cases[] = {
        {"m4af", "aach", 2, 16}, {"m4af", "aacp", 2, 16},  {"adts", "aacp", 8, 16}, {"caff", "alac", 2, 20},
        {"caff", "alac", 2, 32}, {"m4af", nullptr, 2, 16}, {"WAVE", "lpcm", 2, 12}, {"MPG3", "aac ", 2, 16},
    };
    IoTestFolder dir;
    for (const Case& c : cases) {
        // A null format is named "none" here because a string cannot be built from a null pointer.
        SCOPED_TRACE(std::string(c.fileType) + "/" + (c.format ? c.format : "none") + "/" +
                     std::to_string(c.bits));
        const std::string path = dir.File("x.out");
        ExtAudioFileSinkFormat f = Record(c.fileType, c.format, 44100, c.channels, c.bits);
        LSoundSink sink;
        CreateExtAudioFileSink(&sink, path.c_str(), &f);
        // A refused format still yields a sink object, so HasFailed can be asked without a null
        // check.
        EXPECT_TRUE(sink->HasFailed());
        EXPECT_FALSE(Exists(path));
    }
    // HE-AAC v2 with eight channels is first cut to stereo, then refused.
    ExtAudioFileSinkFormat f = Record("m4af", "aacp", 44100, 8);
    LSoundSink sink;
    CreateExtAudioFileSink(&sink, dir.File("y.m4a").c_str(), &f);
    // The correction reaches the record even though the sink then fails.
    EXPECT_EQ(f.channels, 2);
    EXPECT_TRUE(sink->HasFailed());
}

// Both files hold the same two seconds and differ only in vbrQuality, so the difference in size
// comes from the quality alone.
TEST(ExtAudioFileSink, VariableModeTakesTheQuality)
{
    IoTestFolder dir;
    const std::vector<float> signal = TestSignal(88200, 2, 44100, 0.5f);
    off_t sizes[2] = {};
    const uint32_t qualities[2] = {0, 127};
    for (int i = 0; i < 2; i++) {
        const std::string path = dir.File("q" + std::to_string(i) + ".m4a");
        ExtAudioFileSinkFormat f = Record("m4af", "aac ", 44100, 2);
        f.bitRateControlMode = 3;
        f.vbrQuality = qualities[i];
        LSoundSink sink;
        CreateExtAudioFileSink(&sink, path.c_str(), &f);
        ASSERT_FALSE(sink->HasFailed());
        WriteFramesInBlocks(sink, signal);
        sink.Release();
        EXPECT_EQ(ProbeStream(path), "aac,44100,2");
        // Every AAC packet but the last holds 1024 frames (time base 1/44100).
        std::string durations;
        // The interval "%+#3" makes ffprobe stop after three packets, so the short last packet is
        // never among them.
        RunReferenceTool({"ffprobe", "-v", "error", "-select_streams", "a:0", "-read_intervals", "%+#3",
                          "-show_entries", "packet=duration", "-of", "csv=p=0", path},
                         &durations);
        // Commas become spaces so that the integer reader below does not stop at one.
        std::replace(durations.begin(), durations.end(), ',', ' ');
        std::istringstream values(durations);
        // The extra parentheses keep this from being parsed as a function declaration.
        std::vector<int> read((std::istream_iterator<int>(values)), std::istream_iterator<int>());
        EXPECT_EQ(read, (std::vector<int>{1024, 1024, 1024}));
        struct stat st;
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        sizes[i] = st.st_size;
    }
    EXPECT_GT(sizes[1], sizes[0] * 2);
}

} // namespace

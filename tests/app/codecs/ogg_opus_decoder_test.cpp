/*
 * Writes small Ogg Opus files with the run-time loaded libogg and libopus, decodes them with
 * DecodeOpusFile into temporary WAVs and checks lengths, levels, channel order and status codes.
 * Each Decode call overwrites in.opus, numbers a new WAV and opens it when the status is 0; 1
 * means cancelled and 2 failed. The library tables must be loaded before WriteOggOpus runs, which
 * the fixture's SetUp sees to. The surround test takes its files and its reference from sox,
 * opusenc and opusdec instead, and the last test covers the function-table loader alone.
 */
#include "app/codecs/ogg_opus_decoder.h"

#include "app/codecs/loaded_libraries.h"
#include "tests/app/media_tools_helper.h"
#include "audio/io/wave/temp_wave_file.h"
#include "core/threads/task_context.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

namespace {

// One link of a chained file. The defaults give 20 * 960 = 19200 coded frames, of which 19200 -
// 312 = 18888 are left after decoding.
struct LinkSpec
{
    int serial = 1;
    int channels = 1;
    int preSkip = 312;
    // Signed 1/256 dB steps, as in the Opus header: -256 lowers the output by 1 dB.
    int gain = 0;
    int packets = 20;             // 960 frames each
    bool audioOnTagsPage = false; // the comment header must be alone on its page
    bool notOpus = false;
};

// Writes an Ogg Opus file through the same run-time loaded libraries.
bool WriteOggOpus(const std::string& path, const std::vector<LinkSpec>& links)
{
    if (!LoadOggLibrary() || !LoadOpusLibrary())
        return false;
    FILE* file = fopen(path.c_str(), "wb");
    if (!file)
        return false;
    // A page points into the stream's own buffers, which the next libogg call on that stream may
    // reuse, so it is written out at once.
    auto writePage = [&](LOggPage& page) {
        fwrite(page.header, 1, size_t(page.headerLength), file);
        fwrite(page.body, 1, size_t(page.bodyLength), file);
    };
    for (const LinkSpec& spec : links) {
        LOggStreamState os;
        gOgg.ogg_stream_init(&os, spec.serial);
        // The bytes not named stay 0, among them byte 18, the mapping family. Family 0 allows one
        // or two channels, so a spec here cannot ask for more.
        unsigned char head[19] = {'O', 'p', 'u', 's', 'H', 'e', 'a', 'd', 1, uint8_t(spec.channels)};
        if (spec.notOpus)
            memcpy(head, "OpusHeaX", 8);
        head[10] = uint8_t(spec.preSkip);
        head[11] = uint8_t(spec.preSkip >> 8);
        // Little-endian 0x0000BB80; bytes 14 and 15 are already 0.
        head[12] = 0x80;
        head[13] = 0xBB; // 48000
        head[16] = uint8_t(spec.gain);
        // Through uint16_t a negative gain keeps its two's complement form: -256 is 0xFF00 and is
        // stored as 00 FF.
        head[17] = uint8_t(uint16_t(spec.gain) >> 8);
        LOggPacket packet{head, 19, 1, 0, 0, 0};
        gOgg.ogg_stream_packetin(&os, &packet);
        LOggPage page;
        // Flushing forces a page out however little it holds, which puts the identification header
        // alone on the first page.
        while (gOgg.ogg_stream_flush(&os, &page))
            writePage(page);
        // The magic, the vendor length 4, the vendor "test" and a comment count of 0, 20 bytes in
        // all.
        unsigned char tags[] = {'O', 'p', 'u', 's', 'T', 'a', 'g', 's', 4, 0,
                                0,   0,   't', 'e', 's', 't', 0,   0,   0, 0};
        LOggPacket tagPacket{tags, sizeof tags, 0, 0, 0, 1};
        gOgg.ogg_stream_packetin(&os, &tagPacket);
        // Without this flush the tags packet stays in the stream and shares its page with the
        // first audio packet.
        if (!spec.audioOnTagsPage)
            while (gOgg.ogg_stream_flush(&os, &page))
                writePage(page);
        int error = 0;
        LOpusEncoder* encoder = gOpus.opus_encoder_create(48000, spec.channels, 2049, &error);
        if (!encoder || error)
            return false;
        std::vector<float> pcm(size_t(960 * spec.channels));
        unsigned char data[4000];
        // The phase runs on through p * 960 + i, so packet borders put no clicks into the tone.
        for (int p = 0; p < spec.packets; ++p) {
            for (int i = 0; i < 960; ++i)
                for (int c = 0; c < spec.channels; ++c)
                    pcm[size_t(i * spec.channels + c)] =
                        0.5f * float(std::sin(2 * M_PI * 440.0 * (p * 960 + i) / 48000));
            int32_t bytes = gOpus.opus_encode_float(encoder, pcm.data(), 960, data, sizeof data);
            if (bytes < 0)
                return false;
            // The granule is the frame count at the packet's end with the pre-skip included: 960
            // for the first, 19200 for the twentieth. Numbers start at 2, after the two header
            // packets. The last packet carries the end-of-stream mark.
            LOggPacket audio{data, bytes, 0, p == spec.packets - 1, int64_t(p + 1) * 960, p + 2};
            gOgg.ogg_stream_packetin(&os, &audio);
            if (spec.audioOnTagsPage && p == 0)
                while (gOgg.ogg_stream_flush(&os, &page))
                    writePage(page);
            while (gOgg.ogg_stream_pageout(&os, &page))
                writePage(page);
        }
        while (gOgg.ogg_stream_flush(&os, &page))
            writePage(page);
        gOpus.opus_encoder_destroy(encoder);
        gOgg.ogg_stream_clear(&os);
    }
    // Buffered writes may first fail here, so the close decides the result.
    return fclose(file) == 0;
}

// Turns cancelled at the first progress report, so a decode is stopped after it has begun and not
// before.
class CancelAfterProgress : public LNullTaskContext
{
public:
    bool IsCancelled() override { return progressed_; }
    void SetProgress(double) override { progressed_ = true; }

private:
    bool progressed_ = false;
};

// Gives each test its own folder, removed with everything in it at the end.
class OggOpusDecoding : public testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name over the X's, so this must be a writable array.
        char tmpl[] = "/tmp/ogg_opus_test_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        folder_ = tmpl;
        setenv("XDG_CACHE_HOME", folder_.c_str(), 1);
        ASSERT_TRUE(LoadOggLibrary());
        ASSERT_TRUE(LoadOpusLibrary());
    }
    void TearDown() override { ASSERT_EQ(system(("rm -rf '" + folder_ + "'").c_str()), 0); }

    // Decodes into a temporary WAV and opens it as the open dispatch does;
    // out stays the null stream unless the decode succeeded.
    int Decode(const std::vector<LinkSpec>& links, LSoundSource* out, LTaskContext* task = nullptr)
    {
        std::string path = folder_ + "/in.opus";
        EXPECT_TRUE(WriteOggOpus(path, links));
        LNullTaskContext none;
        // A fresh number per call keeps an earlier result readable: the gain test holds two
        // decoded sounds at once.
        std::string temp = folder_ + "/Temp" + std::to_string(++decodes_) + ".wav";
        int status = DecodeOpusFile(task ? task : &none, path.c_str(), temp.c_str());
        out->Reset();
        if (status == 0)
            OpenTempWaveFile(*out, temp.c_str());
        else
            EXPECT_NE(access(temp.c_str(), F_OK), 0) << "a failed decode leaves no file";
        return status;
    }

    // The level over all channels without the first quarter of the samples, so the codec's
    // start-up does not count.
    static double Rms(LSoundSource& s)
    {
        std::vector<float> all(size_t(s->GetLength()) * s->GetChannels());
        s->Seek(0);
        // Positions are frames, not samples: 18888 frames are read as 8192, 8192 and 2504.
        for (LSoundTime at = 0; at < s->GetLength(); at += 8192) {
            LSoundTime n = std::min<LSoundTime>(8192, s->GetLength() - at);
            s->Read(all.data() + at * s->GetChannels(), n);
        }
        double sum = 0;
        for (size_t i = all.size() / 4; i < all.size(); ++i)
            sum += double(all[i]) * all[i];
        return std::sqrt(sum / double(all.size() - all.size() / 4));
    }

    std::string folder_;
    int decodes_ = 0;
};

} // namespace

// The length shows the pre-skip dropped exactly, 18888 frames for 312 and 16200 for 3000. The
// level, about 0.354 for a sine of amplitude 0.5, shows that sound and not silence is left.
TEST_F(OggOpusDecoding, PreSkipIsDroppedAndTheSignalSurvives)
{
    for (int preSkip : {312, 3000}) {
        LSoundSource out;
        ASSERT_EQ(Decode({LinkSpec{.channels = 2, .preSkip = preSkip}}, &out), 0);
        EXPECT_EQ(out->GetRate(), 48000);
        EXPECT_EQ(out->GetChannels(), 2);
        EXPECT_EQ(out->GetLength(), 20 * 960 - preSkip);
        EXPECT_NEAR(Rms(out), 0.5 / std::sqrt(2.0), 0.05);
    }
}

// The expected ratio is 10^(-1/20), about 0.891. Both files carry the same tone, so the codec's
// own level error largely cancels out.
TEST_F(OggOpusDecoding, HeaderGainLowersTheLevel)
{
    LSoundSource plain, quieter;
    ASSERT_EQ(Decode({LinkSpec{}}, &plain), 0);
    ASSERT_EQ(Decode({LinkSpec{.gain = -256}}, &quieter), 0);
    EXPECT_NEAR(Rms(quieter) / Rms(plain), std::pow(10.0, -1.0 / 20.0), 0.01);
}

TEST_F(OggOpusDecoding, ChainedLinksNeedNewSerialNumbers)
{
    LSoundSource out;
    ASSERT_EQ(Decode({LinkSpec{.serial = 7, .packets = 10}, LinkSpec{.serial = 8, .packets = 12}}, &out), 0);
    // Every link drops its own pre-skip: 21120 - 624 = 20496 frames.
    EXPECT_EQ(out->GetLength(), 22 * 960 - 2 * 312);
    LSoundSource repeated;
    EXPECT_EQ(Decode({LinkSpec{.serial = 7}, LinkSpec{.serial = 7}}, &repeated), 2);
    EXPECT_EQ(repeated->GetStatus(), kStreamEmpty);
}

TEST_F(OggOpusDecoding, MalformedFilesFail)
{
    for (LinkSpec bad : {LinkSpec{.notOpus = true}, LinkSpec{.audioOnTagsPage = true}}) {
        LSoundSource out;
        EXPECT_EQ(Decode({bad}, &out), 2) << bad.notOpus;
        EXPECT_EQ(out.Get(), GetNullSoundSource());
    }
    // A missing input also gives 2, and trying to open it must not create it.
    LNullTaskContext none;
    EXPECT_EQ(DecodeOpusFile(&none, (folder_ + "/missing.opus").c_str(), (folder_ + "/Temp1.wav").c_str()),
              2);
    EXPECT_NE(access((folder_ + "/missing.opus").c_str(), F_OK), 0);
}

// 200 packets are 4 seconds of sound, which leaves work to do when the first progress report sets
// the cancel.
TEST_F(OggOpusDecoding, CancelGivesStatusOneAndTheNullStream)
{
    CancelAfterProgress task;
    LSoundSource out;
    EXPECT_EQ(Decode({LinkSpec{.packets = 200}}, &out, &task), 1);
    EXPECT_EQ(out.Get(), GetNullSoundSource());
}

// opusenc files of 3 to 8 channels, one tone per channel: each channel comes out
// where opusdec, the reference decoder, puts it in its WAV.
TEST_F(OggOpusDecoding, SurroundChannelsComeOutInTheReferenceDecodersWaveOrder)
{
    auto channelsOf = [](const std::vector<float>& v, int channels, int c) {
        std::vector<float> out;
        for (size_t i = size_t(c); i < v.size(); i += size_t(channels))
            out.push_back(v[i]);
        return out;
    };
    for (int channels = 3; channels <= 8; ++channels) {
        SCOPED_TRACE(std::to_string(channels) + " channels");
        const std::string n = std::to_string(channels);
        const std::string wav = folder_ + "/tones" + n + ".wav", opus = folder_ + "/tones" + n + ".opus",
                          ref = folder_ + "/ref" + n + ".wav", temp = folder_ + "/Temp" + n + ".wav";
        std::vector<std::string> sox = {"sox", "-n", "-r", "48000", "-b", "16", "-c", n, wav, "synth", "0.5"};
        // Tones from 250 Hz in steps of 110 Hz, up to 1020 Hz for the eighth channel. Two swapped
        // channels would give a relative error near 1.4, far above the 0.05 allowed.
        for (int c = 0; c < channels; ++c)
            sox.insert(sox.end(), {"sine", std::to_string(250 + 110 * c)});
        sox.insert(sox.end(), {"vol", "0.4"});
        ASSERT_TRUE(RunMediaTool(sox));
        ASSERT_TRUE(RunMediaTool({"opusenc", "--quiet", wav, opus}));
        ASSERT_TRUE(RunMediaTool({"opusdec", "--quiet", opus, ref}));
        LNullTaskContext none;
        ASSERT_EQ(DecodeOpusFile(&none, opus.c_str(), temp.c_str()), 0);
        const std::vector<float> want = DecodeToFloats(ref), got = DecodeToFloats(temp);
        ASSERT_EQ(got.size(), want.size());
        for (int c = 0; c < channels; ++c) {
            const std::vector<float> a = channelsOf(want, channels, c), b = channelsOf(got, channels, c);
            double energy = 0, error = 0;
            for (size_t i = 0; i < a.size(); ++i) {
                energy += double(a[i]) * a[i];
                error += double(a[i] - b[i]) * (a[i] - b[i]);
            }
            // A silent reference channel would leave nothing to measure the error against.
            ASSERT_GT(energy, 0.0);
            // Both are dithered to 16 bits; the LFE keeps little of its tone.
            EXPECT_LT(std::sqrt(error / energy), 0.05) << "channel " << c;
        }
    }
}

// The first entry is filled although the call fails on the second name, so a caller must go by the
// return value and not by a non-null entry.
TEST(LoadedLibraries, MissingFunctionOrLibraryFails)
{
    void* table[2] = {};
    const char* names[] = {"opus_decoder_get_size", "no_such_function_here"};
    EXPECT_FALSE(LoadFunctionTable(kOpusSoname, names, table, 2));
    EXPECT_NE(table[0], nullptr);
    EXPECT_FALSE(LoadFunctionTable("libno-such-library.so.0", names, table, 1));
}

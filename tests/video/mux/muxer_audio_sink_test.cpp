// The muxer audio sink: what reaches the encoder and the muxer for each
// state of the output, the drain that a refused packet does not stop, the
// output's last release, and whole exports through the sink with our own
// AAC into Matroska and our own MP3 into AVI, decoded by ffmpeg.

#include "video/mux/muxer_audio_sink.h"

#include "pinned_fonts.h"
#include "video/encode/aac_encoder.h"
#include "video/encode/lame_encoder_queue.h"
#include "video/mux/avi_muxer.h"
#include "video/mux/matroska_muxer.h"
#include "video/mux/media_muxer_output.h"
#include "video/mux/mux_test_streams.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace muxtest;

// Filled by the fakes through a raw pointer, so it must outlive them: the muxer still writes to it
// from its destructor.
struct Log
{
    std::vector<std::string> calls;
    std::vector<uint32_t> streams;
    int muxerGone = 0;
};

// An encoder that makes a fixed number of packets per Write.
class CountingEncoder : public LAudioEncoderQueue
{
public:
    CountingEncoder(Log* log, int perWrite, bool takes = true, int passes = 1)
        : log_(log), perWrite_(perWrite), takes_(takes), passes_(passes)
    {
    }
    // Logs the call before it can refuse, so a refused Write still shows up in calls. The first
    // sample goes in as text, 0.25 as 0.250000, to show what a repeated pass was given.
    bool Write(const float* samples, int64_t frames) override
    {
        log_->calls.push_back("write " + std::to_string(frames) + " " + std::to_string(samples[0]));
        if (!takes_)
            return false;
        for (int i = 0; i < perWrite_; ++i) {
            LMediaPacket p;
            // Numbering runs on across calls, so a second pass makes packet 1 and not packet 0
            // again, and a refuse list can name one packet of the whole run.
            p.pts = made_++;
            p.data.assign(3, uint8_t(p.pts));
            queue_.push_back(p);
        }
        return true;
    }
    bool EndOfInput() override
    {
        log_->calls.push_back("end");
        LMediaPacket p;
        p.pts = made_++;
        p.data.assign(1, 0xEE);
        queue_.push_back(p);
        return true;
    }
    bool GetPacket(LMediaPacket& packet) override
    {
        if (queue_.empty())
            return false;
        packet = queue_.front();
        queue_.erase(queue_.begin());
        return true;
    }
    void WillWrite() override { log_->calls.push_back("notify"); }
    bool WantsMoreInput(int64_t) override
    {
        log_->calls.push_back("more?");
        // True means these samples are done with, false asks for them again: passes of 1 answers
        // true at once, passes of 2 answers false and then true.
        return --passes_ <= 0;
    }

private:
    Log* log_;
    int perWrite_;
    bool takes_;
    int passes_;
    int64_t made_ = 0;
    std::vector<LMediaPacket> queue_;
};

// A muxer that refuses the packets it is told to.
class RecordingMuxer : public LMediaMuxer
{
public:
    RecordingMuxer(Log* log, std::vector<int64_t> refuse) : LMediaMuxer(nullptr), log_(log), refuse_(refuse)
    {
    }
    ~RecordingMuxer() override { ++log_->muxerGone; }
    bool Start() override { return true; }
    bool WritePacket(const LMediaPacket& packet, uint32_t stream) override
    {
        // Logged before the refusal check, so a packet that was offered and refused differs from
        // one that was never offered.
        log_->calls.push_back("packet " + std::to_string(packet.pts));
        log_->streams.push_back(stream);
        for (int64_t r : refuse_)
            if (r == packet.pts)
                return false;
        return true;
    }

private:
    Log* log_;
    std::vector<int64_t> refuse_;
};

class FailedSink : public LMuxerAudioSink
{
public:
    using LMuxerAudioSink::LMuxerAudioSink;
    void Fail() { SetFailed(); }
};

// Each row builds an output with some parts present, writes ten frames and compares the exact
// sequence of calls. The second half drops the test's reference before the sink's and checks that
// the sink was keeping the output alive.
TEST(MuxerAudioSink, WhatEachOutputStateTakes)
{
    const struct
    {
        const char* name;
        bool output, encoder, muxer, failed, takes;
        int perWrite, passes;
        std::vector<int64_t> refuse;
        std::vector<std::string> calls;
        // Frames count as written once there is an output and no failure, even if the encoder is
        // absent or refuses them; just the first two rows expect 0.
        int64_t frames;
    } rows[] = {
        {"no output", false, true, true, false, true, 1, 1, {}, {}, 0},
        {"error flag", true, true, true, true, true, 1, 1, {}, {}, 0},
        {"no encoder", true, false, true, false, true, 1, 1, {}, {}, 10},
        {"no muxer", true, true, false, false, true, 1, 1, {}, {}, 10},
        {"one pass, a refused packet drained past",
         true,
         true,
         true,
         false,
         true,
         3,
         1,
         {1},
         {"notify", "write 10 0.250000", "packet 0", "packet 1", "packet 2", "more?"},
         10},
        {"the encoder wants the samples again",
         true,
         true,
         true,
         false,
         true,
         1,
         2,
         {},
         {"notify", "write 10 0.250000", "packet 0", "more?", "write 10 0.250000", "packet 1", "more?"},
         10},
        {"a refused packet ends the passes",
         true,
         true,
         true,
         false,
         true,
         1,
         2,
         {0},
         {"notify", "write 10 0.250000", "packet 0", "more?"},
         10},
        {"a refused Write", true, true, true, false, false, 1, 1, {}, {"notify", "write 10 0.250000"}, 10},
    };
    for (const auto& row : rows) {
        Log log;
        LMediaMuxerOutput* output = row.output ? new LMediaMuxerOutput : nullptr;
        if (output) {
            output->audioIndex = 1;
            if (row.encoder)
                output->audioEncoder =
                    std::make_unique<CountingEncoder>(&log, row.perWrite, row.takes, row.passes);
            if (row.muxer)
                output->muxer = std::make_unique<RecordingMuxer>(&log, row.refuse);
        }
        {
            // The inner block sets the order of the end: sink is destroyed at its closing brace,
            // while log is still there to be read. In the first row output is null, here and in
            // ReleaseMuxerOutputRef.
            FailedSink sink(output, 44100, 2);
            if (row.failed)
                sink.Fail();
            std::vector<float> samples(20, 0.25f);
            sink.Write(samples.data(), 10);
            EXPECT_EQ(log.calls, row.calls) << row.name;
            EXPECT_EQ(sink.GetFramesWritten(), row.frames) << row.name;
            EXPECT_EQ(sink.HasFailed(), row.failed) << row.name;
            for (uint32_t s : log.streams)
                EXPECT_EQ(s, 1u);
            // Cleared so that the first entry checked below can only come from the release, not
            // from Write.
            log.calls.clear();
            ReleaseMuxerOutputRef(output); // the sink still holds it
            EXPECT_EQ(log.muxerGone, 0);
        }
        // The sink's release was the last: the encoder's end reaches the muxer, which goes.
        if (row.output && row.encoder && row.muxer) {
            // This covers the failed row and the refused Write as well: the encoder is still told
            // to end although it took no samples.
            ASSERT_FALSE(log.calls.empty()) << row.name;
            EXPECT_EQ(log.calls.front(), "end") << row.name;
            EXPECT_EQ(log.muxerGone, 1);
        }
    }
}

// ---- Whole exports --------------------------------------------------------

std::vector<float> Tone(uint32_t rate, uint8_t channels, int64_t frames)
{
    // Interleaved samples with a different pitch per channel, 440 Hz in the first and 660 Hz in
    // the second, at 0.4 of full scale.
    std::vector<float> out(size_t(frames) * channels);
    for (int64_t i = 0; i < frames; ++i)
        for (uint8_t c = 0; c < channels; ++c)
            out[size_t(i) * channels + c] =
                float(0.4 * std::sin(2 * M_PI * (440.0 + 220 * c) * double(i) / rate));
    return out;
}

class ExportThroughTheSink : public testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/muxsink-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        const std::string h264 = dir_ + "/v.h264";
        // 75 frames at 25 per second make three seconds. Without B-frames (-bf 0) pictures are
        // stored in display order, which lets Feed use one time for both pts and dts.
        ASSERT_TRUE(RunTool({"ffmpeg",    "-v",      "error",  "-y",
                             "-f",        "lavfi",   "-i",     "testsrc=size=160x120:rate=25",
                             "-frames:v", "75",      "-c:v",   "libx264",
                             "-bf",       "0",       "-g",     "25",
                             "-pix_fmt",  "yuv420p", "-bsf:v", "h264_mp4toannexb",
                             "-f",        "h264",    h264}));
        video_ = SplitH264(ReadAll(h264));
        // Also checks SplitH264's rule of one slice per picture: several slices per frame would
        // give more than 75.
        ASSERT_EQ(video_.pictures.size(), 75u);
    }
    void TearDown() override
    {
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }

    // Three seconds: pictures every 40 ms, sound in blocks of 4410 frames
    // up to each picture's time, as the conversion loop alternates them.
    void Feed(LMediaMuxerOutput* output, LSoundSinkBase* sink, bool lengthPrefixed)
    {
        const uint32_t rate = uint32_t(sink->GetRate());
        const uint8_t channels = sink->GetChannels();
        const std::vector<float> sound = Tone(rate, channels, rate * 3);
        int64_t at = 0;
        for (size_t v = 0; v < video_.pictures.size(); ++v) {
            const int64_t ms = int64_t(v) * 40;
            // A block starts no later than 40 ms after its picture. At 44100 Hz a block lasts 100
            // ms: picture 0 brings the block at 0, picture 1 (limit 80) none, picture 2 (limit
            // 120) the one at 100. The last block starts at 2900 ms, so all the sound is in before
            // the pictures run out.
            for (; at < int64_t(rate) * 3 && at * 1000 / rate <= ms + 40; at += 4410) {
                // Trims the last block when 4410 does not divide the total: at 48000 Hz, 144000 -
                // 141120 leaves 2880 frames.
                const int64_t n = std::min<int64_t>(4410, int64_t(rate) * 3 - at);
                sink->Write(sound.data() + at * channels, n);
            }
            LMediaPacket p;
            p.pts = p.dts = ms;
            p.timeDen = 1000;
            p.flags = video_.keys[v] ? kPacketKeyFrame : 0;
            const Bytes& data = lengthPrefixed ? video_.pictures[v] : video_.annexB[v];
            p.data.assign(data.begin(), data.end());
            ASSERT_TRUE(output->muxer->WritePacket(p, uint32_t(output->videoIndex)));
        }
        EXPECT_EQ(sink->GetFramesWritten(), int64_t(rate) * 3);
    }

    std::string dir_;
    H264Stream video_;
};

TEST_F(ExportThroughTheSink, MatroskaWithOurAacDecodesCleanly)
{
    VideoExportSettings settings;
    settings.containerType = kContainerMatroska;
    settings.general.videoCodec = kVideoCodecH264;
    settings.general.audioCodec = kAudioCodecAac;
    const std::string path = dir_ + "/export.mkv";
    LMediaMuxerOutput* output = new LMediaMuxerOutput;
    ASSERT_TRUE(output->file.Open(path.c_str()));
    auto* mkv = new LMatroskaMuxer(&output->file, &settings);
    output->muxer.reset(mkv);
    output->muxerKind = 1;
    output->videoIndex = AddMatroskaVideoTrack(mkv, 160, 120, 25.0);
    output->audioIndex = AddMatroskaAudioTrack(mkv, 44100, 2);
    auto* aac = new LAacEncoderQueue(44100, 2, 128);
    ASSERT_FALSE(aac->Failed());
    output->audioEncoder.reset(aac);
    mkv->SetAudioCodecData(aac->AudioSpecificConfig().data(), aac->AudioSpecificConfig().size());
    // Length-prefixed pictures: the encoder's configuration record comes before the first one.
    Bytes sps, pps;
    for (const NalSpan& n : SplitNals(video_.parameterSets)) {
        size_t end = n.end;
        // A NAL unit never ends in a zero byte, so zeros here are padding before the next start
        // code and must not count in the sizes written below.
        while (end > n.begin && video_.parameterSets[end - 1] == 0)
            --end;
        (n.type == 7 ? sps : pps) = video_.parameterSets.substr(n.begin, end - n.begin);
    }
    ASSERT_GE(sps.size(), 4u);
    // Laid out as version 1, three SPS bytes (profile, compatibility, level), FF for four-byte
    // lengths, E1 for one SPS, its 16-bit size and bytes, then 01 for one PPS with its size and
    // bytes. That is 11 bytes plus both sets: sets of 22 and 6 bytes would give 39.
    const Bytes record = H("01") + sps.substr(1, 3) + H("FF E1") + char(sps.size() >> 8) + char(sps.size()) +
                         sps + H("01") + char(pps.size() >> 8) + char(pps.size()) + pps;
    mkv->SetVideoCodecData(reinterpret_cast<const uint8_t*>(record.data()), record.size());
    ASSERT_TRUE(mkv->CodecDataReady());
    ASSERT_TRUE(mkv->Start());
    LSoundSink sink(new LMuxerAudioSink(output, 44100, 2));
    Feed(output, sink.Get(), true);
    // The sink holds its own reference, so the output and its muxer outlive this call.
    ReleaseMuxerOutputRef(output);
    sink.Release(); // the last count: the encoder's end, then the file

    const std::string made = path;
    testfonts::KeepCopy(made, "export_mkv_h264_aac.mkv");
    // At error level ffmpeg prints only what went wrong, and ToolOutput folds standard error in,
    // so an empty string means the whole file decoded without complaint.
    EXPECT_EQ(ToolOutput({"ffmpeg", "-v", "error", "-i", made, "-f", "null", "-"}), "");
    EXPECT_EQ(ToolOutput({"ffprobe", "-v", "error", "-show_entries", "stream=codec_name,sample_rate,channels",
                          "-of", "csv=p=0", made}),
              "h264\naac,44100,2\n");
    // The whole three seconds of sound, give or take the encoder's frames.
    const std::string seconds = ToolOutput({"ffprobe", "-v", "error", "-select_streams", "a", "-show_entries",
                                            "packet=pts_time", "-of", "csv=p=0", made});
    // Takes the last line. The search starts before the closing newline: with 2.94 and 2.97 on two
    // lines, it finds the newline at 4 and reads from 5.
    const double last = std::stod(seconds.substr(seconds.rfind('\n', seconds.size() - 2) + 1));
    // This is the start time of the last packet. An AAC frame of 1024 samples lasts about 23 ms,
    // so the margin is some four frames.
    EXPECT_NEAR(last, 3.0, 0.1);
    const std::string info = ToolOutput({"mkvinfo", made});
    EXPECT_NE(info.find("Codec's private data: size 2\n"), std::string::npos) << info;
    EXPECT_NE(info.find("Codec's private data: size " + std::to_string(record.size()) + " (H.264"),
              std::string::npos)
        << info;
}

TEST_F(ExportThroughTheSink, AviWithOurMp3DecodesCleanly)
{
    const std::string path = dir_ + "/export.avi";
    LMediaMuxerOutput* output = new LMediaMuxerOutput;
    ASSERT_TRUE(output->file.Open(path.c_str()));
    auto* avi = new LAviMuxer(&output->file);
    output->muxer.reset(avi);
    output->muxerKind = 0;
    ASSERT_TRUE(SetUpAviVideo(avi, 160, 120, 0, 25.0));
    output->videoIndex = 0;
    MP3EncoderSettings mp3;
    mp3.constantBitRate = 1;
    mp3.cbrBitRate = 192;
    mp3.highQuality = 1;
    mp3.channelMode = 1;
    auto* lame = new LLameEncoderQueue(mp3, 44100, 2);
    ASSERT_FALSE(lame->Failed());
    output->audioEncoder.reset(lame);
    // Uses the rate the encoder reports, here and for the sink, so that the header, the tone and
    // the encoded sound agree. Video was set up first, so sound becomes stream 1.
    output->audioIndex = SetUpAviMp3Audio(avi, lame->Rate(), 2, 192);
    ASSERT_EQ(output->audioIndex, 1);
    ASSERT_TRUE(avi->Start());
    LSoundSink sink(new LMuxerAudioSink(output, int32_t(lame->Rate()), 2));
    // AVI gets the pictures with their start codes. The parameter sets travel inside those units,
    // so no configuration record is passed beforehand.
    Feed(output, sink.Get(), false);
    ReleaseMuxerOutputRef(output);
    sink.Release();

    const std::string made = path;
    testfonts::KeepCopy(made, "export_avi_h264_mp3.avi");
    EXPECT_EQ(ToolOutput({"ffmpeg", "-v", "error", "-i", made, "-f", "null", "-"}), "");
    EXPECT_EQ(ToolOutput({"ffprobe", "-v", "error", "-show_entries", "stream=codec_name,sample_rate,channels",
                          "-of", "csv=p=0", made}),
              "h264\nmp3,44100,2\n");
    // Decoded, the sound lasts its three seconds and the encoder's padding.
    const std::string out = dir_ + "/sound.wav";
    // A decoded WAV gives a length that comes from the samples themselves and not from the AVI's
    // headers.
    ASSERT_TRUE(RunTool({"ffmpeg", "-v", "error", "-y", "-i", made, "-map", "0:a", out}));
    const double seconds = std::stod(
        ToolOutput({"ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", out}));
    EXPECT_GE(seconds, 3.0);
    // Four MP3 frames of 1152 samples are 4608 / 44100, about 0.104 s.
    EXPECT_LE(seconds, 3.0 + 4 * 1152 / 44100.0);
}

} // namespace

// The WMV road through the codec component: what the output takes from the
// settings, the video stream's rate control, size and time base, the audio
// blocks, the file ffprobe reads back, and the release rules.

#include "video/encode/ffmpeg_output.h"

#include "image/codecs/codec_fixtures_helper.h"
#include "pinned_fonts.h"

#include "platform/media/audio_decoder.h"
#include "video/pipeline/solid_color_frame_source.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Gives the tests a scratch folder of their own and builders for settings, formats and frames. The
// exporting tests share one order: open the format, add the streams, write the header, feed frames
// and samples, then let go. The output is shared by reference between the test, the writer and the
// sink, so the file is complete only when the last of them releases it; checks on the finished
// file must come after that.
class FfmpegOutputTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp overwrites the six X characters in place, so the pattern has to be a writable
        // array and not a pointer to a literal.
        char pattern[] = "/tmp/ffout-XXXXXX";
        // A fatal failure here makes gtest skip the test body, so no test runs without its folder.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override
    {
        // The error_code overload keeps a failed clean-up from throwing out of TearDown.
        // remove_all deletes a symbolic link itself and not what it points to, which matters for
        // the tests that plant links.
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }

    // The rate is in thousands of bits a second: the default 4096 turns into 4,096,000 in the rate
    // control. Tests that only count packets or codecs pass 512.
    static VideoExportSettings Wmv(uint32_t kbps = 4096)
    {
        VideoExportSettings s;
        s.containerType = kContainerAsf;
        s.wmv.videoBitRate = kbps;
        s.wmv.audioBitRate = 128;
        return s;
    }

    static VideoFrameFormat Frames(int32_t pixelFormat, int32_t width, int32_t height, double fps)
    {
        VideoFrameFormat f;
        f.image = LImageFormat::Make(pixelFormat, width, height);
        f.frameRate = fps;
        return f;
    }

    // Fills a frame with a diagonal luma ramp that moves by 3 for each index, so successive
    // pictures differ: pixel (10, 5) of frame 2 gets 10 + 5 + 6 = 21. The ASSERT inside returns
    // from this helper only; the calling test goes on to its WriteFrame.
    static void Grey(LFrameRecord* frame, const LImageFormat& format, int index, int64_t t)
    {
        ASSERT_TRUE(frame->image.Create(format));
        uint8_t* planes[4] = {};
        frame->image.GetPlanes(planes);
        // Rows are addressed through the stride and not the width, since a row may be longer in
        // memory than the picture is wide.
        for (int32_t y = 0; y < format.height; y++)
            for (int32_t x = 0; x < format.width; x++)
                planes[0][uint64_t(y) * frame->image.strides[0] + uint64_t(x)] = uint8_t((x + y + index * 3) & 0xFF);
        for (int p = 1; p < 3 && planes[p]; p++)
            std::memset(planes[p], 128, frame->image.strides[p] * uint64_t((format.height + 1) / 2));
        // Milliseconds; the output turns them into ticks of its time base.
        frame->timeMs = t;
    }

    // The scratch folder, without a trailing slash: tests append "/name" to it.
    std::string dir_;
};

// Reads the parameters the constructor derives from the settings. No stream is added, so these
// outputs can live on the stack; those handed to a writer are made with new and given up through
// ReleaseFfmpegOutput.
TEST_F(FfmpegOutputTest, ParametersFromTheSettings)
{
    LFfmpegOutput wmv(Wmv());
    ASSERT_TRUE(wmv.IsConfigured());
    EXPECT_EQ(wmv.Params().videoCodec, uint32_t(kVideoCodecWmv2));
    EXPECT_EQ(wmv.Params().audioCodec, uint32_t(kAudioCodecWmaV2));
    EXPECT_EQ(wmv.Params().sampleRate, 48000u);
    EXPECT_EQ(wmv.Params().forcedChannels, 2);
    EXPECT_EQ(wmv.Params().videoBitRate, 4096u);

    // AVI: codec choice 0, 1, 2 -> MPEG-4, HuffYUV, H.264; beyond -> MPEG-4; MP3 sound.
    const uint32_t aviCodecs[] = {kVideoCodecMpeg4, kVideoCodecHuffYuv, kVideoCodecH264, kVideoCodecMpeg4};
    // Choice 3 lies past the three listed codecs and has to fall back to MPEG-4. The automatic bit
    // rate flag in the mpeg4 block is expected to switch on quality mode for the other choices
    // too.
    for (uint32_t choice = 0; choice < 4; choice++) {
        VideoExportSettings s;
        s.containerType = kContainerAvi;
        s.avi.codecChoice = choice;
        s.avi.mpeg4.automaticBitRate = 1;
        s.avi.mpeg4.qualityLevel = 2;
        LFfmpegOutput avi(s);
        ASSERT_TRUE(avi.IsConfigured());
        EXPECT_EQ(avi.Params().videoCodec, aviCodecs[choice]) << choice;
        EXPECT_EQ(avi.Params().audioCodec, uint32_t(kAudioCodecMp3));
        EXPECT_EQ(avi.Params().qualityMode, 1u);
    }
    // MPEG-4 quality level 2 is quantiser 8: global quality 8 x 118.
    VideoExportSettings q;
    q.containerType = kContainerAvi;
    q.avi.mpeg4.automaticBitRate = 1;
    q.avi.mpeg4.qualityLevel = 2;
    // The temporary output lives until the end of the full expression, so its Params() can still
    // be read while the rate control is computed.
    EXPECT_EQ(ComputeFfmpegRateControl(LFfmpegOutput(q).Params(), 25).globalQuality, 944);

    // The general block's sound: codecs without a quality value take the level's bit rate.
    const uint32_t rates[] = {64, 128, 160, 192, 320, 192};
    // Levels 0 to 4 have a rate each; level 5 is out of range and gets 192, the same as level 3.
    for (uint32_t level = 0; level < 6; level++) {
        VideoExportSettings s;
        s.containerType = kContainerMatroska;
        s.general.videoCodec = kVideoCodecVp8;
        s.general.audioCodec = kAudioCodecMp2;
        s.general.audio.automaticBitRate = 1;
        s.general.audio.qualityLevel = level;
        s.general.channelLimit = 1;
        LFfmpegOutput general(s);
        EXPECT_EQ(general.Params().audioBitRate, rates[level]) << level;
        // All bits set marks that no quality value applies, so the bit rate above is the one in
        // force.
        EXPECT_EQ(general.Params().audioQuality, 0xFFFFFFFFu);
        EXPECT_EQ(general.Params().channelLimit, 1);
    }

    // An AVI with an external compressor is not configured: OpenFormat fails at once.
    VideoExportSettings external;
    external.containerType = kContainerAvi;
    external.avi.externalCompressor = 1;
    LFfmpegOutput none(external);
    EXPECT_FALSE(none.IsConfigured());
    EXPECT_FALSE(none.OpenFormat((dir_ + "/x.avi").c_str()));
}

// Checks the three calculations on their own, with no file or encoder, so that a wrong number
// shows up here before it shows up as an odd export.
TEST_F(FfmpegOutputTest, RateControlPictureSizeAndTimeBase)
{
    LFfmpegEncodingParams p;
    // With no maximum set, 4096 gives a peak of twice the rate, 8,192,000, and the same tolerance.
    // The buffer is 0.7 of the rate, 4,096,000 x 0.7 = 2,867,200, and starts three quarters full:
    // 2,150,400.
    p.videoBitRate = 4096;
    const LFfmpegRateControl r = ComputeFfmpegRateControl(p, 30);
    EXPECT_EQ(r.bitRate, 4096000);
    EXPECT_EQ(r.maxRate, 8192000);
    EXPECT_EQ(r.bufferSize, 2867200);
    EXPECT_EQ(r.initialOccupancy, 2150400);
    EXPECT_EQ(r.tolerance, 8192000);
    // A tiny rate at a low frame rate: the buffer holds at least one frame.
    p.videoBitRate = 10;
    p.maxVideoBitRate = 10;
    // 0.7 of 10,000 bits would be 7,000, but at 1 frame a second one frame takes 10,000 bits, so
    // the buffer is raised to that.
    EXPECT_EQ(ComputeFfmpegRateControl(p, 1).bufferSize, 10000);

    // The rounding depends on container and codec. WMV needs an even width only (641 to 642, while
    // 481 stays); H.264 needs both even. Pixel aspect 4:3 widens 640 to 853.3: MPEG-4 keeps 853,
    // H.264 goes on to 854. Aspect 3:4 leaves the width and raises the height, 480 x 4 / 3 = 640.
    // A zero in the aspect means no stretch.
    const struct
    {
        const char* format;
        uint32_t codec;
        int32_t width, height, num, den;
        int32_t outWidth, outHeight;
    } sizes[] = {
        {"asf", kVideoCodecWmv2, 641, 481, 1, 1, 642, 481},
        {"mp4", kVideoCodecH264, 1919, 1081, 1, 1, 1920, 1082},
        {"avi", kVideoCodecH264, 640, 480, 4, 3, 854, 480},
        {"avi", kVideoCodecMpeg4, 640, 480, 4, 3, 853, 480},
        {"flv", kVideoCodecMpeg4, 640, 480, 3, 4, 640, 640},
        {"avi", kVideoCodecMpeg4, 640, 480, 0, 3, 640, 480},
        {"asf", kVideoCodecWmv2, 640, 480, 4, 3, 640, 480}, // keeps its aspect, not stretched
    };
    for (const auto& row : sizes) {
        LImageFormat f = LImageFormat::Make(kPixelFormatI420, row.width, row.height);
        f.aspectNumerator = row.num;
        f.aspectDenominator = row.den;
        ComputeFfmpegPictureSize(row.format, row.codec, &f);
        EXPECT_EQ(f.width, row.outWidth) << row.format << " " << row.width;
        EXPECT_EQ(f.height, row.outHeight) << row.format << " " << row.width;
    }

    // Rates listed as MPEG-1 and 2 list them: rising, then lower ones the walk never reaches.
    const std::vector<std::pair<int, int>> listed = {{24000, 1001}, {24, 1}, {25, 1}, {30000, 1001}, {30, 1},
                                                     {50, 1},       {60000, 1001}, {60, 1}, {15, 1}, {5, 1}};
    // The time base is the frame rate turned over. Without a list 29.97 becomes 100/2997; with one
    // it snaps to the listed 30000/1001. A rate of 100 stops at the last rising entry, 60. Both 12
    // and 15 get the first entry, 24000/1001, even though 15 stands at the end of the list.
    const struct
    {
        double fps;
        bool useList;
        int num, den;
    } bases[] = {
        {30, false, 1, 30},   {29.97, false, 100, 2997}, {29.97, true, 1001, 30000}, {25, true, 1, 25},
        {100, true, 1, 60},   {12, true, 1001, 24000},   {15, true, 1001, 24000},
    };
    // An empty list stands for a codec that does not restrict its frame rates.
    for (const auto& row : bases) {
        int num = 0, den = 0;
        ComputeFfmpegTimeBase(row.fps, row.useList ? listed : std::vector<std::pair<int, int>>{}, &num, &den);
        EXPECT_EQ(num, row.num) << row.fps << " " << row.useList;
        EXPECT_EQ(den, row.den) << row.fps << " " << row.useList;
    }
}

TEST_F(FfmpegOutputTest, WmvFileOfAnOddPictureWithItsSound)
{
    const std::string path = dir_ + "/wmv_641x481.wmv";
    LFfmpegOutput* output = new LFfmpegOutput(Wmv());
    ASSERT_TRUE(output->OpenFormat(path.c_str()));
    EXPECT_STREQ(output->FormatName(), "asf");
    FrameWriterHolder writer;
    AddVideoStream(&writer, output, Frames(kPixelFormatBGRA32, 641, 481, 30.0));
    ASSERT_TRUE(writer);
    ASSERT_FALSE(writer->IsFailed());
    // The pipeline is asked for 4:2:0 frames of the coded size.
    const VideoFrameFormat& wanted = writer->Format();
    // One column wider than the source, because WMV takes even widths; the odd height is kept.
    // Whoever feeds the writer must deliver this size and not the source's.
    EXPECT_EQ(wanted.image.width, 642);
    EXPECT_EQ(wanted.image.height, 481);
    EXPECT_EQ(wanted.image.pixelFormat, kPixelFormatI420);
    EXPECT_EQ(output->TimeBaseNum(), 1);
    EXPECT_EQ(output->TimeBaseDen(), 30);
    // The encoder holds the rate control the settings gave.
    EXPECT_EQ(output->EncoderOption("maxrate"), 8192000);
    EXPECT_EQ(output->EncoderOption("bufsize"), 2867200);
    EXPECT_EQ(output->EncoderOption("rc_init_occupancy"), 2150400);
    // The distance between key frames, in frames: 0.4 seconds at 30 frames a second.
    EXPECT_EQ(output->EncoderOption("g"), 12);

    // A mono 44,100 Hz source: the file still gets 48,000 Hz stereo.
    ASSERT_TRUE(output->AddAudioStream(44100, 1));
    EXPECT_EQ(output->AudioRate(), 48000u);
    EXPECT_EQ(output->AudioChannels(), 2);
    // The container header describes the streams, so both have to be added before it is written.
    ASSERT_TRUE(output->WriteHeader());
    // The sink is built with the output's rate and channel count, not the source's 44,100 Hz mono:
    // samples written to it must already be 48,000 Hz stereo.
    LSoundSink sink(new LFfmpegAudioSink(output, int32_t(output->AudioRate()), output->AudioChannels()));
    ReleaseFfmpegOutput(&output); // the writer and the sink hold it now
    EXPECT_EQ(output, nullptr);

    // The first frame comes at 500 ms: it is written at 0 as well.
    const int frames = 15;
    for (int i = 0; i < frames; i++) {
        LFrameRecord frame;
        // Integer division gives 500, 533, 566, 600. At 30 ticks a second 533 ms is tick 15.99,
        // which has to round to 16; cut off, it would fall on tick 15 again and the frame would be
        // lost from the packet count below.
        Grey(&frame, wanted.image, i, 500 + i * 1000 / 30);
        ASSERT_TRUE(writer->WriteFrame(&frame)) << i;
    }
    // One second of interleaved stereo. Dividing the index by two gives the left and right sample
    // of a pair the same phase.
    std::vector<float> tone(size_t(48000) * 2);
    for (size_t i = 0; i < tone.size(); i++)
        tone[i] = float(0.3 * std::sin(2 * M_PI * 440.0 * double(i / 2) / 48000));
    // The count is in frames, one sample for each channel, so 96,000 floats are passed as 48,000.
    sink->Write(tone.data(), 48000);
    EXPECT_EQ(sink->GetFramesWritten(), 48000);
    // The sink holds a reference to the output too. Dropping it first makes the writer's release
    // the last one.
    sink = LSoundSink();
    writer.Release(); // the last release completes the file
    // Only the finished file is left, under its own name.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 1);

    const std::string made = path;
    testfonts::KeepCopy(made, "wmv_641x481.wmv");
    // csv=p=0 leaves out the section name, so the text is just the values. ffprobe prints them in
    // its own field order, whatever order they are asked for in.
    EXPECT_EQ(RunToolCapture({"ffprobe", "-v", "error", "-select_streams", "v", "-show_entries",
                              "stream=codec_name,width,height", "-of", "csv=p=0", made})
                  .out,
              "wmv2,642,481\n");
    EXPECT_EQ(RunToolCapture({"ffprobe", "-v", "error", "-select_streams", "a", "-show_entries",
                              "stream=codec_name,sample_rate,channels", "-of", "csv=p=0", made})
                  .out,
              "wmav2,48000,2\n");
    // Packets are counted by reading the file through: 15 frames sent plus the repeat of the first
    // at time 0 make 16.
    EXPECT_EQ(RunToolCapture({"ffprobe", "-v", "error", "-select_streams", "v", "-count_packets", "-show_entries",
                              "stream=nb_read_packets", "-of", "csv=p=0", made})
                  .out,
              std::to_string(frames + 1) + "\n");
    // Decodes the whole file and expects silence; 2>&1 brings the error messages into the captured
    // text. The path goes in as $0, so the shell does not parse it as part of the command.
    EXPECT_EQ(RunToolCapture({"sh", "-c", "ffmpeg -v error -i \"$0\" -f null - 2>&1", made}).out, "");
}

// The encoder takes whole blocks only, so WriteAudio has to keep a remainder from call to call and
// pad it when the output is released.
TEST_F(FfmpegOutputTest, AudioBlocksCarryWhatDoesNotFillOne)
{
    // MP2 takes 1,152 frames a call: stereo blocks of 2,304 samples.
    VideoExportSettings s;
    s.containerType = kContainerMatroska;
    s.general.audioCodec = kAudioCodecMp2;
    s.general.audio.bitRate = 192;
    // Leaves the stereo source in stereo, on which the block size of 2,304 samples rests.
    s.general.keepSourceChannels = 1;
    LFfmpegOutput* output = new LFfmpegOutput(s);
    ASSERT_TRUE(output->OpenFormat((dir_ + "/sound.mkv").c_str()));
    ASSERT_TRUE(output->AddAudioStream(44100, 2));
    ASSERT_TRUE(output->WriteHeader());
    ASSERT_EQ(output->SamplesPerBlock(), 2304);
    // 2,000 floats are 1,000 stereo frames. WriteAudio takes frames, whereas PendingSamples and
    // SamplesEncoded count single samples.
    const std::vector<float> thousand(2000, 0.25f);
    const struct
    {
        int64_t pending, encoded;
    } steps[] = {{2000, 0}, {1696, 2304}, {1392, 4608}, {1088, 6912}};
    // Each call adds 2,000 samples and takes out a block of 2,304 once one is full: 2,000 waits;
    // 4,000 leaves 1,696; 3,696 leaves 1,392; 3,392 leaves 1,088.
    for (const auto& step : steps) {
        output->WriteAudio(thousand.data(), 1000);
        EXPECT_EQ(output->PendingSamples(), step.pending);
        EXPECT_EQ(output->SamplesEncoded(), step.encoded);
    }
    // A large write encodes every whole block at once.
    const std::vector<float> big(2304 * 3, 0.0f);
    output->WriteAudio(big.data(), 2304 * 3 / 2);
    // The 6,912 new samples are exactly three blocks, so the remainder is again 1,088 although its
    // samples are now the newest ones.
    EXPECT_EQ(output->PendingSamples(), 1088);
    EXPECT_EQ(output->SamplesEncoded(), 6912 + 3 * 2304);
    // The 1,088 samples still pending, 544 frames, are padded to a full block here. All 7,456
    // frames then take seven calls of 1,152.
    ReleaseFfmpegOutput(&output);
    // The padded last block is in the file: 4,000 + 3,456 frames, in whole calls.
    EXPECT_EQ(RunToolCapture({"ffprobe", "-v", "error", "-select_streams", "a", "-show_entries",
                              "stream=codec_name,channels", "-of", "csv=p=0", dir_ + "/sound.mkv"})
                  .out,
              "mp2,2\n");

    // A sink without an output drops the samples without counting them.
    LFfmpegAudioSink orphan(static_cast<LFfmpegAudioTarget*>(nullptr), 44100, 1);
    // The count stays at zero, so a caller can tell from it that nothing was taken.
    orphan.Write(thousand.data(), 100);
    EXPECT_EQ(orphan.GetFramesWritten(), 0);
}

// The name the temporary file once had is known in advance: a link planted
// there in a shared folder must not be followed.
TEST_F(FfmpegOutputTest, ALinkPlantedAtTheOldTemporaryNameIsNotFollowed)
{
    const std::string outside = dir_ + "/outside/precious.bin";
    std::filesystem::create_directory(dir_ + "/outside");
    // Known content of a fixed length, so that both truncating the file and writing into it show
    // up in the comparison at the end.
    const std::string before(4096, '\x5a');
    {
        // The inner block closes the stream, so the bytes are in the file before the export
        // begins.
        std::ofstream out(outside, std::ios::binary);
        out << before;
    }
    std::filesystem::create_directory(dir_ + "/shared");
    const std::string path = dir_ + "/shared/planted.wmv";
    // The output runs in this same process, so getpid() gives the number the old name would have
    // carried.
    const std::string planted = dir_ + "/shared/.planted.wmv.part" + std::to_string(getpid()) + ".wmv";
    ASSERT_EQ(symlink(outside.c_str(), planted.c_str()), 0);

    LFfmpegOutput* output = new LFfmpegOutput(Wmv());
    ASSERT_TRUE(output->OpenFormat(path.c_str()));
    FrameWriterHolder writer;
    AddVideoStream(&writer, output, Frames(kPixelFormatBGRA32, 64, 48, 25.0));
    ASSERT_TRUE(writer);
    ASSERT_TRUE(output->AddAudioStream(48000, 2));
    ASSERT_TRUE(output->WriteHeader());
    LSoundSink sink(new LFfmpegAudioSink(output, int32_t(output->AudioRate()), output->AudioChannels()));
    ReleaseFfmpegOutput(&output);
    const VideoFrameFormat& wanted = writer->Format();
    for (int i = 0; i < 5; i++) {
        LFrameRecord frame;
        // Steps of 40 ms are exactly one tick each at 25 frames a second, so no frame is left out
        // or repeated.
        Grey(&frame, wanted.image, i, i * 40);
        ASSERT_TRUE(writer->WriteFrame(&frame)) << i;
    }
    std::vector<float> silence(size_t(4800) * 2, 0.0f);
    sink->Write(silence.data(), 4800);
    sink = LSoundSink();
    writer.Release();

    std::ifstream in(outside, std::ios::binary);
    const std::string after((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(after, before) << "the file the planted link names was written";
    // The link is still in place: the export neither replaced it nor removed it as a leftover of
    // its own.
    EXPECT_TRUE(std::filesystem::is_symlink(planted));
    // The export itself must also have worked under its proper name, not merely have left the
    // other file alone.
    EXPECT_EQ(RunToolCapture({"ffprobe", "-v", "error", "-select_streams", "v", "-show_entries",
                              "stream=codec_name", "-of", "csv=p=0", path})
                  .out,
              "wmv2\n");
}

// FFmpeg writes through the descriptor the temporary was made with: a link
// put at that name once it exists (in a shared folder, anyone may) is never
// opened, and the export that lost its name fails without touching the file
// the link names or the target.
TEST_F(FfmpegOutputTest, ALinkPutAtTheTemporaryNameAfterItWasMadeIsNotFollowed)
{
    const std::string outside = dir_ + "/outside/precious.bin";
    std::filesystem::create_directory(dir_ + "/outside");
    const std::string before(4096, '\x5a');
    {
        std::ofstream out(outside, std::ios::binary);
        out << before;
    }
    // Sets the mode outright, so the umask of the test run does not decide it and the later check
    // has a fixed value to compare with.
    chmod(outside.c_str(), 0640);
    std::filesystem::create_directory(dir_ + "/shared");
    const std::string path = dir_ + "/shared/swapped.wmv";

    LFfmpegOutput* output = new LFfmpegOutput(Wmv());
    ASSERT_TRUE(output->OpenFormat(path.c_str()));
    // OpenFormat has already made the temporary file. Its name is found by listing the folder,
    // where it must be the only entry, since the target does not exist until the export completes.
    std::vector<std::string> hidden;
    for (const auto& entry : std::filesystem::directory_iterator(dir_ + "/shared"))
        hidden.push_back(entry.path().string());
    ASSERT_EQ(hidden.size(), 1u);
    ASSERT_EQ(std::filesystem::path(hidden[0]).filename().string()[0], '.');
    // Unlinking takes away the name only. The output still holds the open file, while the name now
    // leads to the link.
    ASSERT_EQ(unlink(hidden[0].c_str()), 0);
    ASSERT_EQ(symlink(outside.c_str(), hidden[0].c_str()), 0);

    FrameWriterHolder writer;
    AddVideoStream(&writer, output, Frames(kPixelFormatBGRA32, 64, 48, 25.0));
    ASSERT_TRUE(writer);
    ASSERT_TRUE(output->WriteHeader());
    // Taken before the release, which sets the pointer to null. The shared result outlives the
    // output and is where the outcome can be read after the writer has gone.
    const std::shared_ptr<LMuxerOutputResult> result = output->Result();
    ReleaseFfmpegOutput(&output);
    const VideoFrameFormat& wanted = writer->Format();
    for (int i = 0; i < 5; i++) {
        LFrameRecord frame;
        Grey(&frame, wanted.image, i, i * 40);
        // Frames are still accepted, because the file without a name can be written as before. The
        // loss is noticed only when the file is completed.
        ASSERT_TRUE(writer->WriteFrame(&frame)) << i;
    }
    writer.Release();

    std::ifstream in(outside, std::ios::binary);
    const std::string after((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(after == before) << "the file the link names was written (" << after.size() << " bytes)";
    struct stat st{};
    ASSERT_EQ(stat(outside.c_str(), &st), 0);
    // The mode is compared as well as the content, so a change of permissions made through the
    // link would also be caught.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_FALSE(result->completed);
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_TRUE(std::filesystem::is_symlink(hidden[0])) << "the link was moved";
}

// Covers the ways an export ends without a file: null handles, a release before the header, and
// streams that cannot be set up.
TEST_F(FfmpegOutputTest, ReleaseRulesAndFailedWriters)
{
    LFfmpegOutput* none = nullptr;
    ReleaseFfmpegOutput(&none); // a null handle is left alone
    ReleaseFfmpegOutput(nullptr);

    // Released before the header: no file, no trailer.
    const std::string path = dir_ + "/early.wmv";
    LFfmpegOutput* output = new LFfmpegOutput(Wmv());
    ASSERT_TRUE(output->OpenFormat(path.c_str()));
    EXPECT_FALSE(output->OpenFormat(path.c_str())); // once only
    FrameWriterHolder writer;
    AddVideoStream(&writer, output, Frames(kPixelFormatBGRA32, 64, 48, 25.0));
    // The refused second OpenFormat leaves the first one intact: a video stream can still be
    // added.
    ASSERT_FALSE(writer->IsFailed());
    writer.Release();
    ReleaseFfmpegOutput(&output);
    EXPECT_FALSE(std::filesystem::exists(path));
    // Stricter than the check above it: the hidden temporary file has to be gone as well.
    EXPECT_TRUE(std::filesystem::is_empty(dir_));

    // Set-up failures hand back a writer of status 2.
    const struct
    {
        const char* name;
        int32_t pixelFormat;
        bool open;
    } rows[] = {{"not opened", kPixelFormatBGRA32, false}, {"10-bit input", kPixelFormatRGB10A2, true}};
    // The first row adds a stream without an open container, the second offers a pixel format that
    // is not accepted.
    for (const auto& row : rows) {
        LFfmpegOutput* o = new LFfmpegOutput(Wmv());
        if (row.open)
            ASSERT_TRUE(o->OpenFormat((dir_ + "/f.wmv").c_str()));
        FrameWriterHolder failed;
        AddVideoStream(&failed, o, Frames(row.pixelFormat, 64, 48, 25.0));
        // The holder is filled even on failure, so callers have to look at the status and not at
        // whether they got a writer.
        ASSERT_TRUE(failed);
        EXPECT_EQ(failed->GetStatus(), kNodeCannotWork) << row.name;
        LFrameRecord frame;
        EXPECT_FALSE(failed->WriteFrame(&frame));
        ReleaseFfmpegOutput(&o);
    }
    FrameWriterHolder holder;
    MakeFailedFrameWriter(&holder, 9);
    // The status passed in comes back unchanged, and the holder has the only reference to the
    // writer.
    EXPECT_EQ(holder->GetStatus(), 9);
    EXPECT_EQ(holder->writerReferences.Get(), 1);
}

TEST_F(FfmpegOutputTest, OutputsCloseEveryCodecTheyOpen)
{
    // The counter covers the whole process, so the test compares with the value at its start and
    // does not expect zero.
    const int openBefore = platform::media::FFmpegOpenCodecCount();
    // Runs once released before the header and once as a full export, since the codecs have to be
    // closed on both ways out.
    for (bool header : {false, true}) {
        LFfmpegOutput* output = new LFfmpegOutput(Wmv(512));
        ASSERT_TRUE(output->OpenFormat((dir_ + "/count.wmv").c_str()));
        FrameWriterHolder writer;
        AddVideoStream(&writer, output, Frames(kPixelFormatBGRA32, 96, 64, 30.0));
        ASSERT_TRUE(output->AddAudioStream(22050, 1));
        // One encoder for the picture and one for the sound; both are open as soon as their
        // streams are added, before any header.
        EXPECT_EQ(platform::media::FFmpegOpenCodecCount(), openBefore + 2);
        if (header) {
            ASSERT_TRUE(output->WriteHeader());
            // Frames from the solid colour source, in the layout the writer asked for.
            LSolidColorFrameSource source(writer->Format().image, LSolidColor{0xFFFF, 0x8000, 0}, 200,
                                          1000.0 / 30, false, 0);
            LFrameRecord frame;
            int frames = 0;
            while (source.ReadFrame(nullptr, &frame, 0)) {
                ASSERT_TRUE(writer->WriteFrame(&frame));
                frames++;
            }
            // 200 ms at 33.3 ms a frame gives frames at 0, 33, 67, 100, 133 and 167 ms: six.
            EXPECT_EQ(frames, 6);
        }
        writer.Release();
        ReleaseFfmpegOutput(&output);
        EXPECT_EQ(platform::media::FFmpegOpenCodecCount(), openBefore) << header;
    }
    // Both passes use the same name. The file read here comes from the second, as a release before
    // the header leaves none.
    EXPECT_EQ(RunToolCapture({"ffprobe", "-v", "error", "-select_streams", "v", "-count_packets", "-show_entries",
                              "stream=nb_read_packets", "-of", "csv=p=0", dir_ + "/count.wmv"})
                  .out,
              "6\n");
}

// At 30 frames a second a tick lasts 33.3 ms. A frame that rounds to a tick already used is
// skipped, and WriteFrame still returns true so that the export goes on.
TEST_F(FfmpegOutputTest, FramesCloserThanOneTickAreLeftOutNotFailed)
{
    const std::string path = dir_ + "/close.wmv";
    LFfmpegOutput* output = new LFfmpegOutput(Wmv(512));
    ASSERT_TRUE(output->OpenFormat(path.c_str()));
    FrameWriterHolder writer;
    AddVideoStream(&writer, output, Frames(kPixelFormatI420, 96, 64, 30.0));
    ASSERT_TRUE(output->WriteHeader());
    ReleaseFfmpegOutput(&output);
    // 0, 10 (tick 0 again), 33, 40 (tick 1 again), 67.
    for (int64_t t : {0, 10, 33, 40, 67}) {
        LFrameRecord frame;
        Grey(&frame, writer->Format().image, int(t), t);
        EXPECT_TRUE(writer->WriteFrame(&frame)) << t;
    }
    // Five frames went in, but only ticks 0, 1 and 2 were new: 10 ms is tick 0.3 and 40 ms is tick
    // 1.2.
    writer.Release();
    EXPECT_EQ(RunToolCapture({"ffprobe", "-v", "error", "-select_streams", "v", "-count_packets", "-show_entries",
                              "stream=nb_read_packets", "-of", "csv=p=0", path})
                  .out,
              "3\n");
}

TEST_F(FfmpegOutputTest, AviH264IsStretchedToSquarePixelsAndTaggedH264)
{
    VideoExportSettings s;
    s.containerType = kContainerAvi;
    s.avi.codecChoice = 2;
    s.avi.mpeg4.automaticBitRate = 1;
    s.avi.mpeg4.qualityLevel = 2;
    const std::string path = dir_ + "/square.avi";
    LFfmpegOutput* output = new LFfmpegOutput(s);
    ASSERT_TRUE(output->OpenFormat(path.c_str()));
    EXPECT_STREQ(output->FormatName(), "avi");
    VideoFrameFormat in = Frames(kPixelFormatBGRA32, 640, 480, 25.0);
    // Pixels a third wider than high: 640 x 4 / 3 = 853.3, cut to 853 and made even for H.264,
    // hence 854 below.
    in.image.aspectNumerator = 4;
    in.image.aspectDenominator = 3;
    FrameWriterHolder writer;
    AddVideoStream(&writer, output, in);
    ASSERT_FALSE(writer->IsFailed());
    EXPECT_EQ(writer->Format().image.width, 854);
    EXPECT_EQ(writer->Format().image.height, 480);
    // The stretch is now in the width, so the aspect goes back to square; left at 4:3, players
    // would widen the picture a second time.
    EXPECT_EQ(writer->Format().image.aspectNumerator, 1);
    // Quality mode: the codec's quality value for level 2 times 118.
    EXPECT_EQ(output->EncoderOption("global_quality"), int64_t(GetCodecQualityValue(kVideoCodecH264, 2)) * 118);
    ASSERT_TRUE(output->WriteHeader());
    ReleaseFfmpegOutput(&output);
    for (int i = 0; i < 5; i++) {
        LFrameRecord frame;
        Grey(&frame, writer->Format().image, i, i * 40);
        ASSERT_TRUE(writer->WriteFrame(&frame));
    }
    writer.Release();
    // The tag is the four-character code by which AVI players choose a decoder, so it is checked
    // next to the codec name.
    EXPECT_EQ(RunToolCapture({"ffprobe", "-v", "error", "-select_streams", "v", "-show_entries",
                              "stream=codec_name,codec_tag_string,width,height", "-of", "csv=p=0", path})
                  .out,
              "h264,H264,854,480\n");
}

} // namespace

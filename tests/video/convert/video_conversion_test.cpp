// The conversion loop with real sound: a WAV made by sox read through our
// WAV reader into a float WAV sink, pictures from the still-picture source
// or a scripted one into a recording frame writer, and a lossless copy of
// packets whose stamps are rescaled.

#include "video/convert/video_conversion.h"

#include "audio/io/wave/wave_file.h"
#include "audio/io/wave/wave_sink.h"
#include "core/threads/task_context.h"
#include "run_tool.h"
#include "video/pipeline/still_image_frame_source.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Drives RunVideoConversion from end to end and compares what reaches the far side with what was
// put in. A job gets either a frame source and a frame writer, with sound and its sink if wanted,
// or a packet source and a container; the run moves data from one to the other and reports to a
// task. The scripted writer, container and task keep what they receive in public vectors that are
// read after the run. Raw pointers to a writer or sink stay usable only while a holder still owns
// the object.
class ToolFolder
{
public:
    ToolFolder()
    {
        // mkdtemp writes the chosen name over the six X, so this has to be a writable array and
        // not a pointer to a literal.
        char name[] = "/tmp/klangor-video-XXXXXX";
        path_ = mkdtemp(name) ? name : "";
    }
    // Declared first in a test, the folder is destroyed last, after the job and sinks that write
    // into it.
    ~ToolFolder() { std::filesystem::remove_all(path_); }
    std::string File(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// The file's samples as sox decodes them, as raw 32-bit float bytes.
std::string SoxSamples(const ToolFolder& dir, const std::string& path)
{
    const std::string raw = dir.File("decoded.f32");
    // An ASSERT would not compile here: it returns void, and this function returns a string.
    EXPECT_TRUE(RunTool({"sox", path, "-t", "f32", raw}));
    std::ifstream in(raw, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class RecordingTask : public LNullTaskContext
{
public:
    // With cancelAfter_ = 20 the first 20 calls answer false and the 21st true. A negative value
    // stops at the first half of the condition, so calls_ is not even counted.
    bool IsCancelled() override { return cancelAfter_ >= 0 && ++calls_ > cancelAfter_; }
    void SetStatusText(const char* text, int line) override
    {
        (line == 0 ? titles : positions).push_back(text);
    }
    void SetProgress(double f) override { fractions.push_back(f); }
    void BeginIndeterminateProgress() override { indeterminate++; }
    void EndIndeterminateProgress() override { indeterminate--; }

    std::vector<std::string> titles, positions;
    std::vector<double> fractions;
    // Begin adds one and End takes one away, so 0 after a run means that the calls balanced.
    int indeterminate = 0;
    int cancelAfter_ = -1;
    int calls_ = 0;
};

class RecordingWriter : public LFrameWriter
{
public:
    explicit RecordingWriter(int32_t pixelFormat = kPixelFormatBGRA32)
    {
        // The run converts frames to the format named here before it calls WriteFrame, so a test
        // picks the conversion by picking the writer's format.
        format_.image.pixelFormat = pixelFormat;
    }
    bool WriteFrame(const LFrameRecord* frame) override
    {
        // failAt counts the frames already accepted: with 1, the first frame is stored and the
        // second refused. The status is set before returning, because the run reads it to tell
        // code 8 from other failures.
        if (failAt >= 0 && int(stamps.size()) == failAt) {
            SetStatus(uint8_t(error));
            return false;
        }
        stamps.push_back(frame->timeMs);
        formats.push_back(frame->image.format.pixelFormat);
        // A byte lies between 0 and 255, so -1 can only mean a frame without pixels.
        firstPixel.push_back(frame->image.Pixels() ? frame->image.Pixels()[0] : -1);
        return true;
    }
    uint64_t QueryWriter() override { return stamps.size(); }

    std::vector<int64_t> stamps;
    std::vector<int32_t> formats;
    std::vector<int> firstPixel;
    int failAt = -1;
    int error = 0;
};

// Frames at the given stamps, then the end.
class ScriptedFrames : public LFrameSource
{
public:
    ScriptedFrames(std::vector<int64_t> stamps, int64_t duration) : stamps_(std::move(stamps))
    {
        // The length is given apart from the stamps. Passing 0 makes a source that has frames but
        // no known duration.
        timeExtent_ = duration;
    }
    bool ReadFrame(LTaskContext*, LFrameRecord* frame, uint32_t) override
    {
        // False is how the end of the frames is told.
        if (next_ >= stamps_.size())
            return false;
        // One RGB24 pixel: bytes red, green, blue.
        if (!frame->image.Create(LImageFormat::Make(kPixelFormatRGB24, 1, 1)))
            return false;
        // Three different values, so that an exchange of red and blue shows in the first byte.
        const uint8_t rgb[3] = {10, 20, 30};
        std::copy(rgb, rgb + 3, frame->image.GetPixels());
        frame->timeMs = stamps_[next_++];
        return true;
    }
    bool Seek(int64_t) override { return false; }

private:
    std::vector<int64_t> stamps_;
    size_t next_ = 0;
};

// A 4 x 2 BGRA32 picture of bytes 0x40.
const LImageBuffer& Picture()
{
    // Built on the first call and not deleted, so the reference stays good in each test that uses
    // it.
    static LImageBuffer* const p = [] {
        auto* image = new LImageBuffer;
        if (image->Create(LImageFormat::Make(kPixelFormatBGRA32, 4, 2)))
            std::fill(image->GetPixels(), image->GetPixels() + image->GetByteSize(), uint8_t(0x40));
        return image;
    }();
    return *p;
}

// A float WAV of a stereo tone made by sox, and our stream over it.
LSoundSource Tone(const ToolFolder& dir, double seconds, std::string* path)
{
    *path = dir.File("tone" + std::to_string(int(seconds * 1000)) + ".wav");
    // The channels carry different tones, so swapped or mixed channels would change the samples.
    // Being 32-bit float from the start, the sound can be compared byte for byte after the copy.
    EXPECT_TRUE(RunTool({"sox", "-n", "-r", "44100", "-c", "2", "-e", "floating-point", "-b", "32", *path,
                         "synth", std::to_string(seconds), "sine", "440", "sine", "661", "vol", "0.5"}));
    LSoundSource s;
    OpenWaveFile(s, path->c_str());
    EXPECT_EQ(s->GetStatus(), kStreamOk);
    return s;
}

TEST(VideoConversion, StillPictureForTenSecondsWritesEveryFrameAndAllTheSound)
{
    ToolFolder dir;
    std::string tonePath;
    LVideoConversionJob job;
    // 10,000 ms at 30 frames a second make 300 frames, the last at 9967 ms.
    job.frames = LFrameSourceRef(new LStillImageFrameSource(Picture(), 10000, 30.0));
    auto* writer = new RecordingWriter(kPixelFormatRGB24); // every frame converted on the way
    job.encoder = FrameWriterHolder(writer);
    job.sound = Tone(dir, 10.0, &tonePath);
    const std::string outPath = dir.File("out.wav");
    job.audioSink = LSoundSink(new LWaveFloatSink(outPath.c_str(), 44100, 2));
    RecordingTask task;
    ASSERT_EQ(RunVideoConversion(&task, job, nullptr, 0), kConversionDone);

    ASSERT_EQ(writer->stamps.size(), 300u);
    // Each stamp is rounded from the frame's index and not summed from a rounded step: frame 2 is
    // at 66.67, so 67, and frame 299 at 9967, where adding up 33 ms would give 9867.
    for (size_t i = 0; i < 300; i++)
        ASSERT_EQ(writer->stamps[i], std::llround(double(i) * 1000.0 / 30.0)) << i;
    EXPECT_EQ(std::vector<int64_t>(writer->stamps.begin(), writer->stamps.begin() + 4),
              (std::vector<int64_t>{0, 33, 67, 100}));
    EXPECT_EQ(writer->formats.front(), kPixelFormatRGB24);
    EXPECT_EQ(job.result, 300);
    EXPECT_FALSE(job.nonAdvancingFrame || job.encoderFailed);
    // The sink was released: its file is final and holds the whole tone.
    const std::string written = SoxSamples(dir, outPath), tone = SoxSamples(dir, tonePath);
    // 441,000 frames of two channels of four bytes: 3,528,000 bytes.
    EXPECT_EQ(written.size(), 441000u * 2 * 4);
    // Comparing inside EXPECT_TRUE keeps megabytes of samples out of a failure message.
    EXPECT_TRUE(written == tone);
    EXPECT_EQ(task.titles.front(), "Converting video file...");
    EXPECT_EQ(task.positions.front(), "Video position: 00:00:00.000");
    EXPECT_EQ(task.fractions.back(), 1.0);
    EXPECT_EQ(task.indeterminate, 0);
}

TEST(VideoConversion, PositionText)
{
    RecordingTask task;
    // 3,723,004 ms is 3,600,000 + 2 x 60,000 + 3,004, hence 01:02:03.004.
    EXPECT_EQ(ShowVideoPosition(&task, 3723004, 0, 0), 0.0);
    EXPECT_EQ(task.positions.back(), "Video position: 01:02:03.004");
    // Without a duration the text is still set, but no fraction is reported.
    EXPECT_TRUE(task.fractions.empty());
    EXPECT_EQ(ShowVideoPosition(&task, 500, 1000, 0), 0.5);
    // The fraction is held at 1.0 past the end, while the text goes on showing the real position.
    EXPECT_EQ(ShowVideoPosition(&task, 2000, 1000, 0), 1.0);
    EXPECT_EQ(task.positions.back(), "Video position: 00:00:02.000");
    EXPECT_EQ(task.fractions, (std::vector<double>{0.5, 1.0}));
}

TEST(VideoConversion, StopFlagDrainsSoundOnlyToTheVideosEnd)
{
    for (bool stop : {true, false}) {
        SCOPED_TRACE(stop);
        ToolFolder dir;
        std::string tonePath;
        LVideoConversionJob job;
        job.frames = LFrameSourceRef(new LStillImageFrameSource(Picture(), 2000, 30.0));
        job.encoder = FrameWriterHolder(new RecordingWriter());
        job.sound = Tone(dir, 5.0, &tonePath);
        job.stopAtEnd = stop;
        auto* sink = new LWaveFloatSink(dir.File("o.wav").c_str(), 44100, 2);
        job.audioSink = LSoundSink(sink);
        // The run lets go of the job's sink, so this second reference keeps the object alive for
        // the raw pointer read below.
        LSoundSink keep = job.audioSink;
        RecordingTask task;
        ASSERT_EQ(RunVideoConversion(&task, job, "Title", 0), kConversionDone);
        EXPECT_EQ(task.titles.front(), "Title");
        // With the flag, 2 s of video take 2 x 44,100 = 88,200 sound frames; without it all 5 s
        // are written, 220,500.
        EXPECT_EQ(sink->GetFramesWritten(), stop ? 88200 : 220500);
    }
}

TEST(VideoConversion, FramesThatDoNotAdvanceAreDroppedAndFailuresEndTheRun)
{
    {
        LVideoConversionJob job;
        // The second 33 repeats the last written stamp and 20 lies before it, so both are dropped.
        // That does not fail the run; it only sets nonAdvancingFrame.
        job.frames = LFrameSourceRef(new ScriptedFrames(std::vector<int64_t>{0, 33, 33, 20, 67}, 100));
        auto* writer = new RecordingWriter();
        job.encoder = FrameWriterHolder(writer);
        RecordingTask task;
        EXPECT_EQ(RunVideoConversion(&task, job, nullptr, 0), kConversionDone);
        EXPECT_EQ(writer->stamps, (std::vector<int64_t>{0, 33, 67}));
        EXPECT_TRUE(job.nonAdvancingFrame);
        EXPECT_EQ(writer->firstPixel.front(), 30); // RGB to BGRA: blue first
    }
    // Both codes fail the run, but only 8 also sets encoderFailedCode8.
    for (int error : {8, 3}) {
        LVideoConversionJob job;
        job.frames = LFrameSourceRef(new ScriptedFrames(std::vector<int64_t>{0, 33, 67}, 100));
        auto* writer = new RecordingWriter();
        writer->failAt = 1;
        writer->error = error;
        job.encoder = FrameWriterHolder(writer);
        RecordingTask task;
        EXPECT_EQ(RunVideoConversion(&task, job, nullptr, 0), kConversionFailed);
        EXPECT_TRUE(job.encoderFailed);
        EXPECT_EQ(job.encoderFailedCode8, error == 8);
        // A failed run has already released the source when it returns.
        EXPECT_TRUE(job.frames.IsNull());
    }
    {
        LVideoConversionJob job;
        job.frames = LFrameSourceRef(new LStillImageFrameSource(Picture(), 10000, 30.0));
        job.encoder = FrameWriterHolder(new RecordingWriter());
        RecordingTask task;
        // The 21st query answers true, before the 300 frames are through.
        task.cancelAfter_ = 20;
        EXPECT_EQ(RunVideoConversion(&task, job, nullptr, 0), kConversionCancelled);
    }
}

TEST(VideoConversion, MaximumDurationAndIndeterminateProgress)
{
    {
        LVideoConversionJob job;
        job.frames = LFrameSourceRef(new LStillImageFrameSource(Picture(), 10000, 30.0));
        auto* writer = new RecordingWriter();
        job.encoder = FrameWriterHolder(writer);
        // The limit is inclusive: frame 30 falls exactly on 1000 ms and is still written, which
        // makes 31 frames.
        job.maxDurationMs = 1000;
        RecordingTask task;
        EXPECT_EQ(RunVideoConversion(&task, job, nullptr, 0), kConversionDone);
        EXPECT_EQ(writer->stamps.size(), 31u); // 0 .. 1000 ms
        EXPECT_EQ(task.indeterminate, 0);
    }
    {
        // No duration and no maximum: indeterminate for the run, 1.0 at the end.
        LVideoConversionJob job;
        job.frames = LFrameSourceRef(new ScriptedFrames(std::vector<int64_t>{0, 40, 80}, 0));
        auto* writer = new RecordingWriter();
        job.encoder = FrameWriterHolder(writer);
        RecordingTask task;
        EXPECT_EQ(RunVideoConversion(&task, job, nullptr, 0), kConversionDone);
        EXPECT_EQ(writer->stamps.size(), 3u);
        EXPECT_EQ(task.indeterminate, 0);
        EXPECT_EQ(task.fractions.back(), 1.0);
    }
}

class ScriptedPackets : public LPacketSource
{
public:
    // Packets alternate between streams 0 and 1, beginning with 0.
    bool NextPacket(LMediaPacket& packet, int* stream) override
    {
        if (next_ >= pts.size())
            return false;
        packet.pts = pts[next_];
        // The decoding stamp lies 3003 ticks, about 33.4 ms, before the other. A missing stamp has
        // to stay missing, as subtracting from the marker would turn it into an ordinary number.
        packet.dts = pts[next_] == kNoPacketTime ? kNoPacketTime : pts[next_] - 3003;
        packet.timeNum = 1;
        packet.timeDen = 90000;
        packet.flags = next_ == 0 ? kPacketKeyFrame : 0;
        // The payload is the packet's index, so the receiving side can tell which packets arrived.
        packet.data = {uint8_t(next_)};
        *stream = int(next_ % 2);
        next_++;
        return true;
    }
    std::vector<int64_t> pts;
    size_t next_ = 0;
};

class RecordingContainer : public LContainerWriter
{
public:
    // The time base set here is the one the run rescales to; the return value is the output
    // stream's index, or -1 to leave the input stream out.
    int OutputStream(int input, int32_t* num, int32_t* den) override
    {
        *num = 1;
        *den = 1000;
        return input == 0 ? 0 : -1; // the second stream is not copied
    }
    bool WritePacket(int, const LMediaPacket& p) override
    {
        written.push_back(p);
        return true;
    }
    std::vector<LMediaPacket> written;
};

TEST(VideoConversion, LosslessCopyRescalesStampsAndKeepsMissingOnes)
{
    ScriptedPackets packets;
    // 90 kHz stamps; 1501.5 ms rounds away from zero to 1502.
    packets.pts = {0, 1, 3003, 5, kNoPacketTime, 7, 135135};
    RecordingContainer container;
    LVideoConversionJob job;
    // The job takes plain pointers here, so both objects are declared before it and outlive it.
    job.packets = &packets;
    job.container = &container;
    RecordingTask task;
    EXPECT_EQ(RunVideoConversion(&task, job, nullptr, 0), kConversionDone);
    EXPECT_EQ(task.titles.front(), "Converting video file (lossless)...");
    // Of seven packets, those at indices 0, 2, 4 and 6 belong to stream 0.
    ASSERT_EQ(container.written.size(), 4u);
    EXPECT_EQ(job.packetsCopied, 4);
    // Ticks are divided by 90: 3003 gives 33.37, so 33.
    const int64_t wantPts[] = {0, 33, kNoPacketTime, 1502};
    // From the stamps less 3003: -3003 gives -33, and 135135 - 3003 = 132132 gives 1468.13, so
    // 1468.
    const int64_t wantDts[] = {-33, 0, kNoPacketTime, 1468};
    for (size_t i = 0; i < 4; i++) {
        EXPECT_EQ(container.written[i].pts, wantPts[i]) << i;
        EXPECT_EQ(container.written[i].dts, wantDts[i]) << i;
        EXPECT_EQ(container.written[i].timeDen, 1000);
        // Copied packet i was source packet 2 x i, as each second one was left out.
        EXPECT_EQ(container.written[i].data, std::vector<uint8_t>{uint8_t(2 * i)});
    }
    EXPECT_EQ(container.written[0].flags, kPacketKeyFrame);
}

} // namespace

// The encoding jobs: which road each export takes, the audio it gets, the
// muxer output's frame handling and teardown order, and whole exports of
// black frames and a 1 kHz tone read back by ffprobe, ffmpeg and mkvinfo
// (a copy kept for a person to play).

#include "video/encode/encoding_jobs.h"

#include "core/settings/settings_store.h"
#include "core/threads/task_context.h"
#include "image/codecs/codec_fixtures_helper.h"
#include "pinned_fonts.h"
#include "platform/media/audio_decoder.h"
#include "video/convert/video_conversion.h"
#include "video/mux/media_muxer_output.h"
#include "video/pipeline/solid_color_frame_source.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Follows export settings from the first decision to the finished file. The early tests ask which
// muxer and audio parameters a set of settings leads to; the middle ones hand LMediaMuxerOutput
// scripted encoders and a scripted muxer that note their calls in one shared Journal; the last
// ones run whole exports and read the files back with outside tools. Mp4 and WithContainer give
// the base settings that cases vary. A file is complete only when the last reference to its output
// is gone, so tests keep the result object, drop the writer, and look afterwards.
VideoExportSettings Mp4()
{
    VideoExportSettings s;
    s.containerType = kContainerMp4;
    s.general.videoCodec = kVideoCodecH264;
    s.general.audioCodec = kAudioCodecAac;
    s.general.audio.bitRate = 128;
    return s;
}

// Starts from the MP4 settings, so H.264, AAC and 128 kbit/s stay in the general part for each
// type. AVI and ASF read fields of their own, which are filled in besides.
VideoExportSettings WithContainer(int32_t type)
{
    VideoExportSettings s = Mp4();
    s.containerType = type;
    if (type == kContainerAvi) {
        // Choice 2 leads to H.264 and so to our own AVI writer; the roads test sets 0 to get
        // MPEG-4, which goes to the component.
        s.avi.codecChoice = 2;
        s.avi.audioBitRate = 192;
    }
    if (type == kContainerAsf) {
        s.wmv.videoBitRate = 2048;
        s.wmv.audioBitRate = 128;
    }
    return s;
}

// Components present: the codec libraries are the system's here.
bool AllPresent(LTaskContext*, const char*, std::string& out)
{
    out.clear();
    return true;
}

class EncodingJobs : public testing::Test
{
protected:
    void SetUp() override
    {
        // The finder is set for the whole process, so TearDown has to put null back or later tests
        // would go on using this one.
        SetVideoComponentFinder(AllPresent);
        char pattern[] = "/tmp/jobs-XXXXXX";
        // A fatal failure in SetUp keeps the test body from running with an empty folder name.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override
    {
        SetVideoComponentFinder(nullptr);
        // The overload with an error code does not throw, so a failed removal cannot break the
        // teardown.
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    std::string dir_;
};

TEST_F(EncodingJobs, RoadsOfEachContainer)
{
    struct Case
    {
        const char* name;
        VideoExportSettings settings;
        // own and needsComponent are not opposites: the external AVI compressor and the unresolved
        // type have neither. The last three name the own format, and all stay false for our AVI
        // writer.
        bool own, needsComponent, mp4, mov, mkv;
    };
    VideoExportSettings aviMpeg4 = WithContainer(kContainerAvi);
    aviMpeg4.avi.codecChoice = 0;
    VideoExportSettings aviExternal = WithContainer(kContainerAvi);
    aviExternal.avi.externalCompressor = 1;
    VideoExportSettings mp4Vorbis = Mp4();
    mp4Vorbis.general.audioCodec = kAudioCodecVorbis;
    VideoExportSettings movMpeg4 = WithContainer(kContainerMov);
    // The same codec parts the two containers: MOV takes MPEG-4 in our own muxer, MP4 hands it to
    // the component.
    movMpeg4.general.videoCodec = kVideoCodecMpeg4;
    VideoExportSettings mp4Mpeg4 = Mp4();
    mp4Mpeg4.general.videoCodec = kVideoCodecMpeg4;
    VideoExportSettings webm = WithContainer(kContainerWebm);
    webm.general.videoCodec = kVideoCodecVp9;
    webm.general.audioCodec = kAudioCodecVorbis;
    VideoExportSettings webmAac = webm;
    // Only the sound differs from the case before, and that alone takes WebM off our own muxer.
    webmAac.general.audioCodec = kAudioCodecAac;
    VideoExportSettings mkvAv1 = WithContainer(kContainerMatroska);
    mkvAv1.general.videoCodec = kVideoCodecAv1;
    VideoExportSettings unresolved;
    // A type that is none of the containers used here: all five questions answer false, also the
    // one about the component.
    unresolved.containerType = 8;
    const Case cases[] = {
        {"mp4", Mp4(), true, false, true, false, false},
        {"mov", WithContainer(kContainerMov), true, false, false, true, false},
        {"mkv", WithContainer(kContainerMatroska), true, false, false, false, true},
        {"avi h264", WithContainer(kContainerAvi), true, false, false, false, false},
        {"wmv", WithContainer(kContainerAsf), false, true, false, false, false},
        {"avi mpeg4", aviMpeg4, false, true, false, false, false},
        // Not our writer, yet not the component's check either: H.264 is chosen.
        {"avi external", aviExternal, false, false, false, false, false},
        {"mp4 vorbis", mp4Vorbis, false, true, false, false, false},
        {"mp4 mpeg4", mp4Mpeg4, false, true, false, false, false},
        {"mov mpeg4", movMpeg4, true, false, false, true, false},
        {"webm vp9 vorbis", webm, true, false, false, false, true},
        {"webm vp9 aac", webmAac, false, true, false, false, false},
        {"mkv av1", mkvAv1, true, false, false, false, true},
        {"unresolved", unresolved, false, false, false, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UsesOwnMuxer(c.settings), c.own) << c.name;
        EXPECT_EQ(NeedsCodecComponent(c.settings), c.needsComponent) << c.name;
        EXPECT_EQ(IsOwnMp4Output(c.settings), c.mp4) << c.name;
        EXPECT_EQ(IsOwnMovOutput(c.settings), c.mov) << c.name;
        EXPECT_EQ(IsOwnMatroskaOutput(c.settings), c.mkv) << c.name;
    }
}

TEST_F(EncodingJobs, AudioChannelsRateAndBitRate)
{
    struct Case
    {
        const char* name;
        VideoExportSettings settings;
        uint32_t rate;
        uint8_t channels;
        LJobAudioParams want;
    };
    // The asked bit rate is meant for stereo, so 128 is 64 a channel: mono gets 64, and eight
    // source channels cut to AAC's six get 6 x 64 = 384.
    VideoExportSettings asked512 = Mp4();
    asked512.general.audio.bitRate = 512;
    VideoExportSettings unset = Mp4();
    unset.general.audio.bitRate = 0; // 192 by default
    VideoExportSettings quality0 = WithContainer(kContainerMatroska);
    // With this set the quality level decides and the 128 left in bitRate is ignored: level 0
    // gives 64 and level 4 gives 320.
    quality0.general.audio.automaticBitRate = 1;
    quality0.general.audio.qualityLevel = 0;
    VideoExportSettings quality4 = quality0;
    quality4.general.audio.qualityLevel = 4;
    VideoExportSettings quality7 = quality0; // beyond the table: the middle-high level
    quality7.general.audio.qualityLevel = 7;
    VideoExportSettings limited = Mp4();
    // The limit is applied before the bit rate is worked out, so six channels cut to two get 128
    // and not 384.
    limited.general.channelLimit = 2;
    VideoExportSettings avi = WithContainer(kContainerAvi);
    const Case cases[] = {
        // 44100 x 2 x 4.5 = 396,900 bit/s: AAC is capped at 396.
        {"aac 512 capped", asked512, 44100, 2, {44100, 2, 396}},
        {"aac 128 stereo", Mp4(), 44100, 2, {44100, 2, 128}},
        {"aac 128 mono halves", Mp4(), 48000, 1, {48000, 1, 64}},
        {"aac default 192", unset, 48000, 2, {48000, 2, 192}},
        {"quality 0", quality0, 48000, 2, {48000, 2, 64}},
        {"quality 4", quality4, 48000, 2, {48000, 2, 320}},
        {"quality 7", quality7, 48000, 2, {48000, 2, 192}},
        // Eight source channels: AAC takes six, the bit rate grows with them.
        {"aac 8 channels", Mp4(), 48000, 8, {48000, 6, 384}},
        {"channel limit", limited, 48000, 6, {48000, 2, 128}},
        {"avi mp3 192", avi, 44100, 2, {44100, 2, 192}},
        {"avi mp3 mono", avi, 22050, 1, {22050, 1, 96}},
    };
    for (const Case& c : cases) {
        LJobAudioParams got;
        // Stops at a refused case, so that got is not compared unfilled.
        ASSERT_TRUE(ComputeJobAudioParams(c.settings, c.rate, c.channels, &got)) << c.name;
        EXPECT_EQ(got.rate, c.want.rate) << c.name;
        EXPECT_EQ(got.channels, c.want.channels) << c.name;
        EXPECT_EQ(got.kbps, c.want.kbps) << c.name;
    }
}

// ---- The output's frame handling and teardown, with scripted parts ----

struct Journal
{
    // One list for all parts, so the order between encoders and muxer can be checked as well. The
    // parts write to it from their destructors, so a Journal has to outlive the output that owns
    // them.
    std::vector<std::string> events;
};

// Gives one packet for each submitted frame, with the frame's own time as its stamp. Finish adds
// pendingAtFinish packets stamped from 1000 up, like an encoder that held frames back.
class ScriptedVideoEncoder : public LVideoEncoder
{
public:
    ScriptedVideoEncoder(Journal* j, bool finishOk, int pendingAtFinish)
        : j_(j), finishOk_(finishOk), pendingAtFinish_(pendingAtFinish)
    {
    }
    ~ScriptedVideoEncoder() override { j_->events.push_back("video destroyed"); }
    bool SubmitFrame(const LFrameRecord& frame) override
    {
        j_->events.push_back("submit " + std::to_string(frame.timeMs));
        Queue(frame.timeMs);
        return true;
    }
    bool Finish() override
    {
        j_->events.push_back("video finish");
        // The packets are queued even if Finish is to report failure. Their absence from the
        // journal then shows that the output left them alone and not that there were none.
        for (int i = 0; i < pendingAtFinish_; i++)
            Queue(1000 + i);
        return finishOk_;
    }
    bool GetPacket(LMediaPacket& packet) override
    {
        // False means only that nothing is waiting now; after another frame there may be packets
        // again.
        if (queue_.empty())
            return false;
        // Starts from a fresh packet, so nothing of the caller's last one, such as its flags, is
        // carried over.
        packet = LMediaPacket();
        packet.pts = packet.dts = queue_.front();
        packet.timeNum = 1;
        packet.timeDen = 1000;
        packet.data = {byte_};
        queue_.pop_front();
        return true;
    }

private:
    void Queue(int64_t t) { queue_.push_back(t); }
    Journal* j_;
    bool finishOk_;
    int pendingAtFinish_;
    std::deque<int64_t> queue_;
    uint8_t byte_ = 0x17;
};

// Makes no packets from what is written; two appear once the end is announced. All sound packets
// in a journal therefore come from the teardown.
class ScriptedAudioEncoder : public LAudioEncoderQueue
{
public:
    explicit ScriptedAudioEncoder(Journal* j) : j_(j) {}
    ~ScriptedAudioEncoder() override { j_->events.push_back("audio destroyed"); }
    bool Write(const float*, int64_t) override { return true; }
    bool EndOfInput() override
    {
        j_->events.push_back("audio end");
        left_ = 2;
        return true;
    }
    bool GetPacket(LMediaPacket& packet) override
    {
        if (left_ == 0)
            return false;
        packet = LMediaPacket();
        // left_ is read before it is lowered, so the stamps run 2002, then 2001, and the next call
        // finds none left.
        packet.pts = packet.dts = 2000 + left_--;
        packet.data = {byte_};
        return true;
    }

private:
    Journal* j_;
    int left_ = 0;
    uint8_t byte_ = 0x21;
};

// Notes each packet as stream and stamp, and refuses once refuseAfter packets have been accepted.
class RecordingMuxer : public LMediaMuxer
{
public:
    RecordingMuxer(Journal* j, LMediaOutputFile* file, int refuseAfter = -1)
        : LMediaMuxer(file), j_(j), refuseAfter_(refuseAfter)
    {
    }
    ~RecordingMuxer() override { j_->events.push_back("muxer destroyed"); }
    bool Start() override { return true; }
    bool WritePacket(const LMediaPacket& packet, uint32_t stream) override
    {
        // Noted before the answer is known, so a refused packet stands in the journal too.
        j_->events.push_back("packet " + std::to_string(stream) + " " + std::to_string(packet.pts));
        // A negative limit accepts everything, 0 refuses the first packet, and 3 takes three and
        // refuses the fourth. The count runs across both streams.
        return refuseAfter_ < 0 || ++written_ <= refuseAfter_;
    }

private:
    Journal* j_;
    int refuseAfter_;
    int written_ = 0;
};

// There is one shared record: a later call changes the stamp seen through an earlier reference, so
// each frame has to be used before the next is asked for.
const LFrameRecord& Frame(int64_t t)
{
    static LFrameRecord f;
    if (!f.image.IsValid())
        EXPECT_TRUE(f.image.Create(LImageFormat::Make(kPixelFormatBGRA32, 16, 16)));
    f.timeMs = t;
    return f;
}

TEST_F(EncodingJobs, FirstFrameAfterZeroIsAlsoWrittenAtZero)
{
    // Kinds 0 and 1 write the first picture twice so that the video begins at zero, while -1
    // leaves the stamps as they came. Only the first frame is doubled: the one at 80 appears once
    // for all three.
    for (int32_t kind : {0, 1, -1}) {
        Journal j;
        auto* output = new LMediaMuxerOutput();
        output->muxerKind = kind;
        output->videoIndex = 0;
        output->muxer = std::make_unique<RecordingMuxer>(&j, &output->file);
        output->videoEncoder = std::make_unique<ScriptedVideoEncoder>(&j, true, 0);
        ASSERT_TRUE(EncodeAndMuxFrame(output, Frame(40))) << kind;
        ASSERT_TRUE(EncodeAndMuxFrame(output, Frame(80))) << kind;
        const std::vector<std::string> twice = {"submit 0",    "packet 0 0", "submit 40",
                                                "packet 0 40", "submit 80",  "packet 0 80"};
        const std::vector<std::string> once = {"submit 40", "packet 0 40", "submit 80", "packet 0 80"};
        EXPECT_EQ(j.events, kind >= 0 ? twice : once) << kind;
        // The journal is still in scope here, as it must be: the encoder and the muxer note their
        // destruction in it.
        output->Release();
    }
    // A packet the muxer refuses fails the frame; no encoder, no frame.
    Journal j;
    auto* output = new LMediaMuxerOutput();
    output->muxerKind = 1;
    // Room for a single packet: the frame at 0 uses it and the one at 33 is refused.
    output->muxer = std::make_unique<RecordingMuxer>(&j, &output->file, 1);
    // Without an encoder no packet reaches the muxer, so its one place is still free for the next
    // frame.
    EXPECT_FALSE(EncodeAndMuxFrame(output, Frame(0)));
    output->videoEncoder = std::make_unique<ScriptedVideoEncoder>(&j, true, 0);
    // A frame at zero is not doubled, so it costs one packet; one with a later stamp would have
    // needed two and failed here.
    EXPECT_TRUE(EncodeAndMuxFrame(output, Frame(0)));
    EXPECT_FALSE(EncodeAndMuxFrame(output, Frame(33)));
    output->Release();
}

TEST_F(EncodingJobs, TeardownDrainsVideoThenAudioThenCompletesTheFile)
{
    struct Case
    {
        const char* name;
        bool finishOk;
        // Counted over video and sound together: 3 covers both video packets and the first sound
        // packet, so the last sound packet is the one refused.
        int refuseAfter;
        std::vector<std::string> want;
        // Whether the file is kept. One refused packet or a failed Finish is enough to lose it,
        // though the teardown still goes through all its steps.
        bool completes;
    };
    const Case cases[] = {
        {"all drained",
         true,
         -1,
         {"video finish", "packet 0 1000", "packet 0 1001", "video destroyed", "audio end", "packet 1 2002",
          "packet 1 2001", "audio destroyed", "muxer destroyed"},
         true},
        // Finish failed: the video is not drained, the audio still is, and
        // the file without the encoder's last frames is not kept.
        {"finish failed",
         false,
         -1,
         {"video finish", "video destroyed", "audio end", "packet 1 2002", "packet 1 2001", "audio destroyed",
          "muxer destroyed"},
         false},
        // A refused packet stops each drain at once, and the file that
        // lacks it is not kept.
        {"refused",
         true,
         0,
         {"video finish", "packet 0 1000", "video destroyed", "audio end", "packet 1 2002", "audio destroyed",
          "muxer destroyed"},
         false},
        // The video drained whole, the sound's last packet refused.
        {"sound refused",
         true,
         3,
         {"video finish", "packet 0 1000", "packet 0 1001", "video destroyed", "audio end", "packet 1 2002",
          "packet 1 2001", "audio destroyed", "muxer destroyed"},
         false},
    };
    for (const Case& c : cases) {
        Journal j;
        // The case's place in the array goes into the name, so a file kept by one case is not
        // taken for the next one's.
        const std::string path = dir_ + "/teardown" + std::to_string(&c - cases) + ".bin";
        auto* output = new LMediaMuxerOutput(Mp4(), path.c_str());
        ASSERT_NE(output->file.Descriptor(), -1);
        // The descriptor is not inherited by programs the export starts.
        EXPECT_NE(fcntl(output->file.Descriptor(), F_GETFD) & FD_CLOEXEC, 0) << c.name;
        // Takes the place of the muxer that the output made for MP4, which is destroyed by this
        // assignment.
        output->muxer = std::make_unique<RecordingMuxer>(&j, &output->file, c.refuseAfter);
        // These indices are the first number in each "packet" line: 0 for video, 1 for sound.
        output->videoIndex = 0;
        output->audioIndex = 1;
        output->videoEncoder = std::make_unique<ScriptedVideoEncoder>(&j, c.finishOk, 2);
        output->audioEncoder = std::make_unique<ScriptedAudioEncoder>(&j);
        // The result is shared and outlives the output. It has to be fetched now, since Release
        // gives up the only reference and output must not be touched afterwards.
        auto result = output->result;
        output->Release();
        EXPECT_EQ(j.events, c.want) << c.name;
        // The descriptor was closed and the (empty) file named, or removed.
        EXPECT_EQ(result->completed, c.completes) << c.name;
        EXPECT_EQ(std::filesystem::exists(path), c.completes) << c.name;
        // Whether the file was kept or dropped, no entry beginning with a dot may be left in the
        // folder.
        for (const auto& entry : std::filesystem::directory_iterator(dir_))
            EXPECT_NE(entry.path().filename().string()[0], '.') << c.name << " " << entry.path();
    }
}

TEST_F(EncodingJobs, AFileThatCannotBeOpenedKeepsItsErrorAndWritesNothing)
{
    // Neither folder exists, so opening the file fails with ENOENT.
    const std::string path = dir_ + "/missing/folder/out.mp4";
    auto* output = new LMediaMuxerOutput(Mp4(), path.c_str());
    EXPECT_EQ(output->file.Descriptor(), -1);
    // The container alone decides the kind and the muxer; both are there though the file is not.
    EXPECT_EQ(output->muxerKind, 1);
    ASSERT_TRUE(output->muxer);
    output->muxer->Start(); // writes go nowhere, nothing breaks
    auto result = output->result;
    output->Release();
    EXPECT_FALSE(result->completed);
    // The error of the failed opening is the one reported; it is not replaced by one from the
    // writes that Start tries afterwards.
    EXPECT_EQ(result->writeError, ENOENT);
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(EncodingJobs, WritersThatCannotBeMade)
{
    VideoFrameFormat format;
    format.image = LImageFormat::Make(kPixelFormatBGRA32, 64, 48);
    format.frameRate = 30.0;
    struct Case
    {
        const char* name;
        VideoExportSettings settings;
        double fps;
    };
    // Matroska with AV1 belongs to our own muxer, so the output gets one. Only when the writer is
    // made does it turn out that no encoder is there.
    VideoExportSettings av1 = WithContainer(kContainerMatroska);
    av1.general.videoCodec = kVideoCodecAv1;
    VideoExportSettings vp9 = WithContainer(kContainerWebm);
    vp9.general.videoCodec = kVideoCodecVp9;
    vp9.general.audioCodec = kAudioCodecVorbis;
    const Case cases[] = {
        {"av1 has no encoder", av1, 30.0},
        {"vp9 has no encoder", vp9, 30.0},
        {"avi below 0.01 fps", WithContainer(kContainerAvi), 0.005},
    };
    for (const Case& c : cases) {
        const std::string path = dir_ + "/refused";
        auto* output = new LMediaMuxerOutput(c.settings, path.c_str());
        ASSERT_TRUE(output->muxer) << c.name;
        FrameWriterHolder writer;
        VideoFrameFormat f = format;
        // Only the AVI case departs from 30: its settings would work, and 0.005 frames a second is
        // what gets it refused.
        f.frameRate = c.fps;
        CreateVideoEncodeWriter(&writer, output, f);
        // A refusal still gives an object, a failed writer and not a null holder, so callers ask
        // IsFailed.
        ASSERT_TRUE(writer) << c.name;
        EXPECT_TRUE(writer->IsFailed()) << c.name;
        EXPECT_EQ(writer->GetStatus(), kNodeCannotWork) << c.name;
        EXPECT_EQ(output->RefCount(), 1) << c.name; // a failed writer holds no output
        output->Release();
    }
    // No muxer at all.
    auto* none = new LMediaMuxerOutput(WithContainer(kContainerAsf), (dir_ + "/none").c_str());
    // ASF is written by the component, so the output has no muxer of its own and the writer fails
    // for that reason.
    EXPECT_EQ(none->muxerKind, -1);
    FrameWriterHolder writer;
    CreateVideoEncodeWriter(&writer, none, format);
    EXPECT_TRUE(writer->IsFailed());
    none->Release();
}

// ---- Whole exports ----

// A 1 kHz sine at any rate and channel count.
class Sine : public LSoundSourceBase
{
public:
    Sine(int32_t rate, uint8_t channels, LSoundTime frames)
        : LSoundSourceBase(rate, channels, 0.5f), length_(frames)
    {
    }
    void Read(float* out, LSoundTime frames) override
    {
        for (LSoundTime i = 0; i < frames; i++, position_++) {
            // Before the start and past the length the source gives silence, yet the position goes
            // on counting.
            const float v = position_ >= 0 && position_ < length_
                                ? float(0.5 * std::sin(2 * M_PI * 1000.0 * double(position_) / GetRate()))
                                : 0.0f;
            for (int c = 0; c < GetChannels(); c++)
                *out++ = v;
        }
    }
    LSoundTime GetPosition() override { return position_; }
    LSoundTime GetLength() override { return length_; }
    void Seek(LSoundTime frame) override { position_ = frame; }

private:
    LSoundTime position_ = 0;
    LSoundTime length_;
};

// Asks ffprobe for the given entries as bare values: csv=p=0 leaves out the section names, so
// "stream=codec_name" gives one line for each stream, such as "h264" and "aac". Without a
// selection all streams are listed. The exit status is not looked at, and a failed probe shows as
// text that does not match.
std::string Probe(const std::string& path, const char* entries, const char* select = nullptr)
{
    std::vector<std::string> argv = {"ffprobe", "-v", "error"};
    if (select) {
        argv.push_back("-select_streams");
        argv.push_back(select);
    }
    for (const char* a : {"-show_entries", entries, "-of", "csv=p=0"})
        argv.push_back(a);
    argv.push_back(path);
    return RunToolCapture(argv).out;
}

// Interleaved samples played as they are.
class Samples : public LSoundSourceBase
{
public:
    Samples(int32_t rate, uint8_t channels, std::vector<float> samples)
        : LSoundSourceBase(rate, channels, 0.5f), samples_(std::move(samples))
    {
    }
    void Read(float* out, LSoundTime frames) override
    {
        const size_t channels = size_t(GetChannels());
        for (LSoundTime i = 0; i < frames; i++, position_++)
            for (size_t c = 0; c < channels; c++)
                *out++ = position_ >= 0 && position_ < GetLength()
                             ? samples_[size_t(position_) * channels + c]
                             : 0.0f;
    }
    LSoundTime GetPosition() override { return position_; }
    // The vector counts single samples, the length counts frames: 176,400 samples in stereo are
    // 88,200 frames.
    LSoundTime GetLength() override { return LSoundTime(samples_.size() / size_t(GetChannels())); }
    void Seek(LSoundTime frame) override { position_ = frame; }

private:
    std::vector<float> samples_;
    LSoundTime position_ = 0;
};

// Renders 3 s of black frames and the tone through the conversion runner
// (or the given sound and length).
std::string Export(const std::string& dir, const char* ext, const VideoExportSettings& settings,
                   int32_t width, int32_t height, LSoundSink* keepSink = nullptr,
                   std::vector<float> sound = {}, int64_t ms = 3000)
{
    const std::string path = dir + "/job_black." + ext;
    VideoFrameFormat format;
    format.image = LImageFormat::Make(kPixelFormatBGRA32, width, height);
    format.frameRate = 30.0;
    FrameWriterHolder writer;
    LSoundSink sink;
    LNullTaskContext task;
    EXPECT_TRUE(CreateVideoAudioOutput(&task, path.c_str(), format, 44100, 2, settings, &writer, &sink))
        << ext;
    // A job that could not be made ends here with a recorded failure. An ASSERT cannot be used in
    // a function that returns a string.
    if (!writer || writer->IsFailed() || sink->HasFailed()) {
        ADD_FAILURE() << ext << " job not made";
        return path;
    }
    LVideoConversionJob job;
    // The writer may want another size than was asked, as 1279 x 719 becomes 1280 x 720 for MP4,
    // so the pictures are made in the writer's size.
    const VideoFrameFormat& wanted = writer->Format();
    job.frames = LFrameSourceRef(new LSolidColorFrameSource(
        LImageFormat::Make(kPixelFormatBGRA32, wanted.image.width, wanted.image.height), LSolidColor{}, ms,
        1000.0 / 30.0, false, 0));
    job.encoder = writer;
    // The sound follows the sink's rate and channel count, which the job may have changed from the
    // 44,100 and 2 asked for. For 3000 ms at 44,100 that is 132,300 frames.
    if (sound.empty())
        job.sound = LSoundSource(
            new Sine(sink->GetRate(), sink->GetChannels(), LSoundTime(sink->GetRate()) * ms / 1000));
    else
        job.sound = LSoundSource(new Samples(sink->GetRate(), sink->GetChannels(), std::move(sound)));
    job.audioSink = sink;
    if (keepSink)
        *keepSink = sink;
    // Gives up the local references, so that the job holds the last ones unless the caller kept
    // the sink. When the job is gone too, the file is finished, and the caller can read it as soon
    // as this returns.
    writer = FrameWriterHolder();
    sink = LSoundSink();
    EXPECT_EQ(RunVideoConversion(&task, job, nullptr, 0), kConversionDone) << ext;
    return path;
}

TEST_F(EncodingJobs, BlackFramesAndAToneInEveryContainer)
{
    struct Case
    {
        const char* ext;
        int32_t container;
        const char* codecs;
    };
    const Case cases[] = {
        {"mp4", kContainerMp4, "h264\naac\n"},      {"mov", kContainerMov, "h264\naac\n"},
        {"mkv", kContainerMatroska, "h264\naac\n"}, {"avi", kContainerAvi, "h264\nmp3\n"},
        {"wmv", kContainerAsf, "wmv2\nwmav2\n"},
    };
    // Taken before the first export, as other users in the process may have codecs open; only a
    // difference afterwards counts.
    const int codecsBefore = platform::media::FFmpegOpenCodecCount();
    for (const Case& c : cases) {
        const std::string path = Export(dir_, c.ext, WithContainer(c.container), 320, 240);
        ASSERT_TRUE(std::filesystem::exists(path)) << c.ext;
        const std::string& made = path;
        testfonts::KeepCopy(made, std::string("job_black.") + c.ext);
        EXPECT_EQ(Probe(made, "stream=codec_name"), c.codecs) << c.ext;
        // The decoder's complaints go to its standard error.
        const ToolResult decoded =
            RunToolCapture({"sh", "-c", "ffmpeg -nostdin -v error -i \"$0\" -f null - 2>&1", made});
        // The status alone would not do: ffmpeg can complain of damaged data and still end with 0,
        // so its text has to be empty too.
        EXPECT_EQ(decoded.status, 0) << c.ext;
        EXPECT_EQ(decoded.out, "") << c.ext;
        // The sound is the tone in both channels: decoded to floats, the
        // left channel's middle second crosses zero 2000 times at a level of
        // 0.5 / sqrt 2, and the right is the same.
        const ToolResult pcm = RunToolCapture({"ffmpeg", "-nostdin", "-v", "error", "-i", made, "-map", "0:a",
                                               "-ac", "2", "-ar", "44100", "-f", "f32le", "-"});
        // Two seconds are the least the loop below needs: 88,200 frames x 2 channels x 4 bytes =
        // 705,600 bytes, and its last read is at index 176,399.
        ASSERT_GE(pcm.out.size(), size_t(44100) * 2 * 2 * 4) << c.ext;
        std::vector<float> v(pcm.out.size() / 4);
        std::memcpy(v.data(), pcm.out.data(), v.size() * 4);
        int crossings = 0;
        double energy = 0;
        double difference = 0;
        // The second from 1 s to 2 s keeps clear of the encoder's start and of the padded end.
        for (size_t i = 44100; i < 88200; i++) {
            // Index 2 x i - 2 is the left sample one frame earlier. A sine changes sign twice in
            // each period, so 1000 Hz gives 2000 changes a second.
            crossings += (v[2 * i - 2] < 0) != (v[2 * i] < 0);
            energy += double(v[2 * i]) * v[2 * i];
            difference = std::max(difference, double(std::fabs(v[2 * i] - v[2 * i + 1])));
        }
        // The codecs lose detail, so the two channels need not be equal to the bit; a missing or
        // shifted channel would differ far more.
        EXPECT_LT(difference, 0.02) << c.ext;
        EXPECT_NEAR(crossings, 2000, 4) << c.ext;
        // The root mean square of a sine with peak 0.5 is about 0.354, so a halved or doubled
        // level falls outside the tolerance.
        EXPECT_NEAR(std::sqrt(energy / 44100), 0.5 / std::sqrt(2.0), 0.03) << c.ext;
        // About 3 s of sound and pictures.
        const double seconds = std::atof(Probe(made, "format=duration").c_str());
        EXPECT_NEAR(seconds, 3.0, 0.2) << c.ext;
    }
    // Every codec the jobs opened was closed with its output.
    EXPECT_EQ(platform::media::FFmpegOpenCodecCount(), codecsBefore);

    // The Matroska video track carries its configuration record.
    const ToolResult info = RunToolCapture({"mkvinfo", dir_ + "/job_black.mkv"});
    const size_t video = info.out.find("Track type: video");
    ASSERT_NE(video, std::string::npos) << info.out;
    // When video is the last track this is npos, and the substr below then takes the text to its
    // end.
    const size_t nextTrack = info.out.find("+ Track", video);
    const std::string videoTrack = info.out.substr(0, nextTrack);
    // Searching backwards finds the heading of the video track itself. Looking only from there to
    // the next track keeps the sound's private data from being taken for the video's.
    const size_t trackStart = videoTrack.rfind("+ Track");
    EXPECT_NE(videoTrack.find("Codec's private data", trackStart), std::string::npos) << info.out;
}

std::vector<float> DecodeLeft(const std::string& path)
{
    const ToolResult pcm = RunToolCapture({"ffmpeg", "-nostdin", "-v", "error", "-i", path, "-map", "0:a",
                                           "-ac", "2", "-ar", "44100", "-f", "f32le", "-"});
    // A stereo frame is eight bytes, two floats of four; the copy below takes the first of each
    // pair.
    std::vector<float> v(pcm.out.size() / 8);
    for (size_t i = 0; i < v.size(); i++)
        std::memcpy(&v[i], pcm.out.data() + i * 8, 4);
    return v;
}

// The first sample of the tone (it starts near full slope at 0.5).
int64_t Onset(const std::vector<float>& v)
{
    // A sine at 0.5 and 1 kHz is 0 at frame 0 and 0.5 x sin(0.142) = 0.071 at frame 1, so 0.03 is
    // passed at frame 1. The checks allow two frames of difference.
    for (size_t i = 0; i < v.size(); i++)
        if (std::fabs(v[i]) > 0.03f)
            return int64_t(i);
    return -1;
}

// The AAC encoder's priming is decoded but not played: the sound starts with
// the first picture in every container, as in ffmpeg's own MP4 of it.
TEST_F(EncodingJobs, AacSoundStartsWithThePicture)
{
    const std::string wav = dir_ + "/tone.wav";
    ASSERT_EQ(RunToolCapture({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", "2", "sine",
                              "1000", "vol", "0.5"})
                  .status,
              0);
    const ToolResult raw = RunToolCapture({"sox", wav, "-t", "f32", "-"});
    // Two seconds at 44,100 in stereo floats: 705,600 bytes.
    ASSERT_EQ(raw.out.size(), size_t(88200) * 2 * 4);
    std::vector<float> tone(raw.out.size() / 4);
    std::memcpy(tone.data(), raw.out.data(), raw.out.size());
    // The samples alternate between channels, so tone[2] is the left sample of frame 1.
    ASSERT_TRUE(std::fabs(tone[0]) < 0.03f && tone[2] > 0.03f) << "the tone starts at frame 0";

    const std::string reference = dir_ + "/reference.mp4";
    // A file made wholly by ffmpeg goes through the same checks first. If the decoding or the
    // onset rule were off, this case would show it and not blame our muxers.
    ASSERT_EQ(RunToolCapture({"ffmpeg", "-nostdin", "-v", "error", "-f", "lavfi", "-i",
                              "color=black:s=320x240:r=30:d=2", "-i", wav, "-c:v", "mpeg4", "-c:a", "aac",
                              "-b:a", "128k", "-shortest", reference})
                  .status,
              0);
    struct Case
    {
        const char* ext;
        int32_t container; // -1: ffmpeg's own file
    };
    const Case cases[] = {
        {"ref", -1}, {"mp4", kContainerMp4}, {"mov", kContainerMov}, {"mkv", kContainerMatroska}};
    for (const Case& c : cases) {
        const std::string path =
            c.container < 0 ? reference
                            : Export(dir_, c.ext, WithContainer(c.container), 320, 240, nullptr, tone, 2000);
        ASSERT_TRUE(std::filesystem::exists(path)) << c.ext;
        const std::vector<float> left = DecodeLeft(path);
        if (c.container != kContainerMatroska) {
            EXPECT_LE(std::llabs(Onset(left)), 2) << c.ext;
            // Sound comes in packets of 1024 frames, so the decoded length may be off by the
            // padding of the last one, but not by more.
            EXPECT_NEAR(double(left.size()), 88200.0, 1024.0) << c.ext;
            continue;
        }
        // Matroska places the priming before zero by the track's CodecDelay;
        // ffmpeg decodes it, so the onset comes that much later.
        EXPECT_NEAR(std::atof(Probe(path, "stream=start_time", "a").c_str()), -1024.0 / 44100, 0.001);
        EXPECT_NEAR(std::atof(Probe(path, "stream=start_time", "v").c_str()), 0.0, 0.0005);
        // 1024 frames of priming come first, and the tone passes the threshold one frame into
        // itself, so about 1025 is expected.
        EXPECT_LE(std::llabs(Onset(left) - 1024), 2);
        const ToolResult info = RunToolCapture({"mkvinfo", path});
        const size_t audio = info.out.find("Track type: audio");
        ASSERT_NE(audio, std::string::npos) << info.out;
        // The type line stands inside its track's block, so the heading is searched backwards from
        // it and the block ends at the next heading.
        const size_t trackStart = info.out.rfind("+ Track", audio);
        const size_t nextTrack = info.out.find("+ Track", audio);
        const std::string audioTrack = info.out.substr(trackStart, nextTrack - trackStart);
        // 1024 / 44,100 s is 23.2199 ms, the same priming as in the negative start time above.
        EXPECT_NE(audioTrack.find("Codec-inherent delay: 00:00:00.023219"), std::string::npos) << audioTrack;
    }
}

// Each byte goes through uint8_t first: where char is signed, 0x80 would otherwise widen to
// 0xFFFFFF80 and spoil the higher bytes.
uint32_t Le32(const std::string& b, size_t at)
{
    return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
           uint32_t(uint8_t(b[at + 3])) << 24;
}
uint16_t Le16(const std::string& b, size_t at)
{
    return uint16_t(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8);
}

TEST_F(EncodingJobs, AviRecordsOfTheVideoAndTheMp3Sound)
{
    // An odd size on purpose, since the header mixes the rounded picture size with the byte count
    // of the unrounded one.
    const std::string path = Export(dir_, "avi", WithContainer(kContainerAvi), 1279, 719);
    std::ifstream in(path, std::ios::binary);
    const std::string b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The first "strh"/"strf" pair is the video's, the second the sound's.
    const size_t vStrh = b.find("strh");
    ASSERT_NE(vStrh, std::string::npos);
    // Eight bytes on from the tag skip the tag itself and the chunk's four-byte size. The stream
    // type and the codec's code follow at once.
    EXPECT_EQ(b.substr(vStrh + 8, 8), std::string("vidsH264"));
    // AVI keeps the frame rate as rate over scale: 30 / 1.
    EXPECT_EQ(Le32(b, vStrh + 8 + 20), 1u);  // scale
    EXPECT_EQ(Le32(b, vStrh + 8 + 24), 30u); // rate
    const size_t vStrf = b.find("strf", vStrh);
    ASSERT_NE(vStrf, std::string::npos);
    // 40 is the size of a bitmap header with nothing added behind it.
    EXPECT_EQ(Le32(b, vStrf + 4), 40u);
    EXPECT_EQ(Le32(b, vStrf + 8 + 4), 1280u); // odd sizes rounded up
    EXPECT_EQ(Le32(b, vStrf + 8 + 8), 720u);
    EXPECT_EQ(Le16(b, vStrf + 8 + 12), 1u);  // planes
    EXPECT_EQ(Le16(b, vStrf + 8 + 14), 12u); // bit count
    EXPECT_EQ(b.substr(vStrf + 8 + 16, 4), std::string("H264"));
    // That is 3,678,404 bytes and not 1280 x 720 x 4 = 3,686,400.
    EXPECT_EQ(Le32(b, vStrf + 8 + 20), 1279u * 719u * 4u); // the source's frame bytes

    // The inner search goes on from the video's format to the sound's header, the outer one to the
    // format after it. If the header were missing, npos would carry through both and the check
    // below would stop.
    const size_t aStrf = b.find("strf", b.find("strh", vStrf));
    ASSERT_NE(aStrf, std::string::npos);
    // 18 bytes of the general wave format and the 12 that MP3 adds, the 12 being repeated in the
    // size field at f + 16.
    EXPECT_EQ(Le32(b, aStrf + 4), 30u);
    const size_t f = aStrf + 8;
    // 0x55 is the registered wave format tag of MP3.
    EXPECT_EQ(Le16(b, f), 0x55);
    EXPECT_EQ(Le16(b, f + 2), 2);
    EXPECT_EQ(Le32(b, f + 4), 44100u);
    EXPECT_EQ(Le32(b, f + 8), 24000u); // 192 kbit/s
    EXPECT_EQ(Le16(b, f + 12), 1);
    EXPECT_EQ(Le16(b, f + 14), 0);
    EXPECT_EQ(Le16(b, f + 16), 12);
    EXPECT_EQ(Le16(b, f + 18), 1);   // id
    EXPECT_EQ(Le32(b, f + 20), 4u);  // flags
    // The division gives 626.9 and is cut down, not rounded, to whole bytes.
    EXPECT_EQ(Le16(b, f + 24), 626); // 192 x 144000 / 44100
    EXPECT_EQ(Le16(b, f + 26), 1);
    EXPECT_EQ(Le16(b, f + 28), 0);

    EXPECT_EQ(Probe(path, "stream=codec_name,width,height,r_frame_rate", "v"), "h264,1280,720,30/1\n");
    EXPECT_EQ(Probe(path, "stream=codec_name,sample_rate,channels,bit_rate", "a"), "mp3,44100,2,192000\n");
}

TEST_F(EncodingJobs, OddMp4PictureIsEncodedEvenAndNoSoundEncoderStillExports)
{
    // An own-road export without sound of its own.
    const std::string path = dir_ + "/odd.mp4";
    VideoFrameFormat format;
    format.image = LImageFormat::Make(kPixelFormatBGRA32, 1279, 719);
    format.frameRate = 30.0;
    FrameWriterHolder writer;
    LNullTaskContext task;
    // Our own writers clear the name of a running outside encoder.
    ASSERT_TRUE(WriteSettingString(kSettingsCurrentUser, "Software", "RunningEncoder", "other"));
    CreateVideoOutput(&writer, &task, path.c_str(), format, Mp4());
    ASSERT_FALSE(writer->IsFailed());
    // The buffer and the fallback both say "unset", so a read that finds nothing cannot pass for a
    // cleared name.
    char running[kSettingTextSize] = "unset";
    ReadSettingString(kSettingsCurrentUser, "Software", "RunningEncoder", "unset", running);
    EXPECT_STREQ(running, "");
    EXPECT_EQ(writer->Format().image.width, 1280);
    EXPECT_EQ(writer->Format().image.height, 720);
    // Fetched while the writer still exists, as the writer is the way to the output's result; it
    // is read after the writer is gone.
    auto result = MuxerOutputResultOf(writer.Get());
    ASSERT_TRUE(result);
    // 500 ms at 30 frames a second are 15 pictures, made in the writer's even size.
    LSolidColorFrameSource black(writer->Format().image, LSolidColor{}, 500, 1000.0 / 30.0, false, 0);
    LFrameRecord frame;
    int frames = 0;
    while (black.ReadFrame(&task, &frame, 0)) {
        // Moves all stamps on by 40 ms, so the first picture no longer lies at zero and has to be
        // written there a second time.
        frame.timeMs += 40;
        ASSERT_TRUE(writer->WriteFrame(&frame));
        frames++;
    }
    EXPECT_GT(frames, 10);
    // Dropping the last reference drains the encoder and completes the file, so the result and the
    // probes are good only after this line.
    writer = FrameWriterHolder();
    EXPECT_TRUE(result->completed);
    EXPECT_EQ(result->writeError, 0);
    EXPECT_EQ(Probe(path, "stream=codec_name,width,height", "v"), "h264,1280,720\n");
    // The first frame came at 40 ms and was written at 0 as well.
    EXPECT_EQ(Probe(path, "stream=nb_frames", "v"), std::to_string(frames + 1) + "\n");
    EXPECT_EQ(Probe(path, "stream=start_time", "v"), "0.000000\n");
}

TEST_F(EncodingJobs, AnAudioEncoderThatFailsFailsTheJob)
{
    // No channels: the AAC encoder cannot open. The job is refused, with a
    // failed writer and a failed sink, and no file is made; with channels the same
    // job runs.
    VideoFrameFormat format;
    format.image = LImageFormat::Make(kPixelFormatBGRA32, 64, 48);
    format.frameRate = 30.0;
    LNullTaskContext task;
    for (const char* name : {"silent.mp4", "silent.mkv"}) {
        SCOPED_TRACE(name);
        const std::string path = dir_ + "/" + name;
        const VideoExportSettings settings =
            std::string(name).find(".mkv") != std::string::npos ? WithContainer(kContainerMatroska) : Mp4();
        FrameWriterHolder writer;
        LSoundSink sink;
        EXPECT_FALSE(CreateVideoAudioOutput(&task, path.c_str(), format, 44100, 0, settings, &writer, &sink));
        // Both holders are filled even on refusal, so they can be asked for their state without a
        // null check.
        EXPECT_TRUE(writer->IsFailed());
        EXPECT_TRUE(sink->HasFailed());
        writer = FrameWriterHolder();
        EXPECT_TRUE(std::filesystem::is_empty(dir_)) << "a file was left";
        // The same path and settings again, with two channels: the refused attempt must not stand
        // in the way of this one.
        ASSERT_TRUE(CreateVideoAudioOutput(&task, path.c_str(), format, 44100, 2, settings, &writer, &sink));
        EXPECT_FALSE(writer->IsFailed());
        EXPECT_FALSE(sink->HasFailed());
        // Both holders are emptied before the path is removed, so the output has finished with the
        // file by then.
        sink = LSoundSink();
        writer = FrameWriterHolder();
        // The next container begins with the check for an empty folder, so this file must not
        // stay.
        std::filesystem::remove(path);
    }
}

// A cancelled job makes nothing.
TEST_F(EncodingJobs, ACancelledJobMakesNoFile)
{
    class Cancelled : public LNullTaskContext
    {
    public:
        bool IsCancelled() override { return true; }
    };
    Cancelled task;
    VideoFrameFormat format;
    format.image = LImageFormat::Make(kPixelFormatBGRA32, 64, 48);
    // One container of our own muxer and one of the component's, since the two take different
    // roads and both have to heed the cancelled task.
    for (int32_t container : {kContainerMp4, kContainerAsf}) {
        const std::string path = dir_ + "/cancelled";
        FrameWriterHolder writer;
        LSoundSink sink;
        EXPECT_FALSE(CreateVideoAudioOutput(&task, path.c_str(), format, 44100, 2, WithContainer(container),
                                            &writer, &sink));
        EXPECT_EQ(writer->GetStatus(), kNodeCannotWork);
        EXPECT_TRUE(sink->HasFailed());
        FrameWriterHolder alone;
        // The road without sound is checked as well, as it has an entry of its own.
        CreateVideoOutput(&alone, &task, path.c_str(), format, WithContainer(container));
        EXPECT_EQ(alone->GetStatus(), kNodeCannotWork);
        // Looked at while the failed writers and the sink still exist, so not even a working file
        // may have been made.
        EXPECT_TRUE(std::filesystem::is_empty(dir_)) << container;
    }
}

} // namespace

// Export to Video below its windows: the frame size rule, the extension
// table, the settings record, the graph before the writer and the sound
// processes, the credit line's place, and whole exports of a sox-made sine
// checked with ffprobe (a copy kept for a person to play).

#include "video/export/video_export.h"

#include "audio/analysis/cache_retention.h"
#include "audio/io/wave/wave_file.h"
#include "audio/stream/channel_convert.h"
#include "audio/stream/peak_limiter.h"
#include "audio/stream/resample.h"
#include "core/threads/task_context.h"
#include "file_mode_cases.h"
#include "image/codecs/codec_fixtures_helper.h"
#include "pinned_fonts.h"
#include "platform/media/audio_encoder.h"
#include "platform/media/codec_component.h"
#include "run_tool.h"
#include "video/encode/channel_remix_source.h"
#include "video/encode/video_export_settings.h"
#include "video/export/export_graph.h"
#include "video/export/timecode_overlay.h"
#include "video/mux/mp4_muxer.h"
#include "video/pipeline/frame_filters.h"
#include "video/pipeline/look_ahead_frame_source.h"
#include "video/pipeline/solid_color_frame_source.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

class ToolFolder
{
public:
    ToolFolder()
    {
        // The array must be writable, as mkdtemp replaces the X letters in place.
        char name[] = "/tmp/klangor-export-XXXXXX";
        path_ = mkdtemp(name) ? name : "";
    }
    // Runs when the fixture or the local object ends, so a file meant to stay has to be copied out
    // before that.
    ~ToolFolder() { std::filesystem::remove_all(path_); }
    std::string File(const std::string& name) const { return path_ + "/" + name; }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

// A sox-made sine at a rate and channel count, seconds long, at a gain in dB.
LSoundSource Sine(const ToolFolder& dir, int rate, int channels, double seconds, const char* gain = "-6")
{
    // The name holds the rate and channel count but not the length or gain, so a second call with
    // the same two values in one folder writes the same path again.
    const std::string path = dir.File("sine" + std::to_string(rate) + "_" + std::to_string(channels) + ".wav");
    EXPECT_TRUE(RunTool({"sox", "-n", "-r", std::to_string(rate), "-c", std::to_string(channels), "-b", "16",
                         path, "synth", std::to_string(seconds), "sine", "440", "gain", gain}));
    LSoundSource s;
    OpenWaveFile(s, path.c_str());
    EXPECT_EQ(s->GetStatus(), kStreamOk);
    return s;
}

std::string Probe(const std::string& path, const char* entries, const char* select = nullptr)
{
    // Returns the bare values: csv=p=0 leaves out the section names, so one stream is one line of
    // comma-separated fields ending in a newline. Without a selection all streams are listed, one
    // line each.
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

std::string ReadAll(const std::string& path)
{
    // A file that cannot be opened gives an empty string, so a lost target also fails the
    // comparison with its earlier bytes.
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The filters between the writer's end of the chain and the background.
std::vector<std::string> ChainOf(const LFrameSourceRef& end)
{
    // Walks from the writer's side back through Input(), so the names come in the reverse of the
    // order in which a frame passes the filters. A node that is no LFrameFilter ends the walk. Any
    // type not tested for here is named "source", so a new kind of filter needs its own branch.
    std::vector<std::string> names;
    LFrameSource* node = end.Get();
    while (node) {
        if (dynamic_cast<LMinIntervalFilter*>(node))
            names.push_back("interval");
        else if (dynamic_cast<LLookAheadFrameSource*>(node))
            names.push_back("lookahead");
        else if (dynamic_cast<LCentreFilter*>(node))
            names.push_back("pad");
        else if (dynamic_cast<LPixelFormatFilter*>(node))
            names.push_back("pixels");
        else if (dynamic_cast<LFlattenAlphaFilter*>(node))
            names.push_back("flatten");
        else if (auto* scale = dynamic_cast<LScaleFrameFilter*>(node))
            names.push_back("scale " + std::to_string(scale->Format().image.width) + "x" +
                            std::to_string(scale->Format().image.height));
        else
            names.push_back("source");
        auto* filter = dynamic_cast<LFrameFilter*>(node);
        node = filter ? filter->Input().Get() : nullptr;
    }
    return names;
}

TEST(FitFrameToAspect, SizesOfEachChoice)
{
    // In these rows one side is kept and the other grows to reach the ratio, cut to a whole
    // number: 1000 x 1000 at 16:9 becomes 1777 x 1000 (1777.8), and 1000 x 500 becomes 1000 x 562
    // (562.5). One zero side is enough to get the default size, and the function then returns
    // true. Odd results such as 1777 are allowed.
    const struct
    {
        int32_t aspect, w, h, outW, outH;
        bool defaulted;
    } cases[] = {
        {kExportAspect16x9, 1000, 1000, 1777, 1000, false}, {kExportAspect16x9, 1000, 500, 1000, 562, false},
        {kExportAspect4x3, 1000, 500, 1000, 750, false},    {kExportAspect16x9, 1024, 768, 1365, 768, false},
        {kExportAspect16x9, 1920, 1080, 1920, 1080, false}, {kExportAspect4x3, 0, 0, 1400, 1050, true},
        {kExportAspect16x9, 0, 0, 1920, 1080, true},        {kExportAspectOriginal, 0, 5, 1920, 1080, true},
        {kExportAspectOriginal, 1000, 500, 1000, 500, false},
    };
    for (const auto& c : cases) {
        ExportVideoOptions options;
        options.aspectRatio = c.aspect;
        // Copies, because FitFrameToAspect reads the size from these variables and writes the new
        // one back into them.
        int32_t w = c.w, h = c.h;
        EXPECT_EQ(FitFrameToAspect(&options, &w, &h), c.defaulted) << c.w << "x" << c.h << " " << c.aspect;
        EXPECT_EQ(w, c.outW) << c.w << "x" << c.h << " " << c.aspect;
        EXPECT_EQ(h, c.outH) << c.w << "x" << c.h << " " << c.aspect;
    }
}

TEST(VideoExportRecord, ExtensionsNamesAndSettings)
{
    // The lookup needs the dot and is case-sensitive: ".MP4", "mp4" and an empty text all give -1.
    const struct
    {
        const char* ext;
        int32_t type;
    } exts[] = {{".avi", 0},   {".wmv", 1},  {".asf", 1},  {".mpg", 2},  {".3gp", 3},   {".mp4", 4},
                {".m4v", 18},  {".mov", 5},  {".flv", 6},  {".dpg", 8},  {".swf", 9},   {".rm", 10},
                {".gif", 11},  {".dv", 12},  {".m2ts", 13}, {".mkv", 15}, {".divx", 19}, {".xvid", 20},
                {".apng", 22}, {".amv", 21}, {".ogv", 16}, {".webm", 17}, {".MP4", -1}, {"mp4", -1},
                {"", -1}};
    for (const auto& e : exts)
        EXPECT_EQ(ContainerTypeOfExtension(e.ext), e.type) << e.ext;

    // Folder and extension are dropped, '@' becomes '-' and ':' becomes '_'.
    EXPECT_EQ(ExportFileNameOf("/music/a@b:c.mp3"), "a-b_c");
    EXPECT_EQ(ExportFileNameOf("/music/take 1.wav"), "take 1");

    // Quality by resolution for the H.264 containers; WMV keeps its values.
    const uint32_t quality[3] = {4, 3, 1};
    for (int32_t resolution = 0; resolution < 3; ++resolution) {
        for (int32_t container : {kContainerMp4, kContainerMov, kContainerMatroska}) {
            VideoExportSettings s;
            FillVideoExportSettings(&s, container, resolution);
            EXPECT_EQ(s.containerType, container);
            EXPECT_EQ(s.general.videoCodec, kVideoCodecH264);
            EXPECT_EQ(s.general.audioCodec, kAudioCodecAac);
            EXPECT_EQ(s.general.video.qualityLevel, quality[resolution]) << container;
            EXPECT_EQ(s.general.video.bitRate, 1024u);
            EXPECT_EQ(s.general.audio.bitRate, 192u);
            EXPECT_EQ(s.general.keepSourceChannels, 1);
            EXPECT_TRUE(IsH264VideoExport(s)) << container;
        }
        // AVI has its own record beside the general one. There only the H.264 quality follows the
        // resolution, while the MPEG-4 quality stays at 3. The fixed 44100 Hz and 2 channels are
        // what later makes the sound test resample and remix for this container.
        VideoExportSettings avi;
        FillVideoExportSettings(&avi, kContainerAvi, resolution);
        EXPECT_EQ(avi.avi.codecChoice, 2u);
        EXPECT_EQ(avi.avi.h264.qualityLevel, quality[resolution]);
        EXPECT_EQ(avi.avi.mpeg4.qualityLevel, 3u);
        EXPECT_EQ(avi.avi.sampleRate, 44100u);
        EXPECT_EQ(avi.avi.channels, 2);
        VideoExportSettings wmv;
        FillVideoExportSettings(&wmv, kContainerAsf, resolution);
        EXPECT_EQ(wmv.wmv.videoBitRate, 4096u);
        EXPECT_EQ(wmv.wmv.maxVideoBitRate, 8192u);
        EXPECT_EQ(wmv.wmv.audioBitRate, 128u);
        EXPECT_EQ(wmv.general.video.qualityLevel, 3u);
    }
    EXPECT_EQ(SoundDurationMs(441000, 44100), 10000);
    // 44099 frames last 999.98 ms and are cut to 999, not rounded. A rate of 0 must give 0 and not
    // divide.
    EXPECT_EQ(SoundDurationMs(44099, 44100), 999);
    EXPECT_EQ(SoundDurationMs(1000, 0), 0);
}

TEST(ExportGraph, FittingAndLayouts)
{
    // The picture is scaled to fit inside the frame with its shape kept: 1000 x 750 in 1920 x 1080
    // takes the smaller factor, 1.44, and gives 1440 x 1080. A width one pixel off the frame's
    // ends at the full frame, and a source with a zero side takes the whole frame.
    const struct
    {
        int32_t w, h, W, H, outW, outH;
    } fits[] = {{1000, 750, 1920, 1080, 1440, 1080},
                {1919, 1080, 1920, 1080, 1920, 1080},
                {1921, 1080, 1920, 1080, 1920, 1080},
                {640, 480, 640, 480, 640, 480},
                {0, 480, 640, 360, 640, 360}};
    for (const auto& f : fits) {
        // Start from zero so that the expected sizes can only come from the call.
        int32_t w = 0, h = 0;
        FitExportFrame(f.w, f.h, f.W, f.H, &w, &h);
        EXPECT_EQ(w, f.outW) << f.w << "x" << f.h;
        EXPECT_EQ(h, f.outH) << f.w << "x" << f.h;
    }
    // The position in this table is the index the lookup must return, so the order matters.
    // SoundBeforeTheSink counts on it: a mono source there is layout 0 and its stereo result is
    // layout 1.
    const int64_t masks[kChannelLayoutCount] = {
        0x4,   0x3,   0xB,   0x103, 0x7,   0xF,   0x107, 0x10F, 0x603, 0x33,  0x607, 0x60F, 0x37, 0x3F,
        0x707, 0x6C3, 0x137, 0x70F, 0x13F, 0x6CB, 0x637, 0x6C7, 0x63F, 0x6CF, 0xFF,  0x737, 0x60000000};
    for (int i = 0; i < kChannelLayoutCount; ++i)
        EXPECT_EQ(ChannelLayoutIndex(masks[i]), uint32_t(i)) << i;
    // A mask that is not in the table, 0 included, gives all bits set and not a default layout.
    EXPECT_EQ(ChannelLayoutIndex(0x1), 0xFFFFFFFFu);
    EXPECT_EQ(ChannelLayoutIndex(0), 0xFFFFFFFFu);
    // Packed rows of a scaled frame in multiples of 16 bytes.
    EXPECT_EQ(ScaledRowStride(kPixelFormatBGRA32, 5), 32u);
    EXPECT_EQ(ScaledRowStride(kPixelFormatBGR24, 1366), 4112u);
    EXPECT_EQ(ScaledRowStride(kPixelFormatIndexed8, 17), 32u);

    // A zero size gives a source of status 6.
    LFrameSourceRef black(new LSolidColorFrameSource(LImageFormat::Make(kPixelFormatBGRA32, 64, 48), {}, 1000,
                                                     40.0, false, 0));
    LFrameSourceRef zero;
    // The call always has to leave a source in the reference, so the failure is read from its
    // status and not from a null.
    ScaleFrameSource(&zero, black, 0, 48);
    EXPECT_EQ(zero->GetStatus(), kNodeZeroSize);
}

// Components present: the codec libraries are the system's here.
bool AllPresent(LTaskContext*, const char*, std::string& out)
{
    // Clears the text and reports success for whatever component is asked for, so no export in
    // these tests stops at that question.
    out.clear();
    return true;
}

class ExportRuns : public testing::Test
{
protected:
    void SetUp() override { SetVideoComponentFinder(AllPresent); }
    // The finder is set through a free function and outlives the fixture, so it is put back for
    // the tests that run after.
    void TearDown() override { SetVideoComponentFinder(nullptr); }
    // The test framework makes a new fixture for each test, so tests do not share files, but the
    // cases looped over inside one test do.
    ToolFolder dir_;
};

// The chain the graph puts before an MP4 writer for a source of a size.
TEST_F(ExportRuns, GraphBeforeTheWriter)
{
    // The names run from the writer to the source. The two rows differ only in the scaling step,
    // which is needed when the source's size is not the writer's.
    const struct
    {
        int32_t w, h;
        std::vector<std::string> chain;
    } cases[] = {
        {1000, 750, {"interval", "lookahead", "pad", "pixels", "flatten", "scale 1440x1080", "source"}},
        {1920, 1080, {"interval", "lookahead", "pad", "pixels", "flatten", "source"}},
    };
    for (const auto& c : cases) {
        LFrameSourceRef frames(new LSolidColorFrameSource(LImageFormat::Make(kPixelFormatBGRA32, c.w, c.h), {},
                                                          1000, 1000.0 / 30, false, 0));
        VideoExportSettings settings;
        FillVideoExportSettings(&settings, kContainerMp4, 0);
        FrameWriterHolder writer;
        LSoundSink sink;
        LSoundSource none;
        LNullTaskContext task;
        // The writer takes the size it is given; a 1000 x 750 picture goes
        // into a 1920 x 1080 one when the writer is made at that size.
        LFrameSourceRef sized = frames;
        if (c.w != 1920) {
            // Open at 1920 x 1080 through a stand-in of that size, then
            // build the chain for the real source against that writer.
            LFrameSourceRef big(new LSolidColorFrameSource(LImageFormat::Make(kPixelFormatBGRA32, 1920, 1080), {},
                                                           1000, 1000.0 / 30, false, 0));
            ASSERT_TRUE(OpenVideoExportOutput(&task, big->Format(), 0, 0, dir_.File("g.mp4").c_str(), writer, sink,
                                              settings, 0, 0));
            ASSERT_EQ(writer->Format().image.width, 1920);
            ASSERT_EQ(writer->Format().image.height, 1080);
            // Lets go of the first writer before the next export opens the same path.
            // LaunchVideoExport below then fills the holder again, and the size is read from that
            // new writer.
            writer = FrameWriterHolder();
        }
        // Works on the reference in place: after the call, sized is the end of the chain nearest
        // the writer and no longer the bare source.
        ASSERT_TRUE(LaunchVideoExport(&task, sized, none, dir_.File("g.mp4").c_str(), writer, sink, settings, 0, 0,
                                      0, -1));
        // A source keeps its own size in the writer: no scaler when equal.
        const int32_t W = writer->Format().image.width, H = writer->Format().image.height;
        // The expected chain follows from the size the writer really took. If it took 1000 x 750
        // for the first row, no scaler is expected there either.
        if (W == c.w && H == c.h)
            EXPECT_EQ(ChainOf(sized), cases[1].chain) << c.w;
        else
            EXPECT_EQ(ChainOf(sized), c.chain) << c.w;
    }
}

// The sound processes: rate, layout or channel count, and the limiter.
TEST_F(ExportRuns, SoundBeforeTheSink)
{
    LNullTaskContext task;
    // Decides which of two ways turns mono into stereo: the layout remix when the codec component
    // was found, the plain channel conversion otherwise. The test has to pass on machines with and
    // without it.
    const bool component = platform::media::GetCodecComponentState().resolved;
    // AVI asks for 44100 Hz stereo, so its mono row is remixed and its 22050 Hz row resampled. The
    // MP4 row keeps the channels of its source and already has a fitting rate, so nothing is
    // expected to change.
    const struct
    {
        const char* ext;
        int32_t container, rate, channels;
        bool resampled, remixed;
    } cases[] = {
        {"avi", kContainerAvi, 44100, 1, false, true},
        {"avi", kContainerAvi, 22050, 2, true, false},
        {"mp4", kContainerMp4, 44100, 2, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.ext) + " " + std::to_string(c.rate) + "/" + std::to_string(c.channels));
        LSoundSource sound = Sine(dir_, c.rate, c.channels, 1.0);
        LFrameSourceRef frames(new LSolidColorFrameSource(LImageFormat::Make(kPixelFormatBGRA32, 320, 240), {},
                                                          1000, 1000.0 / 30, false, 0));
        VideoExportSettings settings;
        FillVideoExportSettings(&settings, c.container, 0);
        FrameWriterHolder writer;
        LSoundSink sink;
        LExportAudioSteps steps;
        ASSERT_TRUE(LaunchVideoExport(&task, frames, sound, dir_.File(std::string("s.") + c.ext).c_str(), writer,
                                      sink, settings, 0, 0, 0, -1, &steps));
        ASSERT_FALSE(sink->HasFailed());
        EXPECT_EQ(steps.resampled, c.resampled);
        // The launch replaces sound with the end of its own chain of processes, so this compares
        // what the sink is fed with what it was opened for.
        EXPECT_EQ(sound->GetRate(), sink->GetRate());
        EXPECT_EQ(sound->GetChannels(), sink->GetChannels());
        if (c.remixed) {
            EXPECT_EQ(steps.layoutRemixed, component);
            EXPECT_EQ(steps.channelsConverted, !component);
            if (component) {
                EXPECT_EQ(steps.layoutFrom, 0);
                EXPECT_EQ(steps.layoutTo, 1);
            }
        }
        // The resampled row is left out: filtering can lift peaks above those of the source, so
        // nothing is claimed about its limiter.
        if (!c.resampled)
            EXPECT_FALSE(steps.limited); // 16-bit sound stays below 0.99997
    }
    // The limiter's edge: exactly 0.99997 passes, 1.0 is limited.
    class Level : public LSoundSourceBase
    {
    public:
        // Only the declared bound differs between the two cases. The samples are silent, which
        // shows that the limiter is chosen by the bound a source states and not by measuring its
        // sound.
        explicit Level(float bound) : LSoundSourceBase(44100, 2, bound) {}
        // 8 bytes for each frame: two channels of 4-byte floats.
        void Read(float* out, LSoundTime frames) override { std::memset(out, 0, size_t(frames) * 8); }
        LSoundTime GetPosition() override { return 0; }
        LSoundTime GetLength() override { return 44100; }
    };
    // These bits are exactly 1 - 1/32768, or 32767/32768, the highest positive 16-bit sample. The
    // decimal 0.99997 would round to a slightly larger float and miss the edge, so the value is
    // built from its bits.
    uint32_t bits = 0x3F7FFE00u;
    float edge;
    std::memcpy(&edge, &bits, 4);
    for (const auto& [bound, limited] : {std::pair{edge, false}, std::pair{1.0f, true}}) {
        LSoundSource sound(new Level(bound));
        LFrameSourceRef frames(new LSolidColorFrameSource(LImageFormat::Make(kPixelFormatBGRA32, 320, 240), {},
                                                          1000, 1000.0 / 30, false, 0));
        VideoExportSettings settings;
        FillVideoExportSettings(&settings, kContainerMp4, 0);
        FrameWriterHolder writer;
        LSoundSink sink;
        LExportAudioSteps steps;
        ASSERT_TRUE(LaunchVideoExport(&task, frames, sound, dir_.File("l.mp4").c_str(), writer, sink, settings, 0,
                                      0, 0, -1, &steps));
        EXPECT_EQ(steps.limited, limited) << bound;
    }
}

// The credit line sits 1.5, 4.0 or 6.5 text heights above the bottom.
TEST_F(ExportRuns, CreditLinePlace)
{
    // The distance grows with what is drawn below the line: 1.5 with neither picture nor meter,
    // 4.0 with the meter alone, 6.5 with the default picture and the meter.
    const struct
    {
        int32_t background;
        bool visualizer;
        double factor;
    } cases[] = {{kExportBackgroundNone, false, 1.5}, {kExportBackgroundDefault, true, 6.5}, {kExportBackgroundNone, true, 4.0}};
    for (const auto& c : cases) {
        ExportVideoOptions options;
        options.backgroundType = c.background;
        options.includeVolumeVisualizer = c.visualizer;
        options.includeTimeVisualizer = 0;
        LFrameSourceRef black(new LSolidColorFrameSource(LImageFormat::Make(kPixelFormatBGRA32, 1920, 1080), {},
                                                         1000, 1000.0 / 30, false, 0));
        WatermarkFrameSource mark(black, &options, kWatermarkText, WatermarkFontPixels(1920, 1080));
        LFrameRecord frame;
        ASSERT_TRUE(mark.ReadFrame(nullptr, &frame, 0));
        const int th = mark.LastTextHeight();
        ASSERT_GT(th, 0);
        // The product is cut before it is subtracted. For a text height of 31 and a factor of 1.5
        // that is 46.5, so 46, and the line starts at row 1034.
        EXPECT_EQ(mark.LastY(), 1080 - int(std::trunc(c.factor * th))) << c.factor;
        // Something grey was drawn in the text's rows and nothing above them.
        uint8_t* pixels = frame.image.PrepareAndGetPixels();
        // Every row outside the text's own is counted in above, those below it included, so the
        // second check covers the whole rest of the picture.
        int lit = 0, above = 0;
        for (int y = 0; y < 1080; ++y)
            for (int x = 0; x < 1920; x += 2) {
                const uint8_t* p = pixels + uint64_t(y) * frame.image.strides[0] + 4 * uint64_t(x);
                if (p[1] > 60)
                    (y >= mark.LastY() && y < mark.LastY() + th ? lit : above)++;
            }
        EXPECT_GT(lit, 100) << c.factor;
        EXPECT_EQ(above, 0) << c.factor;
    }
    // Both values agree with the smaller of height / 35 and width / 45: for 1920 x 1080 that is
    // 30.9 against 42.7, for 1000 x 1080 it is 22.2 against 30.9.
    EXPECT_FLOAT_EQ(float(WatermarkFontPixels(1920, 1080)), 1080.0f / 35.0f);
    EXPECT_FLOAT_EQ(float(WatermarkFontPixels(1000, 1080)), 1000.0f / 45.0f);
}

// Whole exports of a 10 s sine with the three overlays: black 4:3 frames,
// and the default picture at its own size whatever the aspect choice.
TEST_F(ExportRuns, WholeExportsIntoMp4)
{
    // Without a picture the size comes from the 4:3 default of FitFrameToAspect, 1400 x 1050. The
    // second row asks for 4:3 as well but must come out at 1280 x 720.
    const struct
    {
        int32_t background, aspect;
        const char* name;
        const char* video;
    } cases[] = {
        {kExportBackgroundNone, kExportAspect4x3, "export_nobg_4x3.mp4", "h264,1400,1050,30/1\n"},
        {kExportBackgroundDefault, kExportAspect4x3, "export_default.mp4", "h264,1280,720,30/1\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ExportVideoOptions options;
        options.backgroundType = c.background;
        options.aspectRatio = c.aspect;
        options.outputPath = dir_.File(c.name);
        LSoundSource sound = Sine(dir_, 44100, 2, 10.0);
        // The meter gets a source of its own, so that its measuring and the export's reading each
        // keep a separate position.
        LSoundSource meter = Sine(dir_, 44100, 2, 10.0);
        // The background and the overlays are both given this length, so a wrong value would
        // change the whole film. That is why it is asserted first.
        const int64_t duration = SoundDurationMs(sound->GetLength(), sound->GetRate());
        ASSERT_EQ(duration, 10000);
        LFrameSourceRef frames =
            AddExportOverlays(MakeStillBackground(options, duration), options, meter, duration);
        LNullTaskContext task;
        ASSERT_EQ(RunVideoExport(&task, options, frames, sound, nullptr), kVideoExportDone);
        EXPECT_EQ(Probe(options.outputPath, "stream=codec_name,width,height,r_frame_rate", "v"), c.video);
        EXPECT_EQ(Probe(options.outputPath, "stream=codec_name", "a"), "aac\n");
        // The container's length need not be exact, since picture and sound end on whole frames
        // and packets. 0.1 s is three pictures at 30 fps.
        const double seconds = std::atof(Probe(options.outputPath, "format=duration").c_str());
        EXPECT_NEAR(seconds, 10.0, 0.1);
        // No temporary file is left beside it.
        const std::string hidden = "." + std::filesystem::path(options.outputPath).stem().string() + ".";
        for (const auto& entry :
             std::filesystem::directory_iterator(std::filesystem::path(options.outputPath).parent_path()))
            EXPECT_NE(entry.path().filename().string().rfind(hidden, 0), 0u) << entry.path();
        // Has to happen inside the test, as the fixture removes the folder afterwards.
        testfonts::KeepCopy(options.outputPath, c.name);
    }
}

TEST_F(ExportRuns, BothRoadsFollowTheFileModeRule)
{
    // One extension for each of the two writers, because each creates and commits its file in its
    // own code.
    for (const char* extension : {".mp4", ".wmv"}) {
        SCOPED_TRACE(extension);
        // The helper gets two callbacks: one turns a case number into a path, the other exports to
        // a path and tells whether that worked. The helper itself prepares the files and checks
        // their modes.
        ExpectFileModeRule([&](int n) { return dir_.File("mode" + std::to_string(n) + extension); },
                           [&](const std::string& path) {
                               ExportVideoOptions options;
                               options.backgroundType = kExportBackgroundNone;
                               options.outputPath = path;
                               // The overlays have no part in this rule, and leaving them out
                               // keeps the many small exports quick.
                               options.includeWatermark = options.includeTimeVisualizer =
                                   options.includeVolumeVisualizer = 0;
                               LSoundSource sound = Sine(dir_, 44100, 2, 1.0);
                               LFrameSourceRef frames = MakeStillBackground(options, 1000);
                               LNullTaskContext task;
                               return RunVideoExport(&task, options, frames, sound, nullptr) == kVideoExportDone;
                           });
        // Depends on the helper's numbering: case 3 is the one whose path is a link, and the video
        // has to be found in the file behind it.
        EXPECT_EQ(Probe(LinkedFileOf(dir_.File(std::string("mode3") + extension)), "stream=codec_type", "v"),
                  "video\n");
        for (const auto& entry : std::filesystem::directory_iterator(dir_.Path()))
            EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path();
    }
}

// At its first progress report the export's temporary (the folder's one
// ".<name>." entry) is swapped for a link to a 0640 file in another folder,
// as another user of the folder could. The writers keep writing the file
// they made and the commit sees the name no longer holds it: the linked file
// keeps its bytes and mode, the target is a whole video or absent, and no
// temporary is left.
class SwapTemporaryForLink : public LNullTaskContext
{
public:
    SwapTemporaryForLink(std::string folder, std::string prefix, std::string victim)
        : folder_(std::move(folder)), prefix_(std::move(prefix)), victim_(std::move(victim))
    {
    }
    void SetProgress(double) override
    {
        // Acts on the first report only but goes on counting, so Calls() tells whether the export
        // reported progress at all.
        if (calls_++ != 0)
            return;
        for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
            const std::string name = entry.path().filename().string();
            if (name.rfind(prefix_, 0) != 0)
                continue;
            // Noted before the swap is tried, so the list holds each temporary that was found,
            // even when swapping it fails.
            swapped_.push_back(name);
            const std::string link = folder_ + "/link-being-planted";
            // symlink cannot take a name that exists, so the link is made under another name and
            // renamed over the temporary in one step. Both names are in the same folder because
            // rename does not cross file systems.
            if (symlink(victim_.c_str(), link.c_str()) != 0 ||
                rename(link.c_str(), entry.path().c_str()) != 0)
                ADD_FAILURE() << "could not swap " << name;
        }
    }
    int Calls() const { return calls_; }
    const std::vector<std::string>& Swapped() const { return swapped_; }

private:
    std::string folder_, prefix_, victim_;
    int calls_ = 0;
    std::vector<std::string> swapped_;
};

TEST_F(ExportRuns, AnExportLeavesALinkSwappedForItsTemporaryAlone)
{
    for (const char* extension : {".mp4", ".wmv"}) {
        SCOPED_TRACE(extension);
        // A folder of its own keeps the linked file out of the way of the search for leftovers in
        // dir_.
        ToolFolder outside;
        const std::string victim = outside.File("victim.bin");
        {
            std::ofstream out(victim, std::ios::binary);
            out << "bytes that must stay";
        }
        // Set explicitly, since the mode of a new file depends on the umask of whoever runs the
        // test.
        ASSERT_EQ(chmod(victim.c_str(), 0640), 0);
        const std::string target = dir_.File(std::string("swapped") + extension);
        ExportVideoOptions options;
        options.backgroundType = kExportBackgroundNone;
        options.outputPath = target;
        options.includeWatermark = options.includeTimeVisualizer = options.includeVolumeVisualizer = 0;
        LSoundSource sound = Sine(dir_, 44100, 2, 4.0);
        LFrameSourceRef frames = MakeStillBackground(options, 4000);
        SwapTemporaryForLink task(dir_.Path(), ".swapped.", victim);
        const int outcome = RunVideoExport(&task, options, frames, sound, nullptr);
        ASSERT_GT(task.Calls(), 0);
        // Without this the test could pass with nothing swapped. It also fixes the number of
        // temporaries an export may have at one time.
        ASSERT_EQ(task.Swapped().size(), 1u) << "the export's one temporary was not there to swap";
        EXPECT_TRUE(ReadAll(victim) == "bytes that must stay") << "the linked file was written";
        struct stat st;
        ASSERT_EQ(stat(victim.c_str(), &st), 0);
        // The mask drops the file type and leaves the permission bits for the comparison.
        EXPECT_EQ(st.st_mode & 07777, 0640u);
        // Either outcome is accepted, as long as it is honest: a reported success needs a whole
        // video, a reported failure needs an absent target.
        if (outcome == kVideoExportDone) {
            // lstat looks at the name itself. stat would follow a link, and a target that had
            // become one would pass as a regular file.
            ASSERT_EQ(lstat(target.c_str(), &st), 0);
            EXPECT_TRUE(S_ISREG(st.st_mode)) << "the target became a link";
            EXPECT_EQ(Probe(target, "stream=codec_type", "v"), "video\n");
        } else {
            EXPECT_EQ(outcome, kVideoExportFailed);
            EXPECT_NE(lstat(target.c_str(), &st), 0) << "a failed export left a target";
        }
        for (const auto& entry : std::filesystem::directory_iterator(dir_.Path()))
            EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path();
    }
}

// Runs a step when the export reports its end (progress 1): what the writers
// do after it is their final drain.
class AtTheEnd : public LNullTaskContext
{
public:
    explicit AtTheEnd(std::function<void()> step) : step_(std::move(step)) {}
    void SetProgress(double fraction) override
    {
        if (fraction >= 1.0 && step_) {
            step_();
            // Cleared after its first run, so a second report of 1 does not repeat the step.
            step_ = nullptr;
        }
    }

private:
    std::function<void()> step_;
};

uint64_t NoRoom(const char*)
{
    // The same small number of free bytes for any path, standing for a disk that is nearly full.
    return 1024;
}

// A packet of the final drain that does not reach the file fails the
// export: the MP4 writer refusing its last samples (their index entries
// cannot be allocated), the WMV road losing its last sound packets on a
// disk without room. The earlier file stays and no temporary is left.
TEST_F(ExportRuns, APacketLostInTheFinalDrainFailsTheExport)
{
    // Each row carries the switch that makes its own writer refuse data. Only the WMV row also
    // needs the disk to look full.
    const struct
    {
        const char* extension;
        void (*refuse)(bool);
        bool lowDisk;
    } cases[] = {
        {".mp4", RefuseMp4SampleIndexForTesting, false},
        {".wmv", platform::media::RefuseMediaWriterDataForTesting, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.extension);
        const std::string target = dir_.File(std::string("drained") + c.extension);
        {
            std::ofstream out(target, std::ios::binary);
            out << "an earlier file";
        }
        ExportVideoOptions options;
        options.backgroundType = kExportBackgroundNone;
        options.outputPath = target;
        options.includeWatermark = options.includeTimeVisualizer = options.includeVolumeVisualizer = 0;
        LSoundSource sound = Sine(dir_, 44100, 2, 1.3);
        LFrameSourceRef frames = MakeStillBackground(options, 1300);
        // Shows that the end was reported and the step ran. Without it a failure from some other
        // cause would pass for the one wanted.
        bool refused = false;
        AtTheEnd task([&] {
            // Switched on only now, so everything before the drain is written as usual and only
            // the last packets are lost.
            c.refuse(true);
            if (c.lowDisk)
                SetFreeDiskSpaceProbe(NoRoom);
            refused = true;
        });
        const int outcome = RunVideoExport(&task, options, frames, sound, nullptr);
        // Both switches outlast the export, so they are put back before any check and before the
        // second export, which has to succeed.
        c.refuse(false);
        SetFreeDiskSpaceProbe(nullptr);
        EXPECT_TRUE(refused);
        EXPECT_EQ(outcome, kVideoExportFailed);
        EXPECT_TRUE(ReadAll(target) == "an earlier file") << "the target was replaced";
        for (const auto& entry : std::filesystem::directory_iterator(dir_.Path()))
            EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path();
        // Without the refusal the same export replaces it.
        frames = MakeStillBackground(options, 1300);
        sound = Sine(dir_, 44100, 2, 1.3);
        LNullTaskContext plain;
        EXPECT_EQ(RunVideoExport(&plain, options, frames, sound, nullptr), kVideoExportDone);
        // No stream is selected, so this also checks that the file has both streams, the video
        // first.
        EXPECT_EQ(Probe(target, "stream=codec_type"), "video\naudio\n");
    }
}

// An export with sound whose audio encoder cannot start fails on both roads
// and leaves no file; without a sound it is made.
TEST_F(ExportRuns, AnAudioEncoderThatCannotStartFailsTheExport)
{
    for (const char* extension : {".mp4", ".mkv", ".wmv"}) {
        SCOPED_TRACE(extension);
        // The encoder is refused in both rows. The second succeeds because an export without a
        // sound does not need it.
        const struct
        {
            bool sound;
            int outcome;
        } rows[] = {{true, kVideoExportFailed}, {false, kVideoExportDone}};
        for (const auto& row : rows) {
            SCOPED_TRACE(row.sound);
            const std::string target = dir_.File(std::string("mute") + extension);
            // Makes sure that a file found later was written by this run. Removing a name that
            // does not exist is no error.
            std::filesystem::remove(target);
            ExportVideoOptions options;
            options.backgroundType = kExportBackgroundNone;
            options.outputPath = target;
            options.includeWatermark = options.includeTimeVisualizer = options.includeVolumeVisualizer = 0;
            // Left empty, this stands for an export without sound.
            LSoundSource sound;
            if (row.sound)
                sound = Sine(dir_, 44100, 2, 1.0);
            LFrameSourceRef frames = MakeStillBackground(options, 1000);
            LNullTaskContext task;
            platform::media::AudioEncoder::RefuseOpenForPacketsForTesting(true);
            const int outcome = RunVideoExport(&task, options, frames, sound, nullptr);
            // Turned off again before the checks and before the next row, as the refusal is static
            // and not tied to one encoder.
            platform::media::AudioEncoder::RefuseOpenForPacketsForTesting(false);
            EXPECT_EQ(outcome, row.outcome);
            if (row.outcome == kVideoExportDone)
                EXPECT_EQ(Probe(target, "stream=codec_type"), "video\n");
            else
                EXPECT_FALSE(std::filesystem::exists(target)) << "a file was left";
            for (const auto& entry : std::filesystem::directory_iterator(dir_.Path()))
                EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path();
        }
    }
}

class CancelAfter : public LNullTaskContext
{
public:
    explicit CancelAfter(int polls) : polls_(polls) {}
    // The first polls_ calls answer false and each later one true: with 20, the 21st call cancels.
    bool IsCancelled() override { return --polls_ < 0; }

private:
    int polls_;
};

// A cancelled or failed export keeps an existing file byte for byte.
TEST_F(ExportRuns, CancelAndFailureKeepTheTarget)
{
    const std::string target = dir_.File("kept.mp4");
    {
        std::ofstream out(target, std::ios::binary);
        out << "an earlier file";
    }
    const std::string before = ReadAll(target);
    // In the second row the million polls keep the cancel from coming first, so the background
    // value 99 is what ends the export.
    const struct
    {
        int polls;
        int32_t background;
        int outcome;
    } cases[] = {{20, kExportBackgroundNone, kVideoExportCancelled}, {1000000, 99, kVideoExportFailed}};
    for (const auto& c : cases) {
        ExportVideoOptions options;
        options.backgroundType = c.background;
        options.outputPath = target;
        options.includeWatermark = options.includeTimeVisualizer = options.includeVolumeVisualizer = 0;
        // Ten seconds of sound are meant to be far more than 20 polls can get through, so the
        // cancel arrives in the middle of the work.
        LSoundSource sound = Sine(dir_, 44100, 2, 10.0);
        LFrameSourceRef frames = MakeStillBackground(options, 10000);
        CancelAfter task(c.polls);
        EXPECT_EQ(RunVideoExport(&task, options, frames, sound, nullptr), c.outcome);
        EXPECT_EQ(ReadAll(target), before);
        size_t files = 0;
        // Adds 1 for each .mp4 name, hidden ones included. The earlier file alone makes 1.
        for (const auto& entry : std::filesystem::directory_iterator(dir_.Path()))
            files += entry.path().extension() == ".mp4";
        EXPECT_EQ(files, 1u) << "a partial file was left";
    }
}

// An encoder whose last frames fail at its flush fails the export on both
// roads: an existing target stays as it was and no temporary is left.
TEST_F(ExportRuns, AFailedEncoderFlushKeepsTheTarget)
{
    for (const char* extension : {".mp4", ".wmv"}) {
        SCOPED_TRACE(extension);
        const std::string target = dir_.File(std::string("flushed") + extension);
        {
            std::ofstream out(target, std::ios::binary);
            out << "an earlier file";
        }
        ExportVideoOptions options;
        options.backgroundType = kExportBackgroundNone;
        options.outputPath = target;
        options.includeWatermark = options.includeTimeVisualizer = options.includeVolumeVisualizer = 0;
        LSoundSource sound = Sine(dir_, 44100, 2, 1.0);
        LFrameSourceRef frames = MakeStillBackground(options, 1000);
        LNullTaskContext task;
        // Covers only the one export below. The frames before the flush are encoded normally, so
        // the failure comes when most of the file already exists.
        platform::media::FailVideoEncoderFlushForTesting(true);
        const int outcome = RunVideoExport(&task, options, frames, sound, nullptr);
        platform::media::FailVideoEncoderFlushForTesting(false);
        EXPECT_EQ(outcome, kVideoExportFailed);
        EXPECT_TRUE(ReadAll(target) == "an earlier file") << "the target was replaced";
        for (const auto& entry : std::filesystem::directory_iterator(dir_.Path()))
            EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path();
        // The same export with the flush working replaces it.
        frames = MakeStillBackground(options, 1000);
        sound = Sine(dir_, 44100, 2, 1.0);
        EXPECT_EQ(RunVideoExport(&task, options, frames, sound, nullptr), kVideoExportDone);
        EXPECT_EQ(Probe(target, "stream=codec_type", "v"), "video\n");
    }
}

} // namespace

// The animated backgrounds over a real file window holding a sox-made sine:
// frame times and count, the waveform's window around the playing position
// with the cursor's column, the view given back, a canvas that cannot be
// made, the spectrum's dB bytes (silence, a bin-centred sine under both
// analysis windows, checked against the window's gain), and whole MP4
// exports checked with ffprobe and a frame decoded by ffmpeg.

#include "video/export/animated_frame_sources.h"

#include "audio/io/wave/wave_file.h"
#include "core/settings/settings_store.h"
#include "core/threads/task_context.h"
#include "editor/filewindow/file_window.h"
#include "editor/filewindow/quick_actions.h"
#include "editor/filewindow/waveform_theme.h"
#include "image/codecs/codec_fixtures_helper.h"
#include "pinned_fonts.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/headless/inject.h"
#include "run_tool.h"
#include "tests/editor/filewindow/document_fixture.h"
#include "tests/editor/filewindow/file_window_host.h"
#include "tools/analysis/fft_panel.h"
#include "video/encode/video_export_settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

bool AllPresent(LTaskContext*, const char*, std::string& out)
{
    out.clear();
    return true;
}

class CancelledTask : public LNullTaskContext
{
public:
    bool IsCancelled() override { return true; }
};

// Red enough to be the cursor (255, 0, 0) after a lossy encoding, in B, G, R, A.
bool Red(const uint8_t* bgra)
{
    return bgra[2] >= 120 && bgra[1] < 80 && bgra[0] < 80;
}

// The column holding the most cursor-red pixels, -1 when none.
int CursorColumn(const LImageBuffer& image)
{
    LImageBuffer& pic = const_cast<LImageBuffer&>(image);
    const uint8_t* px = pic.PrepareAndGetPixels();
    int best = -1, bestCount = 0;
    for (int x = 0; x < image.format.width; ++x) {
        int count = 0;
        for (int y = 0; y < image.format.height; ++y)
            count += Red(px + size_t(y) * pic.strides[0] + size_t(x) * 4);
        if (count > bestCount) {
            best = x;
            bestCount = count;
        }
    }
    return bestCount >= image.format.height / 4 ? best : -1;
}

class AnimatedBackgrounds : public DocumentFixture
{
protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        SetVideoComponentFinder(AllPresent);
        platform::headless::SetScreens({1920, 1080}, 1.0);
        host.Make(900, 700);
    }
    void TearDown() override
    {
        if (window) {
            window->DestroyWindow();
            window.reset();
        }
        if (host.IsAlive())
            host.DestroyWindow();
        while (platform::RunLoop::PendingPosts() > 0)
            platform::RunLoop::Step(false);
        SetVideoComponentFinder(nullptr);
        DocumentFixture::TearDown();
    }
    KRFileWindow& Open(const LCutListAudio& sound)
    {
        window = std::make_unique<KRFileWindow>(host.view.get(), (root_ + "/take.wav").c_str(), &sound);
        window->AttachToParent(&host);
        window->SetRect(0, 0, 800, 600);
        window->Create();
        window->isOpen = true;
        window->SetRect(0, 0, 800, 600);
        return *window;
    }
    // 10 s of a 440 Hz sine at 0.3 (the cursor shows above and below it) in
    // take.wav, rendered into a cache file for the document.
    void MakeQuietTake(LCutListAudio* out)
    {
        const std::string wav = root_ + "/take.wav";
        ASSERT_TRUE(RunTool({"sox", "-D", "-n", "-r", "44100", "-c", "1", "-b", "16", wav, "synth", "10", "sine",
                             "440", "vol", "0.3"}));
        LSoundSource source;
        OpenWaveFile(source, wav.c_str());
        ASSERT_EQ(source->GetLength(), 441000);
        ASSERT_EQ(RenderStreamToNewCache(nullptr, source.Get(), out), 0);
    }
    // A sox-made sine as a WAV of its own, opened as a sound source.
    LSoundSource Sine(const std::string& name, double hz, const char* volume, int channels = 1)
    {
        const std::string path = root_ + "/" + name + ".wav";
        EXPECT_TRUE(RunTool({"sox", "-D", "-n", "-r", "44100", "-c", std::to_string(channels), "-b", "16", path, "synth",
                             "10", "sine", std::to_string(hz), "vol", volume}));
        LSoundSource s;
        OpenWaveFile(s, path.c_str());
        EXPECT_EQ(s->GetStatus(), kStreamOk);
        return s;
    }

    filewindowtest::HostWindow host;
    std::unique_ptr<KRFileWindow> window;
};

// round(i x 1000 / 30), halves up: 0, 33, 67, ... 9967.
int64_t ExpectedTime(int i)
{
    return int64_t(std::floor(i * 1000.0 / 30.0 + 0.5));
}

// A 10 s sound at 30 fps: 300 frames at their times, the window of two
// seconds centred on the playing position and clamped at both ends, the
// whole sound for "Entire Audio Clip", the cursor on the playing position's
// column; the view's size and range come back when the source goes.
TEST_F(AnimatedBackgrounds, WaveformFramesFollowThePlayingPosition)
{
    LCutListAudio take;
    MakeQuietTake(&take);
    KRFileWindow& w = Open(take);
    KRWaveformView& view = w.mainView;
    ASSERT_GT(view.width, 0);
    const int32_t oldWidth = view.width, oldHeight = view.height;
    const int64_t oldStart = view.visibleStart, oldLength = view.visibleLength;
    int32_t W = oldWidth, H = oldHeight;
    ExportVideoOptions sizing;
    FitFrameToAspect(&sizing, &W, &H);

    const struct
    {
        int32_t index;
        // Frame number, the window's start and length the Part's rule gives.
        struct
        {
            int frame;
            int64_t start, length, position;
        } checks[3];
    } cases[] = {
        // t = 0: position 0, start 0. t = 5000: 220500 - 44100. t = 9967:
        // 396900 + 42644 = 439544, clamped to 441000 - 88200.
        {1, {{0, 0, 88200, 0}, {150, 176400, 88200, 220500}, {299, 352800, 88200, 439544}}},
        // The whole sound in every frame, the cursor moving across it.
        {6, {{0, 0, 441000, 0}, {75, 0, 441000, 110250}, {225, 0, 441000, 330750}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        ExportVideoOptions options;
        options.frameWidthIndex = c.index;
        {
            WaveformFrameSource source(&w, &options, 10000);
            ASSERT_FALSE(source.IsFailed());
            EXPECT_EQ(source.Format().image.width, W);
            EXPECT_EQ(source.Format().image.height, H);
            EXPECT_EQ(view.width, W); // the view is drawn at the frame's size
            std::vector<int64_t> times;
            size_t next = 0;
            LFrameRecord frame;
            while (source.ReadFrame(nullptr, &frame, 0)) {
                const int i = int(times.size());
                times.push_back(frame.timeMs);
                ASSERT_EQ(frame.image.format.width, W);
                ASSERT_EQ(frame.image.format.height, H);
                if (next < 3 && c.checks[next].frame == i) {
                    const auto& k = c.checks[next++];
                    EXPECT_EQ(view.visibleStart, k.start) << i;
                    EXPECT_EQ(view.visibleLength, k.length) << i;
                    // The cursor's column: (position - start) x width / length,
                    // within one column of the view's own mapping.
                    const double column = double(k.position - k.start) * W / double(k.length);
                    EXPECT_NEAR(CursorColumn(frame.image), column, 1.0) << i;
                }
                if (times.size() > 400)
                    break;
            }
            EXPECT_EQ(next, 3u);
            ASSERT_EQ(times.size(), 300u);
            for (int i = 0; i < 300; ++i)
                ASSERT_EQ(times[size_t(i)], ExpectedTime(i)) << i;
            EXPECT_EQ(times[1], 33);
            EXPECT_EQ(times[299], 9967);
            EXPECT_FALSE(source.ReadFrame(nullptr, &frame, 0)); // the 301st
            EXPECT_FALSE(source.IsFailed());
        }
        EXPECT_EQ(view.width, oldWidth);
        EXPECT_EQ(view.height, oldHeight);
        EXPECT_EQ(view.visibleStart, oldStart);
        EXPECT_EQ(view.visibleLength, oldLength);
    }
}

// Seek sets the next frame by trunc(ms x rate / 1000); a cancelled task
// stops the read without failing the source; a canvas too big to make fails
// it (status 2, format emptied) and the view still gets its size back.
TEST_F(AnimatedBackgrounds, WaveformSeekCancelAndFailure)
{
    LCutListAudio take;
    MakeQuietTake(&take);
    KRFileWindow& w = Open(take);
    ExportVideoOptions options;
    {
        WaveformFrameSource source(&w, &options, 10000);
        LFrameRecord frame;
        const struct
        {
            int64_t seek, time;
        } seeks[] = {{5000, 5000}, {1001, 1000}, {1034, 1033}, {0, 0}};
        for (const auto& s : seeks) {
            ASSERT_TRUE(source.Seek(s.seek));
            ASSERT_TRUE(source.ReadFrame(nullptr, &frame, 0));
            EXPECT_EQ(frame.timeMs, s.time) << s.seek;
        }
        CancelledTask cancelled;
        const uint32_t before = source.Counter();
        EXPECT_FALSE(source.ReadFrame(&cancelled, &frame, 0));
        EXPECT_FALSE(source.IsFailed());
        EXPECT_EQ(source.Counter(), before);
    }
    const int32_t oldWidth = w.mainView.width, oldHeight = w.mainView.height;
    w.mainView.width = 40000; // 16:9 of it is beyond what a picture may take
    w.mainView.height = 30000;
    {
        WaveformFrameSource source(&w, &options, 10000);
        LFrameRecord frame;
        EXPECT_FALSE(source.ReadFrame(nullptr, &frame, 0));
        EXPECT_EQ(source.GetStatus(), kNodeCannotWork);
        EXPECT_EQ(source.Format().image.pixelFormat, kPixelFormatNone);
        EXPECT_EQ(source.Format().image.width, 0);
        EXPECT_EQ(source.Format().frameRate, 30.0);
        EXPECT_FALSE(source.ReadFrame(nullptr, &frame, 0)); // stays failed
    }
    EXPECT_EQ(w.mainView.width, 40000);
    EXPECT_EQ(w.mainView.height, 30000);
    w.mainView.width = oldWidth;
    w.mainView.height = oldHeight;
}

// The video shows the sound, not the pointer's chrome: a frame drawn while a
// quick-action button is shown and hovered and the quick menu is open is the
// same, byte for byte, as with them hidden, and the cursor still moves.
TEST_F(AnimatedBackgrounds, WaveformFramesLeaveOutThePointersChrome)
{
    // The variant under which the Export button shows on every file.
    WriteSettingString(kSettingsCurrentUser, "Software", "SVar", "VPOg");
    ResetQuickActionVariantsForTesting();
    LCutListAudio take;
    MakeQuietTake(&take);
    KRFileWindow& w = Open(take);
    KRWaveformView& view = w.mainView;
    QuickActionButton& button = view.quickActions[kQuickExport];
    ASSERT_TRUE(button.IsShown());
    button.Layout();
    ASSERT_TRUE(view.TrackQuickActions(button.area.left, button.area.top));
    ASSERT_TRUE(button.insideArea);
    view.ShowSelectionMenu(0);
    view.quickMenuFlag = true;
    view.OpenQuickMenu(view.width / 3, view.height / 2);
    ASSERT_GT(view.quickMenus[0].items.Count(), 0);

    ExportVideoOptions options;
    options.frameWidthIndex = 6; // the whole sound: the cursor moves across it
    auto frameAt = [&](int64_t ms) {
        WaveformFrameSource source(&w, &options, 10000);
        LFrameRecord frame;
        EXPECT_TRUE(source.Seek(ms));
        EXPECT_TRUE(source.ReadFrame(nullptr, &frame, 0));
        LImageBuffer& image = frame.image;
        const uint8_t* px = image.PrepareAndGetPixels();
        return std::string(reinterpret_cast<const char*>(px), size_t(image.strides[0]) * size_t(image.format.height));
    };
    const std::string withChrome = frameAt(5000);
    ASSERT_FALSE(withChrome.empty());
    ASSERT_TRUE(button.IsShown() && button.insideArea && view.quickMenuFlag) << "the frame changed the view";

    view.TrackQuickActions(-100, -100);
    view.CloseQuickMenu();
    button.setting.Toggle();
    ASSERT_FALSE(button.IsShown());
    EXPECT_TRUE(frameAt(5000) == withChrome) << "the chrome reached the frame";
    EXPECT_FALSE(frameAt(6000) == withChrome) << "the cursor a second later is drawn elsewhere";
    button.setting.Toggle();
}

// The dB byte of a bin: 20 log10(m / 0.70710677) rounded, 127 at most, and
// 0x81 for nothing or anything below -126 dB.
TEST(SpectrumLevels, BytesOfMagnitudes)
{
    const double full = 0.70710677;
    const struct
    {
        double db; // the level the magnitude is made for
        int8_t byte;
    } cases[] = {{0.0, 0},        {-15.05, -15}, {-14.38, -14}, {2.6, 3},      {-2.6, -3},
                 {2.4, 2},        {-126.4, -126}, {-126.6, -127}, {-140.0, -127}, {130.0, 127}};
    for (const auto& c : cases) {
        const float m = float(full * std::pow(10.0, c.db / 20.0));
        EXPECT_EQ(SpectrumLevelByte(m, 0.0f), c.byte) << c.db;
        // The magnitude, not the sign or the component, counts.
        EXPECT_EQ(SpectrumLevelByte(0.0f, -m), c.byte) << c.db;
    }
    EXPECT_EQ(SpectrumLevelByte(0.0f, 0.0f), int8_t(-127));
    EXPECT_EQ(uint8_t(SpectrumLevelByte(0.0f, 0.0f)), 0x81);
}

// Silence (a silent file, or no sound at all) gives 0x81 in every bin. A
// sine centred on bin 93 at amplitude 0.5 peaks there at the window's
// coherent gain: Hann 0.25 x 0.5 -> -15 dB, Hamming 0.27 -> -14 dB, chosen
// by "Settings"/"FFTWindowType" (1 Hann, 0 and 2 Hamming).
TEST_F(AnimatedBackgrounds, SpectrumOfSilenceAndOfABinCentredSine)
{
    LCutListAudio take;
    MakeQuietTake(&take);
    KRFileWindow& w = Open(take);
    ExportVideoOptions options;
    options.backgroundType = kExportBackgroundSpectrum;

    for (LSoundSource quiet : {Sine("silent", 1000, "0", 2), LSoundSource()}) {
        SpectrumFrameSource source(&w, &options, quiet, SpectrumAnalysisWindow(), 10000);
        EXPECT_EQ(source.Format().image.width, 1920);
        EXPECT_EQ(source.Format().image.height, 1080);
        LFrameRecord frame;
        ASSERT_TRUE(source.Seek(4000));
        ASSERT_TRUE(source.ReadFrame(nullptr, &frame, 0));
        EXPECT_EQ(frame.timeMs, 4000);
        ASSERT_GE(source.SpectrumChannels(), 1u);
        for (uint32_t c = 0; c < source.SpectrumChannels(); ++c) {
            const auto& levels = source.Spectrum(c);
            ASSERT_EQ(levels.size(), 2048u);
            EXPECT_EQ(std::count(levels.begin(), levels.end(), int8_t(-127)), 2048) << c;
        }
    }

    const double hz = 93.0 * 44100.0 / 4096.0;
    const struct
    {
        const char* type;
        int8_t peak;
    } windows[] = {{"1", -15}, {"0", -14}, {"2", -14}};
    for (const auto& win : windows) {
        SCOPED_TRACE(win.type);
        WriteSettingString(kSettingsCurrentUser, "Settings", "FFTWindowType", win.type);
        options.aspectRatio = kExportAspect4x3;
        SpectrumFrameSource source(&w, &options, Sine("tone", hz, "0.5"), SpectrumAnalysisWindow(), 10000);
        EXPECT_EQ(source.Format().image.width, 1400);
        EXPECT_EQ(source.Format().image.height, 1050);
        LFrameRecord frame;
        ASSERT_TRUE(source.Seek(2000));
        ASSERT_TRUE(source.ReadFrame(nullptr, &frame, 0));
        ASSERT_EQ(source.SpectrumChannels(), 1u);
        const auto& levels = source.Spectrum(0);
        const auto top = std::max_element(levels.begin(), levels.end());
        EXPECT_EQ(top - levels.begin(), 93);
        EXPECT_EQ(*top, win.peak);
        // The curve's highest point stands over the tone's frequency.
        const FftPanel* panel = source.Panel();
        ASSERT_NE(panel, nullptr);
        const LRGBColor curve = FftCurveColour(0);
        uint8_t* px = frame.image.PrepareAndGetPixels();
        int highestY = frame.image.format.height, highestX = -1;
        for (int y = 0; y < frame.image.format.height && highestX < 0; ++y)
            for (int x = 0; x < frame.image.format.width; ++x) {
                const uint8_t* p = px + size_t(y) * frame.image.strides[0] + size_t(x) * 4;
                if (std::abs(p[2] - curve.Red8()) < 8 && std::abs(p[1] - (curve.green >> 8)) < 8 &&
                    std::abs(p[0] - (curve.blue >> 8)) < 8) {
                    highestY = y;
                    highestX = x;
                    break;
                }
            }
        ASSERT_GE(highestX, 0) << "no curve drawn";
        EXPECT_NEAR(highestX, panel->XOfFrequency(hz), 6);
    }
}

uint32_t g_clockNow = 0;
uint32_t g_clockStep = 0;
uint32_t SteppingClock()
{
    return g_clockNow += g_clockStep;
}

// Pixels darker than the panel's background: the ghost of the curve before.
int GhostPixels(LImageBuffer& image)
{
    const uint8_t* px = image.PrepareAndGetPixels();
    int count = 0;
    for (int y = 0; y < image.format.height; ++y)
        for (int x = 0; x < image.format.width; ++x) {
            const uint8_t* p = px + size_t(y) * image.strides[0] + size_t(x) * 4;
            count += p[2] < kFftBackground.Red8() - 4 && p[1] < kFftBackground.Red8() - 4;
        }
    return count;
}

// The spectrum's trail comes from quick repaints; in a video they are timed
// by the frames' time stamps, so an export gives the same pictures on a
// machine that paints a frame in 1 ms and on one that takes 300 ms: the
// trail shows from the sixth frame at 30 frames a second and never at 4.
TEST_F(AnimatedBackgrounds, SpectrumTrailFollowsTheFrameTimesNotThePaintingSpeed)
{
    LCutListAudio take;
    MakeQuietTake(&take);
    KRFileWindow& w = Open(take);
    const std::string sweep = root_ + "/sweep.wav";
    ASSERT_TRUE(RunTool({"sox", "-D", "-n", "-r", "44100", "-c", "1", "-b", "16", sweep, "synth", "3", "sine",
                         "200-8000", "vol", "0.5"}));
    struct Frame
    {
        size_t hash;
        bool trail;
    };
    auto run = [&](double fps, int64_t ms, uint32_t step) {
        g_clockNow = 100000;
        g_clockStep = step;
        SetFftPanelClockForTest(SteppingClock);
        ExportVideoOptions options;
        options.backgroundType = kExportBackgroundSpectrum;
        options.aspectRatio = kExportAspect4x3;
        options.frameRate = fps;
        LSoundSource sound;
        OpenWaveFile(sound, sweep.c_str());
        SpectrumFrameSource source(&w, &options, sound, SpectrumAnalysisWindow(), ms);
        std::vector<Frame> frames;
        LFrameRecord frame;
        while (frames.size() < 100 && source.ReadFrame(nullptr, &frame, 0)) {
            LImageBuffer& image = frame.image;
            const uint8_t* px = image.PrepareAndGetPixels();
            const std::string_view bytes(reinterpret_cast<const char*>(px),
                                         size_t(image.strides[0]) * size_t(image.format.height));
            frames.push_back({std::hash<std::string_view>()(bytes), GhostPixels(image) > 100});
        }
        SetFftPanelClockForTest(nullptr);
        return frames;
    };
    const struct
    {
        double fps;
        int64_t ms;
        size_t frames;
        int firstTrail; // -1: never
    } cases[] = {{30.0, 1000, 30, 5}, {4.0, 2000, 8, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fps);
        const std::vector<Frame> fast = run(c.fps, c.ms, 1);
        const std::vector<Frame> slow = run(c.fps, c.ms, 300);
        ASSERT_EQ(fast.size(), c.frames);
        ASSERT_EQ(slow.size(), c.frames);
        for (size_t i = 0; i < c.frames; ++i) {
            EXPECT_EQ(fast[i].hash, slow[i].hash) << "frame " << i;
            const bool wanted = c.firstTrail >= 0 && int(i) >= c.firstTrail;
            EXPECT_EQ(fast[i].trail, wanted) << "frame " << i;
            EXPECT_EQ(slow[i].trail, wanted) << "frame " << i;
        }
    }
}

// Whole exports through the real writers: 300 frames of the frame size at
// 30 fps with AAC sound, and in the waveform's middle frame the decoded
// picture shows the red cursor on the centre column.
TEST_F(AnimatedBackgrounds, WholeExportsIntoMp4)
{
    LCutListAudio take;
    MakeQuietTake(&take);
    KRFileWindow& w = Open(take);
    // A view of 800 x 500: 4:3 makes frames of 800 x 600.
    w.mainView.width = 800;
    w.mainView.height = 500;
    const int32_t W = 800, H = 600;
    const struct
    {
        int32_t background;
        const char* name;
        int32_t width, height;
    } cases[] = {
        {kExportBackgroundWaveform, "export_waveform.mp4", W, H},
        {kExportBackgroundSpectrum, "export_spectrum.mp4", 1400, 1050},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ExportVideoOptions options;
        options.backgroundType = c.background;
        options.aspectRatio = kExportAspect4x3;
        options.includeWatermark = options.includeVolumeVisualizer = options.includeTimeVisualizer = 0;
        // Written in the test's own folder (other exports check theirs for
        // leftovers), then a copy kept for a person to play.
        options.outputPath = root_ + "/" + c.name;
        LSoundSource sound;
        OpenWaveFile(sound, (root_ + "/take.wav").c_str());
        ASSERT_EQ(sound->GetStatus(), kStreamOk);
        LSoundSource own;
        OpenWaveFile(own, (root_ + "/take.wav").c_str());
        LFrameSourceRef frames = MakeAnimatedBackground(&w, options, own, 10000);
        ASSERT_FALSE(frames->IsFailed());
        LNullTaskContext task;
        ASSERT_EQ(RunVideoExport(&task, options, frames, sound, nullptr), kVideoExportDone);
        frames = LFrameSourceRef();
        testfonts::KeepCopy(options.outputPath, c.name);
        const std::string expected =
            "h264," + std::to_string(c.width) + "," + std::to_string(c.height) + ",30/1,300\n";
        EXPECT_EQ(RunToolCapture({"ffprobe", "-v", "error", "-count_frames", "-select_streams", "v", "-show_entries",
                                  "stream=codec_name,width,height,r_frame_rate,nb_read_frames", "-of", "csv=p=0",
                                  options.outputPath})
                      .out,
                  expected);
        EXPECT_EQ(RunToolCapture({"ffprobe", "-v", "error", "-select_streams", "a", "-show_entries",
                                  "stream=codec_name", "-of", "csv=p=0", options.outputPath})
                      .out,
                  "aac\n");
        if (c.background != kExportBackgroundWaveform)
            continue;
        // Frame 150 (5 s) decoded by ffmpeg: the cursor sits on the centre column.
        const std::string raw = root_ + "/frame.rgb";
        ASSERT_TRUE(RunTool({"ffmpeg", "-v", "error", "-y", "-i", options.outputPath, "-vf", "select=eq(n\\,150)",
                             "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "bgra", raw}));
        std::ifstream in(raw, std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_EQ(bytes.size(), size_t(c.width) * c.height * 4);
        LImageBuffer decoded;
        ASSERT_TRUE(decoded.Create(LImageFormat::Make(kPixelFormatBGRA32, c.width, c.height)));
        uint8_t* px = decoded.PrepareAndGetPixels();
        for (int y = 0; y < c.height; ++y)
            std::copy_n(bytes.data() + size_t(y) * c.width * 4, size_t(c.width) * 4, px + size_t(y) * decoded.strides[0]);
        EXPECT_NEAR(CursorColumn(decoded), c.width / 2, 1);
    }
}

} // namespace

// The spectrogram panel: its arithmetic as tables, its render thread over
// spectrum caches that the real build job wrote from sox-made takes in a
// temporary cache folder, and the file window's panel driven by injected
// mouse events on the headless backend.

#include "editor/filewindow/spectrogram_view.h"

#include "audio/storage/cache_streams.h"
#include "core/text/time_text.h"
#include "editor/filewindow/file_window.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/headless/inject.h"
#include "tests/editor/filewindow/document_fixture.h"
#include "tests/editor/filewindow/file_window_host.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <thread>

namespace {

namespace hl = platform::headless;
using filewindowtest::HostEvents;
using filewindowtest::HostWindow;

bool WaitFor(const std::function<bool()>& done, int ms = 20000)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

// The spectrum cache as the panel reads it at the sound's rate.
void BuildSpectrum(const LCutListAudio& sound)
{
    const int64_t n = SpectrogramTransformSize(sound.GetRate());
    LSpectrogramSettings settings;
    settings.order = uint32_t(std::log2(double(n)));
    settings.window = n;
    settings.hop = n / 8;
    LSpectrogramBuildJob job(settings, &sound, 0, sound.GetLength(), nullptr);
    job.Start(kThreadPriorityNormal);
    ASSERT_EQ(LNullTaskContext().Wait(job.FinishedSignal(), 120000), kWaitReady);
    ASSERT_TRUE(job.IsFinished());
}

// A panel without a window: its size set by hand, its thread started.
struct Panel : KRSpectrogramView
{
    Panel(int32_t w, int32_t h)
    {
        width = w;
        height = h;
        OnSize();
        Start(kThreadPriorityNormal);
    }
    // Wakes it the way the owner does and waits for the next picture.
    bool Render(bool request)
    {
        const uint64_t before = RendersDone();
        if (request)
            RequestRender();
        else
            Wake();
        return WaitFor([&] { return RendersDone() > before && IsIdle(); });
    }
    // Columns computed since the change before the last Render: a pass left
    // waiting from an earlier wake may have done the work before that Render
    // woke the thread, and its own pass then finds nothing to do.
    int64_t Computed() const { return ColumnsComputedInAll() - computedAtChange; }
    // Marks the moment before a change of range or gain.
    void Changing() { computedAtChange = ColumnsComputedInAll(); }
    int64_t computedAtChange = 0;
    int Index(int32_t x, int32_t y)
    {
        uint32_t palette[256];
        BuildSpectrogramPalette(palette);
        const uint32_t pixel = FrontPixel(x, y);
        // The first entry of a colour (steps of one segment may repeat).
        for (int i = 0; i < 256; ++i)
            if (palette[i] == pixel)
                return i;
        return -1;
    }
};

} // namespace

TEST(SpectrogramArithmetic, TransformSizePaletteAndColours)
{
    const struct
    {
        int32_t rate;
        int64_t size;
    } sizes[] = {{44100, 2048}, {8000, 512}, {96000, 4096},           {960, 32},
                 {1000, 64},    {1, 32},     {30 * 65536 + 30, 65536}};
    for (const auto& s : sizes)
        EXPECT_EQ(SpectrogramTransformSize(s.rate), s.size) << s.rate;

    uint32_t palette[256];
    BuildSpectrogramPalette(palette);
    // Segments of 36 entries start on the stops; the last one has 40 and
    // ends at 39/40 of the way to light yellow.
    const struct
    {
        int entry;
        uint32_t colour;
    } entries[] = {{0, 0xFF000000},   {18, 0xFF000027},  {36, 0xFF00004E},
                   {72, 0xFF52007C},  {108, 0xFF990076}, {144, 0xFFD2003F},
                   {180, 0xFFF22100}, {216, 0xFFFFB000}, {255, 0xFFFFF96B}};
    for (const auto& e : entries)
        EXPECT_EQ(palette[e.entry], e.colour) << e.entry;

    const struct
    {
        float magnitude;
        uint16_t gain;
        int index;
    } colours[] = {
        {0.0104f, 128, 255}, // level 1363: 128 x 1363 x 96 >> 16 = 255
        {0.02f, 128, 255},   // past the top
        {1.0f, 128, 255},    // level limited to 65535
        {0.005f, 128, 122},  // level 655
        {0.005f, 64, 61},    {0.0f, 128, 0}, {-1.0f, 128, 0},
    };
    for (const auto& c : colours)
        EXPECT_EQ(SpectrogramColourIndex(c.magnitude, c.gain), c.index) << c.magnitude << " at " << c.gain;
}

TEST(SpectrogramArithmetic, RowsAndBins)
{
    const struct
    {
        int32_t row, height;
        bool log;
        uint64_t lo, hi, bin;
    } rows[] = {
        {0, 100, false, 0, 1024, 1024}, // the top row is the high bin
        {100, 100, false, 0, 1024, 0},  // below the panel: the low bin
        {50, 100, false, 0, 1024, 501}, // 49 x 1024 / 100
        {99, 100, false, 10, 1024, 10}, // not above lo gives lo
        {50, 0, false, 0, 1024, 0},     // no height
        {0, 100, true, 0, 1023, 1023},  // log: the top is hi as well
        {99, 100, true, 0, 1023, 0},    // 2^0 - 1
        {50, 100, true, 0, 1023, 31},   // 2^(0.1 x 49) - 1 = 28.9.. rounded
    };
    for (const auto& r : rows) {
        const uint64_t bin = KRSpectrogramView::RowToFrequency(r.row, r.height, r.log, r.lo, r.hi);
        if (r.log && r.row == 50)
            EXPECT_EQ(bin, uint64_t(std::lround(std::pow(2.0, 0.1 * 49) - 1))) << r.row;
        else
            EXPECT_EQ(bin, r.bin) << r.row << " log " << r.log;
    }
    // Back to rows: 501 x 100 / 1024 = 48 rows up from the bottom row.
    EXPECT_EQ(KRSpectrogramView::FrequencyToRow(501, 100, false, 0, 1024), 51);
    EXPECT_EQ(KRSpectrogramView::FrequencyToRow(0, 100, false, 0, 1024), 99);
    EXPECT_EQ(KRSpectrogramView::FrequencyToRow(5, 100, false, 0, 0), 0);
    EXPECT_EQ(KRSpectrogramView::FrequencyToRow(1023, 100, true, 0, 1023), -1);
    // Log rows: bins fall as rows go down, and where a row has a bin of its
    // own (the upper rows) the bin maps back onto its row.
    uint64_t previous = UINT64_MAX;
    for (int32_t row = 1; row < 100; ++row) {
        const uint64_t bin = KRSpectrogramView::RowToFrequency(row, 100, true, 0, 1023);
        EXPECT_LE(bin, previous) << row;
        previous = bin;
        if (row < 30) {
            EXPECT_NEAR(KRSpectrogramView::FrequencyToRow(int64_t(bin), 100, true, 0, 1023), row, 1) << row;
        }
    }
}

TEST(SpectrogramArithmetic, LevelsAndNotes)
{
    EXPECT_EQ(SpectrogramLevel(0.70710677f), 0);
    EXPECT_EQ(SpectrogramLevel(0.35355339f), -6);
    EXPECT_EQ(SpectrogramLevel(1e-9f), -127);
    EXPECT_EQ(SpectrogramLevel(0.0f), -127);
    EXPECT_EQ(SpectrogramLevel(1e9f), 127);
    const struct
    {
        double f;
        const char* name;
        double deviation;
    } notes[] = {
        {440, "A4", 0},       {430, "A4", -10},      {466.16376, "A#4/Bb4", 0},
        {261.62557, "C4", 0}, {8.1757989, "C-1", 0}, {21096.164, "E10", 0}, // note 136, the top of the table
        {22000, "", 22000}, // note 137: no name, the whole frequency
        {0, "", 0},
    };
    for (const auto& n : notes) {
        double deviation = -1;
        EXPECT_EQ(SpectrogramNoteName(n.f, &deviation), n.name) << n.f;
        EXPECT_NEAR(deviation, n.deviation, 0.01) << n.f;
    }
}

class SpectrogramPanel : public DocumentFixture
{
};

// Scrolling by less than a view shifts the old picture by whole columns and
// computes only the exposed ones; the remainder keeps small scrolls from
// drifting; anything else renders every column.
TEST_F(SpectrogramPanel, ScrollingReusesThePictureInWholeColumns)
{
    LCutListAudio take;
    MakeTake(5 * 44100, &take);
    BuildSpectrum(take);
    Panel panel(1501, 64);
    panel.SetSound(take);
    const LSoundTime length = 88200; // 58.8 frames a column
    panel.SetVisibleRange(44100, length);
    ASSERT_TRUE(panel.Render(true));
    panel.Changing();
    ASSERT_TRUE(panel.Render(true));
    EXPECT_EQ(panel.Computed(), 1500);

    auto column = [&](int32_t x) {
        std::vector<uint32_t> c;
        for (int32_t y = 0; y < 64; ++y)
            c.push_back(panel.FrontPixel(x, y));
        return c;
    };
    std::vector<std::vector<uint32_t>> before;
    for (int32_t x = 0; x < 1500; ++x)
        before.push_back(column(x));

    // Right by a quarter: 375 new columns on the right, the rest moved left.
    panel.Changing();
    panel.SetVisibleRange(44100 + length / 4, length);
    ASSERT_TRUE(panel.Render(false));
    EXPECT_EQ(panel.Computed(), 375);
    for (int32_t x = 0; x < 1125; x += 37)
        EXPECT_EQ(column(x), before[size_t(x + 375)]) << x;

    // Back left by the same: 375 on the left.
    panel.Changing();
    panel.SetVisibleRange(44100, length);
    ASSERT_TRUE(panel.Render(false));
    EXPECT_EQ(panel.Computed(), 375);

    // Forty scrolls of half a column each: without the carried remainder none
    // would move a column.
    panel.Changing();
    for (int i = 1; i <= 40; ++i) {
        panel.SetVisibleRange(44100 + i * 29, length);
        ASSERT_TRUE(panel.Render(false));
    }
    EXPECT_NEAR(double(panel.Computed()), 40 * 29 / 58.8, 1.0);

    // A request, a new gain, a new length or a jump of a whole view: all columns.
    panel.Changing();
    ASSERT_TRUE(panel.Render(true));
    EXPECT_EQ(panel.Computed(), 1500);
    panel.Changing();
    panel.SetGain(64);
    ASSERT_TRUE(panel.Render(false));
    EXPECT_EQ(panel.Computed(), 1500);
    panel.Changing();
    panel.SetVisibleRange(44100, length / 2);
    ASSERT_TRUE(panel.Render(false));
    EXPECT_EQ(panel.Computed(), 1500);
    panel.Changing();
    panel.SetVisibleRange(44100 + length / 2, length / 2);
    ASSERT_TRUE(panel.Render(false));
    EXPECT_EQ(panel.Computed(), 1500);
}

TEST_F(SpectrogramPanel, NoSoundOrNoRoomDrawsTheFirstColourOrNothing)
{
    Panel panel(201, 50);
    ASSERT_TRUE(panel.Render(true));
    EXPECT_EQ(panel.FrontPixel(10, 10), 0xFF000000u);
    EXPECT_EQ(panel.ColumnsComputed(), 0);

    // Narrower than two pixels: nothing is rendered and the picture stays.
    panel.width = 1;
    panel.OnSize();
    // A pass that began before the new size may still finish and count. It
    // may also have taken the first request below as seen, but not the
    // second: that one is seen by a later pass, which has the new size.
    for (int i = 0; i < 2; ++i) {
        panel.RequestRender();
        ASSERT_TRUE(WaitFor([&] { return panel.IsIdle(); }));
    }
    const uint64_t renders = panel.RendersDone();
    panel.RequestRender();
    ASSERT_TRUE(WaitFor([&] { return panel.IsIdle(); }));
    EXPECT_EQ(panel.RendersDone(), renders);
    EXPECT_EQ(panel.FrontPixel(199, 49), 0xFF000000u);
}

// Two segments of one cache id at gains 1.0 and 0.5: the second shows the
// sine 6 dB lower, in the colours and in the read-out.
TEST_F(SpectrogramPanel, SegmentsOfOneCacheShowTheirOwnGains)
{
    LCutListAudio take;
    MakeTake(2 * 44100, &take);
    LCutListAudio quiet = take;
    quiet.ScaleGain(0.5f);
    LCutListAudio sound = take;
    sound.Insert(take.GetLength(), quiet);
    BuildSpectrum(sound);

    const int32_t h = 1024; // one row a bin
    Panel panel(101, h);
    panel.SetSound(sound);
    panel.SetVisibleRange(0, sound.GetLength());
    // A gain that keeps the loud sine below the top colour.
    panel.SetGain(1);
    ASSERT_TRUE(panel.Render(true));
    // 440 Hz is bin 20 (20.4); row 1003 shows it.
    const int32_t row = KRSpectrogramView::FrequencyToRow(20, h, false, 0, 1024);
    ASSERT_EQ(row, 1003);
    const int loud = panel.Index(25, row);
    const int soft = panel.Index(75, row);
    ASSERT_GT(loud, 40);
    ASSERT_LT(loud, 255);
    EXPECT_NEAR(soft, loud / 2.0, 1.0);

    panel.OnMouseMove(25, row);
    const int32_t loudLevel = panel.LastLevel();
    panel.OnMouseMove(75, row);
    const int32_t softLevel = panel.LastLevel();
    EXPECT_GT(loudLevel, -127);
    EXPECT_NEAR(loudLevel - softLevel, 20 * std::log10(2.0), 1.0);
}

TEST_F(SpectrogramPanel, TheReadOutIsRebuiltOnlyWhenTheLevelChanges)
{
    LCutListAudio take;
    MakeTake(44100, &take);
    BuildSpectrum(take);
    Panel panel(101, 1024);
    panel.SetSound(take);
    panel.SetVisibleRange(0, 44100);
    panel.OnMouseMove(50, 1003); // bin 20 at 22050 frames
    EXPECT_EQ(panel.ReadoutRebuilds(), 1u);
    char time[260];
    FormatTimeMs(500, time);
    EXPECT_EQ(panel.ReadoutLine(0), std::string("Time: ") + time);
    // 20 x 44100 >> 11 = 430 and (21 x 44100 >> 11) - 1 = 451.
    EXPECT_EQ(panel.ReadoutLine(1), "Frequency: 430Hz to 451Hz");
    EXPECT_EQ(panel.ReadoutLine(2), "Musical Note: A4 (-10Hz) to A4 (+11Hz)");
    char level[64];
    snprintf(level, sizeof level, "Level: %ddB", panel.LastLevel());
    EXPECT_EQ(panel.ReadoutLine(3), level);

    // A neighbouring column at the same level: the text stays, even the time.
    const int32_t level0 = panel.LastLevel();
    bool sameLevelSeen = false;
    for (int x = 51; x < 90 && !sameLevelSeen; ++x) {
        const uint64_t rebuilds = panel.ReadoutRebuilds();
        panel.OnMouseMove(x, 1003);
        if (panel.LastLevel() == level0) {
            sameLevelSeen = true;
            EXPECT_EQ(panel.ReadoutRebuilds(), rebuilds) << x;
            EXPECT_EQ(panel.ReadoutLine(0), std::string("Time: ") + time) << x;
        } else {
            EXPECT_EQ(panel.ReadoutRebuilds(), rebuilds + 1) << x;
        }
    }
    EXPECT_TRUE(sameLevelSeen);
    const uint64_t rebuilds = panel.ReadoutRebuilds();
    // Another level rebuilds: far from the sine, or past the last column.
    panel.OnMouseMove(100, 1003);
    EXPECT_EQ(panel.ReadoutLine(3), "Level: --");
    EXPECT_EQ(panel.ReadoutRebuilds(), rebuilds + 1);
}

// The render thread checks for a stop at every frame: asked to stop in the
// middle of a long picture, it reads at most the frame it is in.
TEST_F(SpectrogramPanel, TheRenderThreadStopsWithinOneFrame)
{
    LCutListAudio take;
    MakeTake(30 * 44100, &take);
    BuildSpectrum(take);
    auto panel = std::make_unique<Panel>(4001, 2000);
    panel->SetSound(take);
    panel->SetVisibleRange(0, take.GetLength());
    panel->RequestRender();
    ASSERT_TRUE(WaitFor([&] { return panel->FramesRead() > 0; }));
    panel->Stop();
    const int64_t atStop = panel->FramesRead();
    panel->StopRenderThread();
    EXPECT_LE(panel->FramesRead(), atStop + 1);
    EXPECT_EQ(panel->RendersDone(), 0u); // it was stopped, not finished
    EXPECT_LT(panel->FramesRead(), 4000);
    panel.reset(); // the destructor finds the thread gone
}

// The file window's panel in a real file window: a click places the play
// cursor, a drag selects time and band, an edge dragged back onto its anchor
// removes the selection.
class FileSpectrogram : public DocumentFixture
{
protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        hl::SetScreens({1920, 1080}, 1.0);
        host.Make(900, 700);
        RegisterWindowEventHandler(&host, &events);
    }
    void TearDown() override
    {
        if (window) {
            window->DestroyWindow();
            window.reset();
        }
        UnregisterWindowEventHandler(&host);
        if (host.IsAlive())
            host.DestroyWindow();
        Pump();
        DocumentFixture::TearDown();
    }
    static void Pump()
    {
        while (platform::RunLoop::PendingPosts() > 0)
            platform::RunLoop::Step(false);
    }
    KRFileSpectrogramView& panel() { return window->spectrogram; }
    platform::Point At(int x, int y) { return hl::PixelPoint(panel().view.get(), x, y); }
    void Move(int x, int y) { hl::Move(host.nsWindow.get(), At(x, y)); }
    void Press(int x, int y)
    {
        hl::ResetClickCount();
        Move(x, y);
        hl::Press(host.nsWindow.get(), At(x, y));
    }
    void Drag(int x, int y) { hl::Drag(host.nsWindow.get(), At(x, y)); }
    void Release(int x, int y) { hl::Release(host.nsWindow.get(), At(x, y)); }
    bool HasEvent(int64_t code, int64_t value)
    {
        for (const auto& e : events.events)
            if (e[0] == code && e[2] == value)
                return true;
        return false;
    }

    HostWindow host;
    HostEvents events;
    std::unique_ptr<KRFileWindow> window;
};

TEST_F(FileSpectrogram, ClickPlacesTheCursorAndADragSelectsTimeAndBand)
{
    LCutListAudio take;
    MakeTake(44100, &take);
    window = std::make_unique<KRFileWindow>(host.view.get(), (root_ + "/take.wav").c_str(), &take);
    window->AttachToParent(&host);
    window->SetRect(0, 0, 800, 600);
    window->Create();
    window->isOpen = true;
    window->SetRect(0, 0, 800, 600);
    window->ruler.OnCommand(kViewSpectrogramLinear, 0);
    ASSERT_TRUE(window->spectrogramShown);
    Pump();
    KRFileSpectrogramView& p = panel();
    const int32_t w = p.width, h = p.height;
    ASSERT_GT(w, 200);
    ASSERT_GT(h, 50);
    const int64_t columns = w - 1;
    auto timeAt = [&](int x) { return int64_t(std::llround(double(x) * 44100 / double(columns))); };
    // The Part's linear rows over the full band 0..1024 at 44100 Hz, N = 2048.
    auto hzAt = [&](int y) {
        const uint64_t bin = uint64_t(h - 1 - y) * 1024 / uint64_t(h);
        return int32_t((bin * 44100) >> 11);
    };

    events.events.clear();
    Press(100, 20);
    Drag(300, h - 20);
    Release(300, h - 20);
    Pump();
    const KREditDocument& d = *window->Document();
    EXPECT_TRUE(HasEvent(kEventBeforeRulerCursor, timeAt(100)));
    EXPECT_TRUE(HasEvent(kEventAfterRulerCursor, timeAt(300)));
    EXPECT_EQ(d.cursor, timeAt(300));
    EXPECT_EQ(d.selectionStart, timeAt(100));
    EXPECT_EQ(d.selectionEnd, timeAt(300));
    EXPECT_EQ(d.spectralSelection, 1);
    EXPECT_EQ(d.lowFrequency, hzAt(h - 20));
    EXPECT_EQ(d.highFrequency, hzAt(20));
    // The main view took the selection the panel made.
    EXPECT_EQ(window->mainView.selection.start, timeAt(100));

    // Hovering the right edge offers to drag it; dragged back onto its anchor
    // (the start), the selection goes.
    Move(300, h / 2);
    EXPECT_TRUE(p.nearRight);
    EXPECT_FALSE(p.nearTop || p.nearBottom || p.nearLeft);
    hl::Press(host.nsWindow.get(), At(300, h / 2));
    EXPECT_TRUE(p.draggingTime);
    EXPECT_FALSE(p.draggingFrequency);
    Drag(200, h / 2);
    EXPECT_EQ(d.selectionEnd, timeAt(200));
    Drag(100, h / 2);
    Release(100, h / 2);
    Pump();
    EXPECT_EQ(d.selectionStart, d.selectionEnd);
    EXPECT_EQ(d.spectralSelection, 0);
}

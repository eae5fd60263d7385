// The file window's view state: amplitude zoom with its presets and lane
// centring, the zoom column's buttons, slider and scroll bar, and the
// spectrogram's transform order and band, in a headless file window over
// sox-made takes.

#include "editor/filewindow/amplitude_zoom.h"

#include "core/settings/settings_store.h"
#include "editor/filewindow/file_window.h"
#include "editor/filewindow/time_ruler.h"
#include "tests/editor/filewindow/document_fixture.h"
#include "tests/editor/filewindow/file_window_host.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/controls/value_controls.h"
#include "toolkit/window/base/geometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using filewindowtest::HostEvents;
using filewindowtest::HostWindow;

// The exponent depends on the lanes drawn, not on the channels alone. Three channels in mode 1 get
// 19.5 but 19.0 in mode 0, and 32 channels in mode 0 stay at 19.0 as well. Neighbouring rows such
// as 6 and 7 or 12 and 13 mark where a step lies.
TEST(AmplitudeZoom, TheHighestExponentGrowsWithTheLanes)
{
    const struct
    {
        int channels, mode;
        float eMax;
    } cases[] = {{1, 2, 19.0f},  {2, 1, 19.0f},  {2, 2, 19.0f}, {3, 1, 19.5f}, {3, 0, 19.0f},
                 {4, 2, 20.0f},  {5, 2, 20.5f},  {6, 1, 20.5f}, {7, 2, 21.0f}, {12, 2, 21.0f},
                 {13, 2, 21.6f}, {32, 1, 21.6f}, {32, 0, 19.0f}};
    for (const auto& c : cases)
        EXPECT_EQ(AmplitudeMaxExponent(c.channels, c.mode), c.eMax)
            << c.channels << " channels, mode " << c.mode;
}

// The presets 45, 60 and 90 grow with the number of lanes, and 120 gives 100 in both layouts
// tried. Values that are no preset, such as 30 or 100, give 0. For 45 the rows pair up around the
// steps: 5 and 6 channels give 45 and 47, 9 and 10 give 47 and 49, 15 and 16 give 49 and 52, 20
// and 21 give 52 and 54.
TEST(AmplitudeZoom, PresetPercentagesByLayout)
{
    const struct
    {
        int value, channels, mode, percent;
    } cases[] = {
        {90, 2, 1, 78},  {90, 4, 2, 82},   {90, 8, 0, 78},    {45, 2, 2, 39},  {45, 5, 1, 45},
        {45, 6, 1, 47},  {45, 9, 2, 47},   {45, 10, 2, 49},   {45, 15, 2, 49}, {45, 16, 2, 52},
        {45, 20, 2, 52}, {45, 21, 2, 54},  {60, 1, 0, 50},    {60, 3, 2, 55},  {60, 7, 2, 57},
        {60, 12, 1, 59}, {60, 18, 2, 61},  {60, 24, 2, 63},   {90, 10, 2, 83}, {90, 17, 2, 84},
        {90, 30, 2, 86}, {120, 2, 1, 100}, {120, 30, 2, 100}, {0, 4, 2, 0},    {30, 2, 1, 0},
        {100, 4, 2, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AmplitudePresetPercent(c.value, c.channels, c.mode), c.percent)
            << c.value << " on " << c.channels << " channels, mode " << c.mode;
}

TEST(AmplitudeZoom, LaneCentringAndTheScrollBar)
{
    // offset = (content / 2L) x (L - 1 - 2k): lane 0 of 4 sits three half-lanes down.
    EXPECT_EQ(CentredLaneOffset(800, 4, 0), 300);
    // For lane 1 this is 800 / 8 x (4 - 1 - 2) = 100. With an odd number of lanes the middle one
    // is already centred, as lane 1 of 3 below with its offset of 0.
    EXPECT_EQ(CentredLaneOffset(800, 4, 1), 100);
    EXPECT_EQ(CentredLaneOffset(800, 4, 2), -100);
    EXPECT_EQ(CentredLaneOffset(800, 4, 3), -300);
    EXPECT_EQ(CentredLaneOffset(900, 3, 1), 0);

    const struct
    {
        // The page is the visible share in whole percent, 200 x 100 / 800 = 25, and the thumb
        // moves over the remaining 75. A positive offset shows the upper part, so +300, half of
        // the hidden 600, puts the thumb at 0. A height of zero on either side gives a full page
        // at 0 and avoids the division.
        int32_t visible, content, offset, page, position;
    } bars[] = {
        {200, 800, 300, 25, 0},   // scrolled to the top
        {200, 800, -300, 25, 75}, // to the bottom
        {200, 800, 0, 25, 38},    // centred: 75 - trunc(37.5)
        {200, 201, 0, 99, 1},     // no zoom: 1 - trunc(0.5)
        {0, 800, 0, 100, 0},      {200, 0, 0, 100, 0},
    };
    for (const auto& b : bars) {
        const AmplitudeScrollBarState s = AmplitudeScrollBar(b.visible, b.content, b.offset);
        EXPECT_EQ(s.page, b.page) << b.visible << "/" << b.content << " at " << b.offset;
        EXPECT_EQ(s.position, b.position) << b.visible << "/" << b.content << " at " << b.offset;
    }
    // The bar moved: nearest(((100 - page - position) / (100 - page)) x R - R / 2).
    EXPECT_EQ(OffsetFromAmplitudeScrollBar(25, 0, 200, 800), 300);
    EXPECT_EQ(OffsetFromAmplitudeScrollBar(25, 75, 200, 800), -300);
    // The centred thumb reads back as -4 and not 0, because one bar step covers 600 / 75 = 8
    // pixels. Going from offset to bar and back is therefore not exact.
    EXPECT_EQ(OffsetFromAmplitudeScrollBar(25, 38, 200, 800), -4); // 37/75 x 600 - 300 = -4
    // A full page leaves 100 - page = 0 as the divisor, so this case must be answered before
    // dividing.
    EXPECT_EQ(OffsetFromAmplitudeScrollBar(100, 10, 200, 800), 0);
}

TEST(SpectrogramZoom, TransformOrderAndTheBandAroundOneKilohertz)
{
    const struct
    {
        // 989 and 990 are the two sides of one step. 100 gets the same order 5 as 989 although it
        // is far lower, and 20000000 stays at 16.
        int32_t rate, order;
    } orders[] = {{44100, 11}, {96000, 12}, {8000, 9}, {989, 5}, {990, 6}, {100, 5}, {20000000, 16}};
    for (const auto& o : orders)
        EXPECT_EQ(SpectrogramTransformOrder(o.rate), o.order) << o.rate;

    SpectrogramZoomState s;
    s.rate = 44100;
    s.order = 11;
    s.totalBins = 1024;
    // Percent and slider run against each other: 0 percent is slider position 100 with no zoom,
    // and 100 percent is position 0 with a zoom of 64.
    s.SetPercent(0);
    // Unzoomed: every bin.
    EXPECT_EQ(s.lowBin, 0u);
    EXPECT_EQ(s.highBin, 1024u);
    EXPECT_EQ(s.SliderPosition(), 100);
    s.SetPercent(100);
    EXPECT_EQ(s.zoom, 64.0f);
    EXPECT_EQ(s.SliderPosition(), 0);
    EXPECT_EQ(s.highBin - s.lowBin, 16u); // 1024 / 64
    // ceil(total / zoom) from the low bin: 1024 / 3 gives 342 bins.
    s.lowBin = 100;
    // 1024 / 3 is 341.33, rounded up to 342. 100 + 342 = 442 stays below the last bin, so the low
    // bin is kept.
    s.SetZoom(3.0f);
    EXPECT_EQ(s.lowBin, 100u);
    EXPECT_EQ(s.highBin, 442u);
    // A band that would pass the last bin is moved down to end there; the
    // logarithmic scale ends one bin lower.
    s.lowBin = 1000;
    // 1000 + 1024 / 8 = 1128 would pass the end, so the band keeps its 128 bins and starts at 896.
    s.SetZoom(8.0f);
    EXPECT_EQ(s.highBin, 1024u);
    EXPECT_EQ(s.lowBin, 1024u - 128u);
    s.logarithmic = true;
    // The call before moved the low bin to 896, so it is set again to meet the same overflow on
    // the logarithmic scale. There the band ends at 1023 and starts at 895.
    s.lowBin = 1000;
    s.SetZoom(8.0f);
    EXPECT_EQ(s.highBin, 1023u);
    EXPECT_EQ(s.lowBin, 1023u - 128u);
    s.rate = 0;
    // Without a sample rate no band can be placed, and both ends become 0 instead of keeping the
    // old band.
    s.SetZoom(2.0f);
    EXPECT_EQ(s.lowBin, 0u);
    EXPECT_EQ(s.highBin, 0u);
}

// Gives each test a host window with an event recorder and, once Open is called, a file window
// over a sound. The recorder is attached after the host exists and detached before it is
// destroyed.
class ViewState : public DocumentFixture
{
protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        platform::headless::SetScreens({1920, 1080}, 1.0);
        host.Make(900, 700);
        RegisterWindowEventHandler(&host, &events);
    }
    // The order matters: the file window lives inside the host and goes first, then the handler,
    // then the host. A test that never called Open has no window, hence the check.
    void TearDown() override
    {
        if (window) {
            window->DestroyWindow();
            window.reset();
        }
        UnregisterWindowEventHandler(&host);
        if (host.IsAlive())
            host.DestroyWindow();
        // Work posted during the test is run now, so that none is left for the next test to meet.
        while (platform::RunLoop::PendingPosts() > 0)
            platform::RunLoop::Step(false);
        DocumentFixture::TearDown();
    }
    // Builds a window and returns it at its final size with the event log empty, so a test sees
    // only what it causes itself. The reference is valid until window is reset. A test that opens
    // a second window destroys the first one beforehand, since the assignment would otherwise
    // build the new one while the old one still exists.
    KRFileWindow& Open(const LCutListAudio& sound)
    {
        window = std::make_unique<KRFileWindow>(host.view.get(), (root_ + "/take.wav").c_str(), &sound);
        window->AttachToParent(&host);
        window->SetRect(0, 0, 800, 600);
        window->Create();
        window->isOpen = true;
        // The size is given again now that the controls exist and the window counts as open.
        window->SetRect(0, 0, 800, 600);
        events.events.clear();
        return *window;
    }
    // Writes interleaved samples that change sign with each frame. Channel c swings by 1000 x (c +
    // 1), so channels differ in height. int16_t holds this for up to 32 channels.
    void MakeChannels(int channels, LCutListAudio* out)
    {
        std::vector<int16_t> s;
        for (int i = 0; i < 2000; ++i)
            for (int c = 0; c < channels; ++c)
                s.push_back(int16_t((i % 2 ? -1 : 1) * 1000 * (c + 1)));
        MakeTakeFromSamples(s, channels, out, "channels");
    }
    // A control that does not exist reads as disabled. The tests therefore also expect true for
    // the same button at another step, or a missing button would pass unnoticed.
    bool Enabled(int32_t id)
    {
        platform::View* control = LControl::Find(window->view.get(), id);
        return control && control->IsEnabled();
    }

    HostWindow host;
    HostEvents events;
    // Declared last and so destroyed first, before the recorder and the host it sits in.
    std::unique_ptr<KRFileWindow> window;
};

TEST_F(ViewState, PresetNinetyOnStereoAndOnFourChannelsWithTheLaneCentred)
{
    // Stereo in mode 1 is one lane: 78 % of the 18 steps, no lane centring.
    LCutListAudio stereo;
    MakeChannels(2, &stereo);
    KRFileWindow& w = Open(stereo);
    w.mainView.channelDisplayMode = 1;
    w.SetVerticalZoom(true, 90, true, 1);
    // 18 x 0.78 = 14.04, so the zoom is about 16845. The slider counts from the top and stands at
    // 100 - 78 = 22.
    EXPECT_NEAR(w.mainView.zoom, std::pow(2.0, 18.0 * 0.78), 0.05);
    EXPECT_EQ(w.mainView.zoomLimits.eMax, 18.0f);
    EXPECT_FALSE(w.mainView.zoomLimits.pending);
    EXPECT_EQ(w.mainView.verticalOffset, 0) << "the offset was reset";
    EXPECT_EQ(LTrackBar::GetValue(w.view.get(), kZoomTrackBarId), 22);

    // Four channels in mode 2: 82 % of 20 steps, lane 2 centred, 18 steps afterwards.
    LCutListAudio four;
    MakeChannels(4, &four);
    window->DestroyWindow();
    window.reset();
    KRFileWindow& f = Open(four);
    f.SetChannelEditMode(2);
    // The offset expected below is worked out for four lanes, so with another lane count the
    // remaining checks would mean nothing.
    ASSERT_EQ(f.mainView.LaneCount(), 4);
    // The mode change posted events of its own, which would spoil the check for the single code
    // 41.
    events.events.clear();
    f.SetVerticalZoom(true, 90, true, 2);
    EXPECT_NEAR(f.mainView.zoom, std::pow(2.0, 20.0 * 0.82), 0.5);
    EXPECT_FALSE(f.mainView.zoomLimits.pending);
    // The preset used 20 steps and reached the exponent 16.4, but the limits are back at 18
    // afterwards. The slider compares against these: 16.4 / 18 is 91 percent, so it stands at 9
    // and not at 18.
    EXPECT_EQ(f.mainView.zoomLimits.eMax, 18.0f);
    EXPECT_EQ(f.mainView.zoomLimits.zMax, 262144.0f);
    const int32_t content = f.mainView.contentHeight;
    EXPECT_GT(content, f.mainView.height * 1000);
    // By the centring formula with k = 2 and L = 4 the factor is -1, which leaves content / 8
    // below zero.
    EXPECT_EQ(f.mainView.verticalOffset, -(content / 8)) << "lane 2 of 4: m = 4 - 1 - 4";
    EXPECT_EQ(events.Codes(), std::vector<int64_t>{41});
    // The slider reads the zoom against the limits as they are now.
    EXPECT_EQ(LTrackBar::GetValue(f.view.get(), kZoomTrackBarId),
              100 - int(std::lround(100.0 * 20.0 * 0.82 / 18.0)));
}

TEST_F(ViewState, ZoomButtonsStepByTheBaseAndStopAtTheLimits)
{
    LCutListAudio take;
    MakeTake(4000, &take);
    KRFileWindow& w = Open(take);
    ASSERT_EQ(w.mainView.zoom, 1.0f);
    w.OnCommand(kZoomInButtonId, 0);
    EXPECT_EQ(w.mainView.zoom, 2.0f);
    EXPECT_TRUE(Enabled(kZoomOutButtonId));
    // One press came before, so this makes 21 where 18 doublings already reach 2^18 = 262144. The
    // last three must change nothing.
    for (int i = 0; i < 20; ++i)
        w.OnCommand(kZoomInButtonId, 0);
    EXPECT_EQ(w.mainView.zoom, 262144.0f);
    EXPECT_FALSE(Enabled(kZoomInButtonId));
    EXPECT_EQ(LTrackBar::GetValue(w.view.get(), kZoomTrackBarId), 0);
    w.OnCommand(kZoomOutButtonId, 0);
    EXPECT_EQ(w.mainView.zoom, 131072.0f);
    EXPECT_TRUE(Enabled(kZoomInButtonId));
    w.OnCommand(kZoomDefaultButtonId, 0);
    EXPECT_EQ(w.mainView.zoom, 1.0f);
    EXPECT_EQ(LTrackBar::GetValue(w.view.get(), kZoomTrackBarId), 100);
    // Already at 1, so the press must neither go below it nor switch the button back on.
    w.OnCommand(kZoomOutButtonId, 0);
    EXPECT_EQ(w.mainView.zoom, 1.0f);
    EXPECT_FALSE(Enabled(kZoomOutButtonId));
    // The track bar: 25 from the top is 75 % of 18 steps.
    LTrackBar::SetValue(w.view.get(), kZoomTrackBarId, 25);
    // 2^13.5 is about 11585, a zoom between the powers of two that the buttons step through.
    w.OnCommand(24, 0);
    EXPECT_FLOAT_EQ(w.mainView.zoom, std::pow(2.0f, 13.5f));
}

TEST_F(ViewState, TheOffsetKeepsItsProportionAndFollowsTheScrollBar)
{
    LCutListAudio take;
    MakeTake(4000, &take);
    KRFileWindow& w = Open(take);
    KRWaveformView& v = w.mainView;
    const int32_t H = v.height;
    w.OnCommand(kZoomInButtonId, 0); // Z = 2
    const int32_t R1 = v.contentHeight - H;
    // R1 is the divisor of the expected offset below, so it must be clearly above zero. The offset
    // is scaled by the growth of the hidden height: were R1 600 and R2 1800, an offset of 100
    // would become 300.
    ASSERT_GT(R1, 100);
    v.verticalOffset = 100;
    w.OnCommand(kZoomInButtonId, 0); // Z = 4
    const int32_t R2 = v.contentHeight - H;
    EXPECT_EQ(v.verticalOffset, int32_t(std::lround(100.0 * R2 / R1)));
    // The bar at the top shows the top of the content.
    w.UpdateAmplitudeScrollBar(false);
    const int32_t page = LScrollBar::GetPageSize(w.view.get(), kMainScrollBarId);
    // The share is cut to whole percent and kept at 1 or more, so the thumb does not vanish at a
    // high zoom.
    EXPECT_EQ(page, std::max(1, H * 100 / v.contentHeight));
    LScrollBar::SetPos(w.view.get(), kMainScrollBarId, 0);
    w.OnCommand(23, 0);
    EXPECT_EQ(v.verticalOffset, int32_t(std::lround(R2 / 2.0)));
    // 100 - page is the furthest the thumb can go. The formula then gives 0 x R2 - R2 / 2, the
    // bottom of the content, as position 0 gave plus half of it.
    LScrollBar::SetPos(w.view.get(), kMainScrollBarId, 100 - page);
    w.OnCommand(23, 0);
    EXPECT_EQ(v.verticalOffset, int32_t(std::lround(-R2 / 2.0)));
}

TEST_F(ViewState, ClearingChannelMutesUnmutesEveryChannel)
{
    LCutListAudio three;
    MakeChannels(3, &three);
    KRFileWindow& w = Open(three);
    w.channelMutes[0] = w.channelMutes[2] = 1;
    // The count decides how many entries are valid. With 0 the bytes set above are ignored, and
    // the channel reads as not muted.
    w.channelMuteCount = 0;
    EXPECT_FALSE(w.IsChannelMuted(0));
    w.channelMuteCount = 3;
    EXPECT_TRUE(w.IsChannelMuted(2));
    w.ClearChannelMutes();
    // Clearing resets the states but the count stays at 3, so the entries remain valid.
    EXPECT_EQ(w.channelMuteCount, 3u);
    for (uint8_t c = 0; c < 3; ++c)
        EXPECT_FALSE(w.IsChannelMuted(c));
}

TEST_F(ViewState, TheSpectrogramButtonsChangeTheScaleOrTheVisibility)
{
    LCutListAudio take;
    MakeTake(44100, &take);
    KRFileWindow& w = Open(take);
    auto stored = [] {
        char value[kSettingTextSize];
        ReadSettingString(kSettingsCurrentUser, "FileWindow", "TFFTLogScale", "<none>", value);
        return std::string(value);
    };
    auto controlsShown = [&] {
        int shown = 0;
        // Walks the whole run of ids, so it depends on their staying consecutive. An id without a
        // control is skipped, not counted as hidden.
        for (int32_t id = kSpectrogramId; id <= kSpectrogramDefaultId; ++id)
            if (platform::View* c = LControl::Find(w.view.get(), id); c && !c->IsHidden())
                ++shown;
        return shown;
    };
    ASSERT_EQ(controlsShown(), 0);
    // A band selection is turned into the time selection it covers.
    w.SetSelection(SelectionRange{1000, 5000, 200, 900, 1}, kSourceOther);
    events.events.clear();
    // The rows build on each other, each starting from the state the one before left. Pressing the
    // button of the other scale switches the scale and keeps the panel, pressing the shown one
    // hides it. Hiding leaves the stored scale alone, so the setting stays "0" in the third row.
    const struct
    {
        int32_t button;
        bool shown;
        int32_t scale;
        const char* setting;
    } steps[] = {
        {kViewSpectrogramLog, true, 1, "1"},
        {kViewSpectrogramLinear, true, 0, "0"},  // shown logarithmically: only the scale changes
        {kViewSpectrogramLinear, false, 0, "0"}, // the shown scale again hides it
        {kViewSpectrogramLog, true, 1, "1"},
    };
    for (const auto& step : steps) {
        events.events.clear();
        // The press goes in through the ruler, which holds these buttons, and must reach the
        // window that owns the spectrogram.
        w.ruler.OnCommand(step.button, 0);
        EXPECT_EQ(w.spectrogramShown, step.shown) << step.button;
        EXPECT_EQ(w.spectrogramScale, step.scale) << step.button;
        EXPECT_EQ(stored(), step.setting) << step.button;
        const std::vector<int64_t> codes = events.Codes();
        // Other codes may be posted too, but this one must come exactly once per press.
        EXPECT_EQ(std::count(codes.begin(), codes.end(), int64_t(kEventViewChanged)), 1) << step.button;
        // The band calculation ends one bin lower on the logarithmic scale, so its flag must
        // follow the scale.
        EXPECT_EQ(w.spectrogramZoom.logarithmic, step.scale == 1) << step.button;
        // The panel, its track bar, scroll bar and three buttons (the divider is no control).
        EXPECT_EQ(controlsShown() > 0, step.shown) << step.button;
    }
    const KREditDocument& d = *w.Document();
    EXPECT_EQ(d.spectralSelection, 0);
    // The times 1000 to 5000 survive while the band of 200 to 900 is cleared to 0.
    EXPECT_EQ(d.selectionStart, 1000);
    EXPECT_EQ(d.selectionEnd, 5000);
    EXPECT_EQ(d.lowFrequency, 0);
    EXPECT_EQ(d.highFrequency, 0);
}

} // namespace

// Follows the mode from 0 to 2, back to 0 and on to 1. The new mode is stored in the document, and
// the lane count of the main view is checked against it after each change.
TEST_F(ViewState, ChannelEditModeStoresPostsAndLeavesWhatItExcludes)
{
    LCutListAudio four;
    MakeChannels(4, &four);
    KRFileWindow& w = Open(four);
    ASSERT_EQ(w.Document()->channelEditMode, 0);
    w.SetChannelEditMode(0);
    EXPECT_TRUE(events.events.empty()) << "the present mode posts nothing";

    // Entering separate editing leaves sample editing.
    w.sampleEditMode = true;
    w.SetChannelEditMode(2);
    EXPECT_EQ(w.Document()->channelEditMode, 2);
    EXPECT_FALSE(w.sampleEditMode);
    // The codes are compared in order: the view change is posted before the end of sample editing.
    EXPECT_EQ(events.Codes(), (std::vector<int64_t>{kEventViewChanged, kEventSampleEditEnded}));
    EXPECT_EQ(events.events[0][1], int64_t(intptr_t(&w))) << "225 names the window";
    EXPECT_EQ(w.mainView.LaneCount(), 4);

    // Leaving it takes the separate view along: 110 first, then 225.
    w.separateChannelView = true;
    events.events.clear();
    w.SetChannelEditMode(0);
    EXPECT_FALSE(w.separateChannelView);
    EXPECT_EQ(events.Codes(), (std::vector<int64_t>{kEventDisplayChanged, kEventViewChanged}));
    EXPECT_EQ(w.mainView.LaneCount(), 1) << "the main view takes the mode from the document";

    // Mode 1 draws three or more channels one lane each; the separate view
    // flag stays when mode 2 is not being left.
    w.separateChannelView = true;
    events.events.clear();
    w.SetChannelEditMode(1);
    EXPECT_TRUE(w.separateChannelView);
    EXPECT_EQ(events.Codes(), std::vector<int64_t>{kEventViewChanged});
    // Four channels get four lanes in mode 1, whereas the stereo sound in the preset test stays
    // one lane in the same mode.
    EXPECT_EQ(w.mainView.LaneCount(), 4);
}

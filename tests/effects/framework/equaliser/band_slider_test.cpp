// Band sliders and their bank without a display: value and gain in float,
// labels, presses, drags and wheel steps with the messages they send, the
// track, ticks and knob read back from a cairo surface, and the bank's
// counts, widths, settings and curve loading in a temporary settings store.

#include "effects/framework/equaliser/band_entry_dialogs.h"
#include "effects/framework/equaliser/band_frequencies.h"
#include "effects/framework/equaliser/band_slider.h"
#include "effects/framework/equaliser/slider_bank.h"

#include "core/settings/settings_store.h"
#include "effects/processors/eq_curve.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/raster.h"
#include "tests/effects/framework/framework_test_helper.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/paint/host/paint_control.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/paint/paint_context.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// Control id of the lone slider; its messages carry it as their first parameter, which is how a
// listener tells sliders apart.
constexpr int kId = 9140;

using Rgb = std::array<int, 3>;

// The defaulted comparison lets whole message lists be compared, so an extra, missing or reordered
// message fails a test.
struct Message
{
    int32_t id;
    int64_t p1, p2;
    bool operator==(const Message&) const = default;
};

struct Listener : LWindowEventHandler
{
    void OnMessage(int32_t id, int64_t p1, int64_t p2) override { messages.push_back({id, p1, p2}); }
    std::vector<Message> messages;
};

using fwtest::Surface;

// A slider whose entry dialogs answer from a script.
struct ScriptedSlider : EQBandSlider
{
    using EQBandSlider::EQBandSlider;
    // Like a real dialog, writes the value only when confirmed; after a cancel the slider must
    // still hold its old frequency.
    bool RunFrequencyEntry(int32_t* v) override
    {
        asked.push_back("frequency");
        if (answerOk)
            *v = 440;
        return answerOk;
    }
    bool RunBandwidthEntry(float* v) override
    {
        asked.push_back("q");
        if (answerOk)
            *v = 0.75f;
        return answerOk;
    }
    // Names the dialogs in the order they were opened; an empty list proves that a press opened
    // none.
    std::vector<std::string> asked;
    bool answerOk = true;
};

// Adding 0.5 and truncating rounds to nearest for values of zero and up only, which covers the
// pixel sizes used here.
int Nearest(double x)
{
    return int(x + 0.5);
}

class BandSlider : public ToolkitUi
{
protected:
    void SetUp() override
    {
        ToolkitUi::SetUp();
        win.Open({100, 100, 400, 400});
        RegisterWindowEventHandler(&win, &listener);
    }
    // The slider is detached and deleted while its window still exists, and the listener is taken
    // off before the window goes. The null check is needed for a test that never makes a slider.
    void TearDown() override
    {
        if (slider)
            slider->Detach();
        slider.reset();
        UnregisterWindowEventHandler(&win);
        win.DestroyWindow();
        ToolkitUi::TearDown();
    }
    // Takes ownership of s and deletes the slider of an earlier call, so pointers from that call
    // must not be used again. The host view has to exist before Attach, and the size has to be
    // read from the view before Paint, which makes a surface of that size.
    ScriptedSlider* Make(ScriptedSlider* s, int w = 40, int h = 300)
    {
        slider.reset(s);
        AddPaintControlHost(&win, kId);
        s->Attach(&win, kId);
        win.PlaceSubview(s->view.get(), 10, 10, w, h);
        s->UpdateSizeFromView();
        Paint(); // the track length comes from painting
        // Drops whatever attaching and sizing sent, so a test sees only the messages of its own
        // actions.
        listener.messages.clear();
        return s;
    }
    // Draws the whole slider on a fresh surface that stays for reading pixels. It also sets the
    // track length and the text rows that mouse handling depends on, so sizes are only valid after
    // a paint.
    void Paint()
    {
        surface = std::make_unique<Surface>(slider->width, slider->height);
        LPaintContext c;
        c.canvas = surface->canvas.get();
        c.baseTransform = surface->canvas->GetCTM();
        c.area = {0, 0, double(surface->w), double(surface->h)};
        slider->Paint(c);
    }

    RecordingWindow win;
    Listener listener;
    std::unique_ptr<ScriptedSlider> slider;
    std::unique_ptr<Surface> surface;
};

// Values run downwards: 0 is the top at +20 dB, 25 is 0 dB and 100 is the bottom at -60 dB.
// Truncation makes the two directions no exact inverses: -1 dB gives 26.75, so 26, and 26 gives
// -0.8, so 0 dB.
TEST(BandSliderValues, GainAndValueTruncateInFloat)
{
    struct Case
    {
        int32_t gain, value;
    } toValue[] = {{-60, 100}, {20, 0}, {0, 25}, {-59, 99}, {-1, 26}, {19, 1}, {-30, 63}, {-6, 33}};
    for (const Case& c : toValue) // trunc((g + 60) x -1.25 + 100.5)
        EXPECT_EQ(EQBandSlider::ValueOfGain(c.gain), c.value) << c.gain;
    struct Back
    {
        int32_t value, gain;
    } toGain[] = {{100, -60}, {0, 20}, {25, 0}, {99, -59}, {1, 19}, {33, -6}, {63, -30}, {26, 0}, {50, -20}};
    for (const Back& c : toGain) // trunc(-60 + (100 - v) x 0.8)
        EXPECT_EQ(EQBandSlider::GainOfValue(c.value), c.gain) << c.value;
}

// Below 1000 the number is shown whole in Hz; from 1000 it is in kHz with one rounded decimal, so
// 17480 shows 17.5 and 1049 shows 1.0.
TEST(BandSliderValues, FrequencyTexts)
{
    struct Case
    {
        int32_t f;
        const char* text;
    } cases[] = {{999, "999Hz"},     {1000, "1.0kHz"}, {12500, "12.5kHz"}, {10, "10Hz"},
                 {17480, "17.5kHz"}, {1049, "1.0kHz"}, {20000, "20.0kHz"}};
    for (const Case& c : cases)
        EXPECT_EQ(EQBandSlider::FrequencyText(c.f), c.text) << c.f;
}

TEST_F(BandSlider, PressesDragsAndWheelStepsNotifyWithTheTag)
{
    ScriptedSlider* s = Make(new ScriptedSlider(0, 1000, 10));
    EXPECT_EQ(s->value, 25);
    const int T = Nearest(1.54 * win.charHeightPixels);
    EXPECT_EQ(s->TrackTop(), T);
    // Ensures the track is long enough for the pressed rows below to be clearly apart.
    ASSERT_GT(s->trackLength, 50);
    const int len = s->trackLength;

    struct Press
    {
        // A press sets (y - T) x 100 / length in whole numbers, limited to 0 to 100. With a length
        // of 201, the middle row is 100 and gives 10000 / 201 = 49.
        int y, value;
    } presses[] = {{0, 0}, {T - 1, 0}, {T + len / 2, (len / 2) * 100 / len}, {T + len + 1, 100}, {T, 0}};
    for (const Press& p : presses) {
        listener.messages.clear();
        // The change message is expected only if the press moves the value: the first press goes
        // from 25 to 0 and sends it, the second finds 0 already there. The press message follows
        // in either case, after the change.
        const int before = s->value;
        s->OnLButtonDown(5, p.y);
        EXPECT_TRUE(s->dragging);
        EXPECT_EQ(s->value, p.value) << p.y;
        std::vector<Message> want;
        if (before != p.value)
            want.push_back({9122, kId, 0});
        want.push_back({9303, kId, 0});
        EXPECT_EQ(listener.messages, want) << p.y;
        s->OnLButtonUp(5, p.y);
        EXPECT_FALSE(s->dragging);
    }

    // Moves change the value only while dragging; far outside stays in range.
    listener.messages.clear();
    // The bottom row would give 100 if this move counted, but the button is up, so the 0 of the
    // last press stays.
    s->OnMouseMove(5, T + len);
    EXPECT_EQ(s->value, 0);
    s->OnLButtonDown(5, T + len / 4);
    s->OnMouseMove(5, 5000);
    EXPECT_EQ(s->value, 100);
    s->OnMouseMove(5, -5000);
    EXPECT_EQ(s->value, 0);
    s->OnLButtonUp(5, 0);

    // Wheel: delta x 0.25, halves away from zero, clamped, silent without change.
    struct Wheel
    {
        // A positive delta moves the knob up and so lowers the value. From 25, a delta of 2 is
        // half a step, rounds to 1 and gives 24; a delta of 1 is a quarter step, rounds to 0 and
        // sends nothing. From 1, a delta of 8 asks for -1 and stops at 0.
        int start, delta, value;
        bool sent;
    } wheels[] = {{25, 8, 23, true},     {25, -8, 27, true}, {25, 2, 24, true}, {25, -2, 26, true},
                  {25, 1, 25, false},    {1, 8, 0, true},    {0, 8, 0, false},  {99, -8, 100, true},
                  {100, -8, 100, false}, {50, 6, 48, true},  {50, -6, 52, true}};
    for (const Wheel& w : wheels) {
        // Set silently, so the count below holds only what the wheel sent.
        s->SetValue(w.start, false);
        listener.messages.clear();
        s->OnMouseWheel(5, 5, w.delta);
        EXPECT_EQ(s->value, w.value) << w.start << " " << w.delta;
        EXPECT_EQ(listener.messages.size(), w.sent ? 1u : 0u) << w.start << " " << w.delta;
    }
    // SetValue without notify is silent; with it, once per change.
    listener.messages.clear();
    s->SetValue(40, false);
    s->SetValue(41, true);
    s->SetValue(41, true);
    EXPECT_EQ(listener.messages, (std::vector<Message>{{9122, kId, 0}}));
}

TEST_F(BandSlider, OnlyAParametricSliderOpensTheEntryDialogs)
{
    ScriptedSlider* g = Make(new ScriptedSlider(0, 1000, 10));
    // The row is known only after a paint; at 0 the press would land at the top of the slider and
    // test something else.
    ASSERT_GT(g->frequencyTop, 0);
    g->OnLButtonDown(5, g->frequencyTop + 3);
    g->OnLButtonUp(5, 0);
    EXPECT_TRUE(g->asked.empty());
    EXPECT_EQ(g->value, 100); // below the track: the bottom

    // The fourth argument, a Q, is what makes the slider parametric. This call deletes g.
    ScriptedSlider* p = Make(new ScriptedSlider(0, 1000, 10, 2.5f));
    ASSERT_GT(p->qTop, p->frequencyTop);
    p->OnLButtonDown(5, p->frequencyTop + 2);
    EXPECT_EQ(p->frequency, 440);
    p->OnLButtonDown(5, p->qTop + 2);
    EXPECT_EQ(p->q, 0.75f);
    EXPECT_EQ(p->asked, (std::vector<std::string>{"frequency", "q"}));
    // Each confirmed dialog sends its own message, with no press or change message beside it. The
    // value stays at 25 and no drag begins, so these presses need no button release.
    EXPECT_EQ(listener.messages, (std::vector<Message>{{9301, kId, 0}, {9300, kId, 0}}));
    EXPECT_EQ(p->value, 25);
    EXPECT_FALSE(p->dragging);

    // Cancel changes nothing and sends nothing.
    listener.messages.clear();
    p->answerOk = false;
    p->frequency = 1000;
    p->q = 2.5f;
    p->OnLButtonDown(5, p->frequencyTop + 2);
    // Close to the bottom edge, where a graphic slider would jump to 100; a parametric one must
    // leave its knob alone even when the dialog is cancelled.
    p->OnLButtonDown(5, p->height - 2);
    EXPECT_EQ(p->frequency, 1000);
    EXPECT_EQ(p->q, 2.5f);
    EXPECT_TRUE(listener.messages.empty());
    // Above the frequency rows a parametric slider moves its knob.
    p->OnLButtonDown(5, 0);
    p->OnLButtonUp(5, 0);
    EXPECT_EQ(p->value, 0);
}

TEST_F(BandSlider, PaintsTrackTicksAndKnobAtTheirRows)
{
    ScriptedSlider* s = Make(new ScriptedSlider(-20, 1000, 10), 60, 300);
    s->SetValue(50, false);
    // Make painted the slider before the value was set, so the surface has to be drawn again.
    Paint();
    const double L = win.charHeightPixels, C = win.charWidthPixels;
    // Repeats the painter's arithmetic from the character size, so the expected pixels follow the
    // font instead of being fixed. cx is the middle of the 60 pixel width.
    const int T = Nearest(1.54 * L), len = s->trackLength, cx = 30;
    const int a = Nearest(0.5 * C), b = Nearest(1.33 * C), x1 = cx + 1 - a - b, x2 = cx + a - 1;
    const int y = T + len / 8; // between ticks, away from the knob
    // The groove is three columns wide: a dark centre, a lighter right edge and a mid grey left
    // edge.
    EXPECT_EQ(surface->At(cx, y), (Rgb{30, 30, 30}));
    EXPECT_EQ(surface->At(cx + 1, y), (Rgb{140, 140, 140}));
    EXPECT_EQ(surface->At(cx - 1, y), (Rgb{100, 100, 100}));
    EXPECT_EQ(surface->At(2, y), (Rgb{55, 56, 64})); // background
    // Long tick at the top, short ticks on both sides at a quarter.
    EXPECT_EQ(surface->At(x1, T), (Rgb{40, 40, 40}));
    EXPECT_EQ(surface->At(x1, T + 1), (Rgb{150, 150, 150}));
    EXPECT_EQ(surface->At(x2 + b, T), (Rgb{40, 40, 40}));
    EXPECT_EQ(surface->At(x1, T + len / 4), (Rgb{40, 40, 40}));
    EXPECT_EQ(surface->At(x2 + b, T + len / 4), (Rgb{40, 40, 40}));
    EXPECT_EQ(surface->At(x1 + b + 1, T + len / 4), (Rgb{55, 56, 64})); // the gap between
    // Knob around T + trunc(len x 50 / 101).
    const int kw = Nearest(2.67 * C), kh = Nearest(0.54 * L);
    // Dividing by 101 instead of 100 keeps the knob's centre inside the track at the lowest value:
    // with a length of 202, value 50 lies 100 rows down and value 100 lies 200 down, not 202.
    const int centre = T + len * 50 / 101, left = (60 - kw) / 2, top = centre - kh / 2;
    EXPECT_EQ(surface->At(left + 3, centre), (Rgb{80, 80, 80}));
    EXPECT_EQ(surface->At(left + 3, centre + 1), (Rgb{230, 230, 230}));
    EXPECT_EQ(surface->At(left + 3, centre - 1), (Rgb{160, 160, 160}));
    // The knob's edge is light at the top and left and dark at the right and bottom, which makes
    // it look raised. The samples sit one pixel in from the corners, where two edges would meet.
    EXPECT_EQ(surface->At(left + 1, top), (Rgb{255, 255, 255}));
    EXPECT_EQ(surface->At(left, top + 1), (Rgb{255, 255, 255}));
    EXPECT_EQ(surface->At(left + kw - 1, top + 1), (Rgb{80, 80, 80}));
    EXPECT_EQ(surface->At(left + 1, top + kh - 1), (Rgb{80, 80, 80}));
    if (kh > 4) {
        EXPECT_EQ(surface->At(left + 1, centre + 2), (Rgb{180, 180, 180}));
    }
    // Text below the track: some light pixels in the frequency value row.
    int lit = 0;
    const int h = Nearest(0.923 * L);
    for (int yy = s->frequencyTop + h; yy < s->frequencyTop + 2 * h; ++yy)
        for (int xx = 0; xx < 60; ++xx)
            lit += surface->At(xx, yy)[0] > 120;
    EXPECT_GT(lit, 5);

    // Narrow: short captions.
    EXPECT_STREQ(s->Caption("FREQ", "F."), "FREQ");
    // Set directly without a layout: the choice of caption depends on the current width alone.
    s->width = 8;
    EXPECT_STREQ(s->Caption("FREQ", "F."), "F.");
    EXPECT_STREQ(s->Caption("DEPTH", "D."), "D.");
}

// ---- the bank ----

class SliderBank : public ToolkitUi
{
protected:
    // The sandbox is entered before any bank is made, because a bank takes its band count from the
    // settings.
    void SetUp() override
    {
        ToolkitUi::SetUp();
        ASSERT_TRUE(config_.Enter("eqbank"));
        win.Open({100, 100, 500, 400});
        RegisterWindowEventHandler(&win, &listener);
    }
    // The bank goes first, while the window that holds its views and receives its messages still
    // exists.
    void TearDown() override
    {
        bank.reset();
        UnregisterWindowEventHandler(&win);
        win.DestroyWindow();
        config_.Leave();
        ToolkitUi::TearDown();
    }
    // Settings that should shape the bank must be written before this call. Tests reset the old
    // bank first, so that it is gone before its successor is built.
    EQSliderPanel* Open(bool parametric, int w = 400, int h = 300)
    {
        bank = std::make_unique<EQSliderPanel>(parametric ? "ParametricEQNumSliders" : "GraphicEQNumSliders",
                                               parametric ? 9160 : 9140, parametric);
        bank->CreateAtPlaceholder(&win, 77);
        bank->SetRect(0, 0, w, h);
        return bank.get();
    }

    RecordingWindow win;
    Listener listener;
    std::unique_ptr<EQSliderPanel> bank;
    fwtest::ConfigSandbox config_;
};

TEST_F(SliderBank, WithoutSettingsTwentyFlatBandsOnTheDefaults)
{
    for (bool parametric : {false, true}) {
        EQSliderPanel* b = Open(parametric);
        ASSERT_EQ(b->count, 20);
        const std::vector<int32_t> f = MakeDefaultBandFrequencies(20);
        for (int i = 0; i < 20; ++i) {
            EQBandSlider* s = b->sliders[size_t(i)].get();
            ASSERT_TRUE(s);
            EXPECT_EQ(s->Gain(), 0);
            EXPECT_EQ(s->frequency, f[size_t(i)]);
            EXPECT_EQ(s->q, 5.0f);
            EXPECT_EQ(s->IsParametric(), parametric);
            // Tags count up from a base that differs per kind. With at most 20 bands, the graphic
            // ids end at 9159, just before the parametric ones start at 9160.
            EXPECT_EQ(s->view ? s->view->Tag() : -1, (parametric ? 9160 : 9140) + i);
        }
        EXPECT_EQ(b->labelSize, Nearest(0.51 * b->charHeightPixels));
        bank.reset();
    }
}

TEST_F(SliderBank, CountsLabelSizesAndWidths)
{
    struct Count
    {
        // Stored counts are held between 0 and 20. A stored 0 gives an empty bank, unlike a
        // missing setting, which gives 20 bands.
        int stored, count;
    } counts[] = {{25, 20}, {0, 0}, {-3, 0}, {7, 7}};
    for (const Count& c : counts) {
        WriteSettingInt("GraphicEQ", "NumSliders", c.stored);
        EQSliderPanel* b = Open(false);
        EXPECT_EQ(b->count, c.count) << c.stored;
        EXPECT_EQ(b->sliders.size(), size_t(c.count));
        bank.reset();
    }
    const double L = 17;
    struct Size
    {
        int n;
        // The label factor shrinks as bands get narrower: 0.71 up to 14 bands, 0.61 up to 17, 0.51
        // from 18. At a height of 17 these give 12, 10 and 9 pixels.
        double k;
    } sizes[] = {{14, 0.71}, {3, 0.71}, {15, 0.61}, {17, 0.61}, {18, 0.51}, {20, 0.51}};
    for (const Size& s : sizes)
        EXPECT_EQ(EQSliderPanel::LabelSizeFor(s.n, L), Nearest(s.k * L)) << s.n;

    // 7 bands in 100 pixels: six of 14, the last 16.
    WriteSettingInt("GraphicEQ", "NumSliders", 7);
    EQSliderPanel* b = Open(false, 100, 200);
    b->OnLayout(0, 0, 100, 200);
    // 100 / 7 truncates to 14; six bands take 84 pixels and the last gets the remaining 16, so no
    // gap is left at the right.
    for (int i = 0; i < 7; ++i) {
        EQBandSlider* s = b->sliders[size_t(i)].get();
        // The slider keeps its own copy of the size, which has to be read from the view again
        // after a layout.
        s->UpdateSizeFromView();
        EXPECT_EQ(s->width, i < 6 ? 14 : 16) << i;
        EXPECT_EQ(s->height, 200);
        EXPECT_EQ(int(s->view->Frame().x), 14 * i) << i;
    }
}

TEST_F(SliderBank, SettingsRoundTrip)
{
    EQSliderPanel* b = Open(true);
    b->RebuildParametric(3);
    // The width is stored in truncated thousandths: 0.0015 becomes 1 and comes back as 0.001, so a
    // finer Q does not survive saving.
    b->sliders[0]->q = 0.0015f;
    // Gain -12 becomes value 40, which converts back to exactly -12, so no rounding of the slider
    // hides a fault in the settings.
    b->sliders[1]->SetValue(EQBandSlider::ValueOfGain(-12), false);
    b->sliders[2]->frequency = 9999;
    b->SaveSettings();
    EXPECT_EQ(ReadSettingInt("ParametricEQ", "NumSliders", -1), 3);
    EXPECT_EQ(ReadSettingInt("ParametricEQ", "Slider0BandWidth", -1), 1);
    EXPECT_EQ(ReadSettingInt("ParametricEQ", "Slider1Position", 99), -12);
    EXPECT_EQ(ReadSettingInt("ParametricEQ", "Slider2Frequency", -1), 9999);
    EXPECT_EQ(ReadSettingInt("ParametricEQ", "Slider0Frequency", -1), 110);
    bank.reset();

    // A new bank, so the values can only come from the settings that were saved above.
    b = Open(true);
    ASSERT_EQ(b->count, 3);
    EXPECT_EQ(b->sliders[0]->q, 0.001f);
    EXPECT_EQ(b->sliders[1]->Gain(), -12);
    EXPECT_EQ(b->sliders[2]->frequency, 9999);

    // Flat: every band 0 dB, saved as 0; the graphic bank writes no widths.
    b->SetFlat();
    b->SaveSettings();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(b->sliders[size_t(i)]->Gain(), 0);
        // The fallback of 9 tells a stored 0 from a missing position.
        EXPECT_EQ(ReadSettingInt("ParametricEQ", ("Slider" + std::to_string(i) + "Position").c_str(), 9), 0);
    }
    bank.reset();
    b = Open(false);
    b->RebuildGraphic(2);
    b->SaveSettings();
    // The fallback of -1 comes back, so the key was never written for a graphic bank.
    EXPECT_EQ(ReadSettingInt("GraphicEQ", "Slider0BandWidth", -1), -1);
    EXPECT_EQ(ReadSettingInt("GraphicEQ", "Slider1Frequency", -1), 10560);
}

TEST_F(SliderBank, BandChangesReachTheOwnerAndCurvesLoad)
{
    EQSliderPanel* b = Open(false);
    listener.messages.clear();
    b->sliders[3]->OnMouseWheel(1, 1, 8);
    b->sliders[3]->OnMouseWheel(1, 1, 1); // no change, no message
    // The owner gets one message of the bank's own, without the band's id; the slider's 9122 does
    // not reach it directly. The second wheel step rounds to 0 and stays silent.
    EXPECT_EQ(listener.messages, (std::vector<Message>{{102, 0, 0}}));

    LEQCurve curve;
    curve.BandMode = 1;
    curve.BandCount = 25; // only 20 can load
    // Band i gets 100 x (i + 1) Hz and i - 10 dB, so band 4 has to show 500 Hz and -6 dB, and a
    // shift by one band would be noticed.
    for (int i = 0; i < 20; ++i)
        curve.Bands[i] = {100 * (i + 1), i - 10, 1.5f};
    b->LoadBands(curve);
    ASSERT_EQ(b->count, 20);
    EXPECT_FALSE(b->sliders[0]->IsParametric()); // same count: no rebuild
    EXPECT_EQ(b->sliders[4]->Gain(), -6);
    EXPECT_EQ(b->sliders[4]->frequency, 500);
    // The graphic sliders hold the curve's Q although they do not become parametric, because the
    // bank was not rebuilt.
    EXPECT_EQ(b->sliders[4]->q, 1.5f);

    curve.BandCount = 5;
    b->LoadBands(curve);
    ASSERT_EQ(b->count, 5);
    // The count changes from 20 to 5, so the bank is rebuilt, and only then does the curve's mode
    // decide the kind of slider.
    EXPECT_TRUE(b->sliders[0]->IsParametric());
    EXPECT_EQ(b->sliders[4]->frequency, 500);

    curve.BandMode = 0;
    curve.BandCount = 4;
    b->LoadBands(curve);
    ASSERT_EQ(b->count, 4);
    EXPECT_FALSE(b->sliders[0]->IsParametric());
    EXPECT_EQ(b->sliders[2]->Gain(), -8);
    EXPECT_EQ(b->sliders[2]->frequency, 300);
    // Rebuilt as graphic sliders, the bands have the default Q of 5, not the 1.5 that the curve
    // still holds.
    EXPECT_EQ(b->sliders[2]->q, 5.0f);
}

} // namespace

namespace {

// Both layouts keep a margin of 18 on each side: in the 520 wide dialog the separator is 520 - 36
// = 484 wide and OK starts at 520 - 18 - 100 = 402. Cancel lies 114 to the left of OK.
TEST_F(BandSlider, EntryDialogRecordsAndBuilders)
{
    const LDialogGenData f = FrequencyEntryRecord(), q = BandwidthEntryRecord();
    EXPECT_EQ(f.width, 520);
    EXPECT_EQ(f.height, 99);
    EXPECT_STREQ(f.title, "Change Frequency");
    EXPECT_EQ(q.width, 480);
    EXPECT_EQ(q.height, 99);
    EXPECT_STREQ(q.title, "Change Bandwidth Q");
    struct Control
    {
        int32_t id;
        int x, y, w;
    };
    struct Case
    {
        LDialogBuildFunction build;
        std::vector<Control> controls;
    } cases[] = {
        {CreateFrequencyEntryControls,
         {{102, 18, 16, 241},
          {kDialogSeparatorId, 18, 46, 484},
          {kCmdHelp, 18, 62, 21},
          {kCmdOK, 402, 62, 100},
          {kCmdCancel, 288, 62, 100}}},
        {CreateBandwidthEntryControls,
         {{102, 18, 16, 221},
          {kDialogSeparatorId, 18, 46, 444},
          {kCmdHelp, 18, 62, 21},
          {kCmdOK, 362, 62, 100},
          {kCmdCancel, 248, 62, 100}}},
    };
    for (const Case& c : cases) {
        // Each dialog gets its own window, since both use the same control ids and a lookup in a
        // shared one could find the other dialog's control.
        RecordingWindow host;
        host.Open({100, 100, 600, 200});
        c.build(&host, 0, 0, true);
        for (const Control& k : c.controls) {
            // Fatal, because the rectangle of a control that does not exist would say nothing
            // about the layout.
            ASSERT_NE(LControl::Find(host.view.get(), k.id), nullptr) << k.id;
            int x = 0, y = 0, w = 0, h = 0;
            GetControlRect(&host, k.id, &x, &y, &w, &h);
            EXPECT_EQ(x, k.x) << k.id;
            EXPECT_EQ(y, k.y) << k.id;
            EXPECT_EQ(w, k.w) << k.id;
        }
        host.DestroyWindow();
    }
    // The ranges the dialogs' panels take and clamp to.
    EQFrequencyEntryDialog fd(440);
    EXPECT_EQ(fd.panel.minimum, 10);
    EXPECT_EQ(fd.panel.maximum, 20000);
    EQBandwidthEntryDialog bd(2.0f);
    EXPECT_EQ(bd.panel.dmin, 0.01);
    EXPECT_EQ(bd.panel.dmax, 20.0);
    EXPECT_EQ(bd.OnOK(), true);
    // The panel's number is not the Q itself: its minimum of 0.01 is stored as 0.002, a fifth of
    // it. The starting Q of 2 is not kept when the dialog is confirmed without controls.
    EXPECT_EQ(bd.q, 0.002f) << "no input: the lowest Q";
}

} // namespace

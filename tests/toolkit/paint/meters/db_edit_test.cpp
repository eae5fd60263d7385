// The dB edit on the headless backend: state kept on the view, the object's
// life bound to the view's, pixels of the bar and knob at scale 1 and 2,
// drags, the wheel and the pointer shapes.

#include "platform/graphics/canvas.h"
#include "platform/ui/cursor.h"
#include "tests/pinned_fonts.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/paint/meters/db_edit.h"
#include "toolkit/window/base/geometry.h"

#include <array>
#include <memory>
#include <vector>

namespace {

namespace hl = platform::headless;
using Rgba = std::array<int, 4>;
using Db = LdB<signed char>;

constexpr int kId = 40;

// A device-pixel bitmap set up as the window system hands a view its context.
struct Screen
{
    Screen(double pointsW, double pointsH, double scale)
        : width(int(pointsW * scale)), height(int(pointsH * scale)), pixels(size_t(width) * height * 4, 0)
    {
        canvas = platform::Canvas::ForPixels(pixels.data(), width, height, size_t(width) * 4,
                                             platform::PixelLayout::PremultipliedBGRA());
        canvas->Translate(0, height);
        canvas->Scale(1, -1);
        canvas->Scale(scale, scale);
    }
    Rgba At(int x, int y) const
    {
        uint8_t p[4];
        canvas->ReadPixel(x, y, p);
        return {p[0], p[1], p[2], p[3]};
    }
    int width, height;
    std::vector<uint8_t> pixels;
    std::unique_ptr<platform::Canvas> canvas;
};

const Rgba kBack{167, 174, 166, 255}, kGreen{102, 153, 51, 255}, kLightGreen{153, 204, 102, 255},
    kRed{135, 10, 22, 255}, kLightRed{192, 0, 85, 255}, kKnob{0, 150, 255, 255}, kLightKnob{118, 214, 255, 255};

class DbEdit : public ToolkitUi
{
protected:
    void SetUp() override
    {
        testfonts::PinDejaVu();
        ToolkitUi::SetUp();
    }
    // A window with a dB edit of w x h points.
    void Open(double scale, double w, double h)
    {
        hl::SetScreens({1920, 1080}, scale);
        win = std::make_unique<RecordingWindow>();
        win->darkTheme = false;
        win->charWidthPixels = float(7 * scale);
        win->Open({100, 100, 400, 300});
        win->isOpen = true;
        AddPaintControlHost(win.get(), kId);
        int px = int(w * scale), py = int(h * scale);
        win->PlaceSubview(LControl::Find(win->view.get(), kId), 0, 0, px, py);
        LDBEdit::Create(win.get(), kId);
        edit = LDBEdit::Get(win->view.get(), kId);
        ASSERT_TRUE(edit);
        this->w = w;
        this->h = h;
        this->scale = scale;
    }
    void Close()
    {
        if (win && win->IsAlive())
            win->DestroyWindow();
        win.reset();
        while (platform::RunLoop::PendingPosts() > 0)
            platform::RunLoop::Step(false);
        edit = nullptr;
    }
    void TearDown() override
    {
        Close();
        ToolkitUi::TearDown();
    }
    std::unique_ptr<Screen> Draw()
    {
        auto s = std::make_unique<Screen>(w, h, scale);
        auto* host = static_cast<LCocoaPaintControlImpl*>(edit->view.get());
        host->DrawRect(host->Bounds(), s->canvas.get());
        return s;
    }
    void Set(int value, int lo = -36, int hi = 12, int ref = 0)
    {
        Db l(static_cast<signed char>(lo)), m(static_cast<signed char>(hi)), r(static_cast<signed char>(ref));
        LDBEdit::SetRange(win->view.get(), kId, &l, &m, &r);
        Db v(static_cast<signed char>(value));
        LDBEdit::SetValue(win->view.get(), kId, &v);
    }
    int Value()
    {
        Db v(99);
        LDBEdit::GetValue(&v, win->view.get(), kId);
        return v.value;
    }
    std::unique_ptr<RecordingWindow> win;
    LDBEdit* edit = nullptr;
    double w = 0, h = 0, scale = 1;
    // The commands the window received, without its updates.
    std::vector<std::string> Commands()
    {
        std::vector<std::string> out;
        for (auto& l : win->log)
            if (l.rfind("command ", 0) == 0)
                out.push_back(l);
        win->log.clear();
        return out;
    }
};

TEST_F(DbEdit, NewEditAndAccessorsByIdKeepTheStateOnTheView)
{
    Open(1, 106, 20);
    Db v(5), lo(5), hi(5), ref(5);
    LDBEdit::GetRange(win->view.get(), kId, &v, &lo, &hi, &ref);
    EXPECT_EQ(v.value, 0);
    EXPECT_EQ(lo.value, -36);
    EXPECT_EQ(hi.value, 12);
    EXPECT_EQ(ref.value, 0);
    EXPECT_GT(edit->fontPixelSize, 0);

    Set(40); // clamped into the range
    EXPECT_EQ(Value(), 12);
    Set(-127, -127, 12);
    EXPECT_EQ(Value(), -127) << "the floor of the type";
    Set(-100, -128, 12);
    EXPECT_EQ(Value(), -100);
    // A narrower range does not clamp the stored value again.
    Set(10);
    Db narrowHi(0);
    LDBEdit::SetRange(win->view.get(), kId, nullptr, &narrowHi, nullptr);
    EXPECT_EQ(Value(), 10);

    // No dB edit on that id: setters do nothing, the getter answers 0.
    AddPaintControlHost(win.get(), kId + 1);
    Db x(7);
    LDBEdit::SetValue(win->view.get(), kId + 1, &x);
    LDBEdit::GetValue(&x, win->view.get(), kId + 1);
    EXPECT_EQ(x.value, 0);
    LDBEdit::GetValue(&x, win->view.get(), 999);
    EXPECT_EQ(x.value, 0);
    EXPECT_EQ(LDBEdit::Get(win->view.get(), kId + 1), nullptr);
}

TEST_F(DbEdit, TheEditLivesExactlyAsLongAsItsView)
{
    int before = LDBEdit::liveCount.load();
    Open(1, 106, 20);
    EXPECT_EQ(LDBEdit::liveCount.load(), before + 1);
    // Removing the view from the window while the window lives.
    platform::Ref<platform::View> host(LControl::Find(win->view.get(), kId));
    host->RemoveFromSuperview();
    EXPECT_EQ(LDBEdit::liveCount.load(), before + 1) << "still referenced here";
    host = platform::Ref<platform::View>();
    EXPECT_EQ(LDBEdit::liveCount.load(), before) << "gone with its view";
    Close();

    Open(2, 106, 20);
    EXPECT_EQ(LDBEdit::liveCount.load(), before + 1);
    Close();
    EXPECT_EQ(LDBEdit::liveCount.load(), before) << "gone with its window";
}

// Bars and knob from the paint rules; the width makes a whole number of
// pixels per dB (96 pixels of track over 48 dB at scale 1, 192 at scale 2).
TEST_F(DbEdit, PaintsBarsAndKnobAtBothScales)
{
    struct Probe
    {
        int x, y; // pixels at scale 1; doubled at scale 2
        Rgba colour;
    };
    struct Case
    {
        const char* what;
        int value, lo, hi, ref;
        std::vector<Probe> probes;
    } cases[] = {
        // At the reference: green up to 2 + 72, knob from 74.
        {"at reference", 0, -36, 12, 0,
         {{3, 16, kGreen}, {60, 10, kLightGreen}, {60, 16, kGreen}, {74, 10, kKnob}, {77, 10, kLightKnob},
          {82, 10, kBack}, {1, 10, kBack}}},
        // 6 dB over: red from 72 for 12 + 2 pixels, knob at 84.
        {"above reference", 6, -36, 12, 0,
         {{60, 10, kLightGreen}, {72, 3, kRed}, {77, 10, kLightRed}, {84, 10, kKnob}, {87, 10, kLightKnob},
          {93, 10, kBack}}},
        // At the minimum: no bars, the knob at the pad.
        {"at minimum", -36, -36, 12, 0, {{2, 10, kKnob}, {5, 10, kLightKnob}, {20, 16, kBack}, {60, 10, kBack}}},
        // Above a narrowed maximum: the knob stops at the track end (96), red beyond.
        {"above maximum", 12, -36, 0, 0, {{96, 10, kKnob}, {99, 10, kLightKnob}, {104, 3, kRed}}},
        // An empty range: the knob at the pad, no bars.
        {"empty range", 0, 0, 0, 0, {{2, 10, kKnob}, {60, 10, kBack}}},
        // A range wider than the track still takes a pixel per dB: green to 2 + 125.
        {"wide range", -2, -127, 127, 0, {{50, 16, kGreen}, {55, 10, kLightGreen}}},
    };
    for (double s : {1.0, 2.0}) {
        Open(s, 106, 20);
        for (const Case& c : cases) {
            Set(c.value, c.lo, c.hi, c.ref);
            // A value set before the range narrowed stays above it.
            if (c.value > c.hi) {
                Set(c.value, c.lo, 127, c.ref);
                Db hi(static_cast<signed char>(c.hi));
                LDBEdit::SetRange(win->view.get(), kId, nullptr, &hi, nullptr);
            }
            auto screen = Draw();
            for (const Probe& p : c.probes) {
                int x = int(p.x * s), y = int(p.y * s);
                EXPECT_EQ(screen->At(x, y), p.colour) << c.what << " at (" << x << ", " << y << ") scale " << s;
            }
        }
        Close();
    }
}

TEST_F(DbEdit, DragsRoundToTheNearestDecibelAndSendTheCommand)
{
    struct Case
    {
        int x; // pixels at scale 1, past the 2-pixel pad
        int value;
    } cases[] = {
        // 24 points wide: a span of 20 pixels over 0..10 dB, 2 pixels a dB.
        {2 + 1, 1}, // 0.5 rounds away from zero
        {2 + 2, 1},
        {2 + 3, 2}, // 1.5
        {2 + 19, 10},
        {2 + 25, 10}, // past the end: the maximum
        {0, 0},       // left of the pad: the minimum
    };
    for (double s : {1.0, 2.0}) {
        Open(s, 24, 20);
        Set(5, 0, 10, 0);
        for (const Case& c : cases) {
            win->log.clear();
            int x = c.x == 0 ? 0 : int(2 * s) + int((c.x - 2) * s);
            edit->OnLButtonDown(x, 5);
            EXPECT_TRUE(edit->HasCapture());
            EXPECT_EQ(Value(), c.value) << "x " << x << " scale " << s;
            EXPECT_EQ(Commands(), (std::vector<std::string>{"command " + std::to_string(kId)}));
            EXPECT_EQ(platform::Cursor::Current(), platform::Cursor::Kind::PointingHand);
            edit->OnLButtonUp(x, 5);
            EXPECT_FALSE(edit->HasCapture());
            EXPECT_FALSE(edit->dragging);
        }
        // Another command id; 0 sends none.
        LDBEdit::SetCommand(win->view.get(), kId, 77);
        win->log.clear();
        edit->OnLButtonDown(int(4 * s), 5);
        EXPECT_EQ(Commands(), (std::vector<std::string>{"command 77"}));
        edit->OnLButtonUp(0, 0);
        LDBEdit::SetCommand(win->view.get(), kId, 0);
        win->log.clear();
        edit->OnLButtonDown(int(4 * s), 5);
        edit->OnLButtonUp(0, 0);
        EXPECT_TRUE(Commands().empty());
        Close();
    }
}

TEST_F(DbEdit, TooNarrowToDragKeepsTheValue)
{
    Open(1, 4, 20);
    Set(5, 0, 10, 0);
    edit->OnLButtonDown(3, 5);
    EXPECT_EQ(Value(), 5);
    edit->OnLButtonUp(3, 5);
}

// A wheel turn reports a move to the owner as a drag does, so the fields
// paired with the edit follow; a turn against the end moves nothing and
// reports nothing.
TEST_F(DbEdit, WheelStepsATenthOfHalfTheRangeAndReportsAMove)
{
    struct Case
    {
        int lo, hi, start, delta, value;
    } cases[] = {
        {-36, 12, 0, 5, 2},    // step (int)(24 x 0.1) = 2
        {-36, 12, 0, -1, -1},  // within the step: as given
        {-36, 12, 11, 5, 12},  // limited to the maximum
        {-36, 12, 12, 5, 12},  // at the maximum already
        {0, 10, 5, 5, 6},      // a 10 dB range: 1 at a time
        {0, 10, 5, -120, 4},
        {-36, 12, -35, -5, -36},
    };
    Open(1, 106, 20);
    const std::vector<std::string> reported{"command " + std::to_string(kId)};
    for (const Case& c : cases) {
        Set(c.start, c.lo, c.hi, 0);
        win->log.clear();
        edit->OnMouseWheel(10, 10, c.delta);
        EXPECT_EQ(Value(), c.value) << c.lo << ".." << c.hi << " delta " << c.delta;
        EXPECT_EQ(Commands(), c.value != c.start ? reported : std::vector<std::string>{}) << c.start;
        edit->OnMouseHWheel(10, 10, 0);
        EXPECT_EQ(Value(), c.value);
        EXPECT_TRUE(Commands().empty());
    }
}

TEST_F(DbEdit, PointerShapesOverTheKnob)
{
    Open(1, 106, 20);
    Set(0);
    Draw(); // knob at 74..81
    EXPECT_EQ(edit->knobX, 74);
    struct Case
    {
        int x;
        platform::Cursor::Kind kind;
    } cases[] = {{73, platform::Cursor::Kind::Arrow}, {74, platform::Cursor::Kind::OpenHand},
                 {81, platform::Cursor::Kind::OpenHand}, {82, platform::Cursor::Kind::Arrow}};
    for (const Case& c : cases) {
        edit->OnMouseMove(c.x, 5);
        EXPECT_EQ(platform::Cursor::Current(), c.kind) << c.x;
    }
    edit->OnLButtonDown(50, 5);
    edit->OnMouseLeave();
    EXPECT_TRUE(edit->HasCapture()) << "a drag keeps the mouse";
    edit->OnLButtonUp(50, 5);
    EXPECT_EQ(platform::Cursor::Current(), platform::Cursor::Kind::OpenHand);
    edit->OnLButtonUp(500, 5);
    EXPECT_EQ(platform::Cursor::Current(), platform::Cursor::Kind::Arrow);
}

} // namespace

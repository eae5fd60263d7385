#include "toolkit/controls/caption/caption_toolbar.h"

#include "platform/graphics/canvas.h"
#include "platform/ui/headless/inject.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/window/frames/main_window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A search box that records what the tool bar asks of it.
struct FakeSearchBox : LCaptionSearchBox
{
    bool busy = false, listShown = false, editing = false, hit = false;
    LRectangle rect{300, 4, 460, 24};
    std::vector<std::string> calls;

    bool IsBusy() const override { return busy; }
    bool IsResultListShown() const override { return listShown; }
    bool IsEditing() const override { return editing; }
    LRectangle BoxRect() const override { return rect; }
    bool HitTest(int, int) const override { return hit; }
    void EndSearch() override { calls.push_back("end"); }
    void CloseResultList() override { calls.push_back("close list"); }
};

// A main window only to set the process-wide minimised mark.
struct MinimizingFrame : LMainWindow
{
    void ShowPreferences() override {}
    void ProcessCommandLine(const char* const*, int) override {}
    void OpenDocument(const char*) override {}
};

class CaptionToolbarTest : public ToolkitUi
{
protected:
    void Open(double scale = 1.0)
    {
        platform::headless::SetScreens({1920, 1080}, scale);
        window.Open({100, 100, 400, 300});
        ASSERT_TRUE(toolbar.Create(&window));
    }
    void TearDown() override
    {
        toolbar.~LCaptionToolbar();
        new (&toolbar) LCaptionToolbar;
        window.DestroyWindow();
        ToolkitUi::TearDown();
    }
    // A point of the view in pixels as the screen point the main window hands over.
    void ClickAtViewPixel(int x, int y)
    {
        const platform::Rect f = window.nsWindow->Frame();
        HandleCaptionToolbarClick(&toolbar, int(f.x) + x, int(f.MaxY()) - y);
    }

    // The commands the window received (a command also refreshes its controls).
    std::vector<std::string> Commands() const
    {
        std::vector<std::string> out;
        for (const std::string& line : window.log)
            if (line.rfind("command ", 0) == 0)
                out.push_back(line);
        return out;
    }

    RecordingWindow window;
    LCaptionToolbar toolbar;
};

} // namespace

TEST_F(CaptionToolbarTest, ButtonsAreTwentyPixelsTimesTheScale)
{
    struct Case
    {
        double scale;
        int pixels;
    };
    for (const Case& c : {Case{1.0, 20}, Case{2.0, 40}, Case{1.5, 30}}) {
        SCOPED_TRACE(c.scale);
        platform::headless::SetScreens({1920, 1080}, c.scale);
        RecordingWindow w;
        w.Open();
        LCaptionToolbar bar;
        ASSERT_TRUE(bar.Create(&w));
        AddCaptionToolbarButton(&bar, 345, 1001, "Create a new file");
        ASSERT_EQ(bar.buttons.size(), 1u);
        EXPECT_EQ(bar.buttons[0]->width, c.pixels);
        EXPECT_EQ(bar.buttons[0]->height, c.pixels);
        EXPECT_TRUE(bar.buttons[0]->enabled);
        EXPECT_FALSE(bar.buttons[0]->hovered || bar.buttons[0]->pressed);
    }
}

TEST_F(CaptionToolbarTest, SecondButtonWithTheSameCommandTakesTheMapEntry)
{
    Open();
    AddCaptionToolbarButton(&toolbar, 351, 2004, "Copy");
    AddCaptionToolbarButton(&toolbar, 354, 2005, "Paste");
    AddCaptionToolbarButton(&toolbar, 352, 2004, "Copy again");
    ASSERT_EQ(toolbar.buttons.size(), 3u) << "both buttons stay listed";
    EXPECT_STREQ(toolbar.buttons[0]->tip, "Copy");
    EXPECT_STREQ(toolbar.buttons[2]->tip, "Copy again");
    EXPECT_EQ(toolbar.buttonMap.size(), 2u);
    EXPECT_EQ(toolbar.buttonMap.at(2004), toolbar.buttons[2].get());
    EXPECT_EQ(toolbar.buttonMap.at(2005), toolbar.buttons[1].get());
    EXPECT_EQ(toolbar.buttons[1]->owner, &toolbar);
    // Enabling goes to the map's button only.
    SetCaptionToolbarButtonEnabled(&toolbar, 2004, false);
    EXPECT_TRUE(toolbar.buttons[0]->enabled);
    EXPECT_FALSE(toolbar.buttons[2]->enabled);
    // The view grows with the buttons (22 points each at scale 1).
    EXPECT_GE(toolbar.view->Frame().width, 3 * 22.0);
}

TEST_F(CaptionToolbarTest, EnablingRedrawsOnlyOnAChange)
{
    Open();
    AddCaptionToolbarButton(&toolbar, 343, 1004, "Save selected file");
    toolbar.view->SetNeedsDisplay(false);
    const int before = toolbar.redraws;
    struct Step
    {
        int command;
        bool enabled;
        bool redraws;
    };
    const Step steps[] = {
        {1004, true, false}, // already enabled
        {1004, false, true}, {1004, false, false}, {1004, true, true}, {9999, false, false}, // no such button
    };
    int expected = before;
    for (const Step& s : steps) {
        toolbar.view->SetNeedsDisplay(false);
        SetCaptionToolbarButtonEnabled(&toolbar, s.command, s.enabled);
        expected += s.redraws ? 1 : 0;
        EXPECT_EQ(toolbar.redraws, expected) << s.command << " " << s.enabled;
        EXPECT_EQ(toolbar.view->NeedsDisplay(), s.redraws) << s.command << " " << s.enabled;
    }
}

TEST_F(CaptionToolbarTest, WithoutAWindowNothingIsAdded)
{
    LCaptionToolbar bar;
    AddCaptionToolbarButton(&bar, 341, 9401, "Undo the previous change to this file");
    EXPECT_TRUE(bar.buttons.empty());
    EXPECT_TRUE(bar.buttonMap.empty());
    SetCaptionToolbarButtonEnabled(&bar, 9401, false);
    EXPECT_EQ(bar.redraws, 0);
    RecordingWindow closed; // never opened: no native window
    EXPECT_FALSE(bar.Create(&closed));
}

TEST_F(CaptionToolbarTest, ClickRuleEndsTheSearchOnlyOutsideTheBox)
{
    Open();
    FakeSearchBox box;
    toolbar.searchBox = &box;
    struct Case
    {
        const char* name;
        bool busy, listShown, editing, hit;
        int x, y;
        bool ends;
    };
    const Case cases[] = {
        {"list shown, click outside", false, true, false, false, 100, 10, true},
        {"list shown, click on the right edge (exclusive)", false, true, false, true, 460, 10, true},
        {"list shown, click inside the box on its text", false, true, true, true, 310, 10, false},
        {"list shown, inside but off the box's hit area while editing", false, true, true, false, 310, 10,
         true},
        {"list shown, inside, not editing", false, true, false, false, 300, 4, false},
        {"no list, editing, click elsewhere", false, false, true, false, 50, 10, true},
        {"no list, editing, click on the box", false, false, true, true, 320, 12, false},
        {"no list, not editing", false, false, false, false, 50, 10, false},
        {"busy box ignores the click", true, true, true, false, 50, 10, false},
    };
    for (const Case& c : cases) {
        box.busy = c.busy, box.listShown = c.listShown, box.editing = c.editing, box.hit = c.hit;
        box.calls.clear();
        ClickAtViewPixel(c.x, c.y);
        EXPECT_EQ(box.calls, c.ends ? std::vector<std::string>{"end"} : std::vector<std::string>{}) << c.name;
    }
    toolbar.searchBox = nullptr;
    HandleCaptionToolbarClick(&toolbar, 0, 0); // no box: nothing to end
}

TEST_F(CaptionToolbarTest, PressOnOneButtonAndReleaseOnAnotherSendsTheSecond)
{
    Open();
    AddCaptionToolbarButton(&toolbar, 345, 1001, "Create a new file");
    AddCaptionToolbarButton(&toolbar, 344, 1002, "Open an existing file");
    AddCaptionToolbarButton(&toolbar, 343, 1004, "Save selected file");
    SetCaptionToolbarButtonEnabled(&toolbar, 1004, false);
    window.log.clear();
    // Lay the buttons out by drawing once.
    std::vector<uint8_t> pixels(200 * 28 * 4);
    auto canvas = platform::Canvas::ForPixels(pixels.data(), 200, 28, 200 * 4,
                                              platform::PixelLayout::PremultipliedBGRA());
    ASSERT_TRUE(canvas);
    toolbar.view->DrawRect(toolbar.view->Bounds(), canvas.get());
    const LCaptionToolbarButton& first = *toolbar.buttons[0];
    const LCaptionToolbarButton& second = *toolbar.buttons[1];
    const LCaptionToolbarButton& save = *toolbar.buttons[2];
    EXPECT_EQ(second.rect.left, 22) << "20 pixels and 2 between";

    toolbar.OnMouseMove(first.rect.left + 5, first.rect.top + 5);
    EXPECT_TRUE(first.hovered);
    toolbar.OnMouseDown(first.rect.left + 5, first.rect.top + 5);
    EXPECT_TRUE(first.pressed);
    toolbar.OnMouseMove(second.rect.left + 5, second.rect.top + 5);
    EXPECT_FALSE(first.pressed || first.hovered) << "leaving a button clears its looks";
    toolbar.OnMouseUp(second.rect.left + 5, second.rect.top + 5);
    EXPECT_EQ(Commands(), std::vector<std::string>{"command 1002"});

    window.log.clear();
    toolbar.OnMouseMove(save.rect.left + 5, save.rect.top + 5);
    toolbar.OnMouseDown(save.rect.left + 5, save.rect.top + 5);
    toolbar.OnMouseUp(save.rect.left + 5, save.rect.top + 5);
    EXPECT_FALSE(save.hovered || save.pressed) << "a disabled button takes no looks";
    EXPECT_TRUE(Commands().empty()) << "a disabled button sends nothing";
    EXPECT_TRUE(toolbar.HitTest(save.rect.left, save.rect.top));
    EXPECT_FALSE(toolbar.HitTest(save.rect.right + 5, save.rect.top));

    toolbar.OnMouseMove(second.rect.left + 1, second.rect.top + 1);
    toolbar.OnMouseLeave();
    EXPECT_FALSE(second.hovered);
}

TEST_F(CaptionToolbarTest, DrawingShowsTheButtonLooksAndTakesTheMinimizedMark)
{
    Open();
    AddCaptionToolbarButton(&toolbar, 345, 1001, "Create a new file");
    AddCaptionToolbarButton(&toolbar, 343, 1004, "Save selected file");
    for (const auto& b : toolbar.buttons)
        EXPECT_FALSE(b->icons.image.IsEmpty()) << "the shipped icon " << b->command;
    FakeSearchBox box;
    box.editing = box.listShown = true;
    toolbar.searchBox = &box;

    const int w = 100, h = 28;
    std::vector<uint8_t> pixels(size_t(w) * h * 4);
    auto draw = [&] {
        std::fill(pixels.begin(), pixels.end(), 0);
        auto canvas = platform::Canvas::ForPixels(pixels.data(), w, h, w * 4,
                                                  platform::PixelLayout::PremultipliedBGRA());
        ASSERT_TRUE(canvas);
        // Top-down points, as the window system hands the view its context.
        canvas->Translate(0, h);
        canvas->Scale(1, -1);
        toolbar.view->DrawRect(toolbar.view->Bounds(), canvas.get());
        canvas->Flush();
    };
    auto pixel = [&](int x, int y) {
        const uint8_t* p = &pixels[(size_t(y) * w + size_t(x)) * 4];
        return std::vector<int>{p[2], p[1], p[0]};
    };
    toolbar.buttons[0]->hovered = true;
    MinimizingFrame minimized;
    minimized.OnMinimize();
    draw();
    EXPECT_EQ(box.calls, std::vector<std::string>{"close list"}) << "minimised since the last drawing";
    EXPECT_FALSE(LMainWindow::TakeMinimizedMark()) << "the drawing cleared the mark";
    box.calls.clear();
    draw();
    EXPECT_TRUE(box.calls.empty());

    // The hovered button's fill shows at its corner, inside the frame.
    const LRectangle r = toolbar.buttons[0]->rect;
    EXPECT_EQ(pixel(r.left + 1, r.top + 1), (std::vector<int>{225, 239, 251}));
    EXPECT_EQ(pixel(r.left, r.top), (std::vector<int>{151, 207, 253}));
    toolbar.buttons[0]->pressed = true;
    draw();
    EXPECT_EQ(pixel(r.left + 1, r.top + 1), (std::vector<int>{190, 210, 252}));
    // Nothing is drawn behind a plain button's icon margin.
    const LRectangle s = toolbar.buttons[1]->rect;
    EXPECT_EQ(pixel(s.left, s.top), (std::vector<int>{0, 0, 0}));
}

TEST_F(CaptionToolbarTest, TheWindowFindsItsCaptionView)
{
    Open();
    EXPECT_EQ(CaptionToolbarViewForWindow(&window), toolbar.view.get());
    EXPECT_EQ(window.nsWindow->TitlebarAccessory(), toolbar.view.get());
    toolbar.view->SetNeedsDisplay(false);
    window.SetTitle("Klangor");
    EXPECT_TRUE(toolbar.view->NeedsDisplay()) << "a new title redraws the caption";
    RecordingWindow other;
    other.Open();
    EXPECT_EQ(CaptionToolbarViewForWindow(&other), nullptr);
    other.DestroyWindow();
}

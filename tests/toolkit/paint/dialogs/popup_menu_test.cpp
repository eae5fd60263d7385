// Popup menus on the headless backend: the menu's width and rows, where the
// top level lands near the screen's edges, where submenus land (clamped into
// the work area of their own screen), and what reaches the owner window when
// a command is chosen, a disabled row or a separator is released on, or a
// press lands outside every level.

#include "platform/runloop/run_loop.h"
#include "platform/ui/application.h"
#include "platform/ui/headless/inject.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/paint/dialogs/popup_menu.h"
#include "toolkit/paint/dialogs/view_dialog_modal.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/view_base.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace viewmsg;
namespace hl = platform::headless;

// Units of 7.45 x 17 pixels: 4 + 8 + 2 units round to 30 + 60 + 15 = 105
// pixels term by term (14 units at once would be 104); a row is 34, a
// separator 9 (8.5 rounded).
constexpr float kCharWidth = 7.45f, kCharHeight = 17;
constexpr float kMargins = 105, kRow = 34, kRule = 9, kSubmenuInset = 4;

struct Owner : RecordingWindow
{
    void OnCommand(int command, int extra) override
    {
        commands.push_back(command);
        RecordingWindow::OnCommand(command, extra);
    }
    std::vector<int> commands;
};

// Posted commands arrive on a later turn.
void Pump()
{
    for (int i = 0; i < 20; ++i)
        platform::RunLoop::Step(false);
}

class PopupMenuTest : public ToolkitUi
{
protected:
    void SetUp() override
    {
        ToolkitUi::SetUp();
        owner.Open({100, 100, 400, 300});
        owner.charWidthPixels = kCharWidth;
        owner.charHeightPixels = kCharHeight;
    }
    void TearDown() override
    {
        Close();
        owner.DestroyWindow();
        hl::SetScreens({1920, 1080}, 1.0);
        ToolkitUi::TearDown();
    }
    // Shows the menu's top level at the screen pixel, as RunPopupMenu does,
    // without its loop.
    PopupMenuDialog* Show(LMenuRecord* menu, float left, float top)
    {
        Close();
        dialog = std::make_unique<PopupMenuDialog>(left, top, menu);
        host = std::make_unique<LViewDialogHostWindow>(dialog.get(), 0, 0);
        host->style = platform::kStyleBorderless;
        EXPECT_TRUE(host->CreateNative(owner.view.get()));
        host->charWidthPixels = kCharWidth;
        host->charHeightPixels = kCharHeight;
        host->SetOwner(&owner);
        owner.nsWindow->AddChildWindow(host->nsWindow.get());
        host->PrepareAndShow(0, true);
        return dialog.get();
    }
    void Close()
    {
        if (dialog)
            dialog->CloseSubmenu();
        if (host && host->IsAlive())
            host->DestroyWindow();
        host.reset();
        dialog.reset();
    }
    static std::vector<int> Frame(LWindow* w)
    {
        int x = 0, y = 0, width = 0, height = 0;
        w->GetScreenPosition(&x, &y);
        w->GetFrameSize(&width, &height);
        return {x, y, width, height};
    }
    static float Text(const PopupMenuListView* list, const char* text)
    {
        return MeasureTextWidth(list->font, text);
    }
    // A release on the list of a level at a point of it.
    static void ReleaseAt(LViewWindow* level, float x, float y)
    {
        LTypedValue up = LTypedValue::Point(kLButtonUp, int32_t(x), int32_t(y));
        level->OnInput(up);
    }

    Owner owner;
    std::unique_ptr<PopupMenuDialog> dialog;
    std::unique_ptr<LViewDialogHostWindow> host;
};

TEST_F(PopupMenuTest, WidthCountsCommandTextsWithTheirRightHandTextsAndRowsStackFromTheTop)
{
    LMenuRecord rules;
    AddMenuSeparator(&rules);
    AddMenuSeparator(&rules);
    LMenuRecord edit;
    std::snprintf(AddMenuItem(&edit, 11, "Cut")->rightText, 260, "Ctrl+X");
    AddMenuSeparator(&edit);
    AddMenuItem(&edit, 12, "Paste everything here");
    LMenuRecord withSub;
    AddMenuItem(&withSub, 21, "A");
    AddMenuItem(AddSubmenu(&withSub, "A much longer submenu text than any command"), 22, "B");

    struct Case
    {
        const char* what;
        LMenuRecord* menu;
        std::vector<const char*> widest; // texts summed for the widest command row
        std::vector<float> tops;
        float bottom;
    };
    std::vector<Case> cases = {
        {"separators only: the margins alone", &rules, {}, {0, kRule}, 2 * kRule},
        {"right-hand text widens", &edit, {"Cut", "Ctrl+X"}, {0, kRow, kRow + kRule}, 2 * kRow + kRule},
        {"a submenu's own text does not", &withSub, {"A"}, {0, kRow}, 2 * kRow},
    };
    for (const Case& c : cases) {
        PopupMenuDialog* d = Show(c.menu, 100, 100);
        ASSERT_TRUE(d->list) << c.what;
        float text = 0;
        for (const char* t : c.widest)
            text += Text(d->list, t);
        if (c.menu == &edit)
            text = std::max(text, Text(d->list, "Paste everything here"));
        EXPECT_EQ(d->list->MenuWidth(), std::ceil(text) + kMargins) << c.what;
        std::vector<float> tops;
        for (const auto& n : d->list->nodes)
            tops.push_back(n.rect.y1);
        EXPECT_EQ(tops, c.tops) << c.what;
        EXPECT_EQ(d->list->PreferredSize().y2, c.bottom) << c.what;
    }
}

TEST_F(PopupMenuTest, TheTopLevelMovesBackOnlyAtTheRightAndBottomEdges)
{
    // Work area: x 0 to 1920, y 25 (below the menu bar) to 1080.
    LMenuRecord menu;
    AddMenuItem(&menu, 1, "One");
    AddMenuItem(&menu, 2, "Two");
    PopupMenuDialog* probe = Show(&menu, 100, 100);
    int w = int(probe->list->MenuWidth()), h = int(2 * kRow);
    struct Case
    {
        float left, top;
        int x, y;
    };
    std::vector<Case> cases = {
        {100, 100, 100, 100},
        {1900, 100, 1920 - w, 100},
        {100, 1070, 100, 1080 - h},
        {1900, 1070, 1920 - w, 1080 - h},
        {float(1920 - w), float(1080 - h), 1920 - w, 1080 - h}, // exactly at the edges
        {-50, 10, -50, 10},                                     // past the left and top: kept
        {2000, 1200, 2000, 1200},                               // starting past the edge: kept
    };
    for (const Case& c : cases) {
        Show(&menu, c.left, c.top);
        EXPECT_EQ(Frame(host.get()), (std::vector<int>{c.x, c.y, w, h})) << c.left << "," << c.top;
        EXPECT_EQ(dialog->bounds, (LViewBox{0, 0, float(w), float(h)}));
        EXPECT_EQ(dialog->list->bounds, dialog->bounds);
    }
}

TEST_F(PopupMenuTest, SubmenusOpenBesideTheirRowAndStayInTheirScreensWorkArea)
{
    LMenuRecord menu;
    AddMenuItem(&menu, 1, "One");
    LMenuRecord* sub = AddSubmenu(&menu, "More");
    AddMenuItem(sub, 2, "Two");
    AddMenuItem(sub, 3, "Three");
    LMenuRecord tall;
    AddMenuItem(&tall, 1, "One");
    LMenuRecord* many = AddSubmenu(&tall, "Many");
    for (int i = 0; i < 80; ++i)
        AddMenuItem(many, 100 + i, "Item");

    auto open = [&](LMenuRecord* m, float left, float top) -> PopupSubmenuWindow* {
        PopupMenuDialog* d = Show(m, left, top);
        ReleaseAt(d, 10, kRow + 5); // the second row: the submenu
        return d->submenu && d->submenu->IsOpen() ? d->submenu : nullptr;
    };
    PopupSubmenuWindow* s = open(&menu, 100, 100);
    ASSERT_TRUE(s);
    int w = int(dialog->list->MenuWidth()), sw = int(s->list->MenuWidth()), sh = int(2 * kRow);
    EXPECT_EQ(Frame(s->popupHost), (std::vector<int>{100 + w - int(kSubmenuInset), 100 + int(kRow), sw, sh}))
        << "half a unit in from the row's right end, at its top";
    EXPECT_EQ(s->popupHost->nsWindow->Parent(), host->nsWindow.get());

    // Near the right edge it is pushed back to end at the edge.
    s = open(&menu, float(1920 - w), 100);
    ASSERT_TRUE(s);
    EXPECT_EQ(Frame(s->popupHost), (std::vector<int>{1920 - sw, 100 + int(kRow), sw, sh}));

    // Taller than the work area: cut to its height at its top.
    s = open(&tall, 100, 100);
    ASSERT_TRUE(s);
    EXPECT_EQ(Frame(s->popupHost)[1], 25);
    EXPECT_EQ(Frame(s->popupHost)[3], 1080 - 25);

    // On a second screen right of the first (1280 x 800, pixels 1920 to 3200,
    // no menu bar) its own edge counts, not the first screen's.
    hl::SetScreens({1920, 1080}, 1.0, hl::Second::Right, {1280, 800}, 1.0);
    s = open(&menu, 3190, 700);
    ASSERT_TRUE(s);
    EXPECT_EQ(Frame(host.get()), (std::vector<int>{3200 - w, 700, w, int(2 * kRow)}))
        << "the top level ends at the second screen's right edge";
    EXPECT_EQ(Frame(s->popupHost), (std::vector<int>{3200 - sw, 800 - sh, sw, sh}))
        << "clamped into the second screen's corner";
    s = open(&tall, 3000, 100);
    ASSERT_TRUE(s);
    EXPECT_EQ(Frame(s->popupHost)[1], 0);
    EXPECT_EQ(Frame(s->popupHost)[3], 800) << "the second screen's height";
}

TEST_F(PopupMenuTest, ChoicesReachTheOwnerAndDisabledRowsAndSeparatorsKeepTheMenuOpen)
{
    LMenuRecord menu;
    menu.disabled = {2};
    menu.cancelCommand = 99;
    AddMenuItem(&menu, 1, "One");
    AddMenuItem(&menu, 2, "Two (disabled)");
    AddMenuSeparator(&menu);
    LMenuRecord* sub = AddSubmenu(&menu, "More");
    AddMenuItem(sub, 3, "Three");

    // A disabled row and a separator: nothing happens.
    PopupMenuDialog* d = Show(&menu, 100, 100);
    EXPECT_FALSE(menu.first->next->enabled);
    ReleaseAt(d, 10, kRow + 5);
    ReleaseAt(d, 10, 2 * kRow + 4);
    Pump();
    EXPECT_TRUE(host->IsAlive());
    EXPECT_TRUE(owner.commands.empty());

    // An enabled command: posted to the owner, the menu ends with "ok  ".
    ReleaseAt(d, 10, 5);
    Pump();
    EXPECT_EQ(owner.commands, (std::vector<int>{1}));
    EXPECT_EQ(d->endCode, uint32_t(kCmdOK));
    EXPECT_FALSE(host->IsAlive());

    // A command in a submenu, released on in the submenu's own window.
    owner.commands.clear();
    d = Show(&menu, 100, 100);
    ReleaseAt(d, 10, 2 * kRow + kRule + 5);
    ASSERT_TRUE(d->submenu && d->submenu->IsOpen());
    ReleaseAt(d->submenu, 10, 5);
    Pump();
    EXPECT_EQ(owner.commands, (std::vector<int>{3}));
    EXPECT_EQ(d->endCode, uint32_t(kCmdOK));

    // While it runs, a press outside every level posts the cancel id; the
    // menu holds the capture, so the owner window's view never sees it.
    owner.commands.clear();
    d = Show(&menu, 100, 100);
    ReleaseAt(d, 10, 2 * kRow + kRule + 5);
    ASSERT_TRUE(d->submenu && d->submenu->IsOpen());
    d->running = true;
    d->SetCapture(d->handle);
    platform::Ref<platform::Window> subWindow = d->submenu->popupHost->nsWindow;
    // A press inside the submenu is claimed by it.
    hl::Press(subWindow.get(), hl::PixelPoint(d->submenu->adapter.view.get(), 10, 5));
    EXPECT_TRUE(host->IsAlive());
    hl::Press(owner.nsWindow.get(), hl::PixelPoint(owner.view.get(), 350, 250));
    Pump();
    EXPECT_EQ(owner.commands, (std::vector<int>{99}));
    EXPECT_EQ(d->endCode, uint32_t(kCmdCancel));
    EXPECT_FALSE(host->IsAlive());
    d->running = false;
    d->CloseSubmenu();
    EXPECT_FALSE(subWindow->IsVisible());
    EXPECT_EQ(LCocoaMouseCaptureImpl::SharedMouseCapture().GetCapture(), nullptr);
}

TEST_F(PopupMenuTest, HoverTimerReopensTheHoveredSubmenuAndStopsWithTheList)
{
    LMenuRecord menu;
    AddMenuItem(&menu, 1, "One");
    AddMenuItem(AddSubmenu(&menu, "More"), 2, "Two");
    PopupMenuDialog* d = Show(&menu, 100, 100);
    PopupMenuListView* list = d->list;
    LTypedValue move = LTypedValue::Point(kMouseMove, 10, int32_t(kRow + 5));
    d->OnInput(move);
    EXPECT_EQ(list->hovered, 1);
    ASSERT_EQ(d->submenu, nullptr) << "not before the timer";
    auto shown = [&]() -> platform::Window* {
        return d->submenu && d->submenu->popupHost ? d->submenu->popupHost->nsWindow.get() : nullptr;
    };
    auto tick = [&] {
        // Each tick of timer 1000 is 200 ms away; wait for it on the run loop.
        platform::Window* before = shown();
        for (int i = 0; i < 10 && shown() == before; ++i)
            platform::RunLoop::Step(true);
    };
    tick();
    ASSERT_TRUE(shown());
    platform::Ref<platform::Window> first(shown());
    tick();
    ASSERT_TRUE(shown());
    EXPECT_NE(shown(), first.get()) << "each tick closes the submenu and opens it again";
    EXPECT_FALSE(first->IsVisible());

    // Off every row: the hover ends and the next tick closes nothing new.
    LTypedValue away = LTypedValue::Point(kMouseMove, 10, int32_t(2 * kRow + 50));
    d->OnInput(away);
    EXPECT_EQ(list->hovered, -1);
    list->OnDestroy();
    EXPECT_EQ(list->hovered, -1);
    EXPECT_EQ(list->chosen, -1);
}

TEST_F(PopupMenuTest, DestroyingTheMenuStopsTheHoverTimerOfEveryLevel)
{
    LMenuRecord menu;
    AddMenuItem(&menu, 1, "One");
    LMenuRecord* more = AddSubmenu(&menu, "More");
    AddMenuItem(more, 2, "Two");
    AddMenuItem(AddSubmenu(more, "Deeper"), 3, "Three");
    PopupMenuDialog* d = Show(&menu, 100, 100);
    ReleaseAt(d, 10, kRow + 5);
    ASSERT_TRUE(d->submenu && d->submenu->IsOpen());
    // The pointer rests on a row of each level: both hover timers run.
    LTypedValue overMore = LTypedValue::Point(kMouseMove, 10, int32_t(kRow + 5));
    d->list->OnInput(overMore);
    LTypedValue overDeeper = LTypedValue::Point(kMouseMove, 10, int32_t(kRow + 5));
    d->submenu->list->OnInput(overDeeper);
    platform::RunLoop::Id top = d->list->HoverTimerSource(), sub = d->submenu->list->HoverTimerSource();
    ASSERT_NE(top, 0u);
    ASSERT_NE(sub, 0u);
    EXPECT_GE(platform::RunLoop::TimerRemainingMs(top), 0);
    EXPECT_GE(platform::RunLoop::TimerRemainingMs(sub), 0);
    Close();
    EXPECT_EQ(platform::RunLoop::TimerRemainingMs(top), -1) << "timer 1000 of the menu";
    EXPECT_EQ(platform::RunLoop::TimerRemainingMs(sub), -1) << "timer 1000 of its submenu";
}

TEST_F(PopupMenuTest, OpeningASubmenuBringsTheKeyWindowForwardUnlessItHoldsTheMenu)
{
    LMenuRecord menu;
    AddMenuItem(&menu, 1, "One");
    AddMenuItem(AddSubmenu(&menu, "More"), 2, "Two");
    RecordingWindow other;
    other.Open({700, 100, 300, 200});
    auto before = [](platform::Window* a, platform::Window* b) {
        auto order = platform::Application::Shared().OrderedWindows();
        auto ia = std::find(order.begin(), order.end(), a), ib = std::find(order.begin(), order.end(), b);
        return ia != order.end() && ib != order.end() && ia < ib;
    };
    struct Case
    {
        const char* what;
        bool menuWindowKey;
        bool ownerForward;
    } cases[] = {{"the owner is key", false, true}, {"the menu's own window is key", true, false}};
    for (const Case& c : cases) {
        owner.nsWindow->MakeKeyAndOrderFront();
        PopupMenuDialog* d = Show(&menu, 100, 100);
        if (c.menuWindowKey)
            platform::Application::Shared().MakeKeyWindow(host->nsWindow.get());
        // Another window comes in front of the owner, the key window stays.
        other.nsWindow->OrderFront();
        ASSERT_TRUE(before(other.nsWindow.get(), owner.nsWindow.get())) << c.what;
        ReleaseAt(d, 10, kRow + 5);
        ASSERT_TRUE(d->submenu && d->submenu->IsOpen()) << c.what;
        EXPECT_EQ(before(owner.nsWindow.get(), other.nsWindow.get()), c.ownerForward) << c.what;
        Close();
    }
    other.DestroyWindow();
}

} // namespace

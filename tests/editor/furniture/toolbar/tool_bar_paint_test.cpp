// The tabbed tool bar drawn headless into a bitmap and read back pixel by
// pixel, and driven by the mouse handlers: geometry from the scale and the
// layout units, narrowing by priority, the overflow menu, the row colours and
// the chevron, split, drop-down, radio and overflow presses, the drop-down
// timer on the run loop, Favorites from the stored list and the "Customize
// Toolbar" dialog. Settings live in a temporary XDG folder.

#include "core/settings/feature_flags.h"
#include "core/settings/install_theme.h"
#include "core/settings/settings_store.h"
#include "editor/furniture/toolbar/customize_toolbar_dialog.h"
#include "editor/furniture/toolbar/tabbed_tool_bar_model.h"
#include "editor/furniture/toolbar/tool_bar_setup.h"
#include "platform/graphics/canvas.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/application.h"
#include "platform/ui/headless/inject.h"
#include "platform/ui/menu.h"
#include "platform/ui/window.h"
#include "toolkit/controls/list_view.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/top_level_window.h"
#include "toolkit/window/base/window.h"
#include "toolkit/window/menus/menu.h"
#include "toolkit/window/paint/paint_context.h"
#include "toolkit/window/transfer/image_states.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Installed by SetUp so that whatever is derived from the variant seed starts from 0 in each of
// the fixture's tests.
int32_t NoBits()
{
    return 0;
}

struct HostWindow : LLayoutWindow
{
    std::vector<int> commands;
    // Records the command before the base class handles it, so the list holds the order of arrival
    // whatever the base does with it.
    void OnCommand(int command, int extra) override
    {
        commands.push_back(command);
        LWindow::OnCommand(command, extra);
    }
    ~HostWindow() override
    {
        // The window may already be gone by now, so it is destroyed only while alive, and before
        // the members of this struct go away.
        if (IsAlive())
            LWindow::DestroyWindow();
    }
};

// A top-down paint context over a premultiplied bitmap.
struct Bitmap
{
    int width, height;
    // The canvas draws straight into this buffer. Being declared first, it is destroyed after the
    // canvas.
    std::vector<uint8_t> pixels;
    std::unique_ptr<platform::Canvas> canvas;
    LPaintContext ctx;

    // Four bytes a pixel, starting as zeros, which is fully transparent. Paint hands the object
    // out by pointer, so ctx.canvas and the pixel buffer stay valid for the caller.
    Bitmap(int w, int h) : width(w), height(h), pixels(size_t(w) * size_t(h) * 4)
    {
        canvas = platform::Canvas::ForPixels(pixels.data(), w, h, size_t(w) * 4,
                                             platform::PixelLayout::PremultipliedBGRA());
        // Turns the canvas's upward y axis downward: y becomes h - y, so y = 0 is the top edge and
        // y = h the bottom one. The translation must come before the scale, or the picture would
        // be moved out of the bitmap.
        canvas->Translate(0, h);
        canvas->Scale(1, -1);
        ctx.canvas = canvas.get();
        ctx.area = {0, 0, double(w), double(h)};
        // Taken after the flip, so the base transform contains it.
        ctx.baseTransform = canvas->GetCTM();
    }
    std::array<int, 3> Rgb(int x, int y) const
    {
        uint8_t p[4];
        canvas->ReadPixel(x, y, p);
        return {p[0], p[1], p[2]};
    }
};

std::array<int, 3> Grey(int g)
{
    return {g, g, g};
}

// Each test gets its own settings folder, then Make builds a window and a bar from what is stored
// there. Tests call Paint before they read where a button lies, even if they never look at the
// pixels.
class ToolBarPaint : public testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp writes the generated name over the X characters, so this must be a writable
        // array and not a pointer to a literal.
        char tmpl[] = "/tmp/klangor-toolbar-paint-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root_ = tmpl;
        // The folder has to be in place before the theme cache is reset and the first setting is
        // written, or these would work on the user's own settings.
        setenv("XDG_CONFIG_HOME", root_.c_str(), 1);
        SetVariantSeedSource(NoBits);
        ResetInstallThemeCache();
        LGuiImage::SetResourceFolder(""); // the icons beside the program
        Set("Settings", "Runs", "5");
    }
    void TearDown() override
    {
        // Presenters installed by tests capture locals of the test body by reference. Those are
        // gone once TearDown runs, so the presenter is removed first.
        platform::SetMenuPopupPresenter(nullptr);
        // The bar is attached to the host window and therefore goes before it; Make keeps the same
        // order when it replaces both.
        bar_.reset();
        host_.reset();
        // Screen scale, seed source and theme cache belong to the process, so a test at scale 2.0
        // would otherwise affect the ones after it.
        platform::headless::SetScreens({1920, 1080}, 1.0);
        SetVariantSeedSource(nullptr);
        ResetInstallThemeCache();
        ASSERT_EQ(system(("rm -rf '" + root_ + "'").c_str()), 0);
    }
    // Tests store values before they call Make, because the bar's contents are built from the
    // settings at that point.
    static void Set(const char* section, const char* name, const char* value)
    {
        WriteSettingString(kSettingsCurrentUser, section, name, value);
    }
    // A window at the scale with layout units 8 s by 17 s and the bar placed
    // across width pixels of it.
    void Make(double scale, int width)
    {
        bar_.reset();
        host_.reset();
        // The scale is set before the window is created, so the window starts out on a screen of
        // that scale.
        platform::headless::SetScreens({1920, 1080}, scale);
        host_ = std::make_unique<HostWindow>();
        ASSERT_TRUE(
            LWindow::CreateTopLevelWindow(host_.get(), 1900, 900, platform::kStyleTitled, false, nullptr));
        host_->isOpen = true;
        host_->charWidthPixels = float(8 * scale);
        host_->charHeightPixels = float(17 * scale);
        bar_ = std::make_unique<LTabbedToolBarModel>();
        // Contents come first, then the window, then the width. SelectTab is last because it needs
        // the tabs to exist.
        BuildTabbedToolBarContents(*bar_, ToolBarSetupInput{});
        bar_->AttachToWindow(host_.get());
        Place(width);
        bar_->SelectTab(kToolBarHomeTab);
        // Selecting a tab can send a command of its own, as the 2102 in the tab selection test
        // shows; clearing keeps it out of the results.
        host_->commands.clear();
    }
    void Place(int width)
    {
        int top = 0, w = width;
        // Position and width go in by pointer and may be changed by the call, so they are locals;
        // the check that follows is on the bar's own width.
        LTabbedToolBarPrivate::PositionInWindow(bar_.get(), &top, &w);
        ASSERT_EQ(bar_->width, width);
    }
    std::unique_ptr<Bitmap> Paint()
    {
        // The bitmap has exactly the bar's size, so a bar coordinate is also the pixel to read.
        auto b = std::make_unique<Bitmap>(bar_->width, bar_->Height());
        bar_->Paint(b->ctx);
        return b;
    }
    // Looks only in the current tab, so select the tab first. The reference points into the tab's
    // button list and is no longer valid once that list is rebuilt.
    LTabbedToolBarButton& Button(int command)
    {
        for (LTabbedToolBarButton& b : bar_->tabs[size_t(bar_->currentTab)].buttons)
            if (b.command == command)
                return b;
        // Records a failure but lets the caller go on with a dummy button, which is static because
        // a reference to it is returned.
        ADD_FAILURE() << command;
        static LTabbedToolBarButton none;
        return none;
    }
    // Posted commands reach the window only when the loop runs. Twenty steps deliver them, and the
    // list is emptied so the next call returns only newer ones.
    std::vector<int> Pump()
    {
        for (int i = 0; i < 20; ++i)
            platform::RunLoop::Step(false);
        std::vector<int> seen = host_->commands;
        host_->commands.clear();
        return seen;
    }
    // The middle of the button row, 26 + 51 / 2 = 51 at scale 1.0.
    int RowY() const { return bar_->tabRowHeight + bar_->buttonRowHeight / 2; }

    std::string root_;
    std::unique_ptr<HostWindow> host_;
    std::unique_ptr<LTabbedToolBarModel> bar_;
};

TEST_F(ToolBarPaint, GeometryFollowsTheScaleAndTheLayoutUnits)
{
    // Tab row t(26 s), button row t(24 s + t(26 s) + 1), help icon
    // r(0.9411765 uy), minimum tab t(74 s), spacing t(4 s), icon t(24 s).
    const struct
    {
        double scale;
        // The button row does not simply double: 24 + 26 + 1 = 51 at scale 1.0, but 48 + 52 + 1 =
        // 101 at 2.0, because the extra line stays one pixel.
        int tabRow, buttonRow, help, minTab, spacing, icon;
    } cases[] = {{1.0, 26, 51, 16, 74, 4, 24}, {2.0, 52, 101, 32, 148, 8, 48}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scale);
        Make(c.scale, 1600);
        EXPECT_EQ(bar_->tabRowHeight, c.tabRow);
        EXPECT_EQ(bar_->buttonRowHeight, c.buttonRow);
        EXPECT_EQ(bar_->helpIconSize, c.help);
        EXPECT_EQ(bar_->minTabWidth, c.minTab);
        EXPECT_EQ(bar_->tabSpacing, c.spacing);
        EXPECT_EQ(bar_->iconSize, c.icon);
        // Painted for the layout; the help icon and tab positions are read afterwards. The icon's
        // gap to the right edge is int(4.5) = 4 pixels, or int(8.5) = 8 at scale 2.0.
        auto b = Paint();
        // The help icon's square ends the tab strip, half a unit from the edge.
        EXPECT_EQ(bar_->helpIconLeft + bar_->helpIconSize + int(0.5 * 8 * c.scale + 0.5), 1600);
        // The hit area includes its right and bottom edges: with a 16-pixel icon an offset of 16
        // still hits and 17 does not.
        EXPECT_EQ(bar_->HelpIconHit(bar_->helpIconLeft + c.help, bar_->helpIconTop + c.help), 1);
        EXPECT_EQ(bar_->HelpIconHit(bar_->helpIconLeft + c.help + 1, bar_->helpIconTop), 0);
        // "Home" at the minimum width plus 2 r(0.4 ux), starting at the spacing.
        const LTabbedToolBarTab& home = bar_->tabs[kToolBarHomeTab];
        EXPECT_EQ(home.left, c.spacing);
        // At scale 1.0 that is 74 + 2 x int(3.7) = 80, at 2.0 it is 148 + 2 x int(6.9) = 160.
        EXPECT_EQ(home.width, c.minTab + 2 * int(0.4 * 8 * c.scale + 0.5));
    }
}

TEST_F(ToolBarPaint, RowsAreGreyGradientsAndTheOverflowChevronHasThreeColours)
{
    Make(1.0, 420);
    auto b = Paint();
    // With rows of 26 and 51 pixels these are y = 26 and y = 76. The middle, y = 51, must lie
    // strictly between the two greys, which a flat fill would not.
    const int top = bar_->tabRowHeight, bottom = top + bar_->buttonRowHeight - 1;
    EXPECT_EQ(b->Rgb(2, 1), (std::array<int, 3>{48, 48, 48})) << "the tab row's background";
    EXPECT_EQ(b->Rgb(2, top - 1), Grey(92)) << "the tab rule";
    EXPECT_EQ(b->Rgb(2, top), Grey(75)) << "the button row's top";
    EXPECT_EQ(b->Rgb(2, bottom), Grey(65)) << "the button row's bottom line";
    const std::array<int, 3> middle = b->Rgb(2, top + bar_->buttonRowHeight / 2);
    EXPECT_LT(middle[0], 75);
    EXPECT_GT(middle[0], 65);

    // The narrow bar shows its overflow button at the right edge.
    const LTabbedToolBarButton& overflow = bar_->tabs[kToolBarHomeTab].buttons.back();
    // The overflow button is the last entry of a tab's list and stays hidden unless something does
    // not fit.
    ASSERT_FALSE(overflow.hidden);
    EXPECT_EQ(overflow.left + overflow.width, 420 - 1);
    EXPECT_EQ(overflow.width, 22);
    const int cx = overflow.left + overflow.width / 2, cy = overflow.top + overflow.height / 2;
    // a = 3 and d = 4. The button starts at 419 - 22 = 397, so cx is 408 and the two chevrons have
    // their tips at 408 and 412.
    const int a = int(0.4 * 8 + 0.5), d = int(0.5 * 8 + 0.5);
    for (int start : {cx, cx + d}) {
        SCOPED_TRACE(start);
        // At the tip's height the three strokes lie side by side, one pixel each: white, black,
        // then the bluish grey.
        EXPECT_EQ(b->Rgb(start, cy), Grey(255));
        EXPECT_EQ(b->Rgb(start + 1, cy), Grey(0));
        EXPECT_EQ(b->Rgb(start + 2, cy), (std::array<int, 3>{96, 96, 128}));
        // Each stroke runs up and down to the left at 45 degrees.
        EXPECT_EQ(b->Rgb(start - 1, cy - 1), Grey(255));
        EXPECT_EQ(b->Rgb(start - 1, cy + 1), Grey(255));
        // The white stroke ends a - 1 = 2 pixels from its tip, while the bluish one on the next
        // line still has a pixel 4 rows above it.
        EXPECT_EQ(b->Rgb(start - a + 1, cy + a - 1), Grey(255));
        EXPECT_EQ(b->Rgb(start + 2 - (a + 1), cy - (a + 1)), (std::array<int, 3>{96, 96, 128}));
    }
}

TEST_F(ToolBarPaint, NarrowingDropsLowPriorityFirstAndTheMenuListsThemInTabOrder)
{
    Make(1.0, 1900);
    Paint();
    // Commands of the buttons drawn in the row, in tab order; separators, spacers and the overflow
    // button itself are left out.
    auto laidOut = [&]() {
        std::vector<int> out;
        for (const LTabbedToolBarButton& b : bar_->tabs[kToolBarHomeTab].buttons)
            if (b.laidOut && !b.hidden && !(b.flags & (kToolBarSeparator | kToolBarSpacer)) && !b.overflow)
                out.push_back(b.command);
        return out;
    };
    // The shown buttons of the left group in fitting order: priority, then
    // position; the part of it that is laid out from its start can only
    // shrink as the bar narrows.
    std::vector<const LTabbedToolBarButton*> ranked;
    // The pointers go into the tab's own list, so laidOut can be read again after each repaint
    // without collecting the buttons anew.
    for (const LTabbedToolBarButton& b : bar_->tabs[kToolBarHomeTab].buttons)
        if (!b.hidden && !(b.flags & (kToolBarSeparator | kToolBarSpacer)) && !b.overflow)
            ranked.push_back(&b);
    // The sort must be stable: buttons of equal priority have to stay in tab order, because
    // position decides between them.
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const auto* a, const auto* b) { return a->priority > b->priority; });
    ASSERT_EQ(ranked.front()->command, kToolBarCmdPref);
    // Counts from the highest rank up to the first button without a place. A narrow button further
    // down the ranking may still fit, so the total number shown need not shrink steadily, but this
    // count must.
    auto keptPrefix = [&]() {
        size_t n = 0;
        while (n < ranked.size() && ranked[n]->laidOut)
            ++n;
        return n;
    };
    EXPECT_EQ(keptPrefix(), ranked.size()) << "all fit at full width";
    size_t previous = ranked.size();
    // Becomes the widest width at which Settings is alone in the row; 0 means that no such width
    // was found.
    int onlySettings = 0;
    for (int width = 1900; width >= 100; width -= 10) {
        SCOPED_TRACE(width);
        Place(width);
        Paint();
        const std::vector<int> now = laidOut();
        const size_t prefix = keptPrefix();
        EXPECT_LE(prefix, previous) << "narrowing never brings back a higher-ranked button";
        // In a very narrow bar not even Settings fits and the count may be 0, so it is checked
        // only while some button is shown.
        if (!now.empty()) {
            EXPECT_GE(prefix, 1u) << "Settings (127) keeps its place while any button has one";
        }
        if (!onlySettings && now == std::vector<int>{kToolBarCmdPref})
            onlySettings = width;
        // No two separators side by side among the items drawn in the row.
        bool lastWasSeparator = false;
        // A spacer is skipped without resetting lastWasSeparator, so two separators with only a
        // spacer between them also count as adjacent.
        for (const LTabbedToolBarButton& b : bar_->tabs[kToolBarHomeTab].buttons) {
            if (!b.laidOut || b.hidden || (b.flags & kToolBarSpacer))
                continue;
            const bool separator = (b.flags & kToolBarSeparator) != 0;
            EXPECT_FALSE(separator && lastWasSeparator) << "adjacent separators";
            lastWasSeparator = separator;
        }
        previous = prefix;
    }
    ASSERT_NE(onlySettings, 0) << "Settings goes last";

    // Where only Settings fits the menu lists the rest in tab order.
    Place(onlySettings);
    Paint();
    ASSERT_EQ(laidOut(), std::vector<int>{kToolBarCmdPref});
    platform::Ref<platform::Menu> menu = LCocoaMenuImpl::CreateMenu("");
    bar_->BuildOverflowMenu(menu.get());
    std::vector<std::string> titles;
    for (int i = 0; i < menu->ItemCount(); ++i)
        titles.push_back(menu->ItemAt(i)->IsSeparator() ? "-" : menu->ItemAt(i)->Title());
    // The separator after "Save" still fits in the row, so only the one
    // after "History" comes into the menu.
    const std::vector<std::string> head = {"+ New...", "Open...", "Save...", "Undo...",
                                           "Redo",     "History", "-"};
    // Fatal on purpose: the range of head.size() entries compared next would run past the end of a
    // shorter list.
    ASSERT_GT(titles.size(), head.size());
    EXPECT_EQ(std::vector<std::string>(titles.begin(), titles.begin() + long(head.size())), head);
    EXPECT_NE(titles.front(), "-");
    EXPECT_NE(titles.back(), "-");
    for (size_t i = 1; i < titles.size(); ++i)
        EXPECT_FALSE(titles[i] == "-" && titles[i - 1] == "-") << i;
    // Settings still has its place in the row, and the menu takes only what lost its place.
    EXPECT_EQ(std::find(titles.begin(), titles.end(), "Settings"), titles.end());
    EXPECT_EQ(std::find(titles.begin(), titles.end(), "Enhancer"), titles.end()) << "hidden buttons stay out";
    // The split "+ New" posts its menu command from the menu.
    EXPECT_EQ(menu->ItemAt(0)->Tag(), 2129);
    // Entry 3 is "Undo..." and entry 4 "Redo"; the indexes hold because the head of the list was
    // compared above.
    EXPECT_EQ(menu->ItemAt(3)->Tag(), 2139);
    EXPECT_EQ(menu->ItemAt(4)->Tag(), 9402);
}

TEST_F(ToolBarPaint, SplitButtonsPostOnReleaseOrTheirMenuCommandAtOnce)
{
    Make(1.0, 1900);
    Paint();
    LTabbedToolBarButton& add = Button(1001);
    ASSERT_TRUE(add.laidOut);
    // The split point is measured from the centre: up to centre + 14 the press belongs to the main
    // part, from centre + 15 on to the arrow.
    const int centre = add.left + add.width / 2;
    struct Case
    {
        int x;
        std::vector<int> onPress, onRelease;
    };
    const Case cases[] = {
        {centre, {}, {1001}},
        {centre + 14, {}, {1001}},
        {centre + 15, {2129}, {}},
        {add.left + add.width - 1, {2129}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        bar_->OnLButtonDown(c.x, RowY());
        // Pump after the press and again after the release tells which of the two posted the
        // command.
        EXPECT_EQ(Pump(), c.onPress);
        bar_->OnLButtonUp(c.x, RowY());
        EXPECT_EQ(Pump(), c.onRelease);
        // A press on the arrow may leave the timer armed and the button drawn as pressed. Both are
        // cleared so that one case cannot change the next.
        bar_->dropDownTimer.Stop();
        bar_->OnMouseLeave();
    }
    // Pressed, moved off and released outside: nothing.
    bar_->OnLButtonDown(centre, RowY());
    EXPECT_TRUE(add.pressed);
    // The press is still held here. Leaving the button only drops the pressed look, and coming
    // back restores it; where the release happens decides whether a command is posted.
    bar_->OnMouseMove(add.left + add.width + 30, RowY());
    EXPECT_FALSE(add.pressed);
    bar_->OnMouseMove(centre, RowY());
    EXPECT_TRUE(add.pressed) << "the look follows the pointer back";
    bar_->OnMouseMove(add.left - 30, RowY());
    bar_->OnLButtonUp(add.left - 30, RowY());
    EXPECT_EQ(Pump(), std::vector<int>{});
}

TEST_F(ToolBarPaint, DropDownPostsOnPressAndTheArmedTimerClearsItsLook)
{
    Make(1.0, 1900);
    bar_->SelectTab(2); // "Edit"
    // Throws away what selecting the tab sent, so the command read after the press comes from the
    // button.
    Pump();
    Paint();
    LTabbedToolBarButton& silence = Button(2106);
    ASSERT_TRUE(silence.laidOut);
    // Three pixels from the left edge, far from the arrow: this button opens its menu wherever it
    // is pressed.
    bar_->OnLButtonDown(silence.left + 3, RowY());
    EXPECT_TRUE(silence.pressed);
    EXPECT_EQ(Pump(), std::vector<int>{2106});
    const platform::RunLoop::Id timer = bar_->dropDownTimer.Source();
    ASSERT_NE(timer, 0u);
    // The timer runs for at most 300 ms. The lower limit leaves room for the time the loop steps
    // above have already used.
    const int64_t remaining = platform::RunLoop::TimerRemainingMs(timer);
    EXPECT_GT(remaining, 200);
    EXPECT_LE(remaining, 300);
    EXPECT_TRUE(silence.pressed) << "no release comes";
    // Fires the timer without waiting out its time, then steps only until the look has cleared.
    ASSERT_TRUE(platform::RunLoop::FireTimerSoon(timer));
    for (int i = 0; i < 20 && silence.pressed; ++i)
        platform::RunLoop::Step(false);
    EXPECT_FALSE(silence.pressed);
    EXPECT_FALSE(silence.menuShowing);
    EXPECT_EQ(Pump(), std::vector<int>{}) << "the timer posts nothing";
}

TEST_F(ToolBarPaint, CheckedRadioClickedAgainStaysCheckedAndPostsAgain)
{
    Make(1.0, 1900);
    Paint();
    // Two radio buttons of one tab.
    LTabbedToolBarButton& redo = Button(9402);
    LTabbedToolBarButton& history = Button(2072);
    // Assigning replaces all of a button's flags, so two ordinary buttons act as a radio pair for
    // this test only.
    for (LTabbedToolBarButton* b : {&redo, &history})
        b->flags = kToolBarCheck | kToolBarRadio;
    history.checked = true;
    struct Case
    {
        LTabbedToolBarButton* button;
        bool redoChecked, historyChecked;
        int posted;
    };
    // The checked state carries over from case to case, so the order matters: click the checked
    // one, move the check to the other, then click that one again.
    const Case cases[] = {
        {&history, false, true, 2072}, {&redo, true, false, 9402}, {&redo, true, false, 9402}};
    for (const Case& c : cases) {
        const int x = c.button->left + c.button->width / 2;
        bar_->OnLButtonDown(x, RowY());
        bar_->OnLButtonUp(x, RowY());
        EXPECT_EQ(redo.checked, c.redoChecked);
        EXPECT_EQ(history.checked, c.historyChecked);
        EXPECT_EQ(Pump(), std::vector<int>{c.posted});
    }
    // A command of 0 is never posted.
    redo.command = 0;
    bar_->OnLButtonDown(redo.left + 2, RowY());
    bar_->OnLButtonUp(redo.left + 2, RowY());
    EXPECT_EQ(Pump(), std::vector<int>{});
}

TEST_F(ToolBarPaint, ASecondOverflowPressWithinTwoMillisecondsOpensNothing)
{
    Make(1.0, 300);
    Paint();
    const LTabbedToolBarButton& overflow = bar_->tabs[kToolBarHomeTab].buttons.back();
    ASSERT_FALSE(overflow.hidden);
    int shown = 0;
    // Takes the place of the popup and counts the calls. Returning null means that nothing was
    // chosen, so no command may follow.
    platform::SetMenuPopupPresenter([&](platform::Menu& menu, platform::Window*, platform::Point) -> platform::MenuItem* {
        ++shown;
        EXPECT_GT(menu.ItemCount(), 0);
        return nullptr;
    });
    const int x = overflow.left + overflow.width / 2;
    bar_->OnLButtonDown(x, RowY());
    bar_->OnLButtonUp(x, RowY());
    // Checked without Pump, because the menu is shown from within the mouse handlers.
    EXPECT_EQ(shown, 1);
    // Follows at once on the closing of the first menu. A press that soon is taken as the one that
    // dismissed the menu and does not open it again.
    bar_->OnLButtonDown(x, RowY());
    bar_->OnLButtonUp(x, RowY());
    EXPECT_EQ(shown, 1) << "the menu just closed";
    EXPECT_EQ(Pump(), std::vector<int>{});
}

TEST_F(ToolBarPaint, ButtonToolTipsCarryTheirShortcutAndTheHelpIconItsOwn)
{
    Make(1.0, 1900);
    Paint();
    LTabbedToolBarButton& open = Button(1002);
    // Written into the button by hand, so the expected tip does not depend on which shortcuts are
    // configured.
    snprintf(open.shortcutText, sizeof open.shortcutText, "%s", "Ctrl+O");
    bar_->OnMouseMove(open.left + 2, RowY());
    platform::View* control = bar_->view.get();
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->ToolTip(), "Open an existing file (Ctrl+O)");
    EXPECT_TRUE(open.hovered);
    const LTabbedToolBarButton& history = Button(2072);
    bar_->OnMouseMove(history.left + 2, RowY());
    // A button without a shortcut text gets no parentheses.
    EXPECT_EQ(control->ToolTip(), "History Manager");
    EXPECT_FALSE(open.hovered);
    bar_->OnMouseMove(bar_->helpIconLeft + 2, bar_->helpIconTop + 2);
    // rfind with position 0 tests for a prefix; the shortcut after the parenthesis is left open.
    EXPECT_EQ(control->ToolTip().rfind("Show the program help pages (", 0), 0u) << control->ToolTip();
}

TEST_F(ToolBarPaint, TheShareStripShowsWhenItFitsAndKeepsItsMenuItemsInStep)
{
    // Returns false for a missing row too. Each of the two commands is also expected to be enabled
    // at some point, which shows that both rows exist.
    auto enabled = [&](int command) {
        for (const LToolBarMenuRow& row : bar_->shareMenu)
            if (row.command == command)
                return row.enabled;
        return false;
    };
    Make(1.0, 1900);
    Paint();
    EXPECT_TRUE(bar_->shareVisible);
    EXPECT_TRUE(enabled(kToolBarHideShareIcons));
    EXPECT_FALSE(enabled(kToolBarShowShareIcons));
    Place(700); // the tabs need the room
    Paint();
    EXPECT_FALSE(bar_->shareVisible);
    // shareAllowed holds the user's choice and shareVisible whether the strip is shown now. Lack
    // of room changes only the second, which is why widening the bar brings the strip back.
    EXPECT_TRUE(bar_->shareAllowed);
    EXPECT_FALSE(enabled(kToolBarHideShareIcons));
    EXPECT_TRUE(enabled(kToolBarShowShareIcons));
    // Tabs narrow from the last, never below name + 8.
    for (const LTabbedToolBarTab& tab : bar_->tabs)
        if (!tab.IsHidden() && tab.shrink > 0) {
            int32_t w = 0, h = 0;
            // -1 measures the whole name. Its width plus 8 is the limit below which a narrowed tab
            // may not go.
            bar_->tabFont.MeasureText(tab.name.c_str(), -1, &w, &h);
            EXPECT_GE(tab.width, w + 8) << tab.name;
        }
    EXPECT_GT(bar_->tabs.back().shrink, 0) << "Favorites narrows first";
    Place(1900);
    Paint();
    EXPECT_TRUE(bar_->shareVisible) << "back when the window widens";
    // Hiding by command changes the choice itself, so the full width of 1900 is no longer enough
    // to show the strip.
    bar_->OnCommand(kToolBarHideShareIcons, 0);
    Paint();
    EXPECT_FALSE(bar_->shareVisible) << "unless hidden by the user";
}

TEST_F(ToolBarPaint, TabsAreSelectedOnReleaseWithinALayoutUnit)
{
    Make(1.0, 1900);
    Paint();
    const LTabbedToolBarTab& edit = bar_->tabs[2];
    // Tabs stand on the bottom of their row, so the middle of one is half a tab height above the
    // row's end.
    const int y = bar_->tabRowHeight - bar_->tabHeight / 2;
    struct Case
    {
        int releaseX, releaseY;
        int current;
        std::vector<int> sent;
    };
    const int ux = 8;
    // The first release is 40 pixels past the tab and leaves "Home" selected. The second is 7
    // pixels past it, within the tolerance of 8, and selects the tab, which sends 2102.
    const Case cases[] = {
        {edit.left + edit.width + 40, y, kToolBarHomeTab, {}}, // released far off
        {edit.left + edit.width + ux - 1, y, 2, {2102}},       // within r(ux)
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.releaseX);
        bar_->OnLButtonDown(edit.left + 5, y);
        // The press only marks the tab; currentTab is compared after the release, which clears the
        // mark whether or not it selects.
        EXPECT_EQ(bar_->pressedTab, 2);
        EXPECT_TRUE(bar_->tabs[2].flags & LTabbedToolBarTab::kPressed);
        bar_->OnLButtonUp(c.releaseX, c.releaseY);
        EXPECT_EQ(bar_->currentTab, c.current);
        EXPECT_EQ(bar_->pressedTab, -1);
        EXPECT_EQ(Pump(), c.sent);
    }
}

TEST_F(ToolBarPaint, AScaleChangeRescalesTheShareStripAndRebuildsTheFonts)
{
    Make(1.0, 1900);
    // Items r(0.9411765 uy) + r(0.5 ux) = 16 + 4 wide, placed from the right.
    std::vector<int> offsets;
    for (const LToolBarShareIcon& item : bar_->shareIcons)
        offsets.push_back(item.x);
    // Offsets count leftward from the strip's right end in steps of 20, so four items give a width
    // of 80.
    EXPECT_EQ(offsets, (std::vector<int>{-20, -40, -60, -80}));
    EXPECT_EQ(bar_->shareWidth, 80);
    // Screen and layout units must have their new values before the bar is told, since it works
    // out its sizes from them in that call.
    platform::headless::SetScreens({1920, 1080}, 2.0);
    host_->charWidthPixels = 16;
    host_->charHeightPixels = 34;
    bar_->OnBackingScaleChanged(2.0);
    offsets.clear();
    for (const LToolBarShareIcon& item : bar_->shareIcons)
        offsets.push_back(item.x);
    // t(offset x 2 / 1 - 0.5)
    EXPECT_EQ(offsets, (std::vector<int>{-40, -80, -120, -160}));
    // An item is now r(0.9411765 x 34) = 32 plus r(0.5 x 16) = 8 pixels, so the width comes to
    // 160. The offsets give the same: -40 x 2 / 2 each, since t(-20 x 2 - 0.5) = t(-40.5) = -40.
    EXPECT_EQ(bar_->shareWidth, 4 * (32 + 8));
    EXPECT_EQ(bar_->fontScale, 2.0);
    EXPECT_EQ(bar_->tabRowHeight, 52);
    EXPECT_EQ(bar_->helpIconSize, 32);
}

TEST_F(ToolBarPaint, EveryBuiltInImageHasAnIconAndAnUnknownOneLeavesItsSetEmpty)
{
    Make(1.0, 1900);
    // Called before the images are collected, so an image it puts on a button is checked as well.
    ApplyJoinButtonImage(*bar_);
    // Three images checked in addition to those found on the share icons and the buttons of all
    // tabs.
    std::vector<int> images = {366, 363, 881};
    for (const LToolBarShareIcon& item : bar_->shareIcons)
        images.push_back(item.image);
    for (const LTabbedToolBarTab& tab : bar_->tabs)
        for (const LTabbedToolBarButton& b : tab.buttons)
            if (b.image > 0)
                images.push_back(b.image);
    for (int image : images) {
        SCOPED_TRACE(image);
        const LGuiImageStates* set = bar_->IconSet(image);
        ASSERT_NE(set, nullptr);
        EXPECT_EQ(set->image.GetSize().width, 24);
        EXPECT_FALSE(set->disabledImage.IsEmpty());
        EXPECT_FALSE(set->pressedImage.IsEmpty());
    }
    // An image number without an icon gives null, which callers have to expect.
    EXPECT_EQ(bar_->IconSet(9999), nullptr);
}

TEST_F(ToolBarPaint, FramesOutlineTheButtonAndArrowsAreSolidOrOpenChevrons)
{
    const struct
    {
        const char* flags;
        bool open;
    } cases[] = {{"", false}, {"Uyza", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        // Stored before Make, because the bar must be built with these flags for the arrow's style
        // to follow them.
        Set("Software", "SVar", c.flags);
        Make(1.0, 1900);
        bar_->SelectTab(2); // "Edit": Delete, then the drop-down Split
        Paint();
        LTabbedToolBarButton& del = Button(2010);
        LTabbedToolBarButton& split = Button(2108);
        ASSERT_TRUE(del.laidOut && split.laidOut);
        // Hover frame: outline in grey 160 on the polyline's corners.
        del.hovered = true;
        auto b = Paint();
        EXPECT_EQ(b->Rgb(del.left + 3, del.top + 3), Grey(160));
        EXPECT_EQ(b->Rgb(del.left + 1, del.top + 5), Grey(160));
        EXPECT_EQ(b->Rgb(del.left + del.width - 1, del.top + 10), Grey(160));
        EXPECT_NE(b->Rgb(del.left + 1, del.top + 3), Grey(160)) << "the corner is cut";
        // Pressed frame: a black outline.
        del.hovered = false;
        // The states are set directly on the button, since painting reads these fields; no mouse
        // event is needed to see a frame.
        del.pressed = true;
        b = Paint();
        EXPECT_EQ(b->Rgb(del.left + 3, del.top + 3), Grey(0));
        EXPECT_EQ(b->Rgb(del.left + 2, del.top + 10), Grey(51)) << "the dark left column";
        del.pressed = false;
        // The drop-down arrow: n = 7, at left + width / 2 + 15, top from the
        // button's height; its first row runs the whole width unless open.
        b = Paint();
        // With n = 7 the arrow has (1 + 7) / 2 = 4 rows, centred in the button's height. It
        // narrows by one pixel on either side per row, so its tip is in column 3 of row 3.
        const int n = 7, left = split.left + split.width / 2 + 15;
        const int top = (split.height - (1 + n) / 2) / 2 + split.top;
        EXPECT_EQ(b->Rgb(left, top), Grey(205));
        EXPECT_EQ(b->Rgb(left + n - 1, top), Grey(205));
        EXPECT_EQ(b->Rgb(left + 3, top + 3), Grey(205)) << "the tip";
        // One comparison covers both styles: the middle of the first row is filled in the solid
        // arrow and empty in the open one.
        EXPECT_EQ(b->Rgb(left + 3, top) == Grey(205), !c.open) << "an open chevron leaves the middle out";
        EXPECT_NE(b->Rgb(left + 3, top + 4), Grey(205)) << "nothing below the tip";
    }
}

TEST_F(ToolBarPaint, ShareItemsSendTheirCommandOnReleaseOverThePressedItem)
{
    Make(1.0, 1900);
    Paint();
    ASSERT_TRUE(bar_->shareVisible);
    // Item 0 (the first made) is rightmost.
    const int y = bar_->shareTop + 2;
    // Two pixels in from the right end is item 0; one item width further left is item 1.
    const int first = bar_->shareRight - 2, second = bar_->shareRight - bar_->shareItemWidth - 2;
    bar_->OnLButtonDown(first, y);
    EXPECT_EQ(bar_->sharePressed, 0);
    EXPECT_TRUE(bar_->shareIcons[0].highlighted);
    bar_->OnLButtonUp(second, y);
    // The list is read without Pump, because share items send their command directly instead of
    // posting it.
    EXPECT_EQ(host_->commands, std::vector<int>{}) << "released over another item";
    bar_->OnLButtonDown(second, y);
    bar_->OnLButtonUp(second, y);
    EXPECT_EQ(host_->commands, std::vector<int>{bar_->shareIcons[1].command}) << "sent at once";
    EXPECT_FALSE(bar_->shareIcons[1].highlighted);
    // A disabled item cannot be pressed.
    host_->commands.clear();
    // Disabled by hand. sharePressed stays -1, which stands for no item, so the release that
    // follows has nothing to send.
    bar_->shareIcons[1].enabled = false;
    bar_->OnLButtonDown(second, y);
    EXPECT_EQ(bar_->sharePressed, -1);
    bar_->OnLButtonUp(second, y);
    EXPECT_EQ(Pump(), std::vector<int>{});
}

TEST_F(ToolBarPaint, TheShareStripsMenuOffersHideWhileShownAndItsChoiceReachesTheWindow)
{
    Make(1.0, 1900);
    Paint();
    ASSERT_TRUE(bar_->shareVisible);
    std::vector<std::string> rows;
    // Writes down the menu as it would be shown, then returns the hide item as the user's choice.
    platform::SetMenuPopupPresenter([&](platform::Menu& menu, platform::Window*, platform::Point) -> platform::MenuItem* {
        rows.push_back("title " + menu.Title());
        platform::MenuItem* hide = nullptr;
        for (int i = 0; i < menu.ItemCount(); ++i) {
            platform::MenuItem* item = menu.ItemAt(i);
            rows.push_back(
                item->IsSeparator() ? "-" : std::to_string(item->Tag()) + (item->IsEnabled() ? "" : " off"));
            if (item->Tag() == kToolBarHideShareIcons)
                hide = item;
        }
        return hide;
    });
    // Outside the strip nothing pops up.
    bar_->OnRButtonDown(10, RowY());
    EXPECT_TRUE(rows.empty());
    bar_->OnRButtonDown(bar_->shareRight - 2, bar_->shareTop + 2);
    const std::vector<std::string> expected = {
        "title Share Options", "9320", "-", "9310", "9311", "9316", "-", "9301", "9302 off"};
    EXPECT_EQ(rows, expected);
    // Unlike a click on a share item, the menu's choice is read after running the loop.
    EXPECT_EQ(Pump(), std::vector<int>{kToolBarHideShareIcons});
}

TEST_F(ToolBarPaint, AStoredListLongerThanASettingLineIsReadWhole)
{
    std::string items;
    // "4005," has 5 characters, so 60 copies make 300, and with "2010," the list is 305 characters
    // long.
    while (items.size() < 300)
        items += "4005,";
    items += "2010,";
    Set("TabbedToolBar", "Items", items.c_str());
    Make(1.0, 1900);
    const auto& buttons = bar_->tabs[size_t(bar_->favoritesTab)].buttons;
    // Keeps the unsigned size() - 3 from wrapping. Two entries follow the stored buttons, the
    // overflow button being the last.
    ASSERT_GE(buttons.size(), 3u);
    EXPECT_STREQ(buttons[buttons.size() - 3].label, "Delete") << "the last id, past 259 bytes";
}

// Favorites from the stored list, and the dialog that writes it.

struct FavoritesCase
{
    // One stored list with a flags setting, and the labels the Favorites tab must then show in
    // order.
    const char* items;
    const char* flags;
    std::vector<std::string> labels; // "" a separator
};

TEST_F(ToolBarPaint, FavoritesComeFromTheStoredList)
{
    // -1 stands for a separator, while "abc" and 0 are dropped. The first two rows store the same
    // list: with the other flags, "Customize" and the separator come after the buttons instead of
    // in the order shown first.
    const FavoritesCase cases[] = {
        {"4005,-1,2010,", "", {"Customize", "Reverb", "", "Delete"}},
        {"4005,-1,2010,", "Ti6e", {"Reverb", "Delete", "Customize", ""}},
        {"abc,0,4005,", "", {"Customize", "Reverb"}},
        {"", "", {"Customize"}},
    };
    for (const FavoritesCase& c : cases) {
        SCOPED_TRACE(std::string(c.items) + " " + c.flags);
        Set("TabbedToolBar", "Items", c.items);
        Set("Software", "SVar", c.flags);
        Make(1.0, 1900);
        std::vector<std::string> labels;
        const auto& buttons = bar_->tabs[size_t(bar_->favoritesTab)].buttons;
        for (const LTabbedToolBarButton& b : buttons)
            if (!(b.flags & kToolBarSpacer) && !b.overflow)
                labels.push_back(b.label);
        EXPECT_EQ(labels, c.labels);
    }
}

// Runs the work while the dialog that Customize opens is up.
void WhileCustomizing(const std::function<void(LTabbedToolBarCustomizeDialog&)>& work)
{
    // Customize does not return until its dialog closes, so the work is queued beforehand and runs
    // from the dialog's own loop. It is captured by value because this function has returned by
    // then. The work must end the dialog with OK or Cancel, or Customize would not come back.
    platform::RunLoop::AddTimer(0, [work] {
        platform::Window* modal = platform::Application::Shared().ModalWindow();
        // The cast gives null if another window is modal, which is reported as a failure just like
        // having no modal window at all.
        auto* dialog =
            modal ? dynamic_cast<LTabbedToolBarCustomizeDialog*>(GetBoundWindow(modal->ContentView()))
                  : nullptr;
        if (!dialog) {
            ADD_FAILURE() << "no dialog";
            return;
        }
        work(*dialog);
    });
}

// A candidate's index is also its row in the list. -1 means that the command is not offered, so
// check before using the result as an index.
int RowOf(LTabbedToolBarCustomizeDialog& d, int command)
{
    for (size_t i = 0; i < d.candidates.size(); ++i)
        if (d.candidates[i].command == command)
            return int(i);
    return -1;
}

TEST_F(ToolBarPaint, TickingStoresTheOrderTheFlagAsksForAndCancelTouchesNothing)
{
    // 4005 is ticked before 2010 in both cases. The first flags store them in that order, the
    // empty ones the other way round.
    const struct
    {
        const char* flags;
        const char* stored;
    } cases[] = {{"Ti6e", "4005,2010,"}, {"", "2010,4005,"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        Set("Software", "SVar", c.flags);
        // The first case leaves its list and default tab in the store, so both are reset before
        // the bar is built again.
        Set("TabbedToolBar", "Items", "");
        Set("TabbedToolBar", "DefaultTab", "1");
        Make(1.0, 1900);
        std::vector<std::string> descriptions;
        WhileCustomizing([&](LTabbedToolBarCustomizeDialog& d) {
            platform::View* v = d.view.get();
            EXPECT_EQ(d.title, "Customize Toolbar");
            EXPECT_EQ(LListView::GetRowCount(v, kCustomizeListId), int(d.candidates.size()));
            // Every command once.
            for (size_t i = 0; i < d.candidates.size(); ++i)
                for (size_t j = i + 1; j < d.candidates.size(); ++j)
                    EXPECT_NE(d.candidates[i].command, d.candidates[j].command);
            for (int command : {4005, 2010}) {
                const int row = RowOf(d, command);
                ASSERT_GE(row, 0) << command;
                // Setting the check mark does not number the row; the command that follows makes
                // the dialog notice the change and give out the next number.
                LListView::SetRowChecked(v, kCustomizeListId, row, true);
                d.OnCommand(kCustomizeCheckChanged, 0);
            }
            // Order numbers start at 1 in order of ticking, and nextOrder is the number the next
            // tick would get.
            EXPECT_EQ(d.order[size_t(RowOf(d, 4005))], 1);
            EXPECT_EQ(d.order[size_t(RowOf(d, 2010))], 2);
            EXPECT_EQ(d.nextOrder, 3);
            LButton::SetState(v, kCustomizeDefaultTabId, 1);
            d.OnCommand(kCmdOK, 0);
        });
        // Opens the dialog and runs the work queued above; settings are compared only after it has
        // returned.
        bar_->Customize();
        char stored[kSettingTextSize];
        ReadSettingString(kSettingsCurrentUser, "TabbedToolBar", "Items", "", stored);
        EXPECT_STREQ(stored, c.stored);
        // The setting was 1 before, so this shows that ticking the box made Favorites the default
        // tab.
        EXPECT_EQ(ReadSettingInt("TabbedToolBar", "DefaultTab", 1), bar_->favoritesTab);
        int shown = 0;
        for (const LTabbedToolBarButton& b : bar_->tabs[size_t(bar_->favoritesTab)].buttons)
            shown += b.command == 4005 || b.command == 2010;
        EXPECT_EQ(shown, 2) << "the tab was rebuilt";

        // Unticking the first renumbers the second; Cancel keeps everything.
        WhileCustomizing([&](LTabbedToolBarCustomizeDialog& d) {
            platform::View* v = d.view.get();
            const int reverb = RowOf(d, 4005), del = RowOf(d, 2010);
            EXPECT_TRUE(LListView::IsRowChecked(v, kCustomizeListId, reverb));
            EXPECT_EQ(LButton::GetState(v, kCustomizeDefaultTabId), 1);
            // The reopened dialog numbers the rows from the stored list, so which of the two is
            // first depends on the case.
            const int first = d.order[size_t(reverb)] == 1 ? reverb : del;
            const int second = first == reverb ? del : reverb;
            LListView::SetRowChecked(v, kCustomizeListId, first, false);
            d.OnCommand(kCustomizeCheckChanged, 0);
            // 0 marks an unticked row. The row behind it moves from 2 to 1 and nextOrder drops
            // from 3 to 2, so the numbers stay without a gap.
            EXPECT_EQ(d.order[size_t(first)], 0);
            EXPECT_EQ(d.order[size_t(second)], 1);
            EXPECT_EQ(d.nextOrder, 2);
            // The box is cleared as well, so that Cancel has two changes to discard: the list and
            // the default tab.
            LButton::SetState(v, kCustomizeDefaultTabId, 0);
            d.OnCommand(kCmdCancel, 0);
        });
        bar_->Customize();
        ReadSettingString(kSettingsCurrentUser, "TabbedToolBar", "Items", "", stored);
        EXPECT_STREQ(stored, c.stored);
        EXPECT_EQ(ReadSettingInt("TabbedToolBar", "DefaultTab", 1), bar_->favoritesTab);
    }
}

TEST(ToolBarHelp, TheCustomizeHelpPageIsAnArticleOnTheHelpSite)
{
    char tmpl[] = "/tmp/klangor-toolbar-help-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    // This test does not use the fixture, so it needs a settings folder of its own and removes it
    // at the end.
    setenv("XDG_CONFIG_HOME", tmpl, 1);
    WriteSettingString(kSettingsCurrentUser, "Servers", "HelpSite", "127.0.0.1:8080");
    char url[2048];
    MakeCustomizeHelpUrl(url);
    // The stored host keeps its port, and the scheme and article path are put around it.
    EXPECT_STREQ(url, "https://127.0.0.1:8080/kb/10270.html");
    // This value holds a slash and a question mark, so it is more than a host and port; no part of
    // it may appear in the result.
    WriteSettingString(kSettingsCurrentUser, "Servers", "HelpSite", "evil.example/x?");
    MakeCustomizeHelpUrl(url);
    EXPECT_EQ(std::string(url).find("evil"), std::string::npos) << url;
    ASSERT_EQ(system((std::string("rm -rf '") + tmpl + "'").c_str()), 0);
}

} // namespace

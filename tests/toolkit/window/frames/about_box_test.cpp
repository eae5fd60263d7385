// The about box built on the headless backend: the compact page's controls
// and their places at scale 1, the tabs that go when their text is empty,
// and the text each remaining tab shows.

#include "platform/ui/controls.h"
#include "tests/pinned_fonts.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/controls/edit_view.h"
#include "toolkit/controls/text_input.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/dialogs/tab_view.h"
#include "toolkit/window/frames/about_box.h"

#include <string>
#include <vector>

namespace {

// Builds the box's controls straight into a recording window, without running the dialog. The
// window's command hook passes tab changes on to the box, so selecting a tab in a test switches
// the page.
class AboutBoxBuild : public ToolkitUi
{
protected:
    void SetUp() override
    {
        // The expected heights and positions follow from font metrics, so the fonts are pinned
        // before anything else is set up.
        testfonts::PinDejaVu();
        ToolkitUi::SetUp();
        win.darkTheme = false;
        win.Open({100, 100, 340, 255});
        win.onCommand = [this](int command) {
            if (command == LAboutBox::kTabs)
                box.OnTabChanged();
        };
        box.window = &win;
        box.content.productName = "Klangor";
        box.content.versionText = "Version 24.62";
        box.content.distributorLine = "Distributed by Orvo Software";
        box.content.linkText = "Klangor Web Page";
        box.content.linkURL = "http://www.example.test/klangor/index.html";
        box.content.windowTitle = "About Klangor";
    }
    void TearDown() override
    {
        // Tests may destroy and reopen the window themselves, so it is closed only if it still
        // exists.
        if (win.IsAlive())
            win.DestroyWindow();
        ToolkitUi::TearDown();
    }
    // Gives an empty list when there is no tab view, which is just what the case without terms and
    // credits expects.
    std::vector<std::string> Tabs()
    {
        std::vector<std::string> labels;
        auto* tabs = dynamic_cast<LCocoaTabViewImpl*>(LControl::Find(win.view.get(), LAboutBox::kTabs));
        for (int i = 0; tabs && i < tabs->count(); ++i)
            labels.push_back(tabs->getTabLabel(i));
        return labels;
    }
    std::string Text()
    {
        char buffer[4096];
        LTextField::GetText(&win, LAboutBox::kText, buffer, sizeof buffer);
        return buffer;
    }
    // Looks only at the control's own hidden flag, not at its ancestors.
    bool Shown(int32_t id)
    {
        platform::View* v = LControl::Find(win.view.get(), id);
        return v && !v->IsHidden();
    }
    RecordingWindow win;
    LAboutBox box;
};

TEST_F(AboutBoxBuild, TabsWithoutTextGoAndALoneTabToo)
{
    struct Case
    {
        const char* terms;
        const char* credits;
        std::vector<std::string> tabs;
        const char* tab1Text; // what tab 1 shows, when there is one
    } cases[] = {
        {"Terms", "Thanks", {"About", "License Terms", "Credits"}, "Terms"},
        {"Terms", "", {"About", "License Terms"}, "Terms"},
        {"", "Thanks", {"About", "Credits"}, "Thanks"},
        {"", "", {}, nullptr},
    };
    for (const Case& c : cases) {
        box.content.licenseTerms = c.terms;
        box.content.credits = c.credits;
        // Each case starts in a new 340 x 255 window. The first pass drops the one from SetUp,
        // later ones drop a window that still holds the previous case's controls.
        if (win.IsAlive())
            win.DestroyWindow();
        win.Open({100, 100, 340, 255});
        // The box object is reused from case to case, so its page state is set back by hand before
        // building.
        box.compactPage = true;
        box.CreateControls();
        // The strings are streamed to tell the cases apart, as both loops share the same
        // expectations.
        EXPECT_EQ(Tabs(), c.tabs) << c.terms << "/" << c.credits;
        EXPECT_TRUE(box.compactPage);
        for (int32_t id : {101, 102, 103, 104, 107})
            EXPECT_TRUE(Shown(id)) << id;
        EXPECT_FALSE(Shown(LAboutBox::kText));
        EXPECT_EQ(win.title, "About Klangor");
        if (c.tab1Text) {
            // Tab 1 is not a fixed page: with empty terms it is Credits and must show "Thanks".
            // The box therefore has to choose the text by the tabs that remain, not by index
            // alone.
            LTabView::SelectTab(win.view.get(), LAboutBox::kTabs, 1);
            EXPECT_EQ(Text(), c.tab1Text);
            int x, y, w, h;
            GetControlRect(&win, LAboutBox::kText, &x, &y, &w, &h);
            // In the 500 x 600 page this leaves 20 at each side (20 + 460 + 20) and 20 beyond the
            // text's height (40 + 540 + 20).
            EXPECT_EQ((std::vector<int>{x, y, w, h}), (std::vector<int>{20, 40, 460, 540}));
            EXPECT_EQ(win.view->Frame().width, 500);
            EXPECT_EQ(win.view->Frame().height, 600);
            EXPECT_TRUE(Shown(LAboutBox::kText));
            EXPECT_FALSE(Shown(LAboutBox::kName));
            // Going back must swap the controls again, so that neither page's controls stay
            // visible over the other's.
            LTabView::SelectTab(win.view.get(), LAboutBox::kTabs, 0);
            EXPECT_TRUE(Shown(LAboutBox::kName));
            EXPECT_FALSE(Shown(LAboutBox::kText));
        }
    }
}

TEST_F(AboutBoxBuild, CompactPageAtScaleOne)
{
    // Credits stay empty, which still leaves two tabs, so the tab view is kept.
    box.content.licenseTerms = "Terms";
    box.CreateControls();
    int x, y, w, h;
    // 1.2 v + 2 x 0.59 v = 20 + 2 x 10; the 64-pixel icon centred in 340.
    GetControlRect(&win, LAboutBox::kIcon, &x, &y, &w, &h);
    // Across, (340 - 64) / 2 = 138.
    EXPECT_EQ((std::vector<int>{x, y, w, h}), (std::vector<int>{138, 40, 64, 64}));
    // The program's own icon, drawn at build time into the resources.
    auto* icon = dynamic_cast<platform::ImageView*>(LControl::Find(win.view.get(), LAboutBox::kIcon));
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->resourceId, 325);
    EXPECT_NE(icon->image, nullptr);
    // Below the icon and 0.59 v: the name, 340 wide and 1.25 v high, bold
    // at 1.25 times the system size.
    GetControlRect(&win, LAboutBox::kName, &x, &y, &w, &h);
    // The top is 40 + 64 + 10 = 114: the icon's top, its height and the gap.
    EXPECT_EQ((std::vector<int>{x, y, w, h}), (std::vector<int>{0, 114, 340, 21}));
    auto* name = dynamic_cast<platform::TextLabel*>(LControl::Find(win.view.get(), LAboutBox::kName));
    auto* version = dynamic_cast<platform::TextLabel*>(LControl::Find(win.view.get(), LAboutBox::kVersion));
    ASSERT_TRUE(name && version);
    EXPECT_EQ(name->text, "Klangor");
    EXPECT_TRUE(name->bold);
    EXPECT_EQ(name->alignment, 1);
    EXPECT_EQ(version->text, "Version 24.62");
    EXPECT_FALSE(version->bold);
    // The version line is set at 0.8 of the system size, so the ratio is 1.25 / 0.8 = 1.5625; a
    // ratio keeps the check independent of the system size itself.
    EXPECT_NEAR(name->pointSize / version->pointSize, 1.25 / 0.8, 1e-6);
    GetControlRect(&win, LAboutBox::kVersion, &x, &y, &w, &h);
    // 145, one gap of 10 below the name.
    EXPECT_EQ(y, 114 + 21 + 10);
    int distributorY;
    GetControlRect(&win, LAboutBox::kDistributor, &x, &distributorY, &w, &h);
    // Only the order is checked here, not an exact position.
    EXPECT_GT(distributorY, y);
    // The text view waits outside the visible area.
    GetControlRect(&win, LAboutBox::kText, &x, &y, &w, &h);
    EXPECT_LT(y, 0);
    // Taken from the headless screen, which is 1920 wide; the second value is half of it.
    EXPECT_EQ(box.workAreaWidth, 1920);
    EXPECT_EQ(box.halfWorkAreaWidth, 960);
}

} // namespace

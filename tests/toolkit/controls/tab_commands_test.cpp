// Tab views in dialogs on the headless backend: the commands around every
// change of tab, selection by index, labels, and pages shown only with
// their tab.

#include "tests/pinned_fonts.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/dialogs/tab_view.h"

namespace {

// A window with one light tab view, id 108, holding three tabs. Commands are read back from the
// window's log, so the tests see them as the window receives them.
class TabCommands : public ToolkitUi
{
protected:
    void SetUp() override
    {
        testfonts::PinDejaVu();
        ToolkitUi::SetUp();
        win.darkTheme = false;
        win.Open({100, 100, 500, 400});
        LTabView::Create(&win, 108);
        tabs = dynamic_cast<LCocoaTabViewImpl*>(LControl::Find(win.view.get(), 108));
        // A fatal failure here keeps the test body from running with a null pointer; TearDown
        // still runs.
        ASSERT_TRUE(tabs);
        tabs->SetFrame({10, 10, 320, 235});
        // The null marks the end of the list, as no count is passed.
        const char* labels[] = {"About", "Credits", "Licence", nullptr};
        LTabView::AddTabs(win.view.get(), 108, labels);
    }
    void TearDown() override
    {
        // The window goes before the base class is torn down, unless a test has already closed it.
        if (win.IsAlive())
            win.DestroyWindow();
        ToolkitUi::TearDown();
    }
    std::vector<std::string> Commands()
    {
        std::vector<std::string> out;
        for (auto& l : win.log)
            if (l.rfind("command ", 0) == 0)
                out.push_back(l);
        // Empties the whole log, other lines included, so each call reports only what came since
        // the last one.
        win.log.clear();
        return out;
    }
    RecordingWindow win;
    // Found in the window's view tree, not owned here.
    LCocoaTabViewImpl* tabs = nullptr;
};

TEST_F(TabCommands, SelectingThenSelectedOnEveryChangeIncludingProgrammaticOnes)
{
    EXPECT_EQ(tabs->count(), 3);
    EXPECT_EQ(LTabView::GetTabLabel(win.view.get(), 108, 1), "Credits");
    LTabView::SetSelectingCommand(win.view.get(), 108, 200);
    LTabView::SetSelectedCommand(win.view.get(), 108, 201);
    win.log.clear();
    // Each case starts on the tab the one before left, so their order matters: 7 is cut to the
    // last index, 2, and selecting 2 after it is therefore no change.
    struct Case
    {
        int select, current;
        bool changes;
    } cases[] = {
        {1, 1, true},
        {7, 2, true},  // past the end: the last tab
        {2, 2, false}, // no change, no commands
        {0, 0, true},
    };
    for (const Case& c : cases) {
        LTabView::SelectTab(win.view.get(), 108, c.select);
        EXPECT_EQ(LTabView::GetCurrentTab(win.view.get(), 108), c.current) << c.select;
        std::vector<std::string> expected;
        if (c.changes)
            expected = {"command 200", "command 201"};
        EXPECT_EQ(Commands(), expected) << c.select;
    }
    // Negative commands are not sent.
    LTabView::SetSelectingCommand(win.view.get(), 108, -1);
    // The last case left tab 0, so this is a real change, and only the second command comes.
    LTabView::SelectTab(win.view.get(), 108, 1);
    EXPECT_EQ(Commands(), std::vector<std::string>{"command 201"});
    // No control has this id; the answer is 0, the same as for the first tab.
    EXPECT_EQ(LTabView::GetCurrentTab(win.view.get(), 999), 0);
}

TEST_F(TabCommands, InsertRemoveAndRelabel)
{
    tabs->selectTab(1);
    tabs->insertTab("Intro", nullptr, 0);
    EXPECT_EQ(tabs->getTabLabel(0), "Intro");
    EXPECT_EQ(tabs->getTabLabel(2), "Credits");
    EXPECT_EQ(tabs->getCurrentTab(), 2) << "the selected tab moved along";
    // The insertion at 0 moved all three tabs up by one, so Licence is at 3 now.
    tabs->setTabLabel(3, "License");
    EXPECT_EQ(tabs->getTabLabel(3), "License");
    tabs->removeTab(0);
    EXPECT_EQ(tabs->count(), 3);
    EXPECT_EQ(tabs->getTabLabel(0), "About");
}

TEST_F(TabCommands, PageCountsAsShownOnlyWhileItsTabIsSelected)
{
    // The test's own reference keeps the page alive to the end, as addTab is handed a bare
    // pointer.
    auto page = platform::MakeRef<platform::View>(platform::Rect{0, 0, 100, 100});
    tabs->addTab("Page", page.get());
    // The window's shown test reads a non-zero mark as "in a tab behind".
    tabs->selectTab(0);
    EXPECT_TRUE(page->IsHidden());
    // The data is looked up by the address of kTabItemKey. The mark has to change together with
    // the hidden state: set while hidden, 0 while shown.
    EXPECT_NE(LAssociatedData::GetData(page.get(), &kTabItemKey), 0u);
    tabs->selectTab(3);
    EXPECT_FALSE(page->IsHidden());
    EXPECT_EQ(LAssociatedData::GetData(page.get(), &kTabItemKey), 0u);
    tabs->selectTab(1);
    EXPECT_TRUE(page->IsHidden());
    EXPECT_NE(LAssociatedData::GetData(page.get(), &kTabItemKey), 0u);
}

TEST_F(TabCommands, TabHeightIsHalfTheRoomAroundThePages)
{
    // Tabs on top: the strip of 30 and the 10 below the pages.
    tabs->SetFrame({0, 0, 320, 300});
    // (30 + 10) / 2 = 20, which is less than the strip itself.
    EXPECT_EQ(tabs->getTabHeight(), 20);
    tabs->SetType(platform::kTabViewNoTabsNoBorder);
    EXPECT_EQ(tabs->getTabHeight(), 0);
}

} // namespace

#include "toolkit/window/frames/main_window.h"

namespace {

// Runs the about box against a real tab view: SelectTab makes the window receive command 300, the
// hook passes it to OnTabChanged, and the window's size and the controls' places and visibility
// follow from that.
class AboutBoxPages : public ToolkitUi
{
protected:
    void SetUp() override
    {
        testfonts::PinDejaVu();
        ToolkitUi::SetUp();
        win.darkTheme = false;
        win.charWidthPixels = 8;
        win.charHeightPixels = 17;
        win.Open({100, 100, 340, 255});
        LTabView::Create(&win, 108);
        const char* labels[] = {"About", "Credits", "Licence", nullptr};
        LTabView::AddTabs(win.view.get(), 108, labels);
        // 110 holds the text pages; the other six belong to the compact page.
        for (int32_t id : {101, 102, 103, 104, 107, 112, 110})
            LTextStatic::CreateStyled(&win, id, "", {});
        about.window = &win;
        about.largeText1 = "Thanks to everyone.";
        // Set after the tabs are added and the box has its window, so adding them cannot reach
        // OnTabChanged too early.
        LTabView::SetSelectedCommand(win.view.get(), 108, 300);
        win.onCommand = [this](int command) {
            if (command == 300)
                about.OnTabChanged();
        };
    }
    void TearDown() override
    {
        if (win.IsAlive())
            win.DestroyWindow();
        ToolkitUi::TearDown();
    }
    struct Rect
    {
        int x, y, w, h;
        bool operator==(const Rect& o) const { return x == o.x && y == o.y && w == o.w && h == o.h; }
    };
    Rect ControlRect(int32_t id)
    {
        Rect r{};
        GetControlRect(&win, id, &r.x, &r.y, &r.w, &r.h);
        return r;
    }
    // The id must name a control made in SetUp, as the result of Find is used directly.
    bool Shown(int32_t id) { return !LControl::Find(win.view.get(), id)->IsHidden(); }
    // Declared before the about box, which holds its address and so is destroyed first.
    RecordingWindow win;
    LAboutBox about;
};

TEST_F(AboutBoxPages, CompactAndTextPagesAtScaleOne)
{
    // Each case moves to another tab, as staying on one sends no command. With the bezel, 10 - 7 =
    // 3, 10 - 6 = 4, 480 + 14 = 494 and 580 + 16 = 596. The text lies in the rectangle asked for,
    // 30 from its top and 10 from the other sides: 480 - 20 = 460 and 580 - 40 = 540. Tab 2 shows
    // an empty string, since SetUp fills only largeText1.
    struct Case
    {
        int tab;
        int width, height;
        Rect tabs;
        bool compact;
        Rect text;
        const char* shownText;
    } cases[] = {
        // The tab view is asked for (10, 10, 480, 580) or (10, 10, 320, 235); a
        // light tab view's frame takes its bezel (7, 6, 14, 16) around that.
        {1, 500, 600, {3, 4, 494, 596}, false, {20, 40, 460, 540}, "Thanks to everyone."},
        {0, 340, 255, {3, 4, 334, 251}, true, {}, nullptr},
        {2, 500, 600, {3, 4, 494, 596}, false, {20, 40, 460, 540}, ""},
    };
    for (const Case& c : cases) {
        LTabView::SelectTab(win.view.get(), 108, c.tab);
        EXPECT_EQ(win.view->Frame().width, c.width) << c.tab;
        EXPECT_EQ(win.view->Frame().height, c.height) << c.tab;
        EXPECT_TRUE(ControlRect(108) == c.tabs) << c.tab;
        EXPECT_EQ(about.compactPage, c.compact);
        for (int32_t id : {101, 102, 103, 104, 107, 112})
            EXPECT_EQ(Shown(id), c.compact) << id;
        EXPECT_EQ(Shown(110), !c.compact);
        // The compact case has no text rectangle or string to compare, and its null string must
        // not be read.
        if (!c.compact) {
            EXPECT_TRUE(ControlRect(110) == c.text) << c.tab;
            EXPECT_EQ(dynamic_cast<platform::TextLabel*>(LControl::Find(win.view.get(), 110))->text, c.shownText);
        }
    }
    LAboutBox::RemoveTab(win.view.get(), 2);
    EXPECT_EQ(dynamic_cast<LCocoaTabViewImpl*>(LControl::Find(win.view.get(), 108))->count(), 2);
}

} // namespace

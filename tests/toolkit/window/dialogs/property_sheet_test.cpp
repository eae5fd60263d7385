#include "toolkit/window/dialogs/property_sheet.h"

#include "platform/ui/controls.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/dialogs/dialog.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int32_t kPageLabelId = 300;

// What the pages' build function lays out: one static text of this size.
int gLayoutWidth = 80, gLayoutHeight = 21;

void BuildPage(LWindow* window, int, int, bool)
{
    auto* page = static_cast<LLayoutWindow*>(window);
    LTextStatic::CreateStyled(window, kPageLabelId, "Fade length", {});
    page->rootTable.BeginRow();
    page->rootTable.AddControl(kPageLabelId, gLayoutWidth, gLayoutHeight, 0, 0);
    page->rootTable.EndRow();
}

LDialogGenData PageRecord(int width, int height, const char* title)
{
    LDialogGenData record;
    SetDialogGenData(&record, width, height, title, true, BuildPage);
    return record;
}

struct LoggedPage : LPropertyPage
{
    std::string name;
    std::vector<std::string>* log = nullptr;
    bool accept = true;
    int asked = 0;
    int readies = 0;
    void OnReady() override { ++readies; }
    bool OnOK() override
    {
        ++asked;
        log->push_back(name + " ok?");
        return accept;
    }
    void OnPageShown() override { log->push_back(name + " shown"); }
    void OnLeavePage() override { log->push_back(name + " left"); }
};

// Runs its script inside the modal loop, once the window is ready.
struct ScriptedSheet : LPropertySheet
{
    std::function<void(ScriptedSheet&)> script;
    void OnReady() override
    {
        LPropertySheet::OnReady();
        if (script)
            script(*this);
    }
    void Press(int32_t command) { SendCommandToWindow(command, 0, this); }
};

class PropertySheetTest : public ToolkitUi
{
protected:
    void SetUp() override
    {
        ToolkitUi::SetUp();
        gLayoutWidth = 80;
        gLayoutHeight = 21;
    }
    void AddPages(ScriptedSheet& sheet, std::vector<LoggedPage>& pages, int width = 200, int height = 100)
    {
        const char* names[] = {"General", "Tags", "Trim"};
        for (size_t i = 0; i < pages.size(); ++i) {
            pages[i].name = names[i];
            pages[i].log = &log;
            sheet.AddPage(&pages[i], PageRecord(width, height, names[i]), nullptr);
        }
    }
    std::vector<std::string> log;
};

TEST_F(PropertySheetTest, OkAsksOnlyThePagesTheUserHasSeen)
{
    ScriptedSheet sheet;
    std::vector<LoggedPage> pages(3);
    AddPages(sheet, pages);
    pages[2].accept = false; // never shown, so never asked
    sheet.script = [](ScriptedSheet& s) {
        s.tabView->selectTab(1);
        s.Press(kCmdOK);
    };
    EXPECT_TRUE(sheet.Run(nullptr, "Fade Options", 0));
    EXPECT_EQ(pages[2].asked, 0);
    EXPECT_FALSE(pages[2].visited);
    EXPECT_EQ(log, (std::vector<std::string>{"General shown", "General left", "Tags shown", "General ok?",
                                             "Tags ok?"}));
    EXPECT_FALSE(sheet.IsAlive());
    EXPECT_FALSE(pages[0].IsAlive()) << "the pages go with the sheet";
    for (const LoggedPage& page : pages)
        EXPECT_EQ(page.readies, 1) << page.name << ": ready once, with the sheet";
}

TEST_F(PropertySheetTest, ARefusingVisitedPageIsSelectedAndKeepsTheSheetOpen)
{
    ScriptedSheet sheet;
    std::vector<LoggedPage> pages(3);
    AddPages(sheet, pages);
    pages[1].accept = false;
    int selectedAfterRefusal = -1;
    bool aliveAfterRefusal = false;
    sheet.script = [&](ScriptedSheet& s) {
        s.tabView->selectTab(1);
        s.tabView->selectTab(0);
        s.Press(kCmdOK);
        selectedAfterRefusal = s.tabView->getCurrentTab();
        aliveAfterRefusal = s.IsAlive();
        pages[1].accept = true;
        s.Press(kCmdOK);
    };
    EXPECT_TRUE(sheet.Run(nullptr, "Fade Options", 0));
    EXPECT_EQ(selectedAfterRefusal, 1);
    EXPECT_TRUE(aliveAfterRefusal);
    EXPECT_EQ(pages[0].asked, 2);
    EXPECT_EQ(pages[1].asked, 2);
}

TEST_F(PropertySheetTest, CancelAndThePagesCloseEndTheSheetWithoutOk)
{
    struct Case
    {
        const char* how;
        std::function<void(ScriptedSheet&, LoggedPage&)> end;
    } cases[] = {
        {"Cancel", [](ScriptedSheet& s, LoggedPage&) { s.Press(kCmdCancel); }},
        {"page Close", [](ScriptedSheet&, LoggedPage& p) { p.Close(); }},
        {"page EndDialog", [](ScriptedSheet&, LoggedPage& p) { p.EndDialog(FourCharCode("yes!")); }},
    };
    for (const Case& c : cases) {
        ScriptedSheet sheet;
        std::vector<LoggedPage> pages(2);
        AddPages(sheet, pages);
        sheet.script = [&](ScriptedSheet& s) { c.end(s, pages[0]); };
        EXPECT_FALSE(sheet.Run(nullptr, "Tags", 0)) << c.how;
        EXPECT_EQ(pages[0].asked, 0) << c.how;
        EXPECT_FALSE(sheet.IsAlive()) << c.how;
    }
    LoggedPage loose;
    loose.Close(); // without a sheet: nothing
    loose.EndDialog(kCmdOK);
}

TEST_F(PropertySheetTest, RunStartsOnTheChosenPage)
{
    ScriptedSheet sheet;
    std::vector<LoggedPage> pages(3);
    AddPages(sheet, pages);
    std::string title;
    sheet.script = [&](ScriptedSheet& s) {
        title = s.nsWindow->Title();
        EXPECT_FALSE(s.nsWindow->Style() & platform::kStyleClosable) << "no close box";
        s.Press(kCmdOK);
    };
    EXPECT_TRUE(sheet.Run(nullptr, "Fade & Options", 2));
    EXPECT_EQ(log.front(), "Trim shown");
    EXPECT_FALSE(pages[0].visited);
    EXPECT_TRUE(pages[2].visited);
    EXPECT_EQ(title, "Fade & Options");
}

TEST_F(PropertySheetTest, SelectingATabWhileTheSheetClosesIsRefused)
{
    ScriptedSheet sheet;
    std::vector<LoggedPage> pages(2);
    AddPages(sheet, pages);
    sheet.tabView->selectTab(0);
    sheet.closing = true;
    sheet.tabView->selectTab(1);
    EXPECT_EQ(sheet.tabView->getCurrentTab(), 0);
    sheet.closing = false;
}

TEST_F(PropertySheetTest, TheSheetFitsThePageAndTheButtonRow)
{
    // At scale 1 the cell is 8 x 17: margin 16, gap 16, button row 21.
    ScriptedSheet sheet;
    std::vector<LoggedPage> pages(2);
    AddPages(sheet, pages, 300, 120);
    int width = 0, height = 0, okX = 0, okY = 0, okW = 0, okH = 0;
    platform::Rect tabs;
    sheet.script = [&](ScriptedSheet& s) {
        s.GetSize(&width, &height);
        tabs = s.tabView->Frame();
        GetControlRect(&s, kCmdOK, &okX, &okY, &okW, &okH);
        s.Press(kCmdCancel);
    };
    sheet.Run(nullptr, "Fade Options", 0);
    EXPECT_EQ(width, 300 + 2 * 16);
    EXPECT_EQ(height, 21 + 16 + 120 + 4 * 16) << "dark: no extra gap above the tabs";
    EXPECT_EQ(tabs.x, 16 - 7);
    EXPECT_EQ(tabs.y, 0);
    EXPECT_EQ(tabs.width, 300 + 14);
    EXPECT_EQ(tabs.height, 120 + 4 * 16);
    EXPECT_NEAR(okY, 120 + 4 * 16, 2) << "the button row right below the tab view (bezel aside)";
}

TEST_F(PropertySheetTest, ManyTabsMakeTheSheetWiderThanItsPages)
{
    ScriptedSheet sheet;
    std::vector<LoggedPage> pages(3);
    const char* labels[] = {"Fade-in curve and length", "Fade-out curve and length", "Cross-fade options"};
    for (size_t i = 0; i < pages.size(); ++i) {
        pages[i].log = &log;
        sheet.AddPage(&pages[i], PageRecord(120, 80, "unused"), labels[i]);
    }
    EXPECT_EQ(sheet.tabView->tabViewItemAtIndex(1)->Label(), labels[1]);
    int width = 0, height = 0;
    sheet.script = [&](ScriptedSheet& s) {
        s.GetSize(&width, &height);
        s.Press(kCmdCancel);
    };
    sheet.Run(nullptr, "Fades", 0);
    EXPECT_GT(width, 120 + 2 * 16 + 3 * 24) << "each tab takes its label and 24 points";
    EXPECT_EQ(int(sheet.tabView->Frame().width), width - 2 * 16 + 14);
}

TEST_F(PropertySheetTest, APageWhoseLayoutNeedsMoreRoomGetsTheLayoutsSize)
{
    struct Case
    {
        double scale;
        int layoutW, layoutH, recordW, recordH;
        int pageW, pageH;
    } cases[] = {
        {1.0, 80, 21, 200, 100, 200, 100},   // the record is larger
        {1.0, 260, 150, 200, 100, 260, 150}, // the layout is larger
        {2.0, 401, 301, 150, 100, 201, 151}, // pixels to points, rounded
    };
    for (const Case& c : cases) {
        platform::headless::SetScreens({1920, 1080}, c.scale);
        gLayoutWidth = c.layoutW;
        gLayoutHeight = c.layoutH;
        ScriptedSheet sheet;
        std::vector<LoggedPage> pages(1);
        AddPages(sheet, pages, c.recordW, c.recordH);
        EXPECT_EQ(pages[0].pageWidth, c.pageW) << c.layoutW;
        EXPECT_EQ(pages[0].pageHeight, c.pageH) << c.layoutH;
        EXPECT_EQ(sheet.largestPageWidth, c.recordW) << "the largest size follows the records";
        EXPECT_EQ(pages[0].sheet, &sheet);
    }
}

TEST_F(PropertySheetTest, HelpWithoutAnOwnerOpensTheIndexOnce)
{
    static std::vector<std::string> topics;
    topics.clear();
    SetHelpTopicOpener([](const char* topic) { topics.push_back(topic); });
    ScriptedSheet sheet;
    std::vector<LoggedPage> pages(1);
    AddPages(sheet, pages);
    sheet.script = [](ScriptedSheet& s) {
        s.Press(kCmdHelp);
        for (int i = 0; i < 20; ++i)
            platform::RunLoop::Step(false);
        s.Press(kCmdCancel);
    };
    sheet.Run(nullptr, "Tags", 0);
    SetHelpTopicOpener(nullptr);
    EXPECT_EQ(topics, (std::vector<std::string>{"index"}));
}

} // namespace

// The two-pane page on the headless backend: the starting levels by width,
// one pane at 40 average characters (the list, then the detail with Back),
// Back returning and clearing the detail, both panes at 120 characters with
// Back hidden, and an empty detail title hiding its label.

#include "tests/pinned_fonts.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/paint/dialogs/panel_page.h"
#include "toolkit/window/base/controls.h"

namespace {

constexpr int kListText = 2001, kDetailText = 2002;

// A pane content showing one static text of the page.
struct TextContent : LPanelContent
{
    // The count lives in the fixture and is shared by both contents, so a test can tell that the
    // page really deleted a content it was given, not just that it dropped the pointer.
    explicit TextContent(int id, int* alive) : id(id), alive(alive) { ++*alive; }
    ~TextContent() override { --*alive; }
    void Attach(LPanelPage*, bool on) override { attached = on; }
    LGUILayoutCell* CreateLayoutCell() override { return new LGUILayoutControlCell(id, 40, 20, 100, 100); }
    int id;
    int* alive;
    bool attached = false;
};

struct Page : LPanelPage
{
    int shows = 0, backs = 0;
    void OnShowDetail() override { ++shows; }
    void OnBack() override { ++backs; }
    // Covers a page whose window is still open when the object goes. After the fixture's TearDown
    // has destroyed the window, the check skips a second destroy.
    ~Page() override
    {
        if (IsAlive())
            LWindow::DestroyWindow();
    }
};

class PanelPageTest : public ToolkitUi
{
protected:
    void SetUp() override
    {
        // Pinned before the toolkit starts, so the average character width that Make reads does
        // not depend on the fonts of the machine.
        testfonts::PinDejaVu();
        ToolkitUi::SetUp();
    }
    void TearDown() override
    {
        // The page is a fixture member and outlives TearDown, so its window has to be closed here,
        // while the toolkit is still up.
        if (page.IsAlive())
            page.LWindow::DestroyWindow(); // a top-level page, not an embedded one
        ToolkitUi::TearDown();
    }
    // A page `characters` average characters wide.
    void Make(int characters)
    {
        page.darkTheme = false;
        // A failed ASSERT returns from Make only, not from the test, which is why the tests check
        // HasFatalFailure before they touch the page.
        ASSERT_TRUE(LWindow::CreateTopLevelWindow(&page, 400, 300, platform::kStyleTitled, false, nullptr));
        page.isOpen = true;
        // The width is built from a whole-pixel unit: an average of 7.45 pixels rounds to 7, so 40
        // characters make a client area 280 pixels wide.
        int unit = int(page.charWidthPixels + 0.5f);
        ASSERT_GT(unit, 0);
        width = characters * unit;
        LWindow::SetClientSize(&page, width, 300, false);
        // Both static texts exist before the contents that refer to them by id are handed over.
        LTextStatic::CreateStyled(&page, kListText, "list", LTextStaticStyle{});
        LTextStatic::CreateStyled(&page, kDetailText, "detail", LTextStaticStyle{});
        page.Create();
        page.SetListContent(new TextContent(kListText, &alive));
        page.SetDetailContent(new TextContent(kDetailText, &alive));
        page.SetDetailTitle("Details");
        Layout();
    }
    void Layout() { page.OnLayout(0, 0, width, 300); }
    bool Shown(int id)
    {
        // A control that was never created counts as not shown, so a false result alone does not
        // prove that it exists and is hidden.
        platform::View* v = LControl::Find(page.view.get(), id);
        return v && !v->IsHidden();
    }

    Page page;
    int width = 0;
    int alive = 0;
};

TEST(SplitPaneCell, StartingLevelsByWidthInAverageCharacters)
{
    // The pairs sit on both sides of each limit, and the limit itself belongs to the lower level:
    // at 7 pixels a character, 210 pixels are 30 characters and give 0.3, while 217 are 31 and
    // give 0.6.
    struct Case
    {
        int characters;
        double level;
    } cases[] = {{10, 0.3},  {30, 0.3},   {31, 0.6},   {60, 0.6},  {61, 1.0},
                 {100, 1.0}, {101, 1.25}, {125, 1.25}, {126, 1.5}, {400, 1.5}};
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(LSplitPaneCell::StartLevel(7.0f, c.characters * 7), c.level) << c.characters;
    // With a character width of zero, pixels cannot be turned into characters; the lowest level is
    // expected, however wide the page is.
    EXPECT_DOUBLE_EQ(LSplitPaneCell::StartLevel(0.0f, 500), 0.3);
}

TEST_F(PanelPageTest, FortyCharactersShowOnePaneAndBackReturnsToTheList)
{
    Make(40);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(page.IsCollapsed());
    EXPECT_TRUE(Shown(kListText));
    EXPECT_FALSE(Shown(kDetailText));
    EXPECT_FALSE(Shown(kPanelBackId));

    // No Layout call follows, so ShowDetail itself has to swap the panes before it returns.
    page.ShowDetail();
    EXPECT_EQ(page.shows, 1);
    EXPECT_FALSE(Shown(kListText));
    EXPECT_TRUE(Shown(kDetailText));
    EXPECT_TRUE(Shown(kPanelBackId));
    EXPECT_TRUE(Shown(kPanelDetailTitleId));
    char text[260];
    EXPECT_STREQ(LControl::GetText(&page, kPanelBackId, text), "\xE1\x90\xB8 Back");

    // Sends the command of the Back button straight to the page, without a click; the hook has to
    // run once and the list has to be back when the call returns.
    page.OnCommand(kPanelBackId, 0);
    EXPECT_EQ(page.backs, 1);
    EXPECT_TRUE(Shown(kListText));
    EXPECT_FALSE(Shown(kPanelBackId));
    // Back cleared the title and the detail content by default.
    EXPECT_TRUE(page.detailTitle.empty());
    // The label is checked apart from the string, since clearing detailTitle alone would leave the
    // old text in the control.
    EXPECT_STREQ(LControl::GetText(&page, kPanelDetailTitleId, text), "");
    EXPECT_EQ(page.DetailContent(), nullptr);
    // Two contents were made; the count of one shows that the detail's was destroyed and the
    // list's kept.
    EXPECT_EQ(alive, 1);
}

TEST_F(PanelPageTest, BackCanKeepTheDetail)
{
    Make(40);
    ASSERT_FALSE(HasFatalFailure());
    // With the switch off, Back only changes the pane: title and content survive, and the detail
    // text is merely hidden.
    page.clearDetailOnBack = false;
    page.ShowDetail();
    page.OnCommand(kPanelBackId, 0);
    EXPECT_EQ(page.detailTitle, "Details");
    EXPECT_NE(page.DetailContent(), nullptr);
    EXPECT_FALSE(Shown(kDetailText));
}

TEST_F(PanelPageTest, OneHundredTwentyCharactersShowBothPanesWithoutBack)
{
    Make(120);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_FALSE(page.IsCollapsed());
    EXPECT_TRUE(Shown(kListText));
    EXPECT_TRUE(Shown(kDetailText));
    EXPECT_FALSE(Shown(kPanelBackId));
    EXPECT_TRUE(Shown(kPanelDetailTitleId));
    // The list pane left of the detail pane.
    platform::View* list = LControl::Find(page.view.get(), kListText);
    platform::View* detail = LControl::Find(page.view.get(), kDetailText);
    EXPECT_LT(list->Frame().x, detail->Frame().x);
    // Both contents fill their panes: the list's reaches the detail pane.
    EXPECT_GT(list->Frame().width, 40.0);
    // One pixel of slack allows for rounding where the panes meet.
    EXPECT_GE(list->Frame().x + list->Frame().width, detail->Frame().x - 1);
    page.ShowDetail();
    EXPECT_TRUE(Shown(kListText)) << "wide enough for both";
    EXPECT_FALSE(Shown(kPanelBackId));
}

TEST_F(PanelPageTest, AnEmptyTitleHidesItsLabelAndNullContentLeavesAnEmptyPane)
{
    Make(120);
    ASSERT_FALSE(HasFatalFailure());
    // Title and content both change first, then a single layout pass applies them.
    page.SetDetailTitle("");
    page.SetDetailContent(nullptr);
    Layout();
    EXPECT_FALSE(Shown(kPanelDetailTitleId));
    // Setting null destroys the previous detail content, so the count drops from two to one.
    EXPECT_EQ(alive, 1);
    EXPECT_TRUE(Shown(kListText));
}

} // namespace

// Three-way button states, showing id ranges and the button row laid out
// around one extra button.

#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/controls/button.h"
#include "toolkit/controls/command_keys.h"
#include "toolkit/controls/text_input.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"

namespace {

class ButtonGeometry : public ToolkitUi
{
protected:
    void SetUp() override
    {
        ToolkitUi::SetUp();
        win = std::make_unique<RecordingWindow>();
        win->Open({100, 100, 500, 400});
        // Exact placement: a dark window takes no bezel allowance.
        win->darkTheme = true;
        dynamic_cast<LCocoaWindowContentView*>(win->view.get())->SetHasDarkBackground(true);
    }
    void TearDown() override
    {
        win.reset();
        ToolkitUi::TearDown();
    }
    platform::View* view() { return win->view.get(); }
    platform::Rect Frame(int32_t id) { return LControl::Find(view(), id)->Frame(); }
    std::unique_ptr<RecordingWindow> win;
};

TEST_F(ButtonGeometry, TriStateSetsMixedAndGetStateReadsOnlyOn)
{
    LButton::CreateMixedCheckBox(win.get(), 1, 0, 0);
    auto* box = dynamic_cast<LCocoaButtonImpl*>(LControl::Find(view(), 1));
    ASSERT_NE(box, nullptr);
    struct Case
    {
        int triState;
        int platformState; // 1 on, -1 mixed, 0 off
        int getState;
    } cases[] = {{2, 1, 1}, {1, -1, 0}, {0, 0, 0}, {3, 0, 0}, {-1, 0, 0}};
    for (const Case& c : cases) {
        box->SetState(1);
        LButton::SetTriState(view(), 1, c.triState);
        EXPECT_EQ(box->state, c.platformState) << c.triState;
        EXPECT_EQ(LButton::GetState(view(), 1), c.getState) << c.triState;
    }
}

TEST_F(ButtonGeometry, FocusOnAFlatButtonGivesItReturnAndLeavesTheFocus)
{
    LTextInput::CreateAt(win.get(), 1, 0, 0, 0, 80);
    LButton::CreateCoolButton(win.get(), 2, "Cool");
    platform::Window* native = view()->GetWindow();
    LControl::SetFocus(win.get(), 1);
    platform::View* focused = native->FirstResponder();
    ASSERT_EQ(focused, LControl::Find(view(), 1));
    LControl::SetFocus(win.get(), 2);
    EXPECT_EQ(native->FirstResponder(), focused);
    EXPECT_EQ(dynamic_cast<LCocoaButtonImpl*>(LControl::Find(view(), 2))->keyEquivalent, "\r");
}

TEST_F(ButtonGeometry, ShowControlsTouchesTheInclusiveRangeOnly)
{
    for (int32_t id = 9; id <= 13; ++id)
        LButton::CreateCheckBox(win.get(), id, "x", 0, 20 * id, 50, 18);
    struct Case
    {
        int32_t first, last;
        std::vector<int32_t> hidden;
    } cases[] = {{10, 12, {10, 11, 12}}, {12, 10, {}}, {11, 11, {11}}, {13, 20, {13}}};
    for (const Case& c : cases) {
        LWindow::ShowControls(win.get(), 9, 13, true);
        LWindow::ShowControls(win.get(), c.first, c.last, false);
        std::vector<int32_t> hidden;
        for (int32_t id = 9; id <= 13; ++id)
            if (LControl::Find(view(), id)->IsHidden())
                hidden.push_back(id);
        EXPECT_EQ(hidden, c.hidden) << c.first << ".." << c.last;
    }
}

TEST_F(ButtonGeometry, ButtonRowWithExtraAtLineHeight16AndCharWidth7)
{
    win->charWidthPixels = 7;
    win->charHeightPixels = 16;
    LButton::CreatePushButton(win.get(), kCmdOK, "OK");
    LButton::CreatePushButton(win.get(), kCmdCancel, "Cancel");
    LButton::Create(win.get(), kCmdHelp, "?", LButtonStyle{});
    LSeparator::Create(win.get(), kControlIdSeparator);
    LButton::CreatePushButton(win.get(), 77, "");
    const int extraW = LButton::GetIdealWidth(win.get(), 77);
    ASSERT_GT(extraW, 0);
    ASSERT_LE(LButton::GetIdealWidth(win.get(), kCmdOK), 96);
    ASSERT_LE(LButton::GetIdealWidth(win.get(), kCmdCancel), 96);
    // bh = round(1.23 x 16) = 20, row top 300 - 20 - round(0.94 x 16) = 265,
    // margin round(2 x 7) = 14, gap round(1.25 x 7) = 9.
    struct Case
    {
        int x;
        platform::Rect ok, cancel, help, separator, extra;
    } cases[] = {
        {0,
         {286, 265, 96, 20},
         {177, 265, 96, 20},
         {14, 265, 20, 20},
         {14, 249, 372, 16},
         {double(168 - 4 - extraW), 265, double(extraW), 20}},
        // The whole row moves with the area.
        {50,
         {336, 265, 96, 20},
         {227, 265, 96, 20},
         {64, 265, 20, 20},
         {64, 249, 372, 16},
         {double(218 - 4 - extraW), 265, double(extraW), 20}},
    };
    for (const Case& c : cases) {
        LWindow::LayoutDialogButtonsWithExtra(win.get(), 77, c.x, 0, 400, 300);
        EXPECT_EQ(Frame(kCmdOK), c.ok) << c.x;
        EXPECT_EQ(Frame(kCmdCancel), c.cancel) << c.x;
        EXPECT_EQ(Frame(kCmdHelp), c.help) << c.x;
        EXPECT_EQ(Frame(kControlIdSeparator), c.separator) << c.x;
        EXPECT_EQ(Frame(77), c.extra) << c.x;
    }
}

} // namespace

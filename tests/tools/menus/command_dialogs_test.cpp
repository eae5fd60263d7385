// Select Effect and Customize Context Menu run headless over a recording
// host window, driven by script.

#include "tools/menus/command_dialogs.h"

#include "core/settings/settings_store.h"
#include "platform/ui/alert.h"
#include "platform/ui/outline_view.h"
#include "tests/editor/files/raw_dialog_test_helper.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/controls/list_view.h"
#include "toolkit/window/base/command_routing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Drives two command dialogs without a user: a test registers a script with rawdialogs::Respond,
// then calls the Run function, and the script works the live dialog and presses its buttons. What
// the script sees goes into locals, which are checked after Run returns. The fixture records
// alerts as text and collects the commands that reach the host window, so a dialog's outcome can
// be compared exactly. Row ids run 4000, 4005, 4010 and so on, so an id never equals its row
// index.
std::vector<CommandListRow> Rows(int n)
{
    std::vector<CommandListRow> rows;
    for (int i = 0; i < n; ++i)
        rows.push_back({4000 + 5 * i, "Effect " + std::to_string(i), "Does " + std::to_string(i)});
    return rows;
}

class CommandDialogs : public ToolkitUiWithSettings
{
protected:
    void SetUp() override
    {
        ToolkitUiWithSettings::SetUp();
        // Each alert is answered at once with its first button, so no alert waits for a user.
        // Message, informative text and style are joined with "|" into one string per alert.
        platform::SetAlertPresenter([this](platform::Alert& alert) {
            alerts_.push_back(alert.messageText + "|" + alert.informativeText + "|" +
                              std::to_string(alert.style));
            alert.Respond(platform::kAlertFirstButton);
        });
        host_.Open({100, 100, 1200, 700});
    }
    void TearDown() override
    {
        // The presenter captures this, so it has to be removed before the fixture is destroyed.
        platform::SetAlertPresenter(nullptr);
        host_.DestroyWindow();
        ToolkitUiWithSettings::TearDown();
    }
    // Posted commands that reached the host.
    std::vector<std::string> HostCommands()
    {
        // A posted command reaches the host only when the run loop steps. The bound of 50 steps
        // ends the test even if handlers keep posting.
        for (int i = 0; i < 50 && platform::RunLoop::PendingPosts() > 0; ++i)
            platform::RunLoop::Step(false);
        std::vector<std::string> out;
        // rfind with position 0 matches only at the start of the line, so other log lines are
        // skipped.
        for (const std::string& line : host_.log)
            if (line.rfind("command ", 0) == 0)
                out.push_back(line);
        return out;
    }

    RecordingWindow host_;
    std::vector<std::string> alerts_;
};

TEST(CommandListLayout, ListAndButtonsFollowTheUnits)
{
    // For units 7 x 16: y = round(15.04) = 15, height = 500 - round(19.68) - 45 = 435, width =
    // 1040 - 2 * 14 = 1012. The buttons sit one more gap below the list: 15 + 435 + 15 = 465.
    const struct
    {
        float unitW, unitH;
        CommandListLayout at;
    } cases[] = {
        // x = round(2 w), y = round(0.94 h), height = 500 - round(1.23 h) - 3y.
        {7, 16, {14, 15, 1012, 435, 465}},
        {8, 20, {16, 19, 1008, 418, 456}},
    };
    for (const auto& c : cases) {
        const CommandListLayout at = LayoutCommandList(1040, 500, c.unitW, c.unitH);
        EXPECT_EQ(at.x, c.at.x);
        EXPECT_EQ(at.y, c.at.y);
        EXPECT_EQ(at.width, c.at.width);
        EXPECT_EQ(at.height, c.at.height);
        EXPECT_EQ(at.buttonY, c.at.buttonY);
    }
}

TEST_F(CommandDialogs, SelectEffectStartsAtTheRecentEffectAndPostsTheChosenOne)
{
    const std::vector<CommandListRow> rows = Rows(8);
    // The setting holds a command id (4020), not a row number, so the dialog has to look the row
    // up by its id.
    WriteSettingInt("ContextMenu", "RecentEffect0", rows[4].id); // the fifth effect
    int32_t selected = -1, scrolledTo = -1;
    bool stayedWithoutSelection = false;
    std::string title;
    rawdialogs::Respond<SelectEffectDlg>([&](SelectEffectDlg& d) {
        title = d.view->GetWindow() ? d.view->GetWindow()->Title() : "";
        selected = LListView::GetFirstSelectedRow(d.view.get(), kSelectEffectListId);
        if (LCocoaListViewImpl* list = LListView::Find(d.view.get(), kSelectEffectListId))
            scrolledTo = list->PendingScroll().row;
        // OK with nothing selected must keep the dialog open and leave chosen at 0. Only the
        // second OK, after row 2 is selected, may close it.
        LListView::DeselectAll(d.view.get(), kSelectEffectListId);
        rawdialogs::Press(d, kCmdOK);
        stayedWithoutSelection = d.IsShown() && d.chosen == 0;
        LListView::SelectRow(d.view.get(), kSelectEffectListId, 2);
        rawdialogs::Press(d, kCmdOK);
    });
    EXPECT_TRUE(RunSelectEffectDialog(host_.view.get(), rows));
    EXPECT_EQ(title, "Select Effect");
    EXPECT_EQ(selected, 4);
    EXPECT_EQ(scrolledTo, 4);
    EXPECT_TRUE(stayedWithoutSelection);
    // Two presses of OK still give exactly one command, the id 4010 of row 2.
    EXPECT_EQ(HostCommands(), (std::vector<std::string>{"command " + std::to_string(rows[2].id)}));
}

TEST_F(CommandDialogs, SelectEffectWithoutARecentEffectSelectsTheFirstRow)
{
    // No recent effect is written here, so the selection has to fall back to row 0.
    const std::vector<CommandListRow> rows = Rows(3);
    int32_t selected = -1;
    rawdialogs::Respond<SelectEffectDlg>([&](SelectEffectDlg& d) {
        selected = LListView::GetFirstSelectedRow(d.view.get(), kSelectEffectListId);
        rawdialogs::Press(d, kCmdCancel);
    });
    EXPECT_FALSE(RunSelectEffectDialog(host_.view.get(), rows));
    EXPECT_EQ(selected, 0);
    EXPECT_TRUE(HostCommands().empty());
}

TEST_F(CommandDialogs, AFourthCheckIsRefusedAndOkCopiesTheChecks)
{
    const std::vector<CommandListRow> rows = Rows(5);
    // One entry per row. Two are checked from the start, which leaves room for one more under the
    // limit of three.
    std::vector<uint8_t> checks{1, 0, 1, 0, 0};
    std::vector<bool> shown;
    // The row changes first and the command follows, so the handler finds the new state when it
    // counts the checks.
    auto check = [](CustomizeContextMenuDlg& d, int row, bool on) {
        LListView::SetRowChecked(d.view.get(), kCustomizeMenuListId, row, on);
        d.OnCommand(kCustomizeMenuChecked, 0);
    };
    rawdialogs::Respond<CustomizeContextMenuDlg>([&](CustomizeContextMenuDlg& d) {
        for (int r = 0; r < 5; ++r)
            shown.push_back(LListView::IsRowChecked(d.view.get(), kCustomizeMenuListId, r));
        // The checked rows go from {0, 2} to {0, 1, 2}. Row 3 is then refused, row 0 is cleared,
        // and row 3 fits, which ends at {1, 2, 3}, or 0 1 1 1 0.
        check(d, 1, true); // the third
        check(d, 3, true); // a fourth: refused
        EXPECT_FALSE(LListView::IsRowChecked(d.view.get(), kCustomizeMenuListId, 3));
        check(d, 0, false); // one off, then another on: accepted
        check(d, 3, true);
        EXPECT_TRUE(LListView::IsRowChecked(d.view.get(), kCustomizeMenuListId, 3));
        rawdialogs::Press(d, kCmdOK);
    });
    EXPECT_TRUE(RunCustomizeContextMenuDialog(host_.view.get(), rows, &checks));
    EXPECT_EQ(shown, (std::vector<bool>{true, false, true, false, false}));
    EXPECT_EQ(checks, (std::vector<uint8_t>{0, 1, 1, 1, 0}));
    // Exactly one alert: the refused fourth check raises it, the accepted changes do not.
    ASSERT_EQ(alerts_.size(), 1u);
    EXPECT_EQ(alerts_[0], "Checked Items Limit Exceeded|You are not allowed to add more than 3 items|" +
                              std::to_string(int(platform::kAlertInformational)));
}

TEST_F(CommandDialogs, CancelLeavesTheChecksAsTheyWere)
{
    const std::vector<CommandListRow> rows = Rows(4);
    std::vector<uint8_t> checks{0, 1, 0, 0};
    rawdialogs::Respond<CustomizeContextMenuDlg>([&](CustomizeContextMenuDlg& d) {
        LListView::SetRowChecked(d.view.get(), kCustomizeMenuListId, 0, true);
        LListView::SetRowChecked(d.view.get(), kCustomizeMenuListId, 1, false);
        // One command after two row changes is enough: the working list takes in both, giving 1 0
        // 0 0.
        d.OnCommand(kCustomizeMenuChecked, 0);
        EXPECT_EQ(d.Working(), (std::vector<uint8_t>{1, 0, 0, 0}));
        rawdialogs::Press(d, kCmdCancel);
    });
    EXPECT_FALSE(RunCustomizeContextMenuDialog(host_.view.get(), rows, &checks));
    // The edits lived in the dialog's working list, so Cancel leaves the caller's vector at 0 1 0
    // 0.
    EXPECT_EQ(checks, (std::vector<uint8_t>{0, 1, 0, 0}));
}

} // namespace

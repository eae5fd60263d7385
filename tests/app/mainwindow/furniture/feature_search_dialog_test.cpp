// "Find Effect or Tool" run modally on the headless screen: the first
// search with its count and log entry, Return searching again with the
// dialog open, the help-site link, and a chosen row handed to the window as
// a copy that outlives the next search.

#include "app/mainwindow/furniture/feature_search_dialog.h"

#include "app/mainwindow/furniture/feature_search.h"
#include "core/settings/settings_store.h"
#include "core/text/string_long.h"
#include "core/threads/main_thread_handoff.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/headless/inject.h"
#include "tests/app/shell/shell_sandbox_helper.h"
#include "toolkit/paint/dialogs/view_dialog_modal.h"
#include "toolkit/paint/widgets/control_views.h"
#include "toolkit/paint/widgets/list_view.h"
#include "toolkit/paint/widgets/text_edit.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/window.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace viewmsg;

// Drives the search dialog from inside its own modal loop: a timer set beforehand runs a script
// that types, sends commands and copies what the dialog shows, and the checks follow once the loop
// has ended. The small index built here supplies the entries, and the fixture's owner window
// receives the chosen one. That hand-over is a queued message, so events must be dispatched before
// looking at what arrived.
std::vector<AppSearchItem> Index()
{
    std::vector<AppSearchItem> index;
    index.emplace_back(4003, "Equalizer", "Adjust EQ bands", "Toolbar - Effects", -1);
    index.emplace_back(4003, "Equalizer", "", "Menu - Effects", -1);
    index.emplace_back(4004, "Echo", "Add an echo", "Menu - Effects", -1);
    index.emplace_back(4061, "Reduce Reverb", "", "Menu - Effects", -1);
    // Neither the name nor the path of this entry holds "echo", so only the keyword can make that
    // search find it.
    index.back().keywords = {"remove echo"};
    index.emplace_back(4005, "Delay Echo", "", "Menu - Effects - Delay", -1);
    return index;
}

std::string SearchLog()
{
    LStringLongTemplate<char> value;
    ReadSettingLongString(kSettingsCurrentUser, "Search", "Logs", "", &value);
    return value.Text();
}

// Takes ownership of the entry whose pointer travels in p1, so p1 must be a heap-allocated item or
// 0. Both lists grow together, and the same position in each belongs to one message.
struct Received : LWindowEventHandler
{
    void OnMessage(int32_t id, int64_t p1, int64_t) override
    {
        messages.push_back(id);
        items.emplace_back(reinterpret_cast<AppSearchItem*>(intptr_t(p1)));
    }
    std::vector<int32_t> messages;
    std::vector<std::unique_ptr<AppSearchItem>> items;
};

// Gives "name | path" for each row. A missing list yields the same empty result as a list without
// rows.
std::vector<std::string> RowTexts(LAppSearchDialog& d)
{
    std::vector<std::string> out;
    LViewList* list = d.ResultsList();
    for (LViewListRow* r = list ? list->rows.head : nullptr; r; r = r->next)
        out.push_back(std::string(r->cells[0].text) + " | " + r->cells[1].text);
    return out;
}

void SendText(LView* v, const char* text)
{
    // The message carries the bare pointer, so the text has to stay valid until HandleEvent
    // returns.
    LTypedValue m(kSetLongText, uint64_t(reinterpret_cast<uintptr_t>(text)), 0);
    if (v)
        v->HandleEvent(m);
}

std::string Caption(LView* v)
{
    auto* label = dynamic_cast<LViewLabel*>(v);
    return label ? label->caption : "<none>";
}

class FeatureSearchDialog : public ShellSandbox
{
protected:
    void SetUp() override
    {
        ShellSandbox::SetUp();
        platform::headless::SetScreens({1920, 1080}, 1.0);
        ASSERT_TRUE(LWindow::CreateTopLevelWindow(&owner, 800, 600, platform::kStyleTitled | platform::kStyleClosable,
                                                  false, nullptr));
        RegisterWindowEventHandler(&owner, &received);
    }
    void TearDown() override
    {
        // Unregistering comes before the window is destroyed, so the handler hears nothing of the
        // closing; the events left over are drained while the sandbox still stands.
        UnregisterWindowEventHandler(&owner);
        owner.DestroyWindow();
        DispatchPendingEvents();
        ShellSandbox::TearDown();
    }
    // Runs the dialog with the script inside its modal loop.
    void Run(const char* text, std::function<void()> script)
    {
        // The timer has to be set first, because the next call returns only when the dialog has
        // ended. The script must therefore close the dialog itself.
        platform::RunLoop::AddTimer(10, [script] { script(); });
        RunFeatureSearchDialog(&dialog, &owner, text, false);
    }
    // Declared before the dialog, which keeps a pointer to it: members are destroyed in reverse
    // order, so the index outlives the dialog.
    std::vector<AppSearchItem> index = Index();
    LAppSearchDialog dialog{&index};
    LWindow owner;
    Received received;
};

} // namespace

TEST_F(FeatureSearchDialog, OpensWithTheResultsReturnSearchesAgainAndARowGoesToTheWindowAsACopy)
{
    dialog.targetId = kFeatureSearchResultMessage;
    std::vector<std::string> first, second;
    std::string firstLabel, secondLabel, title;
    bool openAfterReturn = false;
    Run("echo", [&] {
        title = dialog.host ? dialog.host->title : "";
        first = RowTexts(dialog);
        firstLabel = Caption(dialog.ResultsLabel());
        // Return in the keyword field: a new search, the dialog stays.
        SendText(dialog.KeywordField(), "eq");
        dialog.host->OnCommand(kCmdOK, 0);
        // Read inside the script, since the dialog is gone by the time the checks run.
        openAfterReturn = dialog.host && dialog.host->IsAlive();
        second = RowTexts(dialog);
        secondLabel = Caption(dialog.ResultsLabel());
        // With two rows selected the first counts.
        dialog.ResultsList()->rows.At(1)->selected = true;
        // This leaves the second row as the selected one, the Equalizer entry from the menu.
        dialog.ResultsList()->rows.At(0)->selected = false;
        dialog.OnChildCommand(kSearchResultsListId, 0);
    });
    EXPECT_EQ(title, "Search");
    // The entry found by its keyword comes first, although Echo stands before it in the index.
    EXPECT_EQ(first, (std::vector<std::string>{"Reduce Reverb | Menu - Effects", "Echo | Menu - Effects",
                                               "Delay Echo | Menu - Effects - Delay"}));
    EXPECT_EQ(firstLabel, "Search Results (3 item/s):");
    EXPECT_TRUE(openAfterReturn);
    // Both entries share command 4003 and still get a row each; the count does not merge them.
    EXPECT_EQ(second,
              (std::vector<std::string>{"Equalizer | Toolbar - Effects", "Equalizer | Menu - Effects"}));
    EXPECT_EQ(secondLabel, "Search Results (2 item/s):");
    // The two searches of one dialog run are joined by an underscore in the order they were made.
    EXPECT_EQ(SearchLog(), " SearchItems:echo_eq");
    EXPECT_EQ(dialog.endCode, uint32_t(kCmdOK)) << "a chosen row closes the dialog";

    // The window reads the entry after the dialog searched again.
    dialog.searchText = "zzz";
    // Replaces the results while the message is still queued; an entry that merely pointed into
    // them would no longer be readable as the chosen one.
    dialog.results = SearchFeatures(index, "zzz", -1);
    DispatchPendingEvents();
    ASSERT_EQ(received.messages, (std::vector<int32_t>{902}));
    ASSERT_NE(received.items[0], nullptr);
    EXPECT_EQ(received.items[0]->command, 4003);
    // The command is the same for both Equalizer rows, so only the path proves that the second one
    // was sent.
    EXPECT_STREQ(received.items[0]->path, "Menu - Effects");
    EXPECT_TRUE(received.items[0]->keywords.empty());
}

TEST_F(FeatureSearchDialog, NoResultsShowAnEmptyListAndTheLinkSearchesTheHelpSite)
{
    WriteSettingString(kSettingsCurrentUser, "Servers", "HelpSite", "help.example.test");
    // The filler shows whether the script ran at all, as an empty list is the expected outcome.
    std::vector<std::string> rows{"unset"};
    std::string label;
    Run("fade & more", [&] {
        rows = RowTexts(dialog);
        label = Caption(dialog.ResultsLabel());
        dialog.OnChildCommand(kSearchOnlineLinkId, 0);
        // Nothing selected: activating does nothing.
        dialog.OnChildCommand(kSearchResultsListId, 0);
        // The dialog must still be open here, so the activation without a selection cannot have
        // closed it; this command ends the loop.
        dialog.host->OnCommand(kCmdCancel, 0);
    });
    EXPECT_TRUE(rows.empty());
    EXPECT_EQ(label, "Search Results (0 item/s):");
    // The ampersand in the search text must arrive as %26, or it would start a new query parameter
    // and cut the search short.
    EXPECT_EQ(OpenedShellUrls(),
              (std::vector<std::string>{
                  "https://help.example.test/search/index.html?q=Klangor%20help%20fade%20%26%20more"
                  "#fq=Languages:English"}));
    EXPECT_EQ(dialog.endCode, uint32_t(kCmdCancel));
    // Without this a wrongly queued message would go unnoticed and the last check would pass for
    // nothing.
    DispatchPendingEvents();
    EXPECT_TRUE(received.messages.empty());
}

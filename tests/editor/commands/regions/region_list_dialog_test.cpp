// The region list window headless over a host that records its messages:
// rows and their times, the context menu's items and states, the messages
// after selection changes, the menu, renames, activation and closing.

#include "editor/commands/regions/region_list_dialog.h"

#include "editor/commands/regions/region_commands.h"

#include "editor/filewindow/suggestion_overlays.h"
#include "platform/runloop/run_loop.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/controls/list_view.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/frames/document_host.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Turns each message into a text that the tables below can compare: "87:2" for a chosen row,
// "124:8:Bridge 2" for a rename with the region's id and new name, and the bare number for other
// messages.
struct Host : LLayoutWindow, LDocumentHost, LWindowEventHandler
{
    Host() : LDocumentHost(this) {}
    ~Host() override
    {
        if (IsAlive())
            LWindow::DestroyWindow();
    }
    void OnMessage(int32_t id, int64_t p1, int64_t p2) override
    {
        std::string e = std::to_string(id);
        if (id == kEventRegionRowChosen)
            e += ":" + std::to_string(p1);
        // p2 is the address of the new name, copied into the text during the call; a null address
        // is written as "(none)".
        if (id == kEventRenameRegion)
            e += ":" + std::to_string(p1) + ":" + (p2 ? reinterpret_cast<const char*>(p2) : "(none)");
        events.push_back(e);
    }
    std::vector<std::string> events;
};

class RegionListWindow : public ToolkitUiWithSettings
{
protected:
    void SetUp() override
    {
        ToolkitUiWithSettings::SetUp();
        ASSERT_TRUE(LWindow::CreateTopLevelWindow(
            &host_, 1000, 600, platform::kStyleTitled | platform::kStyleResizable, false, nullptr));
        host_.isOpen = true;
        host_.documentArea = {0, 0, 1000, 600};
        RegisterWindowEventHandler(&host_, &host_);
    }
    void TearDown() override
    {
        // The list window has to go before the host it sits in. Only after that is the host
        // unregistered and destroyed.
        Close();
        UnregisterWindowEventHandler(&host_);
        host_.LWindow::DestroyWindow();
        for (int i = 0; i < 20 && platform::RunLoop::PendingPosts() > 0; ++i)
            platform::RunLoop::Step(false);
        ToolkitUiWithSettings::TearDown();
    }

    void AddRegion(uint32_t id, const char* name, int64_t startMs, int64_t endMs)
    {
        // As Add Region makes them: the suggestions' type and value1, a name.
        RegionNode r;
        r.id = id;
        r.name = name;
        // A value1 of -1 does not tell regions from suggestions: regions made here get a row,
        // while the silence in RowsShowNameTimesAndFile has -1 too and gets none.
        r.colourId = int32_t(kAddedRegionColour);
        r.value1 = -1;
        r.fileName = "song.wav";
        r.startMilliseconds = startMs;
        r.endMilliseconds = endMs;
        regions_.push_back(r);
    }
    // Does no harm when nothing is open, so a test can close the list itself and TearDown can call
    // this again. The posts are run before the RegionDlg is deleted, so any that refer to it still
    // find it.
    void Close()
    {
        if (list_ && list_->view)
            host_.CloseMDIChild(list_->view.get());
        for (int i = 0; i < 20 && platform::RunLoop::PendingPosts() > 0; ++i)
            platform::RunLoop::Step(false);
        list_.reset();
    }
    // Builds a new window over regions_ as it stands, so the regions are added first. The messages
    // sent while opening are cleared, and a test then sees only those it causes itself. Call Close
    // before opening a second time.
    RegionDlg& Open()
    {
        list_ = std::make_unique<RegionDlg>(&regions_);
        list_->hostView = host_.view.get();
        list_->neverDocks = true;
        EXPECT_TRUE(list_->CreateFrame(host_.view.get(), 640, 320, "Region List"));
        host_.events.clear();
        return *list_;
    }
    // Chooses the rows without the list's own selection-change command, so
    // a case sends that command itself.
    void Select(std::vector<int32_t> rows)
    {
        // Command 0 keeps the list quiet while its rows change one by one; the last line puts its
        // own command back.
        LListView::SetSelectionChangeCommand(list_.get(), kRegionListId, 0);
        LListView::DeselectAll(list_->view.get(), kRegionListId);
        for (int32_t r : rows)
            LListView::SetRowSelected(list_->view.get(), kRegionListId, r, true);
        LListView::SetSelectionChangeCommand(list_.get(), kRegionListId, kRegionCmdSelectionChanged);
    }
    std::string Cell(int32_t row, int32_t column)
    {
        // Zeroed first, so a cell for which no text is filled in reads as empty.
        char text[260] = {};
        LListView::GetItemTextAt(list_->view.get(), kRegionListId, row, column, text);
        return text;
    }
    // "id title" of every item, a "-" for a separator, "off" after a disabled one.
    std::vector<std::string> Menu()
    {
        std::vector<std::string> out;
        // An entry whose command is 0 is a separator. Titles keep their & marks, so the expected
        // texts carry them as well.
        for (const RegionDlg::MenuEntry& e : list_->BuildMenu())
            out.push_back(e.command ? std::to_string(e.command) + " " + e.title + (e.enabled ? "" : " off")
                                    : "-");
        return out;
    }

    Host host_;
    RegionList regions_;
    std::unique_ptr<RegionDlg> list_;
};

TEST_F(RegionListWindow, RowsShowNameTimesAndFile)
{
    AddRegion(1, "Intro", 0, 25000);
    AddRegion(2, "Verse", 3723456, 3725004); // 1:02:03.456 to 1:02:05.004
    RegionNode silence;
    silence.colourId = kSilenceSuggestionType;
    silence.value1 = -1;
    // This third entry must not become a row, which is why the count below is 2.
    regions_.push_back(silence);
    RegionDlg& list = Open();
    ASSERT_EQ(LListView::GetRowCount(list.view.get(), kRegionListId), 2);
    EXPECT_EQ(Cell(0, 0), "Intro");
    EXPECT_EQ(Cell(0, 1), "0:00:00.00-0:00:25.00");
    EXPECT_EQ(Cell(0, 2), "song.wav");
    // Hundredths after 5 ms are added: .456 shows .46, .004 shows .00.
    EXPECT_EQ(Cell(1, 1), "1:02:03.46-1:02:05.00");
}

TEST_F(RegionListWindow, MenuStatesFollowTheSelectionAndTheRows)
{
    Open();
    // Without regions everything but Help is off, even the items that act on all regions.
    const std::vector<std::string> empty = Menu();
    EXPECT_EQ(empty,
              (std::vector<std::string>{"1002 Play off", "-", "1003 Rename off", "1006 &Save... off",
                                        "1007 Copy To &New off", "1004 Delete off", "1005 Delete All off",
                                        "-", "1042 &Export Region(s) to Folder... off",
                                        "1043 Export All Regions to Folder... off",
                                        "1044 Export Selected Region(s) to New File(s)... off",
                                        "1045 Export All Regions to New File(s)... off", "-",
                                        "1008 Asse&mble... off", "-", "1009 Help"}));
    Close();

    AddRegion(1, "A", 0, 1000);
    AddRegion(2, "B", 1000, 2000);
    AddRegion(3, "C", 2000, 3000);
    Open();
    // A function that does nothing is enough for the menu to offer "Assemble" here.
    list_->assemble = [] {};
    // With two of three rows chosen, Play, Rename and Save are off because they work on exactly
    // one row. Copying, deleting and exporting the selected regions take several.
    Select({0, 2});
    EXPECT_EQ(Menu(),
              (std::vector<std::string>{
                  "1002 Play off", "-", "1003 Rename off", "1006 &Save... off", "1007 Copy To &New",
                  "1004 Delete", "1005 Delete All", "-", "1042 &Export Region(s) to Folder...",
                  "1043 Export All Regions to Folder...", "1044 Export Selected Region(s) to New File(s)...",
                  "1045 Export All Regions to New File(s)...", "-", "1008 Asse&mble...", "-", "1009 Help"}));
    Select({1});
    const std::vector<std::string> one = Menu();
    EXPECT_EQ(one[0], "1002 Play");
    EXPECT_EQ(one[2], "1003 Rename");
    EXPECT_EQ(one[3], "1006 &Save...");
    // Without its dialog the assembly is never offered.
    list_->assemble = nullptr;
    // Position 13 counts the separators: three of them and ten commands come before "Assemble".
    EXPECT_EQ(Menu()[13], "1008 Asse&mble... off");
}

TEST_F(RegionListWindow, MessagesAfterSelectionMenuRenameAndWindowChanges)
{
    AddRegion(7, "A", 0, 1000);
    AddRegion(8, "B", 1000, 2000);
    AddRegion(9, "C", 2000, 3000);
    RegionDlg& list = Open();
    // Each case is an action with the messages it must cause, in order. All cases share one
    // window, so the selection, the size and the menu's answer left by one case are still there in
    // the next.
    const struct
    {
        const char* what;
        std::function<void()> act;
        std::vector<std::string> events;
        bool withoutSelection = false; // the refill's own selection messages left out
    } cases[] = {
        {"one row", [&] { Select({2}), list.OnCommand(kRegionCmdSelectionChanged, 0); }, {"87:2", "93"}},
        {"two rows",
         [&] {
             // Select is silent, so the events come from the command sent by hand. Two rows give
             // only 93, where the single row of the case before also gave 87 with its number.
             Select({0, 2}), list.OnCommand(kRegionCmdSelectionChanged, 0);
         },
         {"93"}},
        {"none", [&] { Select({}), list.OnCommand(kRegionCmdSelectionChanged, 0); }, {"93"}},
        {"menu, then its choice",
         [&] {
             // This takes the place of the menu on screen and returns the command chosen. The 86
             // goes out ahead of that command; in the next case the menu returns 0 for no choice
             // and 86 goes out alone.
             list.runMenu = [](const std::vector<RegionDlg::MenuEntry>&) { return int32_t(kRegionCmdStop); };
             list.OnCommand(kRegionCmdRightClick, 0);
         },
         {"86", "96"}},
        {"menu dismissed",
         [&] {
             list.runMenu = [](const std::vector<RegionDlg::MenuEntry>&) { return int32_t(0); };
             list.OnCommand(kRegionCmdRightClick, 0);
         },
         {"86"}},
        {"rename trimmed",
         [&] {
             // Row 1 holds the region with id 8. The rename message carries that id and not the
             // row, and the blanks around the name are cut off first. The next case trims to
             // nothing, so no 124 is sent.
             Select({1});
             list.OnRenameDone("  Bridge 2  ");
             // The rows are refilled with the renamed row chosen again.
             EXPECT_EQ(LListView::GetFirstSelectedRow(list.view.get(), kRegionListId), 1);
         },
         {"124:8:Bridge 2"},
         true},
        {"rename to blanks", [&] { Select({1}), list.OnRenameDone("   "); }, {}, true},
        {"state refresh", [&] { list.RefreshState(); }, {"93"}},
        {"activated", [&] { list.OnActivate(); }, {"80"}},
        {"deactivated", [&] { list.OnDeactivate(); }, {"81"}},
        {"closed", [&] { list.RequestClose(); }, {"84"}},
        {"1011", [&] { list.OnCommand(kRegionCmdStop, 0); }, {"96"}},
        {"play by double click", [&] { Select({0}), list.OnCommand(kRegionCmdDoubleClick, 0); }, {"95"}},
        {"resized", [&] { list.OnSize(500, 300); }, {"226"}},
        {"same size again", [&] { list.OnSize(500, 300); }, {}},
    };
    // The order of the cases matters. "closed" only sends 84 and leaves the window in place, so
    // the cases after it can still use it, and the second resize is silent because the first one
    // already set 500 by 300.
    for (const auto& c : cases) {
        host_.events.clear();
        c.act();
        std::vector<std::string> events;
        // Refilling the rows after a rename chooses the row again, which can send 87 and 93. The
        // cases marked withoutSelection drop just these two and compare what is left.
        for (const std::string& e : host_.events)
            if (!c.withoutSelection || (e != "93" && e.rfind("87:", 0) != 0))
                events.push_back(e);
        EXPECT_EQ(events, c.events) << c.what;
    }
    int assembled = 0;
    list.assemble = [&assembled] { ++assembled; };
    list.OnCommand(kRegionCmdAssemble, 0);
    // The command runs the function stored in assemble, and one command runs it once.
    EXPECT_EQ(assembled, 1);
}

} // namespace

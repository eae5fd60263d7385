// The Batch Join windows run headless over a host window: the Add menu's
// shapes, the row operations (insert, duplicate, move, drag, remove), what
// goes back at Join, the settings dialog's Apply, Play through the loader
// into the preview dialog, and the two-list dialog. Files are sox-made;
// menus, panels and alerts are answered by script.

#include "batch/join_dialog.h"
#include "batch/join_window.h"

#include "audio/storage/cache_ids.h"
#include "core/settings/settings_store.h"
#include "core/text/string_long.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/alert.h"
#include "platform/ui/file_panel.h"
#include "platform/ui/headless/inject.h"
#include "platform/ui/menu.h"
#include "tests/editor/commands/sox_sound_fixture.h"
#include "tests/editor/files/raw_dialog_test_helper.h"
#include "toolkit/controls/combo_box.h"
#include "toolkit/controls/number_input.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/dialogs/dialog.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

// A menu as text: "title|command" per item, "-" for separators, submenus
// as "title>" followed by their items indented by two blanks; disabled
// items end in " (off)".
void Describe(const platform::Menu& menu, const std::string& indent, std::vector<std::string>* out)
{
    for (int i = 0; i < menu.ItemCount(); ++i) {
        const platform::MenuItem* item = menu.ItemAt(i);
        if (item->IsSeparator()) {
            out->push_back(indent + "-");
        } else if (item->Submenu()) {
            out->push_back(indent + item->Title() + ">");
            Describe(*item->Submenu(), indent + "  ", out);
        } else {
            out->push_back(indent + item->Title() + "|" + std::to_string(item->Tag()) +
                           (item->IsEnabled() ? "" : " (off)"));
        }
    }
}

std::vector<std::string> Describe(const platform::Menu& menu)
{
    std::vector<std::string> out;
    Describe(menu, "", &out);
    return out;
}

BatchJoinItem Item(const std::string& name, uint32_t kind)
{
    BatchJoinItem item;
    item.name = name;
    item.kind = kind;
    item.id = NextBatchJoinItemId();
    return item;
}

// Runs the script once the dialog of type T over these parameters shows: a
// dialog of an earlier run may still be listed.
template <class T> void RespondFor(BatchJoinParameters* parameters, std::function<void(T&)> script)
{
    xtest::PostUntil([parameters, script] {
        for (platform::Window* native : platform::Application::Shared().Windows()) {
            auto* d = native && native->ContentView()
                          ? dynamic_cast<T*>(GetBoundWindow(native->ContentView()))
                          : nullptr;
            if (d && d->Parameters() == parameters && d->IsShown()) {
                script(*d);
                return true;
            }
        }
        return false;
    });
}

class JoinWindows : public SoxSoundFixture
{
protected:
    void SetUp() override
    {
        SoxSoundFixture::SetUp();
        // Posts an earlier test left behind are not this test's; nor is its
        // last key press, which a menu choice would otherwise take for the
        // key that chose it.
        while (platform::RunLoop::PendingPosts() > 0)
            platform::RunLoop::Step(false);
        platform::headless::KeyUp(53);
        ResetBatchJoinItemCounter();
        platform::headless::SetScreens({1920, 1080}, 1.0);
        platform::SetAlertPresenter([this](platform::Alert& alert) {
            alerts_.push_back(alert.messageText + "|" + alert.informativeText);
            alert.Respond(platform::kAlertFirstButton);
        });
        platform::SetFilePanelPresenter([this](platform::FilePanel& panel) {
            panels_.push_back(panel.title);
            if (panelPaths_.empty()) {
                panel.Cancel();
                return;
            }
            std::vector<std::string> paths = panelPaths_.front();
            panelPaths_.pop_front();
            panel.Confirm(paths);
        });
        ASSERT_TRUE(LWindow::CreateTopLevelWindow(&host_, 1200, 800, platform::kStyleTitled, false, nullptr));
        host_.isOpen = true;
    }
    void TearDown() override
    {
        platform::SetMenuPopupPresenter(nullptr);
        platform::SetFilePanelPresenter(nullptr);
        platform::SetAlertPresenter(nullptr);
        if (host_.IsAlive())
            host_.DestroyWindow();
        while (platform::RunLoop::PendingPosts() > 0)
            platform::RunLoop::Step(false);
        SoxSoundFixture::TearDown();
    }

    std::string Wav(const char* name, const char* seconds = "1")
    {
        const std::string path = root_ + "/" + name;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        const std::string command =
            "sox -V1 -n -r 8000 -c 1 -b 16 '" + path + "' synth " + seconds + " sine 300 2>/dev/null";
        EXPECT_EQ(system(command.c_str()), 0) << command;
        return path;
    }
    static std::string Setting(const char* section, const char* name)
    {
        char text[kSettingTextSize];
        ReadSettingString(kSettingsCurrentUser, section, name, "", text);
        return text;
    }
    static std::vector<std::string> Rows(BatchJoinWindow& w)
    {
        std::vector<std::string> rows;
        for (int32_t r = 0; r < w.RowCount(); ++r)
            rows.push_back(w.RowItem(r).name + (w.IsRowChecked(r) ? "" : " (unchecked)"));
        return rows;
    }
    static std::vector<std::string> Names(const std::list<BatchJoinItem>& items)
    {
        std::vector<std::string> names;
        for (const BatchJoinItem& item : items)
            names.push_back(item.name);
        return names;
    }
    // Runs the join window over the parameters, script inside it; ends it
    // with the script's own button press. True when it ended with Join.
    bool RunWindow(BatchJoinParameters* parameters, std::function<void(BatchJoinWindow&)> script)
    {
        bool ran = false;
        // This run's window: one of an earlier run may still be listed.
        xtest::PostUntil([&] {
            for (platform::Window* native : platform::Application::Shared().Windows()) {
                auto* w = native && native->ContentView()
                              ? dynamic_cast<BatchJoinWindow*>(GetBoundWindow(native->ContentView()))
                              : nullptr;
                if (!w || w->Parameters() != parameters || !w->IsShown())
                    continue;
                // The pieces move into the rows once the window is ready.
                xtest::Await([&] { return parameters->items.empty(); }, 3000);
                xtest::RunFor(20);
                script(*w);
                ran = true;
                return true;
            }
            return false;
        });
        const bool ok = RunBatchJoinWindow(host_.view.get(), parameters);
        EXPECT_TRUE(ran);
        return ok;
    }
    static void Select(BatchJoinWindow& w, std::vector<int32_t> rows)
    {
        LListView::DeselectAll(w.view.get(), kJoinWindowListId);
        for (int32_t r : rows)
            LListView::SetRowSelected(w.view.get(), kJoinWindowListId, r, true);
    }

    LLayoutWindow host_;
    std::vector<std::string> alerts_;
    std::vector<std::string> panels_;
    std::deque<std::vector<std::string>> panelPaths_;
};

TEST(JoinWindowTables, DropTargetsAndTheKeysOnCtrl)
{
    const struct
    {
        int32_t r, count, target;
    } drops[] = {{-1, 3, 0}, {0, 3, 0}, {1, 3, 1}, {2, 3, 2}, {3, 3, 2}, {99, 3, 2}};
    for (const auto& d : drops)
        EXPECT_EQ(JoinDropTarget(d.r, d.count), d.target) << d.r;

    size_t count = 0;
    const LKeyToCommandMap* keys = BatchJoinWindowKeys(&count);
    ASSERT_EQ(count, 7u);
    const struct
    {
        uint32_t code;
        int32_t command;
    } expected[] = {
        {'U' | kLKeyCommand, kJoinMoveUp},
        {'L' | kLKeyCommand, kJoinMoveDown},
        {117u << 24, kJoinRemove},
        {'A' | kLKeyCommand, kJoinSelectAll},
        {' ', kJoinPlay},
        {'D' | kLKeyCommand, kJoinDuplicate},
        {'O' | kLKeyCommand, kJoinBrowseFiles},
    };
    for (size_t i = 0; i < count; ++i) {
        EXPECT_EQ(keys[i].key.code, expected[i].code) << i;
        EXPECT_EQ(keys[i].command, expected[i].command) << i;
    }
}

TEST_F(JoinWindows, AddMenuListsFiveDirectlyAndGroupsSixOrMore)
{
    struct Case
    {
        const char* what;
        std::vector<std::pair<const char*, uint32_t>> offered;
        std::vector<std::string> menu;
    };
    const Case cases[] = {
        {"five: one item each",
         {{"/a/one.wav", kJoinItemSavedFile},
          {"Region 1", kJoinItemRegion},
          {"/a/two.wav*", kJoinItemModifiedFile},
          {"/a/three.wav", kJoinItemDiskFile},
          {"Region 2", kJoinItemRegion}},
         {"Browse Files...|3007", "-", "/a/one.wav|3100", "Region 1|3101", "/a/two.wav*|3102",
          "/a/three.wav|3103", "Region 2|3104", "-", "Duplicate|3010", "Add Folder...|3013"}},
        {"six: grouped, a saved file in both file groups, one region without Add All",
         {{"/a/one.wav", kJoinItemSavedFile},
          {"/a/two.wav*", kJoinItemModifiedFile},
          {"/a/three.wav", kJoinItemDiskFile},
          {"/a/four.wav", kJoinItemDiskFile},
          {"/a/five.wav*", kJoinItemModifiedFile},
          {"Region 1", kJoinItemRegion}},
         {"Browse Files...|3007", "-", "Recent Files>", "  /a/one.wav|3100", "  /a/three.wav|3102",
          "  /a/four.wav|3103", "  -", "  Add All Recent Files|3012", "Opened Files>", "  /a/one.wav|3100",
          "  /a/two.wav*|3101", "  /a/five.wav*|3104", "  -", "  Add All Opened Files|3008", "Regions>",
          "  Region 1|3105", "-", "Duplicate|3010", "Add Folder...|3013"}},
        {"six regions: only the region group",
         {{"R1", kJoinItemRegion},
          {"R2", kJoinItemRegion},
          {"R3", kJoinItemRegion},
          {"R4", kJoinItemRegion},
          {"R5", kJoinItemRegion},
          {"R6", kJoinItemRegion}},
         {"Browse Files...|3007", "-", "Regions>", "  R1|3100", "  R2|3101", "  R3|3102", "  R4|3103",
          "  R5|3104", "  R6|3105", "  -", "  Add All Regions|3009", "-", "Duplicate|3010",
          "Add Folder...|3013"}},
    };
    for (const Case& c : cases) {
        ResetBatchJoinItemCounter();
        BatchJoinParameters parameters;
        for (const auto& [name, kind] : c.offered)
            parameters.items.push_back(Item(name, kind));
        std::vector<std::string> shown, asSubmenu;
        RunWindow(&parameters, [&](BatchJoinWindow& w) {
            platform::Ref<platform::Menu> menu = platform::MakeRef<platform::Menu>();
            w.BuildAddMenu(menu.get(), false);
            shown = Describe(*menu);
            platform::Ref<platform::Menu> sub = platform::MakeRef<platform::Menu>();
            w.BuildAddMenu(sub.get(), true);
            asSubmenu = Describe(*sub);
            rawdialogs::Press(w, kCmdCancel);
        });
        EXPECT_EQ(shown, c.menu) << c.what;
        // In the row menu the Add menu has no Duplicate.
        std::vector<std::string> expected = c.menu;
        expected.erase(std::find(expected.begin(), expected.end(), "Duplicate|3010"));
        EXPECT_EQ(asSubmenu, expected) << c.what;
    }
}

TEST_F(JoinWindows, AddMenuButtonPopsTheMenuAndItsItemsInsertAfterTheCurrentRow)
{
    BatchJoinParameters parameters;
    parameters.items = {Item("/a/one.wav", kJoinItemSavedFile), Item("Region 1", kJoinItemRegion),
                        Item("/a/ONE.WAV", kJoinItemDiskFile)};
    std::vector<std::string> popped, afterItem, offeredAfter, afterMissing;
    platform::SetMenuPopupPresenter([&](platform::Menu& menu, platform::Window*, platform::Point) -> platform::MenuItem* {
        popped = Describe(menu);
        for (int i = 0; i < menu.ItemCount(); ++i)
            if (menu.ItemAt(i)->Tag() == kJoinAddItemBase + 2)
                return menu.ItemAt(i);
        return nullptr;
    });
    RunWindow(&parameters, [&](BatchJoinWindow& w) {
        w.currentRow = 0;
        rawdialogs::Press(w, kJoinWindowAddId);
        afterItem = Rows(w);
        offeredAfter = Names(w.Available());
        // An id no longer offered does nothing.
        w.OnCommand(kJoinAddItemBase + 77, 0);
        afterMissing = Rows(w);
        rawdialogs::Press(w, kCmdCancel);
    });
    ASSERT_FALSE(popped.empty());
    EXPECT_EQ(popped[0], "Browse Files...|3007");
    EXPECT_EQ(afterItem, (std::vector<std::string>{"/a/one.wav", "/a/ONE.WAV", "Region 1", "/a/ONE.WAV"}));
    // The first offered piece of the same name (any case) goes to the head:
    // here the saved file, already first, so nothing moves.
    EXPECT_EQ(offeredAfter, (std::vector<std::string>{"/a/one.wav", "Region 1", "/a/ONE.WAV"}));
    EXPECT_EQ(afterMissing, afterItem);
}

TEST_F(JoinWindows, AddAllInsertsTheirKindsInOrderAtTheInsertionPoint)
{
    BatchJoinParameters parameters;
    parameters.items = {Item("/a/saved.wav", kJoinItemSavedFile),
                        Item("/a/changed.wav*", kJoinItemModifiedFile), Item("Region 1", kJoinItemRegion),
                        Item("/a/disk.wav", kJoinItemDiskFile), Item("Region 2", kJoinItemRegion)};
    std::vector<std::string> opened, regions, recent;
    RunWindow(&parameters, [&](BatchJoinWindow& w) {
        // Only the saved open files: not the unsaved one.
        w.currentRow = -1;
        w.OnCommand(kJoinAddAllOpened, 0);
        opened = Rows(w);
        w.currentRow = 0;
        w.OnCommand(kJoinAddAllRegions, 0);
        regions = Rows(w);
        w.currentRow = -1;
        w.OnCommand(kJoinAddAllRecent, 0);
        recent = Rows(w);
        rawdialogs::Press(w, kCmdCancel);
    });
    const std::vector<std::string> start{"/a/saved.wav", "/a/changed.wav*", "Region 1", "/a/disk.wav",
                                         "Region 2"};
    std::vector<std::string> expected = start;
    expected.push_back("/a/saved.wav");
    EXPECT_EQ(opened, expected);
    expected.insert(expected.begin() + 1, {"Region 1", "Region 2"});
    EXPECT_EQ(regions, expected);
    expected.push_back("/a/saved.wav");
    expected.push_back("/a/disk.wav");
    EXPECT_EQ(recent, expected);
}

TEST_F(JoinWindows, DuplicateMoveAndDragChangeOnlyTheRowsTheySay)
{
    struct Case
    {
        const char* what;
        std::function<void(BatchJoinWindow&)> act;
        std::vector<std::string> rows;
    };
    const Case cases[] = {
        {"duplicate, nothing selected: the list once more",
         [](BatchJoinWindow& w) {
             Select(w, {});
             w.OnCommand(kJoinDuplicate, 0);
         },
         {"a", "b (unchecked)", "c", "a", "b (unchecked)", "c"}},
        {"duplicate one row: the copy takes its place",
         [](BatchJoinWindow& w) {
             Select(w, {1});
             w.OnCommand(kJoinDuplicate, 0);
         },
         {"a", "b (unchecked)", "b (unchecked)", "c"}},
        {"duplicate two rows: copies at the end",
         [](BatchJoinWindow& w) {
             Select(w, {0, 2});
             w.OnCommand(kJoinDuplicate, 0);
         },
         {"a", "b (unchecked)", "c", "a", "c"}},
        {"move up the first row: nothing",
         [](BatchJoinWindow& w) {
             w.currentRow = -1;
             Select(w, {0});
             w.OnCommand(kJoinMoveUp, 0);
         },
         {"a", "b (unchecked)", "c"}},
        {"move down the last row: nothing",
         [](BatchJoinWindow& w) {
             w.currentRow = -1;
             Select(w, {2});
             w.OnCommand(kJoinMoveDown, 0);
         },
         {"a", "b (unchecked)", "c"}},
        {"move up the middle row, check state along",
         [](BatchJoinWindow& w) {
             w.currentRow = -1;
             Select(w, {1});
             w.OnCommand(kJoinMoveUp, 0);
         },
         {"b (unchecked)", "a", "c"}},
        {"move down the first row",
         [](BatchJoinWindow& w) {
             w.currentRow = -1;
             Select(w, {0});
             w.OnCommand(kJoinMoveDown, 0);
         },
         {"b (unchecked)", "a", "c"}},
        {"drag the first row below the last",
         [](BatchJoinWindow& w) {
             Select(w, {0, 1});
             w.BeginRowDrag();
             w.DragOverRow(2);
             w.DropRowAt(7);
         },
         {"b (unchecked)", "c", "a"}},
        {"drag the last row above the first; only one row moves",
         [](BatchJoinWindow& w) {
             Select(w, {2, 1});
             w.BeginRowDrag();
             w.DropRowAt(-1);
         },
         {"b (unchecked)", "a", "c"}},
        {"drag onto itself",
         [](BatchJoinWindow& w) {
             Select(w, {1});
             w.BeginRowDrag();
             w.DropRowAt(1);
         },
         {"a", "b (unchecked)", "c"}},
        {"remove the selected rows",
         [](BatchJoinWindow& w) {
             Select(w, {0, 2});
             w.OnCommand(kJoinRemove, 0);
         },
         {"b (unchecked)"}},
        {"a row's remove button",
         [](BatchJoinWindow& w) {
             w.OnHover(2, kJoinHoverRemove, nullptr);
             w.OnCommand(kJoinListClick, 0);
         },
         {"a", "b (unchecked)"}},
        {"Ctrl+D through the window's keys",
         [](BatchJoinWindow& w) {
             Select(w, {2});
             size_t count = 0;
             const LKeyToCommandMap* keys = BatchJoinWindowKeys(&count);
             EXPECT_TRUE(LWindow::TranslateKey(&w, LKey::Raw('D' | kLKeyCommand), keys, count));
         },
         {"a", "b (unchecked)", "c", "c"}},
    };
    for (const Case& c : cases) {
        BatchJoinParameters parameters;
        parameters.items = {Item("a", kJoinItemDiskFile), Item("b", kJoinItemDiskFile),
                            Item("c", kJoinItemDiskFile)};
        std::vector<std::string> rows;
        RunWindow(&parameters, [&](BatchJoinWindow& w) {
            LListView::SetRowChecked(w.view.get(), kJoinWindowListId, 1, false);
            c.act(w);
            rows = Rows(w);
            rawdialogs::Press(w, kCmdCancel);
        });
        EXPECT_EQ(rows, c.rows) << c.what;
    }
}

TEST_F(JoinWindows, RowMenuAndHoverTips)
{
    BatchJoinParameters parameters;
    parameters.items = {Item("/music/a long name.wav", kJoinItemDiskFile), Item("Region 1", kJoinItemRegion)};
    std::vector<std::string> withSelection, withoutSelection;
    std::vector<std::string> tips;
    int32_t rowAfterLeaving = 0, partAfterLeaving = 0;
    RunWindow(&parameters, [&](BatchJoinWindow& w) {
        Select(w, {1});
        platform::Ref<platform::Menu> menu = platform::MakeRef<platform::Menu>();
        w.BuildRowMenu(menu.get());
        withSelection = Describe(*menu);
        Select(w, {});
        platform::Ref<platform::Menu> bare = platform::MakeRef<platform::Menu>();
        w.BuildRowMenu(bare.get());
        withoutSelection = Describe(*bare);
        const LPoint at{40, 60};
        // The name shows only when the pointer rests; the buttons' tips
        // when it enters them.
        for (int32_t part :
             std::initializer_list<int32_t>{kJoinHoverName, kJoinHoverName, kJoinHoverMore, kJoinHoverMore,
                                            kJoinHoverPlay, kJoinHoverRemove, 7}) {
            w.OnHover(0, part, &at);
            tips.push_back(w.tipText);
        }
        w.OnHoverLeft();
        rowAfterLeaving = w.currentRow;
        partAfterLeaving = w.hoverPart;
        rawdialogs::Press(w, kCmdCancel);
    });
    const std::vector<std::string> addMenu = {
        "Add...>", "  Browse Files...|3007", "  -", "  /music/a long name.wav|3100", "  Region 1|3101",
        "  -",     "  Add Folder...|3013"};
    std::vector<std::string> expected = {"Move Up|3003", "Move Down|3004", "Remove|3005",
                                         "Play|3011",    "Duplicate|3010", "-"};
    expected.insert(expected.end(), addMenu.begin(), addMenu.end());
    EXPECT_EQ(withSelection, expected);
    for (size_t i = 0; i < 4; ++i)
        expected[i] += " (off)";
    EXPECT_EQ(withoutSelection, expected);
    EXPECT_EQ(tips, (std::vector<std::string>{"", "/music/a long name.wav", "More Options", "More Options",
                                              "Play", "Remove", ""}));
    EXPECT_EQ(rowAfterLeaving, -1);
    EXPECT_EQ(partAfterLeaving, kJoinHoverNone);
}

TEST_F(JoinWindows, JoinHandsBackTheCheckedRowsAndStoresTheSilence)
{
    WriteSettingString(kSettingsCurrentUser, "Settings", "BatchJoinSilence", "1");
    WriteSettingString(kSettingsCurrentUser, "Settings", "BatchJoinSilenceTime", "300");
    BatchJoinParameters parameters;
    parameters.items = {Item("a", kJoinItemDiskFile), Item("b", kJoinItemDiskFile),
                        Item("c", kJoinItemDiskFile)};
    const uint64_t idOfC = parameters.items.back().id;
    int shownSilence = 0;
    int typed = 0, clamped = 0;
    bool joinEnabled = false;
    const bool ok = RunWindow(&parameters, [&](BatchJoinWindow& w) {
        shownSilence = LInputUpDown::GetValue(w.view.get(), kJoinWindowSilenceId);
        LListView::SetRowChecked(w.view.get(), kJoinWindowListId, 1, false);
        // Typed: the field holds the text, the command follows the edit.
        auto* input =
            dynamic_cast<LCocoaInputUpDownImpl*>(LControl::Find(w.view.get(), kJoinWindowSilenceId));
        ASSERT_NE(input, nullptr);
        input->textField->SetStringValue("100001");
        typed = LInputUpDown::GetRawValue(w.view.get(), kJoinWindowSilenceId);
        w.OnCommand(kJoinWindowSilenceId, 0);
        clamped = LInputUpDown::GetRawValue(w.view.get(), kJoinWindowSilenceId);
        Select(w, {2});
        w.OnCommand(kJoinMoveUp, 0);
        joinEnabled = LControl::Find(w.view.get(), kCmdOK)->IsEnabled();
        rawdialogs::Press(w, kCmdOK);
    });
    EXPECT_TRUE(ok);
    EXPECT_EQ(shownSilence, 300);
    EXPECT_EQ(typed, 100001);
    EXPECT_EQ(clamped, 100000);
    EXPECT_TRUE(joinEnabled);
    EXPECT_EQ(Names(parameters.items), (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(parameters.items.back().id, idOfC) << "copies keep the id";
    EXPECT_TRUE(parameters.insertSilence);
    EXPECT_EQ(parameters.silenceMs, 100000);
    EXPECT_EQ(Setting("Settings", "BatchJoinSilence"), "1");
    EXPECT_EQ(Setting("Settings", "BatchJoinSilenceTime"), "100000");
}

TEST_F(JoinWindows, EmptyStartOpensThePanelAndCancelLeavesJoinDisabled)
{
    BatchJoinParameters parameters;
    bool joinEnabled = true;
    int rows = -1;
    RunWindow(&parameters, [&](BatchJoinWindow& w) {
        xtest::RunFor(100);
        joinEnabled = LControl::Find(w.view.get(), kCmdOK)->IsEnabled();
        rows = w.RowCount();
        rawdialogs::Press(w, kCmdCancel);
    });
    EXPECT_EQ(panels_, (std::vector<std::string>{"Select Audio Files"}));
    EXPECT_EQ(rows, 0);
    EXPECT_FALSE(joinEnabled);
    EXPECT_TRUE(parameters.items.empty());
}

TEST_F(JoinWindows, BrowsedAndFolderFilesPassTheAudioFilterAndAreRemembered)
{
    const std::string one = Wav("in/one.wav"), two = Wav("in/sub/two.WAV");
    Wav("in/.hidden.wav");
    Wav("in/__MACOSX/three.wav");
    std::ofstream(root_ + "/in/notes.txt") << "x";
    // A link back up the tree: each folder is walked once.
    ASSERT_EQ(symlink((root_ + "/in").c_str(), (root_ + "/in/sub/back").c_str()), 0);
    panelPaths_ = {{one, root_ + "/in/notes.txt"}, {one}};
    BatchJoinParameters parameters;
    parameters.items = {Item("/x/open.wav", kJoinItemSavedFile)};
    std::vector<std::string> afterBrowse, offeredAfterBrowse, afterSecond, offeredAfterSecond, afterFolder,
        offeredAfterFolder;
    RunWindow(&parameters, [&](BatchJoinWindow& w) {
        w.currentRow = -1;
        w.OnCommand(kJoinBrowseFiles, 0);
        afterBrowse = Rows(w);
        offeredAfterBrowse = Names(w.Available());
        // Browsing the same file again: a new row, the offered entry only moves.
        w.OnCommand(kJoinBrowseFiles, 0);
        afterSecond = Rows(w);
        offeredAfterSecond = Names(w.Available());
        w.AddFolder(root_ + "/in");
        afterFolder = Rows(w);
        offeredAfterFolder = Names(w.Available());
        rawdialogs::Press(w, kCmdCancel);
    });
    EXPECT_EQ(afterBrowse, (std::vector<std::string>{"/x/open.wav", one}));
    EXPECT_EQ(offeredAfterBrowse, (std::vector<std::string>{one, "/x/open.wav"}));
    EXPECT_EQ(afterSecond, (std::vector<std::string>{"/x/open.wav", one, one}));
    EXPECT_EQ(offeredAfterSecond, offeredAfterBrowse);
    ASSERT_EQ(afterFolder.size(), 5u);
    std::vector<std::string> fromFolder(afterFolder.begin() + 3, afterFolder.end());
    std::sort(fromFolder.begin(), fromFolder.end());
    EXPECT_EQ(fromFolder, (std::vector<std::string>{one, two}));
    EXPECT_EQ(offeredAfterFolder, offeredAfterSecond) << "a folder's files are not remembered";
    EXPECT_EQ(Setting("Settings", "OpenFileDir"), root_ + "/in");
}

TEST_F(JoinWindows, PlayLoadsIntoThePreviewOrSaysTheFileFailed)
{
    // The player on the null output device.
    setenv("KLANGOR_AUDIO", "null", 1);
    const std::string tone = Wav("tone.wav", "0.5");
    BatchJoinParameters parameters;
    parameters.items = {Item(tone, kJoinItemDiskFile), Item(root_ + "/gone.wav", kJoinItemDiskFile)};
    std::string previewTitle;
    bool previewPlaying = false;
    RunWindow(&parameters, [&](BatchJoinWindow& w) {
        rawdialogs::Respond<BatchJoinPreviewDialog>([&](BatchJoinPreviewDialog& p) {
            previewTitle = p.title ? p.title : "";
            // The preview starts by itself once the dialog is ready.
            previewPlaying = p.player && xtest::Await([&] { return p.player->IsPlaying(); }, 5000);
            rawdialogs::Press(p, kCmdCancel);
        });
        w.OnHover(0, kJoinHoverPlay, nullptr);
        w.OnCommand(kJoinListClick, 0);
        w.currentRow = -1;
        Select(w, {1});
        w.OnCommand(kJoinPlay, 0);
        rawdialogs::Press(w, kCmdCancel);
    });
    EXPECT_EQ(previewTitle, tone);
    EXPECT_TRUE(previewPlaying);
    EXPECT_EQ(alerts_, (std::vector<std::string>{"Klangor|Failed to open the selected audio file."}));
    unsetenv("KLANGOR_AUDIO");
}

TEST_F(JoinWindows, SettingsApplyWritesTheFormatAtOnce)
{
    struct Case
    {
        const char* what;
        const char* rateText; // null: leave "Auto" selected
        int channelsIndex;
        bool normalize;
        bool applied;
        const char* autoRate;
        const char* rate;
        const char* autoChannels;
        const char* channels;
    };
    const Case cases[] = {
        {"a listed rate", "22050 Hz", 2, true, true, "0", "22050", "0", "2"},
        {"typed digits", "12345", 4, false, true, "0", "12345", "0", "8"},
        {"5.1", "96000 Hz", 3, false, true, "0", "96000", "0", "6"},
        {"both Auto keeps the stored numbers", nullptr, 0, false, true, "1", "11", "1", "3"},
        {"no digits is refused", "fast", 1, false, false, "", "11", "", "3"},
        {"a negative rate is refused", "-44100", 1, false, false, "", "11", "", "3"},
    };
    for (const Case& c : cases) {
        for (const char* name : {"AutoSampleRate", "AutoChannels", "Normalize"})
            WriteSettingString(kSettingsCurrentUser, "BatchJoin", name, "");
        WriteSettingString(kSettingsCurrentUser, "BatchJoin", "SampleRate", "11");
        WriteSettingString(kSettingsCurrentUser, "BatchJoin", "Channels", "3");
        alerts_.clear();
        BatchJoinParameters parameters;
        ReadBatchJoinSettings(&parameters);
        bool ok = false;
        RespondFor<BatchJoinSettingsDialog>(&parameters, [&](BatchJoinSettingsDialog& d) {
            if (c.rateText)
                LComboBox::SetText(&d, kJoinSettingsRateId, c.rateText);
            LPullDownList::SetSelectedIndex(d.view.get(), kJoinSettingsChannelsId, c.channelsIndex);
            LButton::SetState(d.view.get(), kJoinSettingsNormalizeId, c.normalize ? 1 : 0);
            rawdialogs::Press(d, kCmdOK);
            if (!c.applied)
                rawdialogs::Press(d, kCmdCancel);
        });
        ok = RunBatchJoinSettingsDialog(host_.view.get(), &parameters);
        EXPECT_EQ(ok, c.applied) << c.what;
        EXPECT_EQ(Setting("BatchJoin", "AutoSampleRate"), c.autoRate) << c.what;
        EXPECT_EQ(Setting("BatchJoin", "SampleRate"), c.rate) << c.what;
        EXPECT_EQ(Setting("BatchJoin", "AutoChannels"), c.autoChannels) << c.what;
        EXPECT_EQ(Setting("BatchJoin", "Channels"), c.channels) << c.what;
        EXPECT_EQ(Setting("BatchJoin", "Normalize"), c.applied ? (c.normalize ? "1" : "0") : "") << c.what;
        if (c.applied) {
            EXPECT_EQ(parameters.autoSampleRate, std::string(c.autoRate) == "1") << c.what;
            if (!parameters.autoSampleRate)
                EXPECT_EQ(std::to_string(parameters.sampleRate), c.rate) << c.what;
            EXPECT_TRUE(alerts_.empty()) << c.what;
        } else {
            ASSERT_EQ(alerts_.size(), 1u) << c.what;
            EXPECT_EQ(alerts_[0], "Klangor|Please enter a sample rate above 0 Hz.") << c.what;
        }
    }
}

TEST_F(JoinWindows, SettingsDialogShowsTheFixedFormat)
{
    BatchJoinParameters parameters;
    parameters.autoSampleRate = false;
    parameters.sampleRate = 48000;
    parameters.autoChannels = false;
    parameters.channels = 6;
    parameters.normalize = true;
    std::string rate;
    int channels = -1, normalize = -1;
    std::vector<std::string> rates;
    rawdialogs::Respond<BatchJoinSettingsDialog>([&](BatchJoinSettingsDialog& d) {
        char text[260] = {};
        LComboBox::GetText(d.view.get(), kJoinSettingsRateId, text);
        rate = text;
        channels = LPullDownList::GetSelectedIndex(d.view.get(), kJoinSettingsChannelsId);
        normalize = LButton::GetState(d.view.get(), kJoinSettingsNormalizeId);
        rawdialogs::Press(d, kCmdCancel);
    });
    EXPECT_FALSE(RunBatchJoinSettingsDialog(host_.view.get(), &parameters));
    EXPECT_EQ(rate, "48000");
    EXPECT_EQ(channels, 3);
    EXPECT_EQ(normalize, 1);
}

// ---- the two-list dialog ----

std::vector<std::string> JoinListRows(BatchJoinDialog& d)
{
    std::vector<std::string> rows;
    const int32_t count = LListView::GetRowCount(d.view.get(), kJoinDialogJoinListId);
    for (int32_t r = 0; r < count; ++r) {
        LStringLongTemplate<char> text;
        LListView::GetItemLongText(d.view.get(), kJoinDialogJoinListId, r, 0, &text);
        rows.push_back(text.Text() ? text.Text() : "");
    }
    return rows;
}

TEST_F(JoinWindows, TwoListDialogCopiesRemovesAndReorders)
{
    BatchJoinParameters parameters;
    parameters.items = {Item("/a/one.wav", kJoinItemSavedFile), Item("/a/two.wav*", kJoinItemModifiedFile),
                        Item("Region 1", kJoinItemRegion)};
    std::vector<std::vector<std::string>> steps;
    std::vector<std::string> after;
    bool joinAtStart = true, joinAtEnd = false;
    std::string addTitle;
    bool ran = false;
    rawdialogs::Respond<BatchJoinDialog>([&](BatchJoinDialog& d) {
        joinAtStart = LControl::Find(d.view.get(), kCmdOK)->IsEnabled();
        char text[260] = {};
        LControl::GetText(&d, kJoinDialogAddMenuId, text);
        addTitle = text;
        d.OnCommand(kJoinDialogAddAllId, 0);
        d.OnCommand(kJoinDialogAddAllId, 0);
        steps.push_back(JoinListRows(d));
        LListView::DeselectAll(d.view.get(), kJoinDialogJoinListId);
        for (int32_t r : {1, 3, 4})
            LListView::SetRowSelected(d.view.get(), kJoinDialogJoinListId, r, true);
        d.RemoveSelected();
        steps.push_back(JoinListRows(d));
        LListView::DeselectAll(d.view.get(), kJoinDialogJoinListId);
        LListView::SetRowSelected(d.view.get(), kJoinDialogJoinListId, 0, true);
        d.BeginRowDrag(kJoinDialogJoinListId);
        d.DropRowAt(9);
        steps.push_back(JoinListRows(d));
        LListView::DeselectAll(d.view.get(), kJoinDialogAudioListId);
        LListView::SetRowSelected(d.view.get(), kJoinDialogAudioListId, 2, true);
        d.AddSelected();
        steps.push_back(JoinListRows(d));
        joinAtEnd = LControl::Find(d.view.get(), kCmdOK)->IsEnabled();
        ran = true;
        rawdialogs::Press(d, kCmdOK);
    });
    EXPECT_TRUE(RunBatchJoinDialog(host_.view.get(), &parameters));
    ASSERT_TRUE(ran);
    EXPECT_FALSE(joinAtStart);
    EXPECT_TRUE(joinAtEnd);
    EXPECT_EQ(addTitle, "\xE2\x98\xB0 Add");
    ASSERT_EQ(steps.size(), 4u);
    EXPECT_EQ(steps[0], (std::vector<std::string>{"one.wav", "two.wav*", "Region 1", "one.wav", "two.wav*",
                                                  "Region 1"}));
    EXPECT_EQ(steps[1], (std::vector<std::string>{"one.wav", "Region 1", "Region 1"}));
    EXPECT_EQ(steps[2], (std::vector<std::string>{"Region 1", "Region 1", "one.wav"}));
    EXPECT_EQ(steps[3], (std::vector<std::string>{"Region 1", "Region 1", "one.wav", "Region 1"}));
    EXPECT_EQ(Names(parameters.items),
              (std::vector<std::string>{"Region 1", "Region 1", "/a/one.wav", "Region 1"}));
}

TEST_F(JoinWindows, TwoListRemoveAllAndAddedFiles)
{
    const std::string one = Wav("in/one.wav");
    Wav("in/.hidden.wav");
    std::ofstream(root_ + "/in/.notes") << "x";
    ASSERT_EQ(symlink((root_ + "/in").c_str(), (root_ + "/in/loop").c_str()), 0);
    BatchJoinParameters parameters;
    parameters.items = {Item("/a/one.wav", kJoinItemSavedFile)};
    std::vector<std::string> left;
    size_t joinRows = 99;
    bool joinEnabled = true;
    rawdialogs::Respond<BatchJoinDialog>([&](BatchJoinDialog& d) {
        d.OnCommand(kJoinDialogAddAllId, 0);
        d.OnCommand(kJoinDialogRemoveAll, 0);
        joinRows = JoinListRows(d).size();
        joinEnabled = LControl::Find(d.view.get(), kCmdOK)->IsEnabled();
        d.AddFolder(root_ + "/in");
        left = Names(d.Available());
        rawdialogs::Press(d, kCmdCancel);
    });
    EXPECT_FALSE(RunBatchJoinDialog(host_.view.get(), &parameters));
    EXPECT_EQ(joinRows, 0u);
    EXPECT_FALSE(joinEnabled);
    EXPECT_TRUE(parameters.items.empty());
    std::sort(left.begin() + 1, left.end());
    // Hidden files are listed and pass when their extension is audio.
    EXPECT_EQ(left, (std::vector<std::string>{"/a/one.wav", root_ + "/in/.hidden.wav", one}));
}

} // namespace

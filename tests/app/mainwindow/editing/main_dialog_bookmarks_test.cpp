// The main window's bookmark list, Add Region and Delete All Bookmarks over
// sox-made files opened into a real cache: commands 8003, 8004, 8009 and the
// list's posted requests 60 and 169.

#include "app/mainwindow/main_dialog.h"

#include "audio/storage/cache_ids.h"
#include "core/settings/settings_store.h"
#include "editor/filewindow/file_window.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/alert.h"
#include "platform/ui/file_panel.h"
#include "platform/ui/headless/inject.h"
#include "tests/app/shell/shell_sandbox_helper.h"
#include "tests/editor/files/raw_dialog_test_helper.h"
#include "toolkit/controls/list_view.h"
#include "toolkit/controls/text_input.h"
#include "toolkit/paint/dialogs/prompt_dialog.h"
#include "toolkit/window/base/command_routing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class MainDialogBookmarks : public ShellSandbox
{
protected:
    void SetUp() override
    {
        ShellSandbox::SetUp();
        plat::headless::SetScreens({1920, 1080}, 1.0);
        plat::SetAlertPresenter([this](plat::Alert& alert) {
            alerts_.push_back(alert.messageText + "|" + alert.informativeText);
            alert.Respond(plat::kAlertFirstButton);
        });
        const std::string cache = folder_ + "/cache/sounds";
        ASSERT_EQ(system(("mkdir -p '" + cache + "'").c_str()), 0);
        SetCacheFolder(cache.c_str());
        ASSERT_TRUE(LWindow::CreateTopLevelWindow(&window_, 900, 700, plat::kStyleTitled, false, nullptr));
        LWindow::Show(&window_, true);
        RegisterWindowEventHandler(&window_, &window_); // what the creation step binds
    }
    void TearDown() override
    {
        // The list's frame goes before the main window, as the teardown closes it.
        if (BookmarkDlg* list = window_.BookmarkListDialog(); list && list->view)
            window_.CloseMDIChild(list->view.get());
        UnregisterWindowEventHandler(&window_);
        window_.DestroyWindow();
        SetCacheFolder("");
        plat::SetAlertPresenter(nullptr);
        plat::SetFilePanelPresenter(nullptr);
        while (platform::RunLoop::Step(false)) {
        }
        ShellSandbox::TearDown();
    }
    KRFileWindow* Open(const char* name)
    {
        const std::string path = folder_ + "/" + name;
        EXPECT_EQ(system(("sox -n -r 44100 -c 1 -b 16 '" + path + "' synth 5 sine 440 2>/dev/null").c_str()),
                  0)
            << "sox is missing";
        EXPECT_TRUE(window_.OpenFile(path.c_str()));
        return window_.GetActiveFileWindow();
    }
    static std::string Setting(const char* section, const char* name)
    {
        char text[kSettingTextSize];
        ReadSettingString(kSettingsCurrentUser, section, name, "", text);
        return text;
    }

    MainDialog window_;
    std::vector<std::string> alerts_;
};

TEST_F(MainDialogBookmarks, TheListOpensOnlyOverBookmarksAndCarriesOutItsRequests)
{
    KRFileWindow* a = Open("a.wav");
    KRFileWindow* b = Open("b.wav");
    ASSERT_TRUE(a && b && a != b);

    // No bookmark in any open file: nothing opens.
    window_.OnCommand(8003, 0);
    EXPECT_EQ(window_.BookmarkListDialog(), nullptr);
    EXPECT_EQ(Setting("Settings", "BookmarkListRunCount"), "");

    a->Document()->AddBookmark("Intro", 44100);
    b->Document()->AddBookmark("Intro", 88200);
    window_.OnCommand(8003, 0);
    BookmarkDlg* list = window_.BookmarkListDialog();
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(list->view);
    EXPECT_EQ(LListView::GetRowCount(list->view.get(), kBookmarkListId), 2);
    EXPECT_EQ(Setting("Settings", "BookmarkListRunCount"), "1");
    EXPECT_EQ(Setting("UsageStats", "OpBkmkLst"), "1");
    window_.OnCommand(8003, 0); // brought forward, counted again
    EXPECT_EQ(window_.BookmarkListDialog(), list);
    EXPECT_EQ(Setting("Settings", "BookmarkListRunCount"), "2");

    // Go to (60): the second file's bookmark after the first file's was visited.
    std::string name = "INTRO";
    SendInterWinMessage(window_.view.get(), kEventGoToBookmark, int64_t(intptr_t(name.c_str())), 0);
    EXPECT_EQ(window_.GetActiveFileWindow(), a) << "the first open file with the name";
    EXPECT_EQ(a->Document()->bookmarks.front().shown, 2);
    EXPECT_EQ(a->Document()->cursor, 44100);

    // Delete all (169): asked, then gone from both files and from the list.
    SendInterWinMessage(window_.view.get(), kEventDeleteAllBookmarks, 0, 0);
    EXPECT_EQ(alerts_, std::vector<std::string>{"Confirm Delete All|Delete all bookmark(s)?"});
    EXPECT_TRUE(a->Document()->bookmarks.empty());
    EXPECT_TRUE(b->Document()->bookmarks.empty());
    EXPECT_EQ(LListView::GetRowCount(list->view.get(), kBookmarkListId), 0);
    EXPECT_EQ(Setting("UsageStats", "BkmkDelAll"), "1");
}

TEST_F(MainDialogBookmarks, AddRegionNamesTheSelectionAndShowsIt)
{
    KRFileWindow* w = Open("take1.wav");
    ASSERT_TRUE(w);
    SelectionRange r;
    r.start = 44100;
    r.end = 110250;
    w->SetSelection(r, kSourceOther);
    rawdialogs::Respond<PromptDialog>([](PromptDialog& d) { rawdialogs::Press(d, kCmdOK); });
    window_.OnCommand(8004, 0);
    ASSERT_EQ(window_.project.regions.size(), 1u);
    EXPECT_EQ(window_.project.regions.front().name, "take1.wav@0:00:01.00-0:00:02.50");
    EXPECT_EQ(window_.project.regions.front().colourId, 137);
    EXPECT_TRUE(window_.project.modified);
    EXPECT_EQ(w->mainView.regions.size(), 1u);
    EXPECT_STREQ(w->Document()->Slot(w->Document()->UndoIndex()).actionName, "Add a region");
}

TEST_F(MainDialogBookmarks, SaveRegionAsWritesTheRegionsFramesWhereThePanelSays)
{
    KRFileWindow* w = Open("take1.wav");
    ASSERT_TRUE(w);
    SelectionRange r;
    r.start = 44100;
    r.end = 66150;
    w->SetSelection(r, kSourceOther);
    window_.AddRegion(true, false);
    ASSERT_EQ(window_.project.regions.size(), 1u);
    const uint32_t id = window_.project.regions.front().id;
    std::string shownDirectory, shownName;
    const std::string target = folder_ + "/region.wav";
    plat::SetFilePanelPresenter([&](plat::FilePanel& panel) {
        shownDirectory = panel.directory;
        shownName = panel.nameFieldValue;
        panel.Confirm({target});
    });
    EXPECT_TRUE(window_.SaveRegionAs(id));
    EXPECT_EQ(shownDirectory, folder_) << "the document's folder";
    EXPECT_EQ(shownName, "take1.wav@0.00.01.00-0.00.01.50.wav") << "the hundredths stay";
    // sox reads back half a second of audio.
    FILE* p = popen(("soxi -s '" + target + "' 2>/dev/null").c_str(), "r");
    ASSERT_NE(p, nullptr);
    char line[64] = {};
    ASSERT_NE(fgets(line, sizeof line, p), nullptr);
    pclose(p);
    EXPECT_EQ(std::string(line), "22050\n");
    EXPECT_EQ(Setting("Settings", "SaveRegionDir"), folder_);
}

TEST_F(MainDialogBookmarks, CopyRegionToNewFileOpensTheRegionsAudioUnderItsName)
{
    KRFileWindow* w = Open("take1.wav");
    ASSERT_TRUE(w);
    SelectionRange r;
    r.start = 1000;
    r.end = 5410;
    w->SetSelection(r, kSourceOther);
    window_.AddRegion(true, false);
    ASSERT_EQ(window_.project.regions.size(), 1u);
    const int before = window_.GetOpenFileCount();
    window_.CopyRegionToNewFile(window_.project.regions.front().id);
    EXPECT_EQ(window_.GetOpenFileCount(), before + 1);
    KRFileWindow* made = window_.GetActiveFileWindow();
    ASSERT_TRUE(made && made != w);
    EXPECT_EQ(made->Length(), 4410);
    EXPECT_NE(std::string(made->Document()->Path()).find("take1.wav@"), std::string::npos);
    EXPECT_EQ(Setting("UsageStats", "EvRegCpNew"), "1");
}

} // namespace

// The main window's bookmark list, Add Region and Delete All Bookmarks over
// sox-made files opened into a real cache: commands 8003, 8004, 8009 and the
// list's posted requests 60 and 169.

#include "tests/app/mainwindow/opened_files_fixture.h"

#include "tests/editor/files/raw_dialog_test_helper.h"
#include "toolkit/controls/list_view.h"
#include "toolkit/controls/text_input.h"
#include "toolkit/paint/dialogs/prompt_dialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using MainDialogBookmarks = OpenedFilesFixture;

} // namespace

TEST_F(MainDialogBookmarks, TheListOpensOnlyOverBookmarksAndCarriesOutItsRequests)
{
    // The order of opening matters: a.wav comes first, and the go-to request below is expected to
    // find its bookmark before b.wav's.
    KRFileWindow* a = Open("a.wav");
    KRFileWindow* b = Open("b.wav");
    ASSERT_TRUE(a && b && a != b);

    // No bookmark in any open file: nothing opens.
    window_.OnCommand(8003, 0);
    EXPECT_EQ(window_.regionsFacet.BookmarkListDialog(), nullptr);
    // A refused command leaves the run count unwritten, so the setting is still empty and not "0".
    EXPECT_EQ(Setting("Settings", "BookmarkListRunCount"), "");

    // Both files get the same name on purpose, so that the go-to request has to choose between
    // them.
    a->Document()->AddBookmark("Intro", 44100);
    b->Document()->AddBookmark("Intro", 88200);
    window_.OnCommand(8003, 0);
    BookmarkDlg* list = window_.regionsFacet.BookmarkListDialog();
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(list->view);
    // One row from each file: the list covers all open documents, not just the active one.
    EXPECT_EQ(LListView::GetRowCount(list->view.get(), kBookmarkListId), 2);
    EXPECT_EQ(Setting("Settings", "BookmarkListRunCount"), "1");
    EXPECT_EQ(Setting("UsageStats", "OpBkmkLst"), "1");
    window_.OnCommand(8003, 0); // brought forward, counted again
    EXPECT_EQ(window_.regionsFacet.BookmarkListDialog(), list);
    EXPECT_EQ(Setting("Settings", "BookmarkListRunCount"), "2");

    // Go to (60): the second file's bookmark after the first file's was visited.
    std::string name = "INTRO";
    // The name travels as a bare address inside an integer, so the string must outlive the
    // request. "INTRO" finds "Intro" because case is ignored.
    SendInterWinMessage(window_.view.get(), kEventGoToBookmark, int64_t(intptr_t(name.c_str())), 0);
    EXPECT_EQ(window_.Documents().GetActiveFileWindow(), a) << "the first open file with the name";
    EXPECT_EQ(a->Document()->bookmarks.front().shown, 2);
    EXPECT_EQ(a->Document()->cursor, 44100);

    // Delete all (169): asked, then gone from both files and from the list.
    SendInterWinMessage(window_.view.get(), kEventDeleteAllBookmarks, 0, 0);
    // Comparing the whole vector also shows that the user was asked once, not once for each file.
    EXPECT_EQ(alerts_, std::vector<std::string>{"Confirm Delete All|Delete all bookmark(s)?"});
    EXPECT_TRUE(a->Document()->bookmarks.empty());
    EXPECT_TRUE(b->Document()->bookmarks.empty());
    // The list that was already open is brought up to date by the deletion itself, without another
    // 8003.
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
    // Has to be in place before the command, which opens the prompt while it runs. OK is pressed
    // with the text untouched, so the region gets the suggested name.
    rawdialogs::Respond<PromptDialog>([](PromptDialog& d) { rawdialogs::Press(d, kCmdOK); });
    window_.OnCommand(8004, 0);
    ASSERT_EQ(window_.filesFacet.project.regions.size(), 1u);
    // The suggested name is the file name, "@", and the selection as times: 44100 / 44100 = 1.00 s
    // and 110250 / 44100 = 2.50 s.
    EXPECT_EQ(window_.filesFacet.project.regions.front().name, "take1.wav@0:00:01.00-0:00:02.50");
    EXPECT_EQ(window_.filesFacet.project.regions.front().colourId, 137);
    EXPECT_TRUE(window_.filesFacet.project.modified);
    // The region has to arrive in three places: the project, the window's view and the undo
    // history checked next.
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
    window_.regionsFacet.AddRegion(true, false);
    ASSERT_EQ(window_.filesFacet.project.regions.size(), 1u);
    // SaveRegionAs finds the region by this id, not by the selection or a position in the list.
    const uint32_t id = window_.filesFacet.project.regions.front().id;
    std::string shownDirectory, shownName;
    const std::string target = folder_ + "/region.wav";
    // Takes the place of the user at the file panel: it notes the folder and name offered, then
    // confirms `target`. The notes are valid only after SaveRegionAs has run.
    platform::SetFilePanelPresenter([&](platform::FilePanel& panel) {
        shownDirectory = panel.directory;
        shownName = panel.nameFieldValue;
        panel.Confirm({target});
    });
    EXPECT_TRUE(window_.regionsFacet.SaveRegionAs(id));
    EXPECT_EQ(shownDirectory, folder_) << "the document's folder";
    EXPECT_EQ(shownName, "take1.wav@0.00.01.00-0.00.01.50.wav") << "the hundredths stay";
    // sox reads back half a second of audio.
    FILE* p = popen(("soxi -s '" + target + "' 2>/dev/null").c_str(), "r");
    ASSERT_NE(p, nullptr);
    char line[64] = {};
    ASSERT_NE(fgets(line, sizeof line, p), nullptr);
    pclose(p);
    // soxi -s prints the number of samples per channel: 66150 - 44100 = 22050. fgets keeps the
    // line break, so it is part of the expected text.
    EXPECT_EQ(std::string(line), "22050\n");
    // The folder of the confirmed file is remembered in the settings.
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
    window_.regionsFacet.AddRegion(true, false);
    ASSERT_EQ(window_.filesFacet.project.regions.size(), 1u);
    // Counted beforehand so the check is on the one window added, whatever the fixture has open.
    const int before = window_.creationFacet.GetOpenFileCount();
    window_.regionsFacet.CopyRegionToNewFile(window_.filesFacet.project.regions.front().id);
    EXPECT_EQ(window_.creationFacet.GetOpenFileCount(), before + 1);
    KRFileWindow* made = window_.Documents().GetActiveFileWindow();
    ASSERT_TRUE(made && made != w);
    // The end frame is exclusive: 5410 - 1000 = 4410.
    EXPECT_EQ(made->Length(), 4410);
    EXPECT_NE(std::string(made->Document()->Path()).find("take1.wav@"), std::string::npos);
    EXPECT_EQ(Setting("UsageStats", "EvRegCpNew"), "1");
}

TEST_F(MainDialogBookmarks, TrimMovesTheBookmarksTheListShowsAndKeepsTheOneAtTheCut)
{
    KRFileWindow* w = Open("take1.wav");
    ASSERT_TRUE(w);
    // The reference is used again after the trim, which changes this same document in place.
    KREditDocument& d = *w->Document();
    d.AddBookmark("Cut", 44100);      // at the selection's start
    d.AddBookmark("Chorus", 88200);   // 2 s
    d.AddBookmark("Outro", 176400);   // after the selection: gone
    // Cleared after the bookmarks are added, so that the flag found set at the end is the trim's
    // doing.
    d.projectModified = 0;
    window_.OnCommand(8003, 0);
    BookmarkDlg* list = window_.regionsFacet.BookmarkListDialog();
    ASSERT_TRUE(list && list->view);

    SelectionRange r;
    r.start = 44100;
    r.end = 132300; // [1 s, 3 s)
    w->SetSelection(r, kSourceOther);
    // Command 2017 trims to the selection, leaving 132300 - 44100 = 88200 frames. Bookmarks move
    // back by the start: 44100 becomes 0 and 88200 becomes 44100, which is 1000 ms. The one at
    // 176400 lies past the end and is dropped.
    window_.OnCommand(2017, 0);
    ASSERT_EQ(d.sound.GetLength(), 88200);
    ASSERT_EQ(d.bookmarks.size(), 2u);
    EXPECT_EQ(d.bookmarks.front().position, 0) << "the bookmark at the cut stays";
    EXPECT_EQ(d.bookmarks.back().position, 44100);
    EXPECT_EQ(d.bookmarks.back().milliseconds, 1000);
    EXPECT_TRUE(d.projectModified);

    // The list is requested again before its rows are read; column 2 holds the times, which must
    // be the moved ones.
    window_.OnCommand(8003, 0);
    ASSERT_EQ(LListView::GetRowCount(list->view.get(), kBookmarkListId), 2);
    std::vector<std::string> shown;
    for (int32_t row = 0; row < 2; ++row) {
        char text[260] = {};
        LListView::GetItemTextAt(list->view.get(), kBookmarkListId, row, 2, text);
        shown.push_back(text);
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"0:00:00.00", "0:00:01.00"}));
}

TEST_F(MainDialogBookmarks, SaveRegionAsWritesTheRegionsOwnFileWhateverIsActive)
{
    KRFileWindow* a = Open("a.wav", "-r 44100 -c 1", "synth 3 sine 440");
    ASSERT_TRUE(a);
    SelectionRange r;
    r.start = 44100;
    r.end = 66150;
    a->SetSelection(r, kSourceOther);
    window_.regionsFacet.AddRegion(true, false);
    ASSERT_EQ(window_.filesFacet.project.regions.size(), 1u);
    const uint32_t id = window_.filesFacet.project.regions.front().id;
    // Another file, silent, is active when the region list's save runs.
    KRFileWindow* b = Open("b.wav", "-r 44100 -c 1", "trim 0 3");
    // The test means something only if the other file is active now, so this is a precondition and
    // stops the test when it fails.
    ASSERT_TRUE(b && b != a && window_.Documents().GetActiveFileWindow() == b);

    const std::string target = folder_ + "/region.wav";
    platform::SetFilePanelPresenter([&](platform::FilePanel& panel) { panel.Confirm({target}); });
    ASSERT_TRUE(window_.regionsFacet.SaveRegionAs(id));
    // What sox cuts out of a.wav is what was saved: their difference is silence.
    const std::string reference = folder_ + "/reference.wav", difference = folder_ + "/difference.wav";
    // The second number is a length, not an end: 22050 samples from sample 44100 on, the same span
    // as the region's 44100 to 66150.
    ASSERT_EQ(system(("sox '" + folder_ + "/a.wav' '" + reference + "' trim 44100s 22050s").c_str()), 0);
    // Mixing with the reference at volume -1 subtracts it, so equal audio cancels out. Had b.wav's
    // silence been saved, the whole inverted tone would remain.
    ASSERT_EQ(system(("sox -m -v 1 '" + target + "' -v -1 '" + reference + "' '" + difference + "'").c_str()),
              0);
    // sox writes its stat report to standard error, hence the 2>&1. The commands run in order, so
    // the first peak is the reference's and the second the difference's.
    FILE* p = popen(("sox '" + reference + "' -n stat 2>&1; sox '" + difference + "' -n stat 2>&1").c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::vector<double> peaks;
    char line[256];
    while (fgets(line, sizeof line, p)) {
        double v = 0;
        // Lines of the report other than the maximum do not match and are skipped, which leaves
        // one number per file.
        if (sscanf(line, "Maximum amplitude: %lf", &v) == 1)
            peaks.push_back(v);
    }
    pclose(p);
    ASSERT_EQ(peaks.size(), 2u);
    // Without this check two silent files would also give a silent difference and the test would
    // pass for nothing.
    EXPECT_GT(peaks[0], 0.5) << "the tone is there to compare";
    EXPECT_LT(peaks[1], 1e-3) << "the saved audio is a.wav's, not the active b.wav's silence";
}

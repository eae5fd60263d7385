// The Batch Join command over a headless main window with sox-made files:
// the open files offered in the join window (or the two-list dialog), the
// joined sound opened as a new file under "Batch Join", normalised when
// asked, an empty join as an empty 44100 Hz mono file, and the analyzers
// off only while the command runs.

#include "app/mainwindow/main_dialog.h"

#include "batch/join_dialog.h"
#include "batch/join_window.h"
#include "editor/commands/effects/normalize_command.h"
#include "editor/filewindow/file_window.h"
#include "tests/app/mainwindow/opened_files_fixture.h"
#include "tests/editor/files/raw_dialog_test_helper.h"
#include "toolkit/window/base/controls.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Sends command 2041 to a main window holding files made by sox, and answers the join dialog from
// a handler set up beforehand. Each test pins the dialog kind, opens its files, registers the
// handler with rawdialogs::Respond and only then sends the command. What the handler saw and what
// was opened are checked straight after OnCommand, so the dialog must have been answered by the
// time it returns. The analyzer settings are read once inside the dialog and once after it, to
// show that they are switched off and put back.
const char* const kAnalyzerKeys[] = {"EnableTrimAnalyzer", "EnableMiddleSilenceAnalyzer",
                                     "EnableBeatAnalyzer"};

class BatchJoinCommand : public OpenedFilesFixture
{
protected:
    // The analyzers are set to "1" explicitly, so a "0" seen during the dialog is the command's
    // doing and a "1" afterwards means it was restored.
    void SetUp() override
    {
        OpenedFilesFixture::SetUp();
        for (const char* key : kAnalyzerKeys)
            WriteSettingString(kSettingsCurrentUser, "Analyzers", key, "1");
    }
    static std::vector<std::string> Analyzers()
    {
        std::vector<std::string> values;
        for (const char* key : kAnalyzerKeys)
            values.push_back(Setting("Analyzers", key));
        return values;
    }
    // The one-list window when on, else the two-list dialog.
    static void PinWindowKind(bool oneList)
    {
        // This replaces the whole SVar value. Respond is typed by dialog class, so the kind pinned
        // here must match the class the test's handler expects.
        WriteSettingString(kSettingsCurrentUser, "Software", "SVar", oneList ? "Fg6l" : "Fg6x");
    }
    int WindowCount()
    {
        // Each container can hold several files, so their sizes are summed; a joined file that
        // lands as a tab in an existing container still counts as one more.
        int count = 0;
        for (const auto& container : window_.filesFacet.OpenFileWindows())
            count += int(container.size());
        return count;
    }

    // Filled inside the dialog handler. It stays empty if no dialog came up, so the comparison
    // with three "0" values fails in that case too.
    std::vector<std::string> analyzersDuringDialog_;
};

TEST_F(BatchJoinCommand, JoinWindowJoinsTheOpenFilesIntoANewFile)
{
    PinWindowKind(true);
    KRFileWindow* first = Open("one.wav", "-r 44100 -c 1", "synth 1 sine 440");
    ASSERT_NE(first, nullptr);
    KRFileWindow* second = Open("two.wav", "-r 44100 -c 1", "synth 2 sine 330");
    ASSERT_NE(second, nullptr);
    std::vector<std::string> rows;
    rawdialogs::Respond<BatchJoinWindow>([&](BatchJoinWindow& w) {
        // The result of the wait is not checked here; if the rows never arrive, the comparison of
        // rows after the command fails.
        xtest::Await([&] { return w.RowCount() == 2; }, 3000);
        for (int32_t r = 0; r < w.RowCount(); ++r)
            rows.push_back(w.RowItem(r).name);
        analyzersDuringDialog_ = Analyzers();
        rawdialogs::Press(w, kCmdOK);
    });
    // Counted after both sources are open, so the expected increase of one is the joined file
    // alone.
    const int before = WindowCount();
    window_.OnCommand(2041, 0);
    EXPECT_EQ(rows, (std::vector<std::string>{folder_ + "/one.wav", folder_ + "/two.wav"}));
    EXPECT_EQ(analyzersDuringDialog_, std::vector<std::string>(3, "0"));
    EXPECT_EQ(Analyzers(), std::vector<std::string>(3, "1"));
    ASSERT_EQ(WindowCount(), before + 1);
    KRFileWindow* joined = window_.Documents().GetActiveFileWindow();
    ASSERT_NE(joined, nullptr);
    KREditDocument* d = joined->Document();
    // 1 s and 2 s at 44100 Hz add up to 132300 frames.
    EXPECT_EQ(d->sound.GetLength(), 3 * 44100);
    EXPECT_EQ(d->sound.GetRate(), 44100);
    EXPECT_EQ(d->sound.GetChannels(), 1);
    EXPECT_STREQ(d->Slot(d->UndoIndex()).actionName, "Batch Join");
    EXPECT_NE(d->path, first->Document()->path);
}

TEST_F(BatchJoinCommand, UncheckedRowsJoinIntoAnEmptyMonoFile)
{
    PinWindowKind(true);
    ASSERT_NE(Open("one.wav", "-r 48000 -c 2", "synth 1 sine 440"), nullptr);
    rawdialogs::Respond<BatchJoinWindow>([&](BatchJoinWindow& w) {
        xtest::Await([&] { return w.RowCount() == 1; }, 3000);
        // With its only row unchecked, the join has no input. The source is 48000 Hz stereo, so
        // the 44100 Hz mono expected below can't have been taken from it.
        LListView::SetRowChecked(w.view.get(), kJoinWindowListId, 0, false);
        rawdialogs::Press(w, kCmdOK);
    });
    const int before = WindowCount();
    window_.OnCommand(2041, 0);
    ASSERT_EQ(WindowCount(), before + 1);
    KREditDocument* d = window_.Documents().GetActiveFileWindow()->Document();
    EXPECT_EQ(d->sound.GetLength(), 0);
    EXPECT_EQ(d->sound.GetRate(), 44100);
    EXPECT_EQ(d->sound.GetChannels(), 1);
}

TEST_F(BatchJoinCommand, TwoListDialogJoinsAndNormalisesWhenSet)
{
    PinWindowKind(false);
    WriteSettingString(kSettingsCurrentUser, "BatchJoin", "Normalize", "1");
    KRFileWindow* first = Open("quiet.wav", "-r 22050 -c 1", "synth 1 sine 440 vol 0.1");
    ASSERT_NE(first, nullptr);
    // An edit leaves the file modified: it is offered as "path*".
    first->Document()->modified = 1;
    std::vector<std::string> offered;
    rawdialogs::Respond<BatchJoinDialog>([&](BatchJoinDialog& dialog) {
        for (const BatchJoinItem& item : dialog.Available())
            offered.push_back(item.name);
        // Adding all twice queues the one offered file two times; duplicates are kept, so the
        // joined length is 2 * 22050 = 44100 frames.
        dialog.OnCommand(kJoinDialogAddAllId, 0);
        dialog.OnCommand(kJoinDialogAddAllId, 0);
        rawdialogs::Press(dialog, kCmdOK);
    });
    window_.OnCommand(2041, 0);
    EXPECT_EQ(offered, (std::vector<std::string>{folder_ + "/quiet.wav*"}));
    KREditDocument* d = window_.Documents().GetActiveFileWindow()->Document();
    // Makes sure the active document is the new one before its length and undo slots are read.
    ASSERT_NE(d, first->Document());
    EXPECT_EQ(d->sound.GetLength(), 2 * 22050);
    EXPECT_STREQ(d->Slot(d->UndoIndex()).actionName, kNormalizeUndoName);
    // Normalising is an undo step of its own on top of the join. The index is unsigned, so this
    // check must come before the subtraction below, which would wrap at zero.
    ASSERT_GE(d->UndoIndex(), 1u);
    EXPECT_STREQ(d->Slot(d->UndoIndex() - 1).actionName, "Batch Join");
}

TEST_F(BatchJoinCommand, CancelOpensNothingAndRestoresTheAnalyzers)
{
    PinWindowKind(false);
    ASSERT_NE(Open("one.wav"), nullptr);
    rawdialogs::Respond<BatchJoinDialog>([&](BatchJoinDialog& dialog) {
        analyzersDuringDialog_ = Analyzers();
        // The join list is filled before cancelling, so it is Cancel and not an empty list that
        // keeps a new file from opening.
        dialog.OnCommand(kJoinDialogAddAllId, 0);
        rawdialogs::Press(dialog, kCmdCancel);
    });
    const int before = WindowCount();
    window_.OnCommand(2041, 0);
    EXPECT_EQ(WindowCount(), before);
    EXPECT_EQ(analyzersDuringDialog_, std::vector<std::string>(3, "0"));
    EXPECT_EQ(Analyzers(), std::vector<std::string>(3, "1"));
}

} // namespace

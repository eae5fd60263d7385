// Go to Start, Go to End and Select None on the null output device: where
// the cursor goes, what happens to the selection and what plays afterwards.

#include "tests/app/mainwindow/commands/transport_window_test_helper.h"

#include "core/settings/usage_counter.h"

using namespace transport_test;

namespace {

// Hands the shared fixture the dialog under test through window(). The usage counts compared below
// start from zero, so the tests need settings that hold no counts from earlier runs.
class GoToCommands : public TransportWindowFixture
{
protected:
    MainDialog* window() override { return &dialog; }
    MainDialog dialog;
};

// Positions are in frames, written as seconds times kRate. Equal selStart and selEnd stand for no
// selection.
struct Place
{
    LSoundTime selStart, selEnd, cursor;
};

} // namespace

TEST_F(GoToCommands, GoToStartModesMoveTheCursorAndKeepOrDropTheSelection)
{
    struct Case
    {
        // The cursor member below is the position expected after the command, while before.cursor
        // is where it starts.
        const char* what;
        uint32_t mode;
        Place before;
        LSoundTime cursor;
        bool selectionKept;
    };
    // The two mode 2 rows differ in the starting cursor alone. At 2 s it already sits on the
    // selection's start, so the command goes on to 0 and drops the selection; from 4 s it stops at
    // 2 s and keeps it.
    const Case cases[] = {
        {"mode 0 goes to the selection's start", 0, {2 * kRate, 5 * kRate, 3 * kRate}, 2 * kRate, true},
        {"mode 2 at the start drops it", 2, {2 * kRate, 5 * kRate, 2 * kRate}, 0, false},
        {"mode 2 elsewhere acts as mode 0", 2, {2 * kRate, 5 * kRate, 4 * kRate}, 2 * kRate, true},
        {"mode 1 drops a selection after 0", 1, {2 * kRate, 5 * kRate, 3 * kRate}, 0, false},
        {"mode 1 keeps one from 0", 1, {0, 2 * kRate, kRate}, 0, true},
        {"mode 0 without a selection", 0, {3 * kRate, 3 * kRate, 3 * kRate}, 0, false},
    };
    KRFileWindow* w = OpenTone(6.0);
    ASSERT_NE(w, nullptr);
    KREditDocument& d = *w->Document();
    int count = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dialog.SetActiveSelection(w, c.before.selStart, c.before.selEnd, c.before.cursor);
        dialog.editCommandsFacet.GoToStartCommand(c.mode);
        EXPECT_EQ(d.cursor, c.cursor);
        if (c.selectionKept) {
            EXPECT_EQ(d.selectionStart, c.before.selStart);
            EXPECT_EQ(d.selectionEnd, c.before.selEnd);
        } else {
            // The ends are not compared here: a dropped selection need only be ineffective,
            // wherever its two ends lie.
            EXPECT_FALSE(d.IsSelectionEffective());
        }
        EXPECT_EQ(ReadSettingInt("UsageStats", "CmStart", 0), ++count);
        EXPECT_FALSE(dialog.playFacet.wasPlaying);
    }
}

TEST_F(GoToCommands, GoToStartAndSelectNoneWhilePlayingPlayOnFromTheCursor)
{
    KRFileWindow* w = OpenTone(6.0);
    ASSERT_NE(w, nullptr);
    KREditDocument& d = *w->Document();
    dialog.SetActiveSelection(w, 2 * kRate, 5 * kRate, 2 * kRate);
    dialog.Play(-1);
    // Waiting until the cursor is a quarter second past the selection's start makes the check on
    // playFrom meaningful: a restart from 2 s would fall below the noted cursor and fail.
    ASSERT_TRUE(WaitFor([&] { return dialog.IsPlayerPlaying() && d.cursor > 2 * kRate + kRate / 4; }));
    // Select None while playing: no selection, playback goes on from the cursor.
    const LSoundTime before = d.cursor;
    dialog.editCommandsFacet.SelectNone();
    EXPECT_FALSE(d.IsSelectionEffective());
    EXPECT_TRUE(dialog.IsPlayerPlaying());
    EXPECT_GE(dialog.playFacet.playFrom, before);
    // Playback moves on between reading the cursor and the command, so playFrom is held to a
    // half-second window and not to one exact frame.
    EXPECT_LT(dialog.playFacet.playFrom, before + kRate / 2);
    EXPECT_EQ(ReadSettingInt("UsageStats", "SelNone", 0), 1);

    // Go to Start while playing: from the file's start.
    dialog.editCommandsFacet.GoToStartCommand(1);
    EXPECT_TRUE(dialog.IsPlayerPlaying());
    EXPECT_EQ(dialog.playFacet.playFrom, 0);
    EXPECT_FALSE(dialog.playFacet.wasPlaying);
    StopAndWait();
}

TEST_F(GoToCommands, GoToEndModesOnATenSecondFile)
{
    struct Case
    {
        const char* what;
        int32_t mode;
        Place before;
        LSoundTime cursor;
        bool selectionKept;
    };
    // With the selection reaching 10 s and the cursor at 1 s, mode 2 stops at the selection's end.
    // That is also the file's end, yet the selection stays, which tells this row from the mode 1
    // result with the same cursor.
    const Case cases[] = {
        {"mode 1 clears the selection, file end", 1, {kRate, 2 * kRate, kRate}, 10 * kRate, false},
        {"mode 0 to the selection's end", 0, {kRate, 2 * kRate, kRate}, 2 * kRate, true},
        {"mode 2 at the processing end acts as 1", 2, {kRate, 2 * kRate, 2 * kRate}, 10 * kRate, false},
        {"mode 2 elsewhere acts as 0", 2, {kRate, 2 * kRate, kRate}, 2 * kRate, true},
        {"mode 2 with a selection to the end", 2, {kRate, 10 * kRate, kRate}, 10 * kRate, true},
        {"mode 2 without a selection", 2, {3 * kRate, 3 * kRate, 3 * kRate}, 10 * kRate, false},
    };
    KRFileWindow* w = OpenTone(10.0);
    ASSERT_NE(w, nullptr);
    KREditDocument& d = *w->Document();
    // The table spells the file's end as 10 * kRate, so the length must be exact before any row
    // can be trusted.
    ASSERT_EQ(d.sound.GetLength(), 10 * kRate);
    int count = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dialog.SetActiveSelection(w, c.before.selStart, c.before.selEnd, c.before.cursor);
        dialog.editCommandsFacet.GoToEnd(c.mode);
        EXPECT_EQ(d.cursor, c.cursor);
        if (c.selectionKept) {
            EXPECT_EQ(d.selectionStart, c.before.selStart);
            EXPECT_EQ(d.selectionEnd, c.before.selEnd);
        } else {
            EXPECT_FALSE(d.IsSelectionEffective());
        }
        EXPECT_EQ(ReadSettingInt("UsageStats", "CmEnd", 0), ++count);
    }
}

TEST_F(GoToCommands, GoToEndWhilePlayingPlaysTheLastThreeSeconds)
{
    KRFileWindow* w = OpenTone(10.0);
    ASSERT_NE(w, nullptr);
    KREditDocument& d = *w->Document();
    // From 2 s there are 8 s left, more than three, so the command moves playback to 10 - 3 = 7 s
    // and does not stop it.
    dialog.SetActiveSelection(w, 0, 0, 2 * kRate);
    dialog.Play(-1);
    ASSERT_TRUE(WaitFor([&] { return dialog.IsPlayerPlaying(); }));
    dialog.editCommandsFacet.GoToEnd(1);
    ASSERT_TRUE(dialog.IsPlayerPlaying());
    EXPECT_EQ(dialog.playFacet.playFrom, 7 * kRate);
    EXPECT_EQ(ReadSettingInt("UsageStats", "CmEnd", 0), 1);
    StopAndWait();

    // Within the last three seconds already: the cursor goes to the end and
    // playback stops.
    dialog.SetActiveSelection(w, 0, 0, 8 * kRate);
    dialog.Play(-1);
    ASSERT_TRUE(WaitFor([&] { return dialog.IsPlayerPlaying(); }));
    dialog.editCommandsFacet.GoToEnd(1);
    EXPECT_FALSE(dialog.IsPlayerPlaying());
    EXPECT_EQ(d.cursor, 10 * kRate);
}

TEST_F(GoToCommands, TheDispatcherRoutesTheGoToIdsAndWithoutAFileNothingMoves)
{
    // No file: the open-a-file-first prompt, nothing counted.
    dialog.OnCommand(3012, 0);
    dialog.OnCommand(3007, 0);
    // The default of 0 makes a count that was never written read the same as zero.
    EXPECT_EQ(ReadSettingInt("UsageStats", "CmEnd", 0), 0);
    EXPECT_EQ(ReadSettingInt("UsageStats", "CmStart", 0), 0);

    KRFileWindow* w = OpenTone(4.0);
    ASSERT_NE(w, nullptr);
    KREditDocument& d = *w->Document();
    dialog.SetActiveSelection(w, kRate, 2 * kRate, kRate);
    dialog.OnCommand(3009, 0); // Go to End of Selection
    EXPECT_EQ(d.cursor, 2 * kRate);
    dialog.OnCommand(3012, 0); // End
    EXPECT_EQ(d.cursor, 4 * kRate);
    EXPECT_FALSE(d.IsSelectionEffective());
    // The cursor lies inside the selection, at 1.5 s. Landing on 0 with the selection dropped is
    // the outcome of mode 1; modes 0 and 2 would stop at 1 s and keep it, as the direct
    // MoveToStart(0) call below does from the same state.
    dialog.SetActiveSelection(w, kRate, 2 * kRate, 3 * kRate / 2);
    dialog.OnCommand(3007, 0); // Start
    EXPECT_EQ(d.cursor, 0);
    EXPECT_FALSE(d.IsSelectionEffective());
    dialog.SetActiveSelection(w, kRate, 2 * kRate, 3 * kRate / 2);
    dialog.shownCmdlineDialogs.MoveToStart(0); // the command line's "-restart": the selection's start
    EXPECT_EQ(d.cursor, kRate);
    EXPECT_TRUE(d.IsSelectionEffective());
    dialog.SetActiveSelection(w, kRate, 2 * kRate, 3 * kRate / 2);
    dialog.OnCommand(2011, 0); // Select None
    EXPECT_FALSE(d.IsSelectionEffective());
    EXPECT_EQ(d.cursor, 3 * kRate / 2);
}

// Copy, Cut, Paste, Delete and Split at Cursor of the main window over files
// opened into a real cache (sox-made), with the clipboard ring, bookmarks,
// Undo, and the WAV bytes another program receives.

#include "app/mainwindow/main_dialog.h"

#include "audio/storage/cache_ids.h"
#include "core/settings/settings_store.h"
#include "editor/commands/clipboard/audio_clipboard.h"
#include "editor/commands/clipboard/clipboard_edit.h"
#include "editor/commands/dialogs/select_time_dialog.h"
#include "editor/commands/clipboard/system_clipboard_copy.h"
#include "editor/filewindow/file_window.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/alert.h"
#include "platform/ui/headless/inject.h"
#include "tests/app/shell/shell_sandbox_helper.h"
#include "tests/editor/files/raw_dialog_test_helper.h"
#include "toolkit/controls/number_input.h"
#include "toolkit/window/base/window.h"
#include "toolkit/window/transfer/clipboard.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// The select-region question and the speech synthesis the edits ask, watched.
class ClipDialog : public MainDialog, public KREditorRegionPicker, public KREditorSpeechSynthesis
{
public:
    // Handing out this object routes the questions asked by the edits into the overrides below.
    KREditorRegionPicker& EditorRegionPicker() override { return *this; }
    KREditorSpeechSynthesis& EditorSpeechSynthesis() override { return *this; }
    bool RunSelectRegionDialog(KRFileWindow* window, const char* action) override
    {
        // The action is noted before either path is taken, so selectDialogs also lists the dialogs
        // that are really run.
        selectDialogs.push_back(action);
        if (realSelectDialog)
            return commandGroupsFacet.RunSelectRegionDialog(window, action);
        return false; // dismissed
    }
    // Off, each question counts as dismissed; on, the real dialog opens and the test must have a
    // responder ready for it.
    bool realSelectDialog = false;
    bool SynthesizeSpeechToFile(const char*, const char*) override
    {
        // Reports failure after counting, so a paste of text reaches the speech step but gets no
        // audio from it.
        ++speechRequests;
        return false;
    }
    std::vector<std::string> selectDialogs;
    int speechRequests = 0;
};

// Gives each test a headless main window with its own cache folder, an empty clipboard ring and
// alerts that answer themselves. Tests issue commands by number, as a menu would, and then look at
// the document, the ring and the settings.
class MainDialogClipboard : public ShellSandbox
{
protected:
    void SetUp() override
    {
        ShellSandbox::SetUp();
        platform::headless::SetScreens({1920, 1080}, 1.0);
        // Each alert is answered at once with its first button, so none can block a test. The text
        // is kept as "message|informative text" for later checks.
        platform::SetAlertPresenter([this](platform::Alert& alert) {
            alerts_.push_back(alert.messageText + "|" + alert.informativeText);
            alert.Respond(platform::kAlertFirstButton);
        });
        // The cache folder must exist and be set before a test opens a file, because opened sounds
        // are stored there.
        const std::string cache = folder_ + "/cache/sounds";
        ASSERT_EQ(system(("mkdir -p '" + cache + "'").c_str()), 0);
        SetCacheFolder(cache.c_str());
        ASSERT_TRUE(LWindow::CreateTopLevelWindow(&window_, 900, 700, platform::kStyleTitled, false, nullptr));
        LWindow::Show(&window_, true);
        ring_ = GetAudioClipboardRing(); // the ring lives for the process
        // The ring is shared by the whole process. Emptying it lets the tests expect exact entry
        // counts whatever ran before.
        GetAudioClipboardRing() = LAudioClipboardRing();
    }
    void TearDown() override
    {
        // The window goes first, while the ring, the cache folder and the alert presenter are
        // still in place. The presenter captures this fixture, so it must be removed before the
        // fixture dies.
        window_.DestroyWindow();
        GetAudioClipboardRing() = LAudioClipboardRing();
        SetCacheFolder("");
        platform::SetAlertPresenter(nullptr);
        // Runs what is still queued until Step reports nothing more, so that late work doesn't run
        // after the sandbox has been taken down.
        while (platform::RunLoop::Step(false)) {
        }
        ShellSandbox::TearDown();
    }
    // A sox-made sine file in the sandbox.
    std::string MakeWav(const char* name, const char* seconds, int rate = 44100, int channels = 1)
    {
        const std::string path = folder_ + "/" + name;
        // The duration is passed to sox as text, so fractions work: "0.25" at 48000 Hz gives 12000
        // frames.
        const std::string command = "sox -n -r " + std::to_string(rate) + " -c " + std::to_string(channels) +
                                    " -b 16 '" + path + "' synth " + seconds + " sine 440 2>/dev/null";
        EXPECT_EQ(system(command.c_str()), 0) << "sox is missing";
        return path;
    }
    KRFileWindow* Open(const std::string& path)
    {
        // ASSERT macros can't be used in a function that returns a value. A failure here is only
        // recorded, and the callers check the returned pointer themselves.
        EXPECT_TRUE(window_.filesFacet.OpenFile(path.c_str()));
        KRFileWindow* w = window_.Documents().GetActiveFileWindow();
        EXPECT_TRUE(IsUsableFileWindow(w));
        return w;
    }
    static void Select(KRFileWindow* w, LSoundTime s, LSoundTime e)
    {
        SelectionRange r;
        r.start = s;
        r.end = e;
        w->SetSelection(r, kSourceOther);
    }
    static void AddBookmark(KREditDocument* d, const char* name, LSoundTime at)
    {
        d->AddBookmark(name, at);
        // The rate is written to every bookmark, so the new one gets it wherever it was placed in
        // the list.
        for (BookmarkNode& b : d->bookmarks)
            b.rate = uint32_t(d->sound.GetRate());
    }
    // Positions come in list order, so comparing them checks the order of the bookmarks as well.
    static std::vector<LSoundTime> BookmarkPositions(const KREditDocument* d)
    {
        std::vector<LSoundTime> out;
        for (const BookmarkNode& b : d->bookmarks)
            out.push_back(b.position);
        return out;
    }

    ClipDialog window_;
    LAudioClipboardRing ring_;
    // One entry for each alert shown, in order; a test that counts alerts in stages clears it in
    // between.
    std::vector<std::string> alerts_;
};

TEST_F(MainDialogClipboard, ElevenCopiesLeaveTenEntriesAndPasteGivesTheLast)
{
    // The paste alone: no region of the pasted clip (and no undo step for one).
    WriteSettingString(kSettingsCurrentUser, "Settings", "MarkPastedClip", "0");
    KRFileWindow* w = Open(MakeWav("ring.wav", "1"));
    ASSERT_NE(w, nullptr);
    for (int i = 1; i <= 11; ++i) {
        // Each copy is 100 frames longer than the one before, so a length identifies its copy: the
        // eleventh has 1100 frames.
        Select(w, 0, 100 * i);
        window_.OnCommand(2004, 0);
    }
    const LAudioClipboardRing& ring = GetAudioClipboardRing();
    // The eleventh copy pushed one entry out, while the usage counter below still counts all
    // eleven.
    EXPECT_EQ(ring.count, 10);
    ASSERT_NE(ring.Last(), nullptr);
    EXPECT_EQ(ring.Last()->GetLength(), 1100);
    EXPECT_EQ(ReadSettingInt("UsageStats", "CmCopy", 0), 11);

    Select(w, 500, 700);
    window_.OnCommand(2005, 0);
    KREditDocument* d = w->Document();
    // The paste replaces the 200 selected frames with 1100, giving 45000. The new selection runs
    // from 500 to 500 + 1100 = 1600.
    EXPECT_EQ(d->sound.GetLength(), 44100 - 200 + 1100);
    EXPECT_EQ(d->selectionStart, 500);
    EXPECT_EQ(d->selectionEnd, 1600) << "exactly the pasted audio is selected";
    EXPECT_STREQ(d->Slot(d->UndoIndex()).actionName, "Paste");
    EXPECT_EQ(ReadSettingInt("UsageStats", "CmPaste", 0), 1);
}

TEST_F(MainDialogClipboard, CopyFillsTheSourceRecordAndThePastedClipNameUnlessMarkingIsOff)
{
    struct Case
    {
        const char* mark; // null: unset
        // An unset value counts as on. The text "01" counts as off, although read as a number it
        // would equal 1.
        bool written;
    } cases[] = {{nullptr, true}, {"1", true}, {"0", false}, {"01", false}};
    const std::string wav = MakeWav("source.wav", "2");
    KRFileWindow* w = Open(wav);
    ASSERT_NE(w, nullptr);
    for (const Case& c : cases) {
        // Without this, the name written by the "1" case would still be there in the "0" case and
        // look like a fresh write.
        RemoveSettingValue(kSettingsCurrentUser, "Settings", "PastedClipName");
        if (c.mark)
            WriteSettingString(kSettingsCurrentUser, "Settings", "MarkPastedClip", c.mark);
        else
            RemoveSettingValue(kSettingsCurrentUser, "Settings", "MarkPastedClip");
        Select(w, 22050, 66150);
        window_.OnCommand(2004, 0);
        char name[kSettingTextSize];
        ReadSettingString(kSettingsCurrentUser, "Settings", "PastedClipName", "", name);
        EXPECT_EQ(std::string(name), c.written ? wav : "") << (c.mark ? c.mark : "unset");
    }
    const ClipSourceRecord& record = GetClipSourceRecord();
    EXPECT_EQ(record.fileName, "source.wav");
    // The record holds milliseconds: frame 22050 at 44100 Hz is 500 ms and frame 66150 is 1500 ms.
    EXPECT_EQ(record.startMs, 500);
    EXPECT_EQ(record.endMs, 1500);
    EXPECT_EQ(record.wholeFile, 0);
    // Two seconds at 44100 Hz are 88200 frames, so this selection covers the file from end to end
    // and sets the whole-file mark.
    Select(w, 0, 88200);
    window_.OnCommand(2004, 0);
    EXPECT_EQ(GetClipSourceRecord().wholeFile, 1);
    // Five copies have run by now, yet the list holds the copy action once.
    EXPECT_EQ(window_.frameFacet.assistantActions.Actions(), std::vector<uint32_t>{kActionCopy});
}

TEST_F(MainDialogClipboard, ClipOfAnotherRateIsConvertedOnceAndTheRingGainsTheConvertedEntry)
{
    KRFileWindow* source = Open(MakeWav("mono22.wav", "1", 22050, 1));
    ASSERT_NE(source, nullptr);
    Select(source, 0, 11025); // 0.5 s
    window_.OnCommand(2004, 0);
    ASSERT_EQ(GetAudioClipboardRing().count, 1);

    KRFileWindow* target = Open(MakeWav("stereo44.wav", "1", 44100, 2));
    ASSERT_NE(target, nullptr);
    ASSERT_NE(target, source);
    Select(target, 1000, 1000);
    window_.OnCommand(2005, 0);
    KREditDocument* d = target->Document();
    EXPECT_EQ(d->sound.GetRate(), 44100);
    EXPECT_EQ(d->sound.GetChannels(), 2);
    // Half a second is 11025 frames at 22050 Hz and about 22050 at 44100 Hz. The tolerance of 2
    // leaves room for rounding in the rate conversion.
    EXPECT_NEAR(double(d->sound.GetLength()), 44100 + 22050, 2);
    // Taken from the real result, so the checks that follow can be exact even if the conversion
    // rounded by a frame.
    const LSoundTime pasted = d->sound.GetLength() - 44100;
    EXPECT_EQ(d->selectionEnd - d->selectionStart, pasted);
    // This is a reference to the live ring, so the count read after the second paste is the
    // current one.
    const LAudioClipboardRing& ring = GetAudioClipboardRing();
    ASSERT_EQ(ring.count, 2) << "the converted clip joined the ring";
    EXPECT_EQ(ring.Last()->GetRate(), 44100);
    EXPECT_EQ(ring.Last()->GetChannels(), 2);

    // The second paste uses the converted entry as it is.
    Select(target, 0, 0);
    window_.OnCommand(2005, 0);
    EXPECT_EQ(ring.count, 2) << "no second conversion";
    // Both pastes add the same number of frames, which they could not be sure to do if the clip
    // were converted from a different source each time.
    EXPECT_EQ(d->sound.GetLength(), 44100 + 2 * pasted);
}

TEST_F(MainDialogClipboard, PasteIntoAnEmptyDocumentTakesTheClipsFormat)
{
    KRFileWindow* source = Open(MakeWav("clip48.wav", "0.25", 48000, 2));
    ASSERT_NE(source, nullptr);
    // Half of the 12000 frames are copied, so a paste of the entire file would show up in the
    // length.
    Select(source, 0, 6000);
    window_.OnCommand(2004, 0);
    ASSERT_TRUE(window_.saveFacet.NewFile(true));
    KRFileWindow* empty = window_.Documents().GetActiveFileWindow();
    ASSERT_TRUE(IsUsableFileWindow(empty));
    ASSERT_NE(empty, source);
    // The empty length is what lets the document take over 48000 Hz and two channels; a document
    // with audio keeps its own format and the clip is converted.
    ASSERT_EQ(empty->Length(), 0);
    ASSERT_TRUE(window_.Paste(empty, -1));
    EXPECT_EQ(empty->Document()->sound.GetRate(), 48000);
    EXPECT_EQ(empty->Document()->sound.GetChannels(), 2);
    EXPECT_EQ(empty->Length(), 6000);
    EXPECT_EQ(empty->Document()->selectionEnd, 6000);
}

TEST_F(MainDialogClipboard, PasteShiftsLaterBookmarksAndKeepsTheOneAtTheSplicePoint)
{
    // The paste alone: no region of the pasted clip (and no undo step for one).
    WriteSettingString(kSettingsCurrentUser, "Settings", "MarkPastedClip", "0");
    KRFileWindow* w = Open(MakeWav("marks.wav", "1"));
    ASSERT_NE(w, nullptr);
    KREditDocument* d = w->Document();
    Select(w, 0, 300);
    window_.OnCommand(2004, 0); // P = 300
    // The bookmarks come after the copy and lie before, at, inside and behind the stretch from
    // 1000 to 1100 that the paste replaces.
    AddBookmark(d, "before", 100);
    AddBookmark(d, "splice", 1000);
    AddBookmark(d, "inside", 1050);
    AddBookmark(d, "after", 5000);
    // The window's own regions move with the audio; the project's stay inside the file.
    RegionNode early, late, elsewhere;
    early.id = 1, early.start = 200, early.end = 900, early.fileName = "marks.wav";
    late.id = 2, late.start = 4000, late.end = 6000, late.fileName = "marks.wav", late.rate = 44100;
    elsewhere = late;
    // This region has the same position as the late one, so only its file name can keep it from
    // moving.
    elsewhere.id = 3, elsewhere.fileName = "other.wav";
    // The document and the project each keep their own region list; both are filled to see how the
    // paste treats each of them.
    d->regions = {early, late};
    window_.filesFacet.project.regions = {late, elsewhere};
    Select(w, 1000, 1100); // S = 100
    window_.OnCommand(2005, 0);
    // Pasting grows the stretch: nothing is lost, later marks move by P - S.
    EXPECT_EQ(BookmarkPositions(d), (std::vector<LSoundTime>{100, 1000, 1250, 5200}));
    // Integer division: 5200 * 1000 / 44100 gives 117. The milliseconds must be updated together
    // with the position.
    EXPECT_EQ(d->bookmarks.back().milliseconds, 5200 * 1000 / 44100);
    // The early region ends at 900, before the splice, and stays; the late one moves by 200 at
    // both ends.
    EXPECT_EQ(d->regions.front().start, 200);
    EXPECT_EQ(d->regions.back().start, 4200);
    EXPECT_EQ(d->regions.back().end, 6200);
    EXPECT_EQ(d->regions.back().endMilliseconds, 6200 * 1000 / 44100);
    EXPECT_EQ(window_.filesFacet.project.regions.back().start, 4000) << "another file's region is untouched";
}

TEST_F(MainDialogClipboard, DeleteRemovesTheStretchItsBookmarksAndRegionsAndUndoBringsThemBack)
{
    KRFileWindow* w = Open(MakeWav("del.wav", "1"));
    ASSERT_NE(w, nullptr);
    KREditDocument* d = w->Document();
    AddBookmark(d, "at start", 1000);
    AddBookmark(d, "inside", 1500);
    AddBookmark(d, "after", 3000);
    // Builds regions at 44100 Hz that differ only in id, range and file name.
    auto region = [](uint32_t id, LSoundTime s, LSoundTime e, const char* file) {
        RegionNode r;
        r.id = id;
        r.start = s;
        r.end = e;
        r.fileName = file;
        r.rate = 44100;
        return r;
    };
    // Around the deleted stretch 1000 to 2000: region 1 matches it, 2 only touches its start, 3
    // lies inside and 4 sticks out past the end. Region 5 has the range of 3 but belongs to
    // another file.
    window_.filesFacet.project.regions = {region(1, 1000, 2000, "del.wav"), region(2, 500, 1000, "del.wav"),
                               region(3, 1200, 1300, "del.wav"), region(4, 1500, 2500, "del.wav"),
                               region(5, 1200, 1300, "other.wav")};
    // A copy of the cut list taken before the edit, to be compared with the sound after Undo.
    const LCutListAudio before = d->sound;
    Select(w, 1000, 2000);
    window_.OnCommand(2010, 0);
    EXPECT_EQ(d->sound.GetLength(), 44100 - 1000);
    // The bookmark on the start of the stretch survives, the one inside goes, and 3000 moves back
    // by the 1000 deleted frames to 2000.
    EXPECT_EQ(BookmarkPositions(d), (std::vector<LSoundTime>{1000, 2000}));
    std::vector<uint32_t> ids;
    for (const RegionNode& r : window_.filesFacet.project.regions)
        ids.push_back(r.id);
    // Region 4 is dropped although half of it lies outside the stretch: overlapping is enough,
    // touching is not.
    EXPECT_EQ(ids, (std::vector<uint32_t>{2, 5})) << "the touching region and the other file's stay";
    // With its audio gone, the selection collapses to the start of the stretch and the cursor goes
    // there too.
    EXPECT_EQ(d->cursor, 1000);
    EXPECT_EQ(d->selectionStart, 1000);
    EXPECT_EQ(d->selectionEnd, 1000);
    EXPECT_EQ(ReadSettingInt("UsageStats", "Delete", 0), 1);
    EXPECT_STREQ(d->Slot(d->UndoIndex()).actionName, "Delete");

    // Command 9401 is Undo. It has to restore the bookmarks along with the sound, including the
    // one that was dropped.
    window_.OnCommand(9401, 0);
    EXPECT_TRUE(d->sound == before);
    EXPECT_EQ(BookmarkPositions(d), (std::vector<LSoundTime>{1000, 1500, 3000}));
}

TEST_F(MainDialogClipboard, DeleteInChannelModeKeepsTheLengthBookmarksAndRegions)
{
    KRFileWindow* w = Open(MakeWav("chan.wav", "1", 44100, 2));
    ASSERT_NE(w, nullptr);
    KREditDocument* d = w->Document();
    AddBookmark(d, "inside", 2000);
    RegionNode r;
    r.id = 7;
    r.start = 1500;
    r.end = 2500;
    r.fileName = "chan.wav";
    window_.filesFacet.project.regions = {r};
    // Channels 0 and 1 are both of this stereo file's channels, yet channel mode still silences
    // the stretch instead of taking it out.
    d->channelMode = 1;
    d->firstChannel = 0;
    d->lastChannel = 1;
    Select(w, 1000, 3000);
    window_.OnCommand(2010, 0);
    // No frame is removed, so nothing behind the stretch moves, and the bookmark and region inside
    // it stay valid.
    EXPECT_EQ(d->sound.GetLength(), 44100);
    EXPECT_EQ(BookmarkPositions(d), std::vector<LSoundTime>{2000});
    EXPECT_EQ(window_.filesFacet.project.regions.size(), 1u);
    EXPECT_EQ(d->cursor, 1000);
    EXPECT_EQ(d->selectionStart, 1000);
    EXPECT_EQ(d->selectionEnd, 1000);
    // The stretch is silence now: its segment has no cache.
    bool silent = false;
    LSoundTime at = 0;
    // The variable at adds up the lengths passed so far and so holds the start of each segment.
    // The deleted stretch must be a segment of its own, from 1000 with length 2000; if none
    // matches, silent stays false and the test fails.
    for (const LCutListSegment& s : d->sound.GetSegments()) {
        if (at == 1000 && s.length == 2000)
            silent = s.id == kSilenceCacheId;
        at += s.length;
    }
    EXPECT_TRUE(silent);
}

TEST_F(MainDialogClipboard, CutIsCopyThenDeleteAndUndoGivesTheSoundBack)
{
    // The paste alone: no region of the pasted clip (and no undo step for one).
    WriteSettingString(kSettingsCurrentUser, "Settings", "MarkPastedClip", "0");
    KRFileWindow* w = Open(MakeWav("cut.wav", "1"));
    ASSERT_NE(w, nullptr);
    KREditDocument* d = w->Document();
    const LCutListAudio before = d->sound;
    Select(w, 100, 4100);
    window_.OnCommand(kCmdCut, 0);
    // Frames 100 to 4100 make 4000, so 40100 are left and the ring's last entry holds the 4000.
    EXPECT_EQ(d->sound.GetLength(), 44100 - 4000);
    ASSERT_NE(GetAudioClipboardRing().Last(), nullptr);
    EXPECT_EQ(GetAudioClipboardRing().Last()->GetLength(), 4000);
    // The undo step of a cut carries the name of its second half, the delete.
    EXPECT_STREQ(d->Slot(d->UndoIndex()).actionName, "Delete");
    window_.OnCommand(9401, 0);
    EXPECT_TRUE(d->sound == before);

    // Paste what was cut, then undo that too.
    Select(w, 0, 0);
    window_.OnCommand(2005, 0);
    EXPECT_EQ(d->sound.GetLength(), 44100 + 4000);
    // One Undo is enough because marking is off; with it on, the paste would add a second step for
    // the region.
    window_.OnCommand(9401, 0);
    EXPECT_TRUE(d->sound == before);
}

TEST_F(MainDialogClipboard, CutAndDeleteWithoutSelectionAskAndTheDismissedDialogChangesNothing)
{
    KRFileWindow* w = Open(MakeWav("nosel.wav", "1"));
    ASSERT_NE(w, nullptr);
    KREditDocument* d = w->Document();
    // The cursor and the empty selection are put at different places, to show which of the two the
    // selection ends up at.
    w->SetCursorPosition(2000, kSourceOther);
    Select(w, 3000, 3000);
    const uint32_t undoIndex = d->UndoIndex();
    window_.OnCommand(kCmdCut, 0);
    window_.OnCommand(2010, 0);
    // Each command asks once and names itself, which the dialog uses for its title.
    EXPECT_EQ(window_.selectDialogs, (std::vector<std::string>{"Cut", "Delete"}));
    EXPECT_EQ(d->sound.GetLength(), 44100);
    // Even a dismissed question moves the empty selection from 3000 to the cursor at 2000, but it
    // adds no undo step and no ring entry.
    EXPECT_EQ(d->selectionStart, 2000);
    EXPECT_EQ(d->selectionEnd, 2000);
    EXPECT_EQ(d->UndoIndex(), undoIndex);
    EXPECT_EQ(GetAudioClipboardRing().count, 0);
}

TEST_F(MainDialogClipboard, CutAndDeleteWithoutSelectionTakeTheRangeTypedIntoTheSelectDialog)
{
    window_.realSelectDialog = true;
    KRFileWindow* w = Open(MakeWav("typed.wav", "1"));
    ASSERT_NE(w, nullptr);
    KREditDocument* d = w->Document();
    w->SetCursorPosition(2000, kSourceOther);
    Select(w, 3000, 3000);
    const uint32_t undoIndex = d->UndoIndex();
    // Cancel: the live selection the dialog showed is put back, then emptied at the cursor.
    std::string title;
    // The responder must be set before the command, because the dialog opens and closes inside
    // OnCommand. It is set anew for each dialog in this test.
    rawdialogs::Respond<SelectSpecifiedTimeDlg>([&](SelectSpecifiedTimeDlg& dlg) {
        title = dlg.nsWindow->Title();
        // Six past the hours id is the milliseconds field: 250 typed there means 0.250 s. A value
        // is changed before Cancel to prove that typed input is dropped.
        LInputUpDown::SetValue(dlg.view.get(), kSelTimeEndHoursId + 6, 900);
        rawdialogs::Press(dlg, kCmdCancel);
    });
    window_.OnCommand(kCmdCut, 0);
    EXPECT_EQ(title, "Select Region to Cut");
    EXPECT_EQ(d->sound.GetLength(), 44100);
    EXPECT_EQ(d->selectionStart, 2000);
    EXPECT_EQ(d->selectionEnd, 2000);
    EXPECT_EQ(d->UndoIndex(), undoIndex);

    // Delete with 0.250 s to 0.750 s typed: that half second goes.
    rawdialogs::Respond<SelectSpecifiedTimeDlg>([&](SelectSpecifiedTimeDlg& dlg) {
        title = dlg.nsWindow->Title();
        LInputUpDown::SetValue(dlg.view.get(), kSelTimeStartHoursId + 6, 250);
        LInputUpDown::SetValue(dlg.view.get(), kSelTimeEndHoursId + 6, 750);
        rawdialogs::Press(dlg, kCmdOK);
    });
    window_.OnCommand(2010, 0);
    EXPECT_EQ(title, "Select Region to Delete");
    // At 44100 Hz, 0.250 s is frame 11025 and 0.750 s is frame 33075. The 22050 frames between
    // them go, and the selection is left empty at 11025.
    EXPECT_EQ(d->sound.GetLength(), 44100 - 22050);
    EXPECT_EQ(d->selectionStart, 11025);
    EXPECT_EQ(d->selectionEnd, 11025);
    EXPECT_STREQ(d->Slot(d->UndoIndex()).actionName, "Delete");

    // Cut with 0 to 0.100 s: the clipboard holds exactly that tenth.
    rawdialogs::Respond<SelectSpecifiedTimeDlg>([&](SelectSpecifiedTimeDlg& dlg) {
        // The delete left an empty selection at 11025, so the cut asks again; the start is set to
        // 0 explicitly for that reason.
        LInputUpDown::SetValue(dlg.view.get(), kSelTimeStartHoursId + 6, 0);
        LInputUpDown::SetValue(dlg.view.get(), kSelTimeEndHoursId + 6, 100);
        rawdialogs::Press(dlg, kCmdOK);
    });
    window_.OnCommand(kCmdCut, 0);
    EXPECT_EQ(d->sound.GetLength(), 22050 - 4410);
    // Only this cut reached the ring; the cancelled one at the top left no entry. A tenth of a
    // second is 4410 frames, leaving 17640.
    ASSERT_EQ(GetAudioClipboardRing().count, 1);
    EXPECT_EQ(GetAudioClipboardRing().Last()->GetLength(), 4410);
    EXPECT_EQ(window_.selectDialogs, (std::vector<std::string>{"Cut", "Delete", "Cut"}));
}

TEST_F(MainDialogClipboard, SplitAtCursorRefusesTheEndsAndKeepsTheHistoryInBothParts)
{
    KRFileWindow* w = Open(MakeWav("split.wav", "1"));
    ASSERT_NE(w, nullptr);
    KREditDocument* d = w->Document();
    const LCutListAudio whole = d->sound;
    // At frame 0 or at the full length one part would be empty, so both ends are refused with an
    // alert and no file is added.
    for (LSoundTime c : {LSoundTime(0), LSoundTime(44100)}) {
        // Cleared in each pass, so the count of one alert applies to this cursor position alone.
        alerts_.clear();
        w->SetCursorPosition(c, kSourceOther);
        d->cursor = c;
        window_.OnCommand(2021, 0);
        ASSERT_EQ(alerts_.size(), 1u) << c;
        EXPECT_EQ(alerts_[0], "Split at Cursor|Please position the cursor where you want to apply the split");
        EXPECT_EQ(window_.creationFacet.GetOpenFileCount(), 1);
    }
    // One edit first, so the history has something to carry.
    Select(w, 0, 100);
    // Deleting 100 frames leaves 44000, a length that tells the state before the split apart from
    // the untouched 44100.
    window_.OnCommand(2010, 0);
    const uint32_t sourceIndex = d->UndoIndex();
    AddBookmark(d, "late", 30000);
    w->SetCursorPosition(20000, kSourceOther);
    window_.OnCommand(2021, 0);
    ASSERT_EQ(window_.creationFacet.GetOpenFileCount(), 2);
    // The new window is found by the name derived from split.wav; the original window keeps the
    // front part.
    KRFileWindow* part = window_.filesFacet.FindWindowByFileName("split_1.wav");
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(d->sound.GetLength(), 20000);
    EXPECT_EQ(part->Length(), 44000 - 20000);
    // The bookmark at 30000 lies behind the split at 20000, so it moves to the new part and is
    // counted from there: 10000.
    EXPECT_EQ(BookmarkPositions(part->Document()), std::vector<LSoundTime>{10000});
    EXPECT_TRUE(d->bookmarks.empty());
    // The new document starts with a copy of the history: the old step keeps its index and the
    // split comes right after it.
    EXPECT_EQ(part->Document()->UndoIndex(), sourceIndex + 1);
    EXPECT_STREQ(part->Document()->Slot(sourceIndex + 1).actionName, "Split");
    EXPECT_STREQ(part->Document()->Slot(sourceIndex).actionName, "Delete");
    // The two refused attempts are not counted, only the split that was carried out.
    EXPECT_EQ(ReadSettingInt("UsageStats", "CmSplit", 0), 1);

    // Undo in each part gives back the sound before the split.
    window_.RestoreUndoState(part, kUndoNewest);
    EXPECT_EQ(part->Length(), 44000);
    window_.RestoreUndoState(w, kUndoNewest);
    EXPECT_EQ(d->sound.GetLength(), 44000);
    // The second step back in the original undoes the delete, which restores the sound as it was
    // opened.
    window_.RestoreUndoState(w, kUndoNewest);
    EXPECT_TRUE(d->sound == whole);
}

TEST_F(MainDialogClipboard, TextOnTheClipboardGoesToSpeechAndPastesNothingWithoutIt)
{
    KRFileWindow* w = Open(MakeWav("text.wav", "1"));
    ASSERT_NE(w, nullptr);
    bool cleared = false;
    // Starts a new clipboard write, so the text is what the paste finds there.
    ClipboardBeginWrite(&cleared);
    PutClipboardText("hello");
    const uint32_t undoIndex = w->Document()->UndoIndex();
    EXPECT_FALSE(window_.Paste(w, -1));
    EXPECT_EQ(window_.speechRequests, 1);
    EXPECT_EQ(w->Length(), 44100);
    EXPECT_EQ(w->Document()->UndoIndex(), undoIndex);
}

TEST_F(MainDialogClipboard, AnotherProgramReceivesTheLastCopyAsA16BitWaveFile)
{
    KRFileWindow* w = Open(MakeWav("out48.wav", "2", 48000, 2));
    ASSERT_NE(w, nullptr);
    Select(w, 0, 48000);
    window_.OnCommand(2004, 0);
    // The program that pastes asks for the promised audio.
    window_.devicesFacet.clipboardPromise.ProvideClipboardData(LClipboardDataProvider::kAIFFAudio, "");
    LVector<uint8_t> bytes;
    // The flavor is named for AIFF, but its bytes are a WAV file, as the soxi checks below
    // confirm.
    ASSERT_TRUE(ReadClipboardFlavor(kUTTypeAIFFAudio, &bytes));
    // A plain WAV header takes 44 bytes, so anything longer also carries samples.
    ASSERT_GT(bytes.Count(), 44u);
    const std::string out = folder_ + "/pasted.wav";
    {
        // As the scope ends the stream is closed, and soxi then reads a complete file.
        std::ofstream file(out, std::ios::binary);
        file.write(reinterpret_cast<const char*>(bytes.Data()), std::streamsize(bytes.Count()));
    }
    auto soxi = [&out](const char* option) {
        std::string text;
        FILE* p = popen(("soxi " + std::string(option) + " '" + out + "'").c_str(), "r");
        char line[64] = {};
        if (p && fgets(line, sizeof line, p))
            text = line;
        if (p)
            pclose(p);
        return text;
    };
    EXPECT_EQ(soxi("-r"), "48000\n");
    EXPECT_EQ(soxi("-c"), "2\n");
    EXPECT_EQ(soxi("-b"), "16\n");
    // One second was selected from a two-second file, so 48000 frames show that the selection and
    // not the entire file was offered.
    EXPECT_EQ(soxi("-s"), "48000\n");

    // Our own paste of those bytes reads the same audio back.
    LCutListAudio back;
    // Returns 0 on success and fills the cut list with the decoded audio.
    EXPECT_EQ(PasteWaveBytes(nullptr, bytes.Data(), bytes.Count(), &back), 0);
    EXPECT_EQ(back.GetRate(), 48000);
    EXPECT_EQ(back.GetChannels(), 2);
    EXPECT_EQ(back.GetLength(), 48000);
}

} // namespace

namespace {

// Reports its own destruction through a flag, so a test can tell when the window really dies.
class WatchedWindow : public LWindow
{
public:
    explicit WatchedWindow(bool* destroyed) : destroyed_(destroyed) {}
    ~WatchedWindow() override { *destroyed_ = true; }

private:
    // Not owned. The flag must outlive the window, because the destructor writes to it.
    bool* destroyed_;
};

TEST_F(MainDialogClipboard, ClosedAnalysisWindowIsDestroyedLaterOutsideTheCall)
{
    bool destroyed = false;
    auto fft = std::make_unique<WatchedWindow>(&destroyed);
    ASSERT_TRUE(LWindow::CreateTopLevelWindow(fft.get(), 300, 200, platform::kStyleTitled, false, nullptr));
    window_.eventsFacet.fftWindow = std::move(fft);
    window_.clipboardFacet.CloseFFTWindow(window_.view.get());
    // The owner lets go of the window at once, though the object itself lives on until the run
    // loop gets to it. Destroying it inside the call could pull it away from code still using it.
    EXPECT_EQ(window_.eventsFacet.fftWindow, nullptr);
    EXPECT_FALSE(destroyed) << "not inside the call that closed it";
    // The limit of 20 steps makes a window that is never destroyed a failed check instead of an
    // endless loop.
    for (int i = 0; i < 20 && !destroyed; ++i)
        platform::RunLoop::Step(false);
    EXPECT_TRUE(destroyed);
    window_.clipboardFacet.CloseFFTWindow(window_.view.get()); // nothing open: nothing happens
}

} // namespace

namespace {

TEST_F(MainDialogClipboard, DeleteRegionIsOneUndoStepAndRebuildsTheOverlays)
{
    KRFileWindow* w = Open(MakeWav("regions.wav", "1"));
    ASSERT_NE(w, nullptr);
    RegionNode a, b;
    a.id = 1, a.start = 100, a.end = 200, a.fileName = "regions.wav";
    b.id = 2, b.start = 300, b.end = 900, b.fileName = "regions.wav";
    window_.filesFacet.project.regions = {a, b};
    // Writing to the project list doesn't touch the views. This call builds their overlays, so the
    // later checks start from two of them.
    w->RefreshRegions(window_.filesFacet.project.regions, true, 0, false, 0);
    ASSERT_EQ(w->mainView.regions.size(), 2u);
    // One call has to update three places: the project's list and the overlays of the main view
    // and the overview.
    window_.clipboardFacet.DeleteRegion(1, true);
    ASSERT_EQ(window_.filesFacet.project.regions.size(), 1u);
    EXPECT_EQ(window_.filesFacet.project.regions.front().id, 2u);
    ASSERT_EQ(w->mainView.regions.size(), 1u);
    EXPECT_EQ(w->overviewView.regions.front().id, 2u);
    KREditDocument* d = w->Document();
    EXPECT_STREQ(d->Slot(d->UndoIndex()).actionName, "Delete Region");
    // A single Undo must be enough to bring back the region, since the delete is recorded as one
    // named step.
    window_.OnCommand(9401, 0);
    EXPECT_EQ(window_.filesFacet.project.regions.size(), 2u) << "Undo brings the region back";
}

} // namespace

namespace {

TEST_F(MainDialogClipboard, NewFileIfNoneOpenMakesAQuietHiddenFileOnlyWhenNoneIsLeft)
{
    KRFileWindow* w = Open(MakeWav("kept.wav", "0.1"));
    ASSERT_NE(w, nullptr);
    // With a file still open the call must do nothing: the count stays at one and the document
    // area stays visible.
    window_.clipboardFacet.NewFileIfNoneOpen();
    EXPECT_EQ(window_.creationFacet.GetOpenFileCount(), 1);
    EXPECT_FALSE(window_.creationFacet.IsDocumentAreaHidden());

    window_.creationFacet.CloseFileWindow(w);
    ASSERT_EQ(window_.creationFacet.GetOpenFileCount(), 0);
    // Now nothing is open, so a new file is made. It counts as open while the document area is
    // hidden, and no alert is raised.
    window_.clipboardFacet.NewFileIfNoneOpen();
    EXPECT_EQ(window_.creationFacet.GetOpenFileCount(), 1);
    EXPECT_TRUE(alerts_.empty()) << "the quiet form asks nothing";
    EXPECT_TRUE(window_.creationFacet.IsDocumentAreaHidden());
}

} // namespace

// Crossfade Selection over sox-made files in real caches, through the real
// crossfade editor (run headless, scripted inside its modal loop): where the
// editor's starts come from on first and later use, and the result replacing
// the file as one undo step; Crossfade to Other Clip's bookmark offer and
// normalising as stored.

#include "app/mainwindow/main_dialog.h"
#include "tests/app/mainwindow/editor_tools_over.h"

#include "audio/storage/cache_ids.h"
#include "core/settings/settings_store.h"
#include "editor/commands/fades/crossfade/crossfade_editor.h"
#include "editor/commands/fades/crossfade/crossfade_to_clip.h"
#include "editor/filewindow/file_window.h"
#include "platform/audio/device_table.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/alert.h"
#include "platform/ui/headless/inject.h"
#include "tests/app/shell/shell_sandbox_helper.h"
#include "tests/editor/files/raw_dialog_test_helper.h"
#include "tests/editor/commands/fades/crossfade_dialog_helper.h"
#include "toolkit/controls/text_input.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// CrossfadeStartFromCaller turns a frame position into milliseconds, drops the fraction, then caps
// the result at the clip's length less 1000 ms.
TEST(CrossfadeStartFromCaller, ExactMillisecondsKeptASecondInsideTheClip)
{
    LCutListAudio clip;
    clip.SetFormat(44100, 1);
    // 132300 + 22050 = 154350 frames, so the cap works out at 3500 - 1000 = 2500 ms; a start of
    // 132300 frames (3000 ms) is pulled back to it.
    clip.InsertSilence(0, 44100 * 3 + 22050); // 3500 ms
    LCutListAudio rateless;
    // At rate 0 the length in milliseconds is taken as 0, so the cap is 0 - 1000 = -1000. The
    // function passes that negative value on without clamping it to 0; callers have to expect it.
    rateless.SetFormat(0, 1);
    struct Case
    {
        const char* what;
        const LCutListAudio* clip;
        LSoundTime frames;
        int32_t rate;
        int64_t want;
    };
    // At 44100 Hz a millisecond is 44.1 frames: 22 frames are 0.499 ms and give 0, 45 are 1.02 ms
    // and give 1, 44099 are 999.98 ms and give 999.
    const Case cases[] = {
        {"0.5 ms in: 0", &clip, 22, 44100, 0},
        {"exactly 1 ms", &clip, 45, 44100, 1},
        {"truncated, not rounded", &clip, 44099, 44100, 999},
        {"a second before the end at most", &clip, 44100 * 3, 44100, 2500},
        {"inside the cap", &clip, 44100 * 2, 44100, 2000},
        {"a clip at rate 0 counts as 0 ms", &rateless, 44100, 44100, -1000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CrossfadeStartFromCaller(*c.clip, c.frames, c.rate), c.want) << c.what;
}

// Records the bookmark offer and the normalise dialog after a crossfade to
// another clip; the dialog, handed to the window's effect commands, is declined.
class CrossfadeWindow : public MainDialog, public ShownEffectDialogs
{
public:
    // MainDialog is the first base, so its facets already exist when ShownEffectDialogs receives
    // them. Keep that base order.
    CrossfadeWindow() : ShownEffectDialogs(*this, *this, effectCommandsFacet)
    {
        effectCommandsFacet.SetDialogs(this);
    }
    // The ShownEffectDialogs part is destroyed before MainDialog, so the facet has to drop its
    // pointer here, or it would hold a dead object while the window is torn down.
    ~CrossfadeWindow() override { effectCommandsFacet.SetDialogs(nullptr); }
    // Wraps the window's real tools and replaces the bookmark offer with a recorder, so a test can
    // check the offered range without any prompt.
    struct Tools : EditorToolsOver
    {
        Tools(KREditorTools& real, std::vector<std::pair<LSoundTime, LSoundTime>>& offers)
            : EditorToolsOver(real), offers_(offers)
        {
        }
        void BookmarkInsertedFile(KRFileWindow*, LSoundTime start, LSoundTime end) override
        {
            offers_.push_back({start, end});
        }
        // This refers to the window's offers, which is declared after tools and so is not yet
        // constructed when the reference is bound. The constructor may store the reference but
        // must not use the vector.
        std::vector<std::pair<LSoundTime, LSoundTime>>& offers_;
    } tools{activeRefreshFacet, offers};
    KREditorTools& EditorTools() override { return tools; }
    // Returning false declines the dialog, so no normalising follows and the lengths and undo
    // names checked later are those of the crossfade itself.
    bool RunNormalizeDialog(KRFileWindow*, const LCutListAudio&, NormalizeSettings*) override
    {
        ++normalizeDialogs;
        return false;
    }
    std::vector<std::pair<LSoundTime, LSoundTime>> offers;
    int normalizeDialogs = 0;
};

// Fixture with one real top-level window per test, plus the sandbox's settings and folder. Tests
// open a generated file, select a range, script the dialog, then send the menu command through
// OnCommand.
class CrossfadeSelection : public ShellSandbox
{
protected:
    void SetUp() override
    {
        ShellSandbox::SetUp();
        platform::headless::SetScreens({1920, 1080}, 1.0);
        // An alert would otherwise wait for a click that never comes in a headless run. The
        // presenter logs its text and answers with the first button; it captures this, so TearDown
        // has to remove it.
        platform::SetAlertPresenter([this](platform::Alert& alert) {
            alerts_.push_back(alert.messageText + "|" + alert.informativeText);
            alert.Respond(platform::kAlertFirstButton);
        });
        // The null device only: no sound card is asked.
        platform::audio::testing::ResetAll();
        platform::audio::Device speakers;
        speakers.id = 30;
        speakers.uid = "speakers";
        speakers.name = "Speakers";
        speakers.outputChannels = 2;
        devices_ = {speakers};
        // The table is handed over by address, so devices_ has to stay alive and in place until
        // TearDown passes nullptr.
        platform::audio::testing::SetDeviceTable(&devices_);
        const std::string cache = folder_ + "/cache/sounds";
        ASSERT_EQ(system(("mkdir -p '" + cache + "'").c_str()), 0);
        SetCacheFolder(cache.c_str());
        ASSERT_TRUE(LWindow::CreateTopLevelWindow(&window_, 900, 700, platform::kStyleTitled, false, nullptr));
        LWindow::Show(&window_, true);
    }
    void TearDown() override
    {
        // The window goes first and the run loop is then stepped until it reports nothing more, so
        // that leftover work runs while the cache folder, device table and alert presenter are
        // still in place.
        window_.DestroyWindow();
        while (platform::RunLoop::Step(false)) {
        }
        SetCacheFolder("");
        platform::audio::testing::SetDeviceTable(nullptr);
        platform::audio::testing::ResetAll();
        platform::SetAlertPresenter(nullptr);
        ShellSandbox::TearDown();
    }
    // Writes a mono 16-bit sine at 44100 Hz, replacing an earlier file of that name, and opens it:
    // Open(4) gives 176400 frames. It returns nullptr when no usable window results, so callers
    // assert on it. The name goes into a single-quoted shell word and must not contain a quote.
    KREditDocument* Open(double seconds, const std::string& name = "x.wav")
    {
        const std::string path = folder_ + "/" + name;
        EXPECT_EQ(system(("sox -n -r 44100 -c 1 -b 16 '" + path + "' synth " + std::to_string(seconds) +
                          " sine 440 vol 0.5 2>/dev/null")
                             .c_str()),
                  0);
        EXPECT_TRUE(window_.filesFacet.OpenFile(path.c_str()));
        KRFileWindow* w = window_.Documents().GetActiveFileWindow();
        return IsUsableFileWindow(w) ? w->Document() : nullptr;
    }
    // Runs 4022 with a script inside the editor; the starts it showed.
    CrossfadeValues Run(bool ok)
    {
        CrossfadeValues shown;
        // A marker no case expects: if the command never brings up the editor, the start checks
        // fail instead of passing on leftover zeros.
        shown.fadeOutStartMs = shown.fadeInStartMs = -12345;
        // The script has to be in place before the command is sent, because OnCommand does not
        // return until the modal editor closes. That also makes it fine to capture the local shown
        // by reference.
        crossfadetest::Respond([&shown, ok](CrossfadeDialog& d) {
            shown = d.ShownValues();
            if (ok)
                d.OnStandardCommand(kCmdOK, 0);
            else
                d.EndDialog(kCmdCancel);
        });
        window_.OnCommand(4022, 0);
        return shown;
    }
    static void Put(const char* section, const char* key, const char* value)
    {
        WriteSettingString(kSettingsCurrentUser, section, key, value);
    }

    CrossfadeWindow window_;
    std::vector<platform::audio::Device> devices_;
    std::vector<std::string> alerts_;
};

TEST_F(CrossfadeSelection, FirstUseStartsAtTheMiddleOrASecondInFromTheNearEnd)
{
    struct Case
    {
        const char* what;
        LSoundTime start, end, cursor;
        int64_t wantOut, wantIn;
    };
    // The file is 4000 ms long and R is 1000 ms. A cursor at 13230 (300 ms) gives R, one at 170000
    // (about 3855 ms) gives 4000 - 1000 = 3000, and the whole file gives 4000 / 2 = 2000. A real
    // selection is converted directly: 110250 / 44.1 = 2500.
    const Case cases[] = {
        {"the whole file: both at the middle", 0, 176400, 0, 2000, 2000},
        {"near the start, no selection: both at R", 13230, 13230, 13230, 1000, 1000},
        {"near the end, no selection: both at L - R", 170000, 170000, 170000, 3000, 3000},
        {"a selection: its ends", 44100, 110250, 44100, 1000, 2500},
        {"a selection 0.5 ms in: the fade-out at 0", 22, 88200, 22, 0, 2000},
    };
    for (const Case& c : cases) {
        // Opened afresh for every case, so no selection or undo state carries over from the one
        // before.
        KREditDocument* d = Open(4);
        ASSERT_NE(d, nullptr);
        KRFileWindow* w = window_.Documents().GetActiveFileWindow();
        window_.SetActiveSelection(w, c.start, c.end, c.cursor);
        const uint32_t undo = d->UndoIndex();
        const CrossfadeValues shown = Run(false);
        EXPECT_EQ(shown.fadeOutStartMs, c.wantOut) << c.what;
        EXPECT_EQ(shown.fadeInStartMs, c.wantIn) << c.what;
        // Cancelled: nothing changed and the command still counts as unused.
        EXPECT_EQ(d->UndoIndex(), undo) << c.what;
        EXPECT_EQ(d->sound.GetLength(), 176400) << c.what;
    }
    // The default text comes back because five cancelled runs left the key unwritten. The cases
    // depend on this: a count stored by one would turn the next into a later use.
    char text[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, "UsageStats", "CrossFade", "<absent>", text);
    EXPECT_STREQ(text, "<absent>");
}

TEST_F(CrossfadeSelection, OkReplacesTheSoundAsOneUndoStep)
{
    KREditDocument* d = Open(4);
    ASSERT_NE(d, nullptr);
    KRFileWindow* w = window_.Documents().GetActiveFileWindow();
    // Equal fades with no gap overlap completely, so the fade length does not change the result: 1
    // s before the fade-out plus 2 s from the fade-in onwards makes 3 s.
    Put("CrossFade", "FadeOutTimeMS", "500");
    Put("CrossFade", "FadeInTimeMS", "500");
    Put("CrossFade", "GapTimeMS", "0");
    window_.SetActiveSelection(w, 44100, 88200, 44100);
    const uint32_t undo = d->UndoIndex();
    const CrossfadeValues shown = Run(true);
    EXPECT_EQ(shown.fadeOutStartMs, 1000);
    EXPECT_EQ(shown.fadeInStartMs, 2000);
    // Out at 1 s and in at 2 s: the second between them is gone.
    EXPECT_EQ(d->sound.GetLength(), 44100 * 3);
    EXPECT_EQ(d->sound.GetRate(), 44100);
    EXPECT_EQ(d->UndoIndex(), undo + 1);
    EXPECT_STREQ(d->Slot(d->UndoIndex()).actionName, "Crossfade Selection");
    // Accepting the editor is what counts as a use: the counter goes from absent to 1 and the
    // command id heads the recent effects.
    EXPECT_EQ(ReadSettingInt("UsageStats", "CrossFade", 0), 1);
    EXPECT_EQ(ReadSettingInt("ContextMenu", "RecentEffect0", 0), 4022);
    // One step back must restore the full 4 s, which shows that the cut and the mix were stored
    // together.
    window_.RestoreUndoState(w, kUndoNewest);
    EXPECT_EQ(d->sound.GetLength(), 44100 * 4);
}

TEST_F(CrossfadeSelection, LaterUsesOfTheWholeFileKeepTheEditorsStoredStarts)
{
    KREditDocument* d = Open(4);
    ASSERT_NE(d, nullptr);
    KRFileWindow* w = window_.Documents().GetActiveFileWindow();
    // A count above zero makes this a later use, so the stored starts below replace the middle and
    // the one-second defaults. They are stored as time text: 0:00:00.700 is shown as 700 ms.
    Put("UsageStats", "CrossFade", "3");
    Put("CrossFade", "FadeOutStart", "0:00:00.700");
    Put("CrossFade", "FadeInStart", "0:00:02.300");
    struct Case
    {
        const char* what;
        LSoundTime start, end, cursor;
        int64_t wantOut, wantIn;
    };
    const Case cases[] = {
        {"the whole file", 0, 176400, 88200, 700, 2300},
        {"near the start without a selection", 100, 100, 100, 700, 2300},
        {"a selection still gives its ends", 44100, 132300, 88200, 1000, 3000},
    };
    // One document serves all three cases: the runs are cancelled, so the stored starts are still
    // 700 and 2300 when the second case reads them.
    for (const Case& c : cases) {
        window_.SetActiveSelection(w, c.start, c.end, c.cursor);
        const CrossfadeValues shown = Run(false);
        EXPECT_EQ(shown.fadeOutStartMs, c.wantOut) << c.what;
        EXPECT_EQ(shown.fadeInStartMs, c.wantIn) << c.what;
        // Showing and cancelling the editor must leave the user's selection as it was.
        EXPECT_EQ(d->selectionStart, c.start) << c.what;
    }
}

TEST_F(CrossfadeSelection, ClipDialogLeftForAPickShowsTheBarThatBringsItBack)
{
    // A long name: the bar's text is cut at 259 characters.
    const std::string name = std::string(200, 'n') + ".wav";
    KREditDocument* d = Open(2, name);
    ASSERT_NE(d, nullptr);
    struct Case
    {
        int32_t reason;
        int32_t wantKind;
        const char* wantStart;
    };
    // The two pick reasons lead to different bar kinds, 17 for a selection and 18 for a cursor,
    // while the text opens with the file name in both.
    const Case cases[] = {
        {kClipPickSelection, 17, "In file \"nnn"},
        {kClipPickCursor, 18, "In file \"nnn"},
    };
    for (const Case& c : cases) {
        // Cleared per case, so a bar left from the previous pick cannot satisfy the checks.
        window_.notificationsFacet.messageBarKind = 0;
        window_.dispatchFacet.lastMessageBarText.clear();
        const uint32_t undo = d->UndoIndex();
        rawdialogs::Respond<CrossfadeToClipDialog>(
            [&c](CrossfadeToClipDialog& dialog) { dialog.PickFromMainWindow(c.reason); });
        window_.OnCommand(4050, 0);
        EXPECT_EQ(window_.notificationsFacet.messageBarKind, c.wantKind);
        EXPECT_EQ(window_.dispatchFacet.lastMessageBarText.size(), 259u);
        // rfind with position 0 is a starts-with test; it matches at index 0 or not at all.
        EXPECT_EQ(window_.dispatchFacet.lastMessageBarText.rfind(c.wantStart, 0), 0u)
            << window_.dispatchFacet.lastMessageBarText;
        // Leaving the dialog for a pick is not an edit: no undo step, and still 2 s, or 88200
        // frames.
        EXPECT_EQ(d->UndoIndex(), undo);
        EXPECT_EQ(d->sound.GetLength(), 88200);
    }
    // Closed without a pick: no bar.
    window_.notificationsFacet.messageBarKind = 0;
    rawdialogs::Respond<CrossfadeToClipDialog>(
        [](CrossfadeToClipDialog& dialog) { dialog.EndDialog(kCmdCancel); });
    window_.OnCommand(4050, 0);
    EXPECT_EQ(window_.notificationsFacet.messageBarKind, 0);
}

TEST_F(CrossfadeSelection, CrossfadeToOtherClipOffersBookmarksAndNormalisesAsStored)
{
    // The end join: the file fades out from 2 s for 1 s over the clip's first
    // second, so the 2 s clip lies at 2 s to 4 s of the 4 s result.
    Put("CFClpEnd", "FadeOutStart", "0:00:02.000");
    Put("CFClpEnd", "FadeOutTimeMS", "1000");
    Put("CFClpEnd", "FadeInStart", "0:00:00.000");
    Put("CFClpEnd", "FadeInTimeMS", "1000");
    // Marks the end join as used before, so the starts stored above apply rather than first-use
    // ones. The lengths then give 3 s + 2 s - 1 s of overlap = 4 s.
    Put("UsageStats", "CFClpEnd", "1");
    const std::string clip = folder_ + "/clip.wav";
    ASSERT_EQ(
        system(("sox -n -r 44100 -c 1 -b 16 '" + clip + "' synth 2 sine 660 vol 0.5 2>/dev/null").c_str()),
        0);
    struct Case
    {
        const char* flag; // "Bookmark" and "Normalize" as stored
        size_t offers;
        int normalizeDialogs;
    };
    // An empty stored flag behaves like "0": no bookmark offer and no normalise dialog.
    const Case cases[] = {{"1", 1, 1}, {"0", 0, 0}, {"", 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("flag '") + c.flag + "'");
        KREditDocument* d = Open(3, std::string("song") + c.flag + ".wav");
        ASSERT_NE(d, nullptr);
        // The window outlives the loop pass, so its recorders are emptied to count this run alone.
        window_.offers.clear();
        window_.normalizeDialogs = 0;
        Put("CrossFadeToClip", "Bookmark", c.flag);
        Put("CrossFadeToClip", "Normalize", c.flag);
        rawdialogs::Respond<CrossfadeToClipDialog>([&clip](CrossfadeToClipDialog& dialog) {
            LTextField::SetText(&dialog, kClipPathId, clip.c_str());
            // The dialog is told about the new path by hand, as the text field would do after
            // typing, before OK is pressed.
            dialog.OnCommand(kClipPathId, 0);
            rawdialogs::Press(dialog, kCmdOK);
        });
        window_.OnCommand(4050, 0);
        ASSERT_EQ(d->sound.GetLength(), 4 * 44100);
        EXPECT_STREQ(d->Slot(d->UndoIndex()).actionName, "Crossfade to Other Clip");
        // The whole file selected.
        EXPECT_EQ(std::min(d->selectionStart, d->selectionEnd), 0);
        EXPECT_EQ(std::max(d->selectionStart, d->selectionEnd), 4 * 44100);
        // This has to be fatal, since the next check reads offers[0].
        ASSERT_EQ(window_.offers.size(), c.offers);
        if (c.offers) {
            // The offer covers the inserted clip alone, frames 88200 to 176400, overlap included.
            EXPECT_EQ(window_.offers[0], (std::pair<LSoundTime, LSoundTime>{2 * 44100, 4 * 44100}));
        }
        EXPECT_EQ(window_.normalizeDialogs, c.normalizeDialogs);
    }
}

} // namespace

// Repeat Loop, Insert Silence, Insert File, the trims and Recall Mark
// Selection over sox-made files in real caches, with the dialogs, the open
// panel and the free-space probe scripted and message boxes answered by the
// alert presenter.

#include "app/mainwindow/main_dialog.h"
#include "tests/app/mainwindow/editor_tools_over.h"

#include "audio/analysis/cache_retention.h"
#include "audio/storage/cache_ids.h"
#include "audio/storage/cache_streams.h"
#include "core/settings/settings_store.h"
#include "core/threads/task_context.h"
#include "editor/commands/edits/document_disk_space.h"
#include "editor/filewindow/file_window.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/alert.h"
#include "platform/ui/headless/inject.h"
#include "tests/app/shell/shell_sandbox_helper.h"
#include "tests/editor/files/raw_dialog_test_helper.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/dialogs/property_sheet.h"
#include "toolkit/window/base/window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

// The probe is a free function with no fixture to read from, so its answer lives in a global.
// SetUp puts it back to UINT64_MAX before each test of the fixture, so a small value set by one
// test does not reach the next.
uint64_t gFreeBytes = UINT64_MAX;
uint64_t ProbeFree(const char*)
{
    return gFreeBytes;
}

// Cancels at its n-th cancellation test (1-based), counting them.
class CancelAt : public LNullTaskContext
{
public:
    explicit CancelAt(int n) : n_(n) {}
    // True on exactly one call. A task that kept testing after the cancel would be told to go on
    // and would raise the count beyond n_, so comparing the count with n_ also shows that it
    // stopped.
    bool IsCancelled() override { return ++tests == n_; }
    int tests = 0;

private:
    int n_;
};

// A main window whose prompts, trims and task runner are scripted. Tests set fields such as
// repeatCount, silenceMs, chosen and cancelAtTest before sending a command, then read what the
// overrides noted in fields such as shownLimits, offers and trims. The notes pile up across
// commands unless a test clears them.
class InsertRepeatDialog : public MainDialog
{
public:
    InsertRepeatDialog()
    {
        editCommandsFacet.SetDialogs(&dialogs_);
        editCommandsFacet.SetTrims(&trims_);
    }
    // dialogs_ and trims_ are members and die before the MainDialog base, so the facet must let go
    // of both pointers here, while they are still valid.
    ~InsertRepeatDialog() override
    {
        editCommandsFacet.SetDialogs(nullptr);
        editCommandsFacet.SetTrims(nullptr);
    }
    // Runs the task at once on the calling thread, so its effects can be checked as soon as
    // OnCommand returns, and passes its status back unchanged. A cancelAtTest of 0 means no
    // cancel, and cancelTests then keeps its earlier value.
    int RunEffectTask(const char* title, const std::function<int(LTaskContext*)>& run) override
    {
        taskTitles.push_back(title);
        if (cancelAtTest > 0) {
            CancelAt task(cancelAtTest);
            const int status = run(&task);
            cancelTests = task.tests;
            return status;
        }
        LNullTaskContext task;
        return run(&task);
    }
    // The offer of bookmarks at the inserted clip (its dialog is not run here).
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
        // This reference is bound while the window's offers vector is not yet constructed, because
        // tools is declared before it. The constructor may therefore store the reference but must
        // not touch the vector.
        std::vector<std::pair<LSoundTime, LSoundTime>>& offers_;
    } tools{activeRefreshFacet, offers};
    KREditorTools& EditorTools() override { return tools; }
    bool IsAssistantBarShown() override { return true; }

    // Zero or less plays a dismissed prompt, for this and for silenceMs; an empty chosen path does
    // the same for the open panel.
    int repeatCount = 0;
    int32_t silenceMs = 0;
    int32_t shownSilence = 0;
    std::string chosen;
    std::string shownFormat;
    int cancelAtTest = 0;
    int cancelTests = 0;
    bool detectedFinds = false;
    std::vector<std::pair<LSoundTime, LSoundTime>> offers;
    std::vector<int32_t> shownLimits;
    std::vector<std::string> taskTitles;
    std::vector<std::string> trims;

private:
    // The repeat and silence prompts and the open panel, scripted; the Trim
    // Silences sheet is the real one.
    class Dialogs : public ShownEditDialogs
    {
    public:
        explicit Dialogs(InsertRepeatDialog& window) : ShownEditDialogs(window, window), w_(window) {}
        // The count does not travel through the return value: an accepted prompt leaves it in the
        // RepeatNumTimes setting, where the command has to pick it up. The limit is noted before
        // the answer is decided, so even a dismissed prompt leaves a trace, and an empty
        // shownLimits means the prompt never ran.
        bool RunRepeatLoopPrompt(int32_t limit) override
        {
            w_.shownLimits.push_back(limit);
            if (w_.repeatCount < 1)
                return false;
            WriteSettingString(kSettingsCurrentUser, "StoredValues", "RepeatNumTimes",
                               std::to_string(w_.repeatCount).c_str());
            return true;
        }
        // ms works both ways. The value coming in is what the prompt would show and is noted
        // first; a dismissed prompt leaves it unchanged.
        bool RunInsertSilencePrompt(int32_t* ms) override
        {
            w_.shownSilence = *ms;
            if (w_.silenceMs < 1)
                return false;
            *ms = w_.silenceMs;
            return true;
        }
        // The folder is the path up to its last slash, without the slash: "/a/b/clip.wav" gives
        // "/a/b".
        bool ChooseInsertFile(std::string* path, std::string* folder, const char* format) override
        {
            w_.shownFormat = format;
            if (w_.chosen.empty())
                return false;
            *path = w_.chosen;
            *folder = w_.chosen.substr(0, w_.chosen.rfind('/'));
            return true;
        }

    private:
        InsertRepeatDialog& w_;
    };
    // The two trims Auto Trim tries, noted in turn.
    class Trims : public MainDialogEditTrims
    {
    public:
        explicit Trims(InsertRepeatDialog& window) : w_(window) {}
        // The scripted answer decides whether Auto Trim goes on: after false it also calls
        // AutoTrimEdges for the same end of the file, after true it does not.
        bool TrimDetectedSilence(int32_t kind) override
        {
            w_.trims.push_back("detected " + std::to_string(kind));
            return w_.detectedFinds;
        }
        bool AutoTrimEdges(bool start, bool end) override
        {
            w_.trims.push_back(std::string("auto ") + (start ? "start" : "") + (end ? "end" : ""));
            return true;
        }

    private:
        InsertRepeatDialog& w_;
    };
    Dialogs dialogs_{*this};
    Trims trims_{*this};
};

class InsertRepeatTrim : public ShellSandbox
{
protected:
    void SetUp() override
    {
        ShellSandbox::SetUp();
        platform::headless::SetScreens({1920, 1080}, 1.0);
        // Each alert is answered at once, so a command that asks something cannot wait for a user.
        // Both texts are joined with '|' so a test can compare the whole message as one string.
        // alertAnswer_ is read when the alert comes up, so a test can change it between commands.
        platform::SetAlertPresenter([this](platform::Alert& alert) {
            alerts_.push_back(alert.messageText + "|" + alert.informativeText);
            alert.Respond(alertAnswer_);
        });
        const std::string cache = folder_ + "/cache/sounds";
        ASSERT_EQ(system(("mkdir -p '" + cache + "'").c_str()), 0);
        SetCacheFolder(cache.c_str());
        gFreeBytes = UINT64_MAX;
        SetFreeDiskSpaceProbe(ProbeFree);
        ASSERT_TRUE(LWindow::CreateTopLevelWindow(&window_, 900, 700, platform::kStyleTitled, false, nullptr));
        LWindow::Show(&window_, true);
    }
    void TearDown() override
    {
        window_.DestroyWindow();
        // Drains the events still queued after the window is destroyed. The probe, cache folder
        // and alert presenter are reset only afterwards, because that pending work may still need
        // them; the presenter also captures this fixture and must not outlive it.
        while (platform::RunLoop::Step(false)) {
        }
        SetFreeDiskSpaceProbe(nullptr);
        SetCacheFolder("");
        platform::SetAlertPresenter(nullptr);
        ShellSandbox::TearDown();
    }
    // Writes a 16-bit file into the sandbox folder and returns its path. The tool's own messages
    // are thrown away, so failure shows only through its exit status. EXPECT is used because a
    // gtest ASSERT cannot return from a function that yields a value.
    std::string Sox(const char* name, const std::string& format, const std::string& effects)
    {
        const std::string path = folder_ + "/" + name;
        EXPECT_EQ(system(("sox -n " + format + " -b 16 '" + path + "' " + effects + " 2>/dev/null").c_str()),
                  0)
            << "sox is missing";
        return path;
    }
    // Returns the document of the active window, or null when there is none, so callers assert on
    // the result before using it. The document belongs to its window.
    KREditDocument* Open(const std::string& path)
    {
        EXPECT_TRUE(window_.filesFacet.OpenFile(path.c_str()));
        KRFileWindow* w = window_.Documents().GetActiveFileWindow();
        EXPECT_TRUE(IsUsableFileWindow(w));
        return w ? w->Document() : nullptr;
    }
    KRFileWindow* Active() { return window_.Documents().GetActiveFileWindow(); }
    void Select(LSoundTime start, LSoundTime end)
    {
        // Passing the current cursor back in keeps it where it was, so only the selection changes.
        window_.SetActiveSelection(Active(), start, end, Active()->Document()->cursor);
    }
    // All frames of the sound, interleaved.
    static std::vector<float> Frames(const LCutListAudio& sound)
    {
        // Sample c of frame i ends up at i * channels + c, which is the indexing the tests use. An
        // empty sound gives an empty vector without a read.
        LSoundSource source;
        CreateCutListSource(source, sound);
        std::vector<float> out(size_t(sound.GetLength()) * sound.GetChannels());
        if (!out.empty())
            source->Read(out.data(), sound.GetLength());
        return out;
    }
    static std::vector<int64_t> BookmarkMs(const KREditDocument& d)
    {
        std::vector<int64_t> out;
        // Converts with the sound's current rate, not with the rate kept in the bookmark, so a
        // position left unscaled by a rate change comes out as a wrong time.
        for (const BookmarkNode& b : d.bookmarks)
            out.push_back(BookmarkMilliseconds(b.position, d.sound.GetRate()));
        return out;
    }
    // The "<absent>" default tells a key that was never written from one stored as an empty
    // string.
    static std::string Setting(const char* section, const char* key)
    {
        char text[kSettingTextSize];
        ReadSettingString(kSettingsCurrentUser, section, key, "<absent>", text);
        return text;
    }

    InsertRepeatDialog window_;
    std::vector<std::string> alerts_;
    int alertAnswer_ = platform::kAlertFirstButton;
};

TEST(FreeDiskBytesForDocument, AnswersTheProbeOfTheCacheFolder)
{
    // The probe lambda captures nothing, so it reaches this local through a static pointer. The
    // probe is removed before the string goes out of scope.
    std::string asked;
    static std::string* seen = nullptr;
    seen = &asked;
    SetCacheFolder("/tmp");
    SetFreeDiskSpaceProbe([](const char* path) -> uint64_t {
        *seen = path;
        return 12345;
    });
    EXPECT_EQ(GetFreeDiskBytesForDocument(nullptr), 12345u);
    SetFreeDiskSpaceProbe(nullptr);
    SetCacheFolder("");
    EXPECT_EQ(asked.substr(0, 4), "/tmp");
}

TEST_F(InsertRepeatTrim, AOneSecondStereoLoopRepeatedTenTimesSelectsElevenSeconds)
{
    KREditDocument* d = Open(Sox("s.wav", "-r 44100 -c 2", "synth 3 sine 300 vol 0.5"));
    ASSERT_NE(d, nullptr);
    // The loop is the second from 1 s to 2 s, with one bookmark on either side of it. Ten copies
    // push what follows by 10 s, so the bookmark at 2.5 s must end at 12.5 s while the one at 0.5
    // s stays.
    d->AddBookmark("before", 22050);
    d->AddBookmark("after", 110250);
    Select(44100, 88200);
    const std::vector<float> before = Frames(d->sound);
    const uint32_t undo = d->UndoIndex();
    window_.repeatCount = 10;
    window_.OnCommand(2016, 0);

    ASSERT_EQ(window_.shownLimits.size(), 1u);
    // Free space is set to its maximum here, so 10000 is the prompt's own ceiling and not a figure
    // worked out from the disk.
    EXPECT_EQ(window_.shownLimits[0], 10000);
    EXPECT_TRUE(alerts_.empty()) << alerts_.front();
    EXPECT_EQ(d->selectionStart, 44100);
    // The selection grows to take in the original second and its ten copies: from 1 s to 12 s, in
    // a file of 3 + 10 = 13 s.
    EXPECT_EQ(d->selectionEnd, 44100 * 12);
    EXPECT_EQ(d->sound.GetLength(), 44100 * 13);
    EXPECT_EQ(BookmarkMs(*d), (std::vector<int64_t>{500, 12500}));
    EXPECT_EQ(d->UndoIndex(), undo + 1);
    EXPECT_STREQ(d->Slot(d->UndoIndex()).actionName, "Repeat Loop");
    EXPECT_EQ(Setting("UsageStats", "RepeatLoop"), "1");
    EXPECT_EQ(window_.taskTitles, std::vector<std::string>{"Repeat Looped Audio"});
    // Every second from 1 to 12 is the loop, the last one what followed it.
    const std::vector<float> after = Frames(d->sound);
    // Counted in floats: one second of stereo is 44100 frames of two samples each.
    const size_t second = 44100 * 2;
    for (size_t k = 1; k <= 11; ++k)
        ASSERT_TRUE(
            std::equal(after.begin() + k * second, after.begin() + (k + 1) * second, before.begin() + second))
            << k;
    EXPECT_TRUE(std::equal(after.begin() + 12 * second, after.end(), before.begin() + 2 * second));

    // One step back removes all ten copies, which shows that they were recorded as a single edit.
    window_.RestoreUndoState(Active(), kUndoNewest);
    EXPECT_EQ(d->sound.GetLength(), 44100 * 3);
}

TEST_F(InsertRepeatTrim, NothingSelectedRepeatsTheWholeFileAndOnlyOverEightHoursAsks)
{
    // 10 s at 8000 Hz: 2880 repeats are exactly 8 hours.
    KREditDocument* d = Open(Sox("long.wav", "-r 8000 -c 1", "synth 10 sine 300 vol 0.5"));
    ASSERT_NE(d, nullptr);
    // A copy takes 80000 mono frames of 4 bytes, so this is room for exactly 3000 copies. The
    // limit the prompt then gets is one lower, 2999.
    gFreeBytes = 4ull * 80000 * 3000;
    struct Case
    {
        int count;
        int answer;
        LSoundTime wantLength;
        const char* wantAlert;
    };
    // 2881 repeats of 10 s are 28810 s, just over the 28800 s in eight hours, so the question
    // comes. 2880 repeats do not ask, although the file with its original loop ends up at 28810 s:
    // the repeats are measured, not the result. The declined case runs first and leaves the file
    // at 80000 frames for the second.
    const Case cases[] = {
        {2881, platform::kAlertFirstButton + 1, 80000,
         "Please confirm that you want 2881 loops|You have chosen to repeat this loop 2881 times. This will "
         "result in over 8 hours of audio. After this Klangor may start to respond more slowly. Would you "
         "like "
         "to continue?"},
        {2880, platform::kAlertFirstButton, 80000LL * 2881, nullptr},
    };
    for (const Case& c : cases) {
        alerts_.clear();
        alertAnswer_ = c.answer;
        // An empty selection at 0 makes the command take the whole file as the loop.
        window_.SetActiveSelection(Active(), 0, 0, 0);
        window_.repeatCount = c.count;
        const uint32_t undo = d->UndoIndex();
        window_.OnCommand(2016, 0);
        EXPECT_EQ(window_.shownLimits.back(), 2999) << c.count;
        EXPECT_EQ(d->sound.GetLength(), c.wantLength) << c.count;
        if (c.wantAlert)
            EXPECT_EQ(alerts_, std::vector<std::string>{c.wantAlert});
        else
            EXPECT_TRUE(alerts_.empty()) << alerts_.front();
        // A declined question leaves no undo step; the repeat is one.
        EXPECT_EQ(d->UndoIndex(), undo + (c.wantAlert ? 0 : 1)) << c.count;
        if (!c.wantAlert) {
            EXPECT_STREQ(d->Slot(d->UndoIndex()).actionName, "Repeat Loop");
        }
    }
    EXPECT_EQ(d->selectionStart, 0);
    EXPECT_EQ(d->selectionEnd, 80000LL * 2881);
}

TEST_F(InsertRepeatTrim, NoRoomForOneCopyRefusesBeforeTheDialog)
{
    KREditDocument* d = Open(Sox("s.wav", "-r 44100 -c 2", "synth 1 sine 300 vol 0.5"));
    ASSERT_NE(d, nullptr);
    // One copy of this stereo second needs 4 * 2 * 44100 = 352800 bytes; this leaves one byte
    // less.
    gFreeBytes = 4ull * 2 * 44100 - 1;
    const uint32_t undo = d->UndoIndex();
    window_.repeatCount = 3;
    window_.OnCommand(2016, 0);
    EXPECT_TRUE(window_.shownLimits.empty());
    EXPECT_EQ(alerts_,
              std::vector<std::string>{"Maximum file length may exceed|Unable to repeat this loop, as this "
                                       "would cause the file to exceed the maximum length supported by "
                                       "Klangor."});
    EXPECT_EQ(d->UndoIndex(), undo);
    EXPECT_EQ(d->sound.GetLength(), 44100);
}

TEST_F(InsertRepeatTrim, ACancelTestedEveryFifthPassKeepsWhatWasInserted)
{
    KREditDocument* d = Open(Sox("s.wav", "-r 44100 -c 1", "synth 2 sine 300 vol 0.5"));
    ASSERT_NE(d, nullptr);
    // The bookmark at 1.5 s follows the loop, so ten inserted seconds move it to 11.5 s.
    d->AddBookmark("after", 66150);
    Select(0, 44100);
    window_.repeatCount = 20;
    window_.cancelAtTest = 3; // passes 0, 5 and 10 test: ten copies are in
    window_.OnCommand(2016, 0);
    EXPECT_EQ(window_.cancelTests, 3);
    // The test in pass 10 comes before that pass's copy, so passes 0 to 9 have inserted ten
    // seconds behind the original two. The partial result stays as an undo step but is not counted
    // as a use.
    EXPECT_EQ(d->sound.GetLength(), 44100 * 12);
    EXPECT_EQ(BookmarkMs(*d), std::vector<int64_t>{11500});
    EXPECT_EQ(Setting("UsageStats", "RepeatLoop"), "<absent>");
    EXPECT_STREQ(d->Slot(d->UndoIndex()).actionName, "Repeat Loop");

    // Cancelled at the first test, before any copy: no change and no undo step.
    const uint32_t undo = d->UndoIndex();
    const LSoundTime length = d->sound.GetLength();
    Select(0, 44100);
    window_.cancelAtTest = 1;
    window_.OnCommand(2016, 0);
    EXPECT_EQ(d->sound.GetLength(), length);
    EXPECT_EQ(d->UndoIndex(), undo);
    EXPECT_EQ(BookmarkMs(*d), std::vector<int64_t>{11500});
}

TEST_F(InsertRepeatTrim, InsertSilenceMovesWhatFollowsAndKeepsTheWholeFileInView)
{
    KREditDocument* d = Open(Sox("s.wav", "-r 44100 -c 1", "synth 2 sine 300 vol 0.5"));
    ASSERT_NE(d, nullptr);
    d->AddBookmark("mark", 66150);
    window_.silenceMs = 500;
    // The cursor at 1 s is where the silence goes in. Bookmark and selection both lie after it, so
    // 500 ms, or 22050 frames, is added to each, while the cursor itself stays.
    window_.SetActiveSelection(Active(), 55125, 77175, 44100);
    window_.OnCommand(2028, 0);
    EXPECT_EQ(window_.shownSilence, 1000);
    EXPECT_EQ(Setting("StoredValues", "SilenceTimes"), "500");
    EXPECT_EQ(d->sound.GetLength(), 88200 + 22050);
    EXPECT_EQ(BookmarkMs(*d), std::vector<int64_t>{2000});
    EXPECT_EQ(d->selectionStart, 55125 + 22050);
    EXPECT_EQ(d->selectionEnd, 77175 + 22050);
    EXPECT_EQ(d->cursor, 44100);
    EXPECT_STREQ(d->Slot(d->UndoIndex()).actionName, "Insert Silence at Current Position");
    // The silence is silent, the audio after it what was at the cursor.
    const std::vector<float> frames = Frames(d->sound);
    // The file is mono, so a frame number is also the index into the vector: the silence covers
    // frames 44100 up to 66150.
    EXPECT_TRUE(
        std::all_of(frames.begin() + 44100, frames.begin() + 66150, [](float v) { return v == 0.0f; }));

    // The view covers the whole file before the second insertion, so it has to grow with the file
    // and end at 88200 + 22050 + 11025 = 121275. Without a full view beforehand the check on
    // viewEnd would not test this.
    Active()->SetVisibleRange(0, d->sound.GetLength(), kSourceOther, false);
    window_.silenceMs = 250;
    window_.OnCommand(2029, 0);
    EXPECT_EQ(d->sound.GetLength(), 88200 + 22050 + 11025);
    EXPECT_EQ(d->viewStart, 0);
    EXPECT_EQ(d->viewEnd, d->sound.GetLength());
    EXPECT_EQ(Setting("UsageStats", "InsSilenc"), "2");

    // A dismissed dialog changes nothing.
    const uint32_t undo = d->UndoIndex();
    window_.silenceMs = 0;
    window_.OnCommand(2027, 0);
    EXPECT_EQ(d->UndoIndex(), undo);
    EXPECT_EQ(d->sound.GetLength(), 88200 + 22050 + 11025);
}

TEST_F(InsertRepeatTrim, AFileAtAHigherRateRaisesTheDocumentAndKeepsEveryBookmarksTime)
{
    struct Case
    {
        int command;
        std::vector<int64_t> wantMs;
        LSoundTime wantAt; // at 48000 Hz
    };
    // The bookmarks start at 250, 1000 and 1750 ms, and the clip lasts one second. Each bookmark
    // at or after the insertion point gains 1000 ms: all three at the beginning, two at the
    // cursor, none at the end.
    const Case cases[] = {
        {2030, {1250, 2000, 2750}, 0},
        {2031, {250, 2000, 2750}, 48000}, // the cursor at 1 s: the bookmark there moves with the audio
        {2032, {250, 1000, 1750}, 96000},
    };
    const std::string clip = Sox("clip.wav", "-r 48000 -c 2", "synth 1 sine 660 vol 0.5");
    for (const Case& c : cases) {
        KREditDocument* d = Open(Sox(("doc" + std::to_string(c.command) + ".wav").c_str(), "-r 44100 -c 1",
                                     "synth 2 sine 300 vol 0.5"));
        ASSERT_NE(d, nullptr);
        for (LSoundTime p : {11025, 44100, 77175})
            d->AddBookmark("b", p);
        Active()->SetCursorPosition(44100, kSourceOther);
        window_.chosen = clip;
        window_.offers.clear();
        window_.OnCommand(c.command, 0);
        EXPECT_EQ(window_.offers,
                  (std::vector<std::pair<LSoundTime, LSoundTime>>{{c.wantAt, c.wantAt + 48000}}));
        EXPECT_TRUE(alerts_.empty()) << alerts_.front();
        EXPECT_EQ(d->sound.GetRate(), 48000) << c.command;
        EXPECT_EQ(d->sound.GetChannels(), 2) << c.command;
        // Two seconds of document and one of clip, counted at the clip's rate: 3 * 48000.
        EXPECT_EQ(d->sound.GetLength(), 144000) << c.command;
        EXPECT_EQ(BookmarkMs(*d), c.wantMs) << c.command;
        // The positions are now counted at 48000 Hz, so each bookmark's own rate has to change
        // with them.
        for (const BookmarkNode& b : d->bookmarks)
            EXPECT_EQ(b.rate, 48000u);
        // The clip's tone is where it went in.
        const std::vector<float> frames = Frames(d->sound);
        // A 660 Hz sine changes sign about 1320 times in a second, while the document's 300 Hz
        // tone would give about 600, so the count tells which audio lies at wantAt. The factor 2
        // picks the left channel of the interleaved frames; the tolerance covers crossings at the
        // edges.
        int crossings = 0;
        for (LSoundTime i = c.wantAt + 1; i < c.wantAt + 48000; ++i)
            crossings += (frames[size_t(i - 1) * 2] < 0) != (frames[size_t(i) * 2] < 0);
        EXPECT_NEAR(crossings, 1320, 4) << c.command;
        EXPECT_STREQ(d->Slot(d->UndoIndex()).actionName, c.command == 2030 ? "Insert File at Beginning"
                                                         : c.command == 2031
                                                             ? "Insert File at Current Position"
                                                             : "Insert File at the End");
    }
    EXPECT_EQ(window_.shownFormat, "wav");
    EXPECT_EQ(Setting("Settings", "PastedClipName"), clip);
    EXPECT_EQ(Setting("Settings", "InsertFileDir"), folder_);
    EXPECT_EQ(Setting("UsageStats", "InsertFile"), "3");
    const std::vector<uint32_t>& features = window_.frameFacet.assistantActions.Actions();
    EXPECT_NE(std::find(features.begin(), features.end(), 256u), features.end()) << "feature 256 noted";

    // Undo gives the 44100 Hz document back.
    window_.RestoreUndoState(Active(), kUndoNewest);
    EXPECT_EQ(Active()->Document()->sound.GetRate(), 44100);
    EXPECT_EQ(Active()->Document()->sound.GetLength(), 88200);
}

TEST_F(InsertRepeatTrim, UnreadableAndEmptyFilesAreReportedAndChangeNothing)
{
    KREditDocument* d = Open(Sox("doc.wav", "-r 44100 -c 1", "synth 1 sine 300 vol 0.5"));
    ASSERT_NE(d, nullptr);
    const std::string bad = folder_ + "/bad.wav";
    FILE* f = fopen(bad.c_str(), "w");
    fputs("not audio at all", f);
    fclose(f);
    // A real audio file with no frames in it. It opens properly and is refused for its length,
    // unlike the text file above, which cannot be read as audio.
    const std::string empty = Sox("empty.wav", "-r 44100 -c 1", "trim 0 0");
    struct Case
    {
        std::string path;
        std::string alert;
    };
    const Case cases[] = {
        {bad, "Insert file error|Can't Insert the file: " + bad},
        {empty, "Insert file error|File is empty"},
    };
    for (const Case& c : cases) {
        alerts_.clear();
        const uint32_t undo = d->UndoIndex();
        window_.chosen = c.path;
        window_.OnCommand(2031, 0);
        // Must stop the test when there is no alert, since back() on an empty vector is undefined.
        ASSERT_FALSE(alerts_.empty()) << c.path;
        EXPECT_EQ(alerts_.back(), c.alert);
        EXPECT_EQ(d->UndoIndex(), undo);
        EXPECT_EQ(d->sound.GetLength(), 44100);
    }
    EXPECT_EQ(Setting("UsageStats", "InsertFile"), "<absent>");
}

TEST_F(InsertRepeatTrim, TheTrimsRunInOrderThroughTheirInterfaces)
{
    KREditDocument* d = Open(Sox("doc.wav", "-r 44100 -c 1", "synth 1 sine 300 vol 0.5"));
    ASSERT_NE(d, nullptr);

    struct Case
    {
        int command;
        const char* detection;
        bool finds;
        std::vector<std::string> want;
    };
    // Kind 2 goes with the end and kind 1 with the start; 2020 does the end first. An edge trim
    // runs when detection finds nothing, as in the first row, or when the setting is "0", where
    // detection is not even tried although it would have found something. An empty setting acts as
    // enabled.
    const Case cases[] = {
        {2020, "", false, {"detected 2", "auto end", "detected 1", "auto start"}},
        {2020, "", true, {"detected 2", "detected 1"}},
        {2055, "0", true, {"auto start"}},
        {2056, "1", false, {"detected 2", "auto end"}},
    };
    for (const Case& c : cases) {
        window_.trims.clear();
        window_.detectedFinds = c.finds;
        WriteSettingString(kSettingsCurrentUser, "Settings", "SilenceDetectionEnable", c.detection);
        window_.OnCommand(c.command, 0);
        EXPECT_EQ(window_.trims, c.want) << c.command << " " << c.detection;
    }
}

TEST_F(InsertRepeatTrim, RecallMarkSelectionSelectsBetweenTheMarksKeepingTheCursor)
{
    KREditDocument* d = Open(Sox("doc.wav", "-r 44100 -c 1", "synth 3 sine 300 vol 0.5"));
    ASSERT_NE(d, nullptr);
    // 2033 sets its mark at 2 s and 2034 at 0.5 s, so the marks are given in reverse and the
    // recalled selection has to put them in order. The cursor then moves to 100000, outside both
    // marks, to show that recalling leaves it alone.
    Active()->SetCursorPosition(88200, kSourceOther);
    window_.OnCommand(2033, 0);
    Active()->SetCursorPosition(22050, kSourceOther);
    window_.OnCommand(2034, 0);
    Active()->SetCursorPosition(100000, kSourceOther);
    window_.OnCommand(2035, 0);
    EXPECT_EQ(d->selectionStart, 22050);
    EXPECT_EQ(d->selectionEnd, 88200);
    EXPECT_EQ(d->cursor, 100000);
    EXPECT_EQ(Setting("UsageStats", "SelMark"), "1");
}

} // namespace

// Trim Silences over the whole file through its sheet: Cancel changes and
// stores nothing; "Trim" stores the settings and trims as one undo step.
TEST_F(InsertRepeatTrim, TrimSilencesRunsThroughItsSheetAsOneUndoStep)
{
    // Tone, 2 s of silence, tone, 2 s of silence: 6 s.
    KREditDocument* d = Open(Sox("gaps.wav", "-r 44100 -c 1", "synth 1 sine 300 vol 0.5 pad 0 2 repeat 1"));
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(d->sound.GetLength(), 264600);
    const uint32_t loaded = d->UndoIndex();
    window_.UpdateControls();

    // Cancel comes first because the trim changes both the file and the stored setting, and the
    // cancelled row expects neither to be touched. Steps are counted from the undo index noted
    // after loading. The trim takes 88200 - 17640 = 70560 frames out of each silence, leaving
    // 123480.
    struct Case
    {
        int32_t button;
        LSoundTime length;
        uint32_t steps;
        const char* stored;
    } cases[] = {
        {kCmdCancel, 264600, 0, "<absent>"},
        // Both silences kept to the default 400 ms (17,640 frames).
        {kCmdOK, 264600 - 2 * (88200 - 17640), 1, "200"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button == kCmdOK ? "Trim" : "Cancel");
        bool shown = false;
        // The answer is set up before the command because the sheet opens and closes inside
        // OnCommand. Noting the title makes sure that the button went to the Trim Silences sheet
        // and not to another one.
        rawdialogs::Respond<LPropertySheet>([&](LPropertySheet& s) {
            shown = std::string(s.sheetTitle) == "Trim Silences";
            SendCommandToWindow(c.button, 0, &s);
        });
        window_.OnCommand(2037, 0);
        EXPECT_TRUE(shown);
        // The 600 frames, about 14 ms, allow for silences whose detected edges do not fall exactly
        // on the second.
        EXPECT_NEAR(double(d->sound.GetLength()), double(c.length), 600);
        EXPECT_EQ(d->UndoIndex(), loaded + c.steps);
        EXPECT_EQ(Setting("Settings", "AutoTrimShortestSilence"), c.stored);
    }
    EXPECT_STREQ(d->Slot(d->UndoIndex()).actionName, "Trim Silences");
    // One title for two runs: the cancelled sheet never started a task.
    EXPECT_EQ(window_.taskTitles, std::vector<std::string>{"Trim Silences"});
    // The file is now less than half as long, so a cursor or selection end left at an old position
    // could point beyond its end.
    EXPECT_LE(d->cursor, d->sound.GetLength());
    EXPECT_LE(d->selectionEnd, d->sound.GetLength());
}

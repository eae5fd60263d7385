// The fade commands of the main window over sox-made files in real caches:
// the duration dialog's selection in whole frames per millisecond, the
// zero-duration refusal, the undo steps and bookkeeping of each fade, the
// document put back when a fade is cancelled, Fade Auto's choice, the fade
// menu's states and checks, and the fade-length prompt's selection messages.
// The dialogs are the real ones, answered from inside their modal loops.

#include "app/mainwindow/main_dialog.h"
#include "app/mainwindow/commands/fade_commands.h"
#include "app/mainwindow/commands/fade_prompt.h"

#include "audio/storage/cache_ids.h"
#include "audio/storage/cache_streams.h"
#include "core/settings/settings_store.h"
#include "core/threads/task_context.h"
#include "editor/commands/fades/crossfade/crossfade_to_clip.h"
#include "editor/commands/fades/crossfade_loop.h"
#include "editor/commands/fades/fade_dialogs.h"
#include "editor/filewindow/file_window.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/alert.h"
#include "platform/ui/headless/inject.h"
#include "tests/app/shell/shell_sandbox_helper.h"
#include "tests/editor/commands/fades/crossfade_dialog_helper.h"
#include "tests/editor/files/raw_dialog_test_helper.h"
#include "toolkit/controls/number_input.h"
#include "toolkit/controls/text_input.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/keys.h"
#include "toolkit/window/base/window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using rawdialogs::Press;
using rawdialogs::Respond;

// Answers yes the first time it is asked, so a fade given this context meets the cancel during its
// own work and has to put the document back by the same path as a real cancel.
class CancelledTask : public LNullTaskContext
{
public:
    bool IsCancelled() override { return true; }
};

// The real main window with two changes: it records the title of each effect task and can hand the
// task a context that is already cancelled, and it declines the crossfade editor after counting
// it. Everything else runs the production code.
class FadeDialog : public MainDialog
{
public:
    // The title is recorded before the cancel is looked at, so a cancelled fade is listed too. The
    // composed test relies on this: its cancelled 4068 expects the one title "Fade In", which
    // proves that the fade out was never started.
    int RunEffectTask(const char* title, const std::function<int(LTaskContext*)>& run) override
    {
        taskTitles.push_back(title);
        if (cancelTasks) {
            // The context lives on the stack, which is enough because run is called and finished
            // before this block ends.
            CancelledTask task;
            return run(&task);
        }
        return MainDialog::RunEffectTask(title, run);
    }
    // The facet keeps a plain pointer to a member of this class. The member is already built when
    // the constructor body runs, and the destructor body clears the pointer before the member is
    // destroyed, so both calls belong in the bodies.
    FadeDialog() { editCommandsFacet.SetDialogs(&dialogs_); }
    ~FadeDialog() override { editCommandsFacet.SetDialogs(nullptr); }
    // Read at the start of each effect task, so a test can switch it between commands. It stays on
    // until the test turns it off.
    bool cancelTasks = false;
    // Grows over all the commands of a test, in the order they ran. A test that checks one command
    // at a time has to clear it first.
    std::vector<std::string> taskTitles;
    int crossfadeEditors = 0;

private:
    // The crossfade editor is only counted here: declined.
    class Dialogs : public ShownEditDialogs
    {
    public:
        explicit Dialogs(FadeDialog& window) : ShownEditDialogs(window, window), window_(window) {}
        // Returning false is the editor's cancel. The key test counts on it: Option-C must raise
        // the count and add no undo step.
        bool RunCrossfadeSelectionEditor(CrossfadeEditorDialog*) override
        {
            ++window_.crossfadeEditors;
            return false;
        }

    private:
        FadeDialog& window_;
    };
    Dialogs dialogs_{*this};
};

// The default "<absent>" tells a key that was never written from one that holds 0 or an empty
// text, a difference that ReadSettingInt with a default of 0 can't show.
std::string Setting(const char* section, const char* key)
{
    char text[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, section, key, "<absent>", text);
    return text;
}

// Reads the whole document as floats, all channels together. The tests here call it on one-channel
// files only, so index i of the result is frame i; with two channels that would no longer hold.
std::vector<float> Frames(const KREditDocument& d)
{
    const LSoundTime n = d.sound.GetLength();
    // The channel count is taken as at least 1 so that the size is never negative or zeroed by it.
    // An empty document gives an empty vector, and the read below is then skipped because there is
    // no buffer to fill.
    std::vector<float> out(size_t(n) * size_t(std::max<int>(1, d.sound.GetChannels())));
    LSoundSource source;
    CreateCutListSource(source, d.sound);
    if (n > 0)
        source->Read(out.data(), n);
    return out;
}

// The undo names from the oldest kept state to the newest.
std::vector<std::string> UndoNames(const KREditDocument& d, uint32_t since)
{
    // since is the undo index taken before the command, so the walk starts one after it. With
    // since 3 and a current index of 5 the names of slots 4 and 5 come back; with no new step the
    // result is empty.
    std::vector<std::string> names;
    for (uint32_t i = since + 1; i <= d.UndoIndex(); ++i)
        names.push_back(d.Slot(i).actionName);
    return names;
}

// Each test gets a fresh window, alert list and sandbox. Files open into a real cache folder, and
// alerts are answered as they come, so a command can run to its end inside one OnCommand call.
class FadeCommands : public ShellSandbox
{
protected:
    void SetUp() override
    {
        // The base class goes first because the cache path below is built from its folder_.
        ShellSandbox::SetUp();
        platform::headless::SetScreens({1920, 1080}, 1.0);
        // An alert would otherwise wait for a user. Pressing the first button at once lets the
        // command go on, and joining both texts with "|" lets a test search the title and the
        // explanation with one find.
        platform::SetAlertPresenter([this](platform::Alert& alert) {
            alerts_.push_back(alert.messageText + "|" + alert.informativeText);
            alert.Respond(platform::kAlertFirstButton);
        });
        // The cache folder has to exist and be set before the first file is opened, since the
        // opened sounds are kept in it.
        const std::string cache = folder_ + "/cache/sounds";
        ASSERT_EQ(system(("mkdir -p '" + cache + "'").c_str()), 0);
        SetCacheFolder(cache.c_str());
        ASSERT_TRUE(LWindow::CreateTopLevelWindow(&window_, 900, 700, platform::kStyleTitled, false, nullptr));
        LWindow::Show(&window_, true);
        // The prompt's selection messages reach the main window here.
        if (!FindWindowEventHandler(&window_))
            RegisterWindowEventHandler(&window_, &window_);
    }
    // Undoes SetUp from the window outwards, with the sandbox itself last.
    void TearDown() override
    {
        UnregisterWindowEventHandler(&window_);
        window_.DestroyWindow();
        // Runs whatever the closed window left in the queue until Step reports nothing more, while
        // the cache folder and the alert presenter are still in place for it.
        while (platform::RunLoop::Step(false)) {
        }
        SetCacheFolder("");
        // The presenter holds a pointer to this fixture, so it has to go before the fixture does.
        platform::SetAlertPresenter(nullptr);
        ShellSandbox::TearDown();
    }
    // A tone lifted off zero, so every faded frame differs from the original.
    KRFileWindow* Open(const char* name, int rate, int channels, double seconds)
    {
        // The wave swings 0.3 around 0.5, so samples lie between about 0.2 and 0.8 and never touch
        // zero, where a gain would change nothing. The name must be new within the test, or sox
        // writes over a file that is still open.
        const std::string path = folder_ + "/" + name;
        const std::string command = "sox -n -r " + std::to_string(rate) + " -c " + std::to_string(channels) +
                                    " -b 16 '" + path + "' synth " + std::to_string(seconds) +
                                    " sine 440 vol 0.3 dcshift 0.5 2>/dev/null";
        // These are EXPECT and not ASSERT because the function returns a value, which the ASSERT
        // macros don't allow. After a failure here the test goes on with whatever window is
        // active.
        EXPECT_EQ(system(command.c_str()), 0) << "sox is missing";
        EXPECT_TRUE(window_.filesFacet.OpenFile(path.c_str()));
        KRFileWindow* w = window_.Documents().GetActiveFileWindow();
        EXPECT_TRUE(IsUsableFileWindow(w));
        return w;
    }
    // Equal start and end make a bare cursor, which the fades treat as no selection and so ask for
    // a duration.
    static void Select(KRFileWindow* w, LSoundTime s, LSoundTime e)
    {
        SelectionRange r;
        r.start = s;
        r.end = e;
        w->SetSelection(r, kSourceOther);
    }
    // Answers the next duration dialog with the texts, or cancels it.
    static void AnswerDuration(const char* duration, const char* start = nullptr, bool* shown = nullptr)
    {
        // Only prepares the answer; it must be called before OnCommand, which doesn't return until
        // the dialog is closed. The pointers are copied, not the texts, so both the texts and
        // shown have to live until the command has returned.
        Respond<FadePromptDlg>([=](FadePromptDlg& d) {
            if (shown)
                *shown = true;
            if (!duration) {
                Press(d, kCmdCancel);
                return;
            }
            LTextField::SetText(&d, kFadeDurationId, duration);
            if (start)
                LTextField::SetText(&d, kFadeStartId, start);
            Press(d, kCmdOK);
        });
    }
    // Answers the next length prompt with the text and "Select".
    static void AnswerLength(const char* text)
    {
        Respond<FadeLengthPromptDialog>([=](FadeLengthPromptDialog& d) {
            LTextField::SetText(&d, kFadeLengthFieldId, text);
            // SetText changes only the field, so the stepper is given the same number to keep the
            // two controls in agreement when OK is pressed.
            LInputUpDown::SetValue(d.view.get(), kFadeLengthStepperId, atof(text));
            Press(d, kCmdOK);
        });
    }

    FadeDialog window_;
    std::vector<std::string> alerts_;
};

// A typed duration is turned into frames with the whole frames per millisecond. At 44100 Hz that
// is 44 x 1000 = 44,000, so the last 100 frames of the real second must stay as they were; at
// 22050 Hz it is 22 x 1000 = 22,000. The files last 2 s to leave frames after the fade to compare.
TEST_F(FadeCommands, ADurationOf1000MsCoversWholeFramesPerMillisecond)
{
    const struct
    {
        int rate;
        LSoundTime faded; // 1000 x trunc(rate / 1000)
    } cases[] = {{44100, 44000}, {48000, 48000}, {22050, 22000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rate);
        KRFileWindow* w = Open(("d" + std::to_string(c.rate) + ".wav").c_str(), c.rate, 1, 2);
        KREditDocument* d = w->Document();
        const std::vector<float> before = Frames(*d);
        // Taken after the file is opened, so that only the steps of the command are counted.
        const uint32_t undo = d->UndoIndex();
        AnswerDuration("0:00:01.000");
        window_.OnCommand(4006, 0);
        const std::vector<float> after = Frames(*d);
        ASSERT_EQ(after.size(), before.size());
        EXPECT_EQ(UndoNames(*d, undo), std::vector<std::string>{"Fade In"});
        EXPECT_EQ(std::min(d->selectionStart, d->selectionEnd), 0);
        EXPECT_EQ(std::max(d->selectionStart, d->selectionEnd), c.faded);
        // changed counts the frames inside the fade that differ, and has to reach all of them.
        // firstSame holds the first frame past the fade that differs, with -1 for none.
        LSoundTime changed = 0, firstSame = -1;
        for (LSoundTime i = 0; i < c.faded; ++i)
            changed += after[size_t(i)] != before[size_t(i)];
        EXPECT_EQ(changed, c.faded);
        for (LSoundTime i = c.faded; i < LSoundTime(before.size()) && firstSame < 0; ++i)
            if (after[size_t(i)] != before[size_t(i)])
                firstSame = i;
        EXPECT_EQ(firstSame, -1) << "a frame after the fade changed";
        // The linear curve from 0 to 1 over the faded frames.
        for (LSoundTime i : {LSoundTime(0), c.faded / 4, c.faded / 2, c.faded - 1})
            EXPECT_NEAR(after[size_t(i)], before[size_t(i)] * float(i) / float(c.faded), 2e-3) << i;
    }
    // One use for each of the three rates: the files differ but the settings store is shared by
    // the whole test.
    EXPECT_EQ(ReadSettingInt("UsageStats", "CmFadeIn", 0), 3);
    EXPECT_EQ(ReadSettingInt("ContextMenu", "RecentEffect0", 0), 4006);
    // A completed fade adds 16384 to the assistant actions; the cancel test checks the other side,
    // that the list stays empty.
    EXPECT_NE(std::find(window_.frameFacet.assistantActions.Actions().begin(), window_.frameFacet.assistantActions.Actions().end(),
                        16384u),
              window_.frameFacet.assistantActions.Actions().end());
}

// One file serves all four commands, because a refusal must leave the undo index and the selection
// as they were for the next one.
TEST_F(FadeCommands, AZeroDurationIsRefusedWithTheCommandsTitle)
{
    KRFileWindow* w = Open("z.wav", 44100, 1, 1);
    KREditDocument* d = w->Document();
    const struct
    {
        int command;
        const char* title;
    } cases[] = {
        {4006, "Fade In"}, {4007, "Fade Out"}, {4051, "Fade In and Trim"}, {4013, "Fade Out and Trim"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        // The presenter only appends, so without this the size check would count the alerts of
        // earlier commands.
        alerts_.clear();
        Select(w, 300, 300);
        const uint32_t undo = d->UndoIndex();
        AnswerDuration("0:00:00.000");
        window_.OnCommand(c.command, 0);
        ASSERT_EQ(alerts_.size(), 1u);
        EXPECT_NE(alerts_[0].find(c.title), std::string::npos) << alerts_[0];
        EXPECT_NE(alerts_[0].find("Fade duration should not be 0."), std::string::npos) << alerts_[0];
        EXPECT_EQ(d->UndoIndex(), undo);
        EXPECT_EQ(d->selectionStart, 300);
        EXPECT_EQ(d->selectionEnd, 300);
    }
    // The key is missing and not just 0, which shows that the refusal comes before any use is
    // counted.
    EXPECT_EQ(Setting("UsageStats", "CmFadeIn"), "<absent>");
}

// Every row has a selection, so no duration dialog is prepared. Row three fades 1000 to 9000 and
// then cuts the 1000 frames before it: the length falls to 43,100, the selection moves to 0 to
// 8000, and there are two undo steps. Fade Out and Trim instead makes one step and ends the file
// at 40,000.
TEST_F(FadeCommands, EachFadeIsItsNamedUndoStepWithItsBookkeeping)
{
    const LSoundTime L = 44100;
    const struct
    {
        int command;
        LSoundTime s, e;
        std::vector<std::string> undo;
        LSoundTime length, selStart, selEnd;
        const char* counter;
        int recent;
    } cases[] = {
        {4006, 1000, 9000, {"Fade In"}, L, 1000, 9000, "CmFadeIn", 4006},
        {4007, 30000, 44100, {"Fade Out"}, L, 30000, 44100, "CmFadeOut", 4007},
        {4051, 1000, 9000, {"Fade In", "Fade In and Trim"}, L - 1000, 0, 8000, "FadInTrim", 4051},
        {4051, 0, 9000, {"Fade In"}, L, 0, 9000, "FadInTrim", 4051}, // nothing before it to trim
        {4013, 30000, 40000, {"Fade Out and Trim"}, 40000, 30000, 40000, "FadOutTrim", 4013},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        KRFileWindow* w = Open(("u" + std::to_string(n++) + ".wav").c_str(), 44100, 2, 1);
        KREditDocument* d = w->Document();
        ASSERT_EQ(d->sound.GetLength(), L);
        // A copy made before the fade, since the command changes d->sound in place.
        const LCutListAudio original = d->sound;
        Select(w, c.s, c.e);
        const uint32_t undo = d->UndoIndex();
        // Counts are compared as a difference because 4051 runs twice in this test and its counter
        // is then at 2.
        const int before = ReadSettingInt("UsageStats", c.counter, 0);
        window_.OnCommand(c.command, 0);
        EXPECT_EQ(UndoNames(*d, undo), c.undo);
        EXPECT_EQ(d->sound.GetLength(), c.length);
        EXPECT_EQ(std::min(d->selectionStart, d->selectionEnd), c.selStart);
        EXPECT_EQ(std::max(d->selectionStart, d->selectionEnd), c.selEnd);
        EXPECT_EQ(ReadSettingInt("UsageStats", c.counter, 0), before + 1);
        EXPECT_EQ(ReadSettingInt("ContextMenu", "RecentEffect0", 0), c.recent);
        // Undo all the way back gives the original sound.
        while (d->UndoIndex() > undo)
            ASSERT_TRUE(window_.RestoreUndoState(w, kUndoNewest));
        // Comparing the cut lists and not just the lengths also catches a fade that undo left in
        // place.
        EXPECT_TRUE(d->sound == original);
    }
    // The trim commands run their fade under the plain title, "Fade In" or "Fade Out", while the
    // undo step and the counter carry the trim's own name.
    EXPECT_EQ(window_.taskTitles,
              (std::vector<std::string>{"Fade In", "Fade Out", "Fade In", "Fade In", "Fade Out"}));
}

// With no selection, 4070 fades from the first frame and 4071 up to the last. For a 2 s file the
// fade out begins at 88,200 - 44,000 = 44,200. For the 0.5 s file that start would be negative, so
// the fade covers all 22,050 frames from 0.
TEST_F(FadeCommands, ClipFadesTakeATypedDurationFromTheStartOrUpToTheEnd)
{
    const struct
    {
        int command;
        double seconds;
        const char* duration;
        LSoundTime from, to; // the faded frames: 1000 ms are 44,000 frames at 44100 Hz
        bool fadeIn;
        const char* undo;
        const char* counter;
        int recent;
    } cases[] = {
        {4070, 2, "0:00:01.000", 0, 44000, true, "Fade In", "FaInClStrt", 4070},
        {4071, 2, "0:00:01.000", 88200 - 44000, 88200, false, "Fade Out", "FaOutClEnd", 4071},
        // Longer than the file: the whole file, from its first frame.
        {4071, 0.5, "0:00:01.000", 0, 22050, false, "Fade Out", "FaOutClEnd", 4071},
    };
    // Numbers the file names, as the same command occurs in two rows and each needs its own file.
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(n);
        KRFileWindow* w = Open(("clip" + std::to_string(n++) + ".wav").c_str(), 44100, 1, c.seconds);
        KREditDocument* d = w->Document();
        const std::vector<float> before = Frames(*d);
        const uint32_t undo = d->UndoIndex();
        const int uses = ReadSettingInt("UsageStats", c.counter, 0);
        AnswerDuration(c.duration);
        window_.OnCommand(c.command, 0);
        EXPECT_EQ(UndoNames(*d, undo), std::vector<std::string>{c.undo});
        EXPECT_EQ(std::min(d->selectionStart, d->selectionEnd), c.from);
        EXPECT_EQ(std::max(d->selectionStart, d->selectionEnd), c.to);
        EXPECT_EQ(ReadSettingInt("UsageStats", c.counter, 0), uses + 1);
        EXPECT_EQ(ReadSettingInt("ContextMenu", "RecentEffect0", 0), c.recent);
        const std::vector<float> after = Frames(*d);
        // Stops the test here if the lengths differ, because the loop below uses one index for
        // both vectors.
        ASSERT_EQ(after.size(), before.size());
        // The linear curve over the faded frames; nothing outside them changes.
        const double span = double(c.to - c.from);
        // A stride of 997 frames looks at 89 places in the 2 s file, at varying points of the
        // wave, and covers the part outside the fade as well.
        for (LSoundTime i = 0; i < LSoundTime(before.size()); i += 997) {
            double gain = 1.0;
            // The range is half open: a fade out starts at gain 1 on c.from, and its last frame
            // has 1 / span, not quite 0.
            if (i >= c.from && i < c.to)
                gain = c.fadeIn ? double(i - c.from) / span : 1.0 - double(i - c.from) / span;
            EXPECT_NEAR(after[size_t(i)], before[size_t(i)] * gain, 2e-3) << i;
        }
    }
    EXPECT_EQ(window_.taskTitles, (std::vector<std::string>{"Fade In", "Fade Out", "Fade Out"}));

    // A duration of 0: the message with the command's title, nothing faded.
    for (const auto& [command, title] :
         std::vector<std::pair<int, std::string>>{{4070, "Fade In Clip Start"}, {4071, "Fade Out Clip End"}}) {
        // The message carries the title of the command, "Fade In Clip Start", although its undo
        // step is called just "Fade In".
        SCOPED_TRACE(command);
        KRFileWindow* w = Open(("zero" + std::to_string(command) + ".wav").c_str(), 44100, 1, 1);
        const uint32_t undo = w->Document()->UndoIndex();
        alerts_.clear();
        AnswerDuration("0:00:00.000");
        window_.OnCommand(command, 0);
        ASSERT_EQ(alerts_.size(), 1u);
        EXPECT_NE(alerts_[0].find(title), std::string::npos) << alerts_[0];
        EXPECT_NE(alerts_[0].find("Fade duration should not be 0."), std::string::npos) << alerts_[0];
        EXPECT_EQ(w->Document()->UndoIndex(), undo);
    }
}

// Runs the call while answering every duration dialog it asks, in order,
// from the answers (null, or none left, cancels); the number asked.
int AnsweringDurations(const std::function<void()>& call, std::vector<const char*> answers)
{
    // The flags are shared pointers because the posted check holds its own copy and may be polled
    // once more after this function has returned and its locals are gone.
    auto asked = std::make_shared<int>(0);
    auto returned = std::make_shared<bool>(false);
    // The check is polled from the modal loops that run inside call, which is how a dialog can be
    // answered while the command is still waiting for it. It ends when it returns true.
    xtest::PostUntil(
        [=] {
            if (*returned)
                return true;
            FadePromptDlg* d = rawdialogs::FindOpenDialog<FadePromptDlg>();
            // A dialog is answered only while it is shown and in its modal loop. One that is
            // already closing is passed over, so it is not counted twice before it disappears.
            if (!d || !d->IsShown() || !d->inModalLoop || d->closing)
                return false;
            // Counted before the button is pressed, so an unexpected dialog still shows in the
            // result. With no answers it is cancelled and the count is 1 where the test wants 0;
            // with {nullptr} the first one is cancelled on purpose.
            const size_t k = size_t((*asked)++);
            if (k < answers.size() && answers[k]) {
                LTextField::SetText(d, kFadeDurationId, answers[k]);
                Press(*d, kCmdOK);
            } else {
                Press(*d, kCmdCancel);
            }
            // Goes on polling, since a command such as 4072 asks for a second duration after the
            // first.
            return false;
        },
        30000, [] {});
    // Blocks until the command is over. Only then is the flag raised that stops the polling.
    call();
    *returned = true;
    return *asked;
}

// The gain of a linear fade over [from, from + n) at frame i; 1 outside it.
double Ramp(LSoundTime i, LSoundTime from, LSoundTime n, bool in)
{
    if (i < from || i >= from + n)
        return 1.0;
    // The first faded frame has x = 0 and the last (n - 1) / n, so 1 is never reached inside the
    // range. For from 4410 and n 8820, frame 8820 lies halfway at 0.5; a fade in and a fade out
    // multiplied give 0.25 there.
    const double x = double(i - from) / double(n);
    return in ? x : 1.0 - x;
}

// A composed command stops at its first step that is refused. The cancelled 4068 shows one task
// and no undo step, and 4072 with its first duration cancelled never asks for the second.
TEST_F(FadeCommands, TheComposedFadesRunTheirStepsInOrderAndStopAtTheFirstRefusal)
{
    // 1 s at 44100 Hz; a selection of [4410, 13230) or the cursor at 4410.
    // The clip fades are asked 500 ms: 22,000 frames.
    const LSoundTime L = 44100, s = 4410, n = 8820, clip = 22000;
    // The 4069 row fades in, cuts the 4410 frames before the selection, then fades out and cuts
    // what follows, leaving 8820 frames and three undo steps. In the 4072 row the clip fades cover
    // 0 to 22,000 and 22,100 to 44,100, so they don't overlap.
    const struct
    {
        int command;
        bool selected;
        std::vector<const char*> durations; // the clip fades' answers, null cancels
        bool cancelTasks;                   // the fade's progress window cancelled
        std::vector<std::string> undo;
        int asked;
        std::vector<std::string> tasks;
        LSoundTime trimmed, length; // frames cut from the start, the length after
        std::function<double(LSoundTime)> gain; // of each original frame kept
    } cases[] = {
        {4068, true, {}, false, {"Fade In", "Fade Out"}, 0, {"Fade In", "Fade Out"}, 0, L,
         [=](LSoundTime i) { return Ramp(i, s, n, true) * Ramp(i, s, n, false); }},
        {4068, true, {}, true, {}, 0, {"Fade In"}, 0, L, [](LSoundTime) { return 1.0; }},
        {4069, true, {}, false, {"Fade In", "Fade In and Trim", "Fade Out and Trim"}, 0, {"Fade In", "Fade Out"}, s,
         n, [=](LSoundTime i) { return Ramp(i, s, n, true) * Ramp(i, s, n, false); }},
        {4070, true, {}, false, {"Fade In"}, 0, {"Fade In"}, 0, L, [=](LSoundTime i) { return Ramp(i, s, n, true); }},
        {4070, false, {"0:00:00.500"}, false, {"Fade In"}, 1, {"Fade In"}, 0, L,
         [=](LSoundTime i) { return Ramp(i, 0, clip, true); }},
        {4071, true, {}, false, {"Fade Out"}, 0, {"Fade Out"}, 0, L,
         [=](LSoundTime i) { return Ramp(i, s, n, false); }},
        {4071, false, {"0:00:00.500"}, false, {"Fade Out"}, 1, {"Fade Out"}, 0, L,
         [=](LSoundTime i) { return Ramp(i, L - clip, clip, false); }},
        {4072, false, {"0:00:00.500", "0:00:00.500"}, false, {"Fade In", "Fade Out"}, 2, {"Fade In", "Fade Out"}, 0,
         L, [=](LSoundTime i) { return Ramp(i, 0, clip, true) * Ramp(i, L - clip, clip, false); }},
        {4072, false, {nullptr}, false, {}, 1, {}, 0, L, [](LSoundTime) { return 1.0; }},
        {4072, true, {}, false, {"Fade In", "Fade Out"}, 0, {"Fade In", "Fade Out"}, 0, L,
         [=](LSoundTime i) { return Ramp(i, s, n, true) * Ramp(i, s, n, false); }},
    };
    int k = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(k);
        KRFileWindow* w = Open(("composed" + std::to_string(k++) + ".wav").c_str(), 44100, 1, 1);
        KREditDocument* d = w->Document();
        ASSERT_EQ(d->sound.GetLength(), L);
        const std::vector<float> before = Frames(*d);
        // Without a selection the cursor is left at 4410 and not at 0, which shows that the clip
        // fades go by the ends of the file and not by the cursor.
        Select(w, s, c.selected ? s + n : s);
        const uint32_t undo = d->UndoIndex();
        window_.taskTitles.clear();
        window_.cancelTasks = c.cancelTasks;
        EXPECT_EQ(AnsweringDurations([&] { window_.OnCommand(c.command, 0); }, c.durations), c.asked);
        // Switched off again at once, so that the setting can't reach the next row.
        window_.cancelTasks = false;
        EXPECT_EQ(UndoNames(*d, undo), c.undo);
        EXPECT_EQ(window_.taskTitles, c.tasks);
        const std::vector<float> after = Frames(*d);
        ASSERT_EQ(LSoundTime(after.size()), c.length);
        for (LSoundTime j = 0; j < c.length; j += 97) {
            // Turns a frame of the result back into its place in the original. For 4069 frame 0 of
            // the result was frame 4410, which is where the fade in has gain 0.
            const LSoundTime i = j + c.trimmed;
            EXPECT_NEAR(after[size_t(j)], before[size_t(i)] * c.gain(i), 2e-3) << i;
        }
    }
}

TEST_F(FadeCommands, ASecondCrossfadeLoopKeepsTheFadesTheFirstStored)
{
    KRFileWindow* w = Open("loop.wav", 8000, 1, 3);
    KREditDocument* d = w->Document();
    ASSERT_EQ(d->sound.GetLength(), 24000);
    // Each run: the loop dialog's OK opens the crossfade editor (never
    // confirmed yet), whose script sees the values it starts from.
    auto loop = [&](bool confirm, std::string* shownStart) {
        // The editor's answer is prepared inside the loop dialog's, before OK is pressed, because
        // that press opens the editor and doesn't return until it is closed.
        rawdialogs::Respond<CrossfadeLoopDialog>([=](CrossfadeLoopDialog& dialog) {
            crossfadetest::Respond([=](CrossfadeDialog& editor) {
                char text[kSettingTextSize];
                // Reads the stored setting and not the editor's own field, so it shows what the
                // loop command had put there by the time the editor opened.
                ReadSettingString(kSettingsCurrentUser, kCrossfadeLoopSection, "FadeOutStart", "", text);
                *shownStart = text;
                // As OK does; a refusal cancels rather than leave the editor open.
                const bool closed = confirm && editor.ValidateOK();
                editor.EndDialog(closed ? kCmdOK : kCmdCancel);
            });
            Press(dialog, kCmdOK);
            // If the editor was declined the loop dialog can still be open, and OnCommand would
            // then never return.
            if (dialog.IsShown())
                Press(dialog, kCmdCancel);
        });
        window_.OnCommand(4056, 0);
    };
    std::string first, second;
    const uint32_t undo = d->UndoIndex();
    loop(true, &first);
    // The whole 3 s file: the last second fades out.
    EXPECT_EQ(first, "0:00:02.000");
    // The loop is a single undo step, whatever the number of copies it joins.
    EXPECT_EQ(UndoNames(*d, undo), std::vector<std::string>{"Crossfade Loop"});
    EXPECT_GT(d->sound.GetLength(), 24000) << "twice round the loop";
    EXPECT_EQ(ReadSettingInt("UsageStats", "CFadeLoop", 0), 1);
    EXPECT_EQ(ReadSettingInt("ContextMenu", "RecentEffect0", 0), 4056);

    // A 2 s selection would start its fade-out at 1 s on a first use; now the stored fades stay.
    Select(w, 0, 16000);
    // The first loop made the sound longer than 24,000 frames, so the length to compare the
    // cancelled run with is taken here.
    const LSoundTime length = d->sound.GetLength();
    loop(false, &second);
    EXPECT_EQ(second, "0:00:02.000");
    EXPECT_EQ(d->sound.GetLength(), length) << "cancelled";
    // Still 1: only the confirmed run is counted.
    EXPECT_EQ(ReadSettingInt("UsageStats", "CFadeLoop", 0), 1);
}

// All four commands run on the same document against one copy of its sound, so damage left by an
// earlier command would also fail the later ones. The selection keeps the duration dialog away,
// and the cancel falls in the fade itself.
TEST_F(FadeCommands, ACancelledFadeLeavesTheDocumentAndRecordsNothing)
{
    KRFileWindow* w = Open("c.wav", 44100, 1, 1);
    KREditDocument* d = w->Document();
    const LCutListAudio original = d->sound;
    window_.cancelTasks = true;
    for (int command : {4006, 4007, 4051, 4013}) {
        SCOPED_TRACE(command);
        Select(w, 2000, 20000);
        const uint32_t undo = d->UndoIndex();
        window_.OnCommand(command, 0);
        EXPECT_EQ(d->UndoIndex(), undo);
        EXPECT_TRUE(d->sound == original);
    }
    // Absent, not 0: a cancelled fade must not write its counter, and the recent effect and the
    // assistant's actions stay untouched as well.
    for (const char* counter : {"CmFadeIn", "CmFadeOut", "FadInTrim", "FadOutTrim"})
        EXPECT_EQ(Setting("UsageStats", counter), "<absent>") << counter;
    EXPECT_EQ(Setting("ContextMenu", "RecentEffect0"), "<absent>");
    EXPECT_TRUE(window_.frameFacet.assistantActions.Actions().empty());
}

// The typed start also goes by whole frames per millisecond: 2000 ms x 44 = 88,000, not 88,200.
TEST_F(FadeCommands, TheTrimCommandsWithoutASelectionTakeStartAndDuration)
{
    // 10 s at 44100 Hz: start 2 s, duration 1 s are frames 88000 and 44000.
    KRFileWindow* w = Open("t.wav", 44100, 1, 10);
    KREditDocument* d = w->Document();
    // A cursor at 500 makes the command ask, and the typed start replaces it.
    Select(w, 500, 500);
    uint32_t undo = d->UndoIndex();
    AnswerDuration("0:00:01.000", "0:00:02.000");
    window_.OnCommand(4051, 0);
    EXPECT_EQ(UndoNames(*d, undo), (std::vector<std::string>{"Fade In", "Fade In and Trim"}));
    // The 88,000 frames before the fade are cut, so the faded second, 44,000 frames, now begins at
    // 0.
    EXPECT_EQ(d->sound.GetLength(), 441000 - 88000);
    EXPECT_EQ(d->selectionStart, 0);
    EXPECT_EQ(d->selectionEnd, 44000);
    EXPECT_EQ(Frames(*d)[0], 0.0f); // the fade starts from silence

    KRFileWindow* o = Open("t2.wav", 44100, 1, 10);
    d = o->Document();
    Select(o, 500, 500);
    undo = d->UndoIndex();
    AnswerDuration("0:00:01.000", "0:00:02.000");
    window_.OnCommand(4013, 0);
    EXPECT_EQ(UndoNames(*d, undo), std::vector<std::string>{"Fade Out and Trim"});
    // The fade out keeps everything up to its own end, 88,000 + 44,000 = 132,000 frames, and cuts
    // the rest.
    EXPECT_EQ(d->sound.GetLength(), 88000 + 44000);
    // Near and not equal to 0, because the last frame of the fade still has a gain of 1 / 44,000.
    EXPECT_NEAR(Frames(*d).back(), 0.0f, 1e-3);
}

// The range 1000 to 9000 would count as a selection on both channels. Limited to channel 0 it must
// not, so the command asks for a duration as it does for a bare cursor.
TEST_F(FadeCommands, AOneChannelRangeCountsAsNoSelection)
{
    KRFileWindow* w = Open("ch.wav", 44100, 2, 1);
    KREditDocument* d = w->Document();
    Select(w, 1000, 9000);
    d->channelMode = 1;
    d->firstChannel = d->lastChannel = 0;
    const LCutListAudio original = d->sound;
    // Becomes true only if the dialog opens. An unchanged sound alone would not tell a cancelled
    // dialog from a command that did nothing.
    bool shown = false;
    AnswerDuration(nullptr, nullptr, &shown); // cancelled
    window_.OnCommand(4006, 0);
    EXPECT_TRUE(shown) << "the duration dialog should have been asked";
    EXPECT_TRUE(d->sound == original);
}

// The automatic length is half the file in milliseconds, rounded down and at most 20 s: 30 s give
// 15,000, 60 s would give 30,000 and are held at 20,000, and 39,999 ms give 19,999. A rate of 0
// gives 0 instead of a division.
TEST_F(FadeCommands, FadeAutoPicksFromTheCursorOrTheSelection)
{
    EXPECT_EQ(FadeAutoLengthMs(30 * 44100, 44100), 15000);
    EXPECT_EQ(FadeAutoLengthMs(60 * 44100, 44100), 20000);
    EXPECT_EQ(FadeAutoLengthMs(39999 * 48, 48000), 19999);
    EXPECT_EQ(FadeAutoLengthMs(1000, 0), 0);
    const LSoundTime L = 60 * 44100, N = 20 * 44100;
    using P = FadeAutoPick;
    // The zones at the two ends are N frames long. At the start the limit is outside, so N - 1
    // fades in and N brings the menu; at the end L - N is already inside. The row with a selection
    // up to N - 1 and the cursor at 30 s shows that a selection decides before the cursor does.
    const struct
    {
        bool selection;
        LSoundTime s, e, cursor;
        P pick;
    } picks[] = {
        {false, 0, 0, 5 * 44100, P::kFadeInAndTrim},
        {false, 0, 0, 45 * 44100, P::kFadeOutAndTrim},
        {false, 0, 0, 30 * 44100, P::kMenu},
        {false, 0, 0, N, P::kMenu},
        {false, 0, 0, N - 1, P::kFadeInAndTrim},
        {false, 0, 0, L - N, P::kFadeOutAndTrim},
        {true, 0, N - 1, 30 * 44100, P::kFadeInAndTrim},
        {true, L - N, L, 0, P::kFadeOutAndTrim},
        {true, 100, 30 * 44100, 0, P::kMenu},
    };
    for (const auto& c : picks)
        EXPECT_EQ(int(PickAutoFade(L, 44100, c.selection, c.s, c.e, c.cursor)), int(c.pick))
            << c.selection << " " << c.s << " " << c.e << " " << c.cursor;

    // On a 60 s file: the prompt's length (2000 ms) makes the selection.
    const struct
    {
        double cursorSeconds;
        std::vector<std::string> undo;
        // True where the cursor lies in neither zone, so the fade menu opens instead of a prompt.
        bool menu;
    } runs[] = {{5, {"Fade In"}, false}, {45, {"Fade Out and Trim"}, false}, {30, {}, true}};
    int n = 0;
    for (const auto& r : runs) {
        SCOPED_TRACE(r.cursorSeconds);
        KRFileWindow* w = Open(("a" + std::to_string(n++) + ".wav").c_str(), 8000, 1, 60);
        KREditDocument* d = w->Document();
        Select(w, 0, 0);
        w->SetCursorPosition(LSoundTime(r.cursorSeconds * 8000), kSourceOther);
        const uint32_t undo = d->UndoIndex();
        // Cleared for each run, or the value left by an earlier menu could pass for a new one.
        window_.toolCommandsFacet.lastDropDownCommand = 0;
        if (!r.menu)
            AnswerLength("2000");
        window_.OnCommand(4052, 0);
        EXPECT_EQ(UndoNames(*d, undo), r.undo);
        // Both sides are checked at once: the menu must open in the middle of the file and must
        // not open in the other runs.
        EXPECT_EQ(window_.toolCommandsFacet.lastDropDownCommand == 2112, r.menu);
        if (!r.menu) {
            const LSoundTime L8 = 60 * 8000;
            EXPECT_EQ(std::max(d->selectionStart, d->selectionEnd) -
                          std::min(d->selectionStart, d->selectionEnd),
                      16000);
            // The length stays whole for both trims, because the selection made by the prompt
            // touches the start or the end of the file and leaves nothing to cut. That is also why
            // the first run has no trim step.
            EXPECT_EQ(d->sound.GetLength(), L8);
        }
    }
    EXPECT_EQ(ReadSettingInt("UsageStats", "FadInTrim", 0), 1);
    EXPECT_EQ(ReadSettingInt("UsageStats", "FadOutTrim", 0), 1);
}

TEST_F(FadeCommands, TheFadeMenuEnablesTheClipItemsAndChecksTheCurves)
{
    KRFileWindow* w = Open("m.wav", 44100, 2, 1);
    KREditDocument* d = w->Document();
    const LSoundTime L = d->sound.GetLength();
    // The character after the id must be the end of the row, '-' or '*'. Without that test the tag
    // would also match a row whose id merely begins with the same digits.
    auto rowOf = [this](int id) {
        for (const std::string& row : window_.toolCommandsFacet.lastDropDownRows) {
            const std::string tag = "@" + std::to_string(id);
            const size_t at = row.find(tag);
            if (at != std::string::npos &&
                (at + tag.size() == row.size() || row[at + tag.size()] == '-' || row[at + tag.size()] == '*'))
                return row;
        }
        return std::string();
    };
    // A row that isn't in the menu at all counts as disabled, so a missing item fails the checks
    // that want it enabled.
    auto enabled = [&](int id) {
        const std::string row = rowOf(id);
        return !row.empty() && row.back() != '-';
    };
    // With a selection, an item is enabled only if the selection fits its end of the clip. The
    // whole file leaves just the fade of both ends, while the same range in channel mode swaps
    // that round.
    const struct
    {
        LSoundTime s, e;
        uint8_t channelMode;
        bool clipStart, clipEnd, clipBoth;
    } cases[] = {
        {500, 500, 0, true, true, true},     // no selection
        {0, 1000, 0, true, false, false},    // from the start
        {1000, L, 0, false, true, false},    // up to the end
        {0, L, 0, false, false, true},       // the whole file
        {0, L, 1, true, true, false},        // the whole file in channel mode
        {1000, 2000, 0, false, false, false} // in the middle
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.s) + ".." + std::to_string(c.e) + " mode " +
                     std::to_string(c.channelMode));
        Select(w, c.s, c.e);
        d->channelMode = c.channelMode;
        d->firstChannel = 0;
        d->lastChannel = 1;
        window_.OnCommand(2112, 0);
        ASSERT_EQ(window_.toolCommandsFacet.lastDropDownCommand, 2112);
        EXPECT_EQ(enabled(4070), c.clipStart);
        EXPECT_EQ(enabled(4071), c.clipEnd);
        EXPECT_EQ(enabled(4072), c.clipBoth);
        for (int id : {4006, 4007, 4051, 4013, 4068, 4069, 4022, 4050, 4056})
            EXPECT_TRUE(enabled(id)) << id;
    }
    d->channelMode = 0;
    // Compared in full, so a mark for disabled or checked at the end of the row would fail. The
    // 4072 row is matched by its beginning only, because the last selection, in the middle of the
    // file, leaves it disabled.
    EXPECT_EQ(rowOf(4068), "Fade In & Out Selection@4068");
    EXPECT_EQ(rowOf(4069), "Fade In & Out and Trim Selection@4069");
    EXPECT_EQ(rowOf(4072).rfind("Fade In & Out Clip@4072", 0), 0u);

    // Curve checks follow the type unless the prompt is on.
    WriteSettingString(kSettingsCurrentUser, "Effects", "FadeInType", "2");
    WriteSettingString(kSettingsCurrentUser, "Effects", "FadeOutType", "1");
    WriteSettingString(kSettingsCurrentUser, "Effects", "FadeOutPrompt", "1");
    window_.OnCommand(2112, 0);
    // The stored fade-in type counts up from 4602, so type 2 is 4604, and no other row in this
    // span may carry the check.
    for (int id = 4602; id <= 4609; ++id)
        EXPECT_EQ(rowOf(id).back() == '*', id == 4604) << rowOf(id);
    EXPECT_EQ(rowOf(4073).back() == '*', false);
    EXPECT_EQ(rowOf(4074).back(), '*');
}

// The prompt as the fades ask it: the label per mode, "Select", digits only,
// and the selection message delivered before the prompt returns.
class PromptOwner : public LWindowEventHandler
{
public:
    // Keeps each message as {id, p1, p2} and does nothing with it, so the test sees exactly what
    // the prompt sent.
    void OnMessage(int32_t id, int64_t p1, int64_t p2) override { messages.push_back({id, p1, p2}); }
    std::vector<std::vector<int64_t>> messages;
};

TEST_F(FadeCommands, TheLengthPromptTakesDigitsOnlyAndSendsItsModesMessage)
{
    LWindow owner;
    ASSERT_TRUE(LWindow::CreateTopLevelWindow(&owner, 300, 200, platform::kStyleTitled, false, nullptr));
    PromptOwner handler;
    // The handler is a local, so it is unregistered below, before the window is destroyed and the
    // handler goes out of scope.
    RegisterWindowEventHandler(&owner, &handler);
    const struct
    {
        uint32_t mode;
        const char* label;
    } cases[] = {{0, "Fade in length (ms):"}, {1, "Fade out length (ms):"}, {2, "Crossfade length (ms):"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        handler.messages.clear();
        std::string label, ok, title, bubbleAfterLetters;
        int initial = -1;
        platform::Rect size{};
        // Starts at a number the test can't reach, so the later check for 0 also proves that the
        // script ran.
        size_t messagesAfterLetters = 99;
        Respond<FadeLengthPromptDialog>([&](FadeLengthPromptDialog& d) {
            char text[260];
            label = LControl::GetText(&d, kFadeLengthLabelId, text);
            ok = LControl::GetText(&d, kCmdOK, text);
            title = d.nsWindow->Title();
            size = d.nsWindow->ContentRectForFrame(d.nsWindow->Frame());
            initial = LInputUpDown::GetValue(d.view.get(), kFadeLengthStepperId);
            // One wrong character is enough for OK to be refused: the bubble appears, nothing is
            // sent and the prompt stays open, which is what lets the script go on and enter 1500.
            LTextField::SetText(&d, kFadeLengthFieldId, "12a");
            Press(d, kCmdOK);
            bubbleAfterLetters = d.lastMessage;
            messagesAfterLetters = handler.messages.size();
            LTextField::SetText(&d, kFadeLengthFieldId, "1500");
            LInputUpDown::SetValue(d.view.get(), kFadeLengthStepperId, 1500);
            Press(d, kCmdOK);
        });
        EXPECT_TRUE(RunFadeLengthPrompt(owner.view.get(), c.mode, c.mode == 1 ? "Fade Out" : ""));
        // Delivered by the time the prompt has returned.
        ASSERT_EQ(handler.messages.size(), 1u);
        // The message id is 601 plus the mode, so 601, 602 and 603, with the length in
        // milliseconds as the first value.
        EXPECT_EQ(handler.messages[0], (std::vector<int64_t>{601 + int64_t(c.mode), 1500, 0}));
        EXPECT_EQ(label, c.label);
        EXPECT_EQ(ok, "Select");
        EXPECT_EQ(title, c.mode == 1 ? "Fade Out" : kFadeLengthPromptName);
        EXPECT_EQ(initial, 1000);
        EXPECT_EQ(bubbleAfterLetters, kFadeLengthNotNumeric);
        EXPECT_EQ(messagesAfterLetters, 0u);
        EXPECT_NEAR(size.width, 480, 1);
        EXPECT_NEAR(size.height, 177, 1);
    }
    // Cancel: no message, false.
    handler.messages.clear();
    Respond<FadeLengthPromptDialog>([](FadeLengthPromptDialog& d) { Press(d, kCmdCancel); });
    EXPECT_FALSE(RunFadeLengthPrompt(owner.view.get(), 0, ""));
    EXPECT_TRUE(handler.messages.empty());
    UnregisterWindowEventHandler(&owner);
    owner.DestroyWindow();

    // Only digits pass: leading zeros are accepted, as is the largest signed 32-bit number, while
    // a sign, a point or a space on either side is refused.
    for (const char* text : {"0", "2147483647", "0012"})
        EXPECT_TRUE(IsFadeLengthText(text)) << text;
    for (const char* text : {"", "-5", "1.5", " 12", "12 "})
        EXPECT_FALSE(IsFadeLengthText(text)) << text;
}

} // namespace

// Stands after the unnamed namespace but in the same source file, so the fixture and the helpers
// can still be used here.
TEST_F(FadeCommands, TheOptionKeysRunTheFadeAndCrossfadeCommands)
{
    // Option (0x8) with the letter, as the key handler receives it.
    auto option = [](char letter) { return LKey::Raw(uint32_t(0x8) << 16 | uint32_t(letter)); };
    // The selections are chosen so that each trim shows: 'J' starts at 22,050 and therefore gets
    // its second undo step, and 'K' ends at 44,100 in a file of 88,200 frames.
    struct Case
    {
        char letter;
        LSoundTime s, e; // the selection before the key
        std::vector<std::string> undo;
        const char* counter;
    } cases[] = {
        {'I', 0, 22050, {"Fade In"}, "CmFadeIn"},
        {'O', 44100, 88200, {"Fade Out"}, "CmFadeOut"},
        {'J', 22050, 44100, {"Fade In", "Fade In and Trim"}, "FadInTrim"},
        {'K', 0, 44100, {"Fade Out and Trim"}, "FadOutTrim"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.letter);
        KRFileWindow* w = Open((std::string("key") + c.letter + ".wav").c_str(), 44100, 1, 2);
        KREditDocument* d = w->Document();
        Select(w, c.s, c.e);
        const uint32_t undo = d->UndoIndex();
        EXPECT_TRUE(window_.keysFacet.OnKeyDown(option(c.letter)));
        EXPECT_EQ(UndoNames(*d, undo), c.undo);
        // Compared as text, so the counter has to be exactly 1 after one key press.
        EXPECT_EQ(Setting("UsageStats", c.counter), "1");
    }
    // Option-A with the cursor at the start of a 2 s file: Fade In and Trim,
    // whose length prompt selects 500 ms from the start.
    KRFileWindow* w = Open("keyA.wav", 44100, 1, 2);
    KREditDocument* d = w->Document();
    const uint32_t undo = d->UndoIndex();
    AnswerLength("500");
    EXPECT_TRUE(window_.keysFacet.OnKeyDown(option('A')));
    EXPECT_EQ(UndoNames(*d, undo), std::vector<std::string>{"Fade In"});
    // The length prompt goes by the exact rate: 500 ms at 44100 Hz are 22,050 frames, where the
    // duration dialog would take 44 per millisecond and give 22,000.
    EXPECT_EQ(std::max(d->selectionStart, d->selectionEnd), 22050);
    // The second use, after the 'J' key above. It is counted although the selection starts at 0
    // and there was nothing to trim.
    EXPECT_EQ(Setting("UsageStats", "FadInTrim"), "2");

    // Option-C opens the crossfade editor; Option-X the crossfade-to-clip dialog.
    EXPECT_TRUE(window_.keysFacet.OnKeyDown(option('C')));
    EXPECT_EQ(window_.crossfadeEditors, 1);
    int clipDialogs = 0;
    // Prepared before the key is sent, because OnKeyDown returns only after the dialog has been
    // closed.
    Respond<CrossfadeToClipDialog>([&](CrossfadeToClipDialog& dialog) {
        ++clipDialogs;
        Press(dialog, kCmdCancel);
    });
    EXPECT_TRUE(window_.keysFacet.OnKeyDown(option('X')));
    EXPECT_EQ(clipDialogs, 1);
    // undo was taken before Option-A, so its fade is the one name listed and the two declined
    // dialogs have added none.
    EXPECT_EQ(UndoNames(*d, undo), std::vector<std::string>{"Fade In"}) << "declined: nothing more";
}

// The effect and fade commands of the main window over sox-made files in
// real caches: the standard routine's undo steps, settings, cancels and
// bookkeeping, the stereo and noise-sample rules, voice presets from chain
// files written here, the effect pop-up menus and the fade settings.
//
// The dialog runner: EffectCommandsDialog stands in for the modal effect
// dialogs only in these tests. `answer` confirms or cancels; `edit` changes
// the values a confirmed dialog hands back.

#include "app/mainwindow/commands/effect_chain_window_main.h"
#include "app/mainwindow/main_dialog.h"
#include "batch/batch_engine.h"
#include "editor/commands/effects/effect_chain_presets.h"
#include "editor/commands/effects/stream/chorus_operation.h"
#include "editor/commands/effects/stream/deesser_operation.h"
#include "editor/commands/effects/stream/distortion_operation.h"
#include "editor/commands/effects/stream/doppler_operation.h"
#include "editor/commands/effects/stream/effect_object_operation.h"
#include "editor/commands/effects/stream/flanger_operation.h"
#include "editor/commands/effects/stream/phaser_operation.h"
#include "editor/commands/effects/stream/tremolo_operation.h"
#include "editor/commands/effects/stream/vibrato_operation.h"
#include "editor/commands/effects/stream/wah_wah_operation.h"
#include "editor/commands/fades/crossfade_loop.h"
#include "editor/commands/lists/batch_state.h"
#include "effects/framework/dialogs/voice_change_values.h"

#include "audio/io/wave/wave_sink.h"
#include "audio/storage/cache_ids.h"
#include "audio/storage/cache_streams.h"
#include "core/files/file_handle.h"
#include "core/files/sdf_types.h"
#include "core/files/sdf_writer.h"
#include "core/settings/settings_store.h"
#include "core/threads/main_thread_handoff.h"
#include "core/threads/task_context.h"
#include "editor/filewindow/file_window.h"
#include "effects/framework/dialogs/compressor_curve_panel.h"
#include "effects/framework/equaliser/eq_panel_makers.h"
#include "effects/framework/equaliser/visual_eq_panel.h"
#include "effects/plugins/chain/effect_chain_file.h"
#include "effects/plugins/chain/effect_settings_pane.h"
#include "effects/plugins/chain/plugin_lists.h"
#include "effects/plugins/host/plugin_effect_window.h"
#include "effects/plugins/host/vst_search.h"
#include "effects/framework/stored_effect_settings.h"
#include "effects/plugins/plugin_info.h"
#include "effects/processors/amplify.h"
#include "effects/processors/de_esser.h"
#include "effects/processors/distortion.h"
#include "effects/processors/effect_registry.h"
#include "effects/processors/eq_curve.h"
#include "effects/processors/equalizer.h"
#include "effects/processors/graphic_compressor.h"
#include "effects/processors/sound_process_multi.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/alert.h"
#include "platform/ui/headless/inject.h"
#include "tests/app/shell/shell_sandbox_helper.h"
#include "tests/editor/files/raw_dialog_test_helper.h"
#include "tests/pinned_fonts.h"
#include "toolkit/controls/list_view.h"
#include "toolkit/controls/tree_view.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/window.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

// Reports a cancel from the first poll on, so whatever polls the task sees itself cancelled at its
// first check, however short the sound is.
class CancelledTask : public LNullTaskContext
{
public:
    bool IsCancelled() override { return true; }
};

class EffectCommandsDialog : public MainDialog
{
public:
    EffectCommandsDialog()
    {
        pasteCommandsFacet.SetDialogs(&presetPreview);
        effectMenuFacet.SetDialogs(&effectDialogs);
    }
    // Members of this class are destroyed before the MainDialog base. The facet lives on in the
    // base, so its pointer to effectDialogs is taken away first.
    ~EffectCommandsDialog() override { effectMenuFacet.SetDialogs(nullptr); }
    int RunEffectTask(const char* title, const std::function<int(LTaskContext*)>& run) override
    {
        // The title is noted before the run starts, so a cancelled run is listed as well. The
        // cancel test relies on this to prove that the processing was really entered.
        taskTitles.push_back(title);
        if (cancelTasks) {
            // The run is called directly with the cancelled task, so the base window's own
            // progress handling is not entered. The run's return code goes back to the caller just
            // as it would from the base.
            CancelledTask task;
            return run(&task);
        }
        return MainDialog::RunEffectTask(title, run);
    }
    // The main window's events as they arrive; then the main window's own answer.
    void OnEvent(int32_t code, int64_t p1, int64_t p2) override
    {
        // The code is noted before the base handles it. Events that the base raises while
        // answering therefore come later in the list than the one that caused them.
        events.push_back(code);
        MainDialog::OnEvent(code, p1, p2);
        // Called once the main window has finished its answer, so a test hook sees the state after
        // the event and may start the next layout or command itself.
        if (afterEvent)
            afterEvent(code);
    }
    // The settings dialog is modal: its page is recorded instead.
    void CallTransport(TransportCall call, int value) override
    {
        // Only the settings dialog call is swallowed, with its value kept as the page. All other
        // transport calls reach the real window, so playback related behaviour stays as it is.
        if (call == TransportCall::kShowSettingsDialog) {
            settingsPages.push_back(value);
            return;
        }
        MainDialog::CallTransport(call, value);
    }

    // Codes of every event in order of arrival, unfiltered. EffectChainHosting::Events picks the
    // chain panel's codes out of it and empties it.
    std::vector<int32_t> events;
    std::function<void(int32_t)> afterEvent;
    std::vector<int> settingsPages;
    std::vector<int> created;
    // Effect dialogs are dismissed until a test sets this to true, so a command that opens a
    // dialog changes nothing by default.
    bool answer = false;
    // Works in place on the request's values, and only after a confirmation. A test may leave it
    // set while `answer` is false, and it then does not run.
    std::function<void(std::vector<std::string>&)> edit;
    // What a confirmed Equalizer dialog does to the curve it was handed.
    std::function<void(LEQCurve&)> curveEdit;
    // Turns the dialog's input into its result. While it is empty the input itself is handed back,
    // which a command that compares the two takes as nothing done.
    std::function<LCutListAudio(const LCutListAudio&)> resultOf;
    bool cancelTasks = false;
    std::vector<int32_t> dialogs;
    // The values as the dialog received them, taken before `edit` changes them. Each dialog
    // overwrites those of the one before.
    std::vector<std::string> shownValues;
    std::vector<std::string> taskTitles;
    std::vector<std::string> previews;
    // Unlike `answer` this starts as true, so voice preset commands go through unless a test says
    // otherwise.
    bool previewAnswer = true;
    // The voice presets' preview: its title recorded, confirmed unless told;
    // the other runs are the window's own.
    struct PresetPreviewStandIn : MainDialogPasteDialogs
    {
        explicit PresetPreviewStandIn(EffectCommandsDialog& w) : w(w) {}
        void RunAutoSplitSearch(KRSplitPointSearch* s) override { w.shownPasteDialogs.RunAutoSplitSearch(s); }
        bool RunEffectChainPreview(EffectChainPreviewDialog& dialog) override
        {
            // The title may be null, and a std::string cannot be built from a null pointer, so it
            // is recorded as an empty text.
            w.previews.push_back(dialog.title ? dialog.title : "");
            return w.previewAnswer;
        }
        void RunBatchWizard() override { w.shownPasteDialogs.RunBatchWizard(); }
        // Bound to the window while that is still being constructed. The reference is only stored
        // then and first used when a dialog runs.
        EffectCommandsDialog& w;
    } presetPreview{*this};
    // The effect dialogs answer as told and the tool windows are plain
    // windows; the loop dialog and the sub-menus are the window's own.
    struct EffectDialogsStandIn : MainDialogEffectMenuDialogs
    {
        explicit EffectDialogsStandIn(EffectCommandsDialog& w) : w(w) {}
        bool RunEffectDialog(KRFileWindow*, EffectDialogRequest* request) override
        {
            // Command and values are recorded before the answer is looked at, so tests can check
            // what a dismissed dialog was shown.
            w.dialogs.push_back(request->command);
            w.shownValues = request->values;
            // A dismissed dialog leaves the request untouched: no edit, no curve change and no
            // result.
            if (!w.answer)
                return false;
            if (w.edit)
                w.edit(request->values);
            // The curve is optional in a request. Without this check, a curveEdit left over from
            // an Equalizer step would write through a null pointer on the next dialog that has no
            // curve.
            if (w.curveEdit && request->curve)
                w.curveEdit(*request->curve);
            // The result is set on each confirmed dialog. Commands that process by themselves
            // after the dialog work from the values, while One Click Master takes its sound from
            // here.
            request->result = w.resultOf ? w.resultOf(request->input) : request->input;
            return true;
        }
        bool RunCrossfadeLoopDialog(CrossfadeLoopRequest* r) override
        {
            return w.shownEffectMenuDialogs.RunCrossfadeLoopDialog(r);
        }
        std::unique_ptr<LWindow> CreateEffectToolWindow(int command) override
        {
            // Noted before the window is made, so `created` counts the requests for a new window.
            // A command that reuses its window adds no entry.
            w.created.push_back(command);
            auto window = std::make_unique<LWindow>();
            if (!LWindow::CreateTopLevelWindow(window.get(), 300, 200, platform::kStyleTitled, false,
                                               nullptr))
                return nullptr;
            return window;
        }
        void ShowVoiceEffectsMenu(LMenu* m, bool a, const char* v, int f) override
        {
            w.shownEffectMenuDialogs.ShowVoiceEffectsMenu(m, a, v, f);
        }
        void ShowSpeedPitchMenu(LMenu* m) override { w.shownEffectMenuDialogs.ShowSpeedPitchMenu(m); }
        void ShowEffectsMenu(LMenu* m) override { w.shownEffectMenuDialogs.ShowEffectsMenu(m); }
        EffectCommandsDialog& w;
    } effectDialogs{*this};
};

std::string Setting(const char* section, const char* key)
{
    // The default text makes a missing key tell itself apart from a key that holds an empty
    // string, which a plain empty default could not do.
    char text[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, section, key, "<absent>", text);
    return text;
}

void Put(const char* section, const char* key, const std::string& value)
{
    // Everything goes in as text, just as the settings are stored. That lets tests plant values no
    // dialog would produce, such as "200" for a level that ends at 127.
    WriteSettingString(kSettingsCurrentUser, section, key, value.c_str());
}

// One stored plug-in: a chain panel opening finds a list and does not
// search the system's plug-in folders.
void StoreOneVST()
{
    // The plug-in list belongs to the whole program and outlives a single test. It is emptied
    // before it is filled here, and the tests that call this empty it again at their end.
    ProgramVSTList().clear();
    LSoundPluginInfoBase* record = CreatePluginInfo(1);
    record->SetName("Stored Gain");
    ProgramVSTList().emplace_back(record);
    // The list is written to the settings as well as kept in memory, so a panel that reads its
    // list from the store finds the same single record.
    WriteVSTList(ProgramVSTList(), kVSTListSection);
}

// Gives each test a shown main window, a cache folder inside the sandbox and scripted alerts. The
// helpers make sounds with sox, run them through the window, save the document and measure the
// file with sox again, so the expected levels come from a program other than the one under test.
class EffectCommands : public ShellSandbox
{
protected:
    void SetUp() override
    {
        // The base comes first because folder_, used for the cache and for all test files, is set
        // up there.
        ShellSandbox::SetUp();
        platform::headless::SetScreens({1920, 1080}, 1.0);
        // Each alert is kept as "message|details" and answered at once with alertAnswer_, so no
        // alert waits for a user. The presenter is installed before the window is made, which
        // covers alerts from its creation too.
        platform::SetAlertPresenter([this](platform::Alert& alert) {
            alerts_.push_back(alert.messageText + "|" + alert.informativeText);
            alert.Respond(alertAnswer_);
        });
        const std::string cache = folder_ + "/cache/sounds";
        // The folder has to exist before it is named as the cache. The path is quoted for the
        // shell because it may hold spaces.
        ASSERT_EQ(system(("mkdir -p '" + cache + "'").c_str()), 0);
        SetCacheFolder(cache.c_str());
        ASSERT_TRUE(LWindow::CreateTopLevelWindow(&window_, 900, 700, platform::kStyleTitled, false, nullptr));
        LWindow::Show(&window_, true);
    }
    void TearDown() override
    {
        // The window goes first, since its destruction is what queues the deferred deletions that
        // the loop below then runs.
        window_.DestroyWindow();
        // Deferred deletions may still write cache side files: let them run
        // while the cache folder is the sandbox's.
        while (platform::RunLoop::Step(false)) {
        }
        SetCacheFolder("");
        // The presenter holds a pointer to this fixture, so it is removed before the fixture is
        // gone.
        platform::SetAlertPresenter(nullptr);
        ShellSandbox::TearDown();
    }
    // Makes a 16-bit file from sox's null input, the arguments being its effects. The check is not
    // fatal, so without sox a test runs on and shows further failures after this one.
    std::string Sox(const char* name, const std::string& args)
    {
        const std::string path = folder_ + "/" + name;
        EXPECT_EQ(system(("sox -n -b 16 '" + path + "' " + args + " 2>/dev/null").c_str()), 0)
            << "sox is missing";
        return path;
    }
    // `before` stands between the null input and the output file, where sox reads it as the
    // output's format. "-r 44100 -c 1", for example, gives a mono file at 44.1 kHz.
    std::string Sox(const char* name, const std::string& before, const std::string& args)
    {
        const std::string path = folder_ + "/" + name;
        EXPECT_EQ(system(("sox -n " + before + " -b 16 '" + path + "' " + args + " 2>/dev/null").c_str()), 0);
        return path;
    }
    // Opening a file makes its window the active one, and the commands act on the active window. A
    // second Open in a test therefore changes the target of each OnCommand that follows.
    KRFileWindow* Open(const std::string& path)
    {
        EXPECT_TRUE(window_.filesFacet.OpenFile(path.c_str()));
        KRFileWindow* w = window_.Documents().GetActiveFileWindow();
        EXPECT_TRUE(IsUsableFileWindow(w));
        return w;
    }
    // Start and end count sample frames, not seconds: 1000 to 30000 at 44.1 kHz runs from about
    // 0.02 s to 0.68 s. Equal values mean that nothing is selected.
    static void Select(KRFileWindow* w, LSoundTime s, LSoundTime e)
    {
        SelectionRange r;
        r.start = s;
        r.end = e;
        w->SetSelection(r, kSourceOther);
    }
    // The document's sound as a 16-bit WAV file.
    std::string Save(const KREditDocument* d, const char* name)
    {
        // Saving under a name used before replaces that file, so a path returned earlier under the
        // same name then leads to the newer sound.
        const std::string path = folder_ + "/" + name;
        LSoundSource source;
        CreateCutListSource(source, d->sound);
        {
            // The sink lives in its own block. It is finished and destroyed before the path is
            // returned, so sox reads a complete file.
            LSoundSink sink;
            CreateWaveSink(&sink, path.c_str(), uint32_t(d->sound.GetRate()), d->sound.GetChannels(), 16,
                           false);
            // One block of 4096 frames, with one float for each channel of each frame.
            std::vector<float> buffer(4096 * size_t(d->sound.GetChannels()));
            // The last block is shortened to what is left. For 88200 frames that means 21 full
            // blocks and a final one of 2184 frames.
            for (LSoundTime left = d->sound.GetLength(); left > 0;) {
                const LSoundTime n = std::min<LSoundTime>(left, 4096);
                source->Read(buffer.data(), n);
                sink->Write(buffer.data(), n);
                left -= n;
            }
            sink->Finish();
        }
        return path;
    }
    // A field of `sox file -n stat` ("RMS     amplitude", "Maximum amplitude").
    static double Stat(const std::string& path, const char* field)
    {
        // sox prints the statistics on its error stream, so that is redirected into the pipe.
        const std::string command = "sox '" + path + "' -n stat 2>&1";
        FILE* pipe = popen(command.c_str(), "r");
        EXPECT_NE(pipe, nullptr);
        char line[256];
        // A field that is not found leaves -1. Amplitudes measured here are not negative for the
        // test sounds, so the value stands out in a failure message.
        double value = -1;
        while (pipe && fgets(line, sizeof line, pipe)) {
            // Compared as a prefix, so `field` has to carry sox's own column spacing. "RMS
            // amplitude" needs its five blanks to match.
            if (strncmp(line, field, strlen(field)) == 0) {
                const char* colon = strchr(line, ':');
                if (colon)
                    value = atof(colon + 1);
            }
        }
        if (pipe)
            pclose(pipe);
        return value;
    }
    // A chain file holding one Amplify at gain.
    static void WriteAmplifyChain(const std::string& path, float gain)
    {
        // The gain is a factor, not decibels: 0.5 halves the peak of whatever the chain is applied
        // to. A failed ASSERT leaves only this helper, so the calling test goes on.
        KRSoundProcessMulti chain;
        auto* amplify = new AmplifyProcess;
        amplify->gain = gain;
        chain.Append(amplify);
        // An existing file is cut to nothing first, so no bytes of a longer earlier chain remain
        // behind the new one.
        LFileHandle file(open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
        ASSERT_TRUE(file.IsOpen());
        LSDFWriter writer;
        ASSERT_TRUE(writer.Open(&file, kSDFTypeEffectChain, kSDFFlagsDefault));
        chain.WriteProcesses(writer);
        // Closing is checked as well, because a writer can report a failed write as late as that.
        ASSERT_TRUE(writer.Close());
    }

    EffectCommandsDialog window_;
    std::vector<std::string> alerts_;
    // The first button unless a test changes it. One more than kAlertFirstButton picks the second
    // button, which is "Cancel" in the stereo test.
    int alertAnswer_ = platform::kAlertFirstButton;
};

TEST_F(EffectCommands, TelephoneCutsTheLowToneKeepsTheVoiceBandAndUndoesExactly)
{
    KRFileWindow* w = Open(Sox("lo.wav", "-r 44100 -c 1", "synth 3 sine 100 vol 0.5"));
    KREditDocument* d = w->Document();
    // The edit list is copied, and later comparisons are between edit lists. Equality after undo
    // therefore means the same pieces, which is stricter than similar sounding samples.
    const LCutListAudio before = d->sound;
    const uint32_t undo = d->UndoIndex();
    const std::string input = Save(d, "lo_in.wav");
    // A sine with a peak of 0.5 has an RMS of 0.5 / 1.414 = 0.354. Checking it first shows that
    // saving and measuring are right before the effect is judged by them.
    EXPECT_NEAR(Stat(input, "RMS     amplitude"), 0.354, 0.002);

    window_.OnCommand(4040, 0);
    // One command gives exactly one undo step, and the step carries the name the menu later shows.
    EXPECT_EQ(d->UndoIndex(), undo + 1);
    EXPECT_STREQ(d->Slot(d->UndoIndex()).actionName, "Telephone Effect");
    EXPECT_EQ(ReadSettingInt("UsageStats", "TlphoneEff", 0), 1);
    // The list of recent effects keeps its newest entry in slot 0.
    EXPECT_EQ(ReadSettingInt("ContextMenu", "RecentEffect0", 0), 4040);
    EXPECT_EQ(d->sound.GetLength(), before.GetLength());
    // 0.02 against 0.354 is a drop of about 25 dB. All three seconds are measured, so a stretch
    // left unfiltered would show up here.
    EXPECT_LT(Stat(Save(d, "lo_out.wav"), "RMS     amplitude"), 0.02);

    window_.RestoreUndoState(w, kUndoNewest);
    EXPECT_TRUE(d->sound == before);

    // The counterpart: 1000 Hz lies inside the voice band and must come through with a peak above
    // 0.1. Without it, an effect that silenced everything would pass the first half.
    KRFileWindow* mid = Open(Sox("mid.wav", "-r 44100 -c 1", "synth 3 sine 1000 vol 0.5"));
    window_.OnCommand(4040, 0);
    EXPECT_GT(Stat(Save(mid->Document(), "mid_out.wav"), "Maximum amplitude"), 0.1);
    // The second run, in another document, adds to the same counter.
    EXPECT_EQ(ReadSettingInt("UsageStats", "TlphoneEff", 0), 2);
}

TEST_F(EffectCommands, ACancelDuringProgressRestoresTheEditListInBothUndoForms)
{
    KRFileWindow* w = Open(Sox("c.wav", "-r 44100 -c 1", "synth 1 sine 440 vol 0.5"));
    KREditDocument* d = w->Document();
    // Only part of the file is selected, so an edit list that was already split for the run would
    // differ from `before` if the cancel did not put it back.
    Select(w, 1000, 30000);
    const LCutListAudio before = d->sound;
    const uint32_t undo = d->UndoIndex();
    // The dialog is confirmed and the task cancelled. Echo has a dialog, and without the
    // confirmation it would end before its processing starts.
    window_.cancelTasks = true;
    window_.answer = true;
    const struct
    {
        int32_t id;
        const char* usage;
    } cases[] = {{4040, "TlphoneEff"}, {4039, "AMRdoEff"}, {4004, "CmEcho"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        window_.OnCommand(c.id, 0);
        // The same document serves all three cases, so a leftover of one cancelled run would also
        // fail the cases after it.
        EXPECT_TRUE(d->sound == before);
        EXPECT_EQ(d->UndoIndex(), undo);
        EXPECT_EQ(ReadSettingInt("UsageStats", c.usage, 0), 0);
    }
    // Shows that the three commands did reach their task. Otherwise the unchanged sound above
    // could come from a command that refused earlier.
    EXPECT_EQ(window_.taskTitles, (std::vector<std::string>{"Telephone Effect", "AM Radio Effect", "Echo"}));
    EXPECT_EQ(Setting("ContextMenu", "RecentEffect0"), "<absent>");
}

TEST_F(EffectCommands, EchoSettingsAreWrittenOnlyOnConfirmAndTheRunIsOneTransactionStep)
{
    KRFileWindow* w = Open(Sox("e.wav", "-r 44100 -c 1", "synth 1 sine 440 vol 0.5"));
    KREditDocument* d = w->Document();
    // Only the gain is stored. The dialog must then show "40" from the store beside the time's
    // default of "1000".
    Put("StoredValues", "EchoGain", "40");
    const LCutListAudio before = d->sound;
    const uint32_t undo = d->UndoIndex();

    window_.answer = false;
    window_.edit = [](std::vector<std::string>& v) { v = {"25", "300"}; };
    window_.OnCommand(4004, 0);
    EXPECT_EQ(window_.shownValues, (std::vector<std::string>{"40", "1000"}));
    EXPECT_EQ(Setting("StoredValues", "EchoGain"), "40");
    // The absent time stays absent after a cancel: showing a default does not write it into the
    // store.
    EXPECT_EQ(Setting("StoredValues", "EchoTime"), "<absent>");
    EXPECT_EQ(d->UndoIndex(), undo);
    EXPECT_TRUE(d->sound == before);

    window_.answer = true;
    window_.OnCommand(4004, 0);
    // Both values of the confirmed dialog are stored, and the run that follows is a single step in
    // the undo ring.
    EXPECT_EQ(Setting("StoredValues", "EchoGain"), "25");
    EXPECT_EQ(Setting("StoredValues", "EchoTime"), "300");
    EXPECT_EQ(d->UndoIndex(), undo + 1);
    EXPECT_STREQ(d->Slot(d->UndoIndex()).actionName, "Echo");
    EXPECT_FALSE(d->sound == before);
    EXPECT_EQ(ReadSettingInt("UsageStats", "CmEcho", 0), 1);
    EXPECT_EQ(ReadSettingInt("ContextMenu", "RecentEffect0", 0), 4004);
}

TEST_F(EffectCommands, ConfirmedDialogsStoreTheirValuesAndApplyOnlyWithTheirProcessing)
{
    KRFileWindow* w = Open(Sox("n.wav", "-r 44100 -c 1", "synth 1 sine 440"));
    KREditDocument* d = w->Document();
    const LCutListAudio before = d->sound;
    const uint32_t undo = d->UndoIndex();
    window_.answer = true;
    // Low-Pass stores only after a successful run (here its dialog made no
    // filter object, so it refuses).
    window_.edit = [](std::vector<std::string>& v) {
        // Every value becomes "7", so whichever setting is written later can be recognised by it.
        for (std::string& s : v)
            s = "7";
    };
    window_.OnCommand(4045, 0);
    // The order matters for this row: it writes its frequency only after the run has succeeded.
    // The refused run leaves no trace in the store, the undo ring or the usage count.
    EXPECT_EQ(Setting("Settings", "LowPassFrequency"), "<absent>");
    EXPECT_EQ(d->UndoIndex(), undo);
    EXPECT_TRUE(d->sound == before);
    EXPECT_EQ(ReadSettingInt("UsageStats", "CmLowPass", 0), 0);
    // The spectral subtraction stores on confirm and applies its percentile.
    window_.OnCommand(4024, 0);
    // This row stores its value as soon as the dialog is confirmed, and it does its processing
    // too, so the setting, the undo step and the count all appear.
    EXPECT_EQ(Setting("StoredValues", "SSNoiseThreshold"), "7");
    EXPECT_EQ(d->UndoIndex(), undo + 1);
    EXPECT_EQ(ReadSettingInt("UsageStats", "NRdAuSpec", 0), 1);
}

// The rows without an effect object: those with an operation class apply it
// as one undo step under the row's name and count their use; the others
// refuse after the dialog, the sound untouched.
TEST_F(EffectCommands, RowsWithAnOperationClassApplyItAndTheOthersRefuse)
{
    // The ids expected to change the sound. A row without an effect object that gains an operation
    // class has to be added here, because the loop below checks that the rows not listed refuse.
    const std::vector<int32_t> applying = {4005, 4009, 4010, 4011, 4012, 4015, 4016, 4018, 4019, 4024, 4031,
                                           4032, 4033, 4034, 4035, 4036, 4037, 4038, 4043, 4047};
    // The two channels carry different tones and an offset, so a row that works on the difference
    // of the channels or on the offset has something to change.
    KRFileWindow* w =
        Open(Sox("rows.wav", "-r 44100 -c 2", "synth 1 sine 440 sine 700 vol 0.5 dcshift 0.05"));
    KREditDocument* d = w->Document();
    window_.answer = true;
    // Speed rows at 150 % so that their result differs from the input.
    window_.edit = [](std::vector<std::string>& v) {
        // The edit runs for each row's dialog, so it is limited to a single value of "100000". In
        // these thousandths of a percent "150000" is 150 %.
        if (v.size() == 1 && v[0] == "100000")
            v[0] = "150000";
    };
    int rows = 0;
    for (int32_t id = 4000; id < 4700; ++id) {
        const EffectCommandRow* row = FindEffectCommandRow(id);
        // An alias id finds the row of another command, as 4075 finds that of 4003. Comparing
        // row->id with id skips it, so no row is run twice.
        if (!row || row->id != id || row->processType != 0)
            continue;
        SCOPED_TRACE(id);
        ++rows;
        const bool applies = std::find(applying.begin(), applying.end(), id) != applying.end();
        // The selection is set anew for each row, because the run and the undo before it may have
        // moved it.
        Select(w, 0, d->sound.GetLength());
        const LCutListAudio before = d->sound;
        const uint32_t undo = d->UndoIndex();
        // Counts are compared with their value just before the run, not with fixed numbers, so
        // rows may share a key.
        const int used = ReadSettingInt("UsageStats", row->usageKey, 0);
        // Called on the facet, past OnCommand, because the return value says whether the row
        // applied anything.
        EXPECT_EQ(window_.effectMenuFacet.RunStandardEffect(*row), applies);
        EXPECT_EQ(d->UndoIndex(), applies ? undo + 1 : undo);
        EXPECT_EQ(ReadSettingInt("UsageStats", row->usageKey, 0), applies ? used + 1 : used);
        EXPECT_EQ(d->sound == before, !applies);
        if (applies) {
            EXPECT_STREQ(d->Slot(d->UndoIndex()).actionName, row->undoName);
            // Undoing brings back the common starting sound for the next row, and checks the undo
            // of each row on the way.
            window_.RestoreUndoState(w, kUndoNewest);
            EXPECT_TRUE(d->sound == before);
        }
    }
    // More rows visited than listed proves that refusing rows were met too. It also fails if the
    // search finds next to nothing.
    EXPECT_GT(rows, int(applying.size()));
}

// The Phaser and De-esser dialogs store their own values: the row reads
// them after the dialog. A Phaser stored by the dialog as 0 ms at 100 %
// adds the sound to itself, doubling it.
TEST_F(EffectCommands, RowsWhoseDialogStoresItsValuesReadThemAfterIt)
{
    KRFileWindow* w = Open(Sox("ph.wav", "-r 44100 -c 1", "synth 1 sine 440 vol 0.3"));
    KREditDocument* d = w->Document();
    // The tone's peak is about 0.3, so doubling it to 0.6 stays below full scale and the measured
    // ratio is not bent by clipping.
    const double peak = Stat(Save(d, "ph_in.wav"), "Maximum amplitude");
    Put("Phaser", "Time", "9");
    Put("Phaser", "Gain", "10");
    window_.answer = true;
    window_.edit = [](std::vector<std::string>&) {
        // The edit writes to the store and leaves the request's values alone, as this dialog does.
        // If the row used the values from before the dialog, 9 ms at 10 % would give a different
        // peak.
        Put("Phaser", "Time", "0");
        Put("Phaser", "Gain", "100");
    };
    Select(w, 0, d->sound.GetLength());
    ASSERT_TRUE(window_.effectMenuFacet.RunStandardEffect(*FindEffectCommandRow(4031)));
    // The dialog was still opened with the old values, so the row reads its settings twice, before
    // and after.
    EXPECT_EQ(window_.shownValues, (std::vector<std::string>{"9", "10"}));
    EXPECT_NEAR(Stat(Save(d, "ph_out.wav"), "Maximum amplitude"), 2 * peak, 0.002);
}

// sox's RMS level in dB of a file after the given effects (a filter, then
// the trim that picks the stretch measured).
double SoxRmsDb(const std::string& path, const std::string& effects)
{
    // The effects stand before `stat`, so sox filters and trims first and measures what remains.
    const std::string command = "sox '" + path + "' -n " + effects + " stat 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    EXPECT_NE(pipe, nullptr);
    char line[256];
    // Stays at -1 when the line is missing. The check below then fails, and the logarithm gives
    // NaN, which no later comparison accepts.
    double rms = -1;
    while (pipe && fgets(line, sizeof line, pipe))
        if (strncmp(line, "RMS     amplitude", 17) == 0)
            rms = atof(strchr(line, ':') + 1);
    if (pipe)
        pclose(pipe);
    EXPECT_GT(rms, 0) << command;
    // Relative to full scale: an RMS of 0.5 is -6.02 dB. Differences of two results are therefore
    // gains in dB.
    return 20 * std::log10(rms);
}

// "Auto" on two sox-made voices, a 200 Hz buzz with hiss bursts at 5 kHz or
// at 8 kHz (and one without hiss): the analysis frequency lies under each
// one's hiss band, and the saved file's hiss band falls by S^(strength/100)
// with S halfway (in dB) between the band shares sox measures in the buzz
// and in the hiss; the buzz keeps its level.
TEST_F(EffectCommands, AutoDeEssingFindsEachVoicesSibilanceAndTurnsItDownByTheSetAmount)
{
    // Each voice is seven pieces long: buzz from 0 to 0.5 s, hiss to 0.8, buzz to 1.3, hiss to 1.6
    // and so on to 2.9 s. The two measured stretches, 0.9 to 1.2 s and 1.35 to 1.55 s, lie inside
    // one piece each and keep clear of its edges.
    const struct
    {
        const char* name;
        int centre; // Hz; 0: no hiss
    } voices[] = {{"s5k", 5000}, {"s8k", 8000}, {"plain", 0}};
    // Buzz 0.5 s, hiss 0.3 s, alternating; the middle hiss burst is measured.
    const std::string buzzAt = "trim 0.9 0.3", hissAt = "trim 1.35 0.2";
    // The blank at the end is needed, because the trim is appended to this text directly.
    const std::string voiceBand = "highpass 300 0.7071q ";
    for (const auto& v : voices) {
        SCOPED_TRACE(v.name);
        const std::string tag = v.name;
        // Two low-pass stages at 1000 Hz take most of the sawtooth's upper harmonics away, so the
        // buzz holds little that could pass for hiss.
        const std::string buzz = Sox((tag + "_v.wav").c_str(), "-r 44100 -c 1",
                                     "synth 0.5 sawtooth 200 lowpass 1000 lowpass 1000 vol 0.5");
        // The hiss is white noise limited to 500 Hz on either side of its centre, 4500 to 5500 Hz
        // for the first voice. The plain voice gets a 0.3 s buzz instead, so its pieces keep the
        // same timing.
        const std::string hiss = v.centre
                                     ? Sox((tag + "_s.wav").c_str(), "-r 44100 -c 1",
                                           "synth 0.3 whitenoise sinc " + std::to_string(v.centre - 500) +
                                               "-" + std::to_string(v.centre + 500) + " vol 0.8")
                                     : Sox((tag + "_s.wav").c_str(), "-r 44100 -c 1",
                                           "synth 0.3 sawtooth 200 lowpass 1000 lowpass 1000 vol 0.5");
        const std::string voice = folder_ + "/" + tag + ".wav";
        ASSERT_EQ(system(("sox '" + buzz + "' '" + hiss + "' '" + buzz + "' '" + hiss + "' '" + buzz + "' '" +
                          hiss + "' '" + buzz + "' '" + voice + "'")
                             .c_str()),
                  0);

        KRFileWindow* w = Open(voice);
        KREditDocument* d = w->Document();
        LSoundSource opened;
        CreateCutListSource(opened, d->sound);
        // The analysis is also run here directly, because the expected drop further down depends
        // on the frequency it finds.
        const DeEsserAnalysis found = AnalyseDeEsser(opened.Get());
        EXPECT_EQ(found.found, v.centre != 0);
        if (v.centre) {
            // For the 5 kHz voice the frequency must lie between 2500 and 4500 Hz, for the 8 kHz
            // voice between 4000 and 7500 Hz.
            EXPECT_LT(found.frequency, uint32_t(v.centre - 500)) << "the whole hiss band above it";
            EXPECT_GT(found.frequency, uint32_t(v.centre / 2)) << "and not the buzz";
        }

        Put("Settings", "DeesserAuto", "1");
        window_.answer = true;
        Select(w, 0, d->sound.GetLength());
        ASSERT_TRUE(window_.effectMenuFacet.RunStandardEffect(*FindEffectCommandRow(4047)));
        const std::string out = Save(d, (tag + "_out.wav").c_str());
        testfonts::KeepCopy(voice, "deesser_auto_" + tag + "_in.wav");
        testfonts::KeepCopy(out, "deesser_auto_" + tag + "_out.wav");
        EXPECT_NEAR(SoxRmsDb(out, buzzAt), SoxRmsDb(voice, buzzAt), 0.5) << "the buzz is left alone";
        if (!v.centre) {
            // Without hiss nothing may be turned down, so the stretch where the other voices hiss
            // keeps its level as well.
            EXPECT_NEAR(SoxRmsDb(out, hissAt), SoxRmsDb(voice, hissAt), 0.5);
            continue;
        }
        // The same filter as voiceBand, set at the found frequency instead of 300 Hz, so the
        // difference of the two levels is the share of the sound above that frequency.
        const std::string sibilanceBand = "highpass " + std::to_string(found.frequency) + " 0.7071q ";
        // A share is a difference of levels in dB and so does not depend on how loud the piece is.
        // It is near 0 dB when almost all of the sound lies above the found frequency.
        const double buzzShare =
            SoxRmsDb(voice, sibilanceBand + buzzAt) - SoxRmsDb(voice, voiceBand + buzzAt);
        const double hissShare =
            SoxRmsDb(voice, sibilanceBand + hissAt) - SoxRmsDb(voice, voiceBand + hissAt);
        // The mean of two dB values is the threshold halfway between them, the S of the
        // description above.
        const double sDb = (buzzShare + hissShare) / 2;
        // The subtraction is done in float and then widened, so the strength is 0.66 with float
        // rounding. As an exponent on S it becomes a factor in dB: a threshold of -20 dB gives a
        // drop of 13.2 dB.
        const double strength = 1.0 - double(1.0f - 0.66f);
        const double expected = sDb * strength;
        // Keeps the comparison meaningful: the expected drop has to be much larger than the 0.5 dB
        // allowed below.
        ASSERT_LT(expected, -2.0) << "a drop the defaults (-0.29 dB) cannot give";
        const std::string hissBand =
            "sinc " + std::to_string(v.centre - 500) + "-" + std::to_string(v.centre + 500) + " " + hissAt;
        // Only the hiss band in the middle burst is compared, before and after, so whatever is
        // left of the buzz does not blur the result.
        EXPECT_NEAR(SoxRmsDb(out, hissBand) - SoxRmsDb(voice, hissBand), expected, 0.5);
    }
}

// The row values, as the store holds them, reach the effect objects with
// their units: the Doppler's km/h become m/s, the Phaser's comb stands
// still, the de-esser's manual values are taken only when "Auto" is "0".
TEST(EffectRowOperations, RowValuesReachTheirObjects)
{
    // Takes the strings by value, so that each case can pass a plain list in braces.
    auto make = [](int32_t id, std::vector<std::string> values) {
        return CreateEffectRowOperation(id, values);
    };
    {
        // The two stored texts are the delay in ms and the gain in percent. Frequency and depth
        // are not in the row and must be zero, since a moving comb would be a flanger.
        const auto op = make(4031, {"3", "50"});
        const auto* phaser = dynamic_cast<const PhaserOperation*>(op.get());
        ASSERT_NE(phaser, nullptr);
        EXPECT_EQ(phaser->process.delay_ms, 3);
        EXPECT_EQ(phaser->process.gain_percent, 50);
        EXPECT_EQ(phaser->process.frequency, 0.0);
        EXPECT_EQ(phaser->process.depth_percent, 0);
    }
    {
        // 4.5 and 0.5 have exact binary forms, so plain equality is a fair test of the parsing.
        const auto op = make(4033, {"4.5", "0.5"});
        const auto* vibrato = dynamic_cast<const VibratoOperation*>(op.get());
        ASSERT_NE(vibrato, nullptr);
        EXPECT_EQ(vibrato->process.frequency, 4.5);
        EXPECT_EQ(vibrato->process.depth, 0.5);
    }
    {
        const auto op = make(4034, {"7.25", "80"});
        const auto* tremolo = dynamic_cast<const TremoloOperation*>(op.get());
        ASSERT_NE(tremolo, nullptr);
        EXPECT_EQ(tremolo->process.frequency, 7.25);
        EXPECT_EQ(tremolo->process.depth, 80);
    }
    // An empty text counts as on. "01" gives 0 although its number is 1, so the text itself is
    // compared with "1" and no number is read from it.
    const struct
    {
        const char* envelopeText;
        uint8_t envelope;
    } envelopes[] = {{"", 1}, {"1", 1}, {"0", 0}, {"01", 0}};
    for (const auto& e : envelopes) {
        const auto op = make(4035, {"36", "20", "30", e.envelopeText});
        const auto* doppler = dynamic_cast<const DopplerOperation*>(op.get());
        ASSERT_NE(doppler, nullptr);
        // 36 km/h divided by 3.6 is 10 m/s. The two distances beside it are passed on without
        // conversion.
        EXPECT_DOUBLE_EQ(doppler->process.velocity, 10.0);
        EXPECT_EQ(doppler->process.horizontal, 20);
        EXPECT_EQ(doppler->process.vertical, 30);
        EXPECT_EQ(doppler->process.envelope, e.envelope) << e.envelopeText;
    }
    {
        // The four texts land in this order: resonance, depth, centre and wah frequency. Swapping
        // two of them in the row would still parse, and only the distinct numbers here reveal it.
        const auto op = make(4036, {"40", "60", "900", "2.5"});
        const auto* wah = dynamic_cast<const WahWahOperation*>(op.get());
        ASSERT_NE(wah, nullptr);
        EXPECT_EQ(wah->process.resonance, 40);
        EXPECT_EQ(wah->process.depth, 60);
        EXPECT_EQ(wah->process.centre, 900);
        EXPECT_EQ(wah->process.wah_frequency, 2.5);
    }
    // Flanger and Chorus share one value order: delay, frequency, depth, gain. The frequency
    // stands second in the text list but last in this table.
    const struct
    {
        int32_t id;
        std::vector<std::string> values;
        int32_t delay, depth, gain;
        double frequency;
    } delays[] = {{4032, {"8", "1.25", "40", "30"}, 8, 40, 30, 1.25},
                  {4037, {"60", "0.75", "10", "55"}, 60, 10, 55, 0.75}};
    for (const auto& c : delays) {
        const auto op = make(c.id, c.values);
        // Both ids give a holder whose effect is a modulated delay. The values are read on that
        // common base, and the exact holder classes are checked after the loop.
        const auto* holder = dynamic_cast<const EffectObjectOperation*>(op.get());
        ASSERT_NE(holder, nullptr) << c.id;
        const auto* object = dynamic_cast<const LModulatedDelayProcess*>(holder->effect);
        ASSERT_NE(object, nullptr) << c.id;
        EXPECT_EQ(object->delay_ms, c.delay) << c.id;
        EXPECT_EQ(object->frequency, c.frequency) << c.id;
        EXPECT_EQ(object->depth_percent, c.depth) << c.id;
        EXPECT_EQ(object->gain_percent, c.gain) << c.id;
    }
    // An empty value list must still give an operation of the right class, so creating one may not
    // depend on four values being there.
    EXPECT_NE(dynamic_cast<const FlangerOperation*>(make(4032, {}).get()), nullptr);
    EXPECT_NE(dynamic_cast<const ChorusOperation*>(make(4037, {}).get()), nullptr);
    {
        // Degree, level and gain are kept as a double, a float and an unsigned number, so each is
        // compared with a literal of its own type.
        const auto op = make(4038, {"0.3", "0.2", "80"});
        const auto* holder = dynamic_cast<const DistortionOperation*>(op.get());
        ASSERT_NE(holder, nullptr);
        const auto* distortion = dynamic_cast<const DistortionProcess*>(holder->effect);
        ASSERT_NE(distortion, nullptr);
        EXPECT_EQ(distortion->degree, 0.3);
        EXPECT_EQ(distortion->level, 0.2f);
        EXPECT_EQ(distortion->gain, 80u);
    }
    // An empty "Auto" counts as on, as on a first start with nothing stored. Only "0" makes the
    // three manual values count.
    const struct
    {
        const char* automatic;
        bool manual;
    } deessers[] = {{"", false}, {"1", false}, {"0", true}};
    for (const auto& c : deessers) {
        // The manual values are present in all three cases, so the choice of the object hangs on
        // the first text alone.
        const auto op = make(4047, {c.automatic, "3000", "0.9", "0.5"});
        const auto* holder = dynamic_cast<const DeesserOperation*>(op.get());
        ASSERT_NE(holder, nullptr) << c.automatic;
        // The two effect classes are tested as opposites, so a case that produced neither, or some
        // third class, fails one of the two checks.
        EXPECT_EQ(dynamic_cast<const DeEsserFactorsProcess*>(holder->effect) != nullptr, c.manual)
            << c.automatic;
        EXPECT_EQ(dynamic_cast<const DeEsserAutoProcess*>(holder->effect) != nullptr, !c.manual)
            << c.automatic;
    }
}

TEST_F(EffectCommands, StoredValuesAreCorrectedOrIgnored)
{
    const EffectCommandRow* reverb = FindEffectCommandRow(4005);
    ASSERT_NE(reverb, nullptr);
    // Levels are held to -127 to 127: 200 becomes 127 and -200 becomes -127. Values at the limit
    // or inside it come back unchanged.
    const struct
    {
        const char* wet;
        const char* dry;
        const char* wantWet;
        const char* wantDry;
    } bytes[] = {{"200", "-200", "127", "-127"}, {"127", "-127", "127", "-127"}, {"-12", "5", "-12", "5"}};
    for (const auto& c : bytes) {
        Put("StoredValues", "dbWet", c.wet);
        Put("StoredValues", "dbDry", c.dry);
        // The settings are read afresh in each round. Wet and dry levels are the fourth and fifth
        // value of this row.
        const std::vector<std::string> v = ReadEffectSettings(*reverb);
        EXPECT_EQ(v[3], c.wantWet);
        EXPECT_EQ(v[4], c.wantDry);
    }

    // `kept` tells whether the stored points are taken. There is no middle way: a curve with one
    // bad point is dropped as a whole.
    struct Curve
    {
        const char* what;
        std::vector<std::pair<double, double>> points;
        bool kept;
    };
    // 65 points with valid ends: 10 Hz, then 110, 210 and so on up to 6310 Hz, and 20000 Hz last.
    // Only their number is wrong.
    std::vector<std::pair<double, double>> many;
    for (int i = 0; i < 65; ++i)
        many.push_back({i == 0 ? 10.0 : i == 64 ? 20000.0 : 10.0 + i * 100, 0});
    // The first 63 of them and a new end at 20000 Hz make 64 points, the largest number that is
    // accepted.
    std::vector<std::pair<double, double>> sixtyFour(many.begin(), many.begin() + 63);
    sixtyFour.push_back({20000, 0});
    // Each refused curve breaks one rule while the rest of it is valid: too few or too many
    // points, a first point away from 10 Hz, a last point away from 20000 Hz, or an amplitude out
    // of range at 21 or -61.
    const Curve curves[] = {
        {"three points", {{10, 0}, {1000, -6}, {20000, 3}}, true},
        {"64 points", sixtyFour, true},
        {"one point", {{10, 0}}, false},
        {"65 points", many, false},
        {"first at 20 Hz", {{20, 0}, {20000, 0}}, false},
        {"last at 19999 Hz", {{10, 0}, {19999, 0}}, false},
        {"amplitude 21", {{10, 0}, {500, 21}, {20000, 0}}, false},
        {"amplitude -61", {{10, -61}, {20000, 0}}, false},
    };
    for (const Curve& c : curves) {
        SCOPED_TRACE(c.what);
        // The count is rewritten for each curve. Points of a longer earlier curve stay in the
        // store under higher numbers, and the reader must not go past the count.
        Put("EQPoints", "NumPoints", std::to_string(c.points.size()));
        for (size_t i = 0; i < c.points.size(); ++i) {
            char f[32], a[32];
            snprintf(f, sizeof f, "Point%zuFreq", i);
            snprintf(a, sizeof a, "Point%zuAmp", i);
            Put("EQPoints", f, std::to_string(c.points[i].first));
            Put("EQPoints", a, std::to_string(c.points[i].second));
        }
        const std::vector<EqCurvePoint> read = ReadStoredEqualiserCurve();
        // A refused curve reads as an empty list, which is also what a caller sees when it has to
        // fall back on its own curve.
        EXPECT_EQ(read.size(), c.kept ? c.points.size() : 0u);
    }
}

TEST_F(EffectCommands, AliasesActAsTheirCommandsAndTheEqualiserWritesItsDisplayFlag)
{
    // The pointers are compared, so an alias has no row of its own that could drift away from the
    // command it stands for.
    EXPECT_EQ(FindEffectCommandRow(4075), FindEffectCommandRow(4003));
    EXPECT_EQ(FindEffectCommandRow(4087), FindEffectCommandRow(4019));
    EXPECT_EQ(EffectCommandAlias(4800), 4002);
    EXPECT_EQ(EffectCommandAlias(4801), 4001);

    KRFileWindow* w = Open(Sox("q.wav", "-r 44100 -c 1", "synth 1 sine 440"));
    const uint32_t undo = w->Document()->UndoIndex();
    EXPECT_EQ(Setting("Settings", "EQDisplay"), "<absent>");
    window_.OnCommand(4075, 0); // dismissed
    EXPECT_EQ(window_.dialogs, std::vector<int32_t>{4003});
    // The display flag is written although the dialog was dismissed, so it does not depend on the
    // answer.
    EXPECT_EQ(Setting("Settings", "EQDisplay"), "1");
    // A dismissed Equalizer is not recorded as a failure, unlike the gain control at the end of
    // this test.
    EXPECT_EQ(Setting("UsageStats", "LastFailed"), "<absent>");
    EXPECT_EQ(w->Document()->UndoIndex(), undo);

    // Confirmed, the dialog's curve filters the selection in one undo step.
    window_.answer = true;
    // A flat curve of -12 dB from end to end. Any sound is changed by it, so the command has
    // something to apply.
    window_.curveEdit = [](LEQCurve& c) {
        c.BandMode = 0;
        c.PointCount = 2;
        c.Points[0] = {10, -12};
        c.Points[1] = {20000, -12};
    };
    window_.OnCommand(4003, 0);
    EXPECT_EQ(Setting("UsageStats", "LastFailed"), "<absent>");
    EXPECT_EQ(w->Document()->UndoIndex(), undo + 1);
    // Removed so that it cannot touch the curve of a later dialog in this test.
    window_.curveEdit = nullptr;

    // Advanced automatic gain: a cancelled dialog is noted.
    window_.answer = false;
    window_.OnCommand(4060, 0);
    // The name of the failed command and the reason go into two separate keys, and a cancel is
    // given as "Cancelled".
    EXPECT_EQ(Setting("UsageStats", "LastFailed"), "AGCParam");
    EXPECT_EQ(Setting("UsageStats", "LastFailedReason"), "Cancelled");
}

TEST_F(EffectCommands, TheEqualiserFiltersTheSelectionByTheConfirmedCurve)
{
    // The stored curve reaches the dialog; a cancelled dialog changes nothing.
    Put("EQPoints", "NumPoints", "3");
    // Three points with ends at 10 and 20000 Hz, the form the store reader accepts. The middle
    // one, -9 dB at 700 Hz, is the mark to look for in the dialog.
    for (const auto& [key, value] : std::vector<std::pair<const char*, const char*>>{{"Point0Freq", "10"},
                                                                                     {"Point0Amp", "0"},
                                                                                     {"Point1Freq", "700"},
                                                                                     {"Point1Amp", "-9"},
                                                                                     {"Point2Freq", "20000"},
                                                                                     {"Point2Amp", "0"}})
        Put("EQPoints", key, value);
    LEQCurve shown;
    // Copies the curve out without changing it. It holds a reference to `shown`, and it runs only
    // for a confirmed dialog, so the first command below leaves `shown` as it is.
    window_.curveEdit = [&shown](LEQCurve& c) { shown = c; };
    KRFileWindow* w = Open(Sox("low.wav", "-r 44100 -c 1", "synth 2 sine 1000 vol 0.5"));
    const uint32_t undo = w->Document()->UndoIndex();
    window_.OnCommand(4003, 0);
    // The dismissed command adds no step and leaves no failure entry.
    EXPECT_EQ(w->Document()->UndoIndex(), undo);
    EXPECT_EQ(Setting("UsageStats", "LastFailed"), "<absent>");

    // High Pass at 4000 Hz with a 1000 Hz ramp: -60 dB up to 3000 Hz, 0 dB
    // from 4000 Hz (sox measures the result).
    window_.answer = true;
    // This confirmed run is there to fill `shown`. It also filters low.wav with the stored curve,
    // which is not used again.
    window_.OnCommand(4003, 0);
    ASSERT_EQ(shown.PointCount, 3u);
    // 700 and -9 can be held exactly as floats, so the trip through the stored text has to give
    // them back unchanged.
    EXPECT_EQ(shown.Points[1].frequency, 700.0f);
    EXPECT_EQ(shown.Points[1].gain, -9.0f);
    // From here on the dialog returns this curve in place of the stored one.
    window_.curveEdit = [](LEQCurve& c) {
        c.BandMode = 0;
        c.PointCount = 4;
        c.Points[0] = {10, -60};
        c.Points[1] = {3000, -60};
        c.Points[2] = {4000, 0};
        c.Points[3] = {20000, 0};
    };
    // Limits for the ratio of RMS levels. 1000 Hz lies in the -60 dB part, a factor of 0.001, and
    // up to 0.01 is allowed. 8000 Hz lies in the 0 dB part and may move by about half a dB, 0.944
    // to 1.06.
    struct Tone
    {
        const char* file;
        const char* synth;
        double lo, hi; // RMS after / before
    } tones[] = {{"t1000.wav", "synth 2 sine 1000 vol 0.5", 0, 0.01},
                 {"t8000.wav", "synth 2 sine 8000 vol 0.5", 0.944, 1.06}};
    for (const Tone& t : tones) {
        SCOPED_TRACE(t.file);
        const std::string path = Sox(t.file, "-r 44100 -c 1", t.synth);
        KRFileWindow* f = Open(path);
        const uint32_t before = f->Document()->UndoIndex();
        window_.OnCommand(4003, 0);
        EXPECT_EQ(f->Document()->UndoIndex(), before + 1);
        // Two seconds at 44.1 kHz stay 88200 frames, so the filter adds no tail and cuts nothing
        // off.
        EXPECT_EQ(f->Document()->sound.GetLength(), 88200);
        // The original file on disk still holds the sound from before the command, so it serves as
        // the reference.
        const double ratio =
            Stat(Save(f->Document(), "out.wav"), "RMS     amplitude") / Stat(path, "RMS     amplitude");
        EXPECT_GE(ratio, t.lo);
        EXPECT_LE(ratio, t.hi);
    }
}

// The Equalizer command and a batch Equalize build one filter: on one curve
// (0 dB below 500 Hz, +6 dB from 2 kHz up) they give the same samples (to
// the float rounding of their render blocks), and the curve's levels reach
// the file.
TEST_F(EffectCommands, TheEqualizerCommandAndBatchEqualizeWriteTheSameSamples)
{
    // Starts from a default Equalizer so that each field not set below is the same for the command
    // and for the batch.
    LEQCurve curve = EqualizerProcess().curve;
    curve.BandMode = 0;
    curve.PointCount = 4;
    curve.Points[0] = {10, 0};
    curve.Points[1] = {500, 0};
    curve.Points[2] = {2000, 6};
    curve.Points[3] = {20000, 6};
    window_.answer = true;
    // The curve is copied into the lambda, and the whole structure is replaced, not just its
    // points.
    window_.curveEdit = [curve](LEQCurve& c) { c = curve; };
    // The batch takes its parameters as a byte record of fixed size, so the same curve is encoded
    // once and used for all three tones.
    std::vector<uint8_t> record(kCurveRecordSize);
    EncodeCurveRecord(curve, record.data());
    const std::string batchOut = folder_ + "/batch-out";
    ASSERT_EQ(mkdir(batchOut.c_str(), 0700), 0);
    // The batch writes into a folder of its own under the same file name. That keeps the source
    // files as they are and makes the results easy to find.
    Put("BatchConverter", "OutputFolder", batchOut);
    Put("BatchConverter", "SameOutputFolder", "0");
    Put("BatchConverter", "SaveSameFileFormat", "1");
    Put("Software", "SVar", "KLANGOROvrwrtbchoff");
    // Float samples as sox reads them.
    const auto samples = [](const std::string& path) {
        std::vector<float> out;
        // sox writes headerless 32-bit floats to its output, which are read straight into the
        // vector.
        FILE* pipe = popen(("sox '" + path + "' -t raw -e floating-point -b 32 - 2>/dev/null").c_str(), "r");
        EXPECT_NE(pipe, nullptr);
        float buffer[4096];
        // fread counts whole floats here, and a result of 0 ends the loop at the end of the
        // stream.
        for (size_t n; pipe && (n = fread(buffer, sizeof buffer[0], 4096, pipe)) > 0;)
            out.insert(out.end(), buffer, buffer + n);
        if (pipe)
            pclose(pipe);
        return out;
    };
    // The document's own samples, as the command left them.
    const auto documentSamples = [](const KREditDocument* d) {
        // Reads the edit list directly, without passing through a 16-bit file whose rounding would
        // be far larger than the difference looked for.
        LSoundSource source;
        CreateCutListSource(source, d->sound);
        std::vector<float> out(size_t(d->sound.GetLength()) * d->sound.GetChannels());
        source->Read(out.data(), d->sound.GetLength());
        return out;
    };
    // The tones sit on the flat parts of the curve, where the gain is known: 0 dB at 100 Hz and +6
    // dB at 8000 Hz. The noise covers the slope between them as well, so it is checked only for
    // agreement.
    const struct
    {
        const char* file;
        const char* synth;
        double gainDb; // NAN: only the agreement
    } tones[] = {{"eq100.wav", "synth 2 sine 100 vol 0.25", 0.0},
                 {"eq8000.wav", "synth 2 sine 8000 vol 0.25", 6.0},
                 {"eqnoise.wav", "synth 2 pinknoise vol 0.2", NAN}};
    for (const auto& t : tones) {
        SCOPED_TRACE(t.file);
        // 32-bit float sources: the batch keeps their format, so nothing is rounded on the way.
        const std::string path = folder_ + "/" + t.file;
        // Quoted for the shell, and fatal on failure, because the sample comparison below means
        // nothing without the source file.
        ASSERT_EQ(system(("sox -n -r 44100 -c 1 -e floating-point -b 32 '" + path + "' " + t.synth + " 2>/dev/null")
                             .c_str()),
                  0);
        KRFileWindow* f = Open(path);
        const uint32_t before = f->Document()->UndoIndex();
        window_.OnCommand(4003, 0);
        ASSERT_EQ(f->Document()->UndoIndex(), before + 1);
        // This 16-bit copy is used only for the level in dB, where its rounding does not matter.
        const std::string command = Save(f->Document(), "command.wav");

        // The batch reads the file from disk. The command changed only the open document, so both
        // start from the same samples.
        KRBatchStateData state;
        state.files = {path};
        CommandDataItem item;
        // The batch item carries the Equalizer's own command id together with the encoded curve.
        item.command = 4003;
        item.data = record;
        state.commands = {item};
        LNullTaskContext task;
        ASSERT_EQ(BatchEngine(&task, &state, nullptr), kBatchDone);
        const std::vector<float> fromCommand = documentSamples(f->Document());
        const std::vector<float> fromBatch = samples(batchOut + "/" + t.file);
        ASSERT_EQ(fromCommand.size(), 88200u);
        // The sizes are compared with a fatal check, because the loop below indexes both vectors
        // by the length of the first.
        ASSERT_EQ(fromBatch.size(), fromCommand.size());
        // One filter: the renders differ only by the float rounding of their
        // block sizes (a few 1e-8), far below what another curve would give.
        float most = 0;
        // The largest single difference is kept, so one wrong sample is enough to fail, where an
        // average could hide it.
        for (size_t i = 0; i < fromCommand.size(); ++i)
            most = std::max(most, std::fabs(fromCommand[i] - fromBatch[i]));
        EXPECT_LT(most, 1e-6f);
        if (!std::isnan(t.gainDb)) {
            // +6 dB is a factor of about 1.995 in RMS. The source peaks at 0.25, so the result
            // stays near 0.5 and does not clip.
            const double ratio = Stat(command, "RMS     amplitude") / Stat(path, "RMS     amplitude");
            EXPECT_NEAR(20 * std::log10(ratio), t.gainDb, 0.5);
        }
    }
    window_.curveEdit = nullptr;
}

// The Distortion command and the chain keep one section: a degree stored by
// a confirmed Distortion run is what a new Distortion entry of the chain has.
TEST_F(EffectCommands, TheChainsNewDistortionTakesTheDegreeTheCommandStored)
{
    KRFileWindow* w = Open(Sox("dist.wav", "-r 44100 -c 1", "synth 1 sine 440 vol 0.5"));
    Select(w, 0, w->Document()->sound.GetLength());
    window_.answer = true;
    window_.edit = [](std::vector<std::string>& v) {
        // The degree is the first of the three values. The fatal check guards the index, though it
        // leaves only the lambda and not the test.
        ASSERT_EQ(v.size(), 3u);
        v[0] = "0.9";
    };
    const uint32_t undo = w->Document()->UndoIndex();
    window_.OnCommand(4038, 0);
    window_.edit = nullptr;
    // The run must have succeeded before the store is looked at, so the test stops here if it did
    // not.
    ASSERT_EQ(w->Document()->UndoIndex(), undo + 1);
    EXPECT_EQ(window_.dialogs.back(), 4038);
    // Makes the entry the way the chain makes a new one. It is given no values, so its degree can
    // only come from the store.
    std::unique_ptr<LSoundProcess> entry(CreateSoundProcess(DistortionProcess::kTypeId));
    const auto* distortion = dynamic_cast<const DistortionProcess*>(entry.get());
    ASSERT_NE(distortion, nullptr);
    EXPECT_DOUBLE_EQ(distortion->degree, 0.9);
}

TEST_F(EffectCommands, CompressorMakeUpGainFollowsTheMeasuredLevel)
{
    // A peak is measured against full scale: 0.5 gives 20 * log10(0.5) = -6.02 dB, and its sign is
    // ignored. An RMS level is measured against 0.7071, the RMS of a full scale sine, so 0.3536
    // gives the same -6.02 dB.
    const struct
    {
        float level;
        bool peak;
        float gain;
    } cases[] = {{1.0f, true, 0.0f},
                 {0.5f, true, -6.0206f},
                 {-0.5f, true, -6.0206f},
                 {0.70710677f, false, 0.0f},
                 {0.35355339f, false, -6.0206f}};
    for (const auto& c : cases)
        EXPECT_NEAR(CompressorMakeupGain(c.level, c.peak), c.gain, 1e-3);

    // A sine at half scale: sox's peak and RMS give the same -6.02 dB.
    KRFileWindow* w = Open(Sox("m.wav", "-r 44100 -c 1", "synth 1 sine 441 vol 0.5"));
    // At 441 Hz and 44.1 kHz one cycle is exactly 100 frames, so frame 25 falls on the crest and
    // the sampled peak is the true one.
    const std::string path = Save(w->Document(), "m_in.wav");
    const double peak = Stat(path, "Maximum amplitude"), rms = Stat(path, "RMS     amplitude");
    float gain = 0;
    ASSERT_TRUE(MeasureMakeupGain(w->Document()->sound, true, &gain));
    // The reference comes from sox's own reading of the saved file, not from the nominal 0.5.
    EXPECT_NEAR(gain, 20 * std::log10(peak), 0.01);
    // In numbers: an RMS of 0.3536 is -9.03 dB, rounded to -9, and taking it against -3.01 dB
    // gives -5.99 dB.
    ASSERT_TRUE(MeasureMakeupGain(w->Document()->sound, false, &gain));
    // The RMS measure answers in whole decibels.
    EXPECT_NEAR(gain, std::round(20 * std::log10(rms)) - 20 * std::log10(0.70710677), 0.01);
}

TEST_F(EffectCommands, OneClickMasterChangesNothingWhenItsResultEqualsTheCopy)
{
    Put("Software", "SVar", "KLANGOROneclickmasteron");
    KRFileWindow* w = Open(Sox("o.wav", "-r 44100 -c 1", "synth 1 sine 440 vol 0.5"));
    KREditDocument* d = w->Document();
    // The whole second is selected, so the dialog's input is as long as the file and half of it is
    // 22050 frames.
    Select(w, 0, 44100);
    const LCutListAudio before = d->sound;
    const uint32_t undo = d->UndoIndex();
    window_.answer = true;
    // A negative stored intensity reads as 0.
    Put("OneClickMaster", "Intensity", "-4");
    // Also checks what the dialog is shown: the stored "-4" arrives as "0", next to the default
    // style "0".
    window_.edit = [&](std::vector<std::string>& v) {
        EXPECT_EQ(v, (std::vector<std::string>{"0", "0"}));
        v = {"2", "70"};
    };
    // The dialog's result is the unprocessed copy.
    window_.OnCommand(4619, 0);
    EXPECT_EQ(window_.dialogs, std::vector<int32_t>{4619});
    // The command compares the dialog's result with the copy it handed in. As they are equal, it
    // makes no undo step and does not count a use.
    EXPECT_EQ(d->UndoIndex(), undo);
    EXPECT_TRUE(d->sound == before);
    EXPECT_EQ(ReadSettingInt("UsageStats", "OneClickMaster", 0), 0);
    // The choices made in the dialog are kept even though the sound did not change.
    EXPECT_EQ(Setting("OneClickMaster", "Style"), "2");

    // A result that differs replaces the selection in one step.
    window_.edit = nullptr;
    // A shorter sound differs from the input beyond doubt, and its length shows in the document
    // whether it replaced the selection.
    window_.resultOf = [&](const LCutListAudio& input) {
        LCutListAudio half;
        input.CopyRangeTo(0, input.GetLength() / 2, &half);
        return half;
    };
    window_.OnCommand(4619, 0);
    EXPECT_EQ(d->UndoIndex(), undo + 1);
    EXPECT_STREQ(d->Slot(d->UndoIndex()).actionName, "One Click Master");
    // The selection of 44100 frames has been replaced by 22050, so the document itself becomes
    // shorter.
    EXPECT_EQ(d->sound.GetLength(), 22050);
    EXPECT_EQ(ReadSettingInt("UsageStats", "OneClickMaster", 0), 1);
}

TEST_F(EffectCommands, PluginAndChainWindowsAreMadeOnceAndReused)
{
    // A document is opened first, since these commands are meant to work on a file.
    Open(Sox("w.wav", "-r 44100 -c 1", "synth 0.5 sine 440"));
    window_.OnCommand(4020, 0); // no Audio Unit host here
    window_.OnCommand(4021, 0);
    window_.OnCommand(4021, 0);
    window_.OnCommand(4028, 0);
    window_.OnCommand(4028, 0);
    // Five commands ask for a window only twice. 4020 does not ask at all, and the repeated 4021
    // and 4028 find the window that is already there.
    EXPECT_EQ(window_.created, (std::vector<int>{4021, 4028}));
    EXPECT_EQ(window_.eventsFacet.pluginWindows[0], nullptr);
    EXPECT_NE(window_.eventsFacet.pluginWindows[1], nullptr);
    EXPECT_NE(window_.eventsFacet.effectChainWindow, nullptr);
    EXPECT_EQ(ReadSettingInt("UsageStats", "AUPlugin", 0), 0);
    // Uses are counted for each command, also when the window is only brought back, while the
    // missing Audio Unit host counts none.
    EXPECT_EQ(ReadSettingInt("UsageStats", "VSTPlugin", 0), 2);
    EXPECT_EQ(ReadSettingInt("UsageStats", "EffChain", 0), 2);
    // The chain command ran after 4021 and yet did not take the first place, so it does not enter
    // the list of recent effects.
    EXPECT_EQ(ReadSettingInt("ContextMenu", "RecentEffect0", 0), 4021);
    // The windows are held by the main window's facet and closed here, while the main window is
    // still alive.
    window_.eventsFacet.pluginWindows[1]->DestroyWindow();
    window_.eventsFacet.effectChainWindow->DestroyWindow();
}

TEST_F(EffectCommands, TheChainPanelLendsItsChainToTheMainWindowWhileItLives)
{
    // Has to come before the panel is made, because the panel looks for its plug-in list while it
    // opens.
    StoreOneVST();
    window_.eventsFacet.effectChainWindow = window_.shownEffectMenuDialogs.CreateEffectToolWindow(4028);
    auto* panel = dynamic_cast<MainEffectChainPanel*>(window_.eventsFacet.effectChainWindow.get());
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->IsAlive());
    // The main window only borrows the chain: its pointer leads into the panel, so it has to be
    // cleared when the panel closes.
    EXPECT_EQ(window_.playFacet.effectChain, &panel->Chain());
    EXPECT_EQ(panel->chain, &panel->Chain());
    // Hosted in the main window's own frame, which knows the main window.
    ASSERT_NE(dynamic_cast<EffectChainFrame*>(panel->frame), nullptr);
    EXPECT_EQ(panel->frame->host, &window_);
    // "0" while the panel is open and "1" after it has closed in good order. A run that ends in
    // between therefore leaves "0" behind.
    EXPECT_EQ(Setting("Effect Chain Window", "ClosedSafely"), "0");
    // Closing takes three stages: the tool window is handed over, the delete list is emptied, and
    // the posts that this causes are run. The checks are valid only after the last one.
    window_.eventsFacet.CloseToolWindow(window_.eventsFacet.effectChainWindow);
    DeleteAllItems(window_.deleteList);
    while (platform::RunLoop::PendingPosts() > 0)
        platform::RunLoop::Step(false);
    EXPECT_EQ(window_.eventsFacet.effectChainWindow, nullptr);
    // A pointer left standing here would lead playback into a chain that no longer exists.
    EXPECT_EQ(window_.playFacet.effectChain, nullptr);
    EXPECT_EQ(Setting("Effect Chain Window", "ClosedSafely"), "1");
    ProgramVSTList().clear();
}

// The chain panel made by the main window, with the main window hearing its
// posted events; the steps of Drain are bounded, so an endless exchange
// fails instead of hanging.
class EffectChainHosting : public EffectCommands
{
protected:
    void SetUp() override
    {
        // The main window must exist before the panel, which is made with it as its host.
        EffectCommands::SetUp();
        StoreOneVST();
        // The window becomes the listener for its own events. Without this, what the panel posts
        // would not arrive in OnEvent and the recorded list would stay empty.
        RegisterWindowEventHandler(&window_, &window_);
        // Without an open file, preview and apply ask for the target file
        // with a pop-up menu: recorded here instead of shown.
        window_.furnitureFacet.windowUtilities.showChainTargetMenu = [this] { ++targetMenus; };
        // The real chain panel, made by the window's own dialog object.
        window_.eventsFacet.effectChainWindow = window_.shownEffectMenuDialogs.CreateEffectToolWindow(4028);
        panel = dynamic_cast<MainEffectChainPanel*>(window_.eventsFacet.effectChainWindow.get());
        ASSERT_NE(panel, nullptr);
        // Events that belong to the making of the panel are run and thrown away, so each test
        // begins with an empty list.
        Drain();
        window_.events.clear();
    }
    void TearDown() override
    {
        // The hook may hold references to local variables of the test body, which are gone by now,
        // while closing the panel raises events again.
        window_.afterEvent = nullptr;
        // Some tests close the panel themselves, and then there is nothing left to close.
        if (window_.eventsFacet.effectChainWindow)
            window_.eventsFacet.CloseToolWindow(window_.eventsFacet.effectChainWindow);
        DeleteAllItems(window_.deleteList);
        Drain();
        // Removed only after the last posts have run, so the events from closing still find their
        // listener.
        UnregisterWindowEventHandler(&window_);
        ProgramVSTList().clear();
        EffectCommands::TearDown();
    }
    // Runs what was posted; false when posts still came after 200 steps.
    static bool Drain()
    {
        // One post is run in each step, and it may post again. 200 steps are far more than these
        // tests need.
        for (int i = 0; i < 200; ++i) {
            if (platform::RunLoop::PendingPosts() == 0)
                return true;
            platform::RunLoop::Step(false);
        }
        // Asked once more, because the last step may have run the final post.
        return platform::RunLoop::PendingPosts() == 0;
    }
    // The panel's events the main window heard since the last call; other
    // senders (the usage messages of added effects) are left out.
    std::vector<int32_t> Events()
    {
        // Everything posted is delivered first, as an event sent by a post would otherwise be
        // counted for the next action.
        EXPECT_TRUE(Drain());
        std::vector<int32_t> out;
        for (int32_t e : window_.events)
            if (e == 80 || e == 81 || (e >= 205 && e <= 208) || e == 216 || e == 217 || e == 226 || e == 2002)
                out.push_back(e);
        // Emptied on each call, so every check covers only what happened since the check before
        // it.
        window_.events.clear();
        return out;
    }
    void SelectFirstBuiltIn()
    {
        // Fetches the manager of the panel's effect tree. The selection is made through it, so the
        // panel learns of it as it would from a click.
        LCocoaTreeViewManager* tree = LTreeView::Manager(panel->effectList.view.get(), kChainTreeId);
        ASSERT_NE(tree, nullptr);
        tree->selectItem(tree->firstChildOfItem(panel->effectList.builtInGroup));
    }

    // Borrowed from effectChainWindow, which owns the panel. A test that closes the panel has to
    // set this to null itself, as the close box test does.
    MainEffectChainPanel* panel = nullptr;
    int targetMenus = 0;
};

// Runs the panel's actions one after another and compares what the main window heard after each.
// The rows build on one another: the effect added in the third is played, applied, ticked and at
// last removed.
TEST_F(EffectChainHosting, WhatThePanelTellsItsFrameReachesTheMainWindow)
{
    // Adding takes the effect selected in the tree, so something has to be selected beforehand.
    SelectFirstBuiltIn();
    // `heard` is the complete list of the panel's codes for one action. An extra event fails the
    // row just as a missing one does, and an empty list means that nothing may be told.
    const struct
    {
        const char* what;
        std::function<void()> act;
        std::vector<int32_t> heard;
    } table[] = {
        {"activated", [&] { panel->OnActivate(); }, {}},
        {"deactivated", [&] { panel->OnDeactivate(); }, {}},
        // The panel floats over the file at its own size, which holds the
        // settings pane: nothing grows, only the addition is told.
        {"effect added", [&] { panel->OnCommand(kChainAddId, 0); }, {217}},
        {"Play With Effects", [&] { SendCommandToWindow(kChainPlayId, 0, panel->buttonBar.get()); }, {206}},
        {"Apply Effects", [&] { SendCommandToWindow(kChainApplyId, 0, panel->buttonBar.get()); }, {207}},
        {"check box", [&] { panel->OnCommand(kChainListCheck, 0); }, {208}},
        {"effect removed",
         [&] {
             // Removal works on the selected row of the applied list. The row is selected here
             // because adding an effect need not leave it selected.
             LListView::SelectRow(panel->appliedList.view.get(), kChainListId, 0);
             panel->OnCommand(kChainRemoveId, 0);
         },
         {216}},
        {"Configure Now", [&] { panel->OfferVSTFolderSetup(); }, {2002}},
    };
    for (const auto& row : table) {
        row.act();
        // Events also runs the posts, so each action has fully settled before the next begins.
        EXPECT_EQ(Events(), row.heard) << row.what;
    }
    EXPECT_EQ(panel->Chain().Count(), 0u);
    // The main window answered Play and Apply: the target-file question.
    EXPECT_EQ(targetMenus, 2);
    // The mode left behind is the one set by the later of the two questions.
    EXPECT_EQ(window_.dispatchFacet.effectChainTargetMode, 1);
    // "Configure Now" opened the settings on their plug-in page.
    EXPECT_EQ(window_.settingsPages, std::vector<int>{6});
    // One question in all, answered with the first button, which is why the settings page above
    // was asked for.
    ASSERT_EQ(alerts_.size(), 1u);
    EXPECT_EQ(alerts_[0],
              "VST Plugin Folder|There were no VST plugins found, do you wish to configure the VST "
              "plugin folder?");
}

TEST_F(EffectChainHosting, TheSettingsPaneHostsTheCompressorAndVisualEQCurvesOnTheGraphControl)
{
    // The graphic compressor comes with a chain file (the browser does not
    // offer it); the loaded effect is shown.
    KRSoundProcessMulti stored;
    // The compressor is put into a chain file first, and the panel then loads that file as it
    // would load one from a user.
    stored.Append(new GraphicCompressorProcess);
    const std::string path = folder_ + "/compressor.ecf";
    ASSERT_TRUE(WriteEffectChainFile(path.c_str(), stored));
    panel->LoadChainFile(path.c_str());
    // Loading may post work, so it is run before the settings pane is examined.
    Drain();
    // Fatal, since the checks below follow pointers that exist only when the effect has been
    // loaded.
    ASSERT_EQ(panel->Chain().Count(), 1u);
    ASSERT_NE(panel->settingsPane, nullptr);
    ASSERT_NE(panel->settingsPane->compressorPage, nullptr) << "the compressor's curve page";
    // The page must edit the effect that is shown, not a copy, or changes to the curve would not
    // be heard.
    EXPECT_EQ(panel->settingsPane->compressorPage->effect, panel->shownEffect);
    const KRTransferCurveGraph& compressorGraph = panel->settingsPane->compressorPage->graph;
    EXPECT_NE(compressorGraph.points, nullptr) << "the graph edits the page's point list";

    LCocoaTreeViewManager* tree = LTreeView::Manager(panel->effectList.view.get(), kChainTreeId);
    ASSERT_NE(tree, nullptr);
    LTreeNode* visualItem = nullptr;
    // Goes through the built-in effects by name, because their position in the tree may change.
    for (LTreeNode* c = tree->firstChildOfItem(panel->effectList.builtInGroup); c;
         c = tree->nextSiblingOfItem(c)) {
        // A buffer of fixed size that the tree fills with the item's text.
        char t[260];
        tree->getText(t, c);
        if (std::string(t) == "Visual EQ")
            visualItem = c;
    }
    ASSERT_NE(visualItem, nullptr);
    RegisterEQPanelMakers(); // as the program does when it starts
    // Selecting and then adding is the same path as in the browser. The settings pane now changes
    // from the compressor to the new effect.
    tree->selectItem(visualItem);
    panel->OnCommand(kChainAddId, 0);
    ASSERT_NE(panel->settingsPane, nullptr);
    // The pane keeps its equaliser page by a general type, so a cast shows that the visual one was
    // built by the makers registered above.
    auto* visual = dynamic_cast<VisualEQPanel*>(panel->settingsPane->eqPage.get());
    ASSERT_NE(visual, nullptr) << "the Visual EQ page";
    EXPECT_NE(dynamic_cast<KRTransferCurveGraph*>(&visual->graph), nullptr);
    // The new effect was added behind the loaded one and did not replace it.
    EXPECT_EQ(panel->Chain().Count(), 2u);
}

TEST_F(EffectChainHosting, TheCloseBoxAndEscapeEndThePanelThroughTheMainWindow)
{
    // Both ways must end in the same event, 205, and let the main window do the closing. CanClose
    // therefore answers false: the frame may not close by itself.
    const struct
    {
        const char* what;
        std::function<void(MainEffectChainPanel*)> end;
    } ways[] = {
        {"close box", [](MainEffectChainPanel* p) { EXPECT_FALSE(p->frame->CanClose()); }},
        {"Escape",
         [](MainEffectChainPanel* p) {
             // The panel's window becomes the key window and its list takes the focus, so the key
             // press arrives in a child control and has to find its way up to the panel. 53 is the
             // key code of Escape.
             p->nsWindow->MakeKeyAndOrderFront();
             p->nsWindow->MakeFirstResponder(LListView::Find(p->appliedList.view.get(), kChainListId));
             platform::headless::KeyDown(53);
             platform::headless::KeyUp(53);
         }},
    };
    for (const auto& way : ways) {
        // The first round uses the panel made in SetUp. The second has to make a new one, because
        // the first round has closed it.
        if (!panel) {
            window_.eventsFacet.effectChainWindow =
                window_.shownEffectMenuDialogs.CreateEffectToolWindow(4028);
            panel = dynamic_cast<MainEffectChainPanel*>(window_.eventsFacet.effectChainWindow.get());
            ASSERT_NE(panel, nullptr);
            Drain();
            // The events from making the second panel are dropped, as SetUp does for the first.
            window_.events.clear();
        }
        way.end(panel);
        // Only the code 205 may arrive. The closing itself follows when the delete list is emptied
        // below.
        EXPECT_EQ(Events(), std::vector<int32_t>{205}) << way.what;
        DeleteAllItems(window_.deleteList);
        Drain();
        EXPECT_EQ(window_.eventsFacet.effectChainWindow, nullptr) << way.what;
        EXPECT_EQ(window_.playFacet.effectChain, nullptr) << way.what;
        // The object is gone by now. A null pointer makes the next round build a new panel instead
        // of using the old address.
        panel = nullptr;
    }
}

TEST_F(EffectChainHosting, ARelayoutReachesTheMainWindowOncePerSizeEvenWhenItsAnswerLaysThePanelOutAgain)
{
    // A host whose answer to 226 places the panel again where it is.
    int answers = 0;
    // Plays the part of a host that answers a relayout with another layout. The rectangle is the
    // one the panel already has, so the panel must see that nothing changed, or the two would call
    // each other without end.
    window_.afterEvent = [&](int32_t code) {
        if (code != 226 || !panel)
            return;
        ++answers;
        int x = 0, y = 0, w = 0, h = 0;
        panel->GetPosition(&x, &y);
        panel->GetSize(&w, &h);
        panel->SetRect(x, y, w, h);
    };
    panel->SetRect(0, 0, 1000, 500);
    // One event for one new size, although the answer has placed the panel a second time.
    EXPECT_EQ(Events(), std::vector<int32_t>{226});
    panel->SetRect(0, 0, 1000, 500); // the same size once more: nothing new
    EXPECT_EQ(Events(), std::vector<int32_t>{});
    panel->SetRect(0, 0, 1100, 520);
    EXPECT_EQ(Events(), std::vector<int32_t>{226});
    // Two new sizes gave two answers. The repeated size in between was not told, so the hook did
    // not run for it.
    EXPECT_EQ(answers, 2);
}

TEST_F(EffectCommands, TheVSTCommandMakesThePluginWindowBesideTheMainWindow)
{
    // A stored (empty) list: the window does not search.
    WriteSettingString(kSettingsCurrentUser, "VST Plugins", "VSTs Counts", "0");
    // Made through the window's own dialog object and still owned by the test at this point.
    std::unique_ptr<LWindow> made = window_.shownEffectMenuDialogs.CreateEffectToolWindow(4021);
    auto* plugin = dynamic_cast<PluginEffectWindow*>(made.get());
    ASSERT_NE(plugin, nullptr);
    EXPECT_TRUE(plugin->IsAlive());
    EXPECT_TRUE(plugin->mainWindowMode);
    // The plug-in window takes the main window's view as its owner, which ties the two together on
    // the screen.
    EXPECT_EQ(plugin->ownerView, window_.view.get());
    EXPECT_EQ(plugin->title, "VST Plugins");
    EXPECT_EQ(window_.shownEffectMenuDialogs.CreateEffectToolWindow(4020), nullptr)
        << "no Audio Unit host here";
    // Its close reaches the main window, which lets the closed window go.
    RegisterWindowEventHandler(&window_, &window_);
    // The window is handed to the facet, where the command would keep it. `plugin` is not used
    // after this, because it would point to a deleted window once the close has been handled.
    window_.eventsFacet.pluginWindows[1] = std::move(made);
    window_.eventsFacet.pluginWindows[1]->DestroyWindow();
    // Closing passes through the event queue as well as the run loop, so each round serves both.
    // Twenty rounds are the limit, and a window that is not released fails the check below instead
    // of hanging the test.
    for (int i = 0; i < 20 && window_.eventsFacet.pluginWindows[1]; ++i) {
        DispatchPendingEvents();
        platform::RunLoop::Step(false);
    }
    DeleteAllItems(window_.deleteList);
    EXPECT_EQ(window_.eventsFacet.pluginWindows[1], nullptr);
    // Taken off again at the end, because this test registered it itself and the fixture's
    // TearDown does not remove it.
    UnregisterWindowEventHandler(&window_);
}

TEST_F(EffectCommands, StereoRules)
{
    // Stereo Pan on six channels: "Cancel" leaves the file and the ring alone.
    KRFileWindow* six = Open(Sox("six.wav", "-r 44100 -c 6", "synth 0.5 sine 440"));
    // Both the edit list and the undo position are kept, since a conversion to stereo would change
    // the sound and add a step.
    const LCutListAudio sixBefore = six->Document()->sound;
    const uint32_t sixUndo = six->Document()->UndoIndex();
    // The second button of the question, which is "Cancel". `answer` is true at the same time, so
    // a dialog that did open would be confirmed and change the file.
    alertAnswer_ = platform::kAlertFirstButton + 1;
    window_.answer = true;
    window_.OnCommand(4023, 0);
    ASSERT_EQ(alerts_.size(), 1u);
    EXPECT_EQ(alerts_[0],
              "Convert to Stereo Required|This effect can only be applied to stereo files.\nWould you "
              "like to convert the file to stereo and continue?");
    // No effect dialog was opened, so the question comes before the dialog and not after it.
    EXPECT_TRUE(window_.dialogs.empty());
    EXPECT_EQ(six->Document()->UndoIndex(), sixUndo);
    EXPECT_TRUE(six->Document()->sound == sixBefore);

    // Mono: Channel Swap tells why; phase inversion says nothing.
    alerts_.clear();
    alertAnswer_ = platform::kAlertFirstButton;
    KRFileWindow* mono = Open(Sox("mono.wav", "-r 44100 -c 1", "synth 0.5 sine 440"));
    const uint32_t monoUndo = mono->Document()->UndoIndex();
    window_.OnCommand(4057, 0);
    window_.OnCommand(4058, 0);
    // Two commands and just one message: it belongs to the channel swap, and the phase inversion
    // leaves without a word.
    EXPECT_EQ(alerts_, std::vector<std::string>{
                           "Unsupported File Format|This feature is applicable for stereo (2-channel) "
                           "files only."});
    EXPECT_EQ(mono->Document()->UndoIndex(), monoUndo);

    // Stereo: the inversion covers the whole file, negates the left channel
    // and gives the user's selection back.
    KRFileWindow* st = Open(Sox("st.wav", "-r 44100 -c 2", "synth 0.5 sine 300 sine 500 vol 0.5"));
    KREditDocument* d = st->Document();
    // A small selection, about 23 ms long. The inversion must reach beyond it, and it must be the
    // same again afterwards.
    Select(st, 2000, 3000);
    // Saved before the command as the reference for both sox checks below.
    const std::string in = Save(d, "st_in.wav");
    window_.OnCommand(4058, 0);
    EXPECT_EQ(d->selectionStart, 2000);
    EXPECT_EQ(d->selectionEnd, 3000);
    EXPECT_STREQ(d->Slot(d->UndoIndex()).actionName, "L/R Channel Phase Inversion");
    EXPECT_EQ(ReadSettingInt("UsageStats", "ChnlInvrt", 0), 1);
    // sox: the inverted left plus the original left is silence; the right is untouched.
    const std::string out = Save(d, "st_out.wav");
    const std::string sum = folder_ + "/sum.wav";
    // Mixing adds the two files, and `remix 1` keeps the left channel. A sample of 0.3 and its
    // inverse of -0.3 add up to 0, so only silence may remain.
    ASSERT_EQ(system(("sox -m '" + in + "' '" + out + "' '" + sum + "' remix 1 2>/dev/null").c_str()), 0);
    EXPECT_LT(Stat(sum, "Maximum amplitude"), 0.001);
    const std::string right = folder_ + "/right.wav";
    // Here the output is subtracted by its volume of -1, and `remix 2` keeps the right channel.
    // Silence now means that the two are equal.
    ASSERT_EQ(
        system(("sox -m -v 1 '" + in + "' -v -1 '" + out + "' '" + right + "' remix 2 2>/dev/null").c_str()),
        0);
    EXPECT_LT(Stat(right, "Maximum amplitude"), 0.001);

    // Channels shown separately are shown together for the run, then again
    // (the stored display mode, which every refresh applies, is the user's).
    Put("Settings", "DisplayMode", "2");
    // The view flag and the document's edit mode are set together, because the command has to
    // bring back both of them after its run.
    st->separateChannelView = true;
    d->channelEditMode = 2;
    const uint32_t before = d->UndoIndex();
    window_.OnCommand(4057, 0);
    // Switching the view back and forth must not show up as a step of its own: the swap is the
    // only one.
    EXPECT_EQ(d->UndoIndex(), before + 1);
    EXPECT_STREQ(d->Slot(d->UndoIndex()).actionName, "Channel Swap");
    EXPECT_EQ(ReadSettingInt("UsageStats", "ChnlSwp", 0), 1);
    EXPECT_TRUE(st->separateChannelView);
    EXPECT_EQ(d->channelEditMode, 2);
}

// Voice Change's invitation to the live voice changer: at 0 uses and at
// 5 x 2^k uses, never while the program's desktop entry is in the data
// folders. The hourly limit is cleared between the cases.
TEST_F(EffectCommands, VoiceChangeInvitesToTheVoiceChangerOnItsUseCountsUnlessInstalled)
{
    Open(Sox("vc.wav", "-r 44100 -c 1", "synth 0.5 sine 300 vol 0.3"));
    // A data folder inside the sandbox, so the result does not depend on what is installed on the
    // machine running the test.
    const std::string dataDirs = folder_ + "/system-data";
    ASSERT_EQ(system(("mkdir -p '" + dataDirs + "/applications'").c_str()), 0);
    // A null pointer means the variable was not set, which differs from an empty value, so both
    // are kept apart until the end.
    const char* previous = getenv("XDG_DATA_DIRS");
    // Copied, because the text that getenv returns may change or vanish with the next setenv.
    const std::string kept = previous ? previous : "";
    setenv("XDG_DATA_DIRS", dataDirs.c_str(), 1);
    // 5 * 2^k gives 5, 10, 20, 40, 80, 160 and, for k = 8, 1280. Among the refused counts 15, 25,
    // 30, 35, 60 and 100 are multiples of five but not by a power of two, and the negative count
    // must not pass either.
    const struct
    {
        int32_t uses;
        bool invited;
    } counts[] = {{0, true},   {5, true},    {10, true},  {20, true},  {40, true},   {80, true},
                  {160, true}, {1280, true}, {1, false},  {4, false},  {6, false},   {15, false},
                  {25, false}, {30, false},  {35, false}, {60, false}, {100, false}, {-5, false}};
    // The missing program is tried first, because the desktop entry written in the second round
    // stays in the folder.
    for (bool installed : {false, true}) {
        const std::string entry = dataDirs + "/applications/Klangor Voice Changer.desktop";
        if (installed) {
            FILE* f = fopen(entry.c_str(), "w");
            ASSERT_NE(f, nullptr);
            fputs("[Desktop Entry]\nName=Klangor Voice Changer\nExec=true\nType=Application\n", f);
            fclose(f);
        }
        for (const auto& c : counts) {
            SCOPED_TRACE(std::to_string(c.uses) + (installed ? " installed" : " missing"));
            Put("Usage", "CmVoiceChange", std::to_string(c.uses));
            Put("Marketing", "LastDisplayed", "0");
            // The bar and the suggestion number are reset in each case, or an invitation from the
            // case before would look like a new one.
            window_.messageBar.Hide();
            window_.creationFacet.infoBarSuggestion = 0;
            // The effect may go on in every case. The invitation is an addition and does not hold
            // up the command.
            EXPECT_TRUE(window_.effectMenuFacet.PrepareVoiceChange());
            const bool shown = c.invited && !installed;
            EXPECT_EQ(window_.messageBar.IsShown(), shown);
            EXPECT_EQ(window_.creationFacet.infoBarSuggestion, shown ? 12 : 0);
            // The time of display is written only when the bar is shown, so a count without an
            // invitation does not use up the hourly limit.
            EXPECT_EQ(Setting("Marketing", "LastDisplayed") != "0", shown);
            if (shown) {
                EXPECT_NE(window_.messageBar.Text().find("microphone"), std::string::npos);
                EXPECT_EQ(window_.messageBar.buttons[0].command, 6013);
                EXPECT_EQ(window_.messageBar.buttons[1].text, "Later");
            }
        }
        // "Try It Now" goes to the related-program launcher: started when
        // installed, else offered for download.
        const char* counter = installed ? "ar" : "ai";
        // Compared with its value from before, since the two rounds use different counters and one
        // may have been counted earlier.
        const int launched = ReadSettingInt("SuiteUsage", counter, 0);
        alerts_.clear();
        window_.OnCommand(6013, 0);
        EXPECT_EQ(ReadSettingInt("SuiteUsage", counter, 0), launched + 1);
        // With the program installed it is started without a question. Otherwise one alert offers
        // it.
        EXPECT_EQ(alerts_.size(), installed ? 0u : 1u);
    }
    // The environment belongs to the whole test process, so it is put back for the tests that
    // follow, and removed if it was not there before.
    if (previous)
        setenv("XDG_DATA_DIRS", kept.c_str(), 1);
    else
        unsetenv("XDG_DATA_DIRS");
}

TEST_F(EffectCommands, VoiceChangeAppliesTheFirstPeoplePresetInNameOrder)
{
    Put("Software", "SVar", "KLANGORPeoplevpreseton");
    // The two files differ in gain, so the level of the result tells which was taken. In byte
    // order the capital B comes before the small z, although "z Male" was written first.
    WriteAmplifyChain(GetVoicePresetFolder() + "/z Male.ecf", 0.25f);
    WriteAmplifyChain(GetVoicePresetFolder() + "/B Male.ecf", 0.5f);
    KRFileWindow* w = Open(Sox("vc.wav", "-r 44100 -c 1", "synth 1 sine 440 vol 0.8"));
    KREditDocument* d = w->Document();
    // Measured and not assumed, so the rounding of the 16-bit file is in both numbers.
    const double peak = Stat(Save(d, "vc_in.wav"), "Maximum amplitude");
    const uint32_t undo = d->UndoIndex();
    // An index left over from an earlier use. It has to be cleared before the dialog, or a
    // dismissed dialog would seem to have chosen it.
    Put("VoiceChange", "VoiceChangeIndex", "7");

    // Cancelled: the index was reset for the dialog and nothing else happens.
    window_.OnCommand(4042, 0);
    EXPECT_EQ(Setting("VoiceChange", "VoiceChangeIndex"), "-1");
    EXPECT_EQ(d->UndoIndex(), undo);

    // The dialog stores its choice itself: its entry 7 is "Male".
    window_.answer = true;
    // Nothing is put into the request: the choice travels through the store, and the command has
    // to read it after the dialog.
    window_.edit = [](std::vector<std::string>&) { Put("VoiceChange", "VoiceChangeIndex", "7"); };
    window_.OnCommand(4042, 0);
    EXPECT_EQ(d->UndoIndex(), undo + 1);
    EXPECT_STREQ(d->Slot(d->UndoIndex()).actionName, "Voice Change");
    // Half the peak means "B Male" with its gain of 0.5. "z Male" would have left a quarter.
    EXPECT_NEAR(Stat(Save(d, "vc_out.wav"), "Maximum amplitude"), peak / 2, 0.001);
    EXPECT_EQ(ReadSettingInt("Usage", "CmVoiceChange", 0), 1);
    EXPECT_EQ(ReadSettingInt("UsageStats", "VoiceChang", 0), 1);
    // One title for two commands, so the dismissed one did not start any processing.
    EXPECT_EQ(window_.taskTitles, std::vector<std::string>{"Applying Effect"});
}

// Without a voice preset the stored pitch runs: 200 % moves a 440 Hz tone an
// octave up and keeps its length.
TEST_F(EffectCommands, VoiceChangeWithoutAVoicePresetShiftsByTheStoredPercent)
{
    KRFileWindow* w = Open(Sox("vp.wav", "-r 44100 -c 1", "synth 2 sine 440 vol 0.5"));
    KREditDocument* d = w->Document();
    Select(w, 0, d->sound.GetLength());
    const int64_t length = d->sound.GetLength();
    const uint32_t undo = d->UndoIndex();
    window_.answer = true;
    // The three pitch settings say the same thing: 200 % is twice the frequency, which is 12
    // semitones and 0 cents.
    window_.edit = [](std::vector<std::string>&) {
        Put("VoiceChange", "VoiceChangePitchChangeDouble", "200.0000000000000000");
        Put("VoiceChange", "VoiceChangePitchChangeSemitone", "12");
        Put("VoiceChange", "VoiceChangePitchChangeCents", "0");
        Put("VoiceChange", "PitchMethod", "0");
    };
    window_.OnCommand(4042, 0);
    // Fatal, since the length and frequency below would otherwise be those of the unchanged sound.
    ASSERT_EQ(d->UndoIndex(), undo + 1);
    EXPECT_STREQ(d->Slot(d->UndoIndex()).actionName, "Voice Change");
    EXPECT_EQ(d->sound.GetLength(), length);
    // Twice 440 Hz is 880 Hz. sox only estimates this value from the whole signal, so 30 Hz either
    // way are allowed.
    EXPECT_NEAR(Stat(Save(d, "vp_out.wav"), "Rough   frequency"), 880.0, 30.0);
}

// Vocal anonymize: after its dialog the stored pitch, speed and distortion
// run over the selection as one "Voice Change" step; the distortion row's
// settings follow.
TEST_F(EffectCommands, AnonymousEffectAppliesTheStoredChainAsOneStep)
{
    KRFileWindow* w = Open(Sox("anon.wav", "-r 44100 -c 1", "synth 2 sine 200 vol 0.5"));
    KREditDocument* d = w->Document();
    Select(w, 0, d->sound.GetLength());
    const uint32_t undo = d->UndoIndex();

    // The dismissed round proves that the dialog alone does not change anything, even though
    // settings may already be stored.
    window_.OnCommand(4048, 0);
    EXPECT_EQ(window_.dialogs, std::vector<int32_t>{4048});
    EXPECT_EQ(d->UndoIndex(), undo) << "cancelled";

    // "Rough Voice", as the dialog stores it on OK.
    window_.answer = true;
    // As with Voice Change, the dialog stores its choice itself and the request stays as it is.
    window_.edit = [](std::vector<std::string>&) {
        Put("VoiceChange", "VocalAnonymizePitchChange", "75");
        Put("VoiceChange", "VocalAnonymizeSpeedChange", "127.0000000000000000");
        Put("VoiceChange", "VocalAnonymizeDistortion", "50");
    };
    window_.OnCommand(4048, 0);
    // Pitch, speed and distortion are three treatments but a single undo step, so one undo brings
    // the original back.
    EXPECT_EQ(d->UndoIndex(), undo + 1);
    EXPECT_STREQ(d->Slot(d->UndoIndex()).actionName, "Voice Change");
    // 127 % speed shortens two seconds to 2 / 1.27 = 1.575 s.
    EXPECT_NEAR(double(d->sound.GetLength()) / 44100.0, 2.0 / 1.27, 0.01);
    // 75 % of 200 Hz is 150 Hz. The higher speed must not raise the pitch along with it.
    EXPECT_NEAR(Stat(Save(d, "anon_out.wav"), "Rough   frequency"), 150.0, 10.0);
    // The stored 50 percent appears as a degree of 0.5 in the Distortion section, written with six
    // decimals.
    EXPECT_EQ(Setting("Distortion", "DistortionDegree"), "0.500000");
    // -26 dB as a factor is 10^(-26 / 20), about 0.05. It is compared as a number because the
    // stored text is rounded.
    EXPECT_NEAR(std::stod(Setting("Distortion", "DistortionLevel")), std::pow(10.0, -26 / 20.0), 1e-6);
    EXPECT_EQ(Setting("Distortion", "DistortionGain"), "100");
    EXPECT_EQ(ReadSettingInt("Usage", "CmVocalAnonymize", 0), 1);
    EXPECT_EQ(ReadSettingInt("UsageStats", "VocalAnymz", 0), 1);
    EXPECT_EQ(ReadSettingInt("ContextMenu", "RecentEffect0", 0), 4048);
}

TEST_F(EffectCommands, NoiseSamplesAreMeasuredInWholeSeconds)
{
    // Parts of a second are cut off, not rounded: 392490 / 44100 = 8.9 counts as 8.
    EXPECT_EQ(SelectionWholeSeconds(0, 392490, 44100), 8); // 8.9 s
    EXPECT_EQ(SelectionWholeSeconds(0, 396900, 44100), 9); // 9.0 s
    // A low rate keeps the ten second file small. 71200 frames are 8.9 s here, and 72000 are 9 s.
    KRFileWindow* w = Open(Sox("long.wav", "-r 8000 -c 1", "synth 10 sine 440"));
    Select(w, 0, 71200); // 8.9 s
    // Allowed, because 8.9 s counts as 8 and the limit refuses only what is longer than 8.
    window_.OnCommand(4026, 0);
    EXPECT_TRUE(alerts_.empty());
    Select(w, 0, 72000); // 9.0 s
    window_.OnCommand(4026, 0);
    EXPECT_EQ(alerts_,
              std::vector<std::string>{"Manual Noise Reduction Error|You cannot sample an area of your "
                                       "audio longer than 8 seconds. Please select a shorter area."});
}

TEST_F(EffectCommands, VoicePresetsApplyTheirChainAndIdsAboveTheHighestAreNotTaken)
{
    // 4433 reads "Autotune Robot.ecf" of the shared presets folder.
    WriteAmplifyChain(GetVoicePresetFolder() + "/Autotune Robot.ecf", 0.5f);
    // The tone's peak of 0.8 leaves room for two halvings that can still be measured well in 16
    // bits.
    KRFileWindow* w = Open(Sox("v.wav", "-r 44100 -c 1", "synth 1 sine 440 vol 0.8"));
    KREditDocument* d = w->Document();
    const double peak = Stat(Save(d, "v_in.wav"), "Maximum amplitude");
    const uint32_t undo = d->UndoIndex();
    // These presets ask through the preview and not through an effect dialog, so previewAnswer
    // decides here and `answer` has no part in it.
    window_.previewAnswer = false;
    window_.OnCommand(4433, 0);
    EXPECT_EQ(d->UndoIndex(), undo) << "a cancelled preview changes nothing";
    window_.previewAnswer = true;
    window_.OnCommand(4433, 0);
    // Two entries, as the dismissed preview is recorded as well.
    EXPECT_EQ(window_.previews, (std::vector<std::string>{"Autotune Robot Vocal Effect Preview",
                                                          "Autotune Robot Vocal Effect Preview"}));
    EXPECT_EQ(d->UndoIndex(), undo + 1);
    EXPECT_STREQ(d->Slot(d->UndoIndex()).actionName, "Autotune Robot Effect");
    EXPECT_EQ(ReadSettingInt("UsageStats", "ECAutotuneRobot", 0), 1);
    // The chain in the file holds one Amplify at 0.5, so the peak is halved.
    EXPECT_NEAR(Stat(Save(d, "v_out.wav"), "Maximum amplitude"), peak / 2, 0.001);

    // 4500 up: the scanned lists; one preset makes 4500 the highest id.
    const std::string lists = folder_ + "/presets";
    // A separate folder with a single preset, so the scan can give out only one id.
    ASSERT_EQ(system(("mkdir -p '" + lists + "'").c_str()), 0);
    WriteAmplifyChain(lists + "/Robot.ecf", 0.5f);
    ScanVoicePresets(lists.c_str(), &window_.creationFacet.voicePresets);
    // nextId is one above the last id given out: 4500 is in use and 4501 is free.
    ASSERT_EQ(window_.creationFacet.voicePresets.nextId, 4501);
    const LCutListAudio halved = d->sound;
    // The first id that is not in use. It must be ignored without a step, a change or a message.
    window_.OnCommand(4501, 0);
    EXPECT_TRUE(d->sound == halved);
    EXPECT_EQ(d->UndoIndex(), undo + 1);
    EXPECT_EQ(window_.dispatchFacet.lastMessageBarText, "");
    window_.OnCommand(4500, 0);
    EXPECT_EQ(d->UndoIndex(), undo + 2);
    EXPECT_EQ(window_.dispatchFacet.lastMessageBarText, "Applied Effect Preset (Robot)");
    // A quarter of the first peak: the two presets have each halved the sound, the second working
    // on the result of the first.
    EXPECT_NEAR(Stat(Save(d, "v_out2.wav"), "Maximum amplitude"), peak / 4, 0.001);
}

TEST_F(EffectCommands, PeoplePresetsAreFoundInByteOrderOfFileNames)
{
    // The names are chosen to mislead the search: a folder ending in ".ecf", a file with another
    // extension, and "Female", which contains "male" in small letters.
    const std::string folder = folder_ + "/people";
    ASSERT_EQ(system(("mkdir -p '" + folder + "/Male dir.ecf'").c_str()), 0);
    // Created in an order different from the expected one, so the result cannot come from the
    // order in which the folder lists its files.
    for (const char* name : {"z Male.ecf", "Female.ecf", "B Male.ecf", "Male.txt"})
        ASSERT_EQ(system(("touch '" + folder + "/" + name + "'").c_str()), 0);
    EXPECT_EQ(FindPeoplePresetFile(folder.c_str(), "Male"), folder + "/B Male.ecf");
    // "Female" finds its own file, and "Male" above did not take it.
    EXPECT_EQ(FindPeoplePresetFile(folder.c_str(), "Female"), folder + "/Female.ecf");
    // No matching file gives an empty path and not the first file of the folder.
    EXPECT_EQ(FindPeoplePresetFile(folder.c_str(), "Child"), "");
    // The dialog's entries 4 to 10 are the voices; 1 to 3 are pitches.
    EXPECT_STREQ(PeoplePresetName(4), "Big Guy");
    EXPECT_STREQ(PeoplePresetName(10), "Teenager");
    // The entries on either side of the voices have no name and give a null pointer, which callers
    // must check before using the text.
    EXPECT_EQ(PeoplePresetName(3), nullptr);
    EXPECT_EQ(PeoplePresetName(11), nullptr);
}

TEST_F(EffectCommands, PopUpMenusEnableTheirRowsOnlyWithAudio)
{
    // The lists are built as plain data first, so ids, titles and the enabled state can be checked
    // without opening a menu.
    const std::vector<EffectMenuItem> without = MasteringMenuItems(false, false);
    ASSERT_EQ(without.size(), 10u);
    EXPECT_EQ(without[0].id, 4610);
    EXPECT_EQ(without[1].id, 4002);
    // The ampersand marks the letter used as the menu's shortcut and is part of the stored title.
    EXPECT_STREQ(without[2].title, "Ech&o...");
    for (const EffectMenuItem& item : without)
        EXPECT_FALSE(item.enabled);
    const std::vector<EffectMenuItem> with = MasteringMenuItems(true, true);
    ASSERT_EQ(with.size(), 11u);
    // The longer list has the One Click Master entry, 4619, in second place, so the entries behind
    // it move down by one.
    EXPECT_EQ(with[1].id, 4619);
    for (const EffectMenuItem& item : with)
        EXPECT_TRUE(item.enabled);

    Open(Sox("p.wav", "-r 44100 -c 1", "synth 0.5 sine 440"));
    // The command keeps a copy of the menu it showed, and the test reads that copy.
    window_.OnCommand(4803, 0);
    ASSERT_EQ(window_.effectMenuFacet.lastEffectMenu.size(), 2u);
    EXPECT_EQ(window_.effectMenuFacet.lastEffectMenu[0].id, 4011);
    EXPECT_EQ(window_.effectMenuFacet.lastEffectMenu[1].id, 4045);
    EXPECT_TRUE(window_.effectMenuFacet.lastEffectMenu[0].enabled);

    // A menu of the platform with just the two entries that are adjusted.
    platform::Ref<platform::Menu> menu = LCocoaMenuImpl::CreateMenu("");
    LCocoaMenuImpl::AddItem(menu.get(), 4057, "Channel Swap");
    LCocoaMenuImpl::AddItem(menu.get(), 4058, "L/R Channel Phase Inversion");
    // With false the phase entry is taken out of the menu. It has to be added again before the
    // second half of the test.
    AdjustBasicEffectsMenu(menu.get(), false);
    EXPECT_EQ(LCocoaMenuImpl::FindFirstItem(menu.get(), 4058), nullptr);
    LCocoaMenuImpl::AddItem(menu.get(), 4058, "L/R Channel Phase Inversion");
    // With true the entry stays and gets a shorter title. Its id is the same, so the command
    // behind it does not change.
    AdjustBasicEffectsMenu(menu.get(), true);
    ASSERT_NE(LCocoaMenuImpl::FindFirstItem(menu.get(), 4058), nullptr);
    EXPECT_EQ(LCocoaMenuImpl::FindFirstItem(menu.get(), 4058)->Title(), "Invert L/R Phase");
}

TEST_F(EffectCommands, FadeSettingsAndTheSelectionTipOfComposedFades)
{
    // The prompt setting is a switch: each use of 4073 turns it over, from absent to "1" and then
    // to "0".
    window_.OnCommand(4073, 0);
    EXPECT_EQ(Setting("Effects", "FadeInPrompt"), "1");
    window_.OnCommand(4073, 0);
    EXPECT_EQ(Setting("Effects", "FadeInPrompt"), "0");
    window_.OnCommand(4604, 0);
    EXPECT_EQ(Setting("Effects", "FadeInType"), "2");
    EXPECT_EQ(Setting("Effects", "FadeInPrompt"), "0");
    // Turned on first, so the check after the next command shows that choosing a fixed fade type
    // turns the prompt off again.
    Put("Effects", "FadeOutPrompt", "1");
    window_.OnCommand(4609, 0);
    EXPECT_EQ(Setting("Effects", "FadeOutType"), "3");
    EXPECT_EQ(Setting("Effects", "FadeOutPrompt"), "0");

    // The order of the composed fades' steps is fade_commands_test.cpp's.
    KRFileWindow* w = Open(Sox("f.wav", "-r 44100 -c 1", "synth 1 sine 440"));
    const LCutListAudio original = w->Document()->sound;
    const uint32_t undo = w->Document()->UndoIndex();
    // Start and end are equal, which is a cursor position and not a selection.
    Select(w, 500, 500);
    window_.OnCommand(4068, 0); // no selection: the tip only, which timer 15 takes away
    EXPECT_TRUE(alerts_.empty());
    // The hint appears as a tip in the window and not as an alert, so the list of alerts above
    // stays empty.
    EXPECT_EQ(window_.toolEventsFacet.fadeSelectionTip,
              "Make a selection on the waveform to use Fade In & Out Selection");
    EXPECT_EQ(w->Document()->UndoIndex(), undo);
    EXPECT_TRUE(w->Document()->sound == original);
    // The timer's handler is called directly, so the test does not have to wait for the tip to
    // expire.
    window_.notificationsFacet.OnTimer(15);
    EXPECT_EQ(window_.toolEventsFacet.fadeSelectionTip, "");
}

TEST_F(EffectCommands, CrossfadeLoopTextsSplitTheFileAtHalfItsLength)
{
    // At 1000 Hz one frame is one millisecond, so the lengths can be read directly in the time
    // texts below. The odd number of frames tests how the half is rounded.
    KRFileWindow* w = Open(Sox("loop.wav", "-r 1000 -c 1", "synth 4.001 sine 50"));
    // A reference to the document's own sound, not a copy, so the length check at the end sees the
    // state after the command.
    const LCutListAudio& sound = w->Document()->sound;
    ASSERT_EQ(sound.GetLength(), 4001);
    CrossfadeLoopRequest request;
    // Longer than the name may be, so that the cut to 85 characters shows.
    const std::string longName(120, 'a');
    PrepareCrossfadeLoop(longName.c_str(), sound, &request);
    EXPECT_EQ(request.name.size(), 85u);
    // 4001 / 2 rounds down to 2000, and the odd frame goes to the second half. The two lengths add
    // up to the whole file, so no frame is lost or used twice.
    EXPECT_EQ(request.first.GetLength(), 2000);
    EXPECT_EQ(request.second.GetLength(), 2001);
    // The same request is filled a second time, so nothing of the long name may remain in the new
    // texts.
    PrepareCrossfadeLoop("loop.wav", sound, &request);
    EXPECT_EQ(request.firstText, "loop.wav (0:00:00.000 to 0:00:02.000)");
    EXPECT_EQ(request.secondText, "loop.wav (0:00:02.000 to 0:00:04.001)");

    // Dismissed dialog: nothing changes.
    const uint32_t undo = w->Document()->UndoIndex();
    bool shown = false;
    // Registered before the command, since the dialog is modal and OnCommand returns only after it
    // has been closed.
    rawdialogs::Respond<CrossfadeLoopDialog>([&shown](CrossfadeLoopDialog& d) {
        shown = true;
        rawdialogs::Press(d, kCmdCancel);
    });
    window_.OnCommand(4056, 0);
    // Without this check the unchanged document below could also mean that the dialog was not
    // opened at all.
    EXPECT_TRUE(shown);
    EXPECT_EQ(w->Document()->UndoIndex(), undo);
    EXPECT_EQ(sound.GetLength(), 4001);
}

} // namespace

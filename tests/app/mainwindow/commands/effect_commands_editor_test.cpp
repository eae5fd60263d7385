// The editor's effect commands and the surround mix over sox-made files in
// real caches: Amplify's percentages, its undo step and sound, the
// channel-by-channel and lossless forms and the repeat on other files; Remove
// Clipping behind its variant; the analyzers given back on every way out of
// Reduce Vocals and Reduce Reverb; the stereo question; one noise wizard at a
// time; the surround sources, their names, rates and stored keys.
//
// EditorEffectsDialog is handed to the window's effect commands as their
// dialogs, wizard and engines and scripts them; the processing of the
// commands themselves is real.

#include "app/mainwindow/main_dialog.h"
#include "app/mainwindow/commands/enhancer_services.h"
#include "app/mainwindow/commands/live_effect_engines.h"
#include "app/mainwindow/commands/shown_effect_dialogs.h"
#include "app/mainwindow/commands/tool_commands.h"

#include "audio/io/wave/wave_sink.h"
#include "audio/storage/cache_ids.h"
#include "audio/storage/cache_streams.h"
#include "audio/storage/cache_writer.h"
#include "audio/storage/lossless_mp3.h"
#include "audio/storage/mp3_lossless_context.h"
#include "core/settings/settings_store.h"
#include "core/threads/task_context.h"
#include "editor/commands/edits/surround_sources.h"
#include "editor/commands/effects/effect_commands_editor_operations.h"
#include "editor/commands/effects/enhancer_operations.h"
#include "editor/filewindow/file_window.h"
#include "effects/processors/pitch_processes.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/alert.h"
#include "platform/ui/application.h"
#include "platform/ui/headless/inject.h"
#include "platform/ui/window.h"
#include "tests/app/shell/shell_sandbox_helper.h"
#include "toolkit/window/base/window.h"
#include "toolkit/window/dialogs/progress_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// Sends command ids to a main window whose dialogs, wizard and neural engines are scripted, then
// checks the undo steps, the sound and the stored settings. A test sets the answers in the public
// fields of EditorEffectsDialog, calls OnCommand and reads back what the dialogs were shown. The
// fixture owns that window, gives it a cache folder in the sandbox, and answers and records
// alerts. Test sounds come mostly from sox and are measured by sox or straight from the cut list.
// The task contexts here report a cancel at once or after a set number of status lines.
class CancelledTask : public LNullTaskContext
{
public:
    bool IsCancelled() override { return true; }
};

// The default text tells a missing key from one stored as empty, and tests compare against it
// where a key must not exist.
std::string Setting(const char* section, const char* key)
{
    char text[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, section, key, "<absent>", text);
    return text;
}

void Put(const char* section, const char* key, const std::string& value)
{
    WriteSettingString(kSettingsCurrentUser, section, key, value.c_str());
}

// One object is the window, its dialogs and its engines. MainDialog is the first base and so is
// built first, which means the window parts handed to the other two bases already exist.
class EditorEffectsDialog : public MainDialog, public ShownEffectDialogs, public LiveEffectEngines
{
public:
    EditorEffectsDialog()
        : ShownEffectDialogs(*this, *this, effectCommandsFacet),
          LiveEffectEngines(static_cast<LMainWindow&>(*this))
    {
        effectCommandsFacet.SetDialogs(this);
        effectCommandsFacet.SetEngines(this);
    }
    ~EditorEffectsDialog() override
    {
        // The effect commands live on in the base class after this body, so the pointers to the
        // derived overrides are taken away first.
        effectCommandsFacet.SetDialogs(nullptr);
        effectCommandsFacet.SetEngines(nullptr);
    }
    // Notes what the command offered before any edit, so a cancelled run still shows the stored
    // values. On a confirm amplifyEdit changes the settings in place; on a cancel they go back as
    // they came.
    bool RunAmplifyDialog(KRFileWindow*, const LCutListAudio&, AmplifySettings* settings) override
    {
        dialogs.push_back("Amplify");
        shownSeparate = settings->separate;
        shownGain = settings->joint.gain;
        if (!answer)
            return false;
        if (amplifyEdit)
            amplifyEdit(*settings);
        return true;
    }
    // The factor is a percentage both ways: 100 leaves the pitch alone and 200 is an octave up. It
    // is written on a confirm and left alone on a cancel.
    bool RunPitchDialog(KRFileWindow*, const LCutListAudio&, double* factor, int mode, const char*) override
    {
        dialogs.push_back("Pitch " + std::to_string(mode));
        shownFactor = *factor;
        if (answer)
            *factor = newFactor;
        return answer;
    }
    bool RunReduceVocalsDialog(KRFileWindow*, const LCutListAudio& preview, ReduceVocalsAnswer* out) override
    {
        dialogs.push_back("Reduce Vocals");
        vocalPreview = preview;
        // The suspension can be observed only while the command is inside the dialog; by the time
        // OnCommand returns the setting has been put back.
        trimSeenInDialog = Setting("Analyzers", "EnableTrimAnalyzer");
        out->method = vocalMethod;
        return answer;
    }
    // Halving the gain stands for a successful separation and leaves a change that can be seen.
    // Any status other than 0 returns with the sound untouched.
    int SeparateVocals(LTaskContext*, int32_t, LCutListAudio* sound) override
    {
        if (engineStatus == 0)
            sound->ScaleGain(0.5f);
        return engineStatus;
    }
    // The level that comes in is noted before -6 replaces it, so a later run can show that -6 was
    // stored. It is replaced on a cancel too, where the return value tells the command to stop.
    bool RunReduceReverbDialog(KRFileWindow*, const LCutListAudio&, int32_t* level) override
    {
        dialogs.push_back("Reduce Reverb");
        trimSeenInDialog = Setting("Analyzers", "EnableTrimAnalyzer");
        shownLevel = *level;
        *level = -6;
        return answer;
    }
    int DereverbAudio(LTaskContext*, float gain, LCutListAudio* sound) override
    {
        dereverbGains.push_back(gain);
        if (engineStatus == 0)
            sound->ScaleGain(gain);
        return engineStatus;
    }
    void RunNoiseRemovalWizard(KRFileWindow* window, NoiseWizardResult* result) override
    {
        ++wizardRuns;
        // Read while the wizard is running, since the pointer is null again once the command has
        // returned.
        wizardSeenRunning = effectCommandsFacet.noiseWizardWindow != nullptr;
        // A second request while this one runs is turned away.
        OnCommand(4046, 0);
        // Type 2 shows up as "hum" in the failure reason and in the usage key that the wizard test
        // reads.
        result->noiseType = 2;
        result->done = answer;
        if (answer) {
            // A quarter of the document's sound stands for the cleaned audio, so a peak of 0.8
            // must come back as 0.2.
            result->sound = window->Document()->sound;
            result->sound.ScaleGain(0.25f);
        }
    }
    bool RunSurroundSoundDialog(const SurroundSourcePlan& plan, SurroundEditorOutput* output) override
    {
        // Names and rates are noted before the answer is looked at, so a test can inspect the
        // sources with a cancel and open no mix.
        for (const SurroundSourceEntry& s : plan.sources) {
            surroundNames.push_back(s.displayName);
            // An empty stream is noted as rate 0, which cannot match the rate a test expects.
            surroundRates.push_back(s.stream.IsEmpty() ? 0 : s.stream->GetRate());
        }
        if (!answer)
            return false;
        // The plain answer uses every source and one output channel; surroundPlace runs afterwards
        // and can replace both.
        output->usedSources.assign(plan.sources.size(), true);
        output->outputChannels = {0};
        if (surroundPlace)
            surroundPlace(plan, output);
        return true;
    }
    int GenerateSurroundMix(LTaskContext* task, const SurroundSourcePlan& plan, const SurroundEditorOutput& output,
                            LCutListAudio* result) override
    {
        // The qualified call reaches the real mixer; without the class name it would come back to
        // this override.
        if (surroundPlace)
            return LiveEffectEngines::GenerateSurroundMix(task, plan, output, result);
        // The first source as the mix where the placing is not what is tested.
        return RenderStreamToNewCache(task, plan.sources.front().stream.Get(), result);
    }
    int RunEffectTask(const char* title, const std::function<int(LTaskContext*)>& run) override
    {
        taskTitles.push_back(title);
        // The title was added just before, so the size is this task's 1-based number. With
        // cancelFromTask at 2, the first task runs for real and the second gets the cancelled
        // context. The work is still called in that case, which exercises its own handling of a
        // cancel.
        if (cancelTasks || (cancelFromTask > 0 && int(taskTitles.size()) >= cancelFromTask)) {
            CancelledTask task;
            return run(&task);
        }
        return MainDialog::RunEffectTask(title, run);
    }
    bool IsAssistantBarShown() override { return assistantBar; }

    // The answer given by all the scripted dialogs and the wizard: true confirms, false cancels.
    bool answer = true;
    bool cancelTasks = false;
    int cancelFromTask = 0; // 1-based: that task and the ones after it are cancelled
    bool assistantBar = false;
    // Returned by both scripted engines: 0 is success, and the tests use 2 for a failure.
    int engineStatus = 0;
    // 0 is the spectral reducer, 1 the separation engine and 2 the channel subtraction.
    int32_t vocalMethod = 2;
    int wizardRuns = 0;
    bool wizardSeenRunning = false;
    int32_t shownLevel = 0;
    uint8_t shownSeparate = 0;
    float shownGain = 0;
    double shownFactor = 0;
    double newFactor = 100.0;
    std::string trimSeenInDialog;
    std::function<void(AmplifySettings&)> amplifyEdit;
    std::vector<std::string> dialogs;
    std::vector<std::string> taskTitles;
    std::vector<std::string> surroundNames;
    std::vector<int32_t> surroundRates;
    std::vector<float> dereverbGains;
    // A copy of the preview handed to the dialog, kept so that it can be measured after the
    // command has ended.
    LCutListAudio vocalPreview;
    // Places the editor's answer in place of a user; the real mix renders it.
    std::function<void(const SurroundSourcePlan&, SurroundEditorOutput*)> surroundPlace;
};

// Each test gets a fresh window, cache folder and alert list. Alerts are answered at once with
// alertAnswer_, the first button unless a test changes it.
class EditorEffectCommands : public ShellSandbox
{
protected:
    void SetUp() override
    {
        ShellSandbox::SetUp();
        // A fixed screen, set before the window is made, keeps the run independent of the
        // machine's display.
        platform::headless::SetScreens({1920, 1080}, 1.0);
        platform::SetAlertPresenter([this](platform::Alert& alert) {
            // Title and text are joined with a bar, so that one comparison covers both.
            alerts_.push_back(alert.messageText + "|" + alert.informativeText);
            // A box about how a task went comes after its progress window.
            for (platform::Window* w : platform::Application::Shared().Windows())
                if (w->IsVisible() && dynamic_cast<LTaskWorker*>(GetBoundWindow(w->ContentView())))
                    progressBehindAlerts_.push_back(w->Title());
            // Answered on the spot, since there is no user to close the box.
            alert.Respond(alertAnswer_);
        });
        const std::string cache = folder_ + "/cache/sounds";
        ASSERT_EQ(system(("mkdir -p '" + cache + "'").c_str()), 0);
        // Set before any file is opened, so that the caches are made inside the sandbox.
        SetCacheFolder(cache.c_str());
        ASSERT_TRUE(LWindow::CreateTopLevelWindow(&window_, 900, 700, platform::kStyleTitled, false, nullptr));
        LWindow::Show(&window_, true);
    }
    void TearDown() override
    {
        window_.DestroyWindow();
        // Events left over from the window are run until there are none, while the cache folder
        // and the alert presenter are still in place.
        while (platform::RunLoop::Step(false)) {
        }
        SetCacheFolder("");
        platform::SetAlertPresenter(nullptr);
        ShellSandbox::TearDown();
    }
    // The two argument strings go on either side of the output file, because sox reads by
    // position: format options before it, synth and effects after it. "s.wav" with "-r 44100 -c 1"
    // and "synth 1 sine 440" runs sox -n -r 44100 -c 1 -b 16 '<folder>/s.wav' synth 1 sine 440.
    std::string Sox(const char* name, const std::string& before, const std::string& args)
    {
        const std::string path = folder_ + "/" + name;
        EXPECT_EQ(system(("sox -n " + before + " -b 16 '" + path + "' " + args + " 2>/dev/null").c_str()), 0)
            << "sox is missing";
        return path;
    }
    KRFileWindow* Open(const std::string& path)
    {
        // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and this
        // method returns the window.
        EXPECT_TRUE(window_.filesFacet.OpenFile(path.c_str()));
        KRFileWindow* w = window_.Documents().GetActiveFileWindow();
        EXPECT_TRUE(IsUsableFileWindow(w));
        return w;
    }
    // Writes 16-bit WAV so that outside tools can measure the sound. It copies blocks of 4096
    // frames with a shorter last one: 44100 frames make ten full blocks and one of 3140.
    std::string Save(const LCutListAudio& sound, const char* name)
    {
        const std::string path = folder_ + "/" + name;
        LSoundSource source;
        CreateCutListSource(source, sound);
        LSoundSink sink;
        CreateWaveSink(&sink, path.c_str(), uint32_t(sound.GetRate()), sound.GetChannels(), 16, false);
        std::vector<float> buffer(4096 * size_t(sound.GetChannels()));
        for (LSoundTime left = sound.GetLength(); left > 0;) {
            const LSoundTime n = std::min<LSoundTime>(left, 4096);
            source->Read(buffer.data(), n);
            sink->Write(buffer.data(), n);
            left -= n;
        }
        // The file is completed before its path goes to a reader.
        sink->Finish();
        return path;
    }
    // A field of `sox file -n stat`, or of one channel with remix.
    static double Stat(const std::string& path, const char* field, int channel = 0)
    {
        // Channel 0 stands for the whole file, since sox counts the channels in remix from 1.
        const std::string remix = channel ? " remix " + std::to_string(channel) : "";
        // sox prints its statistics to standard error, which is joined to the output so that the
        // pipe sees them.
        FILE* pipe = popen(("sox '" + path + "' -n" + remix + " stat 2>&1").c_str(), "r");
        EXPECT_NE(pipe, nullptr);
        char line[256];
        // Stays at -1 when no line starts with the field. The comparison is by prefix, so callers
        // must spell a field with sox's own padding, as in "RMS     amplitude".
        double value = -1;
        while (pipe && fgets(line, sizeof line, pipe))
            if (strncmp(line, field, strlen(field)) == 0)
                if (const char* colon = strchr(line, ':'))
                    value = atof(colon + 1);
        if (pipe)
            pclose(pipe);
        return value;
    }
    // Reads the float samples straight from the cut list, without the 16-bit rounding of a saved
    // file, so it can resolve differences smaller than one 16-bit step.
    static float PeakOf(const LCutListAudio& sound)
    {
        LSoundSource source;
        CreateCutListSource(source, sound);
        std::vector<float> buffer(4096 * size_t(sound.GetChannels()));
        float peak = 0;
        for (LSoundTime left = sound.GetLength(); left > 0;) {
            const LSoundTime n = std::min<LSoundTime>(left, 4096);
            source->Read(buffer.data(), n);
            // A read counts frames, while the buffer interleaves the channels.
            for (size_t i = 0; i < size_t(n) * sound.GetChannels(); ++i)
                peak = std::max(peak, std::fabs(buffer[i]));
            left -= n;
        }
        return peak;
    }

    EditorEffectsDialog window_;
    std::vector<std::string> alerts_;
    // Titles of progress windows that were still visible when an alert came up.
    std::vector<std::string> progressBehindAlerts_;
    int alertAnswer_ = platform::kAlertFirstButton;
};

TEST(AmplifyPercent, GainTakenUpToTheNextWholePercent)
{
    struct Case
    {
        double gain;
        int32_t percent;
    };
    // The percentage is rounded up: 1.234 is 123.4 and becomes 124, 0.251 is 25.1 and becomes 26.
    // In doubles 1.1 x 100 comes out a hair over 110, so rounding that product up would give 111.
    const Case cases[] = {
        {1.5, 150},
        {1.234, 124},
        {1.0, 100},
        {0.5, 50},
        {0.251, 26},
        // Read back from "1.100000": not 111.
        {1.1, 110},
        {2.0, 200},
        {3.999, 400},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AmplifyPercentForGain(c.gain), c.percent) << c.gain;
}

TEST_F(EditorEffectCommands, AmplifyByOneAndAHalfGivesPeaksOfThreeQuartersAsOneUndoStep)
{
    KRFileWindow* w = Open(Sox("s.wav", "-r 44100 -c 1", "synth 1 sine 440 vol 0.5"));
    KREditDocument* d = w->Document();
    // A copy of the cut list, to be compared with the sound after the undo.
    const LCutListAudio before = d->sound;
    const uint32_t undo = d->UndoIndex();
    window_.amplifyEdit = [](AmplifySettings& s) {
        s.separate = 0;
        s.joint.gain = 1.5f;
    };
    // A one-row command table whose flags let 4001 enter the recent effects that are checked
    // further down.
    KRContextMenuItem row;
    row.id = 4001;
    row.name = "Amplify";
    row.flags = 0x81; // may become a recent effect
    window_.creationFacet.commandTable = {row};
    window_.OnCommand(4001, 0);
    EXPECT_EQ(window_.dialogs, std::vector<std::string>{"Amplify"});
    EXPECT_EQ(window_.taskTitles, std::vector<std::string>{"Amplify"});
    EXPECT_EQ(d->UndoIndex(), undo + 1);
    EXPECT_STREQ(d->Slot(d->UndoIndex()).actionName, "Amplify");
    // 0.5 x 1.5 = 0.75.
    EXPECT_NEAR(Stat(Save(d->sound, "s_out.wav"), "Maximum amplitude"), 0.75, 0.002);
    EXPECT_EQ(d->sound.GetLength(), before.GetLength());
    EXPECT_EQ(Setting("AdvAmplify", "bMultichannel"), "0");
    // SPGain holds the joint gain. The numbered keys hold the channels' own gains, so SPGain1
    // stays at 1 after a joint edit.
    EXPECT_NEAR(std::stod(Setting("AdvAmplify", "SPGain")), 1.5, 1e-6);
    EXPECT_NEAR(std::stod(Setting("AdvAmplify", "SPGain1")), 1.0, 1e-6);
    EXPECT_EQ(ReadSettingInt("UsageStats", "CmAmplify", 0), 1);
    EXPECT_EQ(ReadSettingInt("ContextMenu", "RecentEffect0", 0), 4001);
    EXPECT_EQ(window_.effectCommandsFacet.recentEffectSlots[0].id, 4001)
        << "the selection tool bars offer it at once";

    window_.RestoreUndoState(w, kUndoNewest);
    // The cut lists compare as equal, which is stricter than sounding the same: the undo brings
    // back the very state saved before.
    EXPECT_TRUE(d->sound == before);
    EXPECT_NEAR(Stat(Save(d->sound, "s_back.wav"), "Maximum amplitude"), 0.5, 0.002);

    // The stored gain comes back into the dialog; 4801 is the same command.
    window_.amplifyEdit = nullptr;
    // The dialog notes the gain before it answers, so a cancel is enough to read back the stored
    // value.
    window_.answer = false;
    window_.OnCommand(4801, 0);
    EXPECT_FLOAT_EQ(window_.shownGain, 1.5f);
    EXPECT_EQ(window_.taskTitles.size(), 1u) << "a cancelled dialog runs nothing";
}

TEST_F(EditorEffectCommands, SeparateGainsMakeOneStepPerChannelAndStopAtTheFirstFailure)
{
    KRFileWindow* w = Open(Sox("st.wav", "-r 44100 -c 2", "synth 1 sine 440 vol 0.4"));
    KREditDocument* d = w->Document();
    const uint32_t undo = d->UndoIndex();
    window_.amplifyEdit = [](AmplifySettings& s) {
        s.separate = 1;
        s.perChannel.gains[0] = std::pow(10.0f, 6.0f / 20.0f);  // +6 dB: 200 %
        s.perChannel.gains[1] = std::pow(10.0f, -6.0f / 20.0f); // -6 dB: 51 %
    };
    window_.OnCommand(4001, 0);
    EXPECT_EQ(d->UndoIndex(), undo + 2);
    EXPECT_STREQ(d->Slot(d->UndoIndex()).actionName, "Amplify");
    EXPECT_EQ(d->sound.GetChannels(), 2);
    const std::string out = Save(d->sound, "st_out.wav");
    // +6 dB is a gain of 1.9953, or 199.53 percent, taken up to 200. -6 dB is 0.5012, or 50.12
    // percent, taken up to 51. The peaks are therefore 0.8 and 0.204 and not the exact decibel
    // values.
    EXPECT_NEAR(Stat(out, "Maximum amplitude", 1), 0.4 * 2.00, 0.003);
    EXPECT_NEAR(Stat(out, "Maximum amplitude", 2), 0.4 * 0.51, 0.003);
    EXPECT_EQ(Setting("AdvAmplify", "bMultichannel"), "1");
    // The setting keeps the gain as entered, 0.501187, and not the 51 percent that was applied.
    EXPECT_NEAR(std::stod(Setting("AdvAmplify", "SPGain2")), 0.501187, 1e-5);

    // A cancel in the first channel stops the loop: one try, nothing changed.
    const LCutListAudio now = d->sound;
    // Cleared so that the count below covers this command alone. The dialog is still confirmed; it
    // is the task that gets cancelled.
    window_.taskTitles.clear();
    window_.cancelTasks = true;
    window_.OnCommand(4001, 0);
    EXPECT_EQ(window_.taskTitles.size(), 1u);
    EXPECT_EQ(d->UndoIndex(), undo + 2);
    EXPECT_TRUE(d->sound == now);

    // A failure in the second channel: the first keeps its change and its step.
    KRFileWindow* w2 = Open(Sox("st2.wav", "-r 44100 -c 2", "synth 1 sine 440 vol 0.4"));
    KREditDocument* d2 = w2->Document();
    const uint32_t undo2 = d2->UndoIndex();
    window_.taskTitles.clear();
    window_.cancelTasks = false;
    // Counted from the cleared list, so 2 is the second channel of this command.
    window_.cancelFromTask = 2;
    window_.OnCommand(4001, 0);
    EXPECT_EQ(window_.taskTitles, (std::vector<std::string>{"Amplify", "Amplify"}));
    EXPECT_EQ(d2->UndoIndex(), undo2 + 1);
    const std::string half = Save(d2->sound, "st2_out.wav");
    EXPECT_NEAR(Stat(half, "Maximum amplitude", 1), 0.4 * 2.00, 0.003);
    EXPECT_NEAR(Stat(half, "Maximum amplitude", 2), 0.4, 0.003);
}

TEST_F(EditorEffectCommands, WithEveryFileSelectedEachOtherFileGetsItsOwnAmplifyStep)
{
    KRFileWindow* a = Open(Sox("a.wav", "-r 44100 -c 1", "synth 1 sine 300 vol 0.2"));
    KRFileWindow* b = Open(Sox("b.wav", "-r 44100 -c 2", "synth 1 sine 400 vol 0.4"));
    KRFileWindow* c = Open(Sox("c.wav", "-r 22050 -c 1", "synth 1 sine 500 vol 0.3"));
    // The three files load with the same undo index, so the first one's serves for all of them.
    const uint32_t loaded = a->Document()->UndoIndex();
    window_.frameFacet.allFilesSelected = true;
    window_.amplifyEdit = [](AmplifySettings& s) { s.joint.gain = 2.0f; };
    window_.OnCommand(4001, 0);
    // The loaded peaks of 0.2, 0.4 and 0.3, each doubled.
    const double peaks[] = {0.4, 0.8, 0.6};
    int i = 0;
    for (KRFileWindow* w : {a, b, c}) {
        SCOPED_TRACE(i);
        KREditDocument* d = w->Document();
        EXPECT_EQ(d->UndoIndex(), loaded + 1);
        EXPECT_STREQ(d->Slot(d->UndoIndex()).actionName, "Amplify");
        EXPECT_NEAR(Stat(Save(d->sound, (std::to_string(i) + "_all.wav").c_str()), "Maximum amplitude"),
                    peaks[i], 0.003);
        ++i;
    }
    // One count for each changed file, though the command was sent once.
    EXPECT_EQ(ReadSettingInt("UsageStats", "CmAmplify", 0), 3);
}

TEST_F(EditorEffectCommands, LosslessAmplifyScalesTheSegmentGainOnly)
{
    KRFileWindow* w = Open(Sox("l.wav", "-r 44100 -c 1", "synth 1 sine 600 vol 0.5"));
    KREditDocument* d = w->Document();
    const LCutListSegment first = d->sound.GetSegments().front();
    // The side file under the segment's id and the lossless context below make the sound count as
    // lossless, which the ASSERT confirms before the command runs.
    CopyLosslessSideFile(first.id, (folder_ + "/l.wav").c_str());
    LMP3LosslessContext context;
    context.SetLossless(true);
    d->sound.SetContext(&context);
    ASSERT_TRUE(d->sound.HasLosslessSegments());
    const LSoundTime length = d->sound.GetLength();
    window_.amplifyEdit = [](AmplifySettings& s) { s.joint.gain = 0.5f; };
    window_.OnCommand(4001, 0);
    EXPECT_EQ(window_.taskTitles, std::vector<std::string>{"Lossless MP3 Amplify"});
    EXPECT_EQ(d->sound.GetLength(), length);
    ASSERT_EQ(d->sound.SegmentCount(), 1u);
    // The same segment id means that no new cache was rendered; the change is carried by the
    // segment's gain alone.
    EXPECT_EQ(d->sound.GetSegments().front().id, first.id) << "the frames stay those of the file";
    EXPECT_FLOAT_EQ(d->sound.GetSegments().front().gain, 0.5f);
    EXPECT_STREQ(d->Slot(d->UndoIndex()).actionName, "Amplify");
    // The context is a local of this test and the document lives until TearDown, so the pointer is
    // removed before the context goes out of scope.
    d->sound.SetContext(nullptr);
}

TEST_F(EditorEffectCommands, RemoveClippingRunsOnlyBehindItsVariantAndRebuildsFlatPeaks)
{
    // A full-scale 200 Hz sine flattened at 0.8, written by the WAV writer
    // in 32 bits so the plateaus stay exactly flat.
    const std::string clipPath = folder_ + "/clip.wav";
    {
        // One second at 8000 Hz. A 200 Hz wave has 40 samples, 9 degrees apart, and with the phase
        // of 0.1 eight of them in each half wave lie beyond 0.8. That gives a flat run of eight
        // equal samples at every peak.
        std::vector<float> samples(8000);
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] =
                std::clamp(float(std::sin(2.0 * M_PI * 200.0 * double(i) / 8000.0 + 0.1)), -0.8f, 0.8f);
        LSoundSink sink;
        CreateWaveSink(&sink, clipPath.c_str(), 8000, 1, 32, false);
        sink->Write(samples.data(), LSoundTime(samples.size()));
        sink->Finish();
    }
    KRFileWindow* w = Open(clipPath);
    KREditDocument* d = w->Document();
    const uint32_t undo = d->UndoIndex();
    const LCutListAudio before = d->sound;
    ASSERT_NEAR(PeakOf(before), 0.8f, 1e-4f);

    Put("Software", "SVar", "ED7p"); // the variant off
    // The command id is sent directly, so it is the command itself that has to refuse, without a
    // task and without an undo step.
    window_.OnCommand(4450, 0);
    EXPECT_TRUE(window_.taskTitles.empty());
    EXPECT_EQ(d->UndoIndex(), undo);

    Put("Software", "SVar", "ED7d");
    window_.OnCommand(4450, 0);
    EXPECT_EQ(window_.taskTitles, std::vector<std::string>{"Remove Clipping"});
    EXPECT_EQ(d->UndoIndex(), undo + 1);
    EXPECT_STREQ(d->Slot(d->UndoIndex()).actionName, "Remove Clipping");
    // The sine had a peak of 1.0 before it was cut at 0.8. 0.9 lies between the two, so passing it
    // needs a real rebuild of the peaks.
    EXPECT_GT(PeakOf(d->sound), 0.9f) << "the rebuilt peaks rise over the clip level";
    EXPECT_EQ(d->sound.GetLength(), before.GetLength());
    EXPECT_EQ(ReadSettingInt("UsageStats", "RemoveClipping", 0), 1);
    EXPECT_EQ(ReadSettingInt("ContextMenu", "RecentEffect0", 0), 4450);

    // Audio without clipping is left as it is.
    KRFileWindow* clean = Open(Sox("clean.wav", "-r 44100 -c 1", "synth 1 sine 220 vol 0.5"));
    const LCutListAudio quiet = clean->Document()->sound;
    window_.OnCommand(4450, 0);
    // Length and peak are compared and the undo index is not, so this part says nothing about
    // whether a step is recorded.
    EXPECT_EQ(clean->Document()->sound.GetLength(), quiet.GetLength());
    EXPECT_NEAR(PeakOf(clean->Document()->sound), PeakOf(quiet), 1e-6);
}

TEST_F(EditorEffectCommands, SuspendedAnalyzersAreBackOnAfterSuccessFailureAndCancel)
{
    KRFileWindow* w = Open(Sox("v.wav", "-r 44100 -c 2", "synth 1 sine 440 vol 0.4"));
    KREditDocument* d = w->Document();
    struct Case
    {
        int command;
        bool confirm;
        int engine;
        const char* outcome;
        bool changed;
    };
    // Each command goes through the three ways out: engine status 0 succeeds, 2 fails, and an
    // unconfirmed dialog cancels. Only the successes may add an undo step.
    const Case cases[] = {
        {4029, true, 0, "success", true},  {4029, true, 2, "failure", false},
        {4029, false, 0, "cancel", false}, {4061, true, 0, "success", true},
        {4061, true, 2, "failure", false}, {4061, false, 0, "cancel", false},
    };
    window_.vocalMethod = 1; // the separation engine decides success or failure
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.command) + " " + c.outcome);
        // Set again for each case, so that one which failed to restore them could not affect the
        // next. The key analyzer starts off, to show that the restore brings back the earlier
        // values and does not simply switch everything on.
        Put("Analyzers", "EnableTrimAnalyzer", "1");
        Put("Analyzers", "EnableBeatAnalyzer", "1");
        Put("Analyzers", "EnableKeyAnalyzer", "0");
        window_.answer = c.confirm;
        window_.engineStatus = c.engine;
        // Emptied so that a value from the previous case cannot pass for this one.
        window_.trimSeenInDialog.clear();
        const uint32_t undo = d->UndoIndex();
        window_.OnCommand(c.command, 0);
        EXPECT_EQ(window_.trimSeenInDialog, "0") << "off while the dialog runs";
        EXPECT_EQ(Setting("Analyzers", "EnableTrimAnalyzer"), "1");
        EXPECT_EQ(Setting("Analyzers", "EnableBeatAnalyzer"), "1");
        EXPECT_EQ(Setting("Analyzers", "EnableKeyAnalyzer"), "0") << "one that was off stays off";
        EXPECT_EQ(d->UndoIndex(), c.changed ? undo + 1 : undo);
    }
    EXPECT_EQ(window_.shownLevel, -6) << "the stored level comes back";
    EXPECT_EQ(Setting("StoredValues", "DereverbLevel"), "-6");
    // -6 dB as a factor is about 0.501, so the engine gets a linear gain and not the decibel
    // level.
    EXPECT_FLOAT_EQ(window_.dereverbGains.front(), std::pow(10.0f, -6.0f / 20.0f));
    // The cancelled 4061 is the last case, so its failure record is the one left standing.
    EXPECT_EQ(Setting("UsageStats", "LastFailed"), "Dereverb");
    EXPECT_EQ(Setting("UsageStats", "LastFailedReason"), "UserCancelled");
    // Each key stands at 1 although each command ran three times.
    EXPECT_EQ(ReadSettingInt("UsageStats", "Dereverb", 0), 1);
    EXPECT_EQ(ReadSettingInt("UsageStats", "RdcVocals", 0), 1);
    EXPECT_EQ(ReadSettingInt("UsageStats", "RdcVoclsAI", 0), 1);
    EXPECT_EQ(ReadSettingInt("UsageStats", "ReduceVox", 0), 1);
    // The assistant bar was hidden: no feature codes.
    for (uint32_t code : {12271u, 12274u, 0x100000u})
        EXPECT_FALSE(window_.frameFacet.assistantActions.Done(code)) << code;

    // With the bar shown both commands note theirs.
    window_.assistantBar = true;
    window_.answer = true;
    window_.engineStatus = 0;
    window_.OnCommand(4061, 0);
    window_.OnCommand(4029, 0);
    for (uint32_t code : {12271u, 12274u, 0x100000u})
        EXPECT_TRUE(window_.frameFacet.assistantActions.Done(code)) << code;
}

TEST_F(EditorEffectCommands, OnlyTheStereoMethodsAskToConvertAMonoFile)
{
    KRFileWindow* w = Open(Sox("m.wav", "-r 44100 -c 1", "synth 1 sine 440 vol 0.4"));
    KREditDocument* d = w->Document();
    // The alert's second button, which declines the conversion.
    alertAnswer_ = platform::kAlertFirstButton + 1; // "Cancel"
    struct Case
    {
        int32_t method;
        bool asks;
    };
    // Methods 0 and 2 work on a pair of channels and have to ask; method 1 takes a mono file as it
    // is.
    for (const Case& c : {Case{0, true}, Case{1, false}, Case{2, true}}) {
        SCOPED_TRACE(c.method);
        alerts_.clear();
        window_.vocalMethod = c.method;
        // Method 1 gets past the question, so its engine is made to fail. The file then stays
        // unchanged in all three cases and the same checks fit each of them.
        window_.engineStatus = 2;
        const uint32_t undo = d->UndoIndex();
        window_.OnCommand(4029, 0);
        // Looked up by title, since an alert of another kind would not count as the question.
        const bool asked =
            !alerts_.empty() && alerts_[0].find("Convert to Stereo Required") != std::string::npos;
        EXPECT_EQ(asked, c.asks);
        EXPECT_EQ(d->sound.GetChannels(), 1);
        EXPECT_EQ(d->UndoIndex(), undo);
    }

    // "Continue" converts and the channel subtraction runs on the stereo file.
    alertAnswer_ = platform::kAlertFirstButton;
    window_.vocalMethod = 2;
    window_.OnCommand(4029, 0);
    EXPECT_EQ(d->sound.GetChannels(), 2);
    EXPECT_STREQ(d->Slot(d->UndoIndex()).actionName, "Reduce Vocals");
    // Both channels were the same: their difference is silence.
    EXPECT_LT(PeakOf(d->sound), 1e-3f);
}

// The two stereo methods on a stereo file with different channels: the
// channel subtraction is sox's difference of the channels on both, the
// spectral method is its reducer run by itself over the file with the stored
// settings. One undo step each, named "Reduce Vocals".
TEST_F(EditorEffectCommands, ReduceVocalsStereoMethodsGiveTheDifferenceAndTheReducersOwnOutput)
{
    // Left is 0.5 of the 440 Hz tone plus 0.1 of the 700 Hz one, right is 0.2 and 0.3. Their
    // difference is 0.3 of the first less 0.2 of the second, so a correct subtraction is far from
    // silent.
    const std::string source =
        Sox("duo.wav", "-r 44100 -c 2", "synth 2 sine 440 sine 700 remix 1v0.5,2v0.1 1v0.2,2v0.3");
    // Stored before either run, because the command and the separate reducer further down both
    // take their settings from these keys.
    Put("RemVocal", "PanPos", "10");
    Put("RemVocal", "PanWidth", "40");
    Put("RemVocal", "VocalLevel", "-25");
    Put("RemVocal", "BassLimit", "150");
    window_.answer = true;

    // Channel subtraction against sox.
    const std::string reference = folder_ + "/difference.wav";
    // "1,2i" adds channel 2 inverted to channel 1, for both outputs. -D turns dither off, whose
    // noise would otherwise show up in the residue.
    ASSERT_EQ(system(("sox -D '" + source + "' -b 16 '" + reference + "' remix 1,2i 1,2i").c_str()), 0);
    KRFileWindow* w = Open(source);
    KREditDocument* d = w->Document();
    uint32_t undo = d->UndoIndex();
    window_.vocalMethod = 2;
    window_.OnCommand(4029, 0);
    ASSERT_EQ(d->UndoIndex(), undo + 1);
    EXPECT_STREQ(d->Slot(d->UndoIndex()).actionName, "Reduce Vocals");
    const std::string made = Save(d->sound, "subtracted.wav");
    const std::string residue = folder_ + "/residue.wav";
    // Mixing with volumes 1 and -1 subtracts one file from the other. Giving the volumes also
    // stops sox from lowering the inputs of a mix by itself.
    ASSERT_EQ(system(("sox -D -m -v 1 '" + made + "' -v -1 '" + reference + "' '" + residue + "'").c_str()),
              0);
    EXPECT_GT(Stat(reference, "Maximum amplitude"), 0.2) << "the channels do differ";
    // Two 16-bit steps, since the two files were rounded separately.
    EXPECT_LE(Stat(residue, "Maximum amplitude"), 2.0 / 32768);

    // The spectral method against its reducer run by itself, on a second
    // copy of the file.
    const std::string copy = folder_ + "/duo2.wav";
    ASSERT_EQ(system(("cp '" + source + "' '" + copy + "'").c_str()), 0);
    w = Open(copy);
    d = w->Document();
    undo = d->UndoIndex();
    LCutListAudio before = d->sound, expected;
    ReduceVocalsProcess reducer;
    LoadReduceVocalsSettings(reducer);
    // Shows that the stored settings reached the reducer; with defaults on both sides the
    // comparison would prove less.
    EXPECT_EQ(reducer.settings.level, -25);
    LSoundSource input, output;
    CreateCutListSource(input, before);
    reducer.CreateStream(output, input);
    ASSERT_FALSE(output.IsEmpty());
    // Rendered in full before the command runs, from the copy of the sound taken at the start.
    ASSERT_EQ(RenderStreamToNewCache(nullptr, output.Get(), &expected), 0);
    window_.vocalMethod = 0;
    window_.OnCommand(4029, 0);
    ASSERT_EQ(d->UndoIndex(), undo + 1);
    EXPECT_STREQ(d->Slot(d->UndoIndex()).actionName, "Reduce Vocals");
    ASSERT_EQ(d->sound.GetLength(), expected.GetLength());
    ASSERT_EQ(d->sound.GetChannels(), 2);
    LSoundSource got, want;
    CreateCutListSource(got, d->sound);
    CreateCutListSource(want, expected);
    std::vector<float> a(4096 * 2), b(4096 * 2);
    size_t differing = 0;
    float changed = 0;
    LSoundSource original;
    CreateCutListSource(original, before);
    std::vector<float> o(4096 * 2);
    // The three sources are read in step with the same block size, so index i is the same sample
    // of the same channel in a, b and o.
    for (LSoundTime left = expected.GetLength(); left > 0;) {
        const LSoundTime n = std::min<LSoundTime>(left, 4096);
        got->Read(a.data(), n);
        want->Read(b.data(), n);
        original->Read(o.data(), n);
        for (size_t i = 0; i < size_t(n) * 2; ++i) {
            differing += std::fabs(a[i] - b[i]) > 1e-6f;
            changed = std::max(changed, std::fabs(a[i] - o[i]));
        }
        left -= n;
    }
    EXPECT_EQ(differing, 0u);
    // Without this, a reducer that did nothing in both runs would pass the comparison above.
    EXPECT_GT(changed, 0.01f) << "the reducer changed the file";
}

TEST_F(EditorEffectCommands, ReduceVocalsPreviewsTheLoudFifteenSecondsOfALongSelection)
{
    // Five seconds of silence, then fifteen of a tone, with a voice-band
    // burst 1.5 s before the end: the preview is the fifteen seconds that
    // end with the sound.
    const std::string tone = Sox("tone.wav", "-r 44100 -c 2", "synth 15 sine 440 vol 0.4 pad 5 0");
    const std::string burst = Sox("burst.wav", "-r 44100 -c 2", "synth 0.5 sine 150 vol 0.4 pad 18.5 1");
    const std::string mixed = folder_ + "/long.wav";
    // Both inputs last 20 seconds: 5 of silence and 15 of tone, and 18.5 of silence, 0.5 of burst
    // and 1 of silence. The volumes of 1 keep the tone at 0.4 in the mix.
    ASSERT_EQ(system(("sox -m -v 1 '" + tone + "' -v 1 '" + burst + "' -b 16 '" + mixed + "'").c_str()), 0);
    KRFileWindow* w = Open(mixed);
    window_.answer = false;
    window_.OnCommand(4029, 0);
    // A reference to the window's field, which the next dialog overwrites, so the checks on the
    // long preview come before the second command.
    const LCutListAudio& preview = window_.vocalPreview;
    EXPECT_EQ(preview.GetLength(), 15 * 44100);
    LCutListAudio head;
    // The first tenth of a second. A preview that began earlier would start in the silence and
    // peak near 0 here.
    preview.CopyRangeTo(0, 4410, &head);
    EXPECT_NEAR(PeakOf(head), 0.4f, 0.01f) << "the preview starts on the tone";

    // A short selection is previewed whole.
    KREditDocument* d = w->Document();
    // From second 1 to second 3, which makes a preview of 88200 frames.
    d->selectionStart = 44100;
    d->selectionEnd = 3 * 44100;
    window_.OnCommand(4029, 0);
    EXPECT_EQ(window_.vocalPreview.GetLength(), 2 * 44100);
}

TEST_F(EditorEffectCommands, OneNoiseWizardAtATimeAndItsRecords)
{
    KRFileWindow* w = Open(Sox("n.wav", "-r 44100 -c 1", "synth 1 sine 440 vol 0.8"));
    KREditDocument* d = w->Document();
    const uint32_t undo = d->UndoIndex();
    window_.answer = false;
    window_.OnCommand(4046, 0);
    EXPECT_EQ(window_.wizardRuns, 1) << "the request made while it ran was turned away";
    EXPECT_TRUE(window_.wizardSeenRunning);
    // Cleared again after a cancel; the second command below does get its wizard.
    EXPECT_EQ(window_.effectCommandsFacet.noiseWizardWindow, nullptr);
    EXPECT_EQ(Setting("UsageStats", "LastFailed"), "NWiz");
    EXPECT_EQ(Setting("UsageStats", "LastFailedReason"), "Main(hum)");
    EXPECT_EQ(d->UndoIndex(), undo);

    window_.answer = true;
    window_.assistantBar = true;
    // Another command id for the same wizard; the recent effect is still noted as 4046.
    window_.OnCommand(4443, 0);
    EXPECT_EQ(window_.wizardRuns, 2);
    EXPECT_EQ(d->UndoIndex(), undo + 1);
    EXPECT_STREQ(d->Slot(d->UndoIndex()).actionName, "Noise removal");
    // 0.8 x 0.25, the gain the scripted wizard applies.
    EXPECT_NEAR(PeakOf(d->sound), 0.2f, 0.002f);
    EXPECT_EQ(ReadSettingInt("UsageStats", "NWizhum", 0), 1);
    EXPECT_EQ(ReadSettingInt("UsageStats", "NWizFTlMn", 0), 1);
    EXPECT_EQ(ReadSettingInt("ContextMenu", "RecentEffect0", 0), 4046);
    // The wizard's feature first, the finished one after the edit's own mark.
    const std::vector<uint32_t> features = window_.frameFacet.assistantActions.Actions();
    // front and back of an empty vector are undefined, so the size is asserted first.
    ASSERT_GE(features.size(), 2u);
    EXPECT_EQ(features.front(), 0x200000u);
    EXPECT_EQ(features.back(), 12244u);
}

TEST_F(EditorEffectCommands, SurroundSourcesNamesSelectionAndRates)
{
    struct File
    {
        const char* name;
        int rate;
        int channels;
    };
    struct Case
    {
        const char* title;
        std::vector<File> files;
        int active; // index into files
        // The source count stored by an earlier session; 0 means that the key is removed.
        int storedCount;
        std::vector<std::string> names;
        // The expected Selected value of each stored slot. Its length is also the number of slots
        // that may be written.
        std::vector<std::string> selected;
        int rate;
        std::string sourceNum;
    };
    // A mono file gives one source under its own name, a stereo file one per channel with the
    // number before the extension. The sources of the active file start selected. A stored count
    // of 8 over three sources leaves five more slots, all at 0.
    const Case cases[] = {
        {"one stereo file",
         {{"song.wav", 44100, 2}},
         0,
         0,
         {"song0.wav", "song1.wav"},
         {"1", "1"},
         44100,
         "2"},
        {"mono active beside stereo",
         {{"m.wav", 44100, 1}, {"s.wav", 44100, 2}},
         0,
         0,
         {"m.wav", "s0.wav", "s1.wav"},
         {"1", "0", "0"},
         44100,
         "3"},
        {"rates meet at the highest",
         {{"lo.wav", 44100, 1}, {"hi.wav", 48000, 1}},
         1,
         0,
         {"lo.wav", "hi.wav"},
         {"0", "1"},
         48000,
         "2"},
        {"a larger stored count is kept",
         {{"x.wav", 44100, 1}, {"y.wav", 44100, 2}},
         1,
         8,
         {"x.wav", "y0.wav", "y1.wav"},
         {"0", "1", "1", "0", "0", "0", "0", "0"},
         44100,
         "8"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        // Files left open from the previous case would add their own sources.
        window_.saveFacet.CloseAll();
        // Ten keys cover the eight slots of the largest case and the one after it, which is
        // expected to be absent.
        for (int i = 0; i < 10; ++i)
            DeleteSetting(("SurroundSoundEdit\\Source\\" + std::to_string(i)).c_str(), "Selected");
        if (c.storedCount)
            WriteSettingInt("SurroundSoundEdit", "SourceNum", c.storedCount);
        else
            DeleteSetting("SurroundSoundEdit", "SourceNum");
        std::vector<KRFileWindow*> opened;
        for (const File& f : c.files) {
            const std::string dir = folder_ + "/case" + std::to_string(n);
            ASSERT_EQ(system(("mkdir -p '" + dir + "'").c_str()), 0);
            // The name carries a folder, which Sox joins to the sandbox folder; the names expected
            // in the editor are without it.
            const std::string name = "case" + std::to_string(n) + "/" + f.name;
            opened.push_back(
                Open(Sox(name.c_str(), "-r " + std::to_string(f.rate) + " -c " + std::to_string(f.channels),
                         "synth 0.5 sine 440 vol 0.3")));
        }
        ++n;
        // Opening leaves the last file active, so the case's own choice is made active here.
        window_.creationFacet.ActivateFileWindow(opened[size_t(c.active)]);
        window_.surroundNames.clear();
        window_.surroundRates.clear();
        window_.answer = false;
        window_.OnCommand(7007, 0);
        EXPECT_EQ(window_.surroundNames, c.names);
        // Every source has the same rate, the highest among the files: 44100 and 48000 meet at
        // 48000.
        EXPECT_EQ(window_.surroundRates, std::vector<int32_t>(c.names.size(), c.rate));
        for (size_t i = 0; i < c.selected.size(); ++i) {
            const std::string section = "SurroundSoundEdit\\Source\\" + std::to_string(i);
            EXPECT_EQ(Setting(section.c_str(), "Selected"), c.selected[i]) << i;
        }
        // The slot right after the last expected one has to be missing, which shows where the
        // writing stopped.
        const std::string past = "SurroundSoundEdit\\Source\\" + std::to_string(c.selected.size());
        EXPECT_EQ(Setting(past.c_str(), "Selected"), "<absent>");
        EXPECT_EQ(Setting("SurroundSoundEdit", "SourceNum"), c.sourceNum);
        EXPECT_EQ(Setting("SurroundSoundEdit", "Type"), "Custom");
    }
    // A layout the editor stored stays.
    Put("SurroundSoundEdit", "Type", "Surround 7.1");
    window_.OnCommand(7007, 0);
    EXPECT_EQ(Setting("SurroundSoundEdit", "Type"), "Surround 7.1");
}

TEST_F(EditorEffectCommands, SurroundTakesAtMostThirtyTwoSourcesAndOpensTheMix)
{
    Open(Sox("a.wav", "-r 44100 -c 12", "synth 0.3 sine 440 vol 0.3"));
    Open(Sox("b.wav", "-r 44100 -c 12", "synth 0.3 sine 440 vol 0.3"));
    Open(Sox("c.wav", "-r 44100 -c 12", "synth 0.3 sine 440 vol 0.3"));
    Open(Sox("d.wav", "-r 44100 -c 1", "synth 0.3 sine 440 vol 0.3"));
    window_.answer = false;
    window_.OnCommand(7007, 0);
    // The files have 12 + 12 + 12 + 1 = 37 channels. Sources 0 to 11 come from a.wav, 12 to 23
    // from b.wav and 24 to 31 from c.wav, so c8 to c11 and d.wav find no place.
    ASSERT_EQ(window_.surroundNames.size(), 32u);
    EXPECT_EQ(window_.surroundNames[24], "c0.wav");
    EXPECT_EQ(window_.surroundNames[31], "c7.wav") << "the channels past the 32nd are left out";
    // Still the four opened above, as the cancelled editor makes no new file.
    EXPECT_EQ(window_.creationFacet.GetOpenFileCount(), 4);

    // Confirmed: the mix opens as a new file named after the first used source.
    window_.answer = true;
    window_.OnCommand(7007, 0);
    EXPECT_EQ(window_.taskTitles, std::vector<std::string>{"Generating Surround Sound"});
    EXPECT_EQ(window_.creationFacet.GetOpenFileCount(), 5);
    EXPECT_EQ(ReadSettingInt("UsageStats", "SurrSndEd", 0), 1);
    EXPECT_EQ(ReadSettingInt("ContextMenu", "RecentEffect0", 0), 7007);
}

// The editor's answer rendered: one channel per speaker, a routed source whole
// on its channel (the LFE's here), a panned one split by the gain formula.
TEST_F(EditorEffectCommands, TheSurroundMixHasOneChannelPerSpeakerWithTheFormulasGains)
{
    // Different tones, so that the frequency of an output channel tells which source it carries.
    const std::string low = Sox("low.wav", "-r 44100 -c 1", "synth 0.5 sine 440 vol 0.4");
    const std::string high = Sox("high.wav", "-r 44100 -c 1", "synth 0.5 sine 1000 vol 0.6");
    Open(low);
    Open(high);
    window_.surroundPlace = [](const SurroundSourcePlan& plan, SurroundEditorOutput* output) {
        // Inside a lambda ASSERT leaves the lambda and not the test, which then fails on the
        // checks after the command.
        ASSERT_EQ(plan.sources.size(), 2u);
        SurroundEditorResult& placed = output->placed;
        // Built in the order of the plan, so that index 0 is low.wav and index 1 is high.wav.
        for (const SurroundSourceEntry& e : plan.sources)
            placed.sources.push_back(MakeSurroundSource(e.stream, e.path.c_str(), e.displayName.c_str()));
        placed.sources[0].assignedChannel = 2;     // low.wav routed to the LFE speaker
        placed.sources[1].x = 0.0;                 // high.wav panned at the listener
        placed.sources[1].y = 0.2;
        // Each speaker is x, y, weight and the LFE flag. The third is the LFE, so it takes no part
        // in the panning sum below.
        placed.speakers = {{-0.6, 0.5, 1.0, false}, {0.3, 0.6, 0.5, false}, {0.0, 0.75, 1.0, true}};
        placed.blur = 0.3;
        output->outputChannels = {0, 1, 2};
    };
    window_.OnCommand(7007, 0);
    KRFileWindow* mix = window_.Documents().GetActiveFileWindow();
    ASSERT_TRUE(IsUsableFileWindow(mix));
    ASSERT_EQ(window_.creationFacet.GetOpenFileCount(), 3);
    const LCutListAudio& sound = mix->Document()->sound;
    ASSERT_EQ(sound.GetChannels(), 3);
    const std::string saved = Save(sound, "mix.wav");
    // gk = wk / (dk sqrt(S)), dk = sqrt(dx^2 + dy^2 + blur^2), S over the non-LFE speakers.
    const double d0 = std::sqrt(0.6 * 0.6 + 0.3 * 0.3 + 0.09), d1 = std::sqrt(0.3 * 0.3 + 0.4 * 0.4 + 0.09);
    const double s = 1.0 / (d0 * d0) + 0.25 / (d1 * d1);
    // With d0 squared = 0.54 and d1 squared = 0.34, S is about 2.587, g0 about 0.846 and g1 about
    // 0.533. Their squares add up to 1, so panning keeps the power of the source.
    const double g0 = 1.0 / (d0 * std::sqrt(s)), g1 = 0.5 / (d1 * std::sqrt(s));
    const double highRms = Stat(high, "RMS     amplitude"), lowRms = Stat(low, "RMS     amplitude");
    // A missing field would read as -1 and a silent source as 0; either would empty the
    // comparisons below of meaning.
    ASSERT_GT(highRms, 0.1);
    EXPECT_NEAR(Stat(saved, "RMS     amplitude", 1), g0 * highRms, 0.002);
    EXPECT_NEAR(Stat(saved, "RMS     amplitude", 2), g1 * highRms, 0.002);
    EXPECT_NEAR(Stat(saved, "RMS     amplitude", 3), lowRms, 0.002) << "routed whole, LFE or not";
    // Confirms by pitch that the routed source is on the LFE channel and the panned one on the
    // first.
    EXPECT_NEAR(Stat(saved, "Rough   frequency", 3), 440, 20);
    EXPECT_NEAR(Stat(saved, "Rough   frequency", 1), 1000, 40);
}

TEST_F(EditorEffectCommands, WithTheSaveVariantTheMixIsSavedInTheSurroundFolder)
{
    struct Case
    {
        const char* title;
        bool blocked; // a plain file named "Surround Sound" is in the way
        const char* saved;
    } cases[] = {{"its own folder", false, "/Surround Sound/song_surround.wav"},
                 {"the folder cannot be made", true, "/song_surround.wav"}};
    Put("Settings", "UseDefaultWorkingDir", "0");
    Put("Software", "SVar", "Hydj");
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        window_.saveFacet.CloseAll();
        // The working folder is kept apart from the folder of the sources, so a mix saved beside
        // its source would not be found.
        const std::string work = folder_ + "/work" + std::to_string(n);
        const std::string files = folder_ + "/files" + std::to_string(n++);
        ASSERT_EQ(system(("mkdir -p '" + work + "' '" + files + "'").c_str()), 0);
        if (c.blocked) {
            // A plain file under that name keeps the folder from being made, and the mix is then
            // expected in the working folder itself.
            ASSERT_EQ(system(("touch '" + work + "/Surround Sound'").c_str()), 0);
        }
        Put("Settings", "WorkingFolder", work);
        // Sox puts the sandbox folder in front of the name, so that prefix and its slash are cut
        // off again: <folder>/files0 becomes files0.
        Open(Sox((files.substr(folder_.size() + 1) + "/first.wav").c_str(), "-r 44100 -c 1",
                 "synth 0.3 sine 440 vol 0.3"));
        Open(Sox((files.substr(folder_.size() + 1) + "/song.wav").c_str(), "-r 48000 -c 2",
                 "synth 0.3 sine 440 vol 0.3"));
        window_.answer = true;
        window_.OnCommand(7007, 0);
        // Named after the active file, whose sources the editor used.
        const std::string saved = work + c.saved;
        // Prints the format and the length on one line, such as "wav,0.300000". Errors go into the
        // same pipe, so a missing file shows up in the text.
        FILE* probe = popen(
            ("ffprobe -v error -show_entries format=format_name,duration -of csv=p=0 '" + saved + "' 2>&1")
                .c_str(),
            "r");
        ASSERT_NE(probe, nullptr);
        char line[128] = {};
        ASSERT_NE(fgets(line, sizeof line, probe), nullptr);
        pclose(probe);
        const std::string text = line;
        // The first four characters are the format with its comma, and what follows them is parsed
        // as the duration.
        EXPECT_EQ(text.substr(0, 4), "wav,") << text;
        EXPECT_NEAR(std::stod(text.substr(4)), 0.3, 0.01) << "the mix the script made, as long as its source";
        KRFileWindow* mix = window_.Documents().GetActiveFileWindow();
        ASSERT_NE(mix, nullptr);
        EXPECT_EQ(mix->Document()->path, saved);
    }
}

// A task that records its status lines and cancels once it has shown `cancelAt` of them.
class RecordingTask : public LNullTaskContext
{
public:
    // Other status texts are ignored, so they cannot shift the point at which the task cancels.
    void SetStatusText(const char* text, int line) override
    {
        if (line == 0 && std::strncmp(text, "Applying", 8) == 0)
            lines.emplace_back(text);
    }
    // With cancelAt at 0 the task runs to its end. Otherwise the cancel appears once the line has
    // been shown, so the last file listed is named but not changed.
    bool IsCancelled() override { return cancelAt > 0 && int(lines.size()) >= cancelAt; }
    std::vector<std::string> lines;
    int cancelAt = 0;
};

TEST_F(EditorEffectCommands, TheOtherFilesWalkSkipsTheDoneFileAndStopsAtACancel)
{
    std::vector<KRFileWindow*> w;
    for (const char* name : {"a.wav", "b.wav", "c.wav", "d.wav"})
        w.push_back(Open(Sox(name, "-r 44100 -c 1", "synth 0.5 sine 300 vol 0.2")));
    // The four files load with the same undo index, so one value serves for all.
    const uint32_t loaded = w[0]->Document()->UndoIndex();
    AmplifyOpenFilesJob job;
    job.frame = &window_;
    // The file that the command has already treated; the walk must leave it out.
    job.done = w[0];
    job.percent = 300;
    RecordingTask off;
    // In this test 2 is the answer when there is nothing to walk, and 1 below is a cancel.
    EXPECT_EQ(AmplifyOpenFiles(&off, job), 2) << "not asked for all open files";
    EXPECT_TRUE(off.lines.empty());

    window_.frameFacet.allFilesSelected = true;
    RecordingTask task;
    task.cancelAt = 3; // cancelled as the third file comes up
    EXPECT_EQ(AmplifyOpenFiles(&task, job), 1);
    EXPECT_EQ(task.lines,
              (std::vector<std::string>{"Applying to b.wav", "Applying to c.wav", "Applying to d.wav"}));
    // 300 percent takes 0.2 to 0.6. The first file is skipped as done and the fourth is cut off by
    // the cancel, so both keep 0.2.
    const double peaks[] = {0.2, 0.6, 0.6, 0.2};
    for (size_t i = 0; i < w.size(); ++i) {
        SCOPED_TRACE(i);
        KREditDocument* d = w[i]->Document();
        EXPECT_NEAR(PeakOf(d->sound), peaks[i], 0.003);
        // 0.5 lies between the two possible peaks, so it separates the changed files from the
        // untouched ones.
        EXPECT_EQ(d->UndoIndex(), peaks[i] > 0.5 ? loaded + 1 : loaded);
    }
    // Two files were changed, and the cancelled one is not counted.
    EXPECT_EQ(ReadSettingInt("UsageStats", "CmAmplify", 0), 2);
}

TEST_F(EditorEffectCommands, PitchChangeStartsAtOneHundredAndKeepsTheLength)
{
    KRFileWindow* w = Open(Sox("p.wav", "-r 44100 -c 1", "synth 1 sine 440 vol 0.5"));
    KREditDocument* d = w->Document();
    const LSoundTime length = d->sound.GetLength();
    const uint32_t undo = d->UndoIndex();
    window_.newFactor = 200.0; // an octave up
    window_.OnCommand(4017, 0);
    EXPECT_DOUBLE_EQ(window_.shownFactor, 100.0) << "no stored factor";
    EXPECT_EQ(window_.dialogs, std::vector<std::string>{"Pitch 1"});
    // Stored as a whole number of thousandths: 200.0 x 1000.
    EXPECT_EQ(Setting("StoredValues", "ConstPitch"), "200000");
    EXPECT_EQ(d->UndoIndex(), undo + 1);
    EXPECT_STREQ(d->Slot(d->UndoIndex()).actionName, "Pitch Change");
    // Within one percent, or 441 frames. Raising the pitch by playing faster would halve the
    // length instead.
    EXPECT_NEAR(double(d->sound.GetLength()), double(length), 0.01 * double(length));
    EXPECT_NEAR(Stat(Save(d->sound, "p_out.wav"), "Rough   frequency"), 880.0, 30.0);
    EXPECT_EQ(ReadSettingInt("UsageStats", "AdjustPtch", 0), 1);
    EXPECT_EQ(ReadSettingInt("ContextMenu", "RecentEffect0", 0), 4017);
    // The key was detected first, with the document lacking one.
    ASSERT_FALSE(window_.taskTitles.empty());
    EXPECT_EQ(window_.taskTitles.front(), "Detecting Key");

    window_.answer = false;
    // The same change in mode 0; it starts from the factor stored by the first command.
    window_.OnCommand(10012, 0);
    EXPECT_DOUBLE_EQ(window_.shownFactor, 200.0);
    EXPECT_EQ(window_.dialogs.back(), "Pitch 0");
    EXPECT_EQ(d->UndoIndex(), undo + 1);
}

// The main window's own dereverberation: the spectral reverb reducer over the
// copy, in place, at its length; the tails of sox's reverb come down.
TEST_F(EditorEffectCommands, DereverbAudioRunsTheReverbReducerInPlace)
{
    // 0.05 s of noise and 0.45 s of silence, played four times in all. The reverb fills the gaps
    // with tails, which gives the reducer something to take away.
    KRFileWindow* w = Open(Sox("room.wav", "-r 44100 -c 1",
                               "synth 0.05 whitenoise vol 0.5 pad 0 0.45 repeat 3 reverb 90 50 100"));
    LCutListAudio sound = w->Document()->sound;
    const LCutListAudio before = sound;
    const double rms = Stat(Save(before, "room_in.wav"), "RMS     amplitude");
    LNullTaskContext task;
    // The class name bypasses the scripted override of the same name, so the real engine runs. -2
    // dB is a gain of about 0.794.
    ASSERT_EQ(window_.LiveEffectEngines::DereverbAudio(&task, std::pow(10.0f, -2.0f / 20.0f), &sound), 0);
    EXPECT_FALSE(sound == before);
    EXPECT_EQ(sound.GetLength(), before.GetLength());
    EXPECT_EQ(sound.GetRate(), 44100);
    // At least ten percent less energy by RMS, measured through the same 16-bit path before and
    // after.
    EXPECT_LT(Stat(Save(sound, "room_out.wav"), "RMS     amplitude"), rms * 0.9);
    // A cancelled run leaves the copy as it was.
    LCutListAudio again = before;
    CancelledTask cancelled;
    // 1 is the status of a cancelled run, and the sound passed in must not be half processed.
    EXPECT_EQ(window_.LiveEffectEngines::DereverbAudio(&cancelled, 0.5f, &again), 1);
    EXPECT_TRUE(again == before);
}

TEST_F(EditorEffectCommands, OneClickCleanUpsAreOneUndoStepEachAndAFailedOneLeavesTheFile)
{
    // The enhancer's voice cleaner is a neural job; it stands in here as one
    // that hands the audio back, or fails.
    int cleanerStatus = 0;
    EnhancerServices services;
    // The status is captured by reference, so each case can change the outcome without installing
    // the services again.
    services.cleanNoisyVoice = [&cleanerStatus](LTaskContext*, CleanVoiceRequest* request) {
        if (cleanerStatus == 0)
            *request->output = *request->input;
        return cleanerStatus;
    };
    services.voiceCleanerInstalled = [] { return true; };
    SetEnhancerServices(services);
    EXPECT_TRUE(window_.effectMenuFacet.IsAudioEnhancerAvailable());
    struct Case
    {
        int command;
        int cleaner;
        const char* action; // null: nothing recorded
        int recent;
        const char* usage;
    } cases[] = {
        {4063, 0, "Reduce Reverb", 0, nullptr},
        {4447, 0, "Remove noise", 0, nullptr},
        {4610, 0, "Audio Enhancer", 4610, "AudEnhance"},
        {4610, 2, nullptr, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        KRFileWindow* w = Open(Sox(("c" + std::to_string(c.command) + ".wav").c_str(), "-r 44100 -c 1",
                                   "synth 2 sine 440 vol 0.3"));
        KREditDocument* d = w->Document();
        const LCutListAudio before = d->sound;
        const uint32_t undo = d->UndoIndex();
        // Both records are reset for each case, so a count or recent effect from an earlier
        // command cannot pass for this one.
        Put("UsageStats", "AudEnhance", "0");
        Put("ContextMenu", "RecentEffect0", "0");
        cleanerStatus = c.cleaner;
        window_.OnCommand(c.command, 0);
        if (!c.action) {
            EXPECT_EQ(d->UndoIndex(), undo);
            EXPECT_TRUE(d->sound == before);
            EXPECT_EQ(Setting("UsageStats", "AudEnhance"), "0");
            EXPECT_EQ(Setting("ContextMenu", "RecentEffect0"), "0");
            continue;
        }
        EXPECT_EQ(d->UndoIndex(), undo + 1);
        EXPECT_STREQ(d->Slot(d->UndoIndex()).actionName, c.action);
        // This holds for 4610 too, whose cleaner hands its input back, so the difference has to
        // come from the command's other steps.
        EXPECT_FALSE(d->sound == before) << "the audio was processed";
        EXPECT_EQ(d->selectionStart, 0) << "the whole file was selected";
        EXPECT_EQ(d->selectionEnd, d->sound.GetLength());
        EXPECT_EQ(ReadSettingInt("ContextMenu", "RecentEffect0", 0), c.recent);
        if (c.usage) {
            EXPECT_EQ(Setting("UsageStats", c.usage), "1");
        }
    }
    // The installed cleaner refers to a local variable of this test, so it is replaced before that
    // variable is gone.
    SetEnhancerServices(EnhancerServices());
    EXPECT_FALSE(window_.effectMenuFacet.IsAudioEnhancerAvailable()) << "no cleaner and no online separation";
}

// The services the program installs, without the voice-cleaning model in
// the components folder and without a separation host: the Audio Enhancer
// is not offered, and the command says why before any job starts.
TEST_F(EditorEffectCommands, WithoutItsModelTheAudioEnhancerSaysWhyAndRunsNothing)
{
    int jobs = 0;
    // Counts the jobs and would report a failure; the count must stay at 0, since the command has
    // to stop before it starts one.
    SetNeuralJobRunner([&jobs](LTaskContext*, NeuralJobRequest*) {
        ++jobs;
        return 2;
    });
    InstallEnhancerServices();
    WriteSettingString(kSettingsCurrentUser, "Settings", "SeparationHost", "");
    EXPECT_FALSE(window_.effectMenuFacet.IsAudioEnhancerAvailable());
    KRFileWindow* w = Open(Sox("enhance.wav", "-r 44100 -c 1", "synth 1 sine 440 vol 0.3"));
    KREditDocument* d = w->Document();
    const LCutListAudio before = d->sound;
    const uint32_t undo = d->UndoIndex();
    alerts_.clear();
    window_.OnCommand(4610, 0);
    // Exactly one box, with the title and the reason joined by the bar.
    EXPECT_EQ(alerts_, std::vector<std::string>{std::string("Audio Enhancer|") + kVoiceCleanerMissingText});
    EXPECT_EQ(progressBehindAlerts_, std::vector<std::string>{}) << "no progress window under the box";
    EXPECT_EQ(jobs, 0);
    EXPECT_EQ(d->UndoIndex(), undo);
    EXPECT_TRUE(d->sound == before);
    // The runner refers to the local counter, so it is removed before the test returns.
    SetNeuralJobRunner(nullptr);
    SetEnhancerServices(EnhancerServices());
}

TEST(SurroundNames, ChannelAndMixNames)
{
    struct Case
    {
        const char* path;
        uint32_t channel;
        const char* channelName;
        const char* mixName;
    };
    // The number or suffix goes before the last dot of the file name. A dot in a folder does not
    // count, so /a/b.c/take becomes take0, and a leading dot starts no extension, so .hidden
    // becomes .hidden3. With two dots the last one counts: channel 10 of rec.2.flac is
    // rec.210.flac.
    const Case cases[] = {
        {"/a/song.wav", 1, "song1.wav", "song_surround.wav"},
        {"/a/b.c/take", 0, "take0", "take_surround"},
        {"/a/.hidden", 3, ".hidden3", ".hidden_surround"},
        {"rec.2.flac", 10, "rec.210.flac", "rec.2_surround.flac"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SurroundChannelName(c.path, c.channel), c.channelName);
        EXPECT_EQ(SurroundMixFileName(c.path), c.mixName);
    }
}

TEST(SurroundNames, TheMixIsNamedAfterTheActiveFileWhenTheEditorUsedIt)
{
    // a.wav mono, b.wav stereo and active: sources a, b0, b1.
    SurroundSourcePlan plan;
    plan.sources.resize(3);
    plan.sources[0].path = "/x/a.wav";
    plan.sources[1].path = plan.sources[2].path = "/x/b.wav";
    // The range includes both ends, so sources 1 and 2 belong to the active file. In the first
    // case source 2 is used, and that one channel is enough for b.wav to give the name although
    // a.wav comes first.
    plan.activeFirst = 1;
    plan.activeLast = 2;
    struct Case
    {
        std::vector<bool> used;
        const char* base;
    } cases[] = {
        {{true, false, true}, "/x/b.wav"},  // the active file wins over list order
        {{true, false, false}, "/x/a.wav"}, // not used: the first used source
        {{false, false, false}, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SurroundBaseName(plan, c.used), c.base);
}

} // namespace

// The tool and AI commands of the main window over sox-made files in real
// caches and the real settings file: the neural tools with a scripted job
// (results 0, 1, 2, 2 with a failed download, no connection), the analyzer
// switches around them, the vocal preview range, text to speech, the tone
// generator, stock-library clips and the AI Tools menus.
//
// ToolCommandsDialog hands the tool commands stand-ins for their dialogs:
// each one is answered by the test.

#include "app/mainwindow/main_dialog.h"
#include "app/mainwindow/dispatch/menu_variants.h"
#include "audio/analysis/analyzer_thread.h"
#include "audio/analysis/level_analyzers.h"
#include "app/mainwindow/commands/shown_tool_dialogs.h"
#include "app/mainwindow/commands/tool_commands.h"

#include "audio/analysis/analyzer_registry.h"
#include "audio/storage/audinfo.h"
#include "audio/storage/cache_ids.h"
#include "audio/storage/cache_streams.h"
#include "audio/stream/tone_source.h"
#include "core/files/app_folders.h"
#include "core/settings/settings_store.h"
#include "editor/commands/dialogs/small_param_dialogs.h"
#include "editor/filewindow/file_window.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/alert.h"
#include "platform/ui/headless/inject.h"
#include "tests/app/mainwindow/dispatch/open_file_prompt_stand_in.h"
#include "tests/app/shell/shell_sandbox_helper.h"
#include "tests/editor/files/raw_dialog_test_helper.h"
#include "toolkit/controls/number_input.h"
#include "toolkit/controls/value_controls.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/frames/document_host.h"
#include "toolkit/window/frames/mdi_window.h"
#include "tools/analysis/tfft_window.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

// The position in this list is the contract between PutAnalyzers, AnalyzerValues and the value
// lists written out in the tests. Value 0 belongs to EnableTypeAnalyzer and value 8 to
// EnableKeyAnalyzer, so a key added or moved here changes what those nine-entry lists mean.
const char* const kAnalyzerKeys[] = {"EnableTypeAnalyzer",
                                     "EnableTrimAnalyzer",
                                     "EnableMiddleSilenceAnalyzer",
                                     "EnableBeatAnalyzer",
                                     "EnableInvertedLRChannelAnalyzer",
                                     "EnableDereverbAnalyzer",
                                     "EnableGainLevelAnalyzer",
                                     "EnableDCOffsetAnalyzer",
                                     "EnableKeyAnalyzer"};

std::string Setting(const char* section, const char* key)
{
    char text[kSettingTextSize];
    // The default is a text no test stores, so a key that was never written can be told from one
    // that holds a value. Tests compare with it to prove that a dismissed dialog stored nothing.
    ReadSettingString(kSettingsCurrentUser, section, key, "<absent>", text);
    return text;
}

std::vector<std::string> AnalyzerValues()
{
    std::vector<std::string> values;
    for (const char* key : kAnalyzerKeys)
        values.push_back(Setting("Analyzers", key));
    return values;
}

// The main window under test, with each collaborator that would open a dialog or run another
// part's command replaced by a nested class. Commands still enter through the real OnCommand. The
// nested classes read their answers from the public fields further down at the moment they are
// called, and write what they were handed into others, so a test sets fields, sends a command and
// then reads the records.
class ToolCommandsDialog : public MainDialog, public KREditorSpeechSynthesis
{
public:
    // The window is its own synthesizer, which is how a speech command ends up in
    // SynthesizeSpeechToFile below.
    KREditorSpeechSynthesis& EditorSpeechSynthesis() override { return *this; }
    ToolCommandsDialog()
    {
        // The body runs after all members are built, so the addresses handed to the facets point
        // at finished objects, although those members are declared at the end of the class.
        dispatchFacet.SetOpenFilePrompt(&prompt);
        toolCommandsFacet.SetDialogs(&dialogs);
        toolCommandsFacet.SetSpeechCommands(&speech);
        toolCommandsFacet.SetEffectToolCommands(&effectTools);
        cmdlineFacet.SetDialogs(&batch);
        refreshFacet.SetAnswers(&answers);
    }
    ~ToolCommandsDialog() override
    {
        // The facets come from the base class and outlive the members declared here. Taking the
        // pointers back in the destructor body, before the members go, keeps the base class's own
        // teardown from calling into destroyed objects.
        refreshFacet.SetAnswers(nullptr);
        cmdlineFacet.SetDialogs(nullptr);
        toolCommandsFacet.SetEffectToolCommands(nullptr);
        toolCommandsFacet.SetSpeechCommands(nullptr);
        toolCommandsFacet.SetDialogs(nullptr);
        dispatchFacet.SetOpenFilePrompt(nullptr);
    }
    // The tool commands' dialogs, answered from the fields below.
    class ToolDialogs : public ShownToolDialogs
    {
    public:
        // This runs from a member initialiser while the window is still being constructed. Only
        // parts of the base class are passed on, and those exist by then; the owner's own fields
        // must not be read here.
        explicit ToolDialogs(ToolCommandsDialog& owner)
            : ShownToolDialogs(owner, owner, owner.Documents(), owner.toolCommandsFacet), owner_(owner)
        {
        }
        bool RunVocalToolDialog(VocalToolDialogRequest* request) override
        {
            // The request is copied before the answer goes into it, so the record shows what the
            // command asked for. The length is noted only for a preview that is there, hence one
            // entry in previewLengths also proves that a preview was handed over.
            owner_.vocalDialogs.push_back(*request);
            if (LSoundSource& p = owner_.vocalDialogs.back().preview; !p.IsEmpty())
                owner_.previewLengths.push_back(p->GetLength());
            // The method is filled in even when the dialog is then reported as dismissed, so a
            // command has to go by the return value.
            request->method = owner_.vocalMethod;
            return owner_.vocalAnswer;
        }
        bool RunToneGeneratorDialog(KRFileWindow*, ToneGeneratorRequest* request) override
        {
            // The rate is recorded because it is what the test is about. The tone is rate / 2
            // frames long, half a second at any rate: 22050 frames at 44100 Hz.
            owner_.toneRates.push_back(request->rate);
            request->tone = LSoundSource(new LSineTableSource(request->rate, request->rate / 2));
            return true;
        }
        int RunStockSoundDialog(int, std::string* clip) override
        {
            *clip = owner_.stockClip;
            // The clip's path is handed over whatever the result. In the tests 1 leads to the clip
            // being opened and 2 to a failed download being noted.
            return owner_.stockResult;
        }
        bool RunClickPopDialog(std::vector<std::string>* values) override
        {
            // With realClickDialog set, the shown dialog runs instead and clickValues stays as it
            // was, so a test uses one way or the other.
            if (owner_.realClickDialog)
                return ShownToolDialogs::RunClickPopDialog(values);
            // Copied before the answer changes anything, so the record holds the values the form
            // would open with. Entry 1 is the one the command later stores as ClickSensitivity,
            // which is why a confirmed answer of "80" is found under that key.
            owner_.clickValues = *values;
            if (owner_.clickAnswer)
                (*values)[1] = "80";
            return owner_.clickAnswer;
        }

    private:
        ToolCommandsDialog& owner_;
    };
    // The batch converter the command line's hand-overs open: noted.
    class BatchConverter : public ShownCmdlineDialogs
    {
    public:
        explicit BatchConverter(ToolCommandsDialog& owner)
            : ShownCmdlineDialogs(owner, owner, owner.cmdlineFacet, owner.pasteCommandsFacet,
                                  owner.quickActionCommandsFacet, owner.recordFacet),
              owner_(owner)
        {
        }
        // The mode is part of the note because it is all that tells two commands apart: 7003
        // arrives as "Batch 0" and 11012 as "Batch 1".
        void OpenBatchConverter(int mode) override { owner_.calls.push_back("Batch " + std::to_string(mode)); }

    private:
        ToolCommandsDialog& owner_;
    };
    // The speech side's commands: the Text to Speech dialog answered from
    // the fields below, the whole commands noted in order.
    class SpeechCommands : public MainDialogSpeechCommands
    {
    public:
        explicit SpeechCommands(ToolCommandsDialog& owner) : owner_(owner) {}
        bool RunTextToSpeechDialog(std::string* text) override
        {
            // The text the dialog would open with is noted before the answer is looked at, so a
            // cancelled dialog still counts as shown. When cancelled, the caller's text is left
            // alone.
            owner_.shownTexts.push_back(*text);
            if (!owner_.ttsAnswer)
                return false;
            *text = owner_.ttsText;
            return true;
        }
        void OpenTranscriptEditor() override { owner_.calls.push_back("Transcript"); }
        void RemoveFillerWordsCommand() override { owner_.calls.push_back("Fillers"); }
        void ShowSpeechNavigator() override { owner_.calls.push_back("Navigator"); }
        void CloseSpeechNavigator() override { owner_.calls.push_back("CloseNavigator"); }
        void ToggleSpeechAnalysis(bool shown) override
        {
            // The bool becomes an int in to_string, so the note ends in "1" or "0", not in "true"
            // or "false".
            owner_.calls.push_back("SpeechAnalysis " + std::to_string(shown));
        }
        // Not scripted: the window's own speech facet answers, so code that asks for the navigator
        // sees the real state while the commands around it are only noted.
        KRSpeechToTextDlg* SpeechNavigator() override { return owner_.speechFacet.SpeechNavigator(); }
        void RemoveRepeatedPhrasesCommand() override { owner_.calls.push_back("Repeats"); }
        void RemoveLongSilencesCommand(int n) override { owner_.calls.push_back("Silences " + std::to_string(n)); }

    private:
        ToolCommandsDialog& owner_;
    };
    // Notes text and path first, then lets sox write one second of a 300 Hz tone to the path. The
    // file is at 22050 Hz on purpose of the checks: its 22050 frames must turn into 48000 in a 48
    // kHz document. A sox that fails gives a non-zero status and so false, like a failed
    // synthesis.
    bool SynthesizeSpeechToFile(const char* text, const char* path) override
    {
        spokenTexts.push_back(text);
        speechPaths.push_back(path);
        return system(("sox -n -r 22050 -c 1 -b 16 '" + std::string(path) + "' synth 1 sine 300 2>/dev/null")
                          .c_str()) == 0;
    }

    // The whole commands other parts own: the calls in order.
    void ShowFrequencyAnalysis(bool b) override { calls.push_back("FFT " + std::to_string(b)); }
    void ShowLiveFft(bool b) override { calls.push_back("LiveFFT " + std::to_string(b)); }
    // One log for several collaborators, so that the order between them can be compared too.
    // effectTools keeps a reference to it; being declared first, the vector is destroyed after
    // effectTools.
    std::vector<std::string> calls;
    // The effect side's whole commands, noted in the same order.
    struct EffectTools : MainDialogEffectToolCommands
    {
        explicit EffectTools(std::vector<std::string>& calls) : calls_(calls) {}
        void SurroundSoundCommand(bool b) override { calls_.push_back("Surround " + std::to_string(b)); }
        void AudioEnhancerCommand() override { calls_.push_back("Enhancer"); }
        std::vector<std::string>& calls_;
    } effectTools{calls};
    bool speechShown = true;
    std::vector<std::string> clickValues;
    bool clickAnswer = false;
    bool realClickDialog = false;
    std::vector<int> prompts;
    // The prompt only notes which command asked for a file and opens none, so the command goes on
    // as if nobody had chosen a file.
    OpenFilePromptStandIn prompt{[this](int command) { prompts.push_back(command); }};
    std::vector<VocalToolDialogRequest> vocalDialogs;
    std::vector<LSoundTime> previewLengths;
    // The answers start out as "confirmed" for the vocal and speech dialogs but as "dismissed" for
    // the click form, so a click test has to ask for confirmation itself.
    bool vocalAnswer = true;
    int32_t vocalMethod = 0;
    std::vector<std::string> shownTexts, spokenTexts, speechPaths;
    bool ttsAnswer = true;
    std::string ttsText = "hello there";
    std::vector<int32_t> toneRates;
    std::string stockClip;
    int stockResult = 0;
    ToolDialogs dialogs{*this};
    SpeechCommands speech{*this};
    BatchConverter batch{*this};
    // The speech strip answered from speechShown; the start screen is the window's.
    struct Answers : MainDialogRefreshAnswers
    {
        // Only the speech strip's state is scripted, and it is read on each call. The other
        // answers go back to the window's own refresh facet, so they follow the files that are
        // really open.
        explicit Answers(ToolCommandsDialog& w) : w(w) {}
        bool HasStartScreenWindow() override { return w.refreshFacet.HasStartScreenWindow(); }
        bool IsSpeechAnalysisShown() override { return w.speechShown; }
        bool SpeechPhrasesSuggestVoice(KRFileWindow* f) override { return w.refreshFacet.SpeechPhrasesSuggestVoice(f); }
        ToolCommandsDialog& w;
    } answers{*this};
};

// What the scripted job saw and answers.
struct ScriptedJob
{
    // The runner set up by the fixture reads these fields when a job starts, not when it is
    // installed, so a test may change them between two commands. Assigning {} clears the records
    // along with the answers.
    int answer = kNeuralJobDone;
    bool downloadFailed = false;
    std::vector<NeuralJobKind> kinds;
    std::vector<std::vector<std::string>> analyzersDuringJob;
};

// Runs the window without a screen, inside the sandbox's folder. Two callbacks tie the process to
// this object, the alert presenter and the neural job runner; both capture the fixture, so SetUp
// installs them and TearDown has to take them out again.
class ToolCommands : public ShellSandbox
{
protected:
    void SetUp() override
    {
        ShellSandbox::SetUp();
        // A fixed headless screen, in place before the window is created further down, so its 900
        // by 700 always find the same room.
        platform::headless::SetScreens({1920, 1080}, 1.0);
        platform::SetAlertPresenter([this](platform::Alert& alert) {
            // Both texts are joined with a bar so that one comparison covers them. Responding at
            // once with the first button keeps a command from waiting for a click that nobody
            // makes.
            alerts_.push_back(alert.messageText + "|" + alert.informativeText);
            alert.Respond(platform::kAlertFirstButton);
        });
        // The folder is made before it is named as the cache, and it lies inside the sandbox, so
        // clips of one test do not mix with the user's.
        const std::string cache = folder_ + "/cache/sounds";
        ASSERT_EQ(system(("mkdir -p '" + cache + "'").c_str()), 0);
        SetCacheFolder(cache.c_str());
        SetNeuralJobRunner([this](LTaskContext*, NeuralJobRequest* request) {
            job_.kinds.push_back(request->kind);
            // The switches are read from inside the job, the only moment at which they can be seen
            // turned off; after the command they are back.
            job_.analyzersDuringJob.push_back(AnalyzerValues());
            // The job always works on its copy, whatever it answers.
            if (request->stem == NeuralStem::kSplit)
                request->other = *request->audio;
            // Halving the gain makes any kept result differ from the document, and an unchanged
            // document after a failure shows that the job was not given the document's own audio.
            // For a split, the other part was copied just before, so it stays at full level while
            // this one is halved.
            request->audio->ScaleGain(0.5f);
            request->downloadFailed = job_.downloadFailed;
            return job_.answer;
        });
        ASSERT_TRUE(LWindow::CreateTopLevelWindow(&window_, 900, 700, platform::kStyleTitled, false, nullptr));
        LWindow::Show(&window_, true);
    }
    void TearDown() override
    {
        // The runner goes first, so nothing that is still queued can start a job. Then the window
        // is destroyed and the loop is stepped without blocking until it reports nothing more to
        // do, while the window object and the presenter still exist.
        SetNeuralJobRunner(nullptr);
        window_.DestroyWindow();
        while (platform::RunLoop::Step(false)) {
        }
        SetCacheFolder("");
        platform::SetAlertPresenter(nullptr);
        ShellSandbox::TearDown();
    }
    // Undithered, so equal stretches of a tone carry equal energy.
    std::string Sox(const char* name, const std::string& args, int rate = 44100)
    {
        // The path is put in single quotes for the shell, while args is left bare so that the
        // shell splits it into sox's words. Failures are reported with EXPECT because ASSERT
        // cannot be used in a function that returns a value; the path comes back either way.
        const std::string path = folder_ + "/" + name;
        EXPECT_EQ(system(("sox -D -n -r " + std::to_string(rate) + " -c 1 -b 16 '" + path + "' " + args +
                          " 2>/dev/null")
                             .c_str()),
                  0)
            << "sox is missing";
        return path;
    }
    // Opens through the files facet and takes whatever window is active afterwards as the new one.
    // A failure is reported but does not stop the test, so callers that depend on the window being
    // usable assert it themselves.
    KRFileWindow* Open(const std::string& path)
    {
        EXPECT_TRUE(window_.filesFacet.OpenFile(path.c_str()));
        KRFileWindow* w = window_.Documents().GetActiveFileWindow();
        EXPECT_TRUE(IsUsableFileWindow(w));
        return w;
    }
    // Positions are frames of the document. The checks read the selection back with min and max,
    // so they hold whichever of its two ends is the larger.
    static void Select(KRFileWindow* w, LSoundTime s, LSoundTime e)
    {
        SelectionRange r;
        r.start = s;
        r.end = e;
        w->SetSelection(r, kSourceOther);
    }
    // Windows are kept in groups, so the sum of the group sizes is counted and not the number of
    // groups.
    int OpenWindowCount()
    {
        int n = 0;
        for (const auto& group : window_.filesFacet.OpenFileWindows())
            n += int(group.size());
        return n;
    }
    // Pairs values with kAnalyzerKeys by index, so the list must not be longer than the keys. A
    // shorter one would leave the remaining switches as they were.
    static void PutAnalyzers(const std::vector<std::string>& values)
    {
        for (size_t i = 0; i < values.size(); ++i)
            WriteSettingString(kSettingsCurrentUser, "Analyzers", kAnalyzerKeys[i], values[i].c_str());
    }

    // Of these three members window_ is destroyed last, when the job record and the alert list are
    // already gone. That works because TearDown has removed the callbacks that write to them.
    ToolCommandsDialog window_;
    ScriptedJob job_;
    std::vector<std::string> alerts_;
};

// Alerts are compared whole in the presenter's "message|informative" form, so these constants pin
// the wording letter for letter. This one is expected only where a failed job also reports a
// failed download.
constexpr const char* kInstallText =
    "Install-on-Demand|The install-on-demand component could not be download or "
    "installed. Please check your internet connection.";
// A missing connection has two headings over the same body text: the online drum tools 7042 and
// 7043 use this one, 7050 the next.
constexpr const char* kRequiredText =
    "Internet Connection Required|Can't connect to server. Please try again later.";
constexpr const char* kNoNetworkText =
    "No Internet Connection|Can't connect to server. Please try again later.";

TEST_F(ToolCommands, NeuralToolsKeepOneUndoStepOnlyOnSuccessAndTellWhyTheyFailed)
{
    // Each row pairs a job's answer with everything the user could notice. undoName null stands
    // for the whole "nothing happened" branch: same sound, same selection, no undo step, no recent
    // effect. The two successful splits also open one window for the other part.
    const struct
    {
        int32_t id;
        int answer;
        bool downloadFailed;
        const char* undoName; // null: no step kept
        const char* alert;    // null: none
        int newWindows;
    } cases[] = {
        {7034, kNeuralJobDone, false, "Split Voice and Audio", nullptr, 1},
        {7038, kNeuralJobDone, false, "Split Drums and Audio", nullptr, 1},
        {7030, kNeuralJobDone, false, "Removing Noise from Vocals", nullptr, 0},
        {7041, kNeuralJobDone, false, "Reduce Drums", nullptr, 0},
        {7040, kNeuralJobCancelled, false, nullptr, nullptr, 0},
        {7041, kNeuralJobFailed, true, nullptr, kInstallText, 0},
        {7038, kNeuralJobFailed, false, nullptr, nullptr, 0},
        {7042, kNeuralJobNoConnection, false, nullptr, kRequiredText, 0},
        {7043, kNeuralJobNoConnection, false, nullptr, kRequiredText, 0},
        {7050, kNeuralJobNoConnection, false, nullptr, kNoNetworkText, 0},
        {7055, kNeuralJobFailed, true, nullptr, nullptr, 0}, // online: no model to download
    };
    // Ones and zeros are mixed so that a tool that simply switched everything back on afterwards
    // would fail. With all ones such a mistake would not show.
    const std::vector<std::string> analyzers = {"1", "0", "1", "1", "0", "1", "1", "0", "1"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        KRFileWindow* w = Open(Sox((std::to_string(c.id) + ".wav").c_str(), "synth 2 sine 440 vol 0.5"));
        KREditDocument* d = w->Document();
        Select(w, 4410, 44100);
        PutAnalyzers(analyzers);
        // Sound, undo index and window count are read anew for each row, after the file is open.
        // Windows of earlier rows stay open, and 7038 and 7041 come twice, so no fixed starting
        // values can be assumed.
        const LCutListAudio before = d->sound;
        const uint32_t undo = d->UndoIndex();
        const int windows = OpenWindowCount();
        alerts_.clear();
        // Clears the records as well, so the size of 1 asserted below counts only this row's job.
        job_ = {};
        job_.answer = c.answer;
        job_.downloadFailed = c.downloadFailed;
        // Reset for each row, since a successful one stores its id here. Without this the
        // cancelled 7040 would still find 7041 from the row before and fail its expectation of 0.
        WriteSettingString(kSettingsCurrentUser, "ContextMenu", "RecentEffect0", "0");

        window_.OnCommand(c.id, 0);

        // Exactly one job ran, and the assertion also protects the [0] on the next check.
        ASSERT_EQ(job_.analyzersDuringJob.size(), 1u);
        // Every analyzer that was on is off while the job runs ...
        EXPECT_EQ(job_.analyzersDuringJob[0], std::vector<std::string>(analyzers.size(), "0"));
        // ... and the switches are as they were on every path.
        EXPECT_EQ(AnalyzerValues(), analyzers);
        EXPECT_EQ(OpenWindowCount(), windows + c.newWindows);
        if (c.undoName) {
            EXPECT_EQ(d->UndoIndex(), undo + 1);
            EXPECT_STREQ(d->Slot(d->UndoIndex()).actionName, c.undoName);
            EXPECT_FALSE(d->sound == before);
            // The job keeps its audio's length, so the result must fill the selection's 39690
            // frames exactly and leave the total as it was.
            EXPECT_EQ(d->sound.GetLength(), before.GetLength());
            EXPECT_EQ(ReadSettingInt("ContextMenu", "RecentEffect0", 0), c.id);
        } else {
            EXPECT_EQ(d->UndoIndex(), undo);
            EXPECT_TRUE(d->sound == before);
            EXPECT_EQ(std::min(d->selectionStart, d->selectionEnd), 4410);
            EXPECT_EQ(std::max(d->selectionStart, d->selectionEnd), 44100);
            EXPECT_EQ(ReadSettingInt("ContextMenu", "RecentEffect0", 0), 0);
        }
        EXPECT_EQ(alerts_, c.alert ? std::vector<std::string>{c.alert} : std::vector<std::string>{});
    }
    // A file was open for every command, so the prompt for one must not have come up.
    EXPECT_TRUE(window_.prompts.empty());
}

TEST_F(ToolCommands, ACancelledJobUnderRunningAnalyzersLeavesTheDocumentAndTheSwitches)
{
    LAnalyzerManager manager;
    // Asserted to be above zero, since with no analyzer started the test would say nothing about
    // running ones.
    ASSERT_GT(StartAnalyzers(&manager), 0);
    KRFileWindow* w = Open(Sox("r.wav", "synth 3 sine 440 vol 0.5"));
    KREditDocument* d = w->Document();
    Select(w, 44100, 88200);
    const std::vector<std::string> analyzers = {"1", "1", "0", "1", "1", "0", "1", "1", "1"};
    PutAnalyzers(analyzers);
    const LCutListAudio before = d->sound;
    const uint32_t undo = d->UndoIndex();
    job_.answer = kNeuralJobCancelled;
    // The three commands share one window. As a cancelled job leaves everything alone, each starts
    // from the same state, and anything left behind by one would show in the next.
    for (int32_t id : {7034, 7050, 7042}) {
        SCOPED_TRACE(id);
        window_.OnCommand(id, 0);
        EXPECT_TRUE(d->sound == before);
        EXPECT_EQ(d->UndoIndex(), undo);
        EXPECT_EQ(std::min(d->selectionStart, d->selectionEnd), 44100);
        EXPECT_EQ(std::max(d->selectionStart, d->selectionEnd), 88200);
        EXPECT_EQ(AnalyzerValues(), analyzers);
    }
    // Each command got as far as its job. Without this, a command that returned early would pass
    // all the checks in the loop.
    EXPECT_EQ(job_.kinds.size(), 3u);
    manager.StopAll();
}

TEST_F(ToolCommands, ASucceededNeuralToolUndoesToTheDocumentBeforeIt)
{
    KRFileWindow* w = Open(Sox("u.wav", "synth 1 sine 440 vol 0.5"));
    KREditDocument* d = w->Document();
    const LCutListAudio before = d->sound;
    window_.OnCommand(7030, 0);
    // Asserted, because going back to an unchanged document would prove nothing about undo.
    ASSERT_FALSE(d->sound == before);
    window_.RestoreUndoState(w, kUndoNewest);
    EXPECT_TRUE(d->sound == before);
}

TEST_F(ToolCommands, AnOnlineResultInAnotherFormatComesBackAtTheDocumentsRateAndALocalOneFails)
{
    // The job hands back its copy at 22.05 kHz in stereo.
    SetNeuralJobRunner([this](LTaskContext* task, NeuralJobRequest* request) {
        // Replaces the fixture's runner for this test. It records only the kind, and a failed
        // conversion is reported as a failed job, so it cannot be mistaken for a result in another
        // format.
        job_.kinds.push_back(request->kind);
        return ConvertAudioFormat(task, {request->audio, 22050, 2}) == 0 ? kNeuralJobDone : kNeuralJobFailed;
    });
    const struct
    {
        int32_t id;
        bool kept;
    } cases[] = {{7050, true}, {7042, true}, {7030, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        KRFileWindow* w = Open(Sox((std::to_string(c.id) + "f.wav").c_str(), "synth 2 sine 440 vol 0.5"));
        KREditDocument* d = w->Document();
        // 44100 selected frames leave the job as 22050 frames at 22.05 kHz and have to return as
        // about 44100. Each conversion rounds, which is why the lengths below are compared within
        // two frames.
        Select(w, 22050, 66150);
        const LCutListAudio before = d->sound;
        const uint32_t undo = d->UndoIndex();
        alerts_.clear();
        window_.OnCommand(c.id, 0);
        EXPECT_EQ(d->sound.GetRate(), 44100);
        EXPECT_EQ(d->sound.GetChannels(), 1);
        // Holds for the local tool too: its result is dropped without an alert, and only the
        // missing undo step shows it.
        EXPECT_TRUE(alerts_.empty());
        if (c.kept) {
            EXPECT_EQ(d->UndoIndex(), undo + 1);
            EXPECT_FALSE(d->sound == before);
            // 44100 frames there and back again.
            EXPECT_NEAR(double(d->sound.GetLength()), 88200.0, 2.0);
            EXPECT_NEAR(double(std::max(d->selectionStart, d->selectionEnd)), 66150.0, 2.0);
        } else {
            // A local job must answer in the document's own format.
            EXPECT_EQ(d->UndoIndex(), undo);
            EXPECT_TRUE(d->sound == before);
        }
    }
    // All three jobs ran, so 7030 was turned down because of what came back and not before it
    // started.
    EXPECT_EQ(job_.kinds.size(), 3u);
}

// No file is opened in this test. The prompt notes the command and opens nothing, so every command
// is left without a document, whether it asked for one or not.
TEST_F(ToolCommands, OnlyTheOnlineDrumToolsSkipTheOpenFilePrompt)
{
    const struct
    {
        int32_t id;
        bool prompted;
    } cases[] = {{7042, false}, {7043, false}, {7040, true}, {7034, true}, {7050, true}, {7020, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        window_.prompts.clear();
        window_.OnCommand(c.id, 0);
        EXPECT_EQ(window_.prompts, c.prompted ? std::vector<int>{c.id} : std::vector<int>{});
    }
    // With no file to work on nothing ran and nothing was said.
    EXPECT_TRUE(job_.kinds.empty());
    EXPECT_TRUE(alerts_.empty());
}

TEST_F(ToolCommands, VocalDialogsPreviewTheWholeShortSelectionOrTheLoudestFifteenSeconds)
{
    // At 8 kHz: 30 s quiet, 12 s loud at 440 Hz (above the voice band), 16 s
    // quiet, 1 s of a loud 150 Hz voice-band tone, 1 s quiet. The preview
    // centres on the voice band's loudest sample (58-59 s), moved back inside
    // the sound; the louder tone above the band does not count.
    const std::string a = Sox("a.wav", "synth 30 sine 200 vol 0.01", 8000);
    const std::string b = Sox("b.wav", "synth 12 sine 440 vol 0.8", 8000);
    const std::string c = Sox("c.wav", "synth 16 sine 200 vol 0.01", 8000);
    const std::string v = Sox("v.wav", "synth 1 sine 150 vol 0.9", 8000);
    const std::string e = Sox("e.wav", "synth 1 sine 200 vol 0.01", 8000);
    // Sox joins its inputs in the order given, so the parts begin at 0, 30, 42, 58 and 59 seconds
    // and the whole is 60 seconds, 480000 frames.
    const std::string joined = folder_ + "/joined.wav";
    ASSERT_EQ(system(("sox -D '" + a + "' '" + b + "' '" + c + "' '" + v + "' '" + e + "' '" + joined + "'").c_str()),
              0);
    KRFileWindow* w = Open(joined);
    // The table below counts in 8000 frames a second, so a file opened at another rate would make
    // every number in it wrong.
    ASSERT_EQ(w->Document()->sound.GetRate(), 8000);
    // The dialog is dismissed each time. The request is recorded all the same, and the document
    // stays untouched, so the cases can share one window.
    window_.vocalAnswer = false;

    const struct
    {
        int32_t id;
        LSoundTime start, end;
        // Preview positions count from the start of the selection. For the whole file, 15 seconds
        // centred near 58.5 would run from 51 to 66; moved back inside 60 they start at 45. For
        // the selection from 16 to 60 seconds, 44 long, the same rule gives 44 - 15 = 29.
        LSoundTime previewStart, previewLength;
    } cases[] = {
        {7020, 0, 60 * 8000, 45 * 8000, 15 * 8000},         // 60 s: the last 15 s around the voice
        {7029, 0, 60 * 8000, 45 * 8000, 15 * 8000},         // Amplify Vocals alike
        {7032, 35 * 8000, 45 * 8000, 0, 10 * 8000},         // 10 s: all of it
        {7020, 20 * 8000, 35 * 8000, 0, 15 * 8000},         // exactly 15 s: all of it
        {7027, 16 * 8000, 60 * 8000, 29 * 8000, 15 * 8000}, // relative to the selection
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        Select(w, c.start, c.end);
        window_.vocalDialogs.clear();
        window_.previewLengths.clear();
        window_.OnCommand(c.id, 0);
        ASSERT_EQ(window_.vocalDialogs.size(), 1u);
        const VocalToolDialogRequest& r = window_.vocalDialogs[0];
        EXPECT_EQ(r.selection.GetLength(), c.end - c.start);
        EXPECT_EQ(r.previewStart, c.previewStart);
        EXPECT_EQ(r.previewEnd - r.previewStart, c.previewLength);
        // The preview sound itself must be as long as the range stated in the request, not just
        // the numbers.
        ASSERT_EQ(window_.previewLengths.size(), 1u);
        EXPECT_EQ(window_.previewLengths[0], c.previewLength);
    }
    // A dismissed dialog runs no job and leaves the analyzers as they were.
    EXPECT_TRUE(job_.kinds.empty());
}

// One command, two kinds of job: the method the dialog hands back decides which. Both rows use the
// same window, and the second works on the result the first one left.
TEST_F(ToolCommands, IsolateVocalsRunsOnlineWhenItsDialogChoseTheOnlineMethod)
{
    KRFileWindow* w = Open(Sox("v.wav", "synth 1 sine 440 vol 0.5"));
    Select(w, 0, 22050);
    const struct
    {
        int32_t method;
        NeuralJobKind kind;
    } cases[] = {{0, NeuralJobKind::kSeparateVocals}, {kIsolateVocalsOnlineMethod, NeuralJobKind::kOnline}};
    for (const auto& c : cases) {
        window_.vocalMethod = c.method;
        job_.kinds.clear();
        window_.OnCommand(7020, 0);
        EXPECT_EQ(job_.kinds, std::vector<NeuralJobKind>{c.kind});
    }
}

TEST_F(ToolCommands, WithoutTheSeparationSubsystemEveryJobFailsWithoutClaimingADownload)
{
    // Without a runner, RunNeuralJob has to answer by itself. It is first called directly on an
    // empty sound, then through a command.
    SetNeuralJobRunner(nullptr);
    LCutListAudio audio;
    NeuralJobRequest request;
    request.audio = &audio;
    EXPECT_EQ(RunNeuralJob(nullptr, &request), kNeuralJobFailed);
    // This flag is what separates a plain failure from a missing component: with it set, the same
    // command 7041 raises the install alert in the table test. Here it stays false, so no alert is
    // expected below.
    EXPECT_FALSE(request.downloadFailed);

    KRFileWindow* w = Open(Sox("n.wav", "synth 1 sine 440 vol 0.5"));
    const uint32_t undo = w->Document()->UndoIndex();
    // One switch is on beforehand, so the last check can tell whether the failing path restored
    // it.
    WriteSettingString(kSettingsCurrentUser, "Analyzers", "EnableKeyAnalyzer", "1");
    window_.OnCommand(7041, 0);
    EXPECT_EQ(w->Document()->UndoIndex(), undo);
    EXPECT_TRUE(alerts_.empty());
    EXPECT_EQ(Setting("Analyzers", "EnableKeyAnalyzer"), "1");
}

TEST_F(ToolCommands, TextToSpeechInsertsAtTheCursorAtTheDocumentsRateAndCleansUp)
{
    // No file open: a new one takes the speech.
    window_.ttsText = "first words";
    // The stored text must reach the dialog, and the text confirmed there must take its place, so
    // the two differ.
    WriteSettingString(kSettingsCurrentUser, "Settings", "TextToConvert", "stored text");
    // A precondition: the "1" found under this key at the end has to come from the speech inserted
    // in this test.
    ASSERT_EQ(Setting("Analyzers", "VoiceTypeFound"), "<absent>");
    window_.OnCommand(7004, 0);
    KRFileWindow* made = window_.Documents().GetActiveFileWindow();
    ASSERT_TRUE(IsUsableFileWindow(made));
    const int32_t madeRate = made->Document()->sound.GetRate();
    // One second of speech is as many frames as the file's rate, whatever rate a new file gets.
    // Two frames are allowed for the conversion's rounding.
    EXPECT_NEAR(double(made->Document()->sound.GetLength()), double(madeRate), 2.0);
    EXPECT_EQ(window_.shownTexts, std::vector<std::string>{"stored text"});
    EXPECT_EQ(window_.spokenTexts, std::vector<std::string>{"first words"});
    EXPECT_EQ(Setting("Settings", "TextToConvert"), "first words");
    EXPECT_STREQ(made->Document()->Slot(made->Document()->UndoIndex()).actionName, "Text To Speech");
    EXPECT_EQ(ReadSettingInt("UsageStats", "Txt2Speech", 0), 1);

    // An open 48 kHz file: the 22.05 kHz speech goes in at the cursor as one
    // second of 48 kHz audio; a bookmark after the cursor moves with it.
    const std::string path = folder_ + "/o.wav";
    ASSERT_EQ(system(("sox -n -r 48000 -c 1 -b 16 '" + path + "' synth 2 sine 440 2>/dev/null").c_str()), 0);
    KRFileWindow* w = Open(path);
    KREditDocument* d = w->Document();
    w->SetCursorPosition(24000, kSourceOther);
    // One bookmark on each side of the cursor at 24000: only the one behind it may move.
    d->AddBookmark("after", 72000);
    d->AddBookmark("before", 12000);
    // A narrow view is set first, so that the zoom out to the whole file can be seen.
    w->SetVisibleRange(20000, 30000, kSourceOther, false);
    window_.OnCommand(7036, 0);
    // Zoomed out to the whole, longer file.
    EXPECT_EQ(d->viewStart, 0);
    EXPECT_EQ(d->viewEnd, d->sound.GetLength());
    EXPECT_NEAR(double(d->sound.GetLength()), 96000.0 + 48000.0, 2.0);
    // Taken from the real length, which may be a frame or two off 48000, so that the selection and
    // bookmark checks that use it can be exact.
    const LSoundTime inserted = d->sound.GetLength() - 96000;
    EXPECT_EQ(std::min(d->selectionStart, d->selectionEnd), 24000);
    EXPECT_EQ(std::max(d->selectionStart, d->selectionEnd), 24000 + inserted);
    auto at = [d](const char* name) {
        for (const BookmarkNode& b : d->bookmarks)
            if (b.name == name)
                return b.position;
        // No bookmark can be at -1, so one that got lost fails the comparison instead of passing
        // as position 0.
        return int64_t(-1);
    };
    EXPECT_EQ(at("after"), 72000 + inserted);
    EXPECT_EQ(at("before"), 12000);
    EXPECT_EQ(ReadSettingInt("UsageStats", "Txt2Speech", 0), 2);
    // The speech's clips are voice; the file's own are left as they were.
    EXPECT_EQ(Setting("Analyzers", "VoiceTypeFound"), "1");
    LSoundTime position = 0;
    int voiceClips = 0;
    // Walks the clips in order and adds up their lengths to know where each begins. A clip counts
    // as speech only if it lies wholly between 24000 and 24000 + inserted, so the file's own audio
    // before and after the cursor must not be marked as voice.
    for (const LCutListSegment& segment : d->sound.GetSegments()) {
        const bool speech = position >= 24000 && position + segment.length <= 24000 + inserted;
        SCOPED_TRACE(position);
        EXPECT_EQ(ReadAudioTypeClass(segment.id) == 1, speech);
        // The window's view has to agree with the stored class, so the new clips are also shown as
        // voice.
        EXPECT_EQ(w->mainView.GetSegmentClipType(segment.id) == 1, speech);
        voiceClips += speech;
        position += segment.length;
    }
    // Without this the loop would pass even if no clip lay in the inserted stretch.
    EXPECT_GE(voiceClips, 1);

    // The private folders and their files are gone.
    ASSERT_EQ(window_.speechPaths.size(), 2u);
    for (const std::string& file : window_.speechPaths) {
        struct stat st;
        EXPECT_NE(stat(file.c_str(), &st), 0) << file;
        // Cutting the path at its last slash gives the folder made for this one synthesis; it has
        // to be gone along with its file.
        EXPECT_NE(stat(file.substr(0, file.rfind('/')).c_str(), &st), 0) << file;
        // Picks the first character of that folder's name, the one after the second to last slash.
        // The cancelled case relies on this "0" to recognise a folder left behind.
        EXPECT_EQ(file.substr(file.rfind('/', file.rfind('/') - 1) + 1, 1), "0");
    }
}

TEST_F(ToolCommands, ACancelledTextToSpeechChangesNothingAndLeavesNoFolder)
{
    KRFileWindow* w = Open(Sox("t.wav", "synth 1 sine 440"));
    const LCutListAudio before = w->Document()->sound;
    const uint32_t undo = w->Document()->UndoIndex();
    window_.ttsAnswer = false;
    window_.OnCommand(7004, 0);
    EXPECT_TRUE(w->Document()->sound == before);
    EXPECT_EQ(w->Document()->UndoIndex(), undo);
    // A cancelled dialog must not store its text either; nothing was stored before, so the key is
    // still missing.
    EXPECT_EQ(Setting("Settings", "TextToConvert"), "<absent>");
    EXPECT_EQ(ReadSettingInt("UsageStats", "Txt2Speech", 0), 0);
    // Only the sounds' cache folder is left in the caches folder.
    std::string caches;
    ASSERT_TRUE(GetCachesFolder(caches));
    DIR* dir = opendir(caches.c_str());
    ASSERT_NE(dir, nullptr);
    // Folders made for speech have names that begin with "0", so any such entry is a leftover. The
    // entries "." and ".." pass this check by themselves.
    while (dirent* e = readdir(dir))
        EXPECT_NE(e->d_name[0], '0') << e->d_name;
    closedir(dir);
}

TEST_F(ToolCommands, TextToSpeechEndsWhenItsPrivateFolderCannotBeMade)
{
    KRFileWindow* w = Open(Sox("p.wav", "synth 1 sine 440"));
    const LCutListAudio before = w->Document()->sound;
    const uint32_t undo = w->Document()->UndoIndex();
    // A caches folder whose path leaves no room for the folder's name
    // (PATH_MAX): even root cannot make it.
    std::string deep = folder_ + "/deep";
    ASSERT_EQ(mkdir(deep.c_str(), 0700), 0);
    const std::string part(200, 'd');
    // Each round adds 201 characters, and "/klangor" is counted with its 8. The loop ends with the
    // path between 3871 and 4071 characters long, provided it began shorter, so the last part
    // still fits as a single folder name.
    while (deep.size() + 1 + part.size() + std::strlen("/klangor") < 4080) {
        deep += "/" + part;
        ASSERT_EQ(mkdir(deep.c_str(), 0700), 0);
    }
    // Fills up to exactly 4082 characters, 4090 once "/klangor" is added. The name of e's is
    // between 10 and 210 characters long, within the usual limit of 255 for one name, and what
    // remains below Linux's 4096 is too little for the speech folder's name.
    deep += "/" + std::string(4090 - deep.size() - std::strlen("/klangor") - 1, 'e');
    ASSERT_EQ(mkdir(deep.c_str(), 0700), 0);
    const char* saved = getenv("XDG_CACHE_HOME");
    // Copied before setenv, which may invalidate the pointer that getenv returned.
    const std::string savedCaches = saved ? saved : "";
    setenv("XDG_CACHE_HOME", deep.c_str(), 1);
    std::string caches;
    ASSERT_TRUE(GetCachesFolder(caches));
    // The length worked out above only holds if the caches folder is exactly this path, so that is
    // checked before the command relies on it.
    ASSERT_EQ(caches, deep + "/klangor");

    window_.OnCommand(7004, 0);

    // The private folder comes before the dialog, so a folder that cannot be made ends the command
    // without asking for a text.
    EXPECT_TRUE(window_.shownTexts.empty()) << "the dialog never came";
    EXPECT_TRUE(window_.speechPaths.empty());
    EXPECT_TRUE(w->Document()->sound == before);
    EXPECT_EQ(w->Document()->UndoIndex(), undo);
    EXPECT_EQ(ReadSettingInt("UsageStats", "Txt2Speech", 0), 0);
    setenv("XDG_CACHE_HOME", savedCaches.c_str(), 1);
}

TEST_F(ToolCommands, TheToneGeneratorWorksAtTheNewFilesRateNotTheStoredDefault)
{
    // A stored default that differs from the rate of the new file, so that a command which read
    // the setting would be caught.
    WriteSettingString(kSettingsCurrentUser, "Settings", "SampleRate", "8000");
    window_.OnCommand(7026, 0);
    KRFileWindow* w = window_.Documents().GetActiveFileWindow();
    ASSERT_TRUE(IsUsableFileWindow(w));
    const int32_t rate = w->Document()->sound.GetRate();
    ASSERT_EQ(window_.toneRates, std::vector<int32_t>{rate});
    // If new files were made at 8000 Hz, the rate check above could not tell the setting from the
    // file's own rate.
    EXPECT_NE(rate, 8000);
    // Half a second of tone at that rate.
    EXPECT_EQ(w->Document()->sound.GetLength(), rate / 2);
    EXPECT_STREQ(w->Document()->Slot(w->Document()->UndoIndex()).actionName, "Generating Tone");
}

TEST_F(ToolCommands, StockClipsMoveUnderASafeNameAndNeverReplaceAFile)
{
    const std::string stock = folder_ + "/support/Stock/Audio";
    const std::string target = folder_ + "/work";
    ASSERT_EQ(system(("mkdir -p '" + stock + "' '" + target + "'").c_str()), 0);
    auto write = [](const std::string& path, const char* text) { std::ofstream(path) << text; };
    auto read = [](const std::string& path) {
        std::ifstream in(path);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    // The name is already taken in the target folder, and its content is compared again at the
    // end, after all the moves.
    write(target + "/rain.wav", "kept");
    const struct
    {
        // In the second row the \x escape ends after 01, because the h that follows is no
        // hexadecimal digit. The name therefore holds two dots, one control character and then
        // "hidden.wav".
        const char* name;
        bool moved;
        const char* forbidden; // never the new name
    } cases[] = {
        {"rain.wav", true, "rain.wav"},      // taken: another name
        {"..\x01hidden.wav", true, nullptr}, // no leading dot, no control character
        {"thunder.wav", true, nullptr},
        {"...", false, nullptr}, // nothing left of the name
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string clip = stock + "/" + c.name;
        // Each clip contains its own name from the table, so reading the moved file shows that it
        // is this clip and not one that was there before.
        write(clip, c.name);
        std::string out;
        ASSERT_TRUE(IsStockCacheClip(clip.c_str()));
        EXPECT_EQ(MoveStockClipToFolder(clip.c_str(), target.c_str(), &out), c.moved);
        struct stat st;
        // A refused clip must stay where it was. A name made only of dots has nothing left once
        // they are removed, so there is nothing to move it to.
        if (!c.moved) {
            EXPECT_EQ(stat(clip.c_str(), &st), 0);
            continue;
        }
        EXPECT_NE(stat(clip.c_str(), &st), 0);
        // Asserted, since the next line cuts the folder off by its length and is only meaningful
        // if the path begins with it.
        ASSERT_EQ(out.substr(0, target.size() + 1), target + "/");
        const std::string name = out.substr(target.size() + 1);
        EXPECT_EQ(name.find('/'), std::string::npos);
        EXPECT_EQ(name.find('\x01'), std::string::npos);
        EXPECT_NE(name[0], '.');
        if (c.forbidden) {
            EXPECT_NE(name, c.forbidden);
        }
        EXPECT_EQ(read(out), c.name);
    }
    EXPECT_EQ(read(target + "/rain.wav"), "kept");
    EXPECT_FALSE(IsStockCacheClip((target + "/rain.wav").c_str()));
}

TEST_F(ToolCommands, TheStockLibraryCommandOpensTheMovedClipOrNotesAFailedDownload)
{
    const std::string stock = folder_ + "/support/Stock/Audio";
    ASSERT_EQ(system(("mkdir -p '" + stock + "'").c_str()), 0);
    const std::string clip = stock + "/bird.wav";
    ASSERT_EQ(system(("sox -n -r 44100 -c 1 -b 16 '" + clip + "' synth 1 sine 440 2>/dev/null").c_str()), 0);
    window_.stockClip = clip;
    window_.stockResult = 1;
    window_.OnCommand(7045, 0);
    KRFileWindow* w = window_.Documents().GetActiveFileWindow();
    ASSERT_TRUE(IsUsableFileWindow(w));
    std::string working = GetWorkingFolder();
    // The clip leaves the library's folder before it is opened, so the document's path is in the
    // working folder, under the name it had.
    EXPECT_EQ(std::string(w->Document()->Path()), std::string(working) + "/bird.wav");
    struct stat st;
    EXPECT_NE(stat(clip.c_str(), &st), 0);
    EXPECT_EQ(ReadSettingInt("UsageStats", "SndLibOpen", 0), 1);
    EXPECT_EQ(Setting("UsageStats", "LastFailed"), "<absent>");

    // stockClip still names the clip, which has been moved away by now. With result 2 the command
    // must not try to open it: only LastFailed is written and the count of opened clips stays at
    // 1.
    window_.stockResult = 2;
    window_.OnCommand(7006, 0);
    EXPECT_EQ(Setting("UsageStats", "LastFailed"), "SndLibOpen");
    EXPECT_EQ(ReadSettingInt("UsageStats", "SndLibOpen", 0), 1);
}

// Whole lists are compared, so a command that called something extra or in another order fails.
// 7016, for instance, has to close the navigator before it turns to speech analysis.
TEST_F(ToolCommands, CommandsSharingARowReachTheSameOperation)
{
    const struct
    {
        int32_t id;
        std::vector<std::string> calls;
    } cases[] = {
        {7001, {"FFT 1"}},
        {7003, {"Batch 0"}},
        {11012, {"Batch 1"}},
        {7007, {"Surround 1"}},
        {7028, {"Surround 1"}},
        {7011, {"Navigator"}},
        {7016, {"CloseNavigator", "SpeechAnalysis 1"}},
        {7021, {"LiveFFT 1"}},
        {7025, {"Transcript"}},
        {7037, {"Transcript"}},
        {7044, {"Enhancer"}},
        {4610, {"Enhancer"}},
        {4613, {"Enhancer"}},
        {7048, {"Fillers"}},
        {7051, {"Repeats"}},
        {7052, {"Silences 0"}},
    };
    for (const auto& c : cases) {
        window_.calls.clear();
        window_.OnCommand(c.id, 0);
        EXPECT_EQ(window_.calls, c.calls) << c.id;
    }
    window_.OnCommand(7056, 0);
    // Asserted because back() on an empty vector is undefined.
    ASSERT_FALSE(window_.frameFacet.toolbarCallouts.empty());
    EXPECT_EQ(window_.frameFacet.toolbarCallouts.back(),
              (std::pair<int, std::string>{7013, "Click here to enable Lossless MP3 Editing"}));
}

TEST_F(ToolCommands, ClickRepairIsOneUndoStepAndTheParametricFormStoresItsValuesOnlyWhenConfirmed)
{
    KRFileWindow* w = Open(Sox("k.wav", "synth 1 sine 440 vol 0.3"));
    KREditDocument* d = w->Document();
    const uint32_t undo = d->UndoIndex();
    const LCutListAudio before = d->sound;

    // Parametric, dismissed: nothing stored, no step.
    window_.OnCommand(7010, 0);
    // These are the values the form opens with when nothing is stored; 50 at index 1 is the
    // sensitivity that a confirmed form changes to 80.
    EXPECT_EQ(window_.clickValues, (std::vector<std::string>{"", "50", "8"}));
    EXPECT_EQ(d->UndoIndex(), undo);
    EXPECT_EQ(Setting("Settings", "ClickSensitivity"), "<absent>");

    const struct
    {
        int32_t id;
        const char* undoName;
        const char* usage;
    } cases[] = {{7009, "Auto Click/Pop Removal", "AClkPopRem"},
                 {7018, "Auto Click/Pop Removal", "AClkPopRem"},
                 {7019, "Auto Click/Pop Restoration", "AuClkRmPrm"}};
    window_.clickAnswer = true;
    // Raised once in each round before comparing, so the three commands are expected at undo + 1,
    // + 2 and + 3: one step each, on top of the last.
    uint32_t steps = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        window_.OnCommand(c.id, 0);
        EXPECT_EQ(d->UndoIndex(), undo + ++steps);
        EXPECT_STREQ(d->Slot(d->UndoIndex()).actionName, c.undoName);
        EXPECT_EQ(d->sound.GetLength(), before.GetLength());
        EXPECT_EQ(ReadSettingInt("ContextMenu", "RecentEffect0", 0), c.id);
    }
    // 7009 and 7018 share a counter, which makes 2. The parametric one stands at 1, so the
    // dismissed 7010 from the beginning was not counted.
    EXPECT_EQ(ReadSettingInt("UsageStats", "AClkPopRem", 0), 2);
    EXPECT_EQ(ReadSettingInt("UsageStats", "AuClkRmPrm", 0), 1);
    EXPECT_EQ(Setting("Settings", "ClickSensitivity"), "80");
}

TEST_F(ToolCommands, ParametricClickRepairRunsTheClickPopDialogAndUsesWhatItStored)
{
    KRFileWindow* w = Open(Sox("kd.wav", "synth 1 sine 440 vol 0.3"));
    KREditDocument* d = w->Document();
    const uint32_t undo = d->UndoIndex();
    window_.realClickDialog = true;
    WriteSettingString(kSettingsCurrentUser, "Settings", "ClickAuto", "0");
    // Cancel comes first, while nothing is stored yet, so "<absent>" really shows that its 30 and
    // 12 were thrown away. In the other order the values stored by OK would still be there.
    const struct
    {
        int32_t button;
        bool applied;
    } cases[] = {{kCmdCancel, false}, {kCmdOK, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        bool shown = false;
        // The answer is set up before the command, since the dialog opens and closes inside
        // OnCommand. The shown flag proves that it ran at all.
        rawdialogs::Respond<ClickPopDlg>([&](ClickPopDlg& dialog) {
            shown = true;
            LTrackBar::SetValue(dialog.view.get(), kClickSensitivityId, 30);
            LInputUpDown::SetValue(dialog.view.get(), kClickLengthId, 12);
            rawdialogs::Press(dialog, c.button);
        });
        window_.OnCommand(7010, 0);
        EXPECT_TRUE(shown);
        EXPECT_EQ(d->UndoIndex(), undo + (c.applied ? 1 : 0));
        EXPECT_EQ(Setting("Settings", "ClickSensitivity"), c.applied ? "30" : "<absent>");
        EXPECT_EQ(Setting("Settings", "MaxClickLength"), c.applied ? "12" : "<absent>");
    }
    EXPECT_STREQ(d->Slot(d->UndoIndex()).actionName, "Auto Click/Pop Restoration");
    EXPECT_EQ(ReadSettingInt("UsageStats", "AuClkRmPrm", 0), 1);
}

TEST_F(ToolCommands, AiToolsMenuRowsFollowTheVariantsAndTheOpenAudio)
{
    auto ids = [](const std::vector<EffectMenuItem>& items) {
        std::vector<int32_t> out;
        for (const EffectMenuItem& i : items)
            out.push_back(i.id);
        return out;
    };
    const struct
    {
        // Each flag changes the list in one place: zrod adds 7042 after 7040, gypk adds 7043 after
        // 7041, and online puts 7055 where 7035 was. The other rows keep their order.
        bool zrod, gypk, online;
        std::vector<int32_t> ids;
    } cases[] = {
        {false, false, false, {4610, 7038, 7040, 7041, 7031, 7032, 7033, 7034, 7035, 7036, 7037}},
        {true, false, false, {4610, 7038, 7040, 7042, 7041, 7031, 7032, 7033, 7034, 7035, 7036, 7037}},
        {false, true, true, {4610, 7038, 7040, 7041, 7043, 7031, 7032, 7033, 7034, 7055, 7036, 7037}},
    };
    for (const auto& c : cases) {
        // The rows have to be the same with and without audio; only whether they can be chosen
        // changes.
        for (bool audio : {false, true}) {
            AiToolsMenuFlags flags;
            flags.hasAudio = audio;
            flags.enhancerAvailable = true;
            flags.onlineIsolateDrums = c.zrod;
            flags.onlineRemoveDrums = c.gypk;
            flags.vocalCleanupOnline = c.online;
            const std::vector<EffectMenuItem> items = AiToolsMenuItems(flags);
            EXPECT_EQ(ids(items), c.ids);
            for (const EffectMenuItem& i : items)
                EXPECT_EQ(i.enabled, audio) << i.id;
        }
    }
    // enhancerAvailable is left at its default, so row 0, which is 4610, is disabled although
    // there is audio, while row 1 follows hasAudio alone.
    AiToolsMenuFlags noEnhancer;
    noEnhancer.hasAudio = true;
    EXPECT_FALSE(AiToolsMenuItems(noEnhancer)[0].enabled);
    EXPECT_TRUE(AiToolsMenuItems(noEnhancer)[1].enabled);
    EXPECT_EQ(ids(DrumToolsMenuItems(true)), (std::vector<int32_t>{7038, 7040, 7041}));
}

TEST_F(ToolCommands, TheAiToolsCommandShowsTheRowsOfTheStoredVariants)
{
    // Every flag stated: an absent one is drawn at random. "Hkvs": "Hkvg" off.
    WriteSettingString(kSettingsCurrentUser, "Software", "SVar", "ZRodGYPwHkvs");
    ResetMenuVariantCaches(); // the menu bar's answers are kept per process
    window_.OnCommand(4077, 0);
    std::vector<int32_t> ids;
    // lastEffectMenu holds the rows the command last showed, so they can be read without a menu on
    // screen.
    for (const EffectMenuItem& i : window_.effectMenuFacet.lastEffectMenu) {
        ids.push_back(i.id);
        EXPECT_FALSE(i.enabled) << i.id << ": no audio open";
    }
    EXPECT_EQ(ids,
              (std::vector<int32_t>{4610, 7038, 7040, 7042, 7041, 7031, 7032, 7033, 7034, 7035, 7036, 7037}));
    Open(Sox("m.wav", "synth 1 sine 440"));
    window_.OnCommand(7039, 0);
    // 7039 shows the drum tools only. Their three rows replace the twelve from before, which also
    // shows that the second command did reach the menu.
    ASSERT_EQ(window_.effectMenuFacet.lastEffectMenu.size(), 3u);
    for (const EffectMenuItem& i : window_.effectMenuFacet.lastEffectMenu)
        EXPECT_TRUE(i.enabled) << i.id;
}

// After a tool, a quiet file is normalised as its widget would offer it.
TEST_F(ToolCommands, AutoNormalizeFollowsTheDetectionSettingsAndThePeak)
{
    const struct
    {
        const char* what;
        const char* volume;  // sox "vol"
        const char* enabled; // "AutoNormalize"/"bEnabled"; null: absent
        // Read against the file's peak in percent: 0.3 is above a threshold of 20 and is left
        // alone, 0.5 is under 60 and is raised. With no threshold stored, a peak of 30 is raised
        // and one of 95 is not.
        int percent;         // "iDetectPercent"; 0: absent
        bool dismissed;
        bool normalized;
    } cases[] = {
        {"quiet", "0.3", nullptr, 0, false, true},
        {"detection off", "0.3", "0", 0, false, false},
        {"loud", "0.95", nullptr, 0, false, false},
        {"below a lower threshold", "0.3", "1", 20, false, false},
        {"under a higher threshold", "0.5", "1", 60, false, true},
        {"widget closed", "0.3", nullptr, 0, true, false},
    };
    int n = 0;
    for (const auto& c : cases) {
        // Both keys go before each case, since a row only writes what it names. Otherwise the "0"
        // from "detection off" would still be there for the rows with no value of their own.
        RemoveSettingValue(kSettingsCurrentUser, "AutoNormalize", "bEnabled");
        RemoveSettingValue(kSettingsCurrentUser, "AutoNormalize", "iDetectPercent");
        if (c.enabled)
            WriteSettingString(kSettingsCurrentUser, "AutoNormalize", "bEnabled", c.enabled);
        if (c.percent)
            WriteSettingInt("AutoNormalize", "iDetectPercent", c.percent);
        const std::string name = "n" + std::to_string(n++) + ".wav";
        KRFileWindow* w = Open(Sox(name.c_str(), std::string("synth 1 sine 440 vol ") + c.volume));
        ASSERT_TRUE(IsUsableFileWindow(w)) << c.what;
        // The gain analysis finds the peak; the tool's edit syncs the window.
        LAnalyzerManager manager;
        LGainLevelAnalyzer analyzer(&manager);
        // The fresh file's first clip is analysed directly, so the peak is known without waiting
        // for a background analyzer. The sync that follows brings it to the window.
        analyzer.Analyze(w->Document()->sound.GetSegments().front().id);
        w->SyncWithDocument();
        // Set after the sync and before the call, so it holds at the moment AutoNormalizeIfFlagged
        // looks.
        w->normaliseWidgetDismissed = c.dismissed;
        // The result is read from this same flag, so it has to start at zero.
        ASSERT_EQ(w->Document()->modified, 0) << c.what;
        window_.toolCommandsFacet.AutoNormalizeIfFlagged();
        EXPECT_EQ(w->Document()->modified != 0, c.normalized) << c.what << ", peak " << w->mainView.filePeak;
    }
}

// "Hkvg" stored: the menu bar's "AI Vocal Cleanup" takes 7035's place here too.
TEST_F(ToolCommands, TheAiToolsCommandOffersTheVocalCleanupOfTheMenuBarsVariant)
{
    WriteSettingString(kSettingsCurrentUser, "Software", "SVar", "ZRopGYPwHkvg");
    ResetMenuVariantCaches();
    window_.OnCommand(4077, 0);
    // Forgets the answers again, so that tests run later in the same process do not get this
    // variant from the cache.
    ResetMenuVariantCaches();
    std::vector<int32_t> ids;
    for (const EffectMenuItem& i : window_.effectMenuFacet.lastEffectMenu)
        ids.push_back(i.id);
    EXPECT_EQ(ids, (std::vector<int32_t>{4610, 7038, 7040, 7041, 7031, 7032, 7033, 7034, 7055, 7036, 7037}));
}

TEST_F(ToolCommands, TemporalAnalysisOpensAPaneOverTheSelection)
{
    KRFileWindow* w = Open(Sox("f.wav", "synth 2 sine 440"));
    Select(w, 0, 0);
    // Panes float here, so the frame keeps the width it was made with.
    LDocumentHost* host = GetDocumentHost(&window_);
    ASSERT_NE(host, nullptr);
    host->mode = 1;
    window_.OnCommand(7005, 0);
    ASSERT_NE(window_.eventsFacet.temporalFftWindow, nullptr);
    // The empty selection became the whole file.
    EXPECT_EQ(std::max(w->Document()->selectionStart, w->Document()->selectionEnd), 88200);
    int width = 0, height = 0;
    auto* pane = static_cast<LMDIWindow*>(window_.eventsFacet.temporalFftWindow.get());
    ASSERT_NE(pane->frame, nullptr);
    pane->frame->GetSize(&width, &height);
    // Checked against the constant and the plain number: the first shows that the command uses the
    // constant, the second that its value has not changed.
    EXPECT_EQ(width, kTemporalAnalysisWidth);
    EXPECT_EQ(width, 670);
    EXPECT_EQ(ReadSettingInt("UsageStats", "TFFTAnlyz", 0), 1);
}

// The pane analyses the selection in the file's own time; its clicks move
// the cursor (48 on to 51) and 52 selects the region again after the
// selection moved.
TEST_F(ToolCommands, TemporalPaneClicksMoveTheCursorAndReselectRestoresTheRegion)
{
    KRFileWindow* w = Open(Sox("f.wav", "synth 3 sine 440"));
    Select(w, 44100, 88200);
    GetDocumentHost(&window_)->mode = 1;
    window_.OnCommand(7005, 0);
    auto* pane = dynamic_cast<LKRTFFTDlg*>(window_.eventsFacet.temporalFftWindow.get());
    ASSERT_NE(pane, nullptr);
    // The region starts at 44100 and not at 0: the pane counts in the file's frames, so a click in
    // it can be used as a cursor position without adding the selection's start.
    EXPECT_EQ(pane->panel.regionStart, 44100);
    EXPECT_EQ(pane->panel.regionLength, 44100);
    EXPECT_EQ(pane->panel.visibleStart, 44100);
    EXPECT_EQ(pane->panel.visibleLength, 44100);

    // The main window's start-up binds it to its messages; this one was only made.
    RegisterWindowEventHandler(&window_, &window_);
    pane->OnMessage(kTfftPanelPosition, 0, 66150);
    // The cursor has not moved when OnMessage returns, because the click travels to the main
    // window as a posted event. The loop is stepped without blocking until no post is left.
    while (platform::RunLoop::PendingPosts() > 0)
        platform::RunLoop::Step(false);
    EXPECT_EQ(w->Document()->cursor, 66150);

    // Moves the selection away first, so that getting 44100 to 88200 back can only come from the
    // region the pane remembers.
    Select(w, 0, 1000);
    window_.OnEvent(kTfftReselect, 0, 0);
    EXPECT_EQ(std::min(w->Document()->selectionStart, w->Document()->selectionEnd), 44100);
    EXPECT_EQ(std::max(w->Document()->selectionStart, w->Document()->selectionEnd), 88200);
    EXPECT_EQ(ReadSettingInt("UsageStats", "EvTFFTSel", 0), 1);
}

} // namespace

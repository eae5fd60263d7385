// Transcript edits over a sox-made file opened by the headless main window:
// removing words removes their audio and keeps straddling words where they
// were; moving words moves their audio (checked sample by sample against a
// ramp) and re-times the words; Undo and Redo step through the saved states;
// the split happens at the transcript's cursor.

#include "app/mainwindow/main_dialog.h"

#include "app/mainwindow/speech/speech_cleanup.h"
#include "app/mainwindow/speech/shown_speech_dialogs.h"
#include "app/mainwindow/speech/speech_to_text_dlg.h"
#include "audio/analysis/analyzer_registry.h"
#include "audio/analysis/speech_engines.h"
#include "core/settings/feature_flags.h"
#include "editor/filewindow/speech_overlay.h"
#include "run_loop_wait.h"
#include "audio/storage/cache_ids.h"
#include "audio/storage/cache_streams.h"
#include "core/settings/settings_store.h"
#include "editor/commands/clipboard/audio_clipboard.h"
#include "editor/filewindow/file_window.h"
#include "neural/speech/scripted_recognizer.h"
#include "neural/speech/system_speech_recognizer.h"
#include "neural/transcript/transcript_job.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/alert.h"
#include "platform/ui/headless/inject.h"
#include "tests/app/mainwindow/editor_transport_over.h"
#include "tests/app/shell/shell_sandbox_helper.h"
#include "toolkit/window/base/command_routing.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace {

using Words = std::vector<std::tuple<int64_t, int64_t, std::string>>;

class ScriptedTranscript : public KRTranscriptDlg
{
public:
    bool SelectionTimes(int64_t* start, int64_t* end) override
    {
        *start = selStart;
        *end = selEnd;
        return selEnd > selStart;
    }
    int64_t CursorTime() override { return cursor; }
    int64_t DropTime() override { return drop; }
    void RefreshView() override { ++refreshes; }
    KRFileWindow* FileWindow() override { return window; }

    int64_t selStart = 0, selEnd = 0, cursor = 0, drop = 0;
    int refreshes = 0;
    KRFileWindow* window = nullptr;
};

class TranscriptDialog : public MainDialog
{
public:
    TranscriptDialog() { speechFacet.SetDialogs(&dialogs_); }
    bool StopTransport(bool) override { return !recording; }
    // The stop an edit or a command asks of the editor frame reaches the one above.
    StopThroughWindow stopOver{*this};
    KREditorTransport& EditorTransport() override { return stopOver; }

    struct Prompt
    {
        std::string label, title;
        double minimum, maximum, value;
    };
    bool recording = false;
    std::vector<Prompt> prompts;
    std::optional<double> promptAnswer;

private:
    // The number dialog answers as the user would; its own tests drive it.
    class SpeechDialogs : public ShownSpeechDialogs
    {
    public:
        explicit SpeechDialogs(TranscriptDialog& owner) : ShownSpeechDialogs(owner), owner_(owner) {}
        bool RunNumberPrompt(const char* label, const char* title, double minimum, double maximum,
                             double* value) override
        {
            owner_.prompts.push_back({label, title, minimum, maximum, *value});
            if (!owner_.promptAnswer)
                return false;
            *value = *owner_.promptAnswer;
            return true;
        }

    private:
        TranscriptDialog& owner_;
    };
    SpeechDialogs dialogs_{*this};
};

Words WordsOf(const KRTranscriptDocument& d)
{
    Words out;
    for (const auto& w : d.Words())
        out.emplace_back(w.start, w.end, w.text);
    return out;
}

class MainDialogTranscript : public ShellSandbox
{
protected:
    void SetUp() override
    {
        ShellSandbox::SetUp();
        platform::headless::SetScreens({1920, 1080}, 1.0);
        platform::SetAlertPresenter([](platform::Alert& alert) { alert.Respond(platform::kAlertFirstButton); });
        const std::string cache = folder_ + "/cache/sounds";
        ASSERT_EQ(system(("mkdir -p '" + cache + "'").c_str()), 0);
        SetCacheFolder(cache.c_str());
        saved_ = GetAudioClipboardRing();
        ASSERT_TRUE(LWindow::CreateTopLevelWindow(&window_, 900, 700, platform::kStyleTitled, false, nullptr));
        LWindow::Show(&window_, true);
    }
    void TearDown() override
    {
        window_.toolEventsFacet.transcriptDialog.reset();
        window_.DestroyWindow();
        while (platform::RunLoop::Step(false)) {
        }
        GetAudioClipboardRing() = saved_;
        SetCacheFolder("");
        platform::SetAlertPresenter(nullptr);
        ShellSandbox::TearDown();
    }
    // 10 s at 1000 Hz mono: a rising ramp, so each frame's value tells where
    // it came from (sample n holds about n / 10000 of full scale).
    KRFileWindow* OpenRamp(const std::string& name = "ramp.wav")
    {
        const std::string path = folder_ + "/" + name;
        const std::string command =
            "sox -n -r 1000 -c 1 -b 16 '" + path + "' synth 10 sawtooth 0.05 2>/dev/null";
        EXPECT_EQ(system(command.c_str()), 0) << "sox is missing";
        EXPECT_TRUE(window_.filesFacet.OpenFile(path.c_str()));
        KRFileWindow* w = window_.Documents().GetActiveFileWindow();
        EXPECT_TRUE(IsUsableFileWindow(w));
        return w;
    }
    ScriptedTranscript* Attach(KRFileWindow* w, const Words& words)
    {
        auto t = std::make_unique<ScriptedTranscript>();
        t->window = w;
        t->document = std::make_unique<KRTranscriptDocument>();
        for (const auto& [s, e, text] : words)
            t->document->AppendWord(s, e, text.c_str());
        t->pendingOperation = 7;
        ScriptedTranscript* raw = t.get();
        window_.toolEventsFacet.transcriptDialog = std::move(t);
        return raw;
    }
    // The frames of the old sound that the new one holds, in order, with
    // [silent.first, silent.second) of the result silenced.
    static std::vector<float> Expected(const std::vector<float>& before,
                                       const std::vector<std::pair<LSoundTime, LSoundTime>>& kept,
                                       std::pair<LSoundTime, LSoundTime> silent)
    {
        std::vector<float> want;
        for (const auto& [from, to] : kept)
            want.insert(want.end(), before.begin() + from, before.begin() + to);
        std::fill(want.begin() + silent.first, want.begin() + silent.second, 0.0f);
        return want;
    }
    static std::vector<float> Samples(const LCutListAudio& sound)
    {
        std::vector<float> out(size_t(sound.GetLength()));
        LSoundSource source;
        CreateCutListSource(source, sound);
        source->Read(out.data(), LSoundTime(out.size()));
        return out;
    }

    TranscriptDialog window_;
    LAudioClipboardRing saved_;
};

TEST_F(MainDialogTranscript, RemovingWordsRemovesTheirAudioAndKeepsStraddlingWords)
{
    KRFileWindow* w = OpenRamp();
    ASSERT_NE(w, nullptr);
    KREditDocument& d = *w->Document();
    const std::vector<float> before = Samples(d.sound);
    // Selection 2000-4000 ms: "in" lies inside, "left" and "right" straddle
    // its edges, "later" follows it.
    ScriptedTranscript* t = Attach(w, {{500, 1000, "first"},
                                       {1800, 2300, "left"},
                                       {2000, 2500, "in"},
                                       {2600, 4000, "in2"},
                                       {3900, 4200, "right"},
                                       {5000, 5500, "later"}});
    t->selStart = 2000;
    t->selEnd = 4000;
    const int undo = d.UndoIndex();
    window_.OnEvent(350, 0, 0);
    EXPECT_EQ(d.sound.GetLength(), 8000);
    EXPECT_NE(d.UndoIndex(), undo);
    EXPECT_STREQ(d.Slot(d.UndoIndex()).actionName, "Delete");
    const std::vector<float> after = Samples(d.sound);
    ASSERT_EQ(after.size(), 8000u);
    EXPECT_EQ(after[1999], before[1999]);
    EXPECT_EQ(after[2000], before[4000]) << "the audio after the selection moved up";
    EXPECT_EQ(after[7999], before[9999]);
    EXPECT_EQ(
        WordsOf(*t->document),
        (Words{{500, 1000, "first"}, {1800, 2300, "left"}, {3900, 4200, "right"}, {3000, 3500, "later"}}));
    EXPECT_EQ(t->refreshes, 1);
    EXPECT_EQ(t->pendingOperation, 0);

    // Nothing selected in the transcript: no audio goes, the wait still ends.
    t->selStart = t->selEnd = 0;
    t->pendingOperation = 3;
    window_.OnEvent(350, 0, 0);
    EXPECT_EQ(d.sound.GetLength(), 8000);
    EXPECT_EQ(t->pendingOperation, 0);
}

TEST_F(MainDialogTranscript, MovingWordsMovesTheirAudioAndRetimesTheWords)
{
    struct Case
    {
        const char* what;
        int64_t drop;
        LSoundTime insertedAt; // where the moved audio lands
        Words words;
    } cases[] = {
        // The selection 2000-3000 ms dropped at 6000 ms: the audio goes in at
        // 6000 - 1000 frames; words between move back by l, the moved ones by d - e.
        {"after",
         6000,
         5000,
         {{500, 900, "a"},
          {1200, 1500, "x"},
          {3000, 3500, "c"},
          {4000, 4500, "d"},
          {5000, 5800, "b"},
          {7000, 7500, "e"}}},
        // Dropped at 1000 ms: moved ones by d - s, those between by +l.
        {"before",
         1000,
         1000,
         {{500, 900, "a"},
          {1000, 1800, "b"},
          {2200, 2500, "x"},
          {4000, 4500, "c"},
          {5000, 5500, "d"},
          {7000, 7500, "e"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KRFileWindow* w = OpenRamp();
        ASSERT_NE(w, nullptr);
        KREditDocument& d = *w->Document();
        const std::vector<float> before = Samples(d.sound);
        ScriptedTranscript* t = Attach(w, {{500, 900, "a"},
                                           {1200, 1500, "x"},
                                           {2000, 2800, "b"},
                                           {4000, 4500, "c"},
                                           {5000, 5500, "d"},
                                           {7000, 7500, "e"}});
        t->selStart = 2000;
        t->selEnd = 3000;
        t->drop = c.drop;
        const int undo = d.UndoIndex();
        window_.OnEvent(352, 0, 0);
        ASSERT_EQ(d.sound.GetLength(), 10000);
        EXPECT_NE(d.UndoIndex(), undo);
        EXPECT_STREQ(d.Slot(d.UndoIndex()).actionName, "Move");
        EXPECT_EQ(d.selectionStart, c.insertedAt);
        EXPECT_EQ(d.selectionEnd, c.insertedAt + 1000);
        const std::vector<float> after = Samples(d.sound);
        for (LSoundTime i = 0; i < 1000; ++i)
            ASSERT_EQ(after[size_t(c.insertedAt + i)], before[size_t(2000 + i)]) << i;
        Words got = WordsOf(*t->document);
        // Equal start times come in no defined order: compare as sorted.
        std::sort(got.begin(), got.end());
        Words want = c.words;
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want);
        for (size_t i = 1; i < got.size(); ++i)
            EXPECT_LE(std::get<0>(WordsOf(*t->document)[i - 1]), std::get<0>(WordsOf(*t->document)[i]));
        EXPECT_EQ(t->pendingOperation, 0);
        EXPECT_EQ(ReadSettingInt("UsageStats", "CmPaste", 0), c.drop == 6000 ? 1 : 2);
    }
}

TEST_F(MainDialogTranscript, AMoveStopsWhenTheTransportWillNotStop)
{
    KRFileWindow* w = OpenRamp();
    ASSERT_NE(w, nullptr);
    KREditDocument& d = *w->Document();
    const std::vector<float> before = Samples(d.sound);
    ScriptedTranscript* t = Attach(w, {{2000, 2800, "b"}});
    t->selStart = 2000;
    t->selEnd = 3000;
    t->drop = 6000;
    window_.recording = true;
    const int undo = d.UndoIndex();
    window_.OnEvent(352, 0, 0);
    EXPECT_EQ(d.UndoIndex(), undo);
    EXPECT_EQ(Samples(d.sound), before);
    EXPECT_EQ(WordsOf(*t->document), (Words{{2000, 2800, "b"}}));
    EXPECT_EQ(t->pendingOperation, 0);
}

// Every edit pushes a version first: Undo takes back the audio and steps to
// the words before the edit, Redo steps forward again, and neither moves past
// the ends of the chain.
TEST_F(MainDialogTranscript, UndoAndRedoStepThroughTheVersions)
{
    KRFileWindow* w = OpenRamp();
    ASSERT_NE(w, nullptr);
    ScriptedTranscript* t = Attach(w, {{0, 100, "one"}, {200, 300, "two"}});
    KRTranscriptDocument& doc = *t->document;
    const Words original{{0, 100, "one"}, {200, 300, "two"}};
    const Words cut{{100, 200, "two"}};
    t->selStart = 0;
    t->selEnd = 100;
    window_.OnEvent(350, 0, 0);
    ASSERT_EQ(w->Length(), 9900);
    ASSERT_EQ(WordsOf(doc), cut);
    EXPECT_EQ(doc.Versions().VersionCount(), 2u);
    struct Step
    {
        int event;
        LSoundTime length;
        Words words;
    } steps[] = {
        {354, 10000, original}, // undo: the audio and the words come back
        {354, 10000, original}, // no older version: the words stay
        {353, 9900, cut},       // redo
        {353, 9900, cut},       // the newest already
        {354, 10000, original},
    };
    for (const Step& s : steps) {
        t->pendingOperation = 5;
        window_.OnEvent(s.event, 0, 0);
        EXPECT_EQ(w->Length(), s.length) << s.event;
        EXPECT_EQ(WordsOf(doc), s.words) << s.event;
        EXPECT_EQ(t->pendingOperation, 0);
    }
    // A new edit after Undo forgets the undone version.
    t->selStart = 200;
    t->selEnd = 300;
    window_.OnEvent(350, 0, 0);
    EXPECT_EQ(WordsOf(doc), (Words{{0, 100, "one"}}));
    EXPECT_EQ(doc.Versions().VersionCount(), 2u);
    EXPECT_FALSE(doc.Versions().HasNewerVersion());
}

// One word list: the document shows the job's current version, so what the
// job took is what the editor edits, and the edit is what the job holds.
TEST_F(MainDialogTranscript, TheDocumentIsAViewOfTheJobsVersions)
{
    KRFileWindow* w = OpenRamp();
    ASSERT_NE(w, nullptr);
    LSoundSource audio;
    CreateCutListSource(audio, w->Document()->sound);
    transcript::LSndTranscriptDlgData job(audio);
    job.Versions().AppendWord(500, 1000, "first");
    job.Versions().AppendWord(2000, 2500, "in");
    job.Versions().AppendWord(5000, 5500, "later");
    auto t = std::make_unique<ScriptedTranscript>();
    t->window = w;
    t->document = std::make_unique<KRTranscriptDocument>(&job);
    ScriptedTranscript* raw = t.get();
    window_.toolEventsFacet.transcriptDialog = std::move(t);
    EXPECT_EQ(WordsOf(*raw->document),
              (Words{{500, 1000, "first"}, {2000, 2500, "in"}, {5000, 5500, "later"}}));
    raw->selStart = 2000;
    raw->selEnd = 3000;
    window_.OnEvent(350, 0, 0);
    const std::vector<transcript::KRTranscriptEntry> want{{500, 1000, "first"}, {4000, 4500, "later"}};
    EXPECT_EQ(job.Versions().CurrentWords(), want);
    EXPECT_EQ(job.Versions().VersionCount(), 2u);
    window_.OnEvent(354, 0, 0);
    EXPECT_EQ(job.Versions().CountCurrentWords(), 3u);
    window_.toolEventsFacet.transcriptDialog.reset();
}

TEST_F(MainDialogTranscript, SplitHappensAtTheTranscriptCursor)
{
    KRFileWindow* w = OpenRamp();
    ASSERT_NE(w, nullptr);
    ScriptedTranscript* t = Attach(w, {});
    t->cursor = 0;
    const int files = window_.creationFacet.GetOpenFileCount();
    window_.OnEvent(355, 0, 0);
    EXPECT_EQ(window_.creationFacet.GetOpenFileCount(), files) << "no cursor time: no split";
    t->cursor = 4250;
    window_.OnEvent(355, 0, 0);
    EXPECT_EQ(window_.creationFacet.GetOpenFileCount(), files + 2);
    EXPECT_EQ(t->pendingOperation, 0);
}

// The transcript's milliseconds become frames at the document's rate as
// (t div 1000) x r + ((t mod 1000) x r) div 1000: 1999 ms at 44100 Hz is
// frame 44100 + 44055, where the split cuts the file.
TEST_F(MainDialogTranscript, TheSplitPointIsTheCursorTimeAtTheDocumentsRate)
{
    const std::string path = folder_ + "/cd.wav";
    ASSERT_EQ(system(("sox -n -r 44100 -c 1 -b 16 '" + path + "' synth 3 sine 440 2>/dev/null").c_str()), 0);
    ASSERT_TRUE(window_.filesFacet.OpenFile(path.c_str()));
    KRFileWindow* w = window_.Documents().GetActiveFileWindow();
    ASSERT_NE(w, nullptr);
    ScriptedTranscript* t = Attach(w, {});
    t->cursor = 1999;
    window_.OnEvent(355, 0, 0);
    std::vector<LSoundTime> lengths;
    for (const auto& group : window_.filesFacet.OpenFileWindows())
        for (KRFileWindow* f : group)
            if (f != w)
                lengths.push_back(f->Length());
    std::sort(lengths.begin(), lengths.end());
    EXPECT_EQ(lengths, (std::vector<LSoundTime>{3 * 44100 - 88155, 88155}));
}

// Remove long silences from the editor over a 10 s ramp at 1000 Hz: the
// pauses between spoken words (silence entries are not speech) of at least
// the minimum go, the later ones at their place in the already shortened
// sound, under one undo point; the words follow their audio.
TEST_F(MainDialogTranscript, RemoveLongSilencesCutsThePausesTheTranscriptShows)
{
    const Words words{
        {0, 1000, "a"}, {1000, 3000, "(Silence)"}, {3000, 4000, "b"}, {4500, 5000, "c"}, {9000, 10000, "d"}};
    struct Case
    {
        const char* what;
        std::optional<double> answer; // seconds; none: Cancel
        LSoundTime length;
        // Frames of the old sound that the new one holds, in order.
        std::vector<std::pair<LSoundTime, LSoundTime>> kept;
        Words after;
        const char* message;
    } cases[] = {
        // Gaps 1000-3000 and 5000-9000 go; 4000-4500 is too short.
        {"two seconds",
         2.0,
         4000,
         {{0, 1000}, {3000, 5000}, {9000, 10000}},
         {{0, 1000, "a"}, {1000, 2000, "b"}, {2500, 3000, "c"}, {3000, 4000, "d"}},
         nullptr},
        // 4 s: only the pause of exactly 4,000 ms.
        {"four seconds",
         4.0,
         6000,
         {{0, 5000}, {9000, 10000}},
         {{0, 1000, "a"}, {1000, 3000, "(Silence)"}, {3000, 4000, "b"}, {4500, 5000, "c"}, {5000, 6000, "d"}},
         nullptr},
        {"nothing that long", 4.5, 10000, {{0, 10000}}, words, "No long silences were found."},
        {"cancelled", std::nullopt, 10000, {{0, 10000}}, words, nullptr},
    };
    std::vector<std::string> alerts;
    platform::SetAlertPresenter([&](platform::Alert& alert) {
        alerts.push_back(alert.messageText + " / " + alert.informativeText);
        alert.Respond(platform::kAlertFirstButton);
    });
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        alerts.clear();
        KRFileWindow* w = OpenRamp("ramp" + std::to_string(++n) + ".wav");
        ASSERT_NE(w, nullptr);
        KREditDocument& d = *w->Document();
        const std::vector<float> before = Samples(d.sound);
        ScriptedTranscript* t = Attach(w, words);
        window_.prompts.clear();
        window_.promptAnswer = c.answer;
        const int undo = d.UndoIndex();
        window_.OnEvent(358, 0, 0);
        ASSERT_EQ(window_.prompts.size(), 1u);
        const auto& prompt = window_.prompts[0];
        EXPECT_EQ(prompt.label, "Minimum Silence Length (sec):");
        EXPECT_EQ(prompt.title, "Remove long silences");
        EXPECT_EQ(prompt.minimum, 1.0);
        EXPECT_EQ(prompt.maximum, 10.0) << "the sound's length in seconds";
        EXPECT_EQ(prompt.value, 1.0);

        ASSERT_EQ(d.sound.GetLength(), c.length);
        std::vector<float> want;
        for (const auto& [from, to] : c.kept)
            want.insert(want.end(), before.begin() + from, before.begin() + to);
        EXPECT_EQ(Samples(d.sound), want);
        EXPECT_EQ(WordsOf(*t->document), c.after);
        if (c.length == 10000) {
            EXPECT_EQ(d.UndoIndex(), undo) << "no undo point";
            EXPECT_EQ(t->document->Versions().VersionCount(), 1u);
        } else {
            EXPECT_STREQ(d.Slot(d.UndoIndex()).actionName, "Remove long silences");
            EXPECT_EQ(t->pendingOperation, 0);
            // One undo takes the whole clean-up back, audio and words.
            window_.OnEvent(354, 0, 0);
            EXPECT_EQ(Samples(d.sound), before);
            EXPECT_EQ(WordsOf(*t->document), words);
        }
        EXPECT_EQ(alerts, c.message
                              ? std::vector<std::string>{std::string("Remove long silences / ") + c.message}
                              : std::vector<std::string>{});
    }
    platform::SetAlertPresenter([](platform::Alert& alert) { alert.Respond(platform::kAlertFirstButton); });
}

// Without a finished transcript of the active file there is nothing to ask
// for: no prompt, no edit.
TEST_F(MainDialogTranscript, RemoveLongSilencesFromTheEditorNeedsItsTranscriptOfTheActiveFile)
{
    KRFileWindow* w = OpenRamp();
    ASSERT_NE(w, nullptr);
    KRFileWindow* other = OpenRamp("other.wav");
    ASSERT_NE(other, nullptr);
    ASSERT_NE(w, other);
    window_.promptAnswer = 1.0;
    std::vector<std::string> alerts;
    platform::SetAlertPresenter([&](platform::Alert& alert) {
        alerts.push_back(alert.messageText + "|" + alert.informativeText);
        alert.Respond(platform::kAlertFirstButton);
    });
    struct Case
    {
        const char* what;
        KRFileWindow* owner;
        Words words;
    } cases[] = {
        {"another file's transcript", w, {{0, 1000, "a"}, {5000, 6000, "b"}}},
        {"no words", other, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Attach(c.owner, c.words);
        alerts.clear();
        window_.OnEvent(358, 0, 0);
        EXPECT_TRUE(alerts.empty());
        EXPECT_TRUE(window_.prompts.empty());
        EXPECT_EQ(other->Length(), 10000);
        EXPECT_EQ(w->Length(), 10000);
    }
    platform::SetAlertPresenter([](platform::Alert& alert) { alert.Respond(platform::kAlertFirstButton); });
}

// The editor's transcript as the source of the other two clean-ups: filler
// words become silence of their length, a repeated word is cut.
TEST_F(MainDialogTranscript, FillerWordsAndRepeatsOfTheEditorsTranscript)
{
    struct Case
    {
        int32_t command;
        Words words;
        const char* action;
        LSoundTime length;
        std::vector<std::pair<LSoundTime, LSoundTime>> kept; // of the old sound, in order
        std::pair<LSoundTime, LSoundTime> silent;            // frames now silent
        Words after;
    } cases[] = {
        // "um" is bytes 3-5 of 13 over 1.3 s: 300-500 ms.
        {7048, {{0, 1300, "so um I think"}}, "Remove filler words", 10000, {{0, 10000}}, {300, 500},
         {{0, 1300, "so um I think"}}},
        // The first "I" of "I I think" (byte 0-1 of 9 over 0.9 s): 0-100 ms.
        {7051, {{0, 900, "I I think"}, {2000, 2500, "yes"}}, "Remove repeated phrases", 9900, {{100, 10000}},
         {0, 0}, {{0, 900, "I I think"}, {1900, 2400, "yes"}}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        KRFileWindow* w = OpenRamp("words" + std::to_string(++n) + ".wav");
        ASSERT_NE(w, nullptr);
        KREditDocument& d = *w->Document();
        std::vector<float> before = Samples(d.sound);
        ScriptedTranscript* t = Attach(w, c.words);
        window_.OnCommand(c.command, 0);
        ASSERT_EQ(d.sound.GetLength(), c.length);
        EXPECT_EQ(Samples(d.sound), Expected(before, c.kept, c.silent));
        EXPECT_STREQ(d.Slot(d.UndoIndex()).actionName, c.action);
        EXPECT_EQ(WordsOf(*t->document), c.after);
        window_.OnEvent(354, 0, 0); // one undo takes it all back
        EXPECT_EQ(Samples(d.sound), before);
    }
}

// Without a transcript in the editor the commands recognise the file's audio
// themselves, here through the scripted system recognizer: "so" at 0.0 s,
// "um" at 2.0 s and "okay" at 4.0 s of the 10 s ramp.
uint8_t gSystemMajor = 14, gSystemMinor = 0;

class MainDialogFreshRecognition : public MainDialogTranscript
{
protected:
    void SetUp() override
    {
        MainDialogTranscript::SetUp();
        SetSpeechSystemVersionSource([](uint8_t* major, uint8_t* minor) {
            *major = gSystemMajor;
            *minor = gSystemMinor;
        });
        handle_ = dlopen(KLANGOR_SCRIPTED_RECOGNIZER, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle_, nullptr) << dlerror();
        set_ = reinterpret_cast<SetScriptedRecognizerFn>(dlsym(handle_, "SetScriptedRecognizer"));
        log_ = reinterpret_cast<GetScriptedRecognizerLogFn>(dlsym(handle_, "GetScriptedRecognizerLog"));
        ASSERT_TRUE(set_ && log_);
        ScriptedMinute& m = script_.minutes[0];
        m.text = "so um okay";
        m.segments[0] = {0, 2, 0.0, 0.2};
        m.segments[1] = {3, 2, 2.0, 0.3};
        m.segments[2] = {6, 4, 4.0, 0.4};
        m.segmentCount = 3;
        script_.minuteCount = 1;
        set_(&script_);
        SetSystemRecognizerInstaller([](LTaskContext*, std::string& path) {
            path = KLANGOR_SCRIPTED_RECOGNIZER;
            return true;
        });
        WriteSettingString(kSettingsCurrentUser, "SpeechCommand", "EngineML", "0");
    }
    void TearDown() override
    {
        SetSystemRecognizerInstaller(nullptr);
        SetSpeechSystemVersionSource(nullptr);
        MainDialogTranscript::TearDown();
        if (handle_)
            dlclose(handle_);
    }
    void* handle_ = nullptr;
    SetScriptedRecognizerFn set_ = nullptr;
    GetScriptedRecognizerLogFn log_ = nullptr;
    ScriptedRecognizerScript script_;
};

TEST_F(MainDialogFreshRecognition, EachCommandFindsItsRangesInTheRecognisedSpeech)
{
    struct Case
    {
        int32_t command;
        uint8_t major, minor; // the system's version
        LSoundTime length;
        std::vector<std::pair<LSoundTime, LSoundTime>> kept; // of the old sound, in order
        std::pair<LSoundTime, LSoundTime> silent;            // frames now silent
        const char* action;                                  // null: no undo point
        std::vector<std::string> alerts;
    } cases[] = {
        {7048, 14, 0, 10000, {{0, 10000}}, {2000, 2300}, "Remove filler words", {}},
        {7052, 14, 0, 900, {{0, 200}, {2000, 2300}, {4000, 4400}}, {0, 0}, "Remove long silences", {}},
        {7051, 14, 0, 10000, {{0, 10000}}, {0, 0}, nullptr,
         {"Remove repeated phrases / No repeated phrases were found."}},
        // The system engine needs 10.15: the two commands that check say so
        // before recognising anything.
        {7052, 10, 14, 10000, {{0, 10000}}, {0, 0}, nullptr,
         {"Please Install a Speech Engine / Error: No Speech Engine Found"}},
        {7051, 10, 14, 10000, {{0, 10000}}, {0, 0}, nullptr,
         {"Please Install a Speech Engine / Error: No Speech Engine Found"}},
        {7048, 10, 14, 10000, {{0, 10000}}, {2000, 2300}, "Remove filler words", {}},
    };
    std::vector<std::string> alerts;
    platform::SetAlertPresenter([&](platform::Alert& alert) {
        alerts.push_back(alert.messageText + " / " + alert.informativeText);
        alert.Respond(platform::kAlertFirstButton);
    });
    window_.promptAnswer = 1.0;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.command) + " on " + std::to_string(c.major) + "." + std::to_string(c.minor));
        KRFileWindow* w = OpenRamp("fresh" + std::to_string(++n) + ".wav");
        ASSERT_NE(w, nullptr);
        KREditDocument& d = *w->Document();
        const std::vector<float> before = Samples(d.sound);
        const int undo = d.UndoIndex();
        const int starts = log_()->starts;
        gSystemMajor = c.major;
        gSystemMinor = c.minor;
        alerts.clear();
        window_.OnCommand(c.command, 0);
        EXPECT_EQ(alerts, c.alerts);
        const bool refused = !c.alerts.empty() && c.alerts[0].rfind("Please Install", 0) == 0;
        EXPECT_EQ(log_()->starts > starts, !refused) << "recognised";
        ASSERT_EQ(d.sound.GetLength(), c.length);
        EXPECT_EQ(Samples(d.sound), Expected(before, c.kept, c.silent));
        if (c.action) {
            EXPECT_STREQ(d.Slot(d.UndoIndex()).actionName, c.action);
            window_.frameFacet.UndoCommand();
            EXPECT_EQ(Samples(d.sound), before) << "one undo takes the whole clean-up back";
        } else {
            EXPECT_EQ(d.UndoIndex(), undo);
        }
    }
    platform::SetAlertPresenter([](platform::Alert& alert) { alert.Respond(platform::kAlertFirstButton); });
}

// Navigate Speech over the same scripted recognizer: one window, for the
// active file, never shown beside the speech overlay; its idle phrases are
// what Remove filler words reads.
class MainDialogSpeechNavigator : public MainDialogFreshRecognition
{
protected:
    void SetUp() override
    {
        MainDialogFreshRecognition::SetUp();
        // The overlay needs the speech feature.
        SetSpeechFeatureVariantTest(IsFeatureVariantOn);
        WriteSettingString(kSettingsCurrentUser, "Software", "SVar", "UBFj");
        WriteSettingString(kSettingsCurrentUser, "Analyzers", "VoiceTypeFound", "1");
        WriteSettingString(kSettingsCurrentUser, "Settings", "SpeechAnalysis", "0");
        ResetSpeechAnalyzerFeature();
    }
    void TearDown() override
    {
        window_.speechFacet.CloseSpeechNavigator();
        MainDialogFreshRecognition::TearDown();
        SetSpeechFeatureVariantTest(nullptr);
        ResetSpeechAnalyzerFeature();
    }
    KRSpeechToTextDlg* Navigator() { return window_.speechFacet.SpeechNavigator(); }
    // The phrases the wave shows: start and length in frames, text.
    static std::vector<std::tuple<int64_t, int64_t, std::string>> Drawn(KRFileWindow* w)
    {
        std::vector<std::tuple<int64_t, int64_t, std::string>> drawn;
        for (const TranscriptSegment* t = w->mainView.speech->shown; t; t = t->next)
            drawn.emplace_back(t->start, t->length, t->text.Text());
        return drawn;
    }
    static void Drain()
    {
        for (int i = 0; i < 50 && platform::RunLoop::PendingPosts() > 0; ++i)
            platform::RunLoop::Step(false);
    }
    std::string Setting(const char* section, const char* key)
    {
        char value[kSettingTextSize];
        ReadSettingString(kSettingsCurrentUser, section, key, "", value);
        return value;
    }
    bool AwaitIdle()
    {
        if (!xtest::Await([&] { return Navigator() && Navigator()->state != kSttRunning; }, 30000))
            return false;
        // The thread ends just after its last notice, with nothing to wake the loop.
        for (int k = 0; k < 3000 && Navigator()->WorkerRunning(); ++k)
            usleep(5000);
        return !Navigator()->WorkerRunning();
    }
};

TEST_F(MainDialogSpeechNavigator, OneWindowPerFileAndNeverBesideTheOverlay)
{
    KRFileWindow* a = OpenRamp("first.wav");
    ASSERT_NE(a, nullptr);
    window_.OnCommand(7011, 0);
    KRSpeechToTextDlg* made = Navigator();
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(window_.speechFacet.IsSpeechNavigationOpen());
    EXPECT_EQ(made->ShownFileWindow(), a);
    ASSERT_TRUE(made->frame && made->frame->nsWindow);
    EXPECT_EQ(made->frame->nsWindow->Title(), "first.wav - Navigate Speech");
    EXPECT_EQ(ReadSettingInt("UsageStats", "SpchToTxt", 0), 1);
    ASSERT_TRUE(AwaitIdle());
    EXPECT_EQ(made->Text(), "so um okay -- ");
    // With the speech feature on the phrases are also drawn over the
    // waveform, in frames (1000 Hz), in place of the analyzer's words.
    ASSERT_NE(a->mainView.speech, nullptr);
    EXPECT_EQ(Drawn(a), (std::vector<std::tuple<int64_t, int64_t, std::string>>{{0, 4400, "so um okay"},
                                                                                {4400, 5600, "--"}}));

    // The same file again: the same window comes forward.
    window_.OnCommand(7011, 0);
    EXPECT_EQ(Navigator(), made);
    EXPECT_EQ(ReadSettingInt("UsageStats", "SpchToTxt", 0), 1);

    // The overlay command closes the window and turns the overlay on, in
    // the setting and in every open file window.
    KRFileWindow* b = OpenRamp("second.wav");
    ASSERT_NE(b, nullptr);
    window_.OnCommand(7016, 0);
    Drain();
    EXPECT_FALSE(window_.speechFacet.IsSpeechNavigationOpen());
    EXPECT_EQ(Setting("Settings", "SpeechAnalysis"), "1");
    EXPECT_TRUE(::IsSpeechAnalysisShown());
    EXPECT_EQ(a->mainView.speechAnalysisShown, 1);
    EXPECT_EQ(b->mainView.speechAnalysisShown, 1);

    // While the overlay shows, the command without extra only points at it.
    window_.OnCommand(7016, 0);
    EXPECT_EQ(Setting("Settings", "SpeechAnalysis"), "1");
    // The window's own button (810) turns it over.
    window_.OnEvent(kSttInWaveMessage, 0, 0);
    EXPECT_EQ(Setting("Settings", "SpeechAnalysis"), "0");
    EXPECT_EQ(a->mainView.speechAnalysisShown, 0);

    // Navigate Speech turns the overlay off; another file replaces the window.
    window_.OnCommand(7016, 0);
    ASSERT_EQ(Setting("Settings", "SpeechAnalysis"), "1");
    window_.OnCommand(7011, 0);
    EXPECT_EQ(Setting("Settings", "SpeechAnalysis"), "0");
    ASSERT_NE(Navigator(), nullptr);
    EXPECT_EQ(Navigator()->ShownFileWindow(), b);
    EXPECT_EQ(ReadSettingInt("UsageStats", "SpchToTxt", 0), 2);

    // The window's selection message selects the frames on its file window.
    window_.OnEvent(kSttSelectMessage, 1200, 3400);
    EXPECT_EQ(b->Document()->selectionStart, 1200);
    EXPECT_EQ(b->Document()->selectionEnd, 3400);
    ASSERT_TRUE(AwaitIdle());
    // An analysis result refreshes the overlays of the other windows only:
    // the window Navigate Speech works on keeps its phrases.
    WriteSettingString(kSettingsCurrentUser, "Settings", "SpeechAnalysis", "1");
    EXPECT_EQ(window_.servicesFacet.RefreshSpeechOverlays(b->Document()->sound.GetSegments().front().id), 0);
    EXPECT_EQ(window_.servicesFacet.RefreshSpeechOverlays(a->Document()->sound.GetSegments().front().id), 1);
    WriteSettingString(kSettingsCurrentUser, "Settings", "SpeechAnalysis", "0");
    window_.OnEvent(kSttCloseMessage, 0, 0);
    Drain();
    EXPECT_FALSE(window_.speechFacet.IsSpeechNavigationOpen());
}

std::atomic<bool> gGapsMayFill{true};

// The recognised phrase reaches the window before the worker fills the gaps
// and has the list shown again from the start (the order a busy machine
// gives): the worker is held as it lets go of the recognizer until the
// window shows the phrase. The wave draws each phrase once all the same.
TEST_F(MainDialogSpeechNavigator, APhraseShownBeforeTheGapsAreFilledIsDrawnOnce)
{
    gGapsMayFill = false;
    script_.onRelease = [] {
        for (int k = 0; k < 6000 && !gGapsMayFill.load(); ++k)
            usleep(5000);
    };
    set_(&script_);
    KRFileWindow* a = OpenRamp("early.wav");
    ASSERT_NE(a, nullptr);
    window_.OnCommand(7011, 0);
    KRSpeechToTextDlg* made = Navigator();
    ASSERT_NE(made, nullptr);
    const bool early = xtest::Await([&] { return made->Text() == "so um okay "; }, 30000);
    gGapsMayFill = true;
    ASSERT_TRUE(early) << "the phrase was not shown before the gaps were filled: " << made->Text();
    ASSERT_TRUE(AwaitIdle());
    EXPECT_EQ(made->Text(), "so um okay -- ");
    ASSERT_NE(a->mainView.speech, nullptr);
    EXPECT_EQ(Drawn(a), (std::vector<std::tuple<int64_t, int64_t, std::string>>{{0, 4400, "so um okay"},
                                                                                {4400, 5600, "--"}}));
}

TEST_F(MainDialogSpeechNavigator, FillerWordsComeFromTheIdleWindowsPhrases)
{
    KRFileWindow* w = OpenRamp("phrases.wav");
    ASSERT_NE(w, nullptr);
    window_.OnCommand(7011, 0);
    ASSERT_TRUE(AwaitIdle());
    // One phrase "so um okay" over 0-4400 ms: "um" is bytes 3-5 of 10, so
    // 1320-2200 ms by proportion (the recognizer's own word was 2000-2300).
    ASSERT_EQ(Navigator()->Text(), "so um okay -- ");
    KREditDocument& d = *w->Document();
    const std::vector<float> before = Samples(d.sound);
    const int starts = log_()->starts;
    window_.OnEvent(kSttRemoveFillersMessage, 0, 0);
    EXPECT_EQ(Samples(d.sound), Expected(before, {{0, 10000}}, {1320, 2200}));
    EXPECT_STREQ(d.Slot(d.UndoIndex()).actionName, "Remove filler words");
    // No recognition of its own; the window recognises the new audio again.
    ASSERT_NE(Navigator(), nullptr);
    EXPECT_EQ(Navigator()->state, kSttRunning);
    EXPECT_TRUE(AwaitIdle());
    EXPECT_EQ(log_()->starts, starts + 1);
}

TEST_F(MainDialogSpeechNavigator, ShutdownStopsAndClosesTheWindow)
{
    ASSERT_NE(OpenRamp("shutdown.wav"), nullptr);
    window_.OnCommand(7011, 0);
    ASSERT_NE(Navigator(), nullptr);
    window_.lifeFacet.RunShutdown();
    EXPECT_EQ(window_.eventsFacet.speechWindow, nullptr);
    EXPECT_FALSE(window_.speechFacet.IsSpeechNavigationOpen());
    Drain();
}

} // namespace

namespace {

// Everything drawn in the window's speech strip, word by word.
std::vector<std::string> StripWords(const KRFileWindow* w)
{
    std::vector<std::string> words;
    for (const TranscriptSegment* s = w->mainView.speech ? w->mainView.speech->shown : nullptr; s; s = s->next)
        for (const TranscriptWord* word = s->words.first; word; word = word->next)
            words.emplace_back(word->text.Text());
    return words;
}

} // namespace

// New phrases of the Navigate Speech window reach the wave through the file
// window's pending flag: the main window marks the view with the new words
// in the strip, and an ask with nothing new marks nothing. The ask is not the
// Join/Mix button's 906: no files are joined and no box comes up.
TEST_F(MainDialogSpeechNavigator, NewPhrasesRedrawTheWaveOnceThroughItsPendingFlag)
{
    std::vector<std::string> alerts;
    platform::SetAlertPresenter([&](platform::Alert& alert) {
        alerts.push_back(alert.messageText);
        alert.Respond(platform::kAlertFirstButton);
    });
    // The messages of the tool windows reach the main window as its start binds them.
    RegisterWindowEventHandler(&window_, &window_);
    struct Unbind
    {
        LWindow* w;
        ~Unbind() { UnregisterWindowEventHandler(w); }
    } unbind{&window_};
    KRFileWindow* w = OpenRamp("redraw.wav");
    ASSERT_NE(w, nullptr);
    window_.OnCommand(7011, 0);
    ASSERT_TRUE(AwaitIdle());
    Drain();
    ASSERT_NE(w->mainView.speech, nullptr);
    platform::View* v = w->mainView.view.get();
    ASSERT_NE(v, nullptr);
    // The strip drawn over the wave (its display flag as the overlay sets it).
    w->mainView.speechAnalysisShown = 1;
    v->SetNeedsDisplay(false); // painted
    const int windows = window_.creationFacet.GetOpenFileCount();
    {
        LLockGuard guard(Navigator()->worker.PhrasesLock());
        Navigator()->worker.Phrases()->InsertByStart(NewSpeechPhrase("fresh", 6000, 1000));
        Navigator()->worker.Phrases()->InsertByStart(NewSpeechPhrase("words", 7000, 1000));
    }
    Navigator()->ShowNewPhrases(); // two phrases, two asks
    EXPECT_FALSE(w->speechRedrawPending) << "the main window did not take the ask";
    EXPECT_TRUE(v->NeedsDisplay());
    const std::vector<std::string> drawn = StripWords(w);
    EXPECT_NE(std::find(drawn.begin(), drawn.end(), "fresh"), drawn.end());
    EXPECT_NE(std::find(drawn.begin(), drawn.end(), "words"), drawn.end());

    v->SetNeedsDisplay(false); // painted once
    window_.OnEvent(kSttRedrawMessage, 0, 0);
    window_.OnEvent(kSttRedrawMessage, 0, 0);
    EXPECT_FALSE(v->NeedsDisplay()) << "nothing new was waiting";
    Drain();
    EXPECT_EQ(window_.creationFacet.GetOpenFileCount(), windows);
    EXPECT_TRUE(alerts.empty()) << alerts.front();
    platform::SetAlertPresenter([](platform::Alert& alert) { alert.Respond(platform::kAlertFirstButton); });
}

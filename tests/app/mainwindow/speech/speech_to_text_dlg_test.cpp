// The Navigate Speech window in a host window that records its messages: the
// scripted system recognizer feeds it phrases, and the text, its selection,
// keys and commands drive the phrase list and the messages the main window
// acts on. Texts with characters beyond ASCII check the byte positions.

#include "app/mainwindow/speech/speech_to_text_dlg.h"

#include "audio/analysis/analyzer_registry.h"
#include "core/settings/settings_store.h"
#include "neural/speech/system_speech_recognizer.h"
#include "platform/ui/text_field.h"
#include "run_loop_wait.h"
#include "tests/neural/speech/scripted_recognizer.h"
#include "tests/tools/analysis/analysis_host_helper.h"
#include "toolkit/controls/edit_view.h"
#include "toolkit/controls/text_input.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace {

using PhraseRow = std::tuple<std::string, int64_t, int64_t>;

// Fixture with a recording host, a silent six second sound and a scripted recognizer. A test
// either sets a Script and calls Open to watch a recognition, or calls OpenWithPhrases to work on
// a known list with no worker running. It then drives the dialog by OnCommand or OnKeyDown and
// reads back the text, the phrase list and the host's messages.
class SpeechToTextDlgTest : public ToolkitUiWithSettings
{
protected:
    void SetUp() override
    {
        ToolkitUiWithSettings::SetUp();
        // Loaded here for its entry points. The dialog is given the same path, and a second load
        // in one process yields the same copy, so both sides share one script.
        handle_ = dlopen(KLANGOR_SCRIPTED_RECOGNIZER, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle_, nullptr) << dlerror();
        set_ = reinterpret_cast<SetScriptedRecognizerFn>(dlsym(handle_, "SetScriptedRecognizer"));
        log_ = reinterpret_cast<GetScriptedRecognizerLogFn>(dlsym(handle_, "GetScriptedRecognizerLog"));
        ASSERT_NE(set_, nullptr);
        SetSystemRecognizerInstaller([](LTaskContext*, std::string& path) {
            path = KLANGOR_SCRIPTED_RECOGNIZER;
            return true;
        });
        WriteSettingString(kSettingsCurrentUser, "SpeechCommand", "EngineML", "0");
        sound_.SetFormat(8000, 1);
        sound_.InsertSilence(0, 6 * 8000);
        host.Make();
    }
    // The order matters: the dialog goes first, as its view lives in the host and its worker may
    // be using the recognizer, then the host, then what they left queued. The library is unloaded
    // after that, when nothing should call into it any more.
    void TearDown() override
    {
        Close();
        if (host.IsAlive())
            host.LWindow::DestroyWindow();
        Drain();
        SetSystemRecognizerInstaller(nullptr);
        if (handle_)
            dlclose(handle_);
        ToolkitUiWithSettings::TearDown();
    }
    // One minute of recognised text (offset, length, start s, duration s per segment).
    void Script(const char* text, std::vector<LSystemRecognizerSegment> segments, bool createFails = false)
    {
        ScriptedRecognizerScript script;
        script.minutes[0].text = text;
        for (size_t k = 0; k < segments.size(); ++k)
            script.minutes[0].segments[k] = segments[k];
        script.minutes[0].segmentCount = int(segments.size());
        script.minuteCount = 1;
        script.createFails = createFails;
        set_(&script);
    }
    // The feature test is set before CreateFrame, because it decides whether the frame gets its
    // wave button.
    void Open(bool speechFeature = false)
    {
        dialog = std::make_unique<KRSpeechToTextDlg>(nullptr, &sound_);
        dialog->speechAnalyzerFeature = [speechFeature] { return speechFeature; };
        ASSERT_TRUE(dialog->CreateFrame(host.view.get(), 900, 600, "clip.wav - Navigate Speech"));
        Drain();
    }
    // May be called at any time, also twice: without a dialog it does no more than run the queue.
    // A dialog whose frame is already gone is released without asking the host to close it.
    void Close()
    {
        if (dialog && dialog->frame)
            host.CloseMDIChild(dialog->view.get());
        dialog.reset();
        Drain();
    }
    // Opens on a failing engine, so the worker is idle, then shows the phrases.
    void OpenWithPhrases(const std::vector<PhraseRow>& rows)
    {
        Script("", {}, true);
        Open();
        // The phrases may be added once the failed run is over; the worker could otherwise still
        // touch the list.
        ASSERT_TRUE(AwaitState(kSttEnded));
        {
            // The list is the worker's, so its lock is held for the change and given up before
            // ShowNewPhrases. InsertByStart places a phrase by its start time, so the rows need
            // not be sorted.
            LLockGuard guard(dialog->worker.PhrasesLock());
            KRSpeechPhraseList* list = dialog->worker.Phrases();
            list->Clear();
            for (const PhraseRow& r : rows)
                list->InsertByStart(NewSpeechPhrase(std::get<0>(r).c_str(), std::get<1>(r), std::get<2>(r)));
        }
        // The phrases came without a notice to the dialog, so it is told to build the whole text
        // again.
        dialog->rebuild = true;
        dialog->ShowNewPhrases();
        // Dropped so that a test sees just the messages of its own commands.
        host.messages.clear();
    }
    // The state the worker reported, then its thread's end (which may come
    // after its last notice, with nothing more to wake the loop).
    bool AwaitState(int32_t state)
    {
        if (!xtest::Await([&] { return dialog->state == state; }, 30000))
            return false;
        for (int k = 0; k < 3000 && dialog->WorkerRunning(); ++k)
            usleep(5000);
        return !dialog->WorkerRunning();
    }
    // Runs queued posts, 50 steps at most, so that work which keeps posting cannot hang a test.
    static void Drain()
    {
        for (int i = 0; i < 50 && platform::RunLoop::PendingPosts() > 0; ++i)
            platform::RunLoop::Step(false);
    }
    // Copies a chain into rows that compare and print easily. A null text pointer is read as the
    // empty string, since std::string must not be built from null.
    std::vector<PhraseRow> Phrases(const KRSpeechPhrase* p)
    {
        std::vector<PhraseRow> out;
        for (; p; p = p->next)
            out.emplace_back(std::string(p->text.Text() ? p->text.Text() : "", p->text.Length()), p->start,
                             p->length);
        return out;
    }
    // Reads the list without the worker's lock, so it is meant for when a run has ended.
    std::vector<PhraseRow> ListPhrases() { return Phrases(dialog->worker.Phrases()->first); }
    std::vector<PhraseRow> Clipboard() { return Phrases(dialog->worker.Phrases()->clipboard); }
    std::array<int, 4> Rect(int32_t id) const
    {
        std::array<int, 4> r{};
        GetControlRect(dialog.get(), id, &r[0], &r[1], &r[2], &r[3]);
        return r;
    }
    bool Enabled(int32_t id) const
    {
        platform::View* v = LControl::Find(dialog->view.get(), id);
        return v && v->IsEnabled();
    }
    // Activation, deactivation and layout messages come from the window being handled and not from
    // the operation under test, so they are left out. What remains can be compared as an exact
    // sequence.
    std::vector<int32_t> MessageIds() const
    {
        std::vector<int32_t> ids;
        for (const AnalysisMessage& m : host.messages)
            if (m[0] != kSttActivatedMessage && m[0] != kSttDeactivatedMessage && m[0] != kSttLayoutMessage)
                ids.push_back(int32_t(m[0]));
        return ids;
    }
    // Searches from the newest message back; null when there is none. The pointer leads into
    // host.messages and is no longer valid once that is cleared or grows.
    const AnalysisMessage* Last(int32_t id) const
    {
        for (auto m = host.messages.rbegin(); m != host.messages.rend(); ++m)
            if ((*m)[0] == id)
                return &*m;
        return nullptr;
    }
    // 8000 frames a second are 8 a millisecond, so 400 ms is frame 3200.
    int64_t Frames(int64_t ms) const { return ms * 8; }

    AnalysisHost host;
    // Is given the address of sound_, which is declared later and so would be destroyed first.
    // Close in TearDown releases the dialog while the sound still exists.
    std::unique_ptr<KRSpeechToTextDlg> dialog;
    LCutListAudio sound_;
    void* handle_ = nullptr;
    SetScriptedRecognizerFn set_ = nullptr;
    GetScriptedRecognizerLogFn log_ = nullptr;
};

// Recognition and display -----------------------------------------------------

TEST_F(SpeechToTextDlgTest, RecognisedPhrasesAndTheirGapsFillTheTextAndTheStatusEndsFinished)
{
    // One minute of text from 1.0 s to 4.5 s in a 6 s sound.
    Script("hello there", {{0, 5, 1.0, 0.5}, {6, 5, 4.0, 0.5}});
    Open();
    // Read straight after opening: the start is shown at once, and the end of the run is awaited
    // further down.
    EXPECT_EQ(dialog->state, kSttRunning);
    EXPECT_STREQ(dialog->StatusText(0), "Speech to Text Conversion Continuing...");
    EXPECT_FALSE(Enabled(kSttStart));
    EXPECT_TRUE(Enabled(kSttStop));
    ASSERT_TRUE(xtest::Await([&] { return dialog->state == kSttFinished; }, 30000));
    // The gap phrases came in after the phrase: the pass showed all again.
    EXPECT_EQ(dialog->Text(), "-- hello there -- ");
    // The two words make one phrase, from 1000 ms to 4.0 + 0.5 s, so 3500 ms long. The gap before
    // it stops one millisecond short, at 999; the one after it fills 4500 to 6000 ms, the end of
    // the sound.
    EXPECT_EQ(ListPhrases(), (std::vector<PhraseRow>{{"--", 0, 999}, {"hello there", 1000, 3500}, {"--", 4500, 1500}}));
    EXPECT_STREQ(dialog->StatusText(0), "Speech to Text Conversion Finished.");
    EXPECT_STREQ(dialog->StatusText(1), "Double Click or Select to Navigate");
    EXPECT_STREQ(dialog->StatusText(2), "100%");
    EXPECT_TRUE(Enabled(kSttStart));
    EXPECT_TRUE(Enabled(kSttSearch));
    EXPECT_TRUE(Enabled(kSttRemoveFillers));
    EXPECT_FALSE(Enabled(kSttStop));
    EXPECT_FALSE(Enabled(kSttSettings)) << "no settings dialog to run";
    // The setting was not written by the fixture, so a "0" here comes from the dialog.
    char engine[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, "SpeechCommand", "Engine", "", engine);
    EXPECT_STREQ(engine, "0") << "written back at the start";
}

TEST_F(SpeechToTextDlgTest, StatusFollowsHowTheRunEnded)
{
    const struct
    {
        const char* text;
        bool fails;
        int32_t state;
        const char* part0;
        const char* part1;
    } rows[] = {
        {"", true, kSttEnded, "Speech to Text Conversion Failed.", ""},
        // Nothing recognised: no phrase, not even a gap, and the hint says so.
        {"", false, kSttFinished, "Speech to Text Conversion Finished.", "Speech-Engine Couldn't Recognize any Text"},
    };
    // Each row gets a dialog of its own, since a run starts with the opening. Both rows end with
    // an empty text, so the state and the status line are what tells a failure from a run that
    // heard nothing.
    for (const auto& r : rows) {
        Script(r.text, {}, r.fails);
        Open();
        ASSERT_TRUE(AwaitState(r.state))
            << r.part0;
        EXPECT_EQ(dialog->Text(), "");
        EXPECT_STREQ(dialog->StatusText(0), r.part0);
        EXPECT_STREQ(dialog->StatusText(1), r.part1);
        Close();
    }
}

TEST_F(SpeechToTextDlgTest, StopShowsStoppedAtOnceAndANewStartDropsThePhrasesAndTheClipboard)
{
    OpenWithPhrases({{"hello", 0, 1000}, {"world", 1000, 1000}});
    // No worker is running here; the state is set by hand so that the stop command finds a run to
    // stop.
    dialog->state = kSttRunning; // as while a run is in progress
    // 42.5 percent is shown as 42%: the half is not rounded up.
    dialog->progress = 0.425;
    dialog->OnCommand(kSttStop, 0);
    EXPECT_EQ(dialog->state, kSttStopped);
    EXPECT_STREQ(dialog->StatusText(0), "Speech to Text Conversion Stopped.");
    EXPECT_STREQ(dialog->StatusText(2), "42%");
    EXPECT_TRUE(Enabled(kSttStart));

    // Put there directly, with no copy command, so that its absence after the new start shows the
    // clipboard was dropped.
    dialog->worker.Phrases()->clipboard = NewSpeechPhrase("kept?", 0, 1);
    // The script must be in place before the start command, which begins the run. A failing engine
    // adds no phrases, so an empty list proves the old ones went.
    Script("", {}, true);
    dialog->OnCommand(kSttStart, 0);
    EXPECT_EQ(dialog->Text(), "");
    ASSERT_TRUE(AwaitState(kSttEnded));
    EXPECT_TRUE(ListPhrases().empty());
    EXPECT_EQ(dialog->worker.Phrases()->clipboard, nullptr);
}

// Layout ---------------------------------------------------------------------------

TEST_F(SpeechToTextDlgTest, RowsFollowTheWindowWidthWithAndWithoutTheWaveButton)
{
    // The expected places are worked out anew from the window's size and font measures, so the
    // test holds for whatever font the machine has.
    for (bool feature : {false, true}) {
        Script("", {}, true);
        Open(feature);
        KRSpeechToTextDlg& d = *dialog;
        EXPECT_EQ(LControl::Find(d.view.get(), kSttInWave) != nullptr, feature);
        int W = 0, H = 0;
        d.GetSize(&W, &H);
        // Pixel measures are rounded one by one, before they are added. Rounding a sum could
        // differ by a pixel from the places compared below.
        const int cw = int(std::lround(d.charWidthPixels));
        const int rowH = int(std::lround(2 * d.charHeightPixels));
        const int h = H - LStatusBar::HeightPixels(d.view.get());
        // The text gets what three rows and two character heights leave above the status bar.
        const int listH = h - 3 * rowH - 2 * int(std::lround(d.charHeightPixels));
        const int L = LControl::MeasureTextWidth(&d, 0, "Replace selection with:") + cw;
        const int c10 = int(std::lround(10 * d.charWidthPixels)), c13 = int(std::lround(13 * d.charWidthPixels)),
                  c20 = int(std::lround(20 * d.charWidthPixels));
        // The replacement field takes the rest of its row. Label, field, two time labels, two time
        // fields and the button have six gaps of cw between them, so the button at x5 with width
        // c20 ends exactly at W.
        const int E = W - 6 * cw - L - c20 - 2 * (c13 + c10);
        const int y1 = listH + 2 * cw, y2 = y1 + rowH + cw, y3 = y2 + rowH + cw;
        // 1 with the wave button, 0 without; it adds one button and one gap to the bottom row.
        const int k = feature ? 1 : 0;
        // Whole-number division: with W 900, cw 7 and k 0, (900 - 28) / 5 gives 174. Help then
        // starts at 4 * 181 = 724 and is 176 wide, taking the two pixels left over.
        const int B = (W - (k + 4) * cw) / (k + 5);
        const int x1 = L + cw + E + cw, x2 = x1 + c10 + cw, x3 = x2 + c13 + cw, x4 = x3 + c10 + cw,
                  x5 = x4 + c13 + cw;
        const int helpX = (4 + k) * (B + cw);
        // The label column is L in both field rows, so the two fields begin at the same x. In the
        // search row the keyword field ends one cw before the search button, which is flush with
        // the right edge.
        const struct
        {
            int32_t id;
            std::array<int, 4> rect;
        } rows[] = {
            {kSttText, {0, 0, W, listH}},
            {kSttSeparator, {0, listH + cw, W, 2}},
            {kSttReplaceLabel, {0, y1, L, rowH}},
            {kSttReplacement, {L + cw, y1, E, rowH}},
            {kSttStartLabel, {x1, y1, c10, rowH}},
            {kSttStartTime, {x2, y1, c13, rowH}},
            {kSttEndLabel, {x3, y1, c10, rowH}},
            {kSttEndTime, {x4, y1, c13, rowH}},
            {kSttReplace, {x5, y1, c20, rowH}},
            {kSttSearchLabel, {0, y2, L, rowH}},
            {kSttKeyword, {L + cw, y2, W - L - 2 * cw - B, rowH}},
            {kSttSearch, {W - B, y2, B, rowH}},
            {kSttStart, {0, y3, B, rowH}},
            {kSttStop, {B + cw, y3, B, rowH}},
            {kSttSettings, {2 * (B + cw), y3, B, rowH}},
            {kSttRemoveFillers, {3 * (B + cw), y3, B, rowH}},
            {kSttHelp, {helpX, y3, W - helpX, rowH}},
        };
        for (const auto& r : rows)
            EXPECT_EQ(Rect(r.id), r.rect) << r.id << (feature ? " with" : " without") << " the wave button";
        if (feature)
            EXPECT_EQ(Rect(kSttInWave), (std::array<int, 4>{4 * (B + cw), y3, B, rowH}));
        Close();
    }
}

// Selection, phrases and the audio ----------------------------------------------------

TEST_F(SpeechToTextDlgTest, SelectingTextSelectsItsAudio)
{
    OpenWithPhrases({{"hello", 0, 1000}, {"world", 1000, 1000}});
    ASSERT_EQ(dialog->Text(), "hello world ");
    // hello has 5 bytes in 1000 ms, so a byte is 200 ms. Position 2 gives 400 ms. Position 7 is
    // one byte into world, which starts at position 6, and gives 1000 + 200. Position 12 is six
    // bytes in and gives 2200, beyond the phrase's end.
    const struct
    {
        uint64_t a, b;
        int64_t startMs, endMs;
    } rows[] = {
        {2, 7, 400, 1200}, // the Part's own case
        {0, 5, 0, 1000},
        {6, 11, 1000, 2000},
        // Past the last phrase's text the offset runs on at its rate.
        {6, 12, 1000, 2200},
        {3, 3, 600, 600}, // a caret: both ends at its time
    };
    for (const auto& r : rows) {
        // Without this Last could return the message of the row before.
        host.messages.clear();
        dialog->SetSelection(r.a, r.b);
        // Sent by hand in place of the text control's own notice, so the check does not depend on
        // the loop.
        dialog->OnCommand(kSttTextSelection, 0);
        const AnalysisMessage* m = Last(kSttSelectMessage);
        ASSERT_NE(m, nullptr) << r.a;
        EXPECT_EQ((*m)[1], Frames(r.startMs)) << r.a << "-" << r.b;
        EXPECT_EQ((*m)[2], Frames(r.endMs)) << r.a << "-" << r.b;
    }
    // A double click inside world selects all of it.
    dialog->SetSelection(8, 8);
    // The caret at 8 lies within bytes 6 to 11. The separator at 11 is not selected.
    dialog->OnCommand(kSttTextDoubleClick, 0);
    uint64_t a = 0, b = 0;
    dialog->GetSelection(&a, &b);
    EXPECT_EQ(std::make_pair(a, b), std::make_pair(uint64_t(6), uint64_t(11)));
}

TEST_F(SpeechToTextDlgTest, PositionsAreBytesOfTheTextAlsoBeyondAscii)
{
    // "héllo" and "wörld" are six bytes each: the text is 14 bytes.
    OpenWithPhrases({{"h\xC3\xA9llo", 0, 1200}, {"w\xC3\xB6rld", 1200, 1200}});
    // The two-byte é makes héllo end at byte 6, so wörld covers 7 to 13. Counted in characters it
    // would be 6 to 11, and the checks below would fail.
    ASSERT_EQ(dialog->Text(), "h\xC3\xA9llo w\xC3\xB6rld ");
    dialog->SetSelection(9, 9); // inside wörld, after its ö
    dialog->OnCommand(kSttTextDoubleClick, 0);
    uint64_t a = 0, b = 0;
    dialog->GetSelection(&a, &b);
    EXPECT_EQ(std::make_pair(a, b), std::make_pair(uint64_t(7), uint64_t(13)));
    // Byte 3 of héllo (after "hé") is half its bytes: 600 ms.
    host.messages.clear();
    // Position 10 is three bytes into wörld, again half of its six, hence 1200 + 600 ms.
    dialog->SetSelection(3, 10);
    dialog->OnCommand(kSttTextSelection, 0);
    const AnalysisMessage* m = Last(kSttSelectMessage);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ((*m)[1], Frames(600));
    EXPECT_EQ((*m)[2], Frames(1200 + 600));

    // Cutting wörld leaves héllo, and the cut is in the phrase clipboard.
    dialog->SetSelection(7, 13);
    // The separators on both sides of wörld go with it, so the text ends right after héllo.
    dialog->OnCommand(kSttMenuCut, 0);
    EXPECT_EQ(dialog->Text(), "h\xC3\xA9llo");
    EXPECT_EQ(Clipboard(), (std::vector<PhraseRow>{{"w\xC3\xB6rld", 1200, 1200}}));
}

TEST_F(SpeechToTextDlgTest, CutCopyPasteAndDeleteKeepTextPhrasesAndBothClipboardsInStep)
{
    OpenWithPhrases({{"hello", 0, 1000}, {"world", 1000, 1000}});
    // Cut world: the selection takes the separator before it, the text keeps
    // hello alone, the audio clipboard holds 1000-2000 ms.
    dialog->SetSelection(6, 11);
    // The selection 6 to 11 is widened to 5 to 12, over both separators; otherwise the text would
    // keep a space after hello.
    dialog->OnCommand(kSttMenuCut, 0);
    EXPECT_EQ(dialog->Text(), "hello");
    EXPECT_EQ(ListPhrases(), (std::vector<PhraseRow>{{"hello", 0, 1000}}));
    EXPECT_EQ(Clipboard(), (std::vector<PhraseRow>{{"world", 1000, 1000}}));
    EXPECT_EQ(dialog->worker.audioClipboard.GetLength(), Frames(1000));
    EXPECT_EQ(dialog->worker.audioClipboard.GetRate(), 8000);
    // One message for the whole cut: no separate copy or delete message goes out with it.
    EXPECT_EQ(MessageIds(), (std::vector<int32_t>{kSttCutMessage}));

    // Paste with the caret after "he": hello splits into he (0-400) and llo
    // (400-1000), world goes between them and everything after is re-timed.
    host.messages.clear();
    dialog->SetSelection(2, 2);
    // The clipboard still holds world from the cut. The caret is at byte 2 of 5, so hello is split
    // at 400 ms; world then runs to 1400 ms, where llo begins. The 1000 ms that world had as its
    // start in the clipboard does not matter.
    dialog->OnCommand(kSttMenuPaste, 0);
    EXPECT_EQ(dialog->Text(), "he world llo");
    EXPECT_EQ(ListPhrases(),
              (std::vector<PhraseRow>{{"he", 0, 400}, {"world", 400, 1000}, {"llo", 1400, 600}}));
    EXPECT_EQ(MessageIds(), (std::vector<int32_t>{kSttPasteMessage}));

    // Copy keeps the text and the list and tells the main window.
    host.messages.clear();
    // In "he world llo" world is now at bytes 3 to 8.
    dialog->SetSelection(3, 8);
    dialog->OnCommand(kSttMenuCopy, 0);
    EXPECT_EQ(dialog->Text(), "he world llo");
    // The copy carries the start that world has since the paste, 400 ms, not the 1000 ms of the
    // first cut.
    EXPECT_EQ(Clipboard(), (std::vector<PhraseRow>{{"world", 400, 1000}}));
    EXPECT_EQ(dialog->worker.audioClipboard.GetLength(), Frames(1000));
    EXPECT_EQ(MessageIds(), (std::vector<int32_t>{kSttCopyMessage}));

    // Delete the middle phrase: one space stays between the others, which
    // move up by its time.
    host.messages.clear();
    dialog->SetSelection(3, 8);
    // Taking out the 1000 ms of world moves llo from 1400 back to 400 ms, where he ends.
    dialog->OnCommand(kSttMenuDelete, 0);
    EXPECT_EQ(dialog->Text(), "he llo");
    EXPECT_EQ(ListPhrases(), (std::vector<PhraseRow>{{"he", 0, 400}, {"llo", 400, 600}}));
    EXPECT_EQ(MessageIds(), (std::vector<int32_t>{kSttDeleteMessage}));

    // An empty selection copies, cuts and deletes nothing.
    host.messages.clear();
    // A bare caret inside a phrase; a command that widened it or took the whole phrase would
    // change the text or send a message.
    dialog->SetSelection(1, 1);
    for (int32_t id : {kSttMenuCopy, kSttMenuCut, kSttMenuDelete})
        dialog->OnCommand(id, 0);
    EXPECT_TRUE(MessageIds().empty());
    EXPECT_EQ(dialog->Text(), "he llo");
}

TEST_F(SpeechToTextDlgTest, ReplaceInsertsAPhraseOfTheTypedLengthAndNoAudio)
{
    OpenWithPhrases({{"hello", 0, 1000}, {"world", 1000, 1000}});
    LTextField::SetText(dialog.get(), kSttReplacement, "there");
    // The two times count by their difference, 1.5 - 1.0 s, as the new phrase's 500 ms. The phrase
    // starts where the one before it ends, which here is also 1000 ms.
    LTextField::SetText(dialog.get(), kSttStartTime, "0:0:1.000");
    LTextField::SetText(dialog.get(), kSttEndTime, "0:0:1.500");
    dialog->SetSelection(6, 11);
    dialog->OnCommand(kSttReplace, 0);
    EXPECT_EQ(dialog->Text(), "hello there");
    // world went (its audio with message 151); there follows hello at 1000
    // with the typed 500 ms.
    EXPECT_EQ(ListPhrases(), (std::vector<PhraseRow>{{"hello", 0, 1000}, {"there", 1000, 500}}));
    // The delete message stands alone: no paste message follows, as the typed text brings no audio
    // with it.
    EXPECT_EQ(MessageIds(), (std::vector<int32_t>{kSttDeleteMessage}));
}

// Search ----------------------------------------------------------------------------

TEST_F(SpeechToTextDlgTest, SearchFindsWithoutCaseContinuesWrapsOnceAndSaysWhenNothingIsThere)
{
    // The text is "Hello world hello ", with the two matches at bytes 0 to 5 and 12 to 17.
    OpenWithPhrases({{"Hello", 0, 1000}, {"world", 1000, 1000}, {"hello", 2000, 1000}});
    const struct
    {
        const char* keyword;
        uint64_t a, b;
        const char* status;
    } rows[] = {
        {"HELLO", 0, 5, "'hello' Found"},  // capitals find it in any case
        {"HELLO", 12, 17, "'hello' Found"}, // again: the next one
        {"HELLO", 0, 5, "'hello' Found"},  // past the last: wraps to the first
        {"xyz", 0, 0, "'xyz' Not Found"},
        {"xyz", 0, 0, "'xyz' Not Found"}, // continuing after nothing found does not loop
    };
    // The rows share one dialog and depend on their order: a repeated keyword goes on from the
    // match before it. The status shows the keyword in small letters, and a miss leaves the
    // selection at 0.
    for (const auto& r : rows) {
        LTextField::SetText(dialog.get(), kSttKeyword, r.keyword);
        dialog->OnCommand(kSttSearch, 0);
        uint64_t a = 0, b = 0;
        dialog->GetSelection(&a, &b);
        EXPECT_EQ(std::make_pair(a, b), std::make_pair(r.a, r.b)) << r.keyword;
        EXPECT_STREQ(dialog->StatusText(0), r.status);
    }
    EXPECT_EQ(dialog->lastKeyword, "xyz");
    // An empty keyword forgets the last one.
    LTextField::SetText(dialog.get(), kSttKeyword, "");
    dialog->OnCommand(kSttSearch, 0);
    EXPECT_EQ(dialog->lastKeyword, "");
}

// Keys ------------------------------------------------------------------------------

TEST_F(SpeechToTextDlgTest, KeysReachTheirOperationsAndCommandVIsLeftToTheMainWindow)
{
    // A code joins a letter, or a key number in its top byte for keys without one, with the
    // modifier bits. handled is what OnKeyDown returns; false leaves the key to others.
    const struct
    {
        uint32_t code;
        bool handled;
        std::vector<int32_t> messages;
    } rows[] = {
        {'C' | kLKeyCommand, true, {kSttCopyMessage}},
        {'V' | kLKeyCommand, false, {}},
        // A selection is deleted (with its audio) before the paste.
        {'V' | kLKeyOption, true, {kSttDeleteMessage, kSttPasteMessage}},
        {'X' | kLKeyCommand, true, {kSttCutMessage}},
        {uint32_t(0x33) << 24 | kLKeyCommand, true, {kSttDeleteMessage}},
        {'A' | kLKeyCommand, true, {}},
        {'B' | kLKeyCommand, false, {}},
    };
    for (const auto& r : rows) {
        // A new dialog for each row, because cutting, deleting and pasting change the text that
        // the next row starts from.
        OpenWithPhrases({{"hello", 0, 1000}, {"world", 1000, 1000}});
        // Something in the phrase clipboard for the paste.
        dialog->worker.Phrases()->clipboard = NewSpeechPhrase("again", 0, 500);
        // world is selected, so a copy, cut or delete has something to act on. For the Option
        // paste it is what gets deleted first.
        dialog->SetSelection(6, 11);
        EXPECT_EQ(dialog->OnKeyDown(LKey::Raw(r.code)), r.handled) << std::hex << r.code;
        // The order counts too: the delete message must come before the paste message.
        EXPECT_EQ(MessageIds(), r.messages) << std::hex << r.code;
        Close();
    }
    // Return and F3 search; Command-F puts the focus in the keyword.
    OpenWithPhrases({{"hello", 0, 1000}, {"world", 1000, 1000}});
    LTextField::SetText(dialog.get(), kSttKeyword, "world");
    // The top byte 0x24 is Return and 0x63 below is F3. Two keywords, one found and one not, show
    // that both keys ran a search of their own.
    EXPECT_TRUE(dialog->OnKeyDown(LKey::Raw(uint32_t(0x24) << 24)));
    EXPECT_STREQ(dialog->StatusText(0), "'world' Found");
    LTextField::SetText(dialog.get(), kSttKeyword, "nothing");
    EXPECT_TRUE(dialog->OnKeyDown(LKey::Raw(uint32_t(0x63) << 24)));
    EXPECT_STREQ(dialog->StatusText(0), "'nothing' Not Found");
    // With Shift, Return is not taken as a search and is passed on.
    EXPECT_FALSE(dialog->OnKeyDown(LKey::Raw(uint32_t(0x24) << 24 | kLKeyShift)));
    EXPECT_TRUE(dialog->OnKeyDown(LKey::Raw('F' | kLKeyCommand)));
    EXPECT_TRUE(LControl::HasFocus(dialog.get(), kSttKeyword));
}

TEST_F(SpeechToTextDlgTest, ButtonsAskTheMainWindow)
{
    OpenWithPhrases({{"hello", 0, 1000}});
    const struct
    {
        int32_t command;
        int32_t message;
    } rows[] = {
        {kSttRemoveFillers, kSttRemoveFillersMessage},
        {kSttMenuRemoveFillers, kSttRemoveFillersMessage},
        {kSttInWave, kSttInWaveMessage},
    };
    // The dialog does not do this work itself: a command turns into one message. The button and
    // the menu item for fillers must give the same one.
    for (const auto& r : rows) {
        host.messages.clear();
        dialog->OnCommand(r.command, 0);
        EXPECT_EQ(MessageIds(), (std::vector<int32_t>{r.message})) << r.command;
    }
    host.messages.clear();
    // Asking to close sends a message and no more is expected here; the fixture closes the window
    // afterwards.
    dialog->RequestClose();
    EXPECT_EQ(MessageIds(), (std::vector<int32_t>{kSttCloseMessage}));
}

// Settings --------------------------------------------------------------------------

TEST_F(SpeechToTextDlgTest, AChangedEngineRestartsRecognitionOnlyWithTheVariantOn)
{
    const struct
    {
        const char* variant;
        const char* key; // what the dialog changes
        const char* value;
        bool restarts;
    } rows[] = {
        {"QUii", "EngineML", "1", true}, // the neural engine chosen
        {"QUii", "Engine", "3", true},
        {"QUiu", "Engine", "3", false}, // the variant's off form
        {"QUii", "Engine", "0", false}, // nothing changed
    };
    // The settings are written before the dialog opens, so each row starts from engine "0" with
    // the neural one off. What the settings dialog then writes is the one difference, and in the
    // last row there is none.
    for (const auto& r : rows) {
        WriteSettingString(kSettingsCurrentUser, "Software", "SVar", r.variant);
        WriteSettingString(kSettingsCurrentUser, "SpeechCommand", "Engine", "0");
        WriteSettingString(kSettingsCurrentUser, "SpeechCommand", "EngineML", "0");
        OpenWithPhrases({{"hello", 0, 1000}});
        int dialogs = 0;
        // Plays the settings dialog: it changes one setting while it is up and returns true. The
        // counter shows that it ran once for the command, also when no restart follows.
        dialog->runSettingsDialog = [&](KRSpeechToTextDlg&) {
            ++dialogs;
            WriteSettingString(kSettingsCurrentUser, "SpeechCommand", r.key, r.value);
            return true;
        };
        // The hook was set after the controls were first updated, and the settings button is off
        // as long as there is no dialog to run. It has to be worked out again.
        dialog->UpdateControls();
        EXPECT_TRUE(Enabled(kSttSettings));
        dialog->OnCommand(kSttSettings, 0);
        EXPECT_EQ(dialogs, 1);
        // Read right after the command, before the loop runs again, so a restart still shows as
        // running although the scripted engine fails. Without a restart the state is still that of
        // the earlier failed run.
        EXPECT_EQ(dialog->state == kSttRunning, r.restarts) << r.variant << " " << r.key << " " << r.value;
        // A restart drops the old phrases, so the text is empty exactly in the rows that restart.
        EXPECT_EQ(dialog->Text().empty(), r.restarts);
        Close();
    }
}

TEST_F(SpeechToTextDlgTest, ClosingWhileRecognitionRunsWaitsForTheWorkerAndHearsNothingAfter)
{
    Script("hello there", {{0, 5, 1.0, 0.5}, {6, 5, 4.0, 0.5}});
    Open();
    ASSERT_EQ(dialog->state, kSttRunning);
    // Points into the dialog object, which the fixture still owns after its window is closed, so
    // it may be read below.
    KRSpeechToTextWorker* worker = &dialog->worker;
    // Closed without waiting for the end of the run, so the worker may be at any point of it.
    host.CloseMDIChild(dialog->view.get());
    EXPECT_FALSE(worker->IsRunning()) << "the window's end waits for its worker";
    EXPECT_EQ(worker->listener.load(), nullptr);
    EXPECT_TRUE(dialog->destroying);
    // A phrase the worker sent before the end may be in; nothing comes after.
    const auto before = dialog->phraseCount;
    // Called directly, as a late notice would be. Once destroying is set it must not be counted.
    dialog->PhraseAdded("", 0, 0);
    EXPECT_EQ(dialog->phraseCount, before) << "notices after the end reach nothing";
}

} // namespace

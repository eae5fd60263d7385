// "Refresh Speech Phrases" (7017) on the real main window over a sox-made
// file: the strip drops the phrases it shows and reads them again; with the
// voice overlay on and a clip not classified as voice, the notice's
// "Classify Clip as Voice" writes the class and refreshes, "Close" leaves
// both; and the item's "(Treat as Voice Type)" title follows the strip.

#include "app/mainwindow/main_dialog.h"

#include "audio/analysis/analyzer_registry.h"
#include "audio/analysis/speech_engines.h"
#include "audio/storage/cache_ids.h"
#include "core/settings/feature_flags.h"
#include "core/settings/settings_store.h"
#include "editor/filewindow/file_window.h"
#include "editor/filewindow/speech_overlay.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/alert.h"
#include "platform/ui/headless/inject.h"
#include "tests/app/shell/shell_sandbox_helper.h"
#include "tests/run_loop_wait.h"
#include "toolkit/window/base/window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Fixture around one real main window. SetUp replaces the alert presenter, the cache folder and
// the speech variant test, and TearDown puts them back after the window is gone. A test calls Open
// first: file is null until then, and WaitForLoader, ShowPhrases and StripEmpty dereference it.
class SpeechStripRefresh : public ShellSandbox
{
protected:
    void SetUp() override
    {
        ShellSandbox::SetUp();
        platform::headless::SetScreens({1920, 1080}, 1.0);
        // The alert is answered inside the presenter, so no user is needed. The lambda reads
        // answer when the alert comes up, so a test may change it between two commands. Button
        // titles are recorded for two-button alerts; with another count that part stays empty.
        platform::SetAlertPresenter([this](platform::Alert& alert) {
            alerts.push_back(alert.messageText + " / " + alert.informativeText + " / " +
                             (alert.buttons.size() == 2 ? alert.buttons[0] + ", " + alert.buttons[1] : ""));
            alert.Respond(answer);
        });
        const std::string cache = folder_ + "/cache/sounds";
        ASSERT_EQ(system(("mkdir -p '" + cache + "'").c_str()), 0);
        SetCacheFolder(cache.c_str());
        SetSpeechFeatureVariantTest(IsFeatureVariantOn);
        ASSERT_TRUE(WriteSettingString(kSettingsCurrentUser, "Analyzers", "VoiceTypeFound", "1"));
        ASSERT_TRUE(LWindow::CreateTopLevelWindow(&window_, 900, 700, platform::kStyleTitled, false, nullptr));
    }
    void TearDown() override
    {
        // A reading may still be running in the strip, so it must end before its window is
        // destroyed. file is null when SetUp or Open failed early.
        if (file)
            WaitForLoader();
        window_.DestroyWindow();
        SetCacheFolder("");
        platform::SetAlertPresenter(nullptr);
        SetSpeechFeatureVariantTest(nullptr);
        ResetSpeechAnalyzerFeature();
        ResetSpeechVoiceOverlayForTesting();
        // Runs what is still queued after the window's end, while the sandbox is up.
        while (platform::RunLoop::Step(false)) {
        }
        ShellSandbox::TearDown();
    }
    // The variant tokens decide the speech feature and the voice overlay.
    void Open(bool voiceOverlay)
    {
        // Written before the two resets, so what is worked out afresh after them sees this value.
        // The two strings differ in their ending alone.
        ASSERT_TRUE(WriteSettingString(kSettingsCurrentUser, "Software", "SVar",
                                       voiceOverlay ? "UBFjKLANGORSpchanlyzvocon" : "UBFjKLANGORSpchanlyzvocoff"));
        ResetSpeechAnalyzerFeature();
        ResetSpeechVoiceOverlayForTesting();
        const std::string path = folder_ + "/talk.wav";
        // Two seconds of a 300 Hz sine, 16 bit mono without dither. A tone holds no words, so the
        // phrases the tests count on come from ShowPhrases.
        ASSERT_EQ(system(("sox -V1 -D -n -b 16 -r 44100 -c 1 '" + path + "' synth 2 sine 300 vol 0.5 2>/dev/null")
                             .c_str()),
                  0);
        ASSERT_TRUE(window_.filesFacet.OpenFile(path.c_str()));
        file = window_.Documents().GetActiveFileWindow();
        ASSERT_NE(file, nullptr);
        ASSERT_NE(file->mainView.speech, nullptr);
        // Opening may have started a reading; it has to end before ShowPhrases puts its own list
        // in the strip.
        WaitForLoader();
    }
    void WaitForLoader()
    {
        SpeechOverlay* s = file->mainView.speech.get();
        ASSERT_TRUE(xtest::AwaitPolling([s] { return !s->IsRunning(); }, 30000)) << "the strip's reading never ended";
    }
    // Phrases the strip shows, as a finished reading would leave them.
    void ShowPhrases(int count)
    {
        SpeechOverlay* s = file->mainView.speech.get();
        // Emptied first, because the loop below writes over the head of the list.
        s->ClearResults();
        // at points to the link to fill next, so the first segment needs no special case. With a
        // count of 0 the list stays empty.
        TranscriptSegment** at = &s->shown;
        for (int i = 0; i < count; ++i) {
            auto* segment = new TranscriptSegment;
            // Starts are 20000 apart and lengths 15000, so neighbours keep a gap of 5000 and do
            // not touch. The segments are not deleted here: they belong to the strip's list once
            // linked.
            segment->start = i * 20000;
            segment->length = 15000;
            segment->text.Assign("hello there");
            SplitTranscriptSegment(segment);
            *at = segment;
            at = &segment->next;
        }
    }
    bool StripEmpty() const { return file->mainView.speech->shown == nullptr; }

    MainDialog window_;
    KRFileWindow* file = nullptr;
    std::vector<std::string> alerts;
    int answer = platform::kAlertFirstButton;
};

TEST_F(SpeechStripRefresh, TheStripReadsItsPhrasesAgainWhileItIsShown)
{
    ASSERT_NO_FATAL_FAILURE(Open(false));
    // One window serves both rounds. The shown round empties the strip, so ShowPhrases fills it
    // again for the hidden one, where the phrases must survive the command.
    for (const char* shown : {"1", "0"}) {
        SCOPED_TRACE(shown);
        ASSERT_TRUE(WriteSettingString(kSettingsCurrentUser, "Settings", "SpeechAnalysis", shown));
        ShowPhrases(2);
        window_.OnCommand(7017, 0);
        // Hidden: the item is off and the command leaves the strip alone.
        EXPECT_EQ(StripEmpty(), shown[0] == '1');
        // The check above comes before this wait, so it sees the dropped phrases and not what the
        // new reading brings. The wait keeps that reading out of the next round.
        WaitForLoader();
    }
    // With the voice overlay off the clip's class is not asked about.
    EXPECT_TRUE(alerts.empty());
}

TEST_F(SpeechStripRefresh, AClipNotYetVoiceIsClassifiedFirstOrLeftAsItIs)
{
    ASSERT_NO_FATAL_FAILURE(Open(true));
    ASSERT_TRUE(WriteSettingString(kSettingsCurrentUser, "Settings", "SpeechAnalysis", "1"));
    // Class 1 is voice. If the clip had it from the start, no notice would come and the checks
    // below would prove nothing.
    ASSERT_NE(window_.refreshFacet.ClipTypeAtCursor(file), 1u);

    // Set before the command, since the presenter answers while OnCommand is still running.
    answer = platform::kAlertFirstButton + 1; // "Close"
    ShowPhrases(2);
    window_.OnCommand(7017, 0);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts.back(),
              "Speech Analysis / This tool can be used on clips classified as voice. / Classify Clip as Voice, Close");
    EXPECT_NE(window_.refreshFacet.ClipTypeAtCursor(file), 1u);
    // Declining must leave both the class and the phrases, so the two are checked together.
    EXPECT_FALSE(StripEmpty());

    // The strip still shows the phrases kept by the first answer, so an empty strip after this
    // command is the work of the refresh.
    answer = platform::kAlertFirstButton; // "Classify Clip as Voice"
    window_.OnCommand(7017, 0);
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_EQ(window_.refreshFacet.ClipTypeAtCursor(file), 1u);
    EXPECT_TRUE(StripEmpty());
    WaitForLoader();

    // A voice clip is refreshed without asking.
    ShowPhrases(2);
    // The count of alerts stays at 2, the two from before.
    window_.OnCommand(7017, 0);
    EXPECT_EQ(alerts.size(), 2u);
    EXPECT_TRUE(StripEmpty());
}

TEST_F(SpeechStripRefresh, TheTitleOffersTheVoiceTreatmentOnlyForTwoPhrasesOfAWindowNotYetVoice)
{
    ASSERT_NO_FATAL_FAILURE(Open(true));
    const struct
    {
        const char* name;
        int phrases;
        bool found;
        bool suggests;
    } kCases[] = {
        {"two phrases", 2, false, true},
        {"three phrases", 3, false, true},
        {"one phrase", 1, false, false},
        {"none", 0, false, false},
        {"the window already treated as voice", 2, true, false},
    };
    for (const auto& c : kCases) {
        ShowPhrases(c.phrases);
        // The flag is set after the phrases, for each case. Two phrases are enough with it at 0
        // and not with it at 1, so the first and last cases differ in the flag alone.
        file->mainView.speechFound = c.found ? 1 : 0;
        EXPECT_EQ(window_.refreshFacet.SpeechPhrasesSuggestVoice(file), c.suggests) << c.name;
    }
    // Back to the state that gives true for the window, so the null file is the one reason for the
    // false below.
    file->mainView.speechFound = 0;
    ShowPhrases(2);
    EXPECT_FALSE(window_.refreshFacet.SpeechPhrasesSuggestVoice(nullptr));
}

TEST_F(SpeechStripRefresh, WithoutTheVoiceOverlayNoTitleAsksForTheVoiceTreatment)
{
    ASSERT_NO_FATAL_FAILURE(Open(false));
    // Three phrases gave a suggestion with the overlay on; here the overlay is the difference.
    ShowPhrases(3);
    EXPECT_FALSE(window_.speechFacet.IsSpeechVoiceOverlayOn());
    EXPECT_FALSE(window_.refreshFacet.SpeechPhrasesSuggestVoice(file));
}

} // namespace

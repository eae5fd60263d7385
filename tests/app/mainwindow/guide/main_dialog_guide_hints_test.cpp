// Guide hints through the headless main window over sox-made files: the
// gates, the callouts of every guide with their commands, tabs and texts
// under the install variants, the once-per-run hints, the selections the
// hints make and the check-levels point.

#include "app/mainwindow/main_dialog.h"

#include "audio/storage/cache_ids.h"
#include "core/settings/install_theme.h"
#include "core/settings/settings_store.h"
#include "editor/filewindow/edit_document.h"
#include "editor/filewindow/file_window.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/alert.h"
#include "platform/ui/headless/inject.h"
#include "tests/app/shell/shell_sandbox_helper.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Strings = std::vector<std::string>;

// Checks the pure helpers on plain numbers, without a window or settings, so a failure here points
// at the arithmetic and not at the hint dispatch tested further down.
TEST(GuideHintGeometry, StarredTabsWideTabsLevelsMarkAndFadeLength)
{
    // Without a flag the tab is one below the base, and either flag alone gives the base itself:
    // base 3 gives 2, or 3 with fft or record. No row sets both flags at once.
    const struct
    {
        int base;
        bool fft, record;
        int tab;
    } tabs[] = {{3, false, false, 2}, {3, true, false, 3}, {3, false, true, 3},  {4, false, false, 3},
                {4, true, false, 4},  {5, false, true, 5}, {5, false, false, 4}, {5, true, false, 5}};
    for (const auto& t : tabs)
        EXPECT_EQ(GuideToolbarTab(t.base, t.fft, t.record), t.tab) << t.base << t.fft << t.record;
    EXPECT_EQ(GuideWideToolbarTab(true), 7);
    EXPECT_EQ(GuideWideToolbarTab(false), 6);

    // w (-3 - floor) / (top - floor); w beyond the top; 0 without a range.
    const struct
    {
        // Worked rows: 192 * 45 / 48 = 180. With top -6 the quotient 192 * 45 / 42 would pass 192,
        // so it is capped at the width. There is no cap at the low end: floor -2 and top 6 give 80
        // * -1 / 8 = -10.
        int w, floor, top, offset;
    } marks[] = {{192, -48, 0, 180}, {192, -48, -6, 192}, {100, 0, 0, 0}, {80, -2, 6, -10}, {100, -3, 10, 0}};
    for (const auto& m : marks)
        EXPECT_EQ(LevelsHintOffset(m.w, m.floor, m.top), m.offset) << m.w << " " << m.floor << " " << m.top;

    // Lengths are in samples: 160000 samples at 8000 Hz give 40000. For 60 s a quarter would be 15
    // s, so the 10 s limit decides and the result is 80000.
    EXPECT_EQ(FadeHintLength(20 * 8000, 8000), 5 * 8000) << "a quarter of 20 s";
    EXPECT_EQ(FadeHintLength(60 * 8000, 8000), 10 * 8000) << "at most 10 s";
}

class HintDialog : public MainDialog
{
public:
    // Replaces the base method without calling it, so a toolbar callout leaves only a line such as
    // "2004 tab 1 Click here to copy the selected region." The expected strings in the tests
    // depend on this exact layout.
    void ShowToolbarButtonCallout(int command, int tab, const char* text) override
    {
        callouts.push_back(std::to_string(command) + " tab " + std::to_string(tab) + " " + text);
    }
    Strings callouts;
};

// Each test gets a fresh main window on a headless 1920 x 1080 screen, with its own cache folder
// and known install variants. Tests start a guide with Start(), ask for hints and compare the
// recorded texts from Shown().
class MainDialogGuideHints : public ShellSandbox
{
protected:
    void SetUp() override
    {
        ShellSandbox::SetUp();
        platform::headless::SetScreens({1920, 1080}, 1.0);
        // Answers each alert at once with its first button, so no test waits for a person.
        platform::SetAlertPresenter(
            [](platform::Alert& alert) { alert.Respond(platform::kAlertFirstButton); });
        const std::string cache = folder_ + "/cache/sounds";
        ASSERT_EQ(system(("mkdir -p '" + cache + "'").c_str()), 0);
        SetCacheFolder(cache.c_str());
        // Sets the variants before the window exists, so it is created under known settings. With
        // this pair the delete callout is on tab 2 and the vocals callout on tab 6.
        Theme("", "QT0p");
        // This state is reset by a free function and does not belong to window_, so a new window
        // alone would not clear what an earlier test left.
        ResetGuideHintPairForTesting();
        ASSERT_TRUE(
            LWindow::CreateTopLevelWindow(&window_, 900, 700, platform::kStyleTitled, false, nullptr));
        LWindow::Show(&window_, true);
    }
    void TearDown() override
    {
        // The window goes first, while the cache folder and the alert presenter are still in place
        // for whatever its closing needs.
        window_.DestroyWindow();
        // Runs the work still queued, without waiting for more, while the window_ object is still
        // alive. Left in the queue, it could run in the next test.
        while (platform::RunLoop::Step(false)) {
        }
        SetCacheFolder("");
        platform::SetAlertPresenter(nullptr);
        ResetInstallThemeCache();
        ShellSandbox::TearDown();
    }
    // The cache is dropped after both settings are written; the other way round, a read in between
    // could keep the old values. Tests also call this with the window already open to change
    // variants midway.
    static void Theme(const char* refData, const char* variants)
    {
        WriteSettingString(kSettingsCurrentUser, "Software", "RefData", refData);
        WriteSettingString(kSettingsCurrentUser, "Software", "SVar", variants);
        ResetInstallThemeCache();
    }
    // The text `seconds` serves as both the file name part and the sox duration: "4" makes
    // tone4.wav with 32000 samples. Failures are only noted by EXPECT, so callers check the
    // returned pointer before using it.
    KRFileWindow* Open(const char* seconds)
    {
        const std::string path = folder_ + "/tone" + seconds + ".wav";
        EXPECT_EQ(
            system(("sox -n -r 8000 -c 1 -b 16 '" + path + "' synth " + seconds + " sine 440 2>/dev/null")
                       .c_str()),
            0)
            << "sox is missing";
        EXPECT_TRUE(window_.filesFacet.OpenFile(path.c_str()));
        return window_.Documents().GetActiveFileWindow();
    }
    // The lists are cleared after the guide starts, so hints shown by the start itself do not
    // count. Resetting the remembered pair lets a test ask again for a step it has already shown.
    void Start(uint32_t guide)
    {
        window_.pasteCommandsFacet.StartAssistant(guide);
        window_.callouts.clear();
        window_.recordFacet.playerCallouts.clear();
        window_.guideFacet.guideBubbles.clear();
        ResetGuideHintPairForTesting();
    }
    // Shown on request, so nothing but the gates under test holds it back.
    void Hint(int32_t guide, int32_t step) { window_.guideFacet.ShowGuideStepHint(guide, step, false); }
    // Joins the three records by kind: toolbar callouts, then player callouts, then bubbles. The
    // result is in time order only within one kind, which matters when a test mixes them.
    Strings Shown()
    {
        Strings all = window_.callouts;
        all.insert(all.end(), window_.recordFacet.playerCallouts.begin(),
                   window_.recordFacet.playerCallouts.end());
        all.insert(all.end(), window_.guideFacet.guideBubbles.begin(), window_.guideFacet.guideBubbles.end());
        return all;
    }

    HintDialog window_;
};

} // namespace

TEST_F(MainDialogGuideHints, EveryGuidesCalloutWithItsCommandTabAndTextWithoutVariants)
{
    // No file is opened in this test, so the rows cover only steps whose result does not need a
    // document. Toolbar rows read "command tab N text", player rows "button id|title|text".
    const struct
    {
        uint32_t guide;
        int32_t step;
        const char* shown; // empty: nothing
    } rows[] = {
        {12101, 12001, "1002 tab 1 Click here to open the file you would like to work on."},
        {12101, 12002,
         "111|Test Your Work|Click here to play the audio to hear the results of the operation"},
        {12101, 12003, ""},
        {12101, 12004, ""},
        {12140, 12006, "2004 tab 1 Click here to copy the selected region."},
        {12140, 12007, "2005 tab 1 Click here to paste any copied audio at the current cursor position"},
        {12101, 12103, "2010 tab 2 Click here to remove the audio you have selected."},
        {12110, 12111,
         "2130 tab 2 Click here and select the file you would like to join to the current file."},
        {12120, 12121, "2108 tab 2 Click here to split your file."},
        {12150, 12152,
         "7012 tab 6 Click here to run a wizard to guide you through the process of creating your ring "
         "tone."},
        {12170, 12171,
         "118|Press Record|Click the Record button to start recording audio from your microphone."},
        {12170, 12174, "113|Stop Recording|Click the Stop button to finish your recording."},
        {12180, 12182, "4052 tab 3 Click here to apply a fade to the selected region of audio."},
        {12190, 12191, "2113 tab 4 Click here to apply a change in the speed of the selected audio."},
        {12200, 12201, "4003 tab 3 Click here to apply an equalizer to the selected audio."},
        {12210, 12211,
         "1018 tab 2 Click here to add or edit metadata (tag) information on the currently selected file."},
        {12220, 12221, "2040 tab 2 Click here and select the file you want to mix with the current file"},
        {12230, 12231, "4029 tab 6 Click here to reduce vocals of an audio file"},
        {12240, 12241, "2114 tab 2 Click Cleanup and open Noise Removal Wizard"},
        {12240, 12242, "4046 tab 2 Open the Noise removal wizard"},
        {12240, 12243, "4046 tab 2 Open the Noise removal wizard"},
        {12250, 12251, "4028 tab 4 Open the Effect Chain Dialog"},
        {12250, 12253, ""}, // no effect chain window open
        {12260, 12262, "2107 tab 2 Click here, then select Trim Start."},
        {12260, 12264, "2107 tab 2 Click here, then select Trim End."},
        {12270, 12271, "4053 tab 4 Click the \"Basic\" Effects button and select \"Reduce Reverb\"."},
        {12190, 12192, ""}, // a step without a hint
        {12130, 12130,
         "111|Play Your File|Click the Play button to start playing back the selected audio file."},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::to_string(r.guide) + " " + std::to_string(r.step));
        Start(r.guide);
        Hint(r.guide, r.step);
        // An empty text must become an empty list: Strings{""} would hold one empty entry and
        // never equal a list with nothing shown.
        EXPECT_EQ(Shown(), *r.shown ? Strings{r.shown} : Strings{});
    }
}

TEST_F(MainDialogGuideHints, TheDeleteCalloutsTabFollowsTheInstallVariants)
{
    // The delete callout moves from tab 2 to 3 under either theme, but the wide tab moves from 6
    // to 7 only under fft. The window was created under the first theme, so the later rows also
    // show that the tab is worked out when the hint is shown.
    const struct
    {
        const char* refData;
        const char* variants;
        int tab;
        int wide;
    } themes[] = {{"", "QT0p", 2, 6}, {"theme=fft", "UkkdQT0p", 3, 7}, {"theme=record", "S6cdQT0p", 3, 6}};
    for (const auto& t : themes) {
        SCOPED_TRACE(t.refData);
        Theme(t.refData, t.variants);
        Start(12101);
        Hint(12101, 12103);
        EXPECT_EQ(Shown(), Strings{"2010 tab " + std::to_string(t.tab) +
                                   " Click here to remove the audio you have selected."});
        Start(12230);
        Hint(12230, 12231);
        EXPECT_EQ(Shown(), Strings{"4029 tab " + std::to_string(t.wide) +
                                   " Click here to reduce vocals of an audio file"});
    }
}

TEST_F(MainDialogGuideHints, GatesRunningGuideCurrentGuideSuppressionAndIconifiedWindow)
{
    const std::string open = "1002 tab 1 Click here to open the file you would like to work on.";
    // The last argument tells an automatic hint (true) from one asked for (false). Even an
    // asked-for hint needs a running guide, and the next check needs it to be the same guide.
    window_.guideFacet.ShowGuideStepHint(12101, 12001, false);
    EXPECT_EQ(Shown(), Strings{}) << "no guide runs";
    Start(12101);
    window_.guideFacet.ShowGuideStepHint(12110, 12001, false);
    EXPECT_EQ(Shown(), Strings{}) << "not the running guide";

    // This flag holds back automatic hints only: the same step gives nothing with true and its
    // callout with false.
    window_.pasteCommandsFacet.GetAssistantBar().assistant.Task().actions.flags[kGuideHintsSuppressed] = true;
    window_.guideFacet.ShowGuideStepHint(12101, 12001, true);
    EXPECT_EQ(Shown(), Strings{}) << "automatic while hints are suppressed";
    window_.guideFacet.ShowGuideStepHint(12101, 12001, false);
    EXPECT_EQ(Shown(), Strings{open}) << "asked for";
    window_.pasteCommandsFacet.GetAssistantBar().assistant.Task().actions.flags[kGuideHintsSuppressed] = false;

    // The callout recorded just before must go, or the next comparison would find two entries.
    window_.callouts.clear();
    window_.guideFacet.guideHintsAutoSuppressed = true;
    window_.guideFacet.ShowGuideStepHint(12101, 12001, true);
    EXPECT_EQ(Shown(), Strings{open}) << "the suppression needs the variant";
    // The field is still set from above and only the variants change, so the two checks together
    // show that neither condition is enough alone.
    Theme("", "QT0d");
    window_.callouts.clear();
    window_.guideFacet.ShowGuideStepHint(12101, 12001, true);
    EXPECT_EQ(Shown(), Strings{}) << "variant and suppression";
    // Lifts the automatic suppression so that the iconified state is what the last check tests.
    // Hint() asks with false, so this gate stops requested hints too.
    window_.guideFacet.guideHintsAutoSuppressed = false;

    window_.view->GetWindow()->Miniaturize();
    ASSERT_TRUE(window_.view->GetWindow()->IsMiniaturized());
    Hint(12101, 12001);
    EXPECT_EQ(Shown(), Strings{}) << "iconified";
}

TEST_F(MainDialogGuideHints, TheSameStepIsNotShownAgainWhileItsBubbleStays)
{
    KRFileWindow* file = Open("4");
    ASSERT_NE(file, nullptr);
    Start(12101);
    Hint(12101, 12102);
    ASSERT_TRUE(window_.guideFacet.IsGuideBubbleShown()) << "the cursor bubble shows";
    Hint(12101, 12102);
    EXPECT_EQ(window_.guideFacet.guideBubbles.size(), 1u);
    // guideBubbles records what was shown and does not shrink when a bubble is hidden. Its count
    // therefore stays at 1 for the held-back repeat and reaches 2 after this.
    LWindow::HideBubbleTip(&window_, &window_.bubbleTip);
    Hint(12101, 12102);
    EXPECT_EQ(window_.guideFacet.guideBubbles.size(), 2u) << "shown again once the bubble went";
}

TEST_F(MainDialogGuideHints, TheSelectionStepPointsAtTheSelectionOrPlacesTheCursorInTheMiddle)
{
    KRFileWindow* file = Open("4");
    ASSERT_NE(file, nullptr);
    KREditDocument* d = file->Document();
    Start(12101);
    // An empty selection and a cursor at 0 force the fallback: the hint has to move the cursor
    // itself, which 16000 of 32000 samples proves.
    file->SetSelection(SelectionRange{}, kSourceOther);
    file->MoveCursor(0);
    Hint(12101, 12102);
    EXPECT_EQ(d->cursor, 16000) << "half of 4 s at 8 kHz";
    const std::string text = "You can adjust the selected region by clicking and dragging the edges";
    EXPECT_EQ(window_.guideFacet.guideBubbles, Strings{"cursor 4|" + text});

    // With a selection present the same step points at it and must leave it alone, hence the check
    // that its start is still 8000.
    file->SetSelection(SelectionRange{8000, 24000}, kSourceOther);
    Start(12101);
    Hint(12101, 12102);
    EXPECT_EQ(window_.guideFacet.guideBubbles, Strings{"selection|" + text});
    EXPECT_EQ(d->selectionStart, 8000);

    // The copy guide's steps select the first 5 s and put the cursor at 2 s.
    Start(12140);
    KRFileWindow* longer = Open("20");
    ASSERT_NE(longer, nullptr);
    Hint(12140, 12141);
    // At 8000 Hz the first 5 s are samples 0 to 40000; the 20 s file is long enough to hold them.
    // The next step puts the cursor at 2 * 8000 = 16000 and also collapses this selection, so
    // start equals end.
    EXPECT_EQ(longer->Document()->selectionStart, 0);
    EXPECT_EQ(longer->Document()->selectionEnd, 40000);
    Hint(12140, 12142);
    EXPECT_EQ(longer->Document()->cursor, 16000);
    EXPECT_EQ(longer->Document()->selectionStart, longer->Document()->selectionEnd);
}

TEST_F(MainDialogGuideHints, TheFadeStepSelectsTheEndOfTheFile)
{
    // Uses both branches of the fade length on real files. The 20 s file has 160000 samples, so
    // 120000 to 160000 is selected; the 60 s file has 480000, so 400000 to 480000.
    for (const auto& c : {std::pair<const char*, LSoundTime>{"20", 5 * 8000}, {"60", 10 * 8000}}) {
        SCOPED_TRACE(c.first);
        KRFileWindow* file = Open(c.first);
        ASSERT_NE(file, nullptr);
        Start(12180);
        Hint(12180, 12181);
        EXPECT_EQ(file->Document()->selectionEnd, file->Length());
        EXPECT_EQ(file->Document()->selectionEnd - file->Document()->selectionStart, c.second);
        EXPECT_EQ(
            window_.guideFacet.guideBubbles,
            Strings{"selection|You can adjust the length of the fade by dragging the edges of the selected "
                    "region."});
    }
}

TEST_F(MainDialogGuideHints, RecordingHintsShowOncePerRun)
{
    // Stop and the levels hint are each requested twice but appear once, whether asked for or
    // automatic. The record hint is not limited this way and appears for both requests.
    Start(12170);
    Hint(12170, 12174);
    Hint(12170, 12171);
    Hint(12170, 12174);
    window_.guideFacet.ShowGuideStepHint(12170, 12173, true);
    window_.guideFacet.ShowGuideStepHint(12170, 12171, true);
    window_.guideFacet.ShowGuideStepHint(12170, 12173, true);
    const std::string stop = "113|Stop Recording|Click the Stop button to finish your recording.";
    const std::string record =
        "118|Press Record|Click the Record button to start recording audio from your microphone.";
    const std::string levels =
        "meter|Check Levels|This is called a dB meter and displays the volume of your "
        "recording. The loudest parts of the recording should reach between -3dB and -1dB.";
    // Not the order of the calls: the levels bubble comes last because Shown() puts bubbles after
    // the player callouts.
    EXPECT_EQ(Shown(), (Strings{stop, record, record, levels}));

    // A new run shows them again.
    window_.guideFacet.EndGuide();
    Start(12170);
    Hint(12170, 12174);
    window_.guideFacet.ShowGuideStepHint(12170, 12173, true);
    EXPECT_EQ(Shown(), (Strings{stop, levels}));
}

TEST_F(MainDialogGuideHints, EndGuideClearsEverything)
{
    ASSERT_NE(Open("4"), nullptr);
    Start(12101);
    // Gives EndGuide something to clear; on an untouched guide the empty action list and step 0
    // below would prove little.
    window_.frameFacet.NoteAction(1);
    LAssistantBar& bar = window_.pasteCommandsFacet.GetAssistantBar();
    bar.SetStep(12102);
    // Sets every flag, the one that suppresses hints included, so the loop below catches any that
    // survives the end of the guide.
    for (bool& f : bar.assistant.Task().actions.flags)
        f = true;
    window_.guideFacet.EndGuide();
    EXPECT_FALSE(bar.guideRunning);
    EXPECT_FALSE(bar.shown);
    EXPECT_EQ(bar.CurrentStep(), 0);
    EXPECT_TRUE(window_.frameFacet.assistantActions.Actions().empty());
    for (bool f : bar.assistant.Task().actions.flags)
        EXPECT_FALSE(f);
    EXPECT_FALSE(window_.guideFacet.IsGuideBubbleShown());
    // With the guide ended, even a hint asked for directly is refused, just as before any guide
    // was started.
    Hint(12101, 12001);
    EXPECT_EQ(Shown(), Strings{});
}

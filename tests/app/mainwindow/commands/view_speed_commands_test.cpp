// Play speeds and the play button's texts, clip-type classification and the
// beat-detection request, the Record Settings window and the record start's
// tutorial hint, on the null devices.

#include "tests/app/mainwindow/commands/transport_window_test_helper.h"

#include "app/mainwindow/commands/view_speed_commands.h"
#include "audio/storage/audinfo.h"
#include "audio/storage/cache_ids.h"
#include "editor/furniture/player/player_button_views.h"
#include "editor/furniture/player/player_panel.h"
#include "platform/ui/window.h"
#include "toolkit/controls/button.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"

using namespace transport_test;

namespace {

// The main window with the message bars it showed noted (a take's start
// hides the bar again at once).
class BarDialog : public MainDialog
{
public:
    // Both links that go into the note may be null. They become empty strings here, because
    // building a std::string from a null pointer is undefined. The text itself has to be non-null.
    // The second command, the third link and the style are passed on but not noted.
    void ShowMessageBarLinks(const char* text, const char* link1, int32_t command1, const char* link2,
                             int32_t command2, const char* link3, int32_t command3, int32_t style) override
    {
        bars.push_back(std::string(text) + "|" + (link1 ? link1 : "") + ":" + std::to_string(command1) + "|" +
                       (link2 ? link2 : ""));
        MainDialog::ShowMessageBarLinks(text, link1, command1, link2, command2, link3, command3, style);
    }
    // Grows with each bar shown and is not emptied by the dialog, so a test that checks a single
    // step clears it first.
    std::vector<std::string> bars;
};

class ViewSpeedCommands : public TransportWindowFixture
{
protected:
    MainDialog* window() override { return &dialog; }
    // Reads a user setting as text. The default is empty, so a value that was never stored and one
    // stored as "" look the same to the caller; tests that must tell them apart use ReadSettingInt
    // with a default of -1.
    static std::string Setting(const char* section, const char* name)
    {
        char value[kSettingTextSize];
        ReadSettingString(kSettingsCurrentUser, section, name, "", value);
        return value;
    }
    BarDialog dialog;
};

// One play speed: the command that picks it, the index it is stored under in "PlaySpeed", the long
// text used as the button's tip and the short one used as its label. Normal speed has an empty
// short text.
struct SpeedRow
{
    int32_t command;
    int32_t index;
    const char* text;
    const char* compact;
};

// The play button's texts as the speed table and its formats give them.
const SpeedRow kSpeedRows[] = {
    {3033, 0, "Play Speed 0.1x", "0.1x"},   {3034, 1, "Play Speed 0.2x", "0.2x"},
    {3003, 2, "Play Speed 0.5x", "0.5x"},   {3004, 3, "Play (Space)", ""},
    {3035, 4, "Play Speed 1.25x", "1.25x"}, {3005, 5, "Play Speed 1.5x", "1.5x"},
    {3036, 6, "Play Speed 2x", "2x"},       {3037, 7, "Play Speed 3x", "3x"},
    {3038, 8, "Play Speed 5x", "5x"},
};

} // namespace

TEST(PlayButtonTexts, EveryIndexAndThoseOutOfRangeReadAsNormalSpeed)
{
    for (const SpeedRow& r : kSpeedRows) {
        SCOPED_TRACE(r.index);
        std::string text, compact;
        PlayButtonTexts(r.index, &text, &compact);
        EXPECT_EQ(text, r.text);
        EXPECT_EQ(compact, r.compact);
    }
    // 9 is the first index past the table and -1 lies before it. Both strings start as "x", so an
    // implementation that returned early and left its outputs alone would fail, also for the
    // compact text that has to come back empty.
    for (int32_t index : {9, 12, -1}) {
        std::string text = "x", compact = "x";
        PlayButtonTexts(index, &text, &compact);
        EXPECT_EQ(text, "Play (Space)");
        EXPECT_EQ(compact, "");
    }
}

TEST_F(ViewSpeedCommands, SpeedCommandsLabelThePlayButtonPlayAndRecordTheChoice)
{
    KRFileWindow* w = OpenTone(3.0);
    ASSERT_NE(w, nullptr);
    // The panel may not exist yet after a file is opened. It has to be created before its buttons
    // are built, and the lookups of button 111 below need both steps.
    if (!dialog.refreshFacet.playerPanel) {
        dialog.refreshFacet.playerPanel = std::make_unique<KRPlayerPanel>();
        dialog.refreshFacet.playerPanel->Create(&dialog, kPlayerPanelControlId);
        dialog.refreshFacet.BuildPlayerPanelButtons();
    }
    for (const SpeedRow& r : kSpeedRows) {
        SCOPED_TRACE(r.command);
        dialog.OnCommand(r.command, 0);
        // The default -1 is no valid index, so a setting that was never written cannot pass for
        // index 0, the 0.1x row.
        EXPECT_EQ(ReadSettingInt("Settings", "PlaySpeed", -1), r.index);
        EXPECT_EQ(ReadSettingInt("UsageStatsChoice", "PlaySpeed", -1), r.index);
        EXPECT_TRUE(dialog.IsPlayerPlaying()) << "plays from the cursor";
        // The same id finds the button's stored texts here and its view below, so the test sees
        // both the data and what reached the control.
        const KRPlayerButtonInfo* info = dialog.refreshFacet.playerPanel->FindInfo(111);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->toolTip, r.text);
        EXPECT_EQ(info->compactText, r.compact);
        // The play button's view: the long text as its tip, the compact one as its label.
        auto* button = dynamic_cast<KRPlayerButtonView*>(dialog.refreshFacet.playerPanel->ButtonView(111));
        ASSERT_NE(button, nullptr);
        EXPECT_STREQ(button->toolTip, r.text);
        EXPECT_STREQ(button->caption, r.compact);
        // Playback has to end before the next row. Otherwise IsPlayerPlaying could still be true
        // from the previous speed and would say nothing about the new command.
        StopAndWait();
    }
}

TEST_F(ViewSpeedCommands, ASpeedWithoutAFileOnlyPromptsToOpenOne)
{
    // No tone is opened in this test. The command is the 1.5x one, which would store index 5 with
    // a file open, so reading back -1 twice shows that neither the choice nor its usage record was
    // written.
    dialog.OnCommand(3005, 0);
    EXPECT_EQ(ReadSettingInt("Settings", "PlaySpeed", -1), -1);
    EXPECT_EQ(ReadSettingInt("UsageStatsChoice", "PlaySpeed", -1), -1);
}

TEST_F(ViewSpeedCommands, ClassifyingVoiceMarksTheSegmentAndBeatDetectionAsksForMusic)
{
    KRFileWindow* w = OpenTone(2.0);
    ASSERT_NE(w, nullptr);
    // The class is looked up by the segment's cache id, in both views and in the analysis data, so
    // the id is taken once while the tone is the front segment.
    const uint16_t id = w->Document()->sound.GetSegments().front().id;
    EXPECT_EQ(Setting("Analyzers", "VoiceTypeFound"), "");

    dialog.OnCommand(2061, 0); // voice
    EXPECT_EQ(w->mainView.GetSegmentClipType(id), 1u);
    EXPECT_EQ(w->overviewView.GetSegmentClipType(id), 1u);
    EXPECT_EQ(ReadAudioTypeClass(id), 1u) << "kept in the analysis data";
    EXPECT_EQ(Setting("Analyzers", "VoiceTypeFound"), "1");
    EXPECT_EQ(ReadSettingInt("UsageStats", "ClipType1", 0), 1);

    // A known "0" makes both outcomes visible: the voice clip has to leave it alone, and the
    // percussion clip further down has to turn it into "1".
    WriteSettingString(kSettingsCurrentUser, "Settings", "ShowBeatMarks", "0");
    dialog.OnCommand(10007, 0);
    EXPECT_EQ(dialog.dispatchFacet.lastMessageBarText,
              "Clip is classified as Voice, please change to Music or Percussion for beat detection.");
    EXPECT_EQ(Setting("Settings", "ShowBeatMarks"), "0") << "no beat marks for a voice clip";

    // Silence under the cursor has no analysis data: nothing is marked or counted.
    w->Document()->sound.InsertSilence(0, 1000);
    // The inserted silence covers frames 0 to 1000, so 500 puts the cursor inside it and away from
    // the tone, whose class must stay 1.
    w->Document()->cursor = 500;
    dialog.OnCommand(2062, 0);
    EXPECT_EQ(ReadSettingInt("UsageStats", "ClipType4", 0), 0);
    EXPECT_EQ(w->mainView.GetSegmentClipType(kSilenceCacheId), 8u) << "silence keeps its own class";
    EXPECT_EQ(w->mainView.GetSegmentClipType(id), 1u);
    // Taking out the same 1000 frames and moving the cursor back puts the tone under the cursor
    // again for the next classification.
    w->Document()->sound.DeleteRange(0, 1000);
    w->Document()->cursor = 0;

    dialog.OnCommand(2079, 0); // "Classify as Percussion"
    EXPECT_EQ(w->mainView.GetSegmentClipType(id), 6u);
    EXPECT_EQ(ReadSettingInt("UsageStats", "ClipType6", 0), 1);
    // The refusal from the voice clip is still stored here. Without clearing it, the check for an
    // empty text would fail even though percussion is accepted.
    dialog.dispatchFacet.lastMessageBarText.clear();
    dialog.OnCommand(10007, 0);
    EXPECT_EQ(dialog.dispatchFacet.lastMessageBarText, "");
    EXPECT_EQ(Setting("Settings", "ShowBeatMarks"), "1");
}

TEST_F(ViewSpeedCommands, RecordSettingsWindowOnlyWithItsFlagAndSetting)
{
    struct Case
    {
        const char* flags;
        const char* show;
        bool made;
    };
    // The row that makes the window has to come last: the pointer is not reset between rows, so a
    // window made earlier would break the rows that expect none. An empty show value counts as
    // wanted; "0" turns the window off.
    const Case cases[] = {{"SDCr", "", false}, {"SDCf", "0", false}, {"SDCf", "", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.flags) + "/" + c.show);
        WriteSettingString(kSettingsCurrentUser, "Software", "SVar", c.flags);
        WriteSettingString(kSettingsCurrentUser, "Settings", "bShowRecordingSettingsDialog", c.show);
        dialog.editCommandsFacet.ShowRecordSettingsWindow();
        EXPECT_EQ(dialog.editCommandsFacet.recordSettingsWindow != nullptr, c.made);
    }
    auto* made = dynamic_cast<KRRecordSettingsWindow*>(dialog.editCommandsFacet.recordSettingsWindow.get());
    ASSERT_NE(made, nullptr);
    ASSERT_TRUE(made->nsWindow);
    EXPECT_EQ(made->nsWindow->Title(), "Record Settings");
    EXPECT_TRUE(made->nsWindow->IsVisible());
    EXPECT_EQ(made->nsWindow->Level(), platform::kLevelFloating);
    // rfind with position 0 can match only at the very start, which makes this a prefix test. The
    // rest of the name is left open.
    EXPECT_EQ(made->uniqueName.rfind("com.orvosoftware.klangor.Record Settings_", 0), 0u);
    int width = 0, height = 0;
    made->GetFrameSize(&width, &height);
    // The size is given in characters, 60 by 20, and rounded to the nearest pixel. With a
    // character width of 7.51 the product 450.6 becomes 451.
    EXPECT_EQ(width, int(60 * dialog.charWidthPixels + 0.5f));
    EXPECT_EQ(height, int(20 * dialog.charHeightPixels + 0.5f));
    // Shown already: the same window, only raised.
    dialog.editCommandsFacet.ShowRecordSettingsWindow();
    EXPECT_EQ(dialog.editCommandsFacet.recordSettingsWindow.get(), made);
}

TEST_F(ViewSpeedCommands, RecordSettingsWindowPicksTheInputAfterAStopAndLeadsToTheRecordPage)
{
    WriteSettingString(kSettingsCurrentUser, "Software", "SVar", "SDCf");
    dialog.editCommandsFacet.ShowRecordSettingsWindow();
    auto* popup = dynamic_cast<KRRecordSettingsWindow*>(dialog.editCommandsFacet.recordSettingsWindow.get());
    ASSERT_NE(popup, nullptr);
    platform::View* v = popup->LWindow::view.get();
    // The one input device and its two channels, the stored choice selected.
    ASSERT_EQ(LPullDownList::GetItemCount(v, kRecordPopupDevices), 1);
    char text[260] = {};
    EXPECT_STREQ(LPullDownList::GetItemText(v, kRecordPopupDevices, 0, text), "Mic");
    EXPECT_EQ(LPullDownList::GetSelectedIndex(v, kRecordPopupDevices), 0);
    ASSERT_EQ(LPullDownList::GetItemCount(v, kRecordPopupInputs), 2);
    // A control has to exist and also have been laid out with some width. The id is printed on
    // failure because the loop hides which control it was.
    for (int32_t id :
         {kRecordPopupDeviceLabel, kRecordPopupListenLink, kRecordPopupSettingsLink, kRecordPopupDontShow}) {
        platform::View* control = LControl::Find(v, id);
        ASSERT_NE(control, nullptr) << id;
        EXPECT_GT(control->Frame().width, 0) << id;
    }

    // A take runs: picking the second input stops it first, then stores it.
    KRFileWindow* w = OpenTone(2.0);
    ASSERT_NE(w, nullptr);
    // "0" is the value with which ShowRecordSettingsWindow makes no window, as the previous test
    // checks. The popup under test was already made above and stays in use.
    WriteSettingString(kSettingsCurrentUser, "Settings", "bShowRecordingSettingsDialog", "0");
    WriteSettingString(kSettingsCurrentUser, "Recorder", "Mode", "3");
    dialog.OnCommand(3001, 0);
    ASSERT_EQ(dialog.RecorderState(), 2);
    LPullDownList::SetSelectedIndex(v, kRecordPopupInputs, 1);
    // Setting the index changes the list's selection; the test then sends the change command
    // itself, and that command must stop the take and store the choice.
    popup->OnCommand(kRecordPopupInputChanged, 0);
    EXPECT_EQ(dialog.RecorderState(), 0);
    // The list shows "Mic" but the stored device is "mic", and the channel's key is that stored
    // name followed by "Channel". The channel is a zero-based index, so the second input is "1".
    EXPECT_EQ(Setting("Settings", "RecordDevice"), "mic");
    EXPECT_EQ(Setting("Settings", "micChannel"), "1");

    // No input chosen among several: refused, nothing stored.
    LPullDownList::SetSelectedIndex(v, kRecordPopupInputs, -1);
    // With two inputs the list can yield 0 or 1, so a 7 that survives shows that the refused call
    // wrote nothing.
    WriteSettingString(kSettingsCurrentUser, "Settings", "micChannel", "7");
    EXPECT_FALSE(popup->ApplySelection());
    EXPECT_EQ(Setting("Settings", "micChannel"), "7");

    // "Do not show this again" is kept when the window goes; the Settings
    // link closes it and asks for the Record page.
    LButton::SetState(v, kRecordPopupDontShow, 1);
    // The setting has been "0" since the take was started. It is set to "1" so that the "0" read
    // at the end has to come from closing the window with the box ticked.
    WriteSettingString(kSettingsCurrentUser, "Settings", "bShowRecordingSettingsDialog", "1");
    popup->OnCommand(kRecordPopupSettingsLink, 0);
    EXPECT_FALSE(popup->nsWindow->IsVisible());
    EXPECT_EQ(Setting("Settings", "bShowRecordingSettingsDialog"), "0");
}

TEST_F(ViewSpeedCommands, RecordCommandShowsTheTutorialHintOnTheFirstSixTakesOnly)
{
    KRFileWindow* w = OpenTone(2.0);
    ASSERT_NE(w, nullptr);
    WriteSettingString(kSettingsCurrentUser, "Recorder", "Mode", "3");
    WriteSettingString(kSettingsCurrentUser, "Settings", "bShowRecordingSettingsDialog", "0");
    // Seven takes cross the limit once. Take 6 still shows the hint and brings the counter to 6;
    // take 7 shows none and leaves the counter at 6.
    for (int take = 1; take <= 7; ++take) {
        SCOPED_TRACE(take);
        dialog.bars.clear();
        dialog.OnCommand(3001, 0);
        ASSERT_EQ(dialog.RecorderState(), 2) << "recording in the stored mode";
        const std::vector<std::string> hint = {
            "Watch our recording and connecting devices tutorials.|Connect Devices:13007|Maybe Later"};
        EXPECT_EQ(dialog.bars, take <= 6 ? hint : std::vector<std::string>());
        EXPECT_EQ(ReadSettingInt("Record", "Start", 0), std::min(take, 6));
        // The take has to be fully stopped before the next round, so that the next 3001 starts
        // from state 0 and counts as a new take.
        ASSERT_TRUE(dialog.StopTransport(true));
        ASSERT_EQ(dialog.RecorderState(), 0);
    }
}

// The metronome settings dialog headless: the volume mapping and the
// one-second rule against sox-made WAVs, the enabling rules, and OK's checks
// and stores with the dialog driven inside its own modal loop.

#include "playback/metronome/metronome_settings_dialog.h"

#include "core/settings/settings_store.h"
#include "playback/metronome/metronome_builder.h"
#include "platform/ui/alert.h"
#include "tests/editor/files/raw_dialog_test_helper.h"
#include "tests/playback/devices/null_speakers_helper.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/controls/number_input.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/controls/text_input.h"
#include "toolkit/controls/value_controls.h"
#include "toolkit/window/base/command_routing.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using rawdialogs::Press;
using rawdialogs::TipAt;

std::string Stored(const char* key)
{
    char text[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, "Settings", key, "<none>", text);
    return text;
}

// Runs the dialog against a temporary sounds folder that holds beat.wav and claves.wav, with
// alerts recorded and answered at once so that no test waits for a user.
class MetronomeDialogTest : public ToolkitUiWithSettings
{
protected:
    void SetUp() override
    {
        ToolkitUiWithSettings::SetUp();
        speakers = std::make_unique<NullSpeakers>();
        // alertAnswer is read when an alert appears, so a test can choose the button by setting it
        // before Run.
        platform::SetAlertPresenter([this](platform::Alert& alert) {
            alerts.push_back(alert.messageText + "|" + alert.informativeText);
            alert.Respond(alertAnswer);
        });
        sounds = folder_ + "/sounds";
        ASSERT_EQ(system(("mkdir -p '" + sounds + "'").c_str()), 0);
        Sox(sounds + "/beat.wav", "44100", "0.03");
        Sox(sounds + "/claves.wav", "44100", "0.05");
    }
    void TearDown() override
    {
        // The presenter captures this fixture, so it is removed before the fixture is taken apart.
        // The base class is torn down last, the reverse of SetUp.
        platform::SetAlertPresenter(nullptr);
        speakers.reset();
        ToolkitUiWithSettings::TearDown();
    }
    static void Sox(const std::string& path, const char* rate, const char* seconds)
    {
        // Makes a mono 16-bit sine. The length in frames is rate x seconds: 0.05 s at 44100 Hz is
        // 2205 frames.
        const std::string command = std::string("sox -n -r ") + rate + " -c 1 -b 16 '" + path + "' synth " +
                                    seconds + " sine 1000 vol 0.5 2>/dev/null";
        ASSERT_EQ(system(command.c_str()), 0) << "sox is missing";
    }
    // Runs the dialog with the script inside its loop; true when it ended with OK.
    bool Run(std::function<void(MetronomeSettingsDialog&)> script)
    {
        // Every run makes a new dialog, while the stored settings carry over from one run to the
        // next within a test. The script has to be registered before the modal loop starts.
        MetronomeSettingsDialog dialog(sounds);
        rawdialogs::Respond<MetronomeSettingsDialog>(std::move(script));
        return RunMetronomeSettingsDialog(nullptr, dialog);
    }
    static void Check(MetronomeSettingsDialog& d, int32_t id, bool on)
    {
        // The state is set before the command is sent by hand, so the dialog's handler already
        // sees the new tick.
        LButton::SetState(d.view.get(), id, on ? 1 : 0);
        d.OnCommand(id, 0);
    }
    // One of the three sound buttons on, the others off, and its command.
    static void ChooseSound(MetronomeSettingsDialog& d, int32_t id)
    {
        // Setting the states by code does not rely on the buttons switching each other off:
        // exactly one is on when the command arrives.
        for (int32_t each : {kMetronomeDefaultSoundId, kMetronomeListSoundId, kMetronomeFileSoundId})
            LButton::SetState(d.view.get(), each, each == id ? 1 : 0);
        d.OnCommand(id, 0);
    }

    std::unique_ptr<NullSpeakers> speakers;
    std::vector<std::string> alerts;
    // The button an alert is answered with; the first one unless a test changes it.
    int alertAnswer = platform::kAlertFirstButton;
    std::string sounds;
};

TEST(MetronomeVolume, TheSliderSpansMinus48ToPlus12WithTheBottomSilent)
{
    struct Case
    {
        // The level maps to level x 60 / 100 - 48 in whole numbers: 2 gives 1 - 48 = -47, and 75
        // gives 45 - 48 = -3. A step of 0 is stored as -127 instead of -48.
        int32_t level, db;
    } toDb[] = {{0, -127}, {1, -127}, {2, -47}, {50, -18}, {75, -3}, {100, 12}}; // 1 x 60 / 100 is 0: the bottom
    for (const Case& c : toDb)
        EXPECT_EQ(MetronomeLevelToDb(c.level), c.db) << c.level;
    struct Back
    {
        // The way back is (dB + 48) x 100 / 60, so -18 gives 30 x 100 / 60 = 50. Values outside
        // -48 to 12 are limited to the ends of the slider.
        int32_t stored, level;
    } toLevel[] = {{-127, 0}, {-200, 0}, {-48, 0}, {-18, 50}, {-3, 75}, {12, 100}, {40, 100}, {300, 100}};
    for (const Back& c : toLevel)
        EXPECT_EQ(MetronomeVolumeToLevel(c.stored), c.level) << c.stored;
}

TEST(MetronomeControls, EnablingFollowsTheCheckBoxAndTheChosenSound)
{
    struct Case
    {
        bool enabled;
        int32_t choice;
        bool beats, file, list, preview;
    } cases[] = {
        {false, 1, false, false, false, false}, {true, 0, true, false, false, false},
        {true, 1, true, false, true, true},     {true, 2, true, true, false, true},
        {true, -1, true, false, false, true},
    };
    for (const Case& c : cases) {
        // Gives each case its own number in a failure: enabled with choice 2 is 12, enabled with
        // -1 is 9.
        SCOPED_TRACE(c.choice + 10 * c.enabled);
        const MetronomeControlStates s = ComputeMetronomeControlStates(c.enabled, c.choice);
        EXPECT_EQ(s.beatsAndVolume, c.beats);
        EXPECT_EQ(s.file, c.file);
        EXPECT_EQ(s.list, c.list);
        EXPECT_EQ(s.preview, c.preview);
    }
    EXPECT_EQ(MetronomeSettingsDialog::StartFolderOf("/home/u/clicks/a.wav"), "/home/u/clicks");
    // A file in the root keeps the slash as its folder, while a bare file name has no folder at
    // all.
    EXPECT_EQ(MetronomeSettingsDialog::StartFolderOf("/a.wav"), "/");
    EXPECT_EQ(MetronomeSettingsDialog::StartFolderOf("a.wav"), "");
}

TEST_F(MetronomeDialogTest, OffStoresOnlyTheSwitchEvenWithABadTempo)
{
    bool defaults = false;
    EXPECT_TRUE(Run([&](MetronomeSettingsDialog& d) {
        platform::View* v = d.view.get();
        // The values of a dialog with nothing stored. Level 75 is -3 dB on the slider's scale.
        defaults = LButton::GetState(v, kMetronomeEnableId) == 0 && LInputUpDown::GetValue(v, kMetronomeTempoId) == 120 &&
                   LInputUpDown::GetValue(v, kMetronomeBeatsId) == 4 &&
                   LTrackBar::GetValue(v, kMetronomeVolumeId) == 75 && d.Choice() == 0;
        // 5 is below the lowest tempo of 10, but with the metronome off OK does not check it and
        // the dialog still ends with OK.
        LInputUpDown::SetValue(v, kMetronomeTempoId, 5);
        Press(d, kCmdOK);
    }));
    EXPECT_TRUE(defaults);
    EXPECT_EQ(Stored("MetronomeEnabled"), "0");
    // A key that appears here would mean that OK wrote more than the switch, and the bad tempo
    // could be among it.
    for (const char* key : {"iMetronomeTempo", "iBeatsPerBar", "VolumeDB", "iMetronomeSound",
                            "MetronomeEnableCustomBeat", "MetronomeCustomBeatFilePath"})
        EXPECT_EQ(Stored(key), "<none>") << key;
}

TEST_F(MetronomeDialogTest, OkRefusesTempoAndBeatsOutsideTheirRangesThenStoresEverything)
{
    std::string tempoTip, beatsTip;
    bool stayed = false;
    // One dialog gets three OKs: the first is refused for the tempo, the second for the beats, and
    // the third is accepted.
    EXPECT_TRUE(Run([&](MetronomeSettingsDialog& d) {
        platform::View* v = d.view.get();
        Check(d, kMetronomeEnableId, true);
        LInputUpDown::SetValue(v, kMetronomeTempoId, 5);
        Press(d, kCmdOK);
        tempoTip = TipAt(d, kMetronomeTempoId);
        // The tempo is made valid before the beats are spoiled, so the second refusal can only
        // come from the beats.
        LInputUpDown::SetValue(v, kMetronomeTempoId, 140);
        LInputUpDown::SetValue(v, kMetronomeBeatsId, 25);
        Press(d, kCmdOK);
        beatsTip = TipAt(d, kMetronomeBeatsId);
        // Read after two refused OKs and before the last one, which closes the dialog.
        stayed = d.IsShown();
        LInputUpDown::SetValue(v, kMetronomeBeatsId, 7);
        LTrackBar::SetValue(v, kMetronomeVolumeId, 50);
        Press(d, kCmdOK);
    }));
    EXPECT_EQ(tempoTip, "Please input a number between 10 and 320.");
    EXPECT_EQ(beatsTip, "Please input a number between 1 and 24.");
    EXPECT_TRUE(stayed);
    EXPECT_EQ(Stored("MetronomeEnabled"), "1");
    EXPECT_EQ(Stored("iMetronomeTempo"), "140");
    EXPECT_EQ(Stored("iBeatsPerBar"), "7");
    EXPECT_EQ(Stored("VolumeDB"), "-18");
    EXPECT_EQ(Stored("iMetronomeSound"), "0");
    // The default sound is chosen, so the switch for a custom click is stored as off.
    EXPECT_EQ(Stored("MetronomeEnableCustomBeat"), "0");
}

TEST_F(MetronomeDialogTest, TheSliderStoresTheVolumeAtOnce)
{
    struct Case
    {
        int32_t level;
        const char* stored;
    } cases[] = {{0, "-127"}, {50, "-18"}, {100, "12"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        // The run ends with Cancel and returns false, yet the volume is stored: the slider's
        // command writes it without waiting for OK, and Cancel does not take it back.
        EXPECT_FALSE(Run([&](MetronomeSettingsDialog& d) {
            LTrackBar::SetValue(d.view.get(), kMetronomeVolumeId, c.level);
            d.OnCommand(kMetronomeVolumeId, 0);
            Press(d, kCmdCancel);
        }));
        EXPECT_EQ(Stored("VolumeDB"), c.stored);
    }
}

TEST_F(MetronomeDialogTest, AFileSoundMustLastAtMostOneSecondInWholeMilliseconds)
{
    // At 48 kHz 1.0004 s is 48019 frames (1000 ms) and 1.001 s is 48048 (1001 ms).
    struct Case
    {
        const char* seconds;
        bool accepted;
    } cases[] = {{"1.0004", true}, {"1.001", false}};
    alertAnswer = platform::kAlertFirstButton + 1; // "Close"
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        const std::string file = folder_ + "/click" + c.seconds + ".wav";
        Sox(file, "48000", c.seconds);
        alerts.clear();
        RemoveSettingValue(kSettingsCurrentUser, "Settings", "MetronomeCustomBeatFilePath");
        const bool ok = Run([&](MetronomeSettingsDialog& d) {
            Check(d, kMetronomeEnableId, true);
            // The text has to be in place before the sound is chosen, because that command loads
            // the file named in the field.
            LTextField::SetText(&d, kMetronomeFileId, file.c_str());
            ChooseSound(d, kMetronomeFileSoundId); // loads the typed file for the preview
            Press(d, kCmdOK);
            // A refused OK leaves the dialog open (after an OK that took, Cancel is too late).
            Press(d, kCmdCancel);
        });
        EXPECT_EQ(ok, c.accepted);
        // The typed file is stored as soon as it is loaded.
        EXPECT_EQ(Stored("MetronomeSelectFromFile"), file);
        if (c.accepted) {
            EXPECT_TRUE(alerts.empty());
            EXPECT_EQ(Stored("MetronomeCustomBeatFilePath"), file);
            EXPECT_EQ(Stored("iMetronomeSound"), "2");
            EXPECT_EQ(Stored("MetronomeEnableCustomBeat"), "1");
        } else {
            // Exactly one alert: loading the long file for the preview raises none, only OK does.
            ASSERT_EQ(alerts.size(), 1u);
            EXPECT_EQ(alerts[0], "Selected sound is too long|Please choose a sound no longer than 1 second. You "
                                 "can trim it first using Klangor.");
            EXPECT_EQ(Stored("MetronomeCustomBeatFilePath"), "<none>");
        }
    }
}

TEST_F(MetronomeDialogTest, AListSoundThatIsMissingIsRefusedAndOneThatIsThereIsStored)
{
    // Only "claves" (the second entry) is in the sounds folder.
    struct Case
    {
        int index;
        bool accepted;
    } cases[] = {{0, false}, {1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        alerts.clear();
        const bool ok = Run([&](MetronomeSettingsDialog& d) {
            Check(d, kMetronomeEnableId, true);
            LPullDownList::SetSelectedIndex(d.view.get(), kMetronomeSoundListId, c.index);
            ChooseSound(d, kMetronomeListSoundId);
            // Choosing a missing sound may already raise an alert, so the list is emptied here and
            // what is counted below comes from OK alone.
            alerts.clear(); // what the preview's loading said
            Press(d, kCmdOK);
            // Cancel is pressed only if OK was refused and the dialog is still open; without it
            // the loop would not end.
            if (d.IsShown())
                Press(d, kCmdCancel);
        });
        EXPECT_EQ(ok, c.accepted);
        // The list index is stored in both cases, even when OK refuses the sound and the dialog is
        // cancelled.
        EXPECT_EQ(Stored("iMetronomeSelList"), std::to_string(c.index));
        if (c.accepted) {
            EXPECT_EQ(Stored("MetronomeCustomBeatFilePath"), sounds + "/claves.wav");
        } else {
            ASSERT_EQ(alerts.size(), 1u);
            EXPECT_EQ(alerts[0], "Sound does not exist|Please check selected sound is correct.");
        }
    }
}

} // namespace

// The pages of "Klangor Settings" in a real sheet under the headless
// backend: what each reads, refuses and writes on OK.

#include "core/settings/settings_sections.h"
#include "core/settings/settings_store.h"
#include "editor/files/new_file.h"
#include "editor/furniture/options/appearance_page.h"
#include "editor/furniture/options/audio_page.h"
#include "editor/furniture/options/general_page.h"
#include "editor/furniture/options/options_sheet.h"
#include "editor/furniture/options/playback_pages.h"
#include "platform/ui/alert.h"
#include "platform/ui/file_panel.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/controls/combo_box.h"
#include "toolkit/controls/list_view.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/controls/text_input.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"

#include <gtest/gtest.h>

#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace {

// A copy of what an alert showed, taken when it is presented, so that tests can check it after the
// alert has been answered.
struct ShownAlert
{
    std::string title, text;
    std::vector<std::string> buttons;
    bool suppression;
};

// Gives an empty text for a missing key, so it cannot tell a missing key from one stored empty;
// Stored can.
std::string Value(const char* section, const char* key)
{
    char value[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, section, key, "", value);
    return value;
}

// Looks for the key itself, whatever its value. Tests use it to prove that a page wrote nothing or
// removed a key.
bool Stored(const char* section, const char* key)
{
    char full[kSettingKeySize];
    MakeSettingKey(full, section, key);
    return SettingExists(kSettingsCurrentUser, full);
}

void Set(const char* section, const char* key, const char* value)
{
    WriteSettingString(kSettingsCurrentUser, section, key, value);
}

// Runs real pages in a real sheet with nobody at the screen. Alerts and file panels are answered
// at once by presenters that read the fields below, so a test sets those fields first and then
// drives the page from a script inside the modal loop.
class OptionsPages : public ToolkitUi
{
protected:
    void SetUp() override
    {
        ToolkitUi::SetUp();
        // Many tests check what a page does when a key is missing, so these sections are emptied
        // before each test.
        for (const char* section :
             {"Settings", "Cache", "Player", "BeatMarks", "AutoDereverb", "AutoDenoise", "AutoEnhancer",
              "ExportBtn", "TranscriptBtn", "FreqSpectrum", "Analyzers", "VST Plugins", "VST Search Paths"})
            DeleteSettingsSection(kSettingsCurrentUser, section);
        // Plays the user: records the alert, then presses a button. Code that asks a question
        // therefore has its answer without any event from outside.
        platform::SetAlertPresenter([this](platform::Alert& alert) {
            alerts.push_back(
                {alert.messageText, alert.informativeText, alert.buttons, alert.showsSuppressionButton});
            // With no answer queued the second button is pressed. In the alerts tested here that
            // is "No" or "Cancel", so an unexpected question leads to a refusal.
            const int answer = answers.empty() ? 2 : answers.front();
            if (!answers.empty())
                answers.pop_front();
            // Set before Respond, so the tick is in place by the time the answer is handled.
            alert.suppressionState = tickSuppression;
            // Answers count from 1: answer 1 gives the first button's code itself, answer 2 the
            // code after it.
            alert.Respond(platform::kAlertFirstButton + answer - 1);
        });
        // An empty chosenFolder stands for a user who cancels the panel.
        platform::SetFilePanelPresenter([this](platform::FilePanel& panel) {
            if (chosenFolder.empty())
                panel.Cancel();
            else
                panel.Confirm({chosenFolder});
        });
        char pattern[] = "/tmp/klangor-options-XXXXXX";
        // mkdtemp fills in the X characters within the array and creates the folder, so the
        // pattern has to be a writable array and not a literal.
        root = mkdtemp(pattern);
    }
    void TearDown() override
    {
        // Both presenters capture this fixture, so they are taken away before it is destroyed.
        platform::SetAlertPresenter(nullptr);
        platform::SetFilePanelPresenter(nullptr);
        std::string command = "rm -rf '" + root + "'";
        EXPECT_EQ(system(command.c_str()), 0);
        ToolkitUi::TearDown();
    }

    // Runs a sheet holding the page; the script runs inside its modal loop.
    // True when the sheet ended with OK.
    bool Run(KROptionsPage& page, const std::function<void(KROptionsSheet&)>& script)
    {
        // The sheet lives only for this call, while the page belongs to the caller and can still
        // be inspected afterwards.
        KROptionsSheet sheet;
        sheet.AddOptionsPage(&page);
        sheet.onReady = script;
        // The script has to end the sheet with OK or Cancel. When a page refuses OK the sheet
        // stays open, so such scripts send Cancel as well.
        return sheet.RunOptions(nullptr, page.pageIndex);
    }
    // Sends the command straight to the window: control ids go to their page, OK and Cancel to the
    // sheet.
    static void Press(LWindow* window, int32_t command) { SendCommandToWindow(command, 0, window); }
    // Clicking a check box or radio button: its new state, then its command.
    static void Click(LWindow* page, int32_t id, bool on)
    {
        // Changes this one button only. Its radio partner keeps its state, so tests that pick one
        // radio button clear the other themselves.
        LButton::SetState(page->view.get(), id, on ? 1 : 0);
        Press(page, id);
    }
    static bool Ticked(LWindow* page, int32_t id) { return LButton::GetState(page->view.get(), id) == 1; }
    // False both for a disabled control and for one that does not exist.
    static bool Enabled(LWindow* page, int32_t id)
    {
        platform::View* control = LControl::Find(page->view.get(), id);
        return control && control->IsEnabled();
    }

    // In the order shown; tests that loop over cases clear it for each case.
    std::vector<ShownAlert> alerts;
    // Button numbers counted from 1, used up from the front, one for each alert.
    std::deque<int> answers;
    // Whether the user ticks the alert's suppression box; it applies to every alert until changed.
    bool tickSuppression = false;
    // The folder the next file panels return; empty means Cancel.
    std::string chosenFolder;
    // A fresh temporary folder for each test, deleted with its contents in TearDown.
    std::string root;
};

// ---- General

TEST_F(OptionsPages, GeneralRateIsCheckedForRangeThenForCommonRates)
{
    struct Case
    {
        const char* text;
        int answer;    // to the uncommon-rate question (0: none expected)
        bool asked;    // the question came
        bool bubble;   // the range bubble came
        bool accepted; // the page accepted
    };
    // 11000 is in range but uncommon, so the question decides: answer 2 refuses, answer 1 accepts.
    // 5000 and 192001 lie outside the range and get the bubble without a question. The limits 6000
    // and 192000 themselves pass without either.
    const Case cases[] = {
        {"11000", 2, true, false, false},  {"11000", 1, true, false, true},
        {"5000", 0, false, true, false},   {"192000", 0, false, false, true},
        {"100000", 2, true, false, false}, {"192001", 0, false, true, false},
        {"6000", 0, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        alerts.clear();
        answers.clear();
        if (c.answer)
            answers.push_back(c.answer);
        // Stored afresh for each case, so a refusal shows as 44100 still standing and not as the
        // rate accepted one case earlier.
        Set("Settings", "DefaultSampleRate", "44100");
        KRGeneralOptionsPage page("Untitled_%autonumber%", 0);
        bool accepted = false, open = false;
        std::string bubble;
        Run(page, [&](KROptionsSheet& sheet) {
            LComboBox::SetText(&page, kGeneralRateId, c.text);
            Press(&sheet, kCmdOK);
            // A page that refuses keeps the sheet alive after OK, which is how refusal is told
            // from acceptance here.
            open = sheet.IsAlive();
            accepted = !open;
            bubble = page.BubbleText();
            if (open)
                Press(&sheet, kCmdCancel);
        });
        EXPECT_EQ(accepted, c.accepted);
        // Fatal on a wrong count, because alerts[0] is read next.
        ASSERT_EQ(alerts.size(), c.asked ? 1u : 0u);
        if (c.asked) {
            EXPECT_EQ(alerts[0].title, "Uncommon Sample Rate");
            EXPECT_EQ(alerts[0].text,
                      std::string(c.text) + " is not a common sample rate. Do you wish to proceed?");
            EXPECT_EQ(alerts[0].buttons, (std::vector<std::string>{"Proceed", "No"}));
        }
        EXPECT_EQ(bubble, c.bubble ? "Sample rates must be between 6000 and 192000 samples per second." : "");
        // A refused rate must not reach the store, whether it failed on range or on the question.
        EXPECT_EQ(Value("Settings", "DefaultSampleRate"), c.accepted ? std::string(c.text) : "44100");
    }
}

TEST_F(OptionsPages, GeneralLayoutsStoreChannelsAndTwiceTheirIndex)
{
    struct Case
    {
        int layout;
        const char* channels;
        const char* surround;
    };
    // Layouts 0 and 1 store no surround value. From 2 on the channels stay at 2 and the surround
    // value is twice the index, for example layout 3 gives 6.
    const Case cases[] = {{0, "1", "0"}, {1, "2", "0"}, {2, "2", "4"}, {3, "2", "6"}, {4, "2", "8"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layout);
        {
            KRGeneralOptionsPage page("", 0);
            EXPECT_TRUE(Run(page, [&](KROptionsSheet& sheet) {
                LPullDownList::SetSelectedIndex(page.view.get(), kGeneralChannelsId, c.layout);
                Press(&sheet, kCmdOK);
            }));
        }
        EXPECT_EQ(Value("Settings", "DefaultChannels"), c.channels);
        EXPECT_EQ(Value("Settings", "DefaultSurroundChannels"), c.surround);
        // A new page has only the store to go by, so it must turn the two values back into the
        // layout: channels 2 with surround 6 shows entry 3.
        KRGeneralOptionsPage again("", 0);
        int shown = -1;
        Run(again, [&](KROptionsSheet& sheet) {
            shown = LPullDownList::GetSelectedIndex(again.view.get(), kGeneralChannelsId);
            // Leaves with Cancel so that this look does not write anything.
            Press(&sheet, kCmdCancel);
        });
        EXPECT_EQ(shown, c.layout) << "reopening selects the stored layout";
    }
}

TEST_F(OptionsPages, GeneralPromptModeLeavesABadRateAlone)
{
    Set("Settings", "DefaultSampleRate", "22050");
    KRGeneralOptionsPage page("", 0);
    bool rateEnabled = true;
    EXPECT_TRUE(Run(page, [&](KROptionsSheet& sheet) {
        Click(&page, kGeneralPromptId, true);
        // SetState only changes the button and sends no command, so UpdateControls is called next
        // to bring the enabled states in line with the radio buttons.
        LButton::SetState(page.view.get(), kGeneralUseDefaultsId, 0);
        page.UpdateControls();
        rateEnabled = Enabled(&page, kGeneralRateId);
        // Not a number at all, yet OK must go through: in prompt mode the rate is neither checked
        // nor written, so 22050 survives and no alert appears.
        LComboBox::SetText(&page, kGeneralRateId, "abc");
        Press(&sheet, kCmdOK);
    }));
    EXPECT_FALSE(rateEnabled);
    EXPECT_EQ(Value("Settings", "PromptSampleAndChannels"), "1");
    EXPECT_EQ(Value("Settings", "DefaultSampleRate"), "22050");
    EXPECT_TRUE(alerts.empty());
}

TEST_F(OptionsPages, GeneralPatternRulesInTheirOrder)
{
    EXPECT_STREQ(CheckFileNamePattern(""),
                 "Please make sure that you use the %autonumber% formatting tag in the file name format.");
    // The tag is matched with its letter case, so the capital form counts as missing.
    EXPECT_STREQ(CheckFileNamePattern("Untitled%AUTONUMBER%"),
                 "Please make sure that you use the %autonumber% formatting tag in the file name format.");
    // 250 letters plus the 12 characters of the tag make 262, just over the limit of 260.
    EXPECT_STREQ(CheckFileNamePattern(std::string(250, 'a') + "%autonumber%"),
                 "File name may not be more than 260 characters long");
    EXPECT_STREQ(CheckFileNamePattern(".a%autonumber%"), "File name may not start with a period");
    EXPECT_STREQ(CheckFileNamePattern("a\t%autonumber%"), "File name may not contain control characters");
    for (const char* bad : {"a:%autonumber%", "a/%autonumber%", "a\\%autonumber%"})
        EXPECT_STREQ(CheckFileNamePattern(bad), "File name may not contain characters : / \\") << bad;
    // Null means the pattern is accepted. A lone percent sign is allowed next to the tag.
    EXPECT_EQ(CheckFileNamePattern("100%_%autonumber%"), nullptr);
    // Pairs are taken from left to right and the result is not looked at again. In "%%%" the first
    // two signs become one and the third stays, which leaves "%%"; the single sign at the end is
    // kept.
    EXPECT_EQ(CollapsePercentPairs("a%%b%%%c%"), "a%b%%c%");
}

TEST_F(OptionsPages, GeneralPatternIsStoredCollapsedAndTheNumberOnlyOnOk)
{
    // The stored counter and the number handed to the page agree at the start; afterwards each is
    // checked separately.
    SetUntitledCounter(5);
    {
        KRGeneralOptionsPage page("Untitled_%autonumber%", 5);
        std::string example, number, bubble;
        EXPECT_TRUE(Run(page, [&](KROptionsSheet& sheet) {
            // Has no tag, so the first OK is refused and the sheet stays open for the second
            // attempt in the same script.
            LTextField::SetText(&page, kGeneralPatternId, "Take");
            // The field's own command follows the new text, as it would when a user types; the
            // example line is expected to follow from it.
            Press(&page, kGeneralPatternId);
            Press(&sheet, kCmdOK);
            bubble = page.BubbleText();
            LTextField::SetText(&page, kGeneralPatternId, "Take%%_%autonumber%_%autonumber%");
            Press(&page, kGeneralPatternId);
            char text[260];
            example = LControl::GetText(&page, kGeneralExampleId, text);
            // Only the label on the page goes to 0 here. The stored counter changes on OK, as the
            // cancelled run below shows with 9.
            Press(&page, kGeneralResetNumberId);
            number = LControl::GetText(&page, kGeneralAutoNumberId, text);
            Press(&sheet, kCmdOK);
        }));
        EXPECT_EQ(bubble,
                  "Please make sure that you use the %autonumber% formatting tag in the file name format.");
        EXPECT_EQ(example, "Example: Take%%_5_5") << "both tags take the number";
        EXPECT_EQ(number, "Next Auto Number : 0");
    }
    // The store gets the collapsed form with one percent sign, while the example line above still
    // shows both.
    EXPECT_EQ(Value("Settings", "FileNameFormat"), "Take%_%autonumber%_%autonumber%");
    EXPECT_EQ(GetUntitledCounter(), 0u);

    SetUntitledCounter(9);
    KRGeneralOptionsPage cancelled("Untitled_%autonumber%", 9);
    EXPECT_FALSE(Run(cancelled, [&](KROptionsSheet& sheet) {
        Press(&cancelled, kGeneralResetNumberId);
        Press(&sheet, kCmdCancel);
    }));
    EXPECT_EQ(GetUntitledCounter(), 9u) << "a cancelled dialog keeps the number";
}

TEST_F(OptionsPages, GeneralNeverPromptShowsTheInformationUntilTicked)
{
    struct Case
    {
        int answer;
        bool tick;
        bool accepted;
    };
    // Cancel refuses; Proceed with the box ticked stores "ShowPromptInfo" 0,
    // after which no box is shown.
    const Case cases[] = {{2, false, false}, {1, true, true}, {0, false, true}};
    // The order of the cases matters, since the settings are not cleared in between: the second
    // case stores ShowPromptInfo as 0, and the third relies on it to be accepted without a
    // question.
    for (const Case& c : cases) {
        alerts.clear();
        answers.clear();
        if (c.answer)
            answers.push_back(c.answer);
        tickSuppression = c.tick;
        KRGeneralOptionsPage page("", 0);
        bool accepted = Run(page, [&](KROptionsSheet& sheet) {
            LPullDownList::SetSelectedIndex(page.view.get(), kGeneralSaveAsId, 1);
            Press(&sheet, kCmdOK);
            // After the answer Cancel the page has refused and the sheet is still open, so it has
            // to be closed here for the loop to end.
            if (sheet.IsAlive())
                Press(&sheet, kCmdCancel);
        });
        EXPECT_EQ(accepted, c.accepted);
        // The case with answer 0 queues nothing and expects no alert at all.
        ASSERT_EQ(alerts.size(), c.answer ? 1u : 0u);
        if (c.answer) {
            EXPECT_EQ(alerts[0].title, "Information");
            EXPECT_EQ(alerts[0].buttons, (std::vector<std::string>{"Proceed", "Cancel", "Help"}));
            EXPECT_TRUE(alerts[0].suppression);
        }
        EXPECT_EQ(Value("Settings", "uppressSaveAsFormatPrompt"), "1") << "written before the question";
    }
    EXPECT_EQ(Value("Settings", "ShowPromptInfo"), "0");
}

// ---- Audio

TEST_F(OptionsPages, AudioRetentionMapsDaysToChoicesAndBack)
{
    struct Case
    {
        const char* stored;
        int shown;
        const char* written;
    };
    // Zero and negative days show entry 2 and write 0; 7 and 14 show entry 1 and write 14; 15, 90
    // and a missing value show entry 0 and write 28. Merely confirming the page therefore turns a
    // stored 7 into 14.
    const Case cases[] = {{"7", 1, "14"},  {"0", 2, "0"}, {"-3", 2, "0"}, {"14", 1, "14"},
                          {"15", 0, "28"}, {"", 0, "28"}, {"90", 0, "28"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        // An empty text in the table stands for a missing key, so the section is deleted instead
        // of storing an empty value.
        if (*c.stored)
            Set("Cache", "RetentionDays", c.stored);
        else
            DeleteSettingsSection(kSettingsCurrentUser, "Cache");
        bool changed = false;
        KRAudioOptionsPage page(&changed);
        int shown = -1;
        EXPECT_TRUE(Run(page, [&](KROptionsSheet& sheet) {
            shown = LPullDownList::GetSelectedIndex(page.view.get(), kAudioRetentionId);
            Press(&sheet, kCmdOK);
        }));
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(Value("Cache", "RetentionDays"), c.written);
        EXPECT_FALSE(changed) << "the default folder stays";
    }
}

TEST_F(OptionsPages, AudioChecksTheSpecifiedFolderInOrder)
{
    // A plain file, so that a path leading through it names a folder that cannot exist.
    const std::string file = root + "/plain";
    FILE* f = fopen(file.c_str(), "w");
    ASSERT_TRUE(f);
    fclose(f);
    struct Case
    {
        std::string folder;
        const char* message;
    };
    // The empty field has a message of its own and must be caught before the test for existence. A
    // path below a plain file counts as not existing, just like a missing folder.
    const Case cases[] = {
        {"", "Please enter a valid specified folder."},
        {root + "/missing", "The specified folder that you entered does not exist. Please try again."},
        {file + "/below", "The specified folder that you entered does not exist. Please try again."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        bool changed = false;
        KRAudioOptionsPage page(&changed);
        std::string bubble;
        bool open = false;
        Run(page, [&](KROptionsSheet& sheet) {
            Click(&page, kAudioOwnFolderId, true);
            LButton::SetState(page.view.get(), kAudioDefaultFolderId, 0);
            LTextField::SetText(&page, kAudioFolderId, c.folder.c_str());
            Press(&sheet, kCmdOK);
            open = sheet.IsAlive();
            bubble = page.BubbleText();
            // Every case here is expected to be refused, so Cancel is needed to leave the loop.
            Press(&sheet, kCmdCancel);
        });
        EXPECT_TRUE(open);
        EXPECT_EQ(bubble, c.message);
        EXPECT_FALSE(changed);
        // The key may be absent after a refusal; what matters is that the switch to an own folder
        // was not stored.
        EXPECT_NE(Value("Settings", "UseDefaultWorkingDir"), "0");
    }
}

TEST_F(OptionsPages, AudioFolderChangesSetTheFlagAndPathsCompareExactly)
{
    const std::string folder = root + "/Work";
    const std::string other = root + "/work";
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    // The two names differ only in case, so this succeeds only on a volume that tells cases apart.
    ASSERT_EQ(mkdir(other.c_str(), 0700), 0);
    // Each call uses a new page and a new flag, so the result speaks for that run alone. The
    // settings do carry over, and each later call compares its folder with the one stored before.
    auto confirm = [&](const std::string& entered) {
        bool changed = false;
        KRAudioOptionsPage page(&changed);
        EXPECT_TRUE(Run(page, [&](KROptionsSheet& sheet) {
            LButton::SetState(page.view.get(), kAudioDefaultFolderId, 0);
            Click(&page, kAudioOwnFolderId, true);
            LTextField::SetText(&page, kAudioFolderId, entered.c_str());
            Press(&sheet, kCmdOK);
        }));
        return changed;
    };
    EXPECT_TRUE(confirm(folder));
    EXPECT_EQ(Value("Settings", "UseDefaultWorkingDir"), "0");
    EXPECT_EQ(Value("Settings", "WorkingFolder"), folder);
    EXPECT_FALSE(confirm(folder)) << "the same folder again is no change";
    EXPECT_TRUE(confirm(other)) << "another letter case is another folder here";
    EXPECT_EQ(Value("Settings", "WorkingFolder"), other);

    // Back to the default folder: a change even when the paths agree.
    bool changed = false;
    KRAudioOptionsPage page(&changed);
    EXPECT_TRUE(Run(page, [&](KROptionsSheet& sheet) {
        // The own-folder button is cleared by hand because Click does not touch the partner
        // button.
        LButton::SetState(page.view.get(), kAudioOwnFolderId, 0);
        Click(&page, kAudioDefaultFolderId, true);
        Press(&sheet, kCmdOK);
    }));
    EXPECT_TRUE(changed);
    EXPECT_EQ(Value("Settings", "UseDefaultWorkingDir"), "1");
}

TEST_F(OptionsPages, AudioFreeSpaceIsFreeBlocksTimesFragmentSize)
{
    // The oracle: stat(1) on the same volume (%f free blocks, %S fragment size).
    std::string command = "stat -f -c '%f %S' '" + root + "'";
    FILE* p = popen(command.c_str(), "r");
    ASSERT_TRUE(p);
    unsigned long long blocks = 0, size = 0;
    ASSERT_EQ(fscanf(p, "%llu %llu", &blocks, &size), 2);
    pclose(p);
    uint64_t measured = 0;
    ASSERT_TRUE(MeasureFolderFreeSpace(root, &measured));
    // Other processes write meanwhile: within 64 MiB.
    const double expected = double(blocks) * double(size);
    // Compared as doubles, so a difference in either direction is measured properly; unsigned
    // subtraction would wrap when the second value is larger.
    EXPECT_NEAR(double(measured), expected, 64.0 * 1024 * 1024);

    // A folder that cannot be reached is measured on the root volume.
    uint64_t unreachable = 0, rootFree = 0;
    // Neither part of this path exists below the fresh root, so the measurement has to fall back.
    ASSERT_TRUE(MeasureFolderFreeSpace(root + "/plain/none", &unreachable));
    ASSERT_TRUE(MeasureFolderFreeSpace("/", &rootFree));
    EXPECT_NEAR(double(unreachable), double(rootFree), 64.0 * 1024 * 1024);
}

TEST_F(OptionsPages, AudioBrowsePutsTheChosenFolderIn)
{
    const std::string folder = root + "/chosen";
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    // Makes the file panel confirm this folder when Browse opens it.
    chosenFolder = folder;
    bool changed = false;
    KRAudioOptionsPage page(&changed);
    std::string shown, bubble;
    bool cleanUpAfter = true;
    Run(page, [&](KROptionsSheet& sheet) {
        LButton::SetState(page.view.get(), kAudioDefaultFolderId, 0);
        Click(&page, kAudioOwnFolderId, true);
        Press(&page, kAudioBrowseId);
        LTextField::GetTextLong(&page, kAudioFolderId, &shown);
        // Read before the clean-up is pressed, so the text belongs to the browsing.
        bubble = page.BubbleText();
        Press(&page, kAudioCleanUpId);
        cleanUpAfter = Enabled(&page, kAudioCleanUpId);
        Press(&sheet, kCmdCancel);
    });
    EXPECT_EQ(shown, folder);
    uint64_t free = 0;
    ASSERT_TRUE(MeasureFolderFreeSpace(folder, &free));
    // Whether the warning appears depends on the volume the test runs on, so the expected text is
    // worked out from the space measured here.
    EXPECT_EQ(bubble, free < kLowFolderSpace ? "This folder is running out of disk space." : "");
    EXPECT_FALSE(cleanUpAfter) << "the clean-up runs once per dialog";
    EXPECT_FALSE(changed) << "nothing is written on Cancel";
}

TEST_F(OptionsPages, AudioBoxesKeepTheirTicksWhenDisabled)
{
    Set("Settings", "MiddleSilenceDetectionEnable", "1");
    Set("Settings", "AutoTrimThreshold", "-30");
    bool changed = false;
    KRAudioOptionsPage page(&changed);
    bool middleEnabled = true;
    EXPECT_TRUE(Run(page, [&](KROptionsSheet& sheet) {
        // Unticking the silence box disables the middle-silence box. Its tick must survive that
        // and be stored as 1, so turning the first box on again later loses no choice.
        Click(&page, kAudioSilenceId, false);
        middleEnabled = Enabled(&page, kAudioMiddleSilenceId);
        Press(&sheet, kCmdOK);
    }));
    EXPECT_FALSE(middleEnabled);
    EXPECT_EQ(Value("Settings", "SilenceDetectionEnable"), "0");
    EXPECT_EQ(Value("Settings", "MiddleSilenceDetectionEnable"), "1");
    EXPECT_EQ(Value("Settings", "AutoTrimThreshold"), "-30");
    EXPECT_EQ(Value("AutoDereverb", "bEnabled"), "1") << "missing counts as on";
    EXPECT_EQ(Value("AutoDenoise", "bEnabled"), "1");
    // No device was stored, so OK writes the default device's name instead of leaving the key out.
    EXPECT_EQ(Value("Player", "Device"), "Default Playback Device");
}

// The speech box stores a choice only when one was stored or the box was
// changed: an OK that leaves it untouched lets the first voice file still
// switch the analyzer on.
TEST_F(OptionsPages, AudioSpeechBoxStoresAChoiceOnlyWhenThereIsOne)
{
    // The first row is the special one: nothing stored and nothing clicked leaves nothing stored.
    // In the other rows a click decides the value, and without one the stored value is kept.
    const struct
    {
        const char* stored; // "" none
        int click;          // -1 untouched, else the state set
        const char* after;
    } cases[] = {{"", -1, ""}, {"", 1, "1"}, {"0", -1, "0"}, {"1", -1, "1"}, {"1", 0, "0"}, {"0", 1, "1"}};
    for (const auto& c : cases) {
        // The value written by the previous row is still in the store, so a row that starts
        // without one has to delete it.
        if (*c.stored)
            Set("Analyzers", "EnableSpeechAnalyzer", c.stored);
        else
            DeleteSetting("Analyzers", "EnableSpeechAnalyzer");
        bool changed = false;
        KRAudioOptionsPage page(&changed);
        EXPECT_TRUE(Run(page, [&](KROptionsSheet& sheet) {
            if (c.click >= 0)
                Click(&page, kAudioSpeechId, c.click == 1);
            Press(&sheet, kCmdOK);
        }));
        EXPECT_EQ(Value("Analyzers", "EnableSpeechAnalyzer"), c.after) << c.stored << " " << c.click;
    }
}

// ---- Appearance and Mouse

TEST_F(OptionsPages, AppearanceArrangementsExcludeEachOther)
{
    Set("Settings", "AutoArrangeWindows", "1");
    Set("Settings", "MaximizeWindows", "1");
    // The argument decides whether the key-detection box exists: false here, true in the next
    // test.
    KRAppearanceOptionsPage page(false);
    // Each flag starts as the opposite of what is expected, so a script that never ran could not
    // pass.
    bool arrange = false, maximize = true, maximizeEnabled = true, bookmarks = false, dbLines = true;
    bool hasKeyBox = true;
    EXPECT_TRUE(Run(page, [&](KROptionsSheet& sheet) {
        arrange = Ticked(&page, kAppearanceArrangeId);
        maximize = Ticked(&page, kAppearanceMaximizeId);
        maximizeEnabled = Enabled(&page, kAppearanceMaximizeId);
        bookmarks = Ticked(&page, 34602);
        dbLines = Ticked(&page, 34603);
        hasKeyBox = LControl::Find(page.view.get(), kAppearanceKeyDetectionId) != nullptr;
        Press(&sheet, kCmdOK);
    }));
    EXPECT_TRUE(arrange);
    EXPECT_FALSE(maximize);
    EXPECT_FALSE(maximizeEnabled);
    EXPECT_TRUE(bookmarks) << "missing ShowBookmarkList counts as on";
    EXPECT_FALSE(dbLines) << "missing ShowDBLines counts as off";
    EXPECT_FALSE(hasKeyBox);
    EXPECT_EQ(Value("Settings", "AutoArrangeWindows"), "1");
    // OK writes back what the page showed, which clears up the contradiction in the store.
    EXPECT_EQ(Value("Settings", "MaximizeWindows"), "0");
    // With no box on the page the key must not be written either.
    EXPECT_FALSE(Stored("Settings", "AutoDetectKeyOnLoad"));
    EXPECT_EQ(Value("BeatMarks", "Pending"), "0");
    EXPECT_EQ(Value("Settings", "RegionsWarnUserWhenClosing"), "1");
}

TEST_F(OptionsPages, AppearanceBeatMarksClickedTwiceStillPend)
{
    KRAppearanceOptionsPage page(true);
    bool hasKeyBox = false;
    EXPECT_TRUE(Run(page, [&](KROptionsSheet& sheet) {
        const bool first = Ticked(&page, kAppearanceBeatMarksId);
        // Two clicks bring the box back to its first state. Pending becomes 1 all the same,
        // because a click counts and not a net change; the test above, without any click, gets 0.
        Click(&page, kAppearanceBeatMarksId, !first);
        Click(&page, kAppearanceBeatMarksId, first);
        hasKeyBox = LControl::Find(page.view.get(), kAppearanceKeyDetectionId) != nullptr;
        Press(&sheet, kCmdOK);
    }));
    EXPECT_TRUE(hasKeyBox);
    EXPECT_EQ(Value("BeatMarks", "Pending"), "1");
    EXPECT_TRUE(Stored("Settings", "AutoDetectKeyOnLoad"));
}

TEST_F(OptionsPages, MouseWritesTheChangeMarkOnlyOnAChange)
{
    {
        KRMouseOptionsPage page;
        // An untouched OK still writes the current choice as 0, but must leave out the mark that
        // says it changed.
        EXPECT_TRUE(Run(page, [&](KROptionsSheet& sheet) { Press(&sheet, kCmdOK); }));
    }
    EXPECT_FALSE(Stored("Settings", "bZoomTypeChanged"));
    EXPECT_EQ(Value("Settings", "bZoomToMouse"), "0");
    KRMouseOptionsPage page;
    EXPECT_TRUE(Run(page, [&](KROptionsSheet& sheet) {
        LButton::SetState(page.view.get(), kMouseCursorId, 0);
        Click(&page, kMouseLocationId, true);
        Press(&sheet, kCmdOK);
    }));
    EXPECT_EQ(Value("Settings", "bZoomTypeChanged"), "1");
    EXPECT_EQ(Value("Settings", "bZoomToMouse"), "1");
}

// ---- Playback and VSTs

TEST_F(OptionsPages, PlaybackBoxesAreClearWithoutKeys)
{
    KRPlaybackOptionsPage page;
    std::vector<bool> ticks;
    EXPECT_TRUE(Run(page, [&](KROptionsSheet& sheet) {
        for (int32_t id = kPlaybackFirstBoxId; id <= kPlaybackLastBoxId; ++id)
            ticks.push_back(Ticked(&page, id));
        Click(&page, 36602, true);
        Press(&sheet, kCmdOK);
    }));
    // The count is checked along with the values: the id range has to yield exactly five boxes.
    EXPECT_EQ(ticks, std::vector<bool>(5, false));
    EXPECT_EQ(Value("Settings", "PlayBookMark"), "1");
    // A box left clear is written as 0, not skipped.
    EXPECT_EQ(Value("Settings", "PlayWhenOpen"), "0");
}

// Stores folder n under its own numbered section, for example "VST Search Paths/2/Path". A null
// enable leaves that key out, which lets a test check the default.
void StoreVstFolder(int n, const std::string& path, const char* enable)
{
    const std::string section = "VST Search Paths/" + std::to_string(n) + "/";
    // The numbered section may not exist yet, so its parent levels are created before the values
    // are written.
    CreateSettingParents(kSettingsCurrentUser, (section + "Path").c_str());
    Set(section.c_str(), "Path", path.c_str());
    if (enable)
        Set(section.c_str(), "Enable", enable);
}

std::string VstPath(int n)
{
    return Value(("VST Search Paths/" + std::to_string(n) + "/").c_str(), "Path");
}

// Tells whether anything is left below number n, which shows that a dropped folder lost its whole
// section and not just its path.
bool VstSection(int n)
{
    return SettingsSectionHasChildren(LSettingsKey(kSettingsCurrentUser, "VST Search Paths"),
                                      std::to_string(n).c_str());
}

TEST_F(OptionsPages, VstDeletingTheFirstOfThreeRenumbersAndRescans)
{
    StoreVstFolder(1, "/opt/a", "1");
    StoreVstFolder(2, "/opt/b", "0");
    StoreVstFolder(3, "/opt/c", nullptr);
    // The number is one more than the last folder's: three folders give 4, and after one is
    // deleted 3 is stored.
    Set("Settings", "NumVSTSearchPaths", "4");
    // Stands for an existing plugin list; when it disappears, the page has asked for a new scan.
    Set("VST Plugins", "Count", "7");
    KRVstPathsPage page;
    std::vector<bool> ticks;
    EXPECT_TRUE(Run(page, [&](KROptionsSheet& sheet) {
        for (int32_t row = 0; row < LListView::GetRowCount(page.view.get(), kVstListId); ++row)
            ticks.push_back(LListView::IsRowChecked(page.view.get(), kVstListId, row));
        // Delete acts on the selected row, so the row is selected first.
        LListView::SelectRow(page.view.get(), kVstListId, 0);
        Press(&page, kVstDeleteId);
        Press(&sheet, kCmdOK);
    }));
    EXPECT_EQ(ticks, (std::vector<bool>{true, false, true})) << "a missing Enable counts as included";
    // The remaining folders move up by one and take their ticks along: /opt/b goes from 2 to 1
    // with its 0, and /opt/c from 3 to 2, where its missing Enable is now written as 1. The old
    // section 3 must go.
    EXPECT_EQ(VstPath(1), "/opt/b");
    EXPECT_EQ(Value("VST Search Paths/1/", "Enable"), "0");
    EXPECT_EQ(VstPath(2), "/opt/c");
    EXPECT_EQ(Value("VST Search Paths/2/", "Enable"), "1");
    EXPECT_FALSE(VstSection(3));
    EXPECT_EQ(Value("Settings", "NumVSTSearchPaths"), "3");
    EXPECT_FALSE(Stored("VST Plugins", "Count"));
    EXPECT_EQ(Value("Settings", "bVSTPathChanged"), "1");
}

TEST_F(OptionsPages, VstUnchangedListLeavesThePluginListAlone)
{
    StoreVstFolder(1, "/opt/a", "1");
    // Number 2 is left out on purpose: a gap must be skipped when reading and closed when writing.
    StoreVstFolder(3, "/opt/c", "1");
    Set("Settings", "NumVSTSearchPaths", "5");
    Set("VST Plugins", "Count", "7");
    {
        // Two rows from 1 and 3, stored as 1 and 2: a change.
        KRVstPathsPage page;
        int rows = 0;
        EXPECT_TRUE(Run(page, [&](KROptionsSheet& sheet) {
            rows = LListView::GetRowCount(page.view.get(), kVstListId);
            Press(&sheet, kCmdOK);
        }));
        EXPECT_EQ(rows, 2);
        EXPECT_EQ(VstPath(2), "/opt/c");
        EXPECT_FALSE(VstSection(3));
        EXPECT_EQ(Value("Settings", "NumVSTSearchPaths"), "3");
    }
    // The first run counted as a change, so both traces are put back before the run that must
    // leave them alone.
    Set("VST Plugins", "Count", "7");
    Set("Settings", "bVSTPathChanged", "0");
    KRVstPathsPage page;
    std::string bubble;
    EXPECT_TRUE(Run(page, [&](KROptionsSheet& sheet) {
        chosenFolder = "/opt/a";
        // The file panel returns a folder that is already listed. The page refuses it with a
        // bubble, the list stays as it was, and OK therefore finds no change.
        Press(&page, kVstAddId);
        bubble = page.BubbleText();
        Press(&sheet, kCmdOK);
    }));
    EXPECT_EQ(bubble, "The folder: \"/opt/a\" is already in the list.");
    EXPECT_EQ(Value("VST Plugins", "Count"), "7");
    EXPECT_EQ(Value("Settings", "bVSTPathChanged"), "0");
}

TEST_F(OptionsPages, VstUntickingAndRefreshForceARescan)
{
    StoreVstFolder(1, "/opt/a", "1");
    Set("Settings", "NumVSTSearchPaths", "2");
    Set("VST Plugins", "Count", "7");
    KRVstPathsPage page;
    bool pluginsAfterRefresh = true;
    // The run ends with Cancel and returns false, but what Refresh did must remain.
    EXPECT_FALSE(Run(page, [&](KROptionsSheet& sheet) {
        Press(&page, kVstRefreshId);
        // Looked up before Cancel is sent, so the removal can only come from Refresh and not from
        // closing the sheet.
        pluginsAfterRefresh = Stored("VST Plugins", "Count");
        Press(&sheet, kCmdCancel);
    }));
    EXPECT_FALSE(pluginsAfterRefresh) << "Refresh acts at once";
    EXPECT_EQ(Value("Settings", "bVSTPathChanged"), "1");
    // Reset after Refresh, so that the next run has to set the mark and remove the list on its own
    // account.
    Set("Settings", "bVSTPathChanged", "0");
    Set("VST Plugins", "Count", "7");
    KRVstPathsPage again;
    EXPECT_TRUE(Run(again, [&](KROptionsSheet& sheet) {
        // Only the tick changes and the path stays the same; that alone must count as a change.
        LListView::SetRowChecked(again.view.get(), kVstListId, 0, false);
        Press(&sheet, kCmdOK);
    }));
    EXPECT_EQ(Value("VST Search Paths/1/", "Enable"), "0");
    EXPECT_EQ(VstPath(1), "/opt/a");
    EXPECT_EQ(Value("Settings", "bVSTPathChanged"), "1");
    EXPECT_FALSE(Stored("VST Plugins", "Count"));
}

// ---- the sheet

TEST_F(OptionsPages, ARefusingPageComesToTheFrontAndEarlierPagesHaveWritten)
{
    bool changed = false;
    KRGeneralOptionsPage general("", 0);
    KRAudioOptionsPage audio(&changed);
    KRPlaybackOptionsPage playback;
    KROptionsSheet sheet;
    // The order of adding is the order of the tabs and also the order in which the pages write on
    // OK, which the last two checks depend on.
    sheet.AddOptionsPage(&general);
    sheet.AddOptionsPage(&audio);
    sheet.AddOptionsPage(&playback);
    KROptionsPage* front = nullptr;
    std::vector<std::string> tabs;
    sheet.onReady = [&](KROptionsSheet& s) {
        for (int i = 0; i < s.tabView->count(); ++i)
            tabs.push_back(s.tabView->tabViewItemAtIndex(i)->Label());
        // Gives the first page a change it can store, and prompt mode keeps its rate from being
        // checked.
        Click(&general, kGeneralPromptId, true);
        LButton::SetState(general.view.get(), kGeneralUseDefaultsId, 0);
        LButton::SetState(audio.view.get(), kAudioDefaultFolderId, 0);
        Click(&audio, kAudioOwnFolderId, true);
        // An own folder with an empty name is what the audio page refuses.
        LTextField::SetText(&audio, kAudioFolderId, "");
        Click(&playback, 36600, true);
        // OK goes through the pages in order: general writes, audio refuses, and playback is not
        // reached, so its tick is not stored.
        Press(&s, kCmdOK);
        front = s.SelectedPage();
        Press(&s, kCmdCancel);
    };
    // The sheet opens on the last tab, so finding the audio page in front proves that the refusal
    // brought it there.
    EXPECT_FALSE(sheet.RunOptions(nullptr, kOptionsPlaybackPage));
    EXPECT_EQ(tabs, (std::vector<std::string>{"General", "Audio", "Playback"}));
    EXPECT_EQ(front, &audio);
    EXPECT_EQ(Value("Settings", "PromptSampleAndChannels"), "1") << "the page before wrote";
    EXPECT_FALSE(Stored("Settings", "PlayWhenOpen")) << "the page after did not";
}

} // namespace

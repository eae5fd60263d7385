// The Export to Video wizard run modally without a display and driven from
// inside its loop: first-use choices, the stored flags read by their first
// character, the refusals of both pages with their texts, the overwrite
// question and the fixed output that skips it.

#include "video/export/export_video_wizard.h"

#include "core/settings/settings_store.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/alert.h"
#include "platform/ui/application.h"
#include "platform/ui/headless/inject.h"
#include "tests/effects/framework/framework_test_helper.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/controls/text_input.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// Runs a test's script inside the modal loop, once the base class has set up its pages. Each
// script has to close the wizard itself, by Cancel or by an OK that the last page accepts, because
// Run does not return before that.
struct ScriptedExportWizard : ExportVideoWizard
{
    using ExportVideoWizard::ExportVideoWizard;
    std::function<void(ScriptedExportWizard&)> script;
    void OnReady() override
    {
        ExportVideoWizard::OnReady();
        // Calling an empty std::function would throw, so a wizard without a script just opens.
        if (script)
            script(*this);
    }
    // Goes to the window directly, without a click. The scripts read the page or a field in the
    // very next statement, so they rely on the command being handled before Press returns.
    void Press(int32_t command) { SendCommandToWindow(command, 0, this); }
    // 0 is the background page, 1 the properties page.
    int Current() { return tabView->getCurrentTab(); }
    platform::View* Background() { return backgroundPage.view.get(); }
    platform::View* Properties() { return propertiesPage.view.get(); }
};

// Gives each test its own settings, home folder, screen size and alert answers, so that neither
// the user's configuration nor a real display affects the results.
class ExportVideoWizardPages : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Has to come first, because home_ is built from the sandbox folder. If it fails, the test
        // body is not run.
        ASSERT_TRUE(sandbox.Enter("export-wizard"));
        const char* home = getenv("HOME");
        // Copied into a string, since the pointer from getenv may not survive the setenv below.
        oldHome_ = home ? home : "";
        home_ = sandbox.Folder() + "/home";
        std::filesystem::create_directories(home_);
        setenv("HOME", home_.c_str(), 1);
        platform::headless::SetScreens({1920, 1080}, 1.0);
        // Answers each alert at once, so none waits for a user, and records it as
        // "message|informative text". The answer is read when the alert appears, so a test can
        // change it between runs.
        platform::SetAlertPresenter([this](platform::Alert& alert) {
            alerts.push_back(alert.messageText + "|" + alert.informativeText);
            alert.Respond(answer);
        });
    }
    void TearDown() override
    {
        // The presenter captures this fixture and must not outlive it.
        platform::SetAlertPresenter(nullptr);
        // Work still posted is run before the window check, so the check sees its effects and
        // nothing spills over into the next test.
        while (platform::RunLoop::PendingPosts() > 0)
            platform::RunLoop::Step(false);
        EXPECT_TRUE(platform::Application::Shared().Windows().empty()) << "a window was left open";
        setenv("HOME", oldHome_.c_str(), 1);
        sandbox.Leave();
    }
    // Takes raw text, so tests can also store malformed values such as "0junk". The tests call it
    // before they build the wizard that is to see the value.
    static void Store(const char* key, const char* value)
    {
        WriteSettingString(kSettingsCurrentUser, kExportVideoSection, key, value);
    }

    fwtest::ConfigSandbox sandbox;
    std::vector<std::string> alerts;
    // The first button accepts the overwrite question; tests that want a refusal set another one.
    int answer = platform::kAlertFirstButton;
    std::string home_, oldHome_;
};

// Nothing is stored beforehand, so the values seen are the wizard's own defaults. The two OK
// presses then accept both pages unchanged.
TEST_F(ExportVideoWizardPages, FirstUseChoicesAndTheDefaultExport)
{
    ExportVideoOptions options;
    options.fileName = "a-b_c";
    ScriptedExportWizard wizard(&options);
    std::vector<int> radios, checks;
    // -1 matches none of the expected values, so a script that never ran cannot pass.
    int frameWidth = -1, format = -1, rate = -1, resolution = -1, aspect = -1, afterFirst = -1;
    std::string folder, name, finish, title;
    wizard.script = [&](ScriptedExportWizard& w) {
        platform::View* b = w.Background();
        for (int32_t id : {kExportDefaultRadioId, kExportImageRadioId, kExportWaveformRadioId, kExportSpectrumRadioId,
                           kExportNoBackgroundRadioId})
            radios.push_back(LButton::GetState(b, id));
        for (int32_t id : {kExportWatermarkCheckId, kExportVolumeCheckId, kExportTimeCheckId})
            checks.push_back(LButton::GetState(b, id));
        frameWidth = LPullDownList::GetSelectedIndex(b, kExportFrameWidthListId);
        char text[260];
        // Read before the first OK, while the background page is still showing. The text is copied
        // into a string that outlives the buffer.
        finish = LControl::GetText(&w, kCmdWizardFinish, text);
        title = w.backgroundPage.pageViewItem->title->text;
        w.Press(kCmdOK);
        afterFirst = w.Current();
        platform::View* p = w.Properties();
        LTextField::GetTextLong(&w.propertiesPage, kExportFolderId, &folder);
        LTextField::GetTextLong(&w.propertiesPage, kExportFileNameId, &name);
        format = LPullDownList::GetSelectedIndex(p, kExportFormatListId);
        rate = LPullDownList::GetSelectedIndex(p, kExportFrameRateListId);
        resolution = LPullDownList::GetSelectedIndex(p, kExportResolutionListId);
        aspect = LPullDownList::GetSelectedIndex(p, kExportAspectListId);
        // The second OK finishes the wizard, which is why Run returns true.
        w.Press(kCmdOK);
    };
    EXPECT_TRUE(wizard.Run(nullptr, "Export to Video"));
    EXPECT_EQ(radios, (std::vector<int>{1, 0, 0, 0, 0}));
    EXPECT_EQ(checks, (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(frameWidth, 1);
    EXPECT_EQ(finish, "Export Video");
    EXPECT_EQ(title, "Video Display Settings");
    EXPECT_EQ(afterFirst, 1);
    EXPECT_EQ(folder, home_ + "/Videos");
    EXPECT_EQ(name, "a-b_c");
    // These are list positions, not values: format 0 leads to the ".mp4" ending and rate 1 to the
    // 30.0 frames checked below.
    EXPECT_EQ((std::vector<int>{format, rate, resolution, aspect}), (std::vector<int>{0, 1, 0, 0}));
    EXPECT_TRUE(alerts.empty());
    EXPECT_EQ(options.backgroundType, kExportBackgroundDefault);
    // Folder, file name and the format's ending joined: home_/Videos, "a-b_c" and ".mp4".
    EXPECT_EQ(options.outputPath, home_ + "/Videos/a-b_c.mp4");
    EXPECT_EQ(options.frameRate, 30.0);
    EXPECT_EQ(options.resolution, 0);
    EXPECT_EQ(options.aspectRatio, kExportAspect16x9);
    EXPECT_TRUE(options.includeWatermark && options.includeVolumeVisualizer && options.includeTimeVisualizer);
    char stored[kSettingTextSize];
    // The key must match the wizard's spelling letter for letter; any other would return the empty
    // fallback.
    ReadSettingString(kSettingsCurrentUser, kExportVideoSection, "IncludeWartermark", "", stored);
    EXPECT_STREQ(stored, "1");
    // The fallback is 0, so reading 1 proves that the type was really written.
    EXPECT_EQ(ReadSettingInt(kExportVideoSection, "BackgroundType", 0), 1);
}

// Only a leading 0 clears a box: "0junk" gives 0 because the rest is ignored, while "no" gives 1
// because it starts with another character.
TEST_F(ExportVideoWizardPages, StoredFlagsByTheirFirstCharacter)
{
    const struct
    {
        const char* stored;
        int state;
    } cases[] = {{"0", 0}, {"0junk", 0}, {"1", 1}, {"no", 1}, {"", 1}};
    for (const auto& c : cases) {
        // All three flags get the same text, so one run per case covers each check box.
        Store("IncludeWartermark", c.stored);
        Store("IncludeVolumeVisializer", c.stored);
        Store("IncludeTimeVisializer", c.stored);
        ExportVideoOptions options;
        ScriptedExportWizard wizard(&options);
        std::vector<int> states;
        wizard.script = [&](ScriptedExportWizard& w) {
            for (int32_t id : {kExportWatermarkCheckId, kExportVolumeCheckId, kExportTimeCheckId})
                states.push_back(LButton::GetState(w.Background(), id));
            w.Press(kCmdCancel);
        };
        EXPECT_FALSE(wizard.Run(nullptr, "Export to Video"));
        EXPECT_EQ(states, (std::vector<int>{c.state, c.state, c.state})) << '"' << c.stored << '"';
    }
}

// A stored background checks its button, the animated ones included, and
// the waveform's zoom list is enabled only with the waveform; OK keeps the
// stored type.
TEST_F(ExportVideoWizardPages, StoredBackgroundChecksItsButton)
{
    const struct
    {
        const char* stored;
        int32_t radio, type;
        bool zoomList;
    } cases[] = {
        {"3", kExportWaveformRadioId, kExportBackgroundWaveform, true},
        {"4", kExportSpectrumRadioId, kExportBackgroundSpectrum, false},
        {"5", kExportNoBackgroundRadioId, kExportBackgroundNone, false},
    };
    for (const auto& c : cases) {
        // Adds the stored value to any failure message, which tells the cases apart.
        SCOPED_TRACE(c.stored);
        Store("BackgroundType", c.stored);
        ExportVideoOptions options;
        ScriptedExportWizard wizard(&options);
        int state = -1;
        // Starts as the opposite of what is expected, so the check fails if the script never sets
        // it. For "3" it starts false and must become true.
        bool radioEnabled = false, zoomEnabled = !c.zoomList;
        wizard.script = [&](ScriptedExportWizard& w) {
            state = LButton::GetState(w.Background(), c.radio);
            radioEnabled = LControl::Find(w.Background(), c.radio)->IsEnabled();
            zoomEnabled = LControl::Find(w.Background(), kExportFrameWidthListId)->IsEnabled();
            w.Press(kCmdOK); // the background page's OK stores the type
            w.Press(kCmdCancel);
        };
        EXPECT_FALSE(wizard.Run(nullptr, "Export to Video"));
        EXPECT_EQ(state, 1);
        EXPECT_TRUE(radioEnabled);
        EXPECT_EQ(zoomEnabled, c.zoomList);
        // Holds although Run returned false: the type reaches the options at the background page's
        // OK, not at the end.
        EXPECT_EQ(options.backgroundType, c.type);
    }
}

// Each refusal must raise its alert and leave the wizard on the same page, so the script can carry
// on from there.
TEST_F(ExportVideoWizardPages, RefusalsKeepThePage)
{
    // No background chosen.
    {
        // "9" matches none of the radio buttons, so the page opens with no choice and its OK is
        // refused.
        Store("BackgroundType", "9");
        ExportVideoOptions options;
        ScriptedExportWizard wizard(&options);
        int stayed = -1;
        wizard.script = [&](ScriptedExportWizard& w) {
            w.Press(kCmdOK);
            stayed = w.Current();
            w.Press(kCmdCancel);
        };
        EXPECT_FALSE(wizard.Run(nullptr, "Export to Video"));
        EXPECT_EQ(stayed, 0);
        EXPECT_EQ(alerts, std::vector<std::string>{
                              "Background Type Not Selected|Please select a background type in order to proceed."});
    }
    // An unwritable folder, then an existing file declined and accepted.
    Store("BackgroundType", "5");
    const std::string good = sandbox.Folder() + "/out";
    // A plain file cannot take a test file, whoever runs the test.
    const std::string locked = sandbox.Folder() + "/not-a-folder";
    std::filesystem::create_directories(good);
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // wizard looks at it.
    std::ofstream(locked) << "x";
    // This is the folder that the field is expected to return to after the refusal.
    Store("OutputFolder", good.c_str());
    std::ofstream(good + "/song.mp4") << "old";
    // First the second button, which declines the overwrite and keeps the wizard open, then the
    // first, which accepts it and finishes.
    for (int reply : {int(platform::kAlertFirstButton) + 1, int(platform::kAlertFirstButton)}) {
        // Drops the alerts of the earlier runs, so the count of two below holds for each round.
        alerts.clear();
        // The same reply also answers the folder alert, whose outcome is expected to be equal in
        // both rounds.
        answer = reply;
        ExportVideoOptions options;
        options.fileName = "song";
        ScriptedExportWizard wizard(&options);
        std::string restored;
        int afterLocked = -1, afterQuestion = -1;
        wizard.script = [&](ScriptedExportWizard& w) {
            w.Press(kCmdOK);
            LTextField::SetText(&w.propertiesPage, kExportFolderId, locked.c_str());
            // Refused because the path is a plain file. The field goes back to the stored folder,
            // so the next OK gets as far as the question about song.mp4.
            w.Press(kCmdOK);
            afterLocked = w.Current();
            LTextField::GetTextLong(&w.propertiesPage, kExportFolderId, &restored);
            w.Press(kCmdOK);
            // An accepted overwrite closes the wizard, so its tabs may be read only while it is
            // alive; -1 stands for closed.
            afterQuestion = w.IsAlive() ? w.Current() : -1;
            if (w.IsAlive())
                w.Press(kCmdCancel);
        };
        const bool finished = wizard.Run(nullptr, "Export to Video");
        EXPECT_EQ(afterLocked, 1);
        EXPECT_EQ(restored, good);
        ASSERT_EQ(alerts.size(), 2u);
        EXPECT_EQ(alerts[0], "Klangor Audio Editor|Invalid output folder. Please select a folder to save to.");
        EXPECT_EQ(alerts[1], "File Already Exists|File \"" + good + "/song.mp4\" already exists. Do you want to "
                                                                    "overwrite it?");
        EXPECT_EQ(finished, reply == platform::kAlertFirstButton);
        if (!finished)
            EXPECT_EQ(afterQuestion, 1);
    }
}

// With a fixed output the stored format "2" gives way to list position 0, and the existing file is
// taken without a question.
TEST_F(ExportVideoWizardPages, FixedOutputHoldsMp4AndAsksNothing)
{
    Store("BackgroundType", "5");
    Store("OutputFormat", "2");
    const std::string good = sandbox.Folder() + "/out";
    std::filesystem::create_directories(good);
    // Without this file there would be nothing to ask about, and the empty alert list would prove
    // nothing.
    std::ofstream(good + "/song.mp4") << "old";
    ExportVideoOptions options;
    options.fileName = "song";
    options.fixedOutput = 1;
    ScriptedExportWizard wizard(&options);
    // Set on the page itself before Run; this test stores no output folder in the settings.
    wizard.propertiesPage.folder = good;
    int format = -1;
    wizard.script = [&](ScriptedExportWizard& w) {
        w.Press(kCmdOK);
        format = LPullDownList::GetSelectedIndex(w.Properties(), kExportFormatListId);
        w.Press(kCmdOK);
    };
    EXPECT_TRUE(wizard.Run(nullptr, "Export to Video"));
    EXPECT_EQ(format, 0);
    EXPECT_TRUE(alerts.empty());
    EXPECT_EQ(options.outputPath, good + "/song.mp4");
}

} // namespace

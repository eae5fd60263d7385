// Export to Video (1030) through the main window: a sox-made tone opened
// through the open dispatch, the real wizard answered from inside its loop,
// the real writers, and the file checked with ffprobe; a cancelled wizard
// leaves nothing to open.

#include "app/mainwindow/main_dialog.h"

#include "audio/storage/cache_ids.h"
#include "core/settings/settings_store.h"
#include "editor/filewindow/file_window.h"
#include "image/codecs/codec_fixtures_helper.h"
#include "pinned_fonts.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/alert.h"
#include "platform/ui/headless/inject.h"
#include "tests/app/shell/shell_sandbox_helper.h"
#include "toolkit/window/base/command_routing.h"
#include "video/encode/video_export_settings.h"
#include "video/export/export_video_wizard.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

struct ScriptedWizard : ExportVideoWizard
{
    using ExportVideoWizard::ExportVideoWizard;
    std::function<void(ScriptedWizard&)> script;
    void OnReady() override
    {
        ExportVideoWizard::OnReady();
        if (script)
            script(*this);
    }
};

// The main window whose export wizard is answered by a script.
class ExportingMainDialog : public MainDialog
{
public:
    bool RunVideoExportWizard(ExportVideoOptions* options, const char* folder) override
    {
        ScriptedWizard wizard(options);
        if (folder && *folder)
            wizard.propertiesPage.folder = folder;
        wizard.script = [this](ScriptedWizard& w) {
            wizardSeenRunning = IsVideoExportWizardRunning();
            for (int32_t command : answers)
                SendCommandToWindow(command, 0, &w);
        };
        return wizard.Run(view.get(), "Export to Video");
    }
    std::vector<int32_t> answers;
    bool wizardSeenRunning = false;
};

bool AllPresent(LTaskContext*, const char*, char out[260])
{
    out[0] = 0;
    return true;
}

class ExportVideoCommand : public ShellSandbox
{
protected:
    void SetUp() override
    {
        ShellSandbox::SetUp();
        SetVideoComponentFinder(AllPresent);
        plat::headless::SetScreens({1920, 1080}, 1.0);
        plat::SetAlertPresenter([this](plat::Alert& alert) {
            alerts_.push_back(alert.messageText + "|" + alert.informativeText);
            alert.Respond(plat::kAlertFirstButton);
        });
        const std::string cache = folder_ + "/cache/sounds";
        ASSERT_EQ(system(("mkdir -p '" + cache + "'").c_str()), 0);
        SetCacheFolder(cache.c_str());
        ASSERT_TRUE(LWindow::CreateTopLevelWindow(&window_, 900, 700, plat::kStyleTitled, false, nullptr));
        LWindow::Show(&window_, true);
        RegisterWindowEventHandler(&window_, &window_);
        window_.messageBar.Create(&window_); // the bar the result is shown in
    }
    void TearDown() override
    {
        UnregisterWindowEventHandler(&window_);
        window_.DestroyWindow();
        SetCacheFolder("");
        SetVideoComponentFinder(nullptr);
        plat::SetAlertPresenter(nullptr);
        while (platform::RunLoop::Step(false)) {
        }
        ShellSandbox::TearDown();
    }
    void OpenTone(const char* name)
    {
        const std::string path = folder_ + "/" + name;
        const std::string make = "sox -n -b 16 -r 44100 -c 2 '" + path + "' synth 10 sine 440 gain -6 2>/dev/null";
        ASSERT_EQ(system(make.c_str()), 0);
        ASSERT_TRUE(window_.OpenFile(path.c_str()));
        ASSERT_NE(window_.GetActiveFileWindow(), nullptr);
    }
    static std::string Setting(const char* section, const char* name)
    {
        char text[kSettingTextSize];
        ReadSettingString(kSettingsCurrentUser, section, name, "", text);
        return text;
    }

    ExportingMainDialog window_;
    std::vector<std::string> alerts_;
};

TEST_F(ExportVideoCommand, AllDefaultsWriteAnMp4NamedAfterTheDocument)
{
    OpenTone("tone@1:2.wav");
    const std::string expected = folder_ + "/Videos/tone-1_2.mp4";
    // The variant is kept as its token: "Kv1s" off, "Kv1g" on.
    const struct
    {
        const char* variant;
        const char* text;
        const char* link;
        int32_t command, style;
    } cases[] = {
        {"Kv1s", "Your video file has been successfully exported to video.", "Open video", 11008, 1},
        {"Kv1g", nullptr, nullptr, 6006, 0},
    };
    int exports = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.variant);
        WriteSettingString(kSettingsCurrentUser, "Software", "SVar", c.variant);
        std::filesystem::remove(expected);
        window_.exportedVideoPath.clear();
        window_.answers = {kCmdOK, kCmdOK};
        ASSERT_TRUE(window_.HandleFileWindowCommandB(1030));
        ++exports;
        EXPECT_TRUE(window_.wizardSeenRunning);
        EXPECT_FALSE(window_.IsVideoExportWizardRunning());
        EXPECT_EQ(window_.exportedVideoPath, expected);
        ASSERT_TRUE(std::filesystem::exists(expected));
        const std::string kept = testfonts::SnapshotPath("export_defaults.mp4");
        std::filesystem::copy_file(expected, kept, std::filesystem::copy_options::overwrite_existing);
        // The default picture at its own size, H.264 and AAC, the sound's length.
        EXPECT_EQ(RunToolCapture({"ffprobe", "-v", "error", "-select_streams", "v", "-show_entries",
                                  "stream=codec_name,width,height,r_frame_rate", "-of", "csv=p=0", kept})
                      .out,
                  "h264,1280,720,30/1\n");
        EXPECT_EQ(RunToolCapture({"ffprobe", "-v", "error", "-select_streams", "a", "-show_entries",
                                  "stream=codec_name", "-of", "csv=p=0", kept})
                      .out,
                  "aac\n");
        const double seconds = std::atof(
            RunToolCapture({"ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", kept})
                .out.c_str());
        EXPECT_NEAR(seconds, 10.0, 0.1);
        EXPECT_TRUE(window_.messageBar.IsShown());
        if (c.text)
            EXPECT_EQ(window_.messageBar.Text(), c.text);
        if (c.link)
            EXPECT_EQ(window_.messageBar.buttons[0].text, c.link);
        EXPECT_EQ(window_.messageBar.buttons[0].command, c.command);
        if (c.command == 6006)
            EXPECT_EQ(window_.messageBar.buttons[1].command, 6017);
        EXPECT_EQ(window_.messageBar.style, c.style);
        EXPECT_EQ(window_.messageBarKind, 15);
        EXPECT_EQ(Setting("UsageStats", "Expt2Video"), std::to_string(exports));
        EXPECT_TRUE(alerts_.empty());
    }
}

TEST_F(ExportVideoCommand, CancelledWizardLeavesNothingToOpen)
{
    OpenTone("tone.wav");
    window_.answers = {kCmdCancel};
    ASSERT_TRUE(window_.HandleFileWindowCommandB(1030));
    EXPECT_TRUE(window_.wizardSeenRunning);
    EXPECT_FALSE(std::filesystem::exists(folder_ + "/Videos/tone.mp4"));
    EXPECT_FALSE(window_.messageBar.IsShown());
    EXPECT_TRUE(alerts_.empty());
}

} // namespace

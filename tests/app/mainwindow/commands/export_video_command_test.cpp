// Export to Video (1030) through the main window: a sox-made tone opened
// through the open dispatch, the real wizard answered from inside its loop,
// the real writers, and the file checked with ffprobe; a cancelled wizard
// leaves nothing to open, nor does an export whose sound cannot be encoded.

#include "app/mainwindow/main_dialog.h"

#include "audio/storage/cache_ids.h"
#include "core/settings/settings_store.h"
#include "editor/filewindow/file_window.h"
#include "image/codecs/codec_fixtures_helper.h"
#include "pinned_fonts.h"
#include "run_tool.h"
#include "platform/media/audio_encoder.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/alert.h"
#include "platform/ui/headless/inject.h"
#include "tests/app/shell/shell_sandbox_helper.h"
#include "tests/editor/files/raw_dialog_test_helper.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/command_routing.h"
#include "video/encode/video_export_settings.h"
#include "video/export/export_video_wizard.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

// Answers the export wizard from inside its loop once it shows, the way a
// person would: the background chosen first when asked, then the buttons.
struct WizardAnswers
{
    std::vector<int32_t> commands;
    int32_t background = 0; // the radio button to check, 0 to keep the stored one
    bool seenRunning = false;
    bool answered = false;
};

void AnswerExportWizard(MainDialog& main, WizardAnswers& answers)
{
    rawdialogs::Respond<ExportVideoWizard>([&main, &answers](ExportVideoWizard& found) {
        ExportVideoWizard* w = &found;
        // The pages come up when the wizard's ready command has run: its
        // finish button then says "Export Video".
        xtest::PostUntil([&main, &answers, w] {
            char text[260];
            if (std::string(LControl::GetText(w, kCmdWizardFinish, text)) != "Export Video")
                return false;
            answers.seenRunning = main.videoExportFacet.videoExportRunning;
            answers.answered = true;
            if (answers.background) {
                platform::View* page = w->backgroundPage.view.get();
                for (int32_t id : {kExportDefaultRadioId, kExportImageRadioId, kExportWaveformRadioId,
                                   kExportSpectrumRadioId, kExportNoBackgroundRadioId})
                    LButton::SetState(page, id, id == answers.background ? 1 : 0);
            }
            for (int32_t command : answers.commands)
                SendCommandToWindow(command, 0, w);
            return true;
        });
    });
}

bool AllPresent(LTaskContext*, const char*, std::string& out)
{
    out.clear();
    return true;
}

class ExportVideoCommand : public ShellSandbox
{
protected:
    void SetUp() override
    {
        ShellSandbox::SetUp();
        SetVideoComponentFinder(AllPresent);
        platform::headless::SetScreens({1920, 1080}, 1.0);
        platform::SetAlertPresenter([this](platform::Alert& alert) {
            alerts_.push_back(alert.messageText + "|" + alert.informativeText);
            alert.Respond(platform::kAlertFirstButton);
        });
        const std::string cache = folder_ + "/cache/sounds";
        ASSERT_EQ(system(("mkdir -p '" + cache + "'").c_str()), 0);
        SetCacheFolder(cache.c_str());
        ASSERT_TRUE(LWindow::CreateTopLevelWindow(&window_, 900, 700, platform::kStyleTitled, false, nullptr));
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
        platform::SetAlertPresenter(nullptr);
        while (platform::RunLoop::Step(false)) {
        }
        ShellSandbox::TearDown();
    }
    void OpenTone(const char* name)
    {
        const std::string path = folder_ + "/" + name;
        const std::string make = "sox -n -b 16 -r 44100 -c 2 '" + path + "' synth 10 sine 440 gain -6 2>/dev/null";
        ASSERT_EQ(system(make.c_str()), 0);
        ASSERT_TRUE(window_.filesFacet.OpenFile(path.c_str()));
        ASSERT_NE(window_.Documents().GetActiveFileWindow(), nullptr);
    }
    static std::string Setting(const char* section, const char* name)
    {
        char text[kSettingTextSize];
        ReadSettingString(kSettingsCurrentUser, section, name, "", text);
        return text;
    }

    MainDialog window_;
    WizardAnswers answers_;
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
        window_.quickActionCommandsFacet.exportedVideoPath.clear();
        answers_ = WizardAnswers{{kCmdOK, kCmdOK}};
        AnswerExportWizard(window_, answers_);
        ASSERT_TRUE(window_.fileCommandsFacet.HandleFileWindowCommandB(1030));
        ++exports;
        EXPECT_TRUE(answers_.answered);
        EXPECT_TRUE(answers_.seenRunning);
        EXPECT_FALSE(window_.videoExportFacet.videoExportRunning);
        EXPECT_EQ(window_.quickActionCommandsFacet.exportedVideoPath, expected);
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
        if (c.text) {
            EXPECT_EQ(window_.messageBar.Text(), c.text);
        }
        if (c.link) {
            EXPECT_EQ(window_.messageBar.buttons[0].text, c.link);
        }
        EXPECT_EQ(window_.messageBar.buttons[0].command, c.command);
        if (c.command == 6006) {
            EXPECT_EQ(window_.messageBar.buttons[1].command, 6017);
        }
        EXPECT_EQ(window_.messageBar.style, c.style);
        EXPECT_EQ(window_.notificationsFacet.messageBarKind, 15);
        EXPECT_EQ(Setting("UsageStats", "Expt2Video"), std::to_string(exports));
        EXPECT_TRUE(alerts_.empty());
    }
}

// The animated backgrounds through the command: the waveform at the view's
// size fitted to 16:9 with the cursor in the middle of the middle frame, the
// spectrum at 1920 x 1080; 300 frames each, and the view gets its size and
// range back.
TEST_F(ExportVideoCommand, AnimatedBackgroundsThroughTheWizard)
{
    OpenTone("tone.wav");
    KRFileWindow* file = window_.Documents().GetActiveFileWindow();
    KRWaveformView& view = file->mainView;
    const int32_t oldWidth = view.width, oldHeight = view.height;
    const int64_t oldStart = view.visibleStart, oldLength = view.visibleLength;
    ASSERT_GT(oldWidth, 0);
    int32_t W = oldWidth, H = oldHeight;
    ExportVideoOptions sizing;
    FitFrameToAspect(&sizing, &W, &H);
    const std::string path = folder_ + "/Videos/tone.mp4";
    const struct
    {
        int32_t radio;
        const char* stored;
        int32_t width, height;
        bool cursor;
    } cases[] = {
        {kExportWaveformRadioId, "3", W, H, true},
        {kExportSpectrumRadioId, "4", 1920, 1080, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        std::filesystem::remove(path);
        answers_ = WizardAnswers{{kCmdOK, kCmdOK}, c.radio};
        AnswerExportWizard(window_, answers_);
        ASSERT_TRUE(window_.fileCommandsFacet.HandleFileWindowCommandB(1030));
        ASSERT_TRUE(answers_.answered);
        EXPECT_EQ(Setting("ExportVideo", "BackgroundType"), c.stored);
        ASSERT_EQ(window_.quickActionCommandsFacet.exportedVideoPath, path);
        EXPECT_TRUE(alerts_.empty());
        const std::string kept = testfonts::SnapshotPath(std::string("export_command_") + c.stored + ".mp4");
        std::filesystem::copy_file(path, kept, std::filesystem::copy_options::overwrite_existing);
        const std::string probe =
            RunToolCapture({"ffprobe", "-v", "error", "-count_frames", "-select_streams", "v", "-show_entries",
                            "stream=codec_name,width,height,r_frame_rate,nb_read_frames", "-of", "csv=p=0", kept})
                .out;
        int width = 0, height = 0, frames = 0;
        char codec[16] = {}, rate[16] = {};
        ASSERT_EQ(std::sscanf(probe.c_str(), "%15[^,],%d,%d,%15[^,],%d", codec, &width, &height, rate, &frames), 5)
            << probe;
        EXPECT_STREQ(codec, "h264");
        EXPECT_STREQ(rate, "30/1");
        EXPECT_EQ(frames, 300);
        // An odd side is padded by one for the encoder.
        EXPECT_NEAR(width, c.width, 1);
        EXPECT_NEAR(height, c.height, 1);
        // The view is back as it was.
        EXPECT_EQ(view.width, oldWidth);
        EXPECT_EQ(view.height, oldHeight);
        EXPECT_EQ(view.visibleStart, oldStart);
        EXPECT_EQ(view.visibleLength, oldLength);
        if (!c.cursor)
            continue;
        // Frame 150 (5 s) decoded: the red cursor stands on the middle column.
        const std::string raw = folder_ + "/frame.rgb";
        ASSERT_TRUE(RunTool({"ffmpeg", "-v", "error", "-y", "-i", kept, "-vf", "select=eq(n\\,150)", "-frames:v",
                             "1", "-f", "rawvideo", "-pix_fmt", "rgb24", raw}));
        std::ifstream in(raw, std::ios::binary);
        std::vector<uint8_t> rgb((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_EQ(rgb.size(), size_t(width) * size_t(height) * 3);
        int best = -1, bestCount = 0;
        for (int x = 0; x < width; ++x) {
            int count = 0;
            for (int y = 0; y < height; ++y) {
                const uint8_t* p = rgb.data() + (size_t(y) * size_t(width) + size_t(x)) * 3;
                count += p[0] >= 120 && p[1] < 80 && p[2] < 80;
            }
            if (count > bestCount) {
                best = x;
                bestCount = count;
            }
        }
        EXPECT_GT(bestCount, height / 4);
        EXPECT_NEAR(best, width / 2, 2);
    }
}

TEST_F(ExportVideoCommand, CancelledWizardLeavesNothingToOpen)
{
    OpenTone("tone.wav");
    answers_ = WizardAnswers{{kCmdCancel}};
    AnswerExportWizard(window_, answers_);
    ASSERT_TRUE(window_.fileCommandsFacet.HandleFileWindowCommandB(1030));
    EXPECT_TRUE(answers_.answered);
    EXPECT_TRUE(answers_.seenRunning);
    EXPECT_FALSE(std::filesystem::exists(folder_ + "/Videos/tone.mp4"));
    EXPECT_FALSE(window_.messageBar.IsShown());
    EXPECT_TRUE(alerts_.empty());
}

// The tone's sound encoder cannot start (refused below the encoder, as a
// codec that cannot open): the launcher's message for a writer that could
// not be made, then the command's failure box, and no file is left; not a
// soundless video and the success bar.
TEST_F(ExportVideoCommand, ASoundEncoderThatCannotStartFailsTheExport)
{
    OpenTone("tone.wav");
    answers_ = WizardAnswers{{kCmdOK, kCmdOK}};
    AnswerExportWizard(window_, answers_);
    platform::media::AudioEncoder::RefuseOpenForPacketsForTesting(true);
    const bool handled = window_.fileCommandsFacet.HandleFileWindowCommandB(1030);
    platform::media::AudioEncoder::RefuseOpenForPacketsForTesting(false);
    ASSERT_TRUE(handled);
    EXPECT_TRUE(answers_.answered);
    EXPECT_EQ(alerts_, (std::vector<std::string>{"Exporting video from the audio|Unknown error.",
                                                 "Export to Video|Failed to convert audio to video"}));
    EXPECT_TRUE(window_.quickActionCommandsFacet.exportedVideoPath.empty());
    EXPECT_FALSE(window_.messageBar.IsShown());
    const std::string videos = folder_ + "/Videos";
    if (std::filesystem::exists(videos))
        for (const auto& entry : std::filesystem::directory_iterator(videos))
            ADD_FAILURE() << "left behind: " << entry.path();
}

} // namespace

// Trim Silences (2037) over a sox-made 6 s file of 1 s tone, 2 s silence,
// 1 s tone, 2 s silence: with a selection only the selection is trimmed, as
// its preview showed. The result is saved and read back by sox.

#include "app/mainwindow/main_dialog.h"

#include "core/settings/settings_store.h"
#include "editor/filewindow/file_window.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/alert.h"
#include "platform/ui/headless/inject.h"
#include "tests/app/mainwindow/commands/file_command_test_helper.h"
#include "tests/editor/filewindow/document_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr LSoundTime kSecond = 44100;

// The dialog is answered OK with the stored settings; the trim is the command's own.
class TrimDialog : public MainDialog
{
public:
    bool RunTrimSilencesDialog(AutoTrimSettings*, const LCutListAudio&) override { return true; }
};

std::vector<float> SoxSamples(const std::string& path)
{
    std::vector<float> out;
    FILE* pipe = popen(("sox '" + path + "' -t raw -e float -b 32 -c 1 -").c_str(), "r");
    if (!pipe)
        return out;
    float buffer[4096];
    size_t n;
    while ((n = fread(buffer, sizeof(float), 4096, pipe)) > 0)
        out.insert(out.end(), buffer, buffer + n);
    pclose(pipe);
    return out;
}

class TrimSilencesSelection : public DocumentFixture
{
protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        dialog = std::make_unique<TrimDialog>();
        plat::headless::SetScreens({1920, 1080}, 1.0);
        host.Make(900, 700);
        plat::SetAlertPresenter([](plat::Alert& alert) { alert.Respond(plat::kAlertFirstButton); });
        WriteSettingString(kSettingsCurrentUser, "Settings", "uppressSaveAsFormatPrompt", "1");
        WriteSettingString(kSettingsCurrentUser, "Settings", "SaveFormatPrompt", "2");
        source = root_ + "/gaps.wav";
        ASSERT_EQ(system(("sox -V1 -n -r 44100 -c 1 -b 16 '" + source +
                          "' synth 1 sine 440 vol 0.5 pad 0 2 repeat 1 2>/dev/null")
                             .c_str()),
                  0)
            << "sox is missing";
        original = SoxSamples(source);
        ASSERT_EQ(original.size(), size_t(6 * kSecond));
    }
    void TearDown() override
    {
        dialog.reset();
        plat::SetAlertPresenter(nullptr);
        if (host.IsAlive())
            host.DestroyWindow();
        while (platform::RunLoop::PendingPosts() > 0)
            platform::RunLoop::Step(false);
        DocumentFixture::TearDown();
    }
    // Trims with [start, end) selected; the file as sox reads it after.
    std::vector<float> TrimWith(LSoundTime start, LSoundTime end, const char* name)
    {
        KRFileWindow* w = filecommandtest::OpenPlacedFileWindow(*dialog, host, source);
        if (!w)
            return {};
        dialog->ActivateFileWindow(w);
        dialog->SetActiveSelection(w, start, end, start);
        dialog->OnCommand(2037, 0);
        const std::string saved = root_ + "/" + name;
        EXPECT_TRUE(dialog->SaveFileWindowAs(w, saved.c_str()));
        return SoxSamples(saved);
    }

    std::unique_ptr<TrimDialog> dialog;
    filecommandtest::HostWindow host;
    std::string source;
    std::vector<float> original;
};

TEST_F(TrimSilencesSelection, OnlyTheSelectionIsTrimmed)
{
    // The first tone alone: no silence in it, nothing goes.
    EXPECT_EQ(TrimWith(0, kSecond, "tone.wav").size(), size_t(6 * kSecond));

    // Over the first gap, from inside the first tone into the second: that
    // gap shortens; after the selection, the rest of the second tone and the
    // second gap stay as they were.
    const std::vector<float> trimmed = TrimWith(kSecond / 2, 3 * kSecond + kSecond / 2, "gap.wav");
    ASSERT_LT(trimmed.size(), size_t(6 * kSecond)) << "the first gap was not trimmed";
    ASSERT_GT(trimmed.size(), size_t(4 * kSecond)) << "more than the first gap went";
    const size_t tail = size_t(kSecond / 2 + 2 * kSecond);
    const std::vector<float> kept(trimmed.end() - tail, trimmed.end()), before(original.end() - tail, original.end());
    EXPECT_EQ(kept, before) << "the second gap (88,200 frames) or its tone changed";
}

} // namespace

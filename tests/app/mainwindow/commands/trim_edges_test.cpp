// Trim Start (2018) and Trim End (2019) over a sox-made 6 s ramp: what lies
// before (after) the selection goes, or before (after) the cursor without
// one; the rest is the original's samples. Saved and read back by sox; Undo
// brings the whole file back.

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

// Positions are counted in frames, so this must match the 44100 rate given to sox.
constexpr LSoundTime kSecond = 44100;

// Has sox decode the file to mono 32-bit floats on a pipe and collects them, so files are compared
// by samples and not by header bytes. A pipe that can't be opened gives an empty vector; sox's
// exit status is not looked at, so callers check the size or the contents.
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

class TrimEdges : public DocumentFixture
{
protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        dialog = std::make_unique<MainDialog>();
        platform::headless::SetScreens({1920, 1080}, 1.0);
        host.Make(900, 700);
        platform::SetAlertPresenter([](platform::Alert& alert) { alert.Respond(platform::kAlertFirstButton); });
        WriteSettingString(kSettingsCurrentUser, "Settings", "uppressSaveAsFormatPrompt", "1");
        WriteSettingString(kSettingsCurrentUser, "Settings", "SaveFormatPrompt", "2");
        source = root_ + "/ramp.wav";
        // A rising tone: every stretch of it differs from every other.
        ASSERT_EQ(system(("sox -V1 -n -r 44100 -c 1 -b 16 '" + source + "' synth 6 sine 100:4000 vol 0.5 2>/dev/null")
                             .c_str()),
                  0)
            << "sox is missing";
        original = SoxSamples(source);
        // 6 s at 44100 is 264600 frames. The cases index into this vector, so a short read has to
        // stop the test here.
        ASSERT_EQ(original.size(), size_t(6 * kSecond));
    }
    void TearDown() override
    {
        // The dialog goes first, while its host window still exists. Posts left in the queue are
        // then run before the base fixture is torn down.
        dialog.reset();
        platform::SetAlertPresenter(nullptr);
        if (host.IsAlive())
            host.DestroyWindow();
        while (platform::RunLoop::PendingPosts() > 0)
            platform::RunLoop::Step(false);
        DocumentFixture::TearDown();
    }

    std::unique_ptr<MainDialog> dialog;
    filecommandtest::HostWindow host;
    std::string source;
    std::vector<float> original;
};

// Each case opens the untouched source again, sets the selection, sends the command, and compares
// a saved copy with a slice of the original.
TEST_F(TrimEdges, WhatLiesOutsideTheSelectionOrCursorGoes)
{
    struct Case
    {
        const char* name;
        int command;
        LSoundTime start, end, cursor; // start == end: no selection
        // The range is half-open: from is the first frame kept, to is one past the last.
        size_t from, to;               // the original's frames that stay
    };
    // In frames, the cases keep 44100 to 264600 (220500 frames), 0 to 176400, 110250 to 264600
    // (154350 frames) and 0 to 110250. In the first two the frames beyond the other edge of the
    // selection must stay.
    const Case cases[] = {
        {"start, selection 1 s to 4 s", 2018, kSecond, 4 * kSecond, kSecond, size_t(kSecond), size_t(6 * kSecond)},
        {"end, selection 1 s to 4 s", 2019, kSecond, 4 * kSecond, kSecond, 0, size_t(4 * kSecond)},
        {"start, cursor at 2.5 s", 2018, 0, 0, 5 * kSecond / 2, size_t(5 * kSecond / 2), size_t(6 * kSecond)},
        {"end, cursor at 2.5 s", 2019, 0, 0, 5 * kSecond / 2, 0, size_t(5 * kSecond / 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KRFileWindow* w = filecommandtest::OpenPlacedFileWindow(*dialog, host, source);
        ASSERT_NE(w, nullptr);
        dialog->creationFacet.ActivateFileWindow(w);
        dialog->SetActiveSelection(w, c.start, c.end, c.cursor);
        dialog->OnCommand(c.command, 0);
        const std::string saved = root_ + "/trimmed.wav";
        ASSERT_TRUE(dialog->cmdlineFacet.SaveFileWindowAs(w, saved.c_str(), false));
        const std::vector<float> kept = SoxSamples(saved);
        const std::vector<float> want(original.begin() + long(c.from), original.begin() + long(c.to));
        EXPECT_EQ(kept.size(), want.size());
        // The comparison is exact, with no tolerance: a cut one frame off or a changed sample
        // fails. The size is checked separately because this line doesn't print the vectors.
        EXPECT_TRUE(kept == want) << "the frames kept are not the original's";

        // Undo comes after the trimmed copy was saved, so the trim must still be undoable after a
        // save. The result goes to a second file, which keeps the two checks apart.
        dialog->OnCommand(9401, 0); // Undo
        const std::string undone = root_ + "/undone.wav";
        ASSERT_TRUE(dialog->cmdlineFacet.SaveFileWindowAs(w, undone.c_str(), false));
        EXPECT_TRUE(SoxSamples(undone) == original) << "Undo did not bring the whole file back";
    }
}

} // namespace

// Under X: audio copied in the main window reaches another program (xclip)
// as a WAV file, and WAV audio another program offers is pasted into a file.
// Settings and caches live in a temporary folder; a screenshot goes to the
// build folder.

#include <gtest/gtest.h>

#include "app/delegate/app_delegate.h"
#include "app/mainwindow/main_dialog.h"
#include "core/files/app_folders.h"
#include "editor/commands/clipboard/audio_clipboard.h"
#include "editor/filewindow/file_window.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/gtk/gtk_backend.h"
#include "tests/app/mainwindow/main_window_gui_helper.h"
#include "tests/pinned_fonts.h"
#include "tests/xclip_child.h"
#include "tests/xtest_input.h"
#include "toolkit/window/transfer/clipboard.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

// Drives a real main window on the X display while xclip processes act as the other program. SetUp
// makes the sandbox before the GUI starts, and TearDown unwinds in reverse: delegate, GTK, then
// the folder. Both tests open a sox-made file and copy from it. One lets xclip read the copy back,
// the other lets xclip take the clipboard over before pasting. Clipboard ownership changes through
// the event loop, so the tests wait for the offered types instead of assuming them.
class MainDialogClipboardGui : public testing::Test
{
protected:
    void SetUp() override
    {
        // Skipping leaves SetUp early, but gtest still calls TearDown, which is why that checks
        // the delegate, GTK and root_ before touching them.
        if (!getenv("DISPLAY") || !getenv("DISPLAY")[0])
            GTEST_SKIP() << "no X display";
        ASSERT_EQ(0, system("command -v xclip >/dev/null")) << "xclip is missing (scripts/install-deps.sh)";
        root_ = MakeGuiSandbox("klangor-clipboard-gui");
        ASSERT_FALSE(root_.empty());
        MarkInstalledAndCurrent();
        ASSERT_TRUE(StartGuiProgram());
        delegate_ = std::make_unique<LAppDelegate>();
        window_ = LaunchMainWindow(*delegate_);
        ASSERT_NE(window_, nullptr);
        ASSERT_TRUE(AwaitStartupSteps());
    }
    void TearDown() override
    {
        if (delegate_) {
            QuitDiscardingChanges(*delegate_);
            delegate_->WillTerminate();
            delegate_.reset();
        }
        if (platform::gtk::IsRunning())
            platform::gtk::Stop();
        if (!root_.empty())
            (void)system(("rm -rf '" + root_ + "'").c_str());
    }
    std::string Sox(const char* name, const char* format)
    {
        // The tone lasts two seconds, so a 44100 Hz file has 88200 frames and a 48000 Hz one
        // 96000.
        const std::string path = root_ + "/" + name;
        EXPECT_EQ(
            system(("sox -n " + std::string(format) + " '" + path + "' synth 2 sine 440 vol 0.5").c_str()),
            0);
        return path;
    }
    static std::string Soxi(const char* option, const std::string& path)
    {
        // Returns the first output line with its newline, hence the "\n" in the expected values.
        // If soxi can't be started or prints nothing, the text stays empty and the comparison
        // fails.
        std::string text;
        FILE* p = popen(("soxi " + std::string(option) + " '" + path + "'").c_str(), "r");
        char line[64] = {};
        if (p && fgets(line, sizeof line, p))
            text = line;
        if (p)
            pclose(p);
        return text;
    }
    static void Select(KRFileWindow* w, LSoundTime s, LSoundTime e)
    {
        SelectionRange r;
        r.start = s;
        r.end = e;
        w->SetSelection(r, kSourceOther);
    }

    std::string root_;
    std::unique_ptr<LAppDelegate> delegate_;
    // Borrowed from LaunchMainWindow; the fixture does not delete it.
    MainDialog* window_ = nullptr;
};

TEST_F(MainDialogClipboardGui, XclipPastesTheCopiedSecondAsA16BitWave)
{
    // The source has 24 bits, so the 16 bits found at the end prove a conversion and not a plain
    // copy of the file.
    ASSERT_TRUE(window_->filesFacet.OpenFile(Sox("stereo48.wav", "-r 48000 -c 2 -b 24").c_str()));
    KRFileWindow* w = window_->Documents().GetActiveFileWindow();
    ASSERT_NE(w, nullptr);
    Select(w, 24000, 72000); // 1.000 s
    window_->OnCommand(2004, 0);
    ASSERT_TRUE(xtest::Await(
        [] { return ClipboardHasType(kKlangorInternalFlavor) && platform::RunLoop::PendingPosts() == 0; }))
        << "the copy never took the clipboard";
    // TARGETS is the X selection request that lists the types the owner offers.
    const std::string targets = xclip::ClipboardOutput({"-t", "TARGETS"});
    for (const char* t : {"audio/x-wav", "audio/wav", "application/x-klangor-internal"})
        EXPECT_NE(targets.find(t), std::string::npos) << t << " missing from\n" << targets;

    const std::string bytes = xclip::ClipboardOutput({"-t", "audio/x-wav"});
    const std::string out = root_ + "/c.wav";
    {
        // The inner scope closes the stream, so all bytes are on disk before soxi opens the file.
        std::ofstream file(out, std::ios::binary);
        file << bytes;
    }
    EXPECT_EQ(Soxi("-r", out), "48000\n");
    EXPECT_EQ(Soxi("-c", out), "2\n");
    EXPECT_EQ(Soxi("-b", out), "16\n");
    EXPECT_EQ(Soxi("-s", out), "48000\n");
    // The temporary WAV was removed again.
    std::string caches;
    ASSERT_TRUE(GetCachesFolder(caches));
    // The shell expands the pattern to names of a 0 and six more characters. With no match ls gets
    // the literal pattern and fails, which is the wanted result.
    const std::string left = caches + "/0??????";
    EXPECT_NE(system(("ls " + left + " >/dev/null 2>&1").c_str()), 0) << "a temporary file was left";
    window_->UpdateControls();
    ASSERT_TRUE(xtest::AwaitRedrawn(platform::gtk::WindowWidget(window_->nsWindow.get())));
    EXPECT_TRUE(platform::gtk::SaveScreenshot(testfonts::SnapshotPath("clipboard_copy_gui.png").c_str()));
}

TEST_F(MainDialogClipboardGui, WaveAudioOfAnotherProgramIsPastedAtTheSelection)
{
    ASSERT_TRUE(window_->filesFacet.OpenFile(Sox("target.wav", "-r 44100 -c 1 -b 16").c_str()));
    KRFileWindow* w = window_->Documents().GetActiveFileWindow();
    ASSERT_NE(w, nullptr);
    // This copy puts the program's own flavor on the clipboard first, so the paste below has an
    // older clip it could wrongly prefer.
    Select(w, 0, 100);
    window_->OnCommand(2004, 0);
    ASSERT_TRUE(ClipboardHasType(kKlangorInternalFlavor));
    const std::string clip = Sox("clip.wav", "-r 44100 -c 1 -b 16");
    // xclip serves the file's bytes under audio/wav until it is replaced; -quiet keeps it in the
    // foreground, so it is the child killed below (else it forks and outlives the test).
    xclip::Child child = xclip::Spawn(
        {"xclip", "-i", "-selection", "clipboard", "-quiet", "-t", "audio/wav", clip.c_str()}, false, false);
    // A pid of 0 or below would make the kill at the end signal a group of processes instead of
    // one child.
    ASSERT_GT(child.pid, 0);
    // The copy made here before must not win over the other program's audio.
    ASSERT_TRUE(xtest::Await(
        [] { return ClipboardHasType(kUTTypeAIFFAudio) && !ClipboardHasType(kKlangorInternalFlavor); },
        5000));
    // The selection is empty, so nothing is replaced: 88200 frames join 88200, and the pasted ones
    // end up selected from 1000 to 89200.
    Select(w, 1000, 1000);
    EXPECT_TRUE(window_->Paste(w, -1));
    EXPECT_EQ(w->Length(), 2 * 88200);
    EXPECT_EQ(w->Document()->selectionStart, 1000);
    EXPECT_EQ(w->Document()->selectionEnd, 1000 + 88200);
    kill(child.pid, SIGTERM);
    // Waiting reaps the killed child, so no zombie process stays behind.
    xclip::Wait(child.pid);
}

} // namespace

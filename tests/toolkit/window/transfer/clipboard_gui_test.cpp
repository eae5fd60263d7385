// Under X (xvfb-run): the clipboard against a real second program, xclip.
// xclip reads what the program copied (the program serves the selection from
// its run loop meanwhile), and the program reads what xclip put there.

#include "toolkit/window/transfer/clipboard.h"

#include "core/text/string_long.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/gtk/gtk_backend.h"
#include "platform/ui/headless/inject.h"
#include "tests/xclip_child.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

constexpr unsigned kGuardMs = 20000; // ends a run that would otherwise hang

using xclip::Child;
using xclip::Spawn;
using xclip::Wait;

std::string XclipOutput(std::vector<const char*> args)
{
    return xclip::ClipboardOutput(args);
}

class ClipboardX11 : public testing::Test
{
protected:
    void SetUp() override
    {
        platform::headless::SetScreens({1024, 768}, 1.0);
        if (!platform::gtk::Start())
            GTEST_SKIP() << "no X display";
        ASSERT_EQ(0, system("command -v xclip >/dev/null")) << "xclip is missing (scripts/install-deps.sh)";
    }
    void TearDown() override { platform::gtk::Stop(); }
};

TEST_F(ClipboardX11, XclipPrintsWhatTheProgramCopied)
{
    bool cleared = false;
    ClipboardBeginWrite(&cleared);
    PutClipboardText("Grüße aus Klangor 🎵");
    EXPECT_EQ("Grüße aus Klangor 🎵", XclipOutput({}));
    // Copying again replaces what xclip sees.
    cleared = false;
    ClipboardBeginWrite(&cleared);
    PutClipboardText("second copy");
    EXPECT_EQ("second copy", XclipOutput({}));
}

TEST_F(ClipboardX11, TheThreeTextFlavoursAreOfferedAsTargets)
{
    bool cleared = false;
    ClipboardBeginWrite(&cleared);
    PutClipboardText("abc");
    std::string targets = XclipOutput({"-t", "TARGETS"});
    for (const char* target : {"UTF8_STRING", "text/plain;charset=utf-8", "text/plain;charset=utf-16",
                               "application/x-klangor-com.apple.traditional-mac-plain-text"})
        EXPECT_NE(std::string::npos, targets.find(target)) << target << " missing from\n" << targets;
    std::string utf16 = XclipOutput({"-t", "text/plain;charset=utf-16"});
    EXPECT_EQ(std::string("a\0b\0c\0\0\0", 8), utf16);
}

// Makes the promised audio (WAV bytes) only when asked.
struct AiffProvider : LClipboardDataProvider
{
    int asked = 0;
    void ProvideClipboardData(int index, const char*) override
    {
        if (index != kAIFFAudio)
            return;
        ++asked;
        ClipboardPutData(kUTTypeAIFFAudio, "RIFF\0\0\0\4WAVE", 12);
    }
};

TEST_F(ClipboardX11, PromisedAudioIsMadeWhenXclipAsksForIt)
{
    AiffProvider provider;
    SetClipboardPromiseKeeper(&provider);
    bool cleared = false;
    ClipboardBeginWrite(&cleared);
    ClipboardPutData(kUTTypeAIFFAudio, nullptr, 0);
    EXPECT_EQ(0, provider.asked);
    EXPECT_EQ(std::string("RIFF\0\0\0\4WAVE", 12), XclipOutput({"-t", "audio/x-wav"}));
    EXPECT_EQ(1, provider.asked);
    EXPECT_EQ(std::string("RIFF\0\0\0\4WAVE", 12), XclipOutput({"-t", "audio/wav"}));
    SetClipboardPromiseKeeper(nullptr);
}

TEST_F(ClipboardX11, TheProgramReadsWhatXclipPutThere)
{
    bool changed = false;
    LCocoaPasteBoard watcher([&] {
        changed = true;
        platform::RunLoop::Quit();
    });
    watcher.ScheduleEventMonitorHandle();

    // In the foreground xclip keeps serving the selection until it is ended.
    Child xclip = Spawn({"xclip", "-i", "-selection", "clipboard", "-quiet"}, true, false);
    ASSERT_GT(xclip.pid, 0);
    const std::string text = "from xclip: Ünïcødé ✓";
    ASSERT_EQ(ssize_t(text.size()), write(xclip.input, text.data(), text.size()));
    close(xclip.input);

    // The watcher hears of the new owner through the selection's owner-change notice.
    auto guard = platform::RunLoop::AddTimer(kGuardMs, [] { platform::RunLoop::Quit(); });
    platform::RunLoop::Run();
    platform::RunLoop::Cancel(guard);
    EXPECT_TRUE(changed);

    EXPECT_TRUE(ClipboardHasText());
    LStringLongTemplate<char> read;
    GetClipboardText(&read);
    EXPECT_EQ(text, read.Text());
    EXPECT_FALSE(ClipboardHasType(kUTTypeAIFFAudio));

    kill(xclip.pid, SIGTERM);
    Wait(xclip.pid);
}

} // namespace

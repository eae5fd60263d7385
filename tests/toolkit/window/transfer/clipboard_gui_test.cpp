// Under X (xvfb-run): the clipboard against a real second program, xclip.
// xclip reads what the program copied (the program serves the selection from
// its run loop meanwhile), and the program reads what xclip put there.

#include "toolkit/window/transfer/clipboard.h"

#include "core/text/string_long.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/gtk/gtk_backend.h"
#include "platform/ui/headless/inject.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr unsigned kGuardMs = 20000; // ends a run that would otherwise hang

struct Child
{
    pid_t pid = -1;
    int input = -1;  // its standard input, when asked for
    int output = -1; // its standard output, when asked for
};

Child Spawn(std::vector<const char*> argv, bool wantInput, bool wantOutput)
{
    Child child;
    int in[2] = {-1, -1}, out[2] = {-1, -1};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (wantInput && pipe2(in, O_CLOEXEC) == 0)
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    if (wantOutput && pipe2(out, O_CLOEXEC) == 0)
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    else
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    argv.push_back(nullptr);
    if (posix_spawnp(&child.pid, argv[0], &actions, nullptr, const_cast<char* const*>(argv.data()),
                     environ) != 0)
        child.pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    for (int fd : {in[0], out[1]})
        if (fd >= 0)
            close(fd);
    child.input = in[1];
    child.output = out[0];
    return child;
}

int Wait(pid_t pid)
{
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

// Everything the child prints, while the run loop keeps turning (and so
// keeps answering the child's requests for our selection).
std::string ReadAll(const Child& child, bool* complete)
{
    std::string text;
    *complete = false;
    platform::RunLoop::AddWatch(child.output, platform::RunLoop::kReadable | platform::RunLoop::kHangUp, 0,
                                [&](int fd, unsigned) {
                                    char buffer[4096];
                                    ssize_t n = read(fd, buffer, sizeof buffer);
                                    if (n > 0) {
                                        text.append(buffer, size_t(n));
                                        return true;
                                    }
                                    *complete = true;
                                    platform::RunLoop::Quit();
                                    return false;
                                });
    auto guard = platform::RunLoop::AddTimer(kGuardMs, [] { platform::RunLoop::Quit(); });
    platform::RunLoop::Run();
    platform::RunLoop::Cancel(guard);
    close(child.output);
    return text;
}

std::string XclipOutput(std::vector<const char*> args)
{
    std::vector<const char*> argv = {"xclip", "-o", "-selection", "clipboard"};
    argv.insert(argv.end(), args.begin(), args.end());
    Child child = Spawn(argv, false, true);
    EXPECT_GT(child.pid, 0);
    if (child.pid <= 0)
        return {};
    bool complete = false;
    std::string text = ReadAll(child, &complete);
    EXPECT_TRUE(complete) << "xclip did not finish";
    int status = Wait(child.pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "xclip status " << status;
    return text;
}

class ClipboardX11 : public testing::Test
{
protected:
    void SetUp() override
    {
        plat::headless::SetScreens({1024, 768}, 1.0);
        if (!plat::gtk::Start())
            GTEST_SKIP() << "no X display";
        ASSERT_EQ(0, system("command -v xclip >/dev/null")) << "xclip is missing (scripts/install-deps.sh)";
    }
    void TearDown() override { plat::gtk::Stop(); }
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

// Makes the promised AIFF data only when asked.
struct AiffProvider : LClipboardDataProvider
{
    int asked = 0;
    void ProvideClipboardData(int index, const char*) override
    {
        if (index != kAIFFAudio)
            return;
        ++asked;
        ClipboardPutData(kUTTypeAIFFAudio, "FORM\0\0\0\4AIFF", 12);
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
    EXPECT_EQ(std::string("FORM\0\0\0\4AIFF", 12), XclipOutput({"-t", "audio/x-aiff"}));
    EXPECT_EQ(1, provider.asked);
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

// The real program under X, started as a new user would start it:
// `klangor in.wav -saveas out.EXT -exit` with settings, data and caches in a
// new folder; then a second sound saved the same way in that folder. ffprobe
// reads what was written; the expected formats are those of the save table.

#include "tests/app/klangor_binary_helper.h"
#include "tests/app/startup/save_format_table_helper.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

class SaveAsFromTheCommandLineGui : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!getenv("DISPLAY") || !getenv("DISPLAY")[0])
            GTEST_SKIP() << "no X display";
        ASSERT_EQ(access(KlangorBinary().c_str(), X_OK), 0) << KlangorBinary();
        for (const savetable::Source& s : savetable::Sources())
            ASSERT_TRUE(savetable::MakeSource(s, sources_.File(s.name))) << s.name;
    }

    // Runs the program with HOME and the XDG homes under root; its exit
    // status, or -1 when it had to be stopped (a window left waiting).
    int RunProgram(const std::string& root, std::vector<std::string> args)
    {
        savetable::UseNewUserFolders(root);
        std::string binary = KlangorBinary();
        std::vector<char*> argv{binary.data()};
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t pid = -1;
        if (posix_spawn(&pid, binary.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
            return -1;
        // A guard against a program stuck on a question, not a measure of speed.
        int status = 0;
        for (int waited = 0; waited < 1200; ++waited) {
            pid_t done = waitpid(pid, &status, WNOHANG);
            if (done == pid)
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(100)); // fixed wait: poll step of the wait for the exit
        }
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        return -1;
    }

    MediaTestFolder sources_, rows_, out_;
};

} // namespace

TEST_F(SaveAsFromTheCommandLineGui, EachSaveKeepsItsOwnSoundsFormat)
{
    struct Row
    {
        const char* first;
        const char* second;
        const char* extension;
    } rows[] = {
        {"stereo48x24.wav", "mono22.wav", ".wav"},
        {"three48.wav", "stereo96x24.wav", ".wav"},
        {"stereo96x24.wav", "three48.wav", ".au"},
        {"mono22.wav", "float32.wav", ".aiff"},
        {"float32.wav", "stereo48x24.wav", ".mp3"},
    };
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.first) + " then " + row.second + " as " + row.extension);
        // One new user's folder for both saves.
        const std::string root = rows_.File("user" + std::to_string(n++));
        ASSERT_EQ(mkdir(root.c_str(), 0700), 0);
        for (const char* name : {row.first, row.second}) {
            const savetable::Source* source = savetable::FindSource(name);
            ASSERT_NE(source, nullptr);
            const std::string target = out_.File(std::to_string(n) + "-" + name + row.extension);
            EXPECT_EQ(RunProgram(root, {sources_.File(name), "-saveas", target, "-exit"}), 0) << name;
            EXPECT_EQ(ProbeAudioStream(target),
                      savetable::ExpectedSave(row.extension, *source).probe)
                << name;
        }
    }
}

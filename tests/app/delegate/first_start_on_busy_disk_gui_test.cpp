// The real program's first start with fresh settings while four stress-ng
// workers fill the same disk with writes: its main window is mapped within
// 10 s, and the shipped presets and sounds are in the user's shared folder
// as shipped (compared by cmp). The first start used to sync every copy of
// a shipped default, and each sync waited behind the busy disk.

#include <gtest/gtest.h> // before the X headers, whose macros clash with it

#include "tests/app/main_window_on_display_helper.h"
#include "tests/installed_package.h"

#include <dirent.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

namespace {

// stress-ng's hard-disk workers writing in folder, for as long as it lives.
class DiskLoad
{
public:
    explicit DiskLoad(const std::string& folder)
    {
        const pid_t parent = getpid();
        pid_ = fork();
        if (pid_ == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (getppid() != parent)
                _exit(127);
            execlp("stress-ng", "stress-ng", "--hdd", "4", "--temp-path", folder.c_str(), "--timeout", "300",
                   "--quiet", static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~DiskLoad()
    {
        if (pid_ <= 0)
            return;
        // Its workers go with it and take their files along.
        kill(pid_, SIGINT);
        if (!onscreen::Within(20000, [&] { return waitpid(pid_, nullptr, WNOHANG) == pid_; })) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    DiskLoad(const DiskLoad&) = delete;
    DiskLoad& operator=(const DiskLoad&) = delete;
    bool Running() { return pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0; }
    pid_t Pid() const { return pid_; }

private:
    pid_t pid_ = -1;
};

// The bytes its workers have written so far (their files are unlinked as
// soon as made, so the folder shows none).
long long Written(pid_t stress)
{
    std::ifstream children("/proc/" + std::to_string(stress) + "/task/" + std::to_string(stress) +
                           "/children");
    long long total = 0;
    for (pid_t child; children >> child;) {
        std::ifstream io("/proc/" + std::to_string(child) + "/io");
        for (std::string key; io >> key;) {
            long long value = 0;
            io >> value;
            if (key == "write_bytes:")
                total += value;
        }
    }
    return total;
}

// The shipped files below the program's install folder, relative.
void ListFiles(const std::string& root, const std::string& relative, std::vector<std::string>* out)
{
    DIR* dir = opendir((root + "/" + relative).c_str());
    if (!dir)
        return;
    while (dirent* e = readdir(dir)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..")
            continue;
        const std::string rel = relative.empty() ? name : relative + "/" + name;
        if (e->d_type == DT_DIR)
            ListFiles(root, rel, out);
        else
            out->push_back(rel);
    }
    closedir(dir);
}

TEST(FirstStartOnABusyDisk, TheMainWindowIsMappedWithinTenSecondsAndTheDefaultsAreInPlace)
{
    KLANGOR_NEED_PACKAGE(RunMediaTool({"stress-ng", "--version"}), "stress-ng");
    onscreen::MainWindowSession session;
    std::string why;
    if (!onscreen::XDisplay())
        GTEST_SKIP() << "no X display";
    ASSERT_TRUE(session.Prepare(&why)) << why;

    // The load writes beside the user folder, on its disk; the program
    // starts once the workers are writing.
    const std::string loadFolder = session.folder.File("load");
    ASSERT_EQ(mkdir(loadFolder.c_str(), 0700), 0);
    DiskLoad load(loadFolder);
    ASSERT_TRUE(onscreen::Within(20000, [&] { return load.Running() && Written(load.Pid()) > (64ll << 20); }))
        << "stress-ng --hdd 4 did not start writing";

    const auto started = std::chrono::steady_clock::now();
    session.program = std::make_unique<onscreen::Program>(std::vector<std::string>{session.song});
    ASSERT_GT(session.program->Pid(), 0);
    const bool mapped = onscreen::Within(10000, [&] { return session.FindMain(); });
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started)
            .count();
    ASSERT_TRUE(mapped) << "no main window within 10 s of a first start beside stress-ng --hdd 4";
    RecordProperty("main_window_ms", std::to_string(ms));

    // The copies were made all the same, byte for byte: the voice presets in
    // the language's folder, the sounds beside it. Waited for, not read once:
    // the housekeeping thread may still be closing its last file.
    const std::string binary = KlangorBinary();
    const std::string install = binary.substr(0, binary.find_last_of('/')) + "/resources/install";
    std::vector<std::string> shipped;
    ListFiles(install, "", &shipped);
    ASSERT_GE(shipped.size(), 50u) << "no shipped defaults in " << install;
    const std::string shared = session.root + "/data/klangor/Shared";
    for (const std::string& rel : shipped) {
        std::string copy = shared + "/" + (rel.rfind("presets/", 0) == 0 ? "en/" + rel : rel);
        if (rel == "presets/Old Male.ecf")
            copy = shared + "/en/presets/Old Man.ecf"; // renamed on the way
        EXPECT_TRUE(onscreen::Within(20000,
                                     [&] {
                                         return RunMediaTool({"cmp", "-s", install + "/" + rel, copy});
                                     }))
            << copy << " is not the shipped " << rel;
    }
}

} // namespace

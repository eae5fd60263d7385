// A save writes only its own file. The real program under X, a new user's
// settings for every run (`klangor IN -saveas OUT -exit`), sources made by
// sox; the files on disk are judged by Debian's tools and by what another
// process did to them: a watcher that swaps the save's hidden file for a
// link to someone else's file, a filler that leaves the volume full.

#include "tests/app/klangor_binary_helper.h"
#include "tests/app/media_tools_helper.h"
#include "tests/app/startup/save_format_table_helper.h"
#include "tests/installed_package.h"

#include "core/settings/settings_store.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

std::string Slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void Spit(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::set<std::string> Entries(const std::string& folder)
{
    std::set<std::string> names;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d))
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                names.insert(e->d_name);
        closedir(d);
    }
    return names;
}

std::string Joined(const std::set<std::string>& names)
{
    std::string s;
    for (const std::string& n : names)
        s += n + " ";
    return s;
}

bool Within(std::chrono::seconds guard, const std::function<bool()>& done)
{
    const auto end = std::chrono::steady_clock::now() + guard;
    while (std::chrono::steady_clock::now() < end) {
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20)); // fixed wait: poll step
    }
    return done();
}

// Swaps the first new hidden file ".out.*EXT" of the folder for a link to
// the outside file, then says so; a separate process, as another local user
// with write access to the folder would be.
constexpr const char* kWatcher = R"(
import os, re, sys, time
folder, ext, outside, log = sys.argv[1:5]
known = set(os.listdir(folder))
pattern = re.compile(r'^\.out\..+' + re.escape(ext) + '$')
open(log + '.ready', 'w').close()
end = time.monotonic() + 240
while time.monotonic() < end:
    for name in os.listdir(folder):
        if name not in known and pattern.match(name):
            link = os.path.join(folder, 'swap-link')
            os.symlink(outside, link)
            os.rename(link, os.path.join(folder, name))
            open(log, 'w').write('swapped ' + name + '\n')
            sys.exit(0)
    time.sleep(0.0002)  # // fixed wait: poll step of the watch
open(log, 'w').write('none\n')
)";

// Once the first new hidden ".keep.*EXT" holds min bytes, fills the rest of
// the volume and leaves it full.
constexpr const char* kFiller = R"(
import errno, os, re, sys, time
folder, ext, least, log = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]
pattern = re.compile(r'^\.keep\..+' + re.escape(ext) + '$')
open(log + '.ready', 'w').close()
end = time.monotonic() + 240
while time.monotonic() < end:
    grown = [n for n in os.listdir(folder) if pattern.match(n) and os.lstat(os.path.join(folder, n)).st_size >= least]
    if grown:
        with open(os.path.join(folder, 'filler'), 'wb', buffering=0) as f:
            try:
                while True:
                    f.write(b'\0' * 65536)
            except OSError as e:
                if e.errno != errno.ENOSPC:
                    raise
            try:
                while True:
                    f.write(b'\0' * 512)
            except OSError:
                pass
        open(log, 'w').write('filled at ' + str(os.lstat(os.path.join(folder, grown[0])).st_size) + '\n')
        sys.exit(0)
    time.sleep(0.001)  # // fixed wait: poll step of the watch
open(log, 'w').write('never grew\n')
)";

pid_t Start(const std::vector<std::string>& args, const std::string& stderrPath)
{
    std::vector<std::string> words = args;
    std::vector<char*> argv;
    for (std::string& a : words)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!stderrPath.empty())
        posix_spawn_file_actions_addopen(&actions, 2, stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// The exit status, -1 when it had to be stopped (a guard against a program
// stuck on a question, not a measure of speed).
int Finish(pid_t pid, std::chrono::seconds guard = std::chrono::seconds(200))
{
    int status = 0;
    if (pid <= 0)
        return -1;
    if (!Within(guard, [&] { return waitpid(pid, &status, WNOHANG) == pid; })) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Mode(const std::string& path)
{
    struct stat st;
    if (lstat(path.c_str(), &st) != 0)
        return "missing";
    char text[32];
    snprintf(text, sizeof text, "%s%04o", S_ISREG(st.st_mode) ? "file " : "other ",
             unsigned(st.st_mode & 07777));
    return text;
}

// Every sample as ffmpeg decodes it to signed 32-bit.
std::string S32(const std::string& path)
{
    std::string out;
    RunMediaTool({"ffmpeg", "-v", "error", "-i", path, "-f", "s32le", "-"}, &out);
    return out;
}

class SavesNeverElsewhereGui : public testing::Test
{
protected:
    void SetUp() override
    {
        KLANGOR_NEED_PACKAGE(access("/usr/bin/python3", X_OK) == 0, "python3");
        // One minute: long enough that every writer is still at work when
        // another process acts on its file.
        long_ = media_.File("long.wav");
        ASSERT_TRUE(RunMediaTool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", long_, "synth", "60",
                                  "sine", "100-8000", "gain", "-6"}));
        Spit(media_.File("watcher.py"), kWatcher);
        Spit(media_.File("filler.py"), kFiller);
    }

    // A new user's folders for run n.
    std::string NewUser(const std::string& n)
    {
        const std::string root = users_.File("user-" + n);
        mkdir(root.c_str(), 0700);
        savetable::UseNewUserFolders(root);
        return root;
    }

    pid_t StartProgram(const std::string& user, const std::vector<std::string>& args, const std::string& err)
    {
        NewUser(user);
        std::vector<std::string> argv = {KlangorBinary()};
        argv.insert(argv.end(), args.begin(), args.end());
        return Start(argv, err);
    }

    MediaTestFolder media_, users_, work_;
    std::string long_;
};

const char* const kPanelFormats[] = {".wav",  ".aiff", ".flac", ".mp3", ".m4a", ".caf", ".ogg",
                                     ".opus", ".mpc",  ".spx",  ".amr", ".wma", ".gsm", ".au"};

} // namespace

// Another user who can write the target folder swaps the save's hidden file
// for a link to a 0640 file of someone else: that file keeps its bytes and
// mode, and the run either fails or writes its own target whole.
TEST_F(SavesNeverElsewhereGui, ALinkSwappedInForTheHiddenFileLeadsNowhere)
{
    const std::string elsewhere = work_.File("elsewhere");
    ASSERT_EQ(mkdir(elsewhere.c_str(), 0700), 0);
    struct Row
    {
        std::string ext, folder, outside, log, err;
        std::string bytes;
        pid_t watcher = -1, program = -1;
        int status = -1;
    };
    std::vector<Row> rows;
    for (const char* ext : kPanelFormats) {
        Row r;
        r.ext = ext;
        r.folder = work_.File(std::string("shared") + ext);
        ASSERT_EQ(mkdir(r.folder.c_str(), 0777), 0);
        ASSERT_EQ(chmod(r.folder.c_str(), 0777), 0);
        r.outside = elsewhere + "/private" + ext;
        r.bytes = "someone else's file, not to be written by this save\n";
        Spit(r.outside, r.bytes);
        ASSERT_EQ(chmod(r.outside.c_str(), 0640), 0);
        r.log = work_.File(std::string("watcher") + ext + ".log");
        r.err = work_.File(std::string("stderr") + ext + ".txt");
        rows.push_back(r);
    }
    // A few runs at a time, each with its own watcher.
    constexpr size_t kAtOnce = 4;
    for (size_t first = 0; first < rows.size(); first += kAtOnce) {
        const size_t last = std::min(rows.size(), first + kAtOnce);
        for (size_t i = first; i < last; ++i) {
            Row& r = rows[i];
            r.watcher = Start({"python3", media_.File("watcher.py"), r.folder, r.ext, r.outside, r.log}, "");
            ASSERT_TRUE(Within(std::chrono::seconds(30),
                               [&] { return access((r.log + ".ready").c_str(), F_OK) == 0; }));
            r.program = StartProgram(r.ext, {long_, "-saveas", r.folder + "/out" + r.ext, "-exit"}, r.err);
        }
        for (size_t i = first; i < last; ++i) {
            rows[i].status = Finish(rows[i].program);
            Finish(rows[i].watcher, std::chrono::seconds(30));
        }
    }
    for (const Row& r : rows) {
        SCOPED_TRACE(r.ext + ": " + Slurp(r.log) + Slurp(r.err));
        // The row shows something only when the swap happened during the save.
        EXPECT_EQ(Slurp(r.log).rfind("swapped .out.", 0), 0u);
        const std::string now = Slurp(r.outside);
        EXPECT_TRUE(now == r.bytes) << "the outside file now holds " << now.size() << " bytes, starting \""
                                    << now.substr(0, 8) << "\"";
        EXPECT_EQ(Mode(r.outside), "file 0640");
        const std::string out = r.folder + "/out" + r.ext;
        EXPECT_TRUE(r.status == 0 || r.status == 1) << r.status;
        if (r.status == 0) {
            // Its own target, whole: a file of the minute's length.
            EXPECT_EQ(Mode(out).substr(0, 5), "file ");
            std::string seconds;
            RunMediaTool(
                {"ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", out},
                &seconds);
            EXPECT_NEAR(atof(seconds.c_str()), 60.0, 0.5);
        } else {
            EXPECT_EQ(Mode(out), "missing");
        }
    }
}

// A volume that fills while an encoder program writes: its bytes did not all
// reach the file, so the old file stays as it was, the hidden file goes, and
// the run fails with one line naming the file.
TEST_F(SavesNeverElsewhereGui, AVolumeThatFillsDuringAnEncoderSaveKeepsTheOldFile)
{
    for (const char* ext : {".mpc", ".ogg", ".amr"}) {
        SCOPED_TRACE(ext);
        const std::string volume = work_.File(std::string("full") + ext);
        ASSERT_EQ(mkdir(volume.c_str(), 0755), 0);
        if (mount("klangor-test", volume.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64m,mode=0755") != 0) {
            const std::string why = std::string("no tmpfs can be mounted here: ") + std::strerror(errno);
            if (installedpackage::UnderCI())
                FAIL() << why;
            GTEST_SKIP() << why;
        }
        struct Unmount
        {
            std::string at;
            ~Unmount() { umount2(at.c_str(), MNT_DETACH); }
        } unmount{volume};
        const std::string keep = volume + "/keep" + ext;
        const std::string old = "the whole file this user had before\n";
        Spit(keep, old);
        ASSERT_EQ(chmod(keep.c_str(), 0640), 0);
        const std::string log = work_.File(std::string("filler") + ext + ".log");
        const pid_t filler = Start({"python3", media_.File("filler.py"), volume, ext, "16384", log}, "");
        ASSERT_TRUE(
            Within(std::chrono::seconds(30), [&] { return access((log + ".ready").c_str(), F_OK) == 0; }));
        const std::string err = work_.File(std::string("full-stderr") + ext + ".txt");
        const int status =
            Finish(StartProgram(std::string("full") + ext, {long_, "-saveas", keep, "-exit"}, err));
        Finish(filler, std::chrono::seconds(30));
        SCOPED_TRACE(Slurp(log) + Slurp(err));
        ASSERT_EQ(Slurp(log).rfind("filled at ", 0), 0u);
        EXPECT_EQ(status, 1);
        // One failure line (a stereo sound's answered downmix question for
        // AMR is a line of its own).
        std::istringstream said(Slurp(err));
        std::vector<std::string> failures;
        for (std::string line; std::getline(said, line);)
            if (line.find("not written") != std::string::npos)
                failures.push_back(line);
        ASSERT_EQ(failures.size(), 1u);
        EXPECT_EQ(failures[0].rfind("klangor: " + keep + ": not written: ", 0), 0u);
        EXPECT_EQ(Slurp(keep), old);
        EXPECT_EQ(Mode(keep), "file 0640");
        EXPECT_EQ(Joined(Entries(volume)), Joined({std::string("filler"), "keep" + std::string(ext)}));
    }
}

// 24-bit Apple Lossless keeps every code: a 24-bit sweep near full scale, and
// the same samples as 32-bit float, saved as ALAC in M4A and CAF, decode
// (ffmpeg, to signed 32-bit) to the source's 24-bit codes shifted by 8.
TEST_F(SavesNeverElsewhereGui, TwentyFourBitAlacKeepsEveryCode)
{
    const std::string deep = media_.File("deep24.wav"), floats = media_.File("float32.wav");
    ASSERT_TRUE(RunMediaTool({"sox", "-n", "-r", "48000", "-c", "2", "-b", "24", deep, "synth", "2", "sine",
                              "50-18000", "gain", "-0.1"}));
    ASSERT_TRUE(RunMediaTool({"sox", deep, "-e", "floating-point", "-b", "32", floats}));
    const std::string want = S32(deep);
    ASSERT_EQ(want.size(), 48000u * 2 * 2 * 4);
    for (const std::string& source : {deep, floats})
        for (const char* ext : {".m4a", ".caf"}) {
            const std::string name = source.substr(source.rfind('/') + 1) + ext;
            SCOPED_TRACE(name);
            NewUser(name);
            // Apple Lossless, not the AAC the M4A row starts with.
            WriteSettingString(kSettingsCurrentUser, "M4AEncoder", "CodecType", "1");
            const std::string out = work_.File(name);
            const std::string err = work_.File(name + ".stderr");
            EXPECT_EQ(Finish(StartProgram(name, {source, "-saveas", out, "-exit"}, err)), 0) << Slurp(err);
            std::string codec;
            RunMediaTool({"ffprobe", "-v", "error", "-show_entries", "stream=codec_name,bits_per_raw_sample",
                          "-of", "csv=p=0", out},
                         &codec);
            EXPECT_EQ(codec, "alac,24\n");
            const std::string got = S32(out);
            ASSERT_EQ(got.size(), want.size());
            size_t differing = 0, first = got.size();
            for (size_t i = 0; i + 4 <= got.size(); i += 4)
                if (std::memcmp(got.data() + i, want.data() + i, 4) != 0) {
                    ++differing;
                    first = std::min(first, i / 4);
                }
            EXPECT_EQ(differing, 0u) << "first at sample " << first;
        }
}

// The document knows its source's format from the moment it opens it: a
// 24-bit WAV renamed while the program is still reading it saves as 24 bits.
TEST_F(SavesNeverElsewhereGui, ASourceRenamedDuringItsOpenStillSavesItsOwnDepth)
{
    const std::string source = media_.File("big24.wav");
    ASSERT_TRUE(RunMediaTool({"sox", "-n", "-r", "48000", "-c", "2", "-b", "24", source, "synth", "180",
                              "sine", "100-8000", "gain", "-3"}));
    const std::string want = S32(source);
    const std::string root = NewUser("renamed");
    const std::string caches = root + "/data/klangor";
    const std::string out = work_.File("renamed-out.wav"), err = work_.File("renamed.stderr");
    const pid_t program = StartProgram("renamed", {source, "-saveas", out, "-exit"}, err);
    // The program has started on the file once its sound cache (a ".aud"
    // in the run's own folder) appears.
    const bool reading = Within(std::chrono::seconds(60), [&] {
        for (const std::string& run : Entries(caches))
            for (const std::string& n : Entries(caches + "/" + run))
                if (n.size() > 4 && n.compare(n.size() - 4, 4, ".aud") == 0)
                    return true;
        return false;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300)); // fixed wait: the moment of the rename
    const std::string moved = media_.File("moved24.wav");
    ASSERT_EQ(rename(source.c_str(), moved.c_str()), 0);
    const int status = Finish(program);
    ASSERT_TRUE(reading);
    EXPECT_EQ(status, 0) << Slurp(err);
    std::string bits;
    RunMediaTool({"soxi", "-b", out}, &bits);
    EXPECT_EQ(bits, "24\n");
    const std::string got = S32(out);
    EXPECT_EQ(got.size(), want.size());
    EXPECT_TRUE(got == want) << "the saved samples differ from the source's";
}

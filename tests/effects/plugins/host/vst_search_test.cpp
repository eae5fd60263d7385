// The VST search over a temporary tree of the fixture plug-ins: good effects
// listed sorted by name without regard to case, crashing, hanging and
// entry-less libraries named unsupported while this process lives on (each
// is probed in a child run of this test program first), bundles not entered
// when recursing but searched by the tree search; the stored list, the
// search folders and the section test; the validator run mode byte for byte.

#include "effects/plugins/host/vst_search.h"

#include "core/settings/settings_store.h"
#include "core/threads/helper_process_channel.h"
#include "core/threads/task_context.h"
#include "effects/plugins/host/validated_plugins.h"
#include "effects/plugins/host/vst_plugin_info.h"
#include "tests/effects/plugins/vst/vst_fixture_helper.h"
#include "home_cases.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Runs before main: "<this program> -exe VSTPluginValidator" is the
// validator child, as in the application.
struct ExeDispatch
{
    ExeDispatch()
    {
        std::ifstream in("/proc/self/cmdline", std::ios::binary);
        std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<std::string> args;
        size_t start = 0;
        for (size_t i = 0; i < all.size(); ++i)
            if (all[i] == 0) {
                args.push_back(all.substr(start, i - start));
                start = i + 1;
            }
        if (args.size() < 3 || args[1] != "-exe" || args[2] != kVSTValidatorMode)
            return;
        RegisterVSTValidatorRunMode();
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        setvbuf(stdout, nullptr, _IONBF, 0);
        const int status = RunHelperProcess(int(args.size()), argv.data());
        fflush(stdout);
        _exit(status);
    }
} dispatch;

// Records the status lines; cancels after `cancelAfter` cancel tests (-1 never).
struct RecordingContext : LTaskContext
{
    bool IsCancelled() override { return cancelAfter >= 0 && ++tests > cancelAfter; }
    int Sleep(uint32_t ms) override
    {
        usleep(ms * 1000);
        return IsCancelled() ? 1 : 0;
    }
    int Wait(const LSignalObject&, uint32_t) override { return 0; }
    int WaitAny(LPollSet*, uint32_t) override { return 0; }
    void SetStatusText(const char* text, int line) override { lines.push_back(std::to_string(line) + text); }
    std::vector<std::string> lines;
    int cancelAfter = -1;
    int tests = 0;
};

std::vector<std::string> Names(const std::vector<LSoundPluginInfo>& list)
{
    std::vector<std::string> names;
    for (const LSoundPluginInfo& holder : list)
        names.emplace_back(holder.Get()->GetName());
    return names;
}

std::vector<std::string> Paths(const std::vector<LSoundPluginInfo>& list)
{
    std::vector<std::string> paths;
    for (const LSoundPluginInfo& holder : list)
        paths.push_back(static_cast<const VSTPluginInfo*>(holder.Get())->path);
    return paths;
}

class VSTSearch : public vstfix::Fixtures
{
protected:
    void SetUp() override
    {
        Fixtures::SetUp();
        SetVSTValidatorTimeLimit(3000);
        tree_ = Path("tree");
        namespace fs = std::filesystem;
        fs::create_directories(tree_ + "/sub");
        auto copy = [&](const std::string& fixture, const std::string& to) {
            fs::copy_file(vstfix::BuiltPath(fixture), tree_ + "/" + to);
        };
        copy("chunks", "B-chunks.so");
        copy("gain", "a.so");
        copy("lowgain", "c-low.so");
        copy("crash", "crash.so");
        copy("hang", "hang.so");
        copy("noentry", "noentry.so");
        copy("synth", "synth.so");
        copy("gain", "sub/d.so");
        {
            std::ofstream notes(tree_ + "/notes.txt");
            notes << "not a plug-in";
        }
        // A bundle with a bundle inside it.
        const std::string fixtures = fs::path(vstfix::BuiltPath("gain")).parent_path();
        fs::copy(fixtures + "/Reverb.vst3", tree_ + "/Reverb.vst3", fs::copy_options::recursive);
        fs::create_directories(tree_ + "/Reverb.vst3/Contents/Resources/Reverb.vst3");
        fs::copy(fixtures + "/Reverb.vst3", tree_ + "/Reverb.vst3/Contents/Resources/Reverb.vst3",
                 fs::copy_options::recursive);
    }
    std::string T(const std::string& name) const { return tree_ + "/" + name; }
    std::string tree_;
};

TEST_F(VSTSearch, RecursiveSearchSortsWithoutCaseAndNamesTheFaultyOnes)
{
    std::vector<LSoundPluginInfo> plugins;
    std::vector<std::string> unsupported;
    VSTSearchRequest request;
    request.path = tree_;
    request.recurse = true;
    request.plugins = &plugins;
    request.unsupported = &unsupported;
    RecordingContext context;
    EXPECT_EQ(SearchVSTFolder(&context, request), 0u);

    // Equal names without case keep their discovery order (a, c-low, sub/d).
    EXPECT_EQ(Names(plugins),
              (std::vector<std::string>{"Fixture Chunks", "Fixture Gain", "fixture GAIN", "Fixture Gain", "Reverb (vst3)"}));
    EXPECT_EQ(Paths(plugins), (std::vector<std::string>{T("B-chunks.so"), T("a.so"), T("c-low.so"), T("sub/d.so"),
                                                        T("Reverb.vst3")}));
    // The stored value is the count before: B-chunks, Reverb, a, c-low, sub/d found in that order.
    std::vector<int32_t> values;
    for (const auto& h : plugins)
        values.push_back(h.Get()->GetValue());
    EXPECT_EQ(values, (std::vector<int32_t>{0, 2, 3, 4, 1}));
    EXPECT_EQ(unsupported, (std::vector<std::string>{"noentry", "hang", "crash"}));
    // The faulty ones never came into this process.
    for (const char* name : {"crash.so", "hang.so", "noentry.so"})
        EXPECT_FALSE(vstfix::IsMapped(T(name))) << name;
    ASSERT_FALSE(context.lines.empty());
    EXPECT_EQ(context.lines.front(), "0Searching and caching VSTs...Searching");

    // Instruments only: the synth, no bundle.
    std::vector<LSoundPluginInfo> instruments;
    request.plugins = &instruments;
    request.unsupported = nullptr;
    request.mode = 1;
    request.recurse = false;
    EXPECT_EQ(SearchVSTFolder(&context, request), 0u);
    EXPECT_EQ(Paths(instruments), (std::vector<std::string>{T("synth.so")}));
}

TEST_F(VSTSearch, TreeSearchEntersBundlesAndCancelKeepsWhatWasFound)
{
    std::vector<LSoundPluginInfo> plugins;
    std::vector<std::string> unsupported;
    VSTSearchRequest request;
    request.path = tree_;
    request.plugins = &plugins;
    request.unsupported = &unsupported;
    RecordingContext context;
    EXPECT_EQ(SearchVSTFolderTree(&context, request), 0u);
    const std::vector<std::string> paths = Paths(plugins);
    EXPECT_NE(std::find(paths.begin(), paths.end(), T("Reverb.vst3/Contents/Resources/Reverb.vst3")), paths.end());
    EXPECT_NE(std::find(paths.begin(), paths.end(), T("sub/d.so")), paths.end());
    EXPECT_EQ(plugins.size(), 6u);
    // The module inside a bundle is no VST 2 plug-in: named, not listed.
    EXPECT_NE(std::find(unsupported.begin(), unsupported.end(), "Reverb"), unsupported.end());

    // Without recursion the sub-folder and what the bundle holds stay out.
    std::vector<LSoundPluginInfo> flat;
    request.plugins = &flat;
    request.unsupported = nullptr;
    EXPECT_EQ(SearchVSTFolder(&context, request), 0u);
    EXPECT_EQ(flat.size(), 4u);

    // Cancelled after a few tests: 1, and what was found stays.
    std::vector<LSoundPluginInfo> part;
    request.plugins = &part;
    RecordingContext cancelling;
    cancelling.cancelAfter = 3;
    EXPECT_EQ(SearchVSTFolder(&cancelling, request), 1u);
    EXPECT_LT(part.size(), 4u);
}

// A search of the default folders alone (no user folder stored): a plug-in a
// user copied into ~/.lxvst is listed, and so is every one Debian installed
// into /usr/lib/lxvst.
TEST_F(VSTSearch, DefaultFoldersIncludeTheLinuxVSTOnes)
{
    namespace fs = std::filesystem;
    const std::string home = Path("home");
    fs::create_directories(home + "/.lxvst");
    fs::copy_file(vstfix::BuiltPath("gain"), home + "/.lxvst/lx-gain.so");
    const char* oldHome = getenv("HOME");
    const std::string savedHome = oldHome ? oldHome : "";
    setenv("HOME", home.c_str(), 1);
    std::string folders;
    GetVSTSearchPaths(folders);
    if (oldHome)
        setenv("HOME", savedHome.c_str(), 1);
    else
        unsetenv("HOME");

    std::vector<LSoundPluginInfo> plugins;
    LNullTaskContext none;
    size_t start = 0;
    for (size_t end; (end = folders.find(';', start)) != std::string::npos; start = end + 1) {
        VSTSearchRequest request;
        request.path = folders.substr(start, end - start);
        request.plugins = &plugins;
        EXPECT_EQ(SearchVSTFolderTree(&none, request), 0u) << request.path;
    }
    std::vector<std::string> expected{home + "/.lxvst/lx-gain.so"};
    if (fs::is_directory("/usr/lib/lxvst"))
        for (const auto& entry : fs::directory_iterator("/usr/lib/lxvst"))
            if (entry.path().extension() == ".so")
                expected.push_back(entry.path().string());
    const std::vector<std::string> paths = Paths(plugins);
    for (const std::string& path : expected)
        EXPECT_NE(std::find(paths.begin(), paths.end(), path), paths.end()) << path << " not listed";
}

TEST_F(VSTSearch, StoredListFoldersAndSections)
{
    std::vector<LSoundPluginInfo> list;
    list.emplace_back(new VSTPluginInfo(T("a.so").c_str(), "Fixture Gain"));
    list.emplace_back(CreatePluginInfo(kPluginKindAudioUnit)); // leaves a gap
    list.emplace_back(new VSTPluginInfo(T("gone.so").c_str(), "Gone"));
    WriteVSTList(list, "VST Plugins");
    char text[260];
    ReadSettingString(kSettingsCurrentUser, "VST Plugins", "VSTs Counts", "", text);
    EXPECT_STREQ(text, "3");
    ReadSettingString(kSettingsCurrentUser, "VST Plugins", "VSTName 1", "none", text);
    EXPECT_STREQ(text, "none");
    ReadSettingString(kSettingsCurrentUser, "VST Plugins", "VSTPath 2", "", text);
    EXPECT_EQ(std::string(text), T("gone.so"));
    EXPECT_TRUE(IsValidatedVSTPath(T("a.so")));

    std::vector<LSoundPluginInfo> back;
    ReadVSTList(back, "VST Plugins");
    ASSERT_EQ(back.size(), 3u);
    EXPECT_STREQ(back[0].Get()->GetName(), "Fixture Gain");
    EXPECT_TRUE(back[0].Get()->IsAvailable());
    EXPECT_FALSE(back[2].Get()->IsAvailable()); // the file is not there
    EXPECT_FALSE(vstfix::IsMapped(T("a.so"))); // reading loads nothing

    std::vector<LSoundPluginInfo> none;
    ReadVSTList(none, "Nothing Stored");
    EXPECT_TRUE(none.empty());
    WriteVSTList({}, "Empty List");
    ReadVSTList(none, "Empty List");
    EXPECT_TRUE(none.empty());
    ReadSettingString(kSettingsCurrentUser, "Empty List", "VSTs Counts", "", text);
    EXPECT_STREQ(text, "0");

    EXPECT_TRUE(SettingsSectionExists("vst plugins"));
    EXPECT_TRUE(SettingsSectionExists("VST Plugins"));
    EXPECT_FALSE(SettingsSectionExists("VST Plug"));
    EXPECT_FALSE(SettingsSectionExists("Nothing Stored"));

    // Search folders: the enabled user folders up to the first gap, then the system ones.
    WriteSettingString(kSettingsCurrentUser, "VST Search Paths/1", "Enable", "1");
    WriteSettingString(kSettingsCurrentUser, "VST Search Paths/1", "Path", "/opt/one");
    WriteSettingString(kSettingsCurrentUser, "VST Search Paths/2", "Enable", "0");
    WriteSettingString(kSettingsCurrentUser, "VST Search Paths/2", "Path", "/opt/two");
    WriteSettingString(kSettingsCurrentUser, "VST Search Paths/3", "Enable", "1");
    WriteSettingString(kSettingsCurrentUser, "VST Search Paths/3", "Path", "/opt/three");
    WriteSettingString(kSettingsCurrentUser, "VST Search Paths/5", "Enable", "1");
    WriteSettingString(kSettingsCurrentUser, "VST Search Paths/5", "Path", "/opt/five");
    setenv("HOME", "/home/someone", 1);
    std::string paths;
    GetVSTSearchPaths(paths);
    EXPECT_EQ(paths, "/opt/one;/opt/three;/home/someone/.vst;/usr/local/lib/vst;/usr/lib/vst;"
                     "/home/someone/.lxvst;/usr/local/lib/lxvst;/usr/lib/lxvst;"
                     "/home/someone/.vst3;/usr/local/lib/vst3;/usr/lib/vst3;");

    SetValidatorWindow(0x123456789ULL);
    ReadSettingString(kSettingsCurrentUser, "VST", "ValidatorHWnd", "", text);
    EXPECT_STREQ(text, "4886718345");
    SetValidatorWindow(0);
    ReadSettingString(kSettingsCurrentUser, "VST", "ValidatorHWnd", "", text);
    EXPECT_STREQ(text, "0");
}

TEST(VSTSearchPaths, AHomeThatIsNoFolderGivesThePasswordDatabasesHome)
{
    const std::string home = PasswordDatabaseHome();
    ASSERT_EQ(home.rfind('/', 0), 0u) << "no home in the password database";
    for (const BrokenHomeCase& c : kBrokenHomeCases) {
        const std::string paths = AnswerUnderHome(c, [] {
            std::string out;
            GetVSTSearchPaths(out);
            return out;
        });
        EXPECT_NE(paths.find(home + "/.vst;"), std::string::npos) << c.what << ": " << paths;
        EXPECT_NE(paths.find(home + "/.vst3;"), std::string::npos) << c.what << ": " << paths;
        EXPECT_NE(paths.find(home + "/.lxvst;"), std::string::npos) << c.what << ": " << paths;
        // Every folder is absolute, none a home folder at the root.
        size_t start = 0;
        for (size_t end; (end = paths.find(';', start)) != std::string::npos; start = end + 1) {
            const std::string folder = paths.substr(start, end - start);
            EXPECT_EQ(folder.rfind('/', 0), 0u) << c.what << ": " << folder;
            EXPECT_NE(folder.rfind("/.", 0), 0u) << c.what << ": " << folder;
        }
    }
}

// The child's answer for request bytes written here: everything it sent.
std::string RunValidator(const std::string& program, const std::string& request, int* status)
{
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0)
        return "";
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        close(in[1]);
        close(out[0]);
        execl(program.c_str(), program.c_str(), "-exe", kVSTValidatorMode, nullptr);
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    EXPECT_EQ(write(in[1], request.data(), request.size()), ssize_t(request.size()));
    // The end of the stream is no cancel; it ends a request cut short.
    close(in[1]);
    std::string got;
    char buffer[4096];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;)
        got.append(buffer, size_t(n));
    close(out[0]);
    waitpid(pid, status, 0);
    return got;
}

std::string RunValidator(const std::string& program, const VSTValidatorRequest& request, int* status)
{
    return RunValidator(program, std::string(reinterpret_cast<const char*>(&request), sizeof request), status);
}

std::string SelfPath()
{
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    return n > 0 ? std::string(self, size_t(n)) : std::string();
}

TEST_F(VSTSearch, ValidatorRunModeAnswersByteForByte)
{
    const std::string program = SelfPath();
    ASSERT_FALSE(program.empty());
    struct Case
    {
        std::string path;
        uint8_t result;
    } cases[] = {{T("a.so"), 1}, {T("Reverb.vst3"), 1}, {T("missing.so"), 0}, {T("noentry.so"), 0},
                 {T("notes.txt"), 0}};
    for (const Case& c : cases) {
        VSTValidatorRequest request{};
        std::snprintf(request.path, sizeof request.path, "%s", c.path.c_str());
        request.repeatCount = 2;
        int status = 0;
        const std::string got = RunValidator(program, request, &status);
        ASSERT_GE(got.size(), 273u) << c.path;
        EXPECT_EQ(uint8_t(got[got.size() - 273]), c.result) << c.path;
        EXPECT_EQ(std::memcmp(got.data() + got.size() - 272, &request, 272), 0) << c.path;
        // The status lines first: 129, u16 length, the text.
        const std::string validating = "Searching and caching VSTs...Validating";
        ASSERT_GT(got.size(), 3 + validating.size());
        EXPECT_EQ(uint8_t(got[0]), 129);
        EXPECT_EQ(uint8_t(got[1]) | uint8_t(got[2]) << 8, int(validating.size()));
        EXPECT_EQ(got.substr(3, validating.size()), validating);
    }
    // A crashing entry ends the child before any result.
    VSTValidatorRequest request{};
    std::snprintf(request.path, sizeof request.path, "%s", T("crash.so").c_str());
    request.repeatCount = 1;
    int status = 0;
    const std::string got = RunValidator(program, request, &status);
    EXPECT_TRUE(got.size() < 273 || (uint8_t(got[got.size() - 273]) != 1)) << got.size();
    EXPECT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// The request's path field holds 260 bytes; a longer path is still probed
// whole, by the search and by the child reading the request.
TEST_F(VSTSearch, APathLongerThanTheRequestsFieldIsProbedWhole)
{
    namespace fs = std::filesystem;
    std::string deep = tree_;
    for (char c : {'x', 'y', 'z'})
        deep += "/" + std::string(100, c);
    fs::create_directories(deep);
    fs::copy_file(vstfix::BuiltPath("gain"), deep + "/gain.so");
    // One path exactly as long as the field: no NUL fits in it.
    const size_t fill = sizeof(VSTValidatorRequest::path) - tree_.size() - std::strlen("//g.so");
    ASSERT_LT(fill, 256u) << tree_;
    const std::string exact = tree_ + "/" + std::string(fill, 'w') + "/g.so";
    ASSERT_EQ(exact.size(), sizeof(VSTValidatorRequest::path));
    fs::create_directories(fs::path(exact).parent_path());
    fs::copy_file(vstfix::BuiltPath("gain"), exact);

    RecordingContext context;
    EXPECT_EQ(ProbeVSTPlugin(&context, deep + "/gain.so"), 0);
    EXPECT_EQ(ProbeVSTPlugin(&context, exact), 0);
    EXPECT_EQ(ProbeVSTPlugin(&context, deep + "/missing.so"), 2);
    std::vector<LSoundPluginInfo> plugins;
    std::vector<std::string> unsupported;
    VSTSearchRequest request;
    request.path = deep;
    request.plugins = &plugins;
    request.unsupported = &unsupported;
    EXPECT_EQ(SearchVSTFolder(&context, request), 0u);
    EXPECT_EQ(Paths(plugins), std::vector<std::string>{deep + "/gain.so"});
    EXPECT_TRUE(unsupported.empty());

    // The child answers 1 and echoes the 272-byte record; a rest cut short
    // or over the limit is a failed request.
    const std::string program = SelfPath();
    ASSERT_FALSE(program.empty());
    struct Case
    {
        std::string what;
        std::string bytes;
        uint8_t result;
    };
    const std::string whole = EncodeVSTValidatorRequest(deep + "/gain.so", 1, 0);
    ASSERT_EQ(whole.size(), 272u + 4u + (deep.size() + 8 - 260));
    std::string huge = whole.substr(0, 272) + std::string("\x01\x00\x10\x00", 4);
    const Case cases[] = {{"whole", whole, 1},
                          {"exact", EncodeVSTValidatorRequest(exact, 1, 0), 1},
                          {"cut short", whole.substr(0, whole.size() - 1), 0},
                          {"no count", whole.substr(0, 272), 0},
                          {"over the limit", huge, 0}};
    for (const Case& c : cases) {
        int status = 0;
        const std::string got = RunValidator(program, c.bytes, &status);
        ASSERT_GE(got.size(), 273u) << c.what;
        EXPECT_EQ(uint8_t(got[got.size() - 273]), c.result) << c.what;
        EXPECT_EQ(got.substr(got.size() - 272), c.bytes.substr(0, 272)) << c.what;
    }
}

} // namespace

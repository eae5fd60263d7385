// "keys.dat" in a temporary XDG_DATA_HOME: the reader, the reading at window
// creation with its message, a lock held by another process, and the
// developer tool that lists the file through the same reader.

#include "app/mainwindow/main_dialog.h"

#include "platform/ui/alert.h"
#include "tests/app/shell/shell_sandbox_helper.h"
#include "tests/lock_holder.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Checks how the macro file "keys.dat" is read, by writing exact bytes into a temporary data
// folder and comparing the macros that come out. Bytes and Record build the files, Write stores
// them, and MacrosOf turns what a window or the reader holds into plain values that compare and
// print. The fixture must redirect XDG_DATA_HOME before a path is asked for, and it collects
// alerts so that a case can also demand silence. The last tests run the separate listing tool on
// the same folder and read back what the writer produced.
const char kVersionMessage[] =
    "File Error|This file does not have the same version as this version of Klangor or it is corrupted.";

struct Macro
{
    uint32_t key;
    bool capsLock, shifted;
    std::vector<int32_t> commands;
    bool operator==(const Macro& o) const
    {
        return key == o.key && capsLock == o.capsLock && shifted == o.shifted && commands == o.commands;
    }
};

// Lets gtest print a readable macro when a comparison fails. The stream goes back to decimal after
// the key, so command ids show as they are written in the tests.
std::ostream& operator<<(std::ostream& os, const Macro& m)
{
    os << std::hex << "{0x" << m.key << std::dec << " " << m.capsLock << m.shifted << " [";
    for (int32_t c : m.commands)
        os << c << " ";
    return os << "]}";
}

// Keeps file order and duplicate keys, since the tests compare both.
std::vector<Macro> MacrosOf(const MainDialogKeysFacet::MacroKeysManager& manager)
{
    std::vector<Macro> out;
    for (const MainDialogKeysFacet::MacroKey& m : manager.macros)
        out.push_back({m.key.code, m.key.capsLock, m.key.shifted, m.commands});
    return out;
}

std::string Bytes(std::initializer_list<int> bytes)
{
    std::string s;
    for (int b : bytes)
        s.push_back(char(b));
    return s;
}

// The record of one macro: key, flags, padding, count, ids.
std::string Record(uint32_t key, int flag1, int flag2, std::vector<int32_t> ids, int count = -1)
{
    std::string s;
    for (int i = 0; i < 4; ++i)
        s.push_back(char(key >> (8 * i)));
    s += Bytes({flag1, flag2, 0x55, 0xAA}); // padding is ignored
    s.push_back(char(count < 0 ? int(ids.size()) : count));
    for (int32_t id : ids)
        for (int i = 0; i < 4; ++i)
            s.push_back(char(uint32_t(id) >> (8 * i)));
    return s;
}

// What the printf of the task writes.
const std::string kDoneWhenFile = Bytes({0, 0123, 0, 0, 0172, 0, 0, 0, 0, 2, 0350, 3, 0, 0, 0351, 3, 0, 0});

class KeyboardMacros : public ShellSandbox
{
protected:
    void SetUp() override
    {
        ShellSandbox::SetUp();
        const char* old = getenv("XDG_DATA_HOME");
        hadData_ = old != nullptr;
        // Copied before setenv, which may invalidate the pointer from getenv. hadData_ keeps a
        // variable that was unset apart from one that was set but empty.
        oldData_ = old ? old : "";
        setenv("XDG_DATA_HOME", (folder_ + "/data").c_str(), 1);
        // Answers each alert at once so that no test waits for a user, and keeps its two texts
        // joined by "|", the form of kVersionMessage.
        platform::SetAlertPresenter([this](platform::Alert& alert) {
            alerts_.push_back(alert.messageText + "|" + alert.informativeText);
            alert.Respond(platform::kAlertFirstButton);
        });
    }
    void TearDown() override
    {
        // The presenter captures this fixture, so it must be gone before the fixture is destroyed.
        platform::SetAlertPresenter(nullptr);
        if (hadData_)
            setenv("XDG_DATA_HOME", oldData_.c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
        ShellSandbox::TearDown();
    }
    // keys.dat in the application-support folder.
    std::string Write(const std::string& bytes)
    {
        const std::string path = MainDialogPasteCommandsFacet::MacroKeysFilePath();
        EXPECT_EQ(path, folder_ + "/data/klangor/keys.dat");
        // Truncation keeps a longer earlier case from leaving a tail. The temporary stream closes
        // at the end of the statement, so the bytes are in the file before a reader opens it.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
        return path;
    }

    std::vector<std::string> alerts_;
    bool hadData_ = false;
    std::string oldData_;
};

TEST_F(KeyboardMacros, TheFileIsReadRecordByRecordAndABadVersionIsTold)
{
    const uint32_t kA = 0x00010061; // Command+a
    const uint32_t kB = 0x0B030042; // key 11, Command+Shift, 'B'
    struct Case
    {
        const char* what;
        std::string bytes;
        std::vector<Macro> macros;
        bool told;
    } cases[] = {
        {"the version alone", Bytes({0}), {}, false},
        {"empty", "", {}, true},
        {"version 1", Bytes({1}) + Record(kA, 0, 0, {1000}), {}, true},
        {"version 255", Bytes({255}), {}, true},
        {"the shell's file", kDoneWhenFile, {{0x7a000053, false, false, {1000, 1001}}}, false},
        {"the same key twice in file order",
         Bytes({0}) + Record(kA, 0, 0, {2004}) + Record(kA, 0, 1, {2005, 9401}),
         {{kA, false, false, {2004}}, {kA, false, true, {2005, 9401}}},
         false},
        {"no commands",
         Bytes({0}) + Record(kB, 1, 1, {}) + Record(kA, 0, 0, {7}),
         {{kB, true, true, {}}, {kA, false, false, {7}}},
         false},
        {"a tail inside the next key keeps the earlier macros",
         Bytes({0}) + Record(kA, 0, 0, {1, 2}) + Record(kB, 0, 0, {3}).substr(0, 5),
         {{kA, false, false, {1, 2}}},
         false},
        {"ids cut short keep the ids read",
         Bytes({0}) + Record(kA, 0, 0, {1004, 1005, 1006}).substr(0, 9 + 4 + 4 + 2),
         {{kA, false, false, {1004, 1005}}},
         false},
        {"a count with nothing after it",
         Bytes({0}) + Record(kB, 0, 0, {}, 3),
         {{kB, false, false, {}}},
         false},
        {"a record without its count",
         Bytes({0}) + Record(kB, 0, 0, {}).substr(0, 8),
         {{kB, false, false, {}}},
         false},
    };
    // Each case gets its own window, so macros from the case before cannot pass for a result.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Write(c.bytes);
        alerts_.clear();
        MainDialog window;
        window.pasteCommandsFacet.LoadMacroKeys();
        EXPECT_EQ(MacrosOf(window.keysFacet.macroKeys), c.macros);
        EXPECT_EQ(alerts_, c.told ? std::vector<std::string>{kVersionMessage} : std::vector<std::string>{});
    }
}

TEST_F(KeyboardMacros, AMissingOrLockedFileGivesNoMacrosAndNoMessage)
{
    MainDialog window;
    window.pasteCommandsFacet.LoadMacroKeys();
    EXPECT_TRUE(window.keysFacet.macroKeys.macros.empty());

    const std::string path = Write(kDoneWhenFile);
    {
        ForeignLockHolder writer(path, LOCK_EX);
        window.pasteCommandsFacet.LoadMacroKeys();
        // This window has loaded nothing so far, so the check must come before the shared-lock
        // read below, which fills the list.
        EXPECT_TRUE(window.keysFacet.macroKeys.macros.empty()) << "read while the macro editor writes";
    }
    // Readers share the file.
    {
        ForeignLockHolder reader(path, LOCK_SH);
        window.pasteCommandsFacet.LoadMacroKeys();
        EXPECT_EQ(window.keysFacet.macroKeys.macros.size(), 1u);
    }
    // A folder where the file should be cannot be read.
    unlink(path.c_str());
    // A directory can be opened for reading but its read fails, which is a different path from a
    // missing file. A new window is used because the first one now holds a macro.
    ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
    MainDialog other;
    other.pasteCommandsFacet.LoadMacroKeys();
    EXPECT_TRUE(other.keysFacet.macroKeys.macros.empty());
    EXPECT_TRUE(alerts_.empty());
}

TEST_F(KeyboardMacros, WindowCreationLoadsTheMacrosAndTheKeyRunsThem)
{
    Write(Bytes({0}) + Record(0x00010061, 0, 0, {2004, 2005}) + Record(0x00010061, 0, 0, {9401}));
    MainDialog window;
    window.creationFacet.presetFolder = folder_ + "/none";
    window.Create();
    ASSERT_EQ(MacrosOf(window.keysFacet.macroKeys), (std::vector<Macro>{{0x00010061, false, false, {2004, 2005}},
                                                              {0x00010061, false, false, {9401}}}));
    // The first macro of a key is the one that runs.
    const MainDialogKeysFacet::MacroKey* found = window.keysFacet.macroKeys.Find(LKey::Raw(0x00010061));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->commands, (std::vector<int32_t>{2004, 2005}));
    EXPECT_TRUE(alerts_.empty());

    Write(Bytes({3}));
    MainDialog stale;
    stale.creationFacet.presetFolder = folder_ + "/none";
    stale.Create();
    EXPECT_TRUE(stale.keysFacet.macroKeys.macros.empty());
    // The earlier window raised no alert, so exactly one message comes from this creation.
    EXPECT_EQ(alerts_, (std::vector<std::string>{kVersionMessage}));
}

std::string ToolPath()
{
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        return "list_macros";
    // readlink adds no terminator, which is why one byte of the buffer was held back. A test
    // program at /x/tests gives /x/list_macros.
    self[n] = 0;
    std::string dir = self;
    return dir.substr(0, dir.rfind('/')) + "/list_macros";
}

// The tool inherits the redirected XDG_DATA_HOME, and its error output is merged into the result.
// Output is drained to its end before pclose waits for the exit. The status is -1 if a signal
// ended the tool, and stays untouched if the pipe could not be opened.
std::string RunTool(int* status)
{
    std::string out;
    FILE* pipe = popen(("'" + ToolPath() + "' 2>&1").c_str(), "r");
    if (!pipe)
        return out;
    std::array<char, 256> buffer;
    size_t n;
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        out.append(buffer.data(), n);
    const int raw = pclose(pipe);
    *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return out;
}

TEST_F(KeyboardMacros, TheDeveloperToolListsTheFileOfTheDataFolder)
{
    ASSERT_EQ(access(ToolPath().c_str(), X_OK), 0) << "list_macros is not built beside the tests";
    const std::string path = Write("");
    // The shell's printf writes the same 18 bytes as kDoneWhenFile, so the tool is tested on a
    // file made without this program's own writer.
    ASSERT_EQ(std::system(
                  ("printf '\\000\\123\\000\\000\\172\\000\\000\\000\\000\\002\\350\\003\\000\\000\\351\\003"
                   "\\000\\000' > '" +
                   path + "'")
                      .c_str()),
              0);
    int status = -1;
    EXPECT_EQ(RunTool(&status), "key 0x7a000053 flags 0 0 commands 1000 1001\n");
    EXPECT_EQ(status, 0);

    Write(Bytes({2}));
    const std::string told = RunTool(&status);
    EXPECT_EQ(status, 2);
    EXPECT_NE(told.find("does not have the same version"), std::string::npos) << told;
}

} // namespace

TEST_F(KeyboardMacros, WhatTheKeysPageWritesTheWindowReadsBackAsItWas)
{
    const std::string path = MainDialogPasteCommandsFacet::MacroKeysFilePath();
    std::vector<LKRMacroKeys> written(3);
    written[0].key = LKey::Raw(0x7a000053);
    written[0].commands = {1004, 1003};
    written[1].key = LKey::Raw(0x0B030042, true, true);
    written[1].commands = {2005};
    written[2].key = LKey::Raw(0x00010061);
    // More ids than one count byte can hold: 300 would wrap to 44. Each id is different, so the
    // comparison also shows which ones were kept.
    for (int i = 0; i < 300; ++i)
        written[2].commands.push_back(9000 + i);
    ASSERT_TRUE(WriteMacroKeysFile(path.c_str(), written));
    MainDialogKeysFacet::MacroKeysManager read;
    ASSERT_EQ(MainDialogPasteCommandsFacet::ReadMacroKeysFile(path.c_str(), &read), MainDialogPasteCommandsFacet::MacroFileStatus::kRead);
    // Shortened only after the write, so the writer itself had to cut the list. The first 255 ids
    // are expected, 9000 to 9254.
    written[2].commands.resize(255); // the count byte's limit
    std::vector<Macro> expected;
    for (const LKRMacroKeys& m : written)
        expected.push_back({m.key.code, m.key.capsLock, m.key.shifted, m.commands});
    EXPECT_EQ(MacrosOf(read), expected);
    EXPECT_TRUE(alerts_.empty());
}

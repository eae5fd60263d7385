/*
 * Checks the desktop entry text, the place it is written to and its registration as a URL scheme
 * handler. Formatting is tested on plain strings. The file tests run in a sandbox folder and steer
 * the code through XDG_DATA_HOME and PATH, which belong to the whole process, so each change has
 * to be undone for later tests.
 */
#include "app/delegate/desktop_entry.h"

#include "app/shell/shell_sandbox_helper.h"
#include "core/threads/task_context.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A file that cannot be opened reads as an empty string, so a missing entry shows up as a failed
// comparison.
std::string Slurp(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string ExecLine(const std::string& entry)
{
    // The leading newline keeps a key such as TryExec from matching. The 6 is the length of that
    // newline plus "Exec="; with no newline after the value, substr stops at the end of the text.
    size_t at = entry.find("\nExec=");
    return at == std::string::npos ? "" : entry.substr(at + 6, entry.find('\n', at + 1) - at - 6);
}

TEST(DelegateDesktopEntry, ExecKeepsAnyPathOneArgument)
{
    struct Case
    {
        const char* path;
        // Two layers of escaping meet here. A quote in the path becomes \" for the Exec quoting,
        // then its backslash is doubled for the file's string format, giving \\". One backslash in
        // the path therefore ends up as four, while % is just doubled.
        const char* exec;
    } cases[] = {
        {"/opt/klangor/klangor", R"("/opt/klangor/klangor" %U)"},
        {"/home/a b/klangor", R"("/home/a b/klangor" %U)"},
        {"/x/100%/k", R"("/x/100%%/k" %U)"},
        {"/x/\"q\"/k", R"("/x/\\"q\\"/k" %U)"},
        {"/x/$HOME`id`/k", R"("/x/\\$HOME\\`id\\`/k" %U)"},
        {"/x/back\\slash/k", R"("/x/back\\\\slash/k" %U)"},
    };
    for (const Case& c : cases) {
        char text[4096];
        FormatDesktopEntry(c.path, text, sizeof text);
        EXPECT_EQ(ExecLine(text), c.exec) << c.path;
        EXPECT_NE(std::string(text).find("MimeType=x-scheme-handler/orvo.klangor;"), std::string::npos);
    }
}

class DelegateDesktopEntryFiles : public ShellSandbox
{
};

// A data folder deeper than 260 bytes gets the entry at its whole path, not at a
// cut one naming another file.
TEST_F(DelegateDesktopEntryFiles, ADeepDataFolderGetsTheEntryAtItsWholePath)
{
    // The parts add up to 247 bytes, so folder_ must supply at least 14 more. Each long name stays
    // at 120 because file systems commonly limit a single name to 255 bytes.
    std::string data = folder_ + "/" + std::string(120, 'd') + "/" + std::string(120, 'e') + "/data";
    ASSERT_GT(data.size(), 260u);
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    EXPECT_EQ(GetDesktopEntryPath(), data + "/applications/klangor.desktop");
    bool written = WriteDesktopEntry();
    // Comes before the ASSERT, which returns from the test on failure and would leave the variable
    // set.
    unsetenv("XDG_DATA_HOME");
    ASSERT_TRUE(written);
    std::string entry = Slurp(data + "/applications/klangor.desktop");
    EXPECT_EQ(entry.rfind("[Desktop Entry]\n", 0), 0u);
}

TEST_F(DelegateDesktopEntryFiles, TheEntryIsWrittenAndMadeTheSchemeHandler)
{
    setenv("XDG_DATA_HOME", (folder_ + "/data").c_str(), 1);
    ASSERT_TRUE(WriteDesktopEntry());
    std::string entry = Slurp(folder_ + "/data/applications/klangor.desktop");
    unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(entry.rfind("[Desktop Entry]\n", 0), 0u);
    char self[1024];
    // readlink adds no terminator, so one byte is held back for it; a failure gives -1 and leaves
    // an empty string.
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    self[n > 0 ? n : 0] = 0;
    EXPECT_EQ(ExecLine(entry), "\"" + std::string(self) + "\" %U");

    // A stand-in xdg-mime records its arguments.
    std::string bin = folder_ + "/bin", log = folder_ + "/mime.log";
    mkdir(bin.c_str(), 0700);
    // The temporary stream closes at the end of this statement, so the script is complete before
    // it is run.
    std::ofstream(bin + "/xdg-mime") << "#!/bin/sh\necho \"$@\" >> '" << log << "'\n";
    chmod((bin + "/xdg-mime").c_str(), 0700);
    std::string path = getenv("PATH");
    setenv("PATH", (bin + ":" + path).c_str(), 1);
    LNullTaskContext task;
    EXPECT_TRUE(RegisterUrlSchemeHandler(&task));
    setenv("PATH", path.c_str(), 1);
    // The script appends, so a second call would show as an extra line.
    EXPECT_EQ(Slurp(log), "default klangor.desktop x-scheme-handler/orvo.klangor\n");
}

} // namespace

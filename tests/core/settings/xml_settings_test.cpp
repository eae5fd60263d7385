/*
 * Checks settings kept in XML files: reading with defaults, writing one value at a time, and what
 * happens to a file that is damaged, locked, too large or differently encoded. Each test works on
 * one path in a temporary folder and compares both the values read back and the exact bytes on
 * disk. A write reads the existing file first and then replaces it, so most tests prepare a file,
 * write, and look for values that must have survived. The rule behind them is that a write either
 * succeeds and can be read back, or leaves the file as it was.
 */
#include "core/settings/xml_settings.h"

#include "core/files/temp_folder_helper.h"
#include "core/formats/xml_document.h"
#include "core/threads/task_context.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <string>

namespace {

// Points HOME and the three XDG folders into the temporary folder, because the per-user and the
// shared settings files are located through them. The other tests use path_, which does not exist
// until a test writes it.
class XmlSettingsFiles : public testing::Test
{
protected:
    void SetUp() override
    {
        for (const char* v : {"XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "HOME"}) {
            mkdir(dir_.File(v).c_str(), 0700);
            setenv(v, dir_.File(v).c_str(), 1);
        }
        path_ = dir_.File("settings.xml");
    }
    // The buffer holds 259 bytes and a final zero, so longer values come back cut.
    std::string Read(const char* section, const char* name)
    {
        char out[260];
        ReadXmlSetting(path_.c_str(), section, name, "<default>", out);
        return out;
    }
    TempFolder dir_;
    std::string path_;
};

// Reports cancellation from the first question on, so a load that asks has to stop early.
class StopContext : public LTaskContext
{
public:
    bool IsCancelled() override { return true; }
    int Sleep(uint32_t) override { return 1; }
    int Wait(const LSignalObject&, uint32_t) override { return 1; }
    int WaitAny(LPollSet*, uint32_t) override { return 1; }
};

} // namespace

TEST_F(XmlSettingsFiles, MissingFileGivesDefaultAndCreatesNothing)
{
    EXPECT_EQ(Read("Library", "Folder"), "<default>");
    EXPECT_NE(access(path_.c_str(), F_OK), 0);
    char error[260];
    LXmlElement root;
    LNullTaskContext none;
    // The result tells the cases apart: 2 for a missing file, 1 for a cancelled load (as tested
    // further down), and 0 for text the parser rejects.
    EXPECT_EQ(LoadXmlFile(&root, &none, path_.c_str(), error), 2);
    EXPECT_EQ(std::string(error), "File does not exist: " + path_);
}

TEST_F(XmlSettingsFiles, WritingCreatesReplacesAndKeepsOthers)
{
    ASSERT_TRUE(WriteXmlSetting(path_.c_str(), "Library", "Folder", "/music & <more>"));
    EXPECT_EQ(dir_.Read("settings.xml"),
              "<Library>\n\t<Folder value=\"/music &amp; &lt;more&gt;\"/>\n</Library>\n");
    // An existing value is replaced in place and a new one goes behind its siblings. Sections
    // stand side by side at the top level, without a common root element.
    ASSERT_TRUE(WriteXmlSetting(path_.c_str(), "Library", "Folder", "second"));
    ASSERT_TRUE(WriteXmlSetting(path_.c_str(), "Library", "Count", "3"));
    ASSERT_TRUE(WriteXmlSetting(path_.c_str(), "Other", "X", ""));
    EXPECT_EQ(dir_.Read("settings.xml"),
              "<Library>\n\t<Folder value=\"second\"/>\n\t<Count value=\"3\"/>\n</Library>\n"
              "<Other>\n\t<X value=\"\"/>\n</Other>\n");
    EXPECT_EQ(Read("Library", "Folder"), "second");
    EXPECT_EQ(Read("Other", "X"), "");
    EXPECT_EQ(Read("Other", "Y"), "<default>");
    // Names are matched with their case here, so "library" does not find "Library".
    EXPECT_EQ(Read("library", "Folder"), "<default>");
}

TEST_F(XmlSettingsFiles, HeldLockMakesTheWriterWaitAndGiveUpWithoutTouchingTheFile)
{
    ASSERT_TRUE(WriteXmlSetting(path_.c_str(), "A", "B", "kept"));
    std::string before = dir_.Read("settings.xml");
    // Another process holds the lock and says so through a pipe.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    std::string lockPath = path_ + ".lck";
    // The lock is held by a separate process, just as a second running program would hold it.
    pid_t child = fork();
    if (child == 0) {
        int fd = open(lockPath.c_str(), O_RDWR | O_CREAT, 0666);
        // The lock must be taken before the byte is sent, otherwise the parent could write while
        // the file is still free.
        flock(fd, LOCK_EX);
        (void)!write(ready[1], "x", 1);
        // Keeps the lock held until the parent kills this process; the kernel then releases it.
        pause();
        _exit(0);
    }
    char c;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    EXPECT_FALSE(WriteXmlSetting(path_.c_str(), "A", "B", "lost"));
    EXPECT_EQ(dir_.Read("settings.xml"), before);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    close(ready[0]);
    close(ready[1]);
    // What blocks a writer is the lock and not the presence of the lock file, so the killed
    // process leaves nothing that has to be cleaned up.
    EXPECT_TRUE(WriteXmlSetting(path_.c_str(), "A", "B", "now"));
    EXPECT_EQ(Read("A", "B"), "now");
}

TEST_F(XmlSettingsFiles, DamagedFileIsKeptAsideAndWhatWasReadIsKept)
{
    struct Case
    {
        const char* damaged;
        const char* section;
        const char* name;
        const char* readable; // a value the forgiving reader still finds
    } cases[] = {
        {"<S>\n<V value=\"1\"/>\n", "S", "V", "1"},
        {"<Library>\n\t<Folder value=\"/music\"/>\n</Library>\n<Broken", "Library", "Folder", "/music"},
        {"<A>\n\t<B value=\"x\"/>\n</C>\n", "A", "B", "x"},
    };
    for (const Case& c : cases) {
        // Removes the copy from the previous case, so the one checked below must come from this
        // case's write.
        unlink((path_ + ".damaged").c_str());
        dir_.Write("settings.xml", c.damaged);
        EXPECT_EQ(Read(c.section, c.name), c.readable) << c.damaged;
        // The first write to a damaged file saves its old bytes under ".damaged" and then builds
        // the new file from what could be read. That is why both the new value and the old one are
        // found afterwards.
        ASSERT_TRUE(WriteXmlSetting(path_.c_str(), "New", "Value", "3")) << c.damaged;
        EXPECT_EQ(dir_.Read("settings.xml.damaged"), c.damaged);
        EXPECT_EQ(Read("New", "Value"), "3") << c.damaged;
        EXPECT_EQ(Read(c.section, c.name), c.readable) << c.damaged;
    }
    // An intact file sets nothing aside.
    unlink((path_ + ".damaged").c_str());
    ASSERT_TRUE(WriteXmlSetting(path_.c_str(), "New", "Value", "4"));
    EXPECT_NE(access((path_ + ".damaged").c_str(), F_OK), 0);
}

// A declaration other than a comment, CDATA or doctype runs to the end of the
// text, so a section appended after one would be written but never read
// back: such a write is refused and the file left as it was. A value that
// lands before it is written as usual.
TEST_F(XmlSettingsFiles, WriteThatWouldNotReadBackLeavesTheFileAlone)
{
    const std::string text = "<S>\n\t<V value=\"1\"/>\n</S>\n<!x>\n<T value=\"2\"/>\n";
    dir_.Write("settings.xml", text);
    EXPECT_EQ(Read("S", "V"), "1");
    EXPECT_FALSE(WriteXmlSetting(path_.c_str(), "New", "Value", "3"));
    EXPECT_EQ(dir_.Read("settings.xml"), text);
    EXPECT_NE(access((path_ + ".damaged").c_str(), F_OK), 0);

    // Section S closes before the declaration, so a value added to it can be read back. The old
    // bytes are still set aside as damaged.
    ASSERT_TRUE(WriteXmlSetting(path_.c_str(), "S", "W", "5"));
    EXPECT_EQ(Read("S", "W"), "5");
    EXPECT_EQ(Read("S", "V"), "1");
    EXPECT_EQ(dir_.Read("settings.xml.damaged"), text);
}

// Text read after a UTF-8 byte order mark may itself open like one; written
// back first in the file it was once taken for a UTF-16 mark.
TEST_F(XmlSettingsFiles, TextThatOpensLikeAByteOrderMarkIsNotTakenForOne)
{
    for (const char* start : {"\xFE\xFF", "\xFF\xFE", "\xEF\xBB\xBF"}) {
        // A real UTF-8 mark comes first, so the bytes after it are text, even though they look
        // like a second mark.
        dir_.Write("settings.xml", std::string("\xEF\xBB\xBF") + start + "x<S>\n\t<V value=\"1\"/>\n</S>\n");
        EXPECT_EQ(Read("S", "V"), "1");
        ASSERT_TRUE(WriteXmlSetting(path_.c_str(), "S", "W", "5"));
        EXPECT_EQ(Read("S", "W"), "5");
        EXPECT_EQ(Read("S", "V"), "1");
        // The second write starts from the file that the first one produced, which shows that this
        // output is also read correctly.
        ASSERT_TRUE(WriteXmlSetting(path_.c_str(), "S", "W", "6"));
        EXPECT_EQ(Read("S", "W"), "6");
        EXPECT_EQ(Read("S", "V"), "1");
    }
}

TEST_F(XmlSettingsFiles, FileThatCannotBeReadIsNeverWrittenOver)
{
    // Far too large for the reader's memory rule: it exists but cannot be read.
    const off_t size = off_t(200) << 30; // sparse: takes no disk space
    int fd = open(path_.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, size), 0);
    close(fd);
    // Treating an unreadable file like a missing one would replace it with a single value, so the
    // write has to fail. The unchanged size shows that the file was left alone.
    EXPECT_FALSE(WriteXmlSetting(path_.c_str(), "A", "B", "lost"));
    struct stat st;
    ASSERT_EQ(stat(path_.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, size);
}

TEST_F(XmlSettingsFiles, ByteOrderMarksAndCancellation)
{
    std::string utf8 = "<S>\n\t<V value=\"\xC3\xA9t\xC3\xA9\"/>\n</S>\n";
    std::string be = "\xFE\xFF", le = "\xFF\xFE";
    // Builds the same document twice in UTF-16. Each ASCII character takes two bytes, with the
    // zero byte first in big-endian order and last in little-endian order.
    for (unsigned char c : std::string("<S>\n\t<V value=\"")) {
        be += '\0';
        be += char(c);
        le += char(c);
        le += '\0';
    }
    // The length is given because the text contains zero bytes; without it the string would end at
    // the first one.
    be += std::string("\0\xE9\0t\0\xE9", 6);
    le += std::string("\xE9\0t\0\xE9\0", 6);
    for (unsigned char c : std::string("\"/>\n</S>\n")) {
        be += '\0';
        be += char(c);
        le += char(c);
        le += '\0';
    }
    for (const std::string& bytes : {utf8, "\xEF\xBB\xBF" + utf8, be, le}) {
        dir_.Write("settings.xml", bytes);
        EXPECT_EQ(Read("S", "V"), "\xC3\xA9t\xC3\xA9");
    }
    LXmlElement root;
    char error[260];
    StopContext stop;
    // The file left by the loop is valid, so the result 1 can only come from the cancelled
    // context.
    EXPECT_EQ(LoadXmlFile(&root, &stop, path_.c_str(), error), 1);
}

TEST_F(XmlSettingsFiles, ParserMessageIsPassedOnAndMemoryRuleHolds)
{
    dir_.Write("settings.xml", "<S>\n<V value=\"1\"/>\n");
    LXmlElement root;
    char error[260];
    LNullTaskContext none;
    EXPECT_EQ(LoadXmlFile(&root, &none, path_.c_str(), error), 0);
    EXPECT_EQ(std::string(error).rfind("Ln 3, Col 1: (EOF) Element <S>", 0), 0u) << error;

    // For 100 bytes, 2000 available are too few and 2001 are enough, so more than twenty times the
    // file size must be free. With UINT64_MAX / 10, that product no longer fits into 64 bits, and
    // the answer must still be no.
    EXPECT_TRUE(XmlFileFitsInMemory(100, 2001));
    EXPECT_FALSE(XmlFileFitsInMemory(100, 2000));
    EXPECT_FALSE(XmlFileFitsInMemory(UINT64_MAX / 10, UINT64_MAX));
}

TEST_F(XmlSettingsFiles, SharedAndPerUserFilesLiveInTheirFolders)
{
    EXPECT_EQ(GetSettingsXmlPath(), dir_.File("HOME") + "/.orvosoftware/klangor.xml");
    struct stat st;
    // Nothing has been written yet, so asking for the path is what creates the folder.
    EXPECT_EQ(stat((dir_.File("HOME") + "/.orvosoftware").c_str(), &st), 0);

    std::string path;
    GetSharedSettingsPath(path);
    EXPECT_EQ(path, dir_.File("XDG_DATA_HOME") + "/klangor/Shared/SharedSettings.xml");
    char out[260];
    // No shared file exists at this point, and the default comes back.
    ReadSharedSetting("Sound", "Cache", "none", out);
    EXPECT_STREQ(out, "none");
    ASSERT_TRUE(WriteSharedSetting("Sound", "Cache", "/cache"));
    ReadSharedSetting("Sound", "Cache", "none", out);
    EXPECT_STREQ(out, "/cache");
    LXmlElement root;
    LoadSharedSettings(&root);
    ASSERT_NE(LXmlElement::FindSibling(root.children, "Sound"), nullptr);
}

// A home folder deeper than 260 bytes: the per-user file lies in it, not at
// a cut path that names another file.
TEST_F(XmlSettingsFiles, PerUserFileUnderADeepHomeFolder)
{
    std::string home = dir_.File("HOME");
    // Two levels are needed because common file systems limit a single name to 255 bytes.
    for (char c : {'a', 'b'}) {
        home += "/" + std::string(150, c);
        ASSERT_EQ(mkdir(home.c_str(), 0700), 0);
    }
    ASSERT_GT(home.size(), 300u);
    setenv("HOME", home.c_str(), 1);
    const std::string path = GetSettingsXmlPath();
    EXPECT_EQ(path, home + "/.orvosoftware/klangor.xml");
    ASSERT_TRUE(WriteXmlSetting(path.c_str(), "View", "Zoom", "3"));
    struct stat st;
    EXPECT_EQ(stat((home + "/.orvosoftware/klangor.xml").c_str(), &st), 0);
    char out[260];
    ReadXmlSetting(path.c_str(), "View", "Zoom", "none", out);
    EXPECT_STREQ(out, "3");
}

TEST_F(XmlSettingsFiles, LongValuesAreCutOnACharacterBoundary)
{
    const std::string e = "\xC3\xA9", euro = "\xE2\x82\xAC";
    struct Case
    {
        std::string stored;
        std::string read;
    };
    const Case cases[] = {
        {std::string(258, 'a') + e + e, std::string(258, 'a')},
        {std::string(257, 'a') + e + e, std::string(257, 'a') + e},
        {std::string(256, 'a') + euro + euro, std::string(256, 'a') + euro},
        {std::string(257, 'a') + euro, std::string(257, 'a')},
        {std::string(259, 'a') + "b", std::string(259, 'a')},
    };
    // The limit is 259 bytes, and a character that would cross it is dropped whole. After 257
    // letters a two-byte character ends exactly at 259 and stays, while a three-byte one would
    // need 260 and goes.
    for (const Case& c : cases) {
        ASSERT_TRUE(WriteXmlSetting(path_.c_str(), "S", "V", c.stored.c_str()));
        EXPECT_EQ(Read("S", "V"), c.read) << c.stored.size();
        // A default is cut the same way.
        char out[260];
        ReadXmlSetting(path_.c_str(), "S", "Missing", c.stored.c_str(), out);
        EXPECT_EQ(std::string(out), c.read) << c.stored.size();
    }
}

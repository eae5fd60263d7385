#include "platform/prefs/preferences.h"

#include "tests/lock_holder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <algorithm>
#include <string>
#include <vector>

namespace prefs = platform::prefs;

namespace {

// Points XDG_CONFIG_HOME at a fresh temporary folder for each test.
class PreferencesFileStore : public testing::Test
{
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/prefs_test_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        setenv("XDG_CONFIG_HOME", (dir_ + "/config").c_str(), 1);
    }
    void TearDown() override
    {
        std::string cmd = "rm -rf '" + dir_ + "'";
        ASSERT_EQ(system(cmd.c_str()), 0);
    }
    std::string FileText(const std::string& domain)
    {
        std::ifstream in(prefs::DomainFile(domain));
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    std::string dir_;
    const std::string domain_ = "com.example.prefstest";
};

TEST_F(PreferencesFileStore, WriteIsOnDiskPrivateAndReadBack)
{
    ASSERT_TRUE(prefs::SetValue(domain_, "Settings/Name", std::string("a <b> & \"c\"\r\n\x01z")));
    struct stat st;
    ASSERT_EQ(stat(prefs::DomainFile(domain_).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_NE(FileText(domain_).find("<key>Settings/Name</key>"), std::string::npos);
    // A fresh load from disk gives back the exact bytes.
    ASSERT_TRUE(prefs::Synchronize(domain_));
    EXPECT_EQ(prefs::CopyValue(domain_, "Settings/Name"), std::string("a <b> & \"c\"\r\n\x01z"));
    EXPECT_FALSE(prefs::CopyValue(domain_, "Settings/Other").has_value());
}

TEST_F(PreferencesFileStore, RemoveAndBatchApply)
{
    ASSERT_TRUE(
        prefs::Apply(domain_, {{"b", std::string("2")}, {"a", std::string("1")}, {"c", std::string()}}));
    EXPECT_EQ(prefs::CopyKeyList(domain_), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(prefs::CopyValue(domain_, "c"), std::string());
    ASSERT_TRUE(prefs::Apply(domain_, {{"a", std::nullopt}, {"c", std::nullopt}}));
    EXPECT_EQ(prefs::CopyKeyList(domain_), (std::vector<std::string>{"b"}));
    EXPECT_EQ(FileText(domain_).find("<key>a</key>"), std::string::npos);
}

TEST_F(PreferencesFileStore, DomainNamesThatLeaveTheFolderAreRefused)
{
    for (const char* bad : {"", "../evil", "a/b", ".hidden"}) {
        EXPECT_EQ(prefs::DomainFile(bad), "") << bad;
        EXPECT_FALSE(prefs::SetValue(bad, "k", std::string("v"))) << bad;
    }
}

TEST_F(PreferencesFileStore, ChildProcessWriteIsSeenAtOnce)
{
    ASSERT_TRUE(prefs::SetValue(domain_, "k", std::string("parent")));
    EXPECT_EQ(prefs::CopyValue(domain_, "k"), std::string("parent")); // cached now
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0)
        _exit(prefs::SetValue(domain_, "k", std::string("child")) ? 0 : 1);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(prefs::CopyValue(domain_, "k"), std::string("child"));
}

TEST_F(PreferencesFileStore, ParentWriteIsSeenByRunningChild)
{
    ASSERT_TRUE(prefs::SetValue(domain_, "k", std::string("old")));
    EXPECT_EQ(prefs::CopyValue(domain_, "k"), std::string("old"));
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The child starts with the parent's cache ("old") and must notice the file changed.
        close(go[1]);
        char c;
        if (read(go[0], &c, 1) != 1)
            _exit(2);
        auto v = prefs::CopyValue(domain_, "k");
        bool sawOther = prefs::CopyValue(domain_, "other") == std::string("x");
        _exit(v == std::string("new") && sawOther ? 0 : 1);
    }
    close(go[0]);
    ASSERT_TRUE(prefs::Apply(domain_, {{"k", std::string("new")}, {"other", std::string("x")}}));
    ASSERT_EQ(write(go[1], "g", 1), 1);
    close(go[1]);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST_F(PreferencesFileStore, ConcurrentWritersFromTwoProcessesLoseNothing)
{
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    const int n = 30;
    if (pid == 0) {
        bool ok = true;
        for (int i = 0; i < n; ++i)
            ok = prefs::SetValue(domain_, "child" + std::to_string(i), std::string("c")) && ok;
        _exit(ok ? 0 : 1);
    }
    for (int i = 0; i < n; ++i)
        EXPECT_TRUE(prefs::SetValue(domain_, "parent" + std::to_string(i), std::string("p")));
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(prefs::CopyKeyList(domain_).size(), 2u * n);
}

// A NUL byte in a value (read from a file, or set by a caller) is written as
// "&#0;", which the reader once refused: the next read then found the whole
// domain unreadable and the next write put it aside.
TEST_F(PreferencesFileStore, ValuesHoldingANulByteSurviveARewrite)
{
    const std::string nul("a\0b", 3);
    ASSERT_TRUE(prefs::SetValue(domain_, "k", std::string("v")));
    {
        std::ofstream out(prefs::DomainFile(domain_), std::ios::trunc | std::ios::binary);
        out << "<plist><dict><key>k</key><string>" << nul << "</string></dict></plist>";
    }
    ASSERT_TRUE(prefs::Synchronize(domain_));
    ASSERT_EQ(prefs::CopyValue(domain_, "k"), nul);
    ASSERT_TRUE(prefs::SetValue(domain_, "n", std::string("1")));
    ASSERT_TRUE(prefs::SetValue(domain_, "m", std::string("\0", 1)));
    EXPECT_TRUE(prefs::Synchronize(domain_));
    EXPECT_EQ(prefs::CopyValue(domain_, "k"), nul);
    EXPECT_EQ(prefs::CopyValue(domain_, "n"), std::string("1"));
    EXPECT_EQ(prefs::CopyValue(domain_, "m"), std::string("\0", 1));
    EXPECT_NE(access((prefs::DomainFile(domain_) + ".damaged").c_str(), F_OK), 0);
}

TEST_F(PreferencesFileStore, DamagedFileIsKeptAsideNotOverwritten)
{
    ASSERT_TRUE(prefs::SetValue(domain_, "k", std::string("v")));
    std::string path = prefs::DomainFile(domain_);
    {
        std::ofstream out(path, std::ios::trunc);
        out << "<plist><dict><key>k</key><string>trunc";
    }
    EXPECT_FALSE(prefs::CopyValue(domain_, "k").has_value());
    ASSERT_TRUE(prefs::SetValue(domain_, "n", std::string("1")));
    std::ifstream aside(path + ".damaged");
    std::stringstream ss;
    ss << aside.rdbuf();
    EXPECT_EQ(ss.str(), "<plist><dict><key>k</key><string>trunc");
    EXPECT_EQ(prefs::CopyValue(domain_, "n"), std::string("1"));
}

namespace {

// Collects what is written to standard error meanwhile.
class StderrCapture
{
public:
    StderrCapture()
    {
        char tmpl[] = "/tmp/prefs_stderr_XXXXXX";
        file_ = mkstemp(tmpl);
        unlink(tmpl);
        fflush(stderr);
        saved_ = dup(2);
        dup2(file_, 2);
    }
    ~StderrCapture() { Text(); }
    std::string Text()
    {
        if (saved_ >= 0) {
            fflush(stderr);
            dup2(saved_, 2);
            close(saved_);
            saved_ = -1;
        }
        std::string text;
        char buf[512];
        ssize_t n;
        lseek(file_, 0, SEEK_SET);
        while ((n = read(file_, buf, sizeof buf)) > 0)
            text.append(buf, size_t(n));
        return text;
    }

private:
    int file_ = -1;
    int saved_ = -1;
};

} // namespace

TEST_F(PreferencesFileStore, WriterRetriesOnceWhenTheLockStaysBusy)
{
    ASSERT_TRUE(prefs::SetValue(domain_, "k", std::string("before")));
    std::string lockPath = prefs::DomainFile(domain_) + ".lck";
    {
        // Busy for longer than one round of waiting, shorter than two.
        ForeignLockHolder holder(lockPath, LOCK_EX, 2600);
        ASSERT_TRUE(holder.held());
        EXPECT_TRUE(prefs::SetValue(domain_, "k", std::string("after")));
    }
    ASSERT_TRUE(prefs::Synchronize(domain_));
    EXPECT_EQ(prefs::CopyValue(domain_, "k"), std::string("after"));
}

TEST_F(PreferencesFileStore, WriteThatNeverGetsTheLockIsReported)
{
    ASSERT_TRUE(prefs::SetValue(domain_, "k", std::string("before")));
    std::string path = prefs::DomainFile(domain_);
    ForeignLockHolder holder(path + ".lck", LOCK_EX, 60000);
    ASSERT_TRUE(holder.held());
    StderrCapture capture;
    EXPECT_FALSE(prefs::SetValue(domain_, "k", std::string("lost")));
    std::string said = capture.Text();
    EXPECT_NE(said.find(path), std::string::npos) << said;
    EXPECT_EQ(prefs::CopyValue(domain_, "k"), std::string("before"));
}

// A batch writes each domain once at its end; until then this process reads
// its own changes and the file is as it was, and another process's change to
// another key made meanwhile survives the end.
TEST_F(PreferencesFileStore, ABatchWritesOnceAtItsEndAndKeepsOtherWritersChanges)
{
    ASSERT_TRUE(prefs::Apply(domain_, {{"kept", std::string("1")}, {"gone", std::string("2")}}));
    const std::string before = FileText(domain_);
    struct stat st;
    ASSERT_EQ(stat(prefs::DomainFile(domain_).c_str(), &st), 0);
    const ino_t inodeBefore = st.st_ino;

    prefs::BeginWriteBatch();
    prefs::BeginWriteBatch(); // nested: only the outer end writes
    EXPECT_TRUE(prefs::SetValue(domain_, "new", std::string("a")));
    EXPECT_TRUE(prefs::SetValue(domain_, "new", std::string("b")));
    EXPECT_TRUE(prefs::SetValue(domain_, "gone", std::nullopt));
    EXPECT_EQ(prefs::CopyValue(domain_, "new"), std::string("b"));
    EXPECT_FALSE(prefs::CopyValue(domain_, "gone").has_value());
    EXPECT_EQ(prefs::CopyKeyList(domain_), (std::vector<std::string>{"kept", "new"}));
    EXPECT_EQ(FileText(domain_), before);

    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // Another writer, as a second process would write the file (the
        // child's own store inherited the batch); _exit skips its flush.
        std::vector<std::pair<std::string, std::string>> values;
        if (!prefs::ParsePropertyList(FileText(domain_), &values))
            _exit(1);
        values.emplace_back("other", "child");
        std::sort(values.begin(), values.end());
        const std::string temp = prefs::DomainFile(domain_) + ".child";
        std::ofstream(temp) << prefs::FormatPropertyList(values);
        _exit(rename(temp.c_str(), prefs::DomainFile(domain_).c_str()) == 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    ASSERT_EQ(stat(prefs::DomainFile(domain_).c_str(), &st), 0);
    const ino_t inodeOfOther = st.st_ino;
    ASSERT_NE(inodeOfOther, inodeBefore);
    EXPECT_TRUE(prefs::EndWriteBatch());
    ASSERT_EQ(stat(prefs::DomainFile(domain_).c_str(), &st), 0);
    EXPECT_EQ(st.st_ino, inodeOfOther) << "the inner end wrote";
    EXPECT_TRUE(prefs::EndWriteBatch());

    const std::string after = FileText(domain_);
    EXPECT_NE(after.find("<key>new</key>\n\t<string>b</string>"), std::string::npos) << after;
    EXPECT_EQ(after.find("<key>gone</key>"), std::string::npos) << after;
    EXPECT_NE(after.find("<key>other</key>"), std::string::npos) << "the other writer's key was lost";
    ASSERT_TRUE(prefs::Synchronize(domain_));
    EXPECT_EQ(prefs::CopyKeyList(domain_), (std::vector<std::string>{"kept", "new", "other"}));
    // After the batch every change is on disk at once again.
    ASSERT_TRUE(prefs::SetValue(domain_, "kept", std::string("3")));
    EXPECT_NE(FileText(domain_).find("<string>3</string>"), std::string::npos);
}

// A process that exits inside a batch still writes what it held back.
TEST_F(PreferencesFileStore, ExitingInsideABatchWritesItsChanges)
{
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        prefs::BeginWriteBatch();
        prefs::SetValue(domain_, "k", std::string("at exit"));
        exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_TRUE(prefs::Synchronize(domain_));
    EXPECT_EQ(prefs::CopyValue(domain_, "k"), std::string("at exit"));

    // A child forked inside this process's batch leaves the batch's changes
    // to this process when it exits.
    prefs::BeginWriteBatch();
    ASSERT_TRUE(prefs::SetValue(domain_, "k", std::string("parent's")));
    const std::string before = FileText(domain_);
    pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0)
        exit(0);
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_EQ(FileText(domain_), before);
    EXPECT_TRUE(prefs::EndWriteBatch());
    EXPECT_NE(FileText(domain_).find("parent's"), std::string::npos);
}

TEST(PropertyListText, ParsesOtherWritersFormsAndSkipsOtherTypes)
{
    std::vector<std::pair<std::string, std::string>> v;
    ASSERT_TRUE(prefs::ParsePropertyList("<?xml version=\"1.0\"?>\n<!DOCTYPE plist>\n<plist version=\"1.0\">"
                                         "<dict><!-- c --><key>a&#x20AC;</key><string>x&#65;&apos;</string>"
                                         "<key>n</key><integer>5</integer><key>arr</key><array><string>q"
                                         "</string></array><key>t</key><true/><key>e</key><string/>"
                                         "</dict></plist>",
                                         &v));
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[0].first, "a\xE2\x82\xAC");
    EXPECT_EQ(v[0].second, "xA'");
    EXPECT_EQ(v[1].first, "e");
    EXPECT_EQ(v[1].second, "");
    for (const char* bad : {"", "<dict></dict>", "<plist><dict><key>a</key>",
                            "<plist><dict><key>a</key><string>&bogus;</string></dict></plist>",
                            "<plist><dict><key>a</key><string>&#x;</string></dict></plist>",
                            "<plist><dict><key>a</key><string>&#;</string></dict></plist>"})
        EXPECT_FALSE(prefs::ParsePropertyList(bad, &v)) << bad;
}

} // namespace

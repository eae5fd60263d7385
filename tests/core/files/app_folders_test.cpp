#include "core/files/app_folders.h"

#include "core/files/temp_folder_helper.h"

#include <gtest/gtest.h>

#include <pwd.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>

namespace {

class AppFolders : public testing::Test
{
protected:
    // Neither "cache" nor "data" is made here, so a lookup has to create the missing parent as
    // well as its own folder.
    void SetUp() override
    {
        setenv("XDG_CACHE_HOME", (dir_.Path() + "/cache").c_str(), 1);
        setenv("XDG_DATA_HOME", (dir_.Path() + "/data").c_str(), 1);
    }
    TempFolder dir_;
};

TEST_F(AppFolders, CreatedUnderXdgFoldersCachesPrivate)
{
    std::string out;
    GetCachesFolder(out);
    EXPECT_EQ(std::string(out), dir_.Path() + "/cache/klangor");
    struct stat st;
    ASSERT_EQ(stat(out.c_str(), &st), 0);
    // The mask drops the file type bits. A plain mkdir with mode 0777 under umask 022 would give
    // 0755 and fail here.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    GetAppSupportFolder(out);
    EXPECT_EQ(std::string(out), dir_.Path() + "/data/klangor");
    ASSERT_EQ(stat(out.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(AppFolders, DeepFoldersAreMadeAndGivenWhole)
{
    // Deeper than the 260-byte buffers these folders were once read into;
    // real folders, so that the answer is checked on disk.
    const std::string deep = dir_.Path() + "/" + std::string(200, 'x') + "/" + std::string(120, 'y');
    const char* old = getenv("HOME");
    // Copied because the setenv calls below may invalidate the text old points to. Afterwards old
    // serves only to tell a HOME that was unset from one that was empty.
    const std::string saved = old ? old : "";
    struct Case
    {
        const char* name;
        const char* cache; // XDG_CACHE_HOME, null: unset
        const char* data;  // XDG_DATA_HOME, null: unset
        std::string expectedCaches;
        std::string expectedSupport;
    };
    // Named variables, because the table keeps their c_str() pointers and they must outlive the
    // loop.
    const std::string cacheBase = deep + "/cache", dataBase = deep + "/data";
    // The deep part alone adds 1 + 200 + 1 + 120 = 322 characters, while each single name stays
    // below the usual 255-byte limit. The first row also shows that XDG variables win over HOME,
    // which is set in both rows.
    const Case cases[] = {
        {"deep XDG folders", cacheBase.c_str(), dataBase.c_str(), cacheBase + "/klangor",
         dataBase + "/klangor"},
        {"deep home folder", nullptr, nullptr, deep + "/.cache/klangor", deep + "/.local/share/klangor"},
    };
    for (const Case& c : cases) {
        setenv("HOME", deep.c_str(), 1);
        c.cache ? setenv("XDG_CACHE_HOME", c.cache, 1) : unsetenv("XDG_CACHE_HOME");
        c.data ? setenv("XDG_DATA_HOME", c.data, 1) : unsetenv("XDG_DATA_HOME");
        std::string caches, support;
        testing::internal::CaptureStderr();
        EXPECT_TRUE(GetCachesFolder(caches)) << c.name;
        EXPECT_TRUE(GetAppSupportFolder(support)) << c.name;
        // A refused folder is reported on standard error, so silence shows the long path was
        // accepted as it stands.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.name;
        EXPECT_EQ(caches, c.expectedCaches) << c.name;
        EXPECT_EQ(support, c.expectedSupport) << c.name;
        for (const std::string& folder : {caches, support}) {
            struct stat st;
            ASSERT_EQ(lstat(folder.c_str(), &st), 0) << c.name << ": " << folder;
            EXPECT_TRUE(S_ISDIR(st.st_mode)) << c.name;
            EXPECT_EQ(st.st_mode & 0777, 0700u) << c.name;
        }
        // A private folder made inside lies there too, whole.
        const std::string made = MakePrivateCacheFolder("deep-");
        // rfind with position 0 can match only at the start, so this means "begins with"; the rest
        // of the name is chosen by the function.
        EXPECT_EQ(made.rfind(c.expectedCaches + "/deep-", 0), 0u) << c.name << ": " << made;
        // rmdir takes only an empty directory, so success also shows that nothing was put inside.
        EXPECT_EQ(rmdir(made.c_str()), 0) << c.name;
    }
    if (old)
        setenv("HOME", saved.c_str(), 1);
    else
        unsetenv("HOME");
}

TEST_F(AppFolders, PrivateCacheFoldersAreNewAndOursAlone)
{
    // The same prefix twice in a row: the second call must not hand back the first folder.
    const std::string a = MakePrivateCacheFolder("dct-");
    const std::string b = MakePrivateCacheFolder("dct-");
    const std::string prefix = dir_.Path() + "/cache/klangor/dct-";
    ASSERT_EQ(a.compare(0, prefix.size(), prefix), 0) << a;
    ASSERT_EQ(b.compare(0, prefix.size(), prefix), 0) << b;
    EXPECT_NE(a, b);
    struct stat st;
    ASSERT_EQ(lstat(a.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(rmdir(a.c_str()), 0);
    EXPECT_EQ(rmdir(b.c_str()), 0);
}

TEST_F(AppFolders, FoldersOthersCouldReachIntoAreRefusedWithAMessage)
{
    struct Case
    {
        const char* name;
        // Returns false when the folder could not be set up.
        std::function<bool(const std::string& folder)> make;
    };
    // Itself a private directory, so in the link row only the link can be the ground for refusal.
    const std::string elsewhere = dir_.Path() + "/elsewhere";
    ASSERT_EQ(mkdir(elsewhere.c_str(), 0700), 0);
    const Case cases[] = {
        {"writable by everybody",
         [](const std::string& f) { return mkdir(f.c_str(), 0700) == 0 && chmod(f.c_str(), 0777) == 0; }},
        {"writable by the group",
         [](const std::string& f) { return mkdir(f.c_str(), 0700) == 0 && chmod(f.c_str(), 0770) == 0; }},
        {"symbolic link to a private folder",
         [&](const std::string& f) { return symlink(elsewhere.c_str(), f.c_str()) == 0; }},
        {"a file",
         [](const std::string& f) {
             int fd = open(f.c_str(), O_CREAT | O_WRONLY, 0600);
             return fd >= 0 && close(fd) == 0;
         }},
        {"another user's",
         [](const std::string& f) {
             // Giving a folder away needs root; for other users this stops at the first test and
             // the row is skipped.
             return geteuid() == 0 && mkdir(f.c_str(), 0700) == 0 && chown(f.c_str(), 65534, 65534) == 0;
         }},
    };
    int n = 0;
    for (const Case& c : cases) {
        for (const char* variable : {"XDG_CACHE_HOME", "XDG_DATA_HOME"}) {
            // A new base each round, base1 to base10 for five cases and two variables, so no round
            // meets another's leftovers.
            std::string base = dir_.Path() + "/base" + std::to_string(++n);
            ASSERT_EQ(mkdir(base.c_str(), 0700), 0);
            std::string folder = base + "/klangor";
            if (!c.make(folder)) {
                // Fails for any row except the one that needs root, so a broken set-up is not
                // passed over silently.
                EXPECT_NE(std::string(c.name), "another user's") << "set-up failed";
                continue;
            }
            setenv(variable, base.c_str(), 1);
            struct stat before;
            // lstat describes the link itself, not the folder it points to.
            ASSERT_EQ(lstat(folder.c_str(), &before), 0);
            std::string out;
            testing::internal::CaptureStderr();
            bool used =
                std::string(variable) == "XDG_CACHE_HOME" ? GetCachesFolder(out) : GetAppSupportFolder(out);
            std::string message = testing::internal::GetCapturedStderr();
            EXPECT_FALSE(used) << c.name << ", " << variable;
            EXPECT_NE(std::string(out).rfind(base, 0), 0u) << c.name << ", " << variable << ": " << out;
            EXPECT_NE(message.find(folder), std::string::npos)
                << c.name << ", " << variable << ": " << message;
            // What stands in is a fresh folder only this user can enter.
            struct stat st;
            ASSERT_EQ(lstat(out.c_str(), &st), 0) << c.name << ", " << variable;
            EXPECT_TRUE(S_ISDIR(st.st_mode)) << c.name << ", " << variable;
            EXPECT_EQ(st.st_uid, geteuid()) << c.name << ", " << variable;
            EXPECT_EQ(st.st_mode & 0777, 0700u) << c.name << ", " << variable;
            // The refused folder is left as it was.
            struct stat after;
            ASSERT_EQ(lstat(folder.c_str(), &after), 0);
            // The full mode holds type and permissions, so neither a chmod nor a replacement by
            // another kind of file goes unnoticed.
            EXPECT_EQ(after.st_mode, before.st_mode) << c.name << ", " << variable;
        }
    }
}

TEST_F(AppFolders, ExistingPrivateFolderIsUsed)
{
    std::string base = dir_.Path() + "/cache";
    // The base may be readable by others; only the folder inside it is private.
    ASSERT_EQ(mkdir(base.c_str(), 0755), 0);
    ASSERT_EQ(mkdir((base + "/klangor").c_str(), 0700), 0);
    std::string out;
    EXPECT_TRUE(GetCachesFolder(out));
    EXPECT_EQ(std::string(out), base + "/klangor");
}

TEST(HomeFolder, HomeWhenAbsoluteElseThePasswordDatabase)
{
    const passwd* entry = getpwuid(getuid());
    ASSERT_NE(entry, nullptr);
    // Copied at once, since getpwuid returns storage that a later call may overwrite.
    const std::string database = entry->pw_dir;
    const char* old = getenv("HOME");
    std::string saved = old ? old : "";
    struct Case
    {
        const char* home; // null: unset
        std::string expected;
    };
    // Deeper than the 260-byte buffers paths were once read into.
    const std::string deep = "/srv/" + std::string(200, 'h') + "/" + std::string(200, 'o') + "/me";
    // Only strings are compared, so these folders need not exist. The deep one has 5 + 200 + 1 +
    // 200 + 3 = 409 characters. Unset, empty and relative values fall back to the database.
    const Case cases[] = {
        {"/srv/someone", "/srv/someone"},
        {deep.c_str(), deep},
        {nullptr, database},
        {"", database},
        {"relative/home", database},
    };
    for (const Case& c : cases) {
        if (c.home)
            setenv("HOME", c.home, 1);
        else
            unsetenv("HOME");
        std::string out;
        ASSERT_TRUE(GetHomeFolder(out)) << (c.home ? c.home : "(unset)");
        EXPECT_EQ(out, c.expected) << (c.home ? c.home : "(unset)");
    }
    if (old)
        setenv("HOME", saved.c_str(), 1);
    else
        unsetenv("HOME");
}

TEST_F(AppFolders, WithoutXdgVariablesTheFoldersLieInTheHomeFolder)
{
    // SetUp has set both variables, and either would take precedence over HOME.
    unsetenv("XDG_CACHE_HOME");
    unsetenv("XDG_DATA_HOME");
    const char* old = getenv("HOME");
    std::string saved = old ? old : "";
    setenv("HOME", dir_.Path().c_str(), 1);
    std::string out;
    EXPECT_TRUE(GetCachesFolder(out));
    EXPECT_EQ(std::string(out), dir_.Path() + "/.cache/klangor");
    EXPECT_TRUE(GetAppSupportFolder(out));
    EXPECT_EQ(std::string(out), dir_.Path() + "/.local/share/klangor");
    if (old)
        setenv("HOME", saved.c_str(), 1);
    else
        unsetenv("HOME");
}

} // namespace

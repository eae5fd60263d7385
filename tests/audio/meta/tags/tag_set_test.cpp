#include "audio/meta/tags/tag_set.h"
#include "core/files/app_folders.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

class TagSetFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/klangor-tags-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root_ = tmpl;
        setenv("HOME", root_.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root_ + "/config").c_str(), 1);
        setenv("XDG_DATA_HOME", (root_ + "/data").c_str(), 1);
        setenv("XDG_CACHE_HOME", (root_ + "/cache").c_str(), 1);
    }
    void TearDown() override
    {
        std::string command = "rm -rf '" + root_ + "'";
        (void)system(command.c_str());
    }
    std::string Write(const std::string& name, const char* text)
    {
        std::string path = root_ + "/" + name;
        FILE* f = fopen(path.c_str(), "wb");
        EXPECT_NE(f, nullptr);
        if (f) {
            fputs(text, f);
            fclose(f);
        }
        return path;
    }
    static bool Exists(const std::string& path)
    {
        struct stat st;
        return lstat(path.c_str(), &st) == 0;
    }
    std::string root_;
};

TEST_F(TagSetFolder, PicturesLiveInTheCachesFolderAndGoWithTheSet)
{
    std::string cover = Write("cover.jpg", "jpeg bytes");
    std::string precious = Write("precious.txt", "keep me");
    std::string folder;
    std::string copy;
    {
        TagSet tags;
        EXPECT_STREQ(tags.PictureFolder(), "");
        tags.Set("TIT2", "Song");
        ASSERT_TRUE(tags.AddPicture("APIC", cover.c_str()));
        folder = tags.PictureFolder();
        std::string caches;
        GetCachesFolder(caches);
        EXPECT_EQ(folder.rfind(std::string(caches) + "/", 0), 0u) << folder << " not under " << caches;
        ASSERT_NE(tags.Get("APIC"), nullptr);
        copy = tags.Get("APIC");
        EXPECT_EQ(copy.rfind(folder + "/", 0), 0u);
        EXPECT_EQ(copy.substr(copy.size() - 4), ".jpg");
        EXPECT_TRUE(Exists(copy));
        EXPECT_STREQ(tags.Get("TIT2"), "Song");
        // Someone plants a link to a file of the user's in the folder.
        ASSERT_EQ(symlink(precious.c_str(), (folder + "/link").c_str()), 0);
        ASSERT_EQ(symlink(root_.c_str(), (folder + "/dirlink").c_str()), 0);
    }
    EXPECT_FALSE(Exists(folder)) << "the folder goes with the set";
    EXPECT_FALSE(Exists(copy));
    EXPECT_TRUE(Exists(precious)) << "a link is removed, never followed";
    EXPECT_TRUE(Exists(cover));
    EXPECT_TRUE(Exists(root_ + "/precious.txt"));
}

TEST_F(TagSetFolder, MissingPictureAddsNothing)
{
    TagSet tags;
    EXPECT_FALSE(tags.AddPicture("APIC", (root_ + "/none.png").c_str()));
    EXPECT_EQ(tags.Get("APIC"), nullptr);
    EXPECT_FALSE(tags.AddPicture("", (root_ + "/none.png").c_str()));
}

} // namespace

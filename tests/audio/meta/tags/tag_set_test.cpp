/*
 * Checks the key and value store that holds tags, and the private folder in which a TagSet keeps
 * its picture copies. Some tests follow that folder's life: it has no path before a file is copied
 * in, it goes when the set is destroyed, and a copied set gets a folder of its own. Others need no
 * files and cover key order, null values, removal and keys of the form "group/name". Tests that
 * copy files first redirect the home and caches folders into a fresh temporary root, because the
 * picture folder is made below the caches folder.
 */
#include "audio/meta/tags/tag_set.h"
#include "core/files/app_folders.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Points the home and XDG variables at a root of the test's own under /tmp, so that the folders a
// TagSet makes stay away from the user's real ones. gtest calls TearDown after the test body, when
// sets local to the body are already destroyed.
class TagSetFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp overwrites the X's in place, so the template has to be a writable array and not
        // a pointer to a literal.
        char tmpl[] = "/tmp/klangor-tags-XXXXXX";
        // A failure here leaves SetUp before any variable is changed, and gtest then skips the
        // test body.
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
        // lstat looks at a link itself, so a link whose target is gone still counts as existing.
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
        ASSERT_TRUE(tags.AddFileCopy("APIC", cover.c_str()));
        // The paths are saved in strings declared outside this scope, so they can be checked after
        // the set and its folder are gone.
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
        // This link leads back to the root that contains the folder; a removal that went through
        // it would delete the cover and the text file too.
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
    // A failed copy must not leave a key that points to no file. The last call below combines an
    // empty key with the missing file and is refused as well.
    EXPECT_FALSE(tags.AddFileCopy("APIC", (root_ + "/none.png").c_str()));
    EXPECT_EQ(tags.Get("APIC"), nullptr);
    EXPECT_FALSE(tags.AddFileCopy("", (root_ + "/none.png").c_str()));
}

} // namespace

#include "tests/audio/meta/tags/tag_test_folder.h"

namespace {

using TagSetCopy = TagTestFolder;

TEST(TagSetKeys, IterationFollowsByteOrderAndNullValuesCountAsAbsent)
{
    TagSet tags;
    // ALBUM comes before ALBUMARTIST because a prefix sorts first, and marker_count comes last
    // because lower-case letters have higher byte values than capitals. An order that ignored case
    // would put it before TITLE.
    for (const char* key : {"TITLE", "DATE", "ARTIST", "ALBUM", "ID3/TDRC", "ALBUMARTIST", "marker_count"})
        tags.Set(key, "x");
    std::string order;
    for (LStringMapNode* n = tags.Map().First(); n; n = LStringMap::Next(n))
        order += n->key + " ";
    EXPECT_EQ(order, "ALBUM ALBUMARTIST ARTIST DATE ID3/TDRC TITLE marker_count ");

    // The cast gets round the const map to plant a null value. The node exists and keeps its place
    // in the walk, yet Get reports the key as absent, so code that walks the map itself must
    // expect null values.
    const_cast<LStringMap&>(tags.Map()).Set("GENRE", static_cast<std::string*>(nullptr));
    EXPECT_NE(tags.Map().Find("GENRE"), nullptr);
    EXPECT_EQ(tags.Get("GENRE"), nullptr);

    EXPECT_TRUE(tags.Remove("DATE"));
    EXPECT_FALSE(tags.Remove("DATE"));
    EXPECT_EQ(tags.Get("DATE"), nullptr);
    order.clear();
    for (LStringMapNode* n = tags.Map().First(); n; n = LStringMap::Next(n))
        order += n->key + " ";
    EXPECT_EQ(order, "ALBUM ALBUMARTIST ARTIST GENRE ID3/TDRC TITLE marker_count ");
}

TEST(TagSetKeys, GroupValues)
{
    TagSet tags;
    // The argument orders differ: setting takes name, value and group, while reading takes group
    // and name. The stored key is the group, a slash and the name.
    tags.SetGroupValue("TDRC", "2010-05-06T12:30:00", "ID3");
    tags.SetGroupValue("TOTALTRACKS", "12", "M4A");
    EXPECT_STREQ(tags.Get("ID3/TDRC"), "2010-05-06T12:30:00");
    EXPECT_STREQ(tags.GetGroupValue("M4A", "TOTALTRACKS"), "12");
    EXPECT_EQ(tags.GetGroupValue("ID3", "TOTALTRACKS"), nullptr);

    struct Case
    {
        const char* key;
        bool split;
        const char* group;
        const char* name;
    } cases[] = {
        {"ID3/comment_1_desc", true, "ID3", "comment_1_desc"},
        {"WinExp/WM/Mood", true, "WinExp", "WM/Mood"}, // split at the first slash
        {"TITLE", false, "", ""},
        {"/x", true, "", "x"},
    };
    for (const Case& c : cases) {
        // Both outputs start with old text to show that they are cleared even when the key has no
        // slash and the split returns false.
        std::string group = "old", name = "old";
        EXPECT_EQ(TagSet::SplitGroupKey(c.key, &group, &name), c.split) << c.key;
        EXPECT_EQ(group, c.group) << c.key;
        EXPECT_EQ(name, c.name) << c.key;
    }
}

TEST_F(TagSetCopy, TheCopyKeepsItsPicturesAfterItsSourceGoes)
{
    const std::string bytes = "\x89PNG picture bytes";
    const std::string cover = WriteFile("cover.png", bytes);
    TagSet copy;
    copy.Set("OLD", "replaced by the copy");
    std::string sourceFolder, sourcePath;
    {
        TagSet source;
        source.Set("TITLE", "Song");
        ASSERT_TRUE(source.AddFileCopy("image_data0", cover.c_str()));
        sourceFolder = source.PictureFolder();
        sourcePath = source.Get("image_data0");
        source.Set("IMAGE", sourcePath.c_str());
        source.Set("NOTE", ("see " + sourcePath + " and " + sourcePath).c_str());
        // Copying replaces the whole content, so OLD disappears. The source is destroyed at the
        // end of this scope together with its folder, so the copy needs its own picture files by
        // then.
        copy.CopyFrom(source);
    }
    EXPECT_FALSE(Exists(sourceFolder));
    EXPECT_EQ(copy.Get("OLD"), nullptr);
    EXPECT_STREQ(copy.Get("TITLE"), "Song");
    const std::string folder = copy.PictureFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_NE(folder, sourceFolder);
    std::string caches = root_ + "/cache/";
    EXPECT_EQ(folder.rfind(root_, 0), 0u) << folder;
    struct stat st;
    ASSERT_EQ(stat(folder.c_str(), &st), 0);
    // Mode 0700 gives access to the owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // This is the file name with its leading slash. The copied file keeps that name and just the
    // folder in front of it changes.
    const std::string name = sourcePath.substr(sourceFolder.size());
    EXPECT_STREQ(copy.Get("image_data0"), (folder + name).c_str());
    EXPECT_STREQ(copy.Get("IMAGE"), (folder + name).c_str());
    // The old folder is replaced wherever it occurs inside a value, here twice in one sentence,
    // and not just where the value is a path by itself.
    EXPECT_STREQ(copy.Get("NOTE"), ("see " + folder + name + " and " + folder + name).c_str());
    EXPECT_EQ(ReadFile(folder + name), bytes);
}

} // namespace

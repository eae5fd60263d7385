#include "core/files/app_folders.h"

#include "core/files/temp_folder_helper.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <string>

namespace {

class AppFolders : public testing::Test
{
protected:
    void SetUp() override
    {
        setenv("XDG_CACHE_HOME", (dir_.Path() + "/cache").c_str(), 1);
        setenv("XDG_DATA_HOME", (dir_.Path() + "/data").c_str(), 1);
    }
    TempFolder dir_;
};

TEST_F(AppFolders, CreatedUnderXdgFoldersCachesPrivate)
{
    char out[260];
    GetCachesFolder(out);
    EXPECT_EQ(std::string(out), dir_.Path() + "/cache/klangor");
    struct stat st;
    ASSERT_EQ(stat(out, &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    GetAppSupportFolder(out);
    EXPECT_EQ(std::string(out), dir_.Path() + "/data/klangor");
    ASSERT_EQ(stat(out, &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
}

} // namespace

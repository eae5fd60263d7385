#include "core/files/app_folders.h"

#include "core/files/temp_folder_helper.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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
    void TearDown() override { RemoveRunLockFile(); }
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

TEST_F(AppFolders, RunLockFileTellsAnUncleanPreviousRun)
{
    EXPECT_FALSE(CreateRunLockFile()); // clean start
    std::string path = RunLockFilePath();
    EXPECT_EQ(path, dir_.Path() + "/cache/klangor/klangor.run");
    EXPECT_GE(RunLockFileDescriptor(), 0);
    RemoveRunLockFile();
    EXPECT_NE(access(path.c_str(), F_OK), 0);
    EXPECT_EQ(RunLockFileDescriptor(), -1);

    // A run that was killed leaves the file behind.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        CreateRunLockFile();
        _exit(0); // no clean-up
    }
    waitpid(pid, nullptr, 0);
    EXPECT_TRUE(CreateRunLockFile());
}

TEST_F(AppFolders, RunningInstanceKeepsItsRunLock)
{
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        CreateRunLockFile();
        (void)!write(ready[1], "r", 1);
        for (;;)
            pause();
    }
    char c;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    EXPECT_FALSE(CreateRunLockFile());
    EXPECT_EQ(RunLockFileDescriptor(), -1);
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

} // namespace

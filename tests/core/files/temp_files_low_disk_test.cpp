/*
 * Covers the set of temporary files and the handling of a full disk, with the per-user folders
 * moved into a temporary folder so that the real ones are not touched. ScriptedDialog plays both
 * the user, by handing out prepared choices, and the progress display, by recording titles and
 * status texts. HandleLowDiskSpace turns a choice into a result code and leaves its records in the
 * user's settings, which Setting reads back.
 */
#include "core/files/app_folders.h"
#include "core/files/folders.h"
#include "core/files/low_disk_space.h"
#include "core/files/temp_file_set.h"
#include "core/files/temp_folder_helper.h"
#include "core/settings/settings_store.h"
#include "core/threads/task_context.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <ctime>
#include <fstream>
#include <string>
#include <vector>

namespace {

bool Exists(const std::string& path)
{
    return access(path.c_str(), F_OK) == 0;
}

// Points every per-user folder of the program at a temporary folder.
class UserFolders : public testing::Test
{
protected:
    void SetUp() override
    {
        for (const char* v : {"XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "HOME"}) {
            mkdir(root_.File(v).c_str(), 0700);
            // The last argument replaces a value already set, without which the user's own folders
            // would be used.
            setenv(v, root_.File(v).c_str(), 1);
        }
    }
    // The command is a process-wide setting; taking it back here also covers a test that an ASSERT
    // ended early.
    void TearDown() override { SetEmptyTrashCommand(nullptr); }
    std::string Caches() const
    {
        std::string out;
        GetCachesFolder(out);
        return out;
    }
    TempFolder root_;
};

// BeginProgress returns the object itself as the task context, so status texts from the work end
// up beside the dialog's own records.
class ScriptedDialog : public LLowDiskSpaceDialog, public LTaskContext
{
public:
    std::vector<int> choices;
    std::vector<std::string> progressTitles;
    std::vector<std::string> status;
    std::string folder = "/home/someone/Music/x.wav";
    int runs = 0;

    // at throws when the dialog is shown more often than choices were prepared, which fails the
    // test instead of reading past the end.
    int Run() override { return choices.at(size_t(runs++)); }
    const char* Folder() const override { return folder.c_str(); }
    LTaskContext* BeginProgress(const char* title, bool) override
    {
        progressTitles.push_back(title);
        return this;
    }
    void EndProgress() override {}

    bool IsCancelled() override { return false; }
    int Sleep(uint32_t) override { return kWaitReady; }
    // Answers a time-out at once without looking at the signal, so code that polls goes round
    // again with no real delay.
    int Wait(const LSignalObject&, uint32_t) override { return kWaitTimedOut; }
    int WaitAny(LPollSet*, uint32_t) override { return kWaitTimedOut; }
    void SetStatusText(const char* text, int) override { status.push_back(text); }
};

std::string Setting(const char* section, const char* name)
{
    char out[260];
    ReadSettingString(kSettingsCurrentUser, section, name, "", out);
    return out;
}

void MakeOld(const std::string& path)
{
    std::ofstream(path) << "x";
    utimbuf t;
    // 40 days back. The times are set after the stream has closed, since writing would make the
    // file new again.
    t.actime = t.modtime = time(nullptr) - 40 * 86400;
    utime(path.c_str(), &t);
}

} // namespace

TEST_F(UserFolders, TempFileSetCopiesMapsAndCleansUp)
{
    root_.Write("song.wav", "audio");
    std::string folder;
    {
        LTempFileSet set;
        ASSERT_TRUE(set.AddFileCopy("media/song.wav", root_.File("song.wav").c_str()));
        folder = set.Folder();
        // rfind with start 0 can match only at the front, so this asks whether the folder's path
        // begins with the caches folder.
        EXPECT_EQ(folder.rfind(Caches(), 0), 0u);
        struct stat st;
        ASSERT_EQ(stat(folder.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);

        LStringLongTemplate<char> path;
        char f[260], n[260];
        set.Lookup("media/song.wav", &path, f, n);
        // The key is split at its slash into folder and name.
        EXPECT_STREQ(f, "media");
        EXPECT_STREQ(n, "song.wav");
        // The copy gets a generated name that starts with 0 and keeps the extension of the
        // original.
        ASSERT_EQ(std::string(path.Text()).rfind(folder + "/0", 0), 0u);
        EXPECT_EQ(std::string(path.Text()).substr(path.Length() - 4), ".wav");
        EXPECT_EQ(root_.Read(std::string(path.Text()).substr(root_.Path().size() + 1)), "audio");

        set.Lookup("nokey", &path, f, n);
        EXPECT_TRUE(path.IsEmpty());
        EXPECT_STREQ(f, "");

        // Add only records a path and copies nothing, so the file need not exist.
        set.Add("other.wav", "/elsewhere/other.wav", "media");
        // A copied set makes its own folder and its own copies of the files it holds, as either
        // set deletes its folder when it ends. An entry that points elsewhere keeps its path.
        LTempFileSet copy(set);
        ASSERT_NE(std::string(copy.Folder()), folder);
        copy.Lookup("media/song.wav", &path, f, n);
        EXPECT_EQ(std::string(path.Text()).rfind(std::string(copy.Folder()) + "/", 0), 0u);
        EXPECT_TRUE(Exists(path.Text()));
        copy.Lookup("media/other.wav", &path, f, n);
        EXPECT_STREQ(path.Text(), "/elsewhere/other.wav");
    }
    // Both sets are gone by now, and the first has removed its folder with the copied file in it.
    EXPECT_FALSE(Exists(folder));
    EXPECT_FALSE(LTempFileSet().AddFileCopy("k", root_.File("missing.wav").c_str()));
}

TEST_F(UserFolders, DeleteTemporaryFilesStaysInsideOurCaches)
{
    std::string ours = Caches();
    MakeOld(ours + "/old-spectrogram");
    std::string other = root_.File("XDG_CACHE_HOME") + "/otherapp";
    mkdir(other.c_str(), 0700);
    MakeOld(other + "/their-cache");

    ScriptedDialog dialog;
    dialog.choices = {kLowDiskDeleteTemporary};
    // Both files are equally old, so only their place decides which one is deleted.
    EXPECT_EQ(HandleLowDiskSpace(&dialog), 2);
    EXPECT_EQ(dialog.progressTitles, std::vector<std::string>{"Deleting Temporary Files"});
    EXPECT_FALSE(Exists(ours + "/old-spectrogram"));
    EXPECT_TRUE(Exists(other + "/their-cache"));
    EXPECT_EQ(Setting("UsageStats", "LowDiskSpc"), "1");
}

TEST_F(UserFolders, LowDiskChoicesAndTheirRecords)
{
    struct Case
    {
        std::vector<int> choices;
        int result;
        const char* reason;
    } cases[] = {
        {{kLowDiskChooseLocation}, 3, ""},
        {{kLowDiskTryAgain}, 1, ""},
        {{kLowDiskCancel}, 0, "NoFreeSpace"},
        {{12345}, 0, ""},
    };
    for (const auto& c : cases) {
        // Cleared for each row, or the reason recorded by the cancel row would still be there for
        // the unknown choice 12345, which must record none.
        WriteSettingString(kSettingsCurrentUser, "UsageStats", "LastFailedReason", "");
        ScriptedDialog dialog;
        dialog.choices = c.choices;
        EXPECT_EQ(HandleLowDiskSpace(&dialog), c.result);
        EXPECT_EQ(Setting("UsageStats", "LastFailedReason"), c.reason);
    }
    EXPECT_EQ(Setting("UsageStats", "LastFailed"), "LowDiskSpc");
}

TEST_F(UserFolders, EmptyTrashRunsTheCommandAndRecordsTheReason)
{
    std::string marker = root_.File("emptied");
    std::vector<std::string> argv = {"touch", marker};
    // These pointers lead into the strings of argv, which has to stay alive and unchanged while
    // the command is in use.
    const char* args[] = {argv[0].c_str(), argv[1].c_str(), nullptr};
    SetEmptyTrashCommand(args);
    ScriptedDialog dialog;
    dialog.choices = {kLowDiskEmptyTrash};
    EXPECT_EQ(HandleLowDiskSpace(&dialog), 1);
    EXPECT_TRUE(Exists(marker));
    EXPECT_EQ(dialog.status, std::vector<std::string>{"Waiting for Finder to empty the Trash folder..."});
    EXPECT_EQ(Setting("UsageStats", "LastFailedReason"), "EmptyRecycleBin");
    EXPECT_EQ(Setting("UsageStats", "LowDiskSpc"), "1");

    const char* failing[] = {"false", nullptr};
    SetEmptyTrashCommand(failing);
    dialog.choices = {kLowDiskEmptyTrash};
    dialog.runs = 0;
    // A failing command gives the same result 1 as one that worked, and the recorded value stays
    // at 1.
    EXPECT_EQ(HandleLowDiskSpace(&dialog), 1);
    EXPECT_EQ(Setting("UsageStats", "LowDiskSpc"), "1");
}

TEST(LowDiskOptions, OrderAndTexts)
{
    // The position in the table matters, not the size of the code: 304, the deletion of temporary
    // files, comes second, and -1, which closes without saving, comes last.
    const int order[] = {300, 304, 301, 302, 303, -1};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(kLowDiskSpaceOptions[i].code, order[i]);
    EXPECT_STREQ(kLowDiskSpaceOptions[1].title, "Delete temporary files and try again");
    EXPECT_STREQ(kLowDiskSpaceOptions[5].description, "Close this dialog and do not save");
}

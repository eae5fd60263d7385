// A document keeps the depth of the file it came from across saves: opened
// through the real open, its file gone or replaced by a lossy copy of
// another name, every later lossless save still writes that depth. Sources
// are made by sox; soxi reads the results.

#include "app/startup/save_writers.h"

#include "audio/io/save/save_registry.h"
#include "audio/storage/cache_ids.h"
#include "editor/files/file_loader.h"
#include "editor/files/save_commands.h"
#include "editor/filewindow/file_window.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/alert.h"
#include "platform/ui/headless/inject.h"
#include "tests/app/startup/save_format_table_helper.h"
#include "tests/editor/files/file_command_host_helper.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace {

std::string Soxi(const char* option, const std::string& path)
{
    std::string out;
    RunMediaTool({"soxi", option, path}, &out);
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

class DocumentKeepsDepth : public testing::Test
{
protected:
    void SetUp() override
    {
        platform::headless::SetScreens({1920, 1080}, 1.0);
        saved_ = GetSaveWriterFactories();
        InstallSaveWriterFactories();
        platform::SetAlertPresenter([this](platform::Alert& alert) {
            alerts_.push_back(alert.messageText);
            alert.Respond(platform::kAlertFirstButton);
        });
        const std::string root = folders_.File("user");
        ASSERT_EQ(mkdir(root.c_str(), 0700), 0);
        savetable::UseNewUserFolders(root);
        SetCacheFolder((root + "/soundcache").c_str());
    }
    void TearDown() override
    {
        platform::SetAlertPresenter(nullptr);
        SetSaveWriterFactories(saved_);
        SetCacheFolder("");
        while (platform::RunLoop::PendingPosts() > 0)
            platform::RunLoop::Step(false);
    }

    // Opens the file as the Open command does; the window it shows.
    KRFileWindow* Open(const std::string& path)
    {
        if (!LoadAudioFileIntoWindow(&files_, path.c_str(), false, false, false))
            return nullptr;
        return files_.active;
    }

    StandInFileHost files_;
    NoWindowSaveHost host_;
    KRSaveState state_;
    MediaTestFolder folders_, out_;
    LSaveWriterFactories saved_;
    std::vector<std::string> alerts_;
};

} // namespace

TEST_F(DocumentKeepsDepth, ASavedDocumentKeepsItsFilesDepthAfterTheFileIsGoneAndAfterALossyCopy)
{
    const std::string source = folders_.File("master24.wav");
    ASSERT_TRUE(RunMediaTool(
        {"sox", "-n", "-r", "48000", "-c", "2", "-b", "24", source, "synth", "2", "sine", "440", "gain", "-6"}));
    ASSERT_EQ(Soxi("-b", source), "24");
    KRFileWindow* window = Open(source);
    ASSERT_NE(window, nullptr);
    // The file is gone: nothing is left to read its depth from.
    ASSERT_EQ(unlink(source.c_str()), 0);
    window->Document()->modified = 1;
    const std::string first = out_.File("first.wav");
    ASSERT_TRUE(SaveFileToPath(&host_, &state_, false, window, first.c_str()));
    EXPECT_EQ(Soxi("-b", first), "24");
    EXPECT_EQ(Soxi("-e", first), "Signed Integer PCM");

    // A lossy copy under another name, then a master again.
    const std::string copy = out_.File("copy.mp3"), master = out_.File("master.wav"), flac = out_.File("master.flac");
    ASSERT_TRUE(SaveFileToPath(&host_, &state_, false, window, copy.c_str()));
    ASSERT_EQ(window->Document()->path, copy);
    ASSERT_TRUE(SaveFileToPath(&host_, &state_, false, window, master.c_str()));
    EXPECT_EQ(Soxi("-b", master), "24");
    ASSERT_TRUE(SaveFileToPath(&host_, &state_, false, window, flac.c_str()));
    EXPECT_EQ(Soxi("-b", flac), "24");
    EXPECT_EQ(alerts_, std::vector<std::string>());
}

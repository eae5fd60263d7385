// The playlist creator: reordering and the choice of files as tables, then
// the dialog itself run headless over a host window with its questions and
// its progress window answered by script.

#include "tools/playlist/playlist_dialog.h"

#include "core/settings/settings_store.h"
#include "core/threads/task_context.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/alert.h"
#include "platform/ui/headless/inject.h"
#include "tests/editor/files/raw_dialog_test_helper.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/controls/text_input.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/dialogs/dialog.h"
#include "toolkit/window/dialogs/progress_window.h"

#include "run_tool.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// Checks the playlist creator at two levels: the reordering function alone on a short list, then
// the dialog with a script in the user's place. For the dialog tests a fixture builds a throwaway
// home with real and dummy files, and its alert presenter answers questions from a queue while
// noting their text. A test registers its responder, and queues answers where it needs them,
// before it starts the dialog; afterwards it compares captured values, alerts and files on disk.
// The last test also passes in its own way to run the write, so that a cancel arrives at a chosen
// point.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Any failure of stat counts as absent, not only a missing file. A folder counts as present, and a
// link is followed to its target.
bool Exists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// The expected lists fit one rule: the drop row, held within 0 to 2, becomes the entry's final
// index. So 99 turns into 2 and "a" ends up last, while 5 also turns into 2 but "c" is already
// there, which gives false and an untouched list.
TEST(PlaylistDrag, DropPlacesTheDraggedEntry)
{
    const struct
    {
        int32_t from, drop;
        bool moved;
        std::vector<std::string> after;
    } cases[] = {
        {0, 3, true, {"b", "c", "a"}}, // below the last row: to the end
        {0, 99, true, {"b", "c", "a"}}, {2, 0, true, {"c", "a", "b"}},
        {2, -1, true, {"c", "a", "b"}},                                  // above the first row
        {1, 1, false, {"a", "b", "c"}},                                  // onto itself
        {2, 5, false, {"a", "b", "c"}},                                  // the last row below the last row
        {0, 1, true, {"b", "a", "c"}},  {-1, 1, false, {"a", "b", "c"}}, // no row dragged
    };
    for (const auto& c : cases) {
        std::vector<std::string> list{"a", "b", "c"};
        EXPECT_EQ(MovePlaylistEntry(&list, c.from, c.drop), c.moved) << c.from << " -> " << c.drop;
        EXPECT_EQ(list, c.after) << c.from << " -> " << c.drop;
    }
}

// Gives each test its own home folder, screen size, host window and scripted alerts. The presenter
// captures this fixture and works on alerts_ and answers_, so it must be removed before the
// fixture goes away.
class PlaylistDialog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name over the X's, which takes a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/klangor-playlist-dialog-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
        // The environment belongs to the whole process, so every test sets both variables again
        // for its own folder; the 1 replaces a value that is already there.
        setenv("HOME", root_.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root_ + "/config").c_str(), 1);
        std::filesystem::create_directories(root_ + "/config");
        std::filesystem::create_directories(root_ + "/Tunes");
        // $HOME goes into the file as written and is left for the reader to resolve. The folder is
        // called Tunes, so a path that ends up there shows that this entry was used and not a
        // fixed folder name.
        std::ofstream(root_ + "/config/user-dirs.dirs") << "XDG_MUSIC_DIR=\"$HOME/Tunes\"\n";
        // The length of 1.5 seconds is deliberate input for the written playlists: it must come
        // out as 1, which tells cutting off from rounding up to 2.
        for (const char* name : {"one.wav", "two.wav"})
            ASSERT_TRUE(RunTool({"sox", "-n", "-r", "8000", "-c", "1", root_ + "/Tunes/" + name, "synth",
                                 "1.5", "sine", "300"}));
        // These files hold a single byte, so only their names can tell their kind: clip.mkv is
        // expected to join without a question although it contains no video.
        std::ofstream(root_ + "/Tunes/clip.mkv") << "x";
        std::ofstream(root_ + "/Tunes/notes.txt") << "x";
        std::ofstream(root_ + "/Tunes/cover.jpg") << "x";
        std::ofstream(root_ + "/Tunes/readme.doc") << "x";
        platform::headless::SetScreens({1920, 1080}, 1.0);
        platform::SetAlertPresenter([this](platform::Alert& alert) {
            alerts_.push_back(alert.messageText + "|" + alert.informativeText);
            int answer = 0;
            bool remember = false;
            // Answers are used once, oldest first. With an empty queue the alert gets its first
            // button and no remember tick, so an alert the test did not plan for is still answered
            // and shows up in alerts_.
            if (!answers_.empty()) {
                answer = answers_.front().first;
                remember = answers_.front().second;
                answers_.pop_front();
            }
            // The tick is set before Respond so that it is in place when the button is reported.
            alert.suppressionState = remember;
            alert.Respond(platform::kAlertFirstButton + answer);
        });
        ASSERT_TRUE(LWindow::CreateTopLevelWindow(&host_, 1200, 800, platform::kStyleTitled, false, nullptr));
        host_.isOpen = true;
    }
    void TearDown() override
    {
        if (host_.IsAlive())
            host_.DestroyWindow();
        platform::SetAlertPresenter(nullptr);
        // Work still posted to the run loop is carried out here, while the test's folder and
        // members exist, and does not spill into the next test.
        while (platform::RunLoop::PendingPosts() > 0)
            platform::RunLoop::Step(false);
        // With an error_code remove_all does not throw, so a failed cleanup does not fail the
        // test.
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }

    std::string Tune(const char* name) { return root_ + "/Tunes/" + name; }
    std::string Field(PlaylistCreatorDialog& d)
    {
        std::string text;
        LTextField::GetTextLong(&d, kPlaylistPathId, &text);
        return text;
    }
    // A setting that was never stored comes back as the empty default, so comparing with a
    // non-empty text also proves that it was written.
    std::string Setting(const char* name)
    {
        char text[kSettingTextSize];
        ReadSettingString(kSettingsCurrentUser, "Settings", name, "", text);
        return text;
    }

    std::string root_;
    LLayoutWindow host_;
    // One "message|information" text per alert, in the order they were presented.
    std::vector<std::string> alerts_;
    std::deque<std::pair<int, bool>> answers_; // button (0 first), remember box
};

TEST_F(PlaylistDialog, ChosenFilesJoinByTheirKindAndTheRememberedAnswer)
{
    // The text file is skipped, the picture added with "Remember", so the
    // document after it is added without a question; the missing file is
    // left out silently.
    answers_ = {{1, false}, {0, true}};
    PlaylistCreatorDialog dialog({Tune("one.wav")});
    bool done = false;
    rawdialogs::Respond<PlaylistCreatorDialog>([&](PlaylistCreatorDialog& d) {
        d.AddChosenFiles({Tune("two.wav"), Tune("notes.txt"), Tune("clip.mkv"), Tune("cover.jpg"),
                          Tune("missing.wav"), Tune("readme.doc")});
        // Cancel makes the run return false in any case; this flag proves that the script itself
        // was reached.
        done = true;
        rawdialogs::Press(d, kCmdCancel);
    });
    // The dialog object is run directly here, without RunPlaylistCreatorDialog, so that it
    // outlives the run and its list can be read afterwards.
    LDialogGenData record;
    SetDialogGenData(&record, 960, 618, "Playlist", false, PlaylistCreatorDialog::BuildLayout);
    EXPECT_FALSE(dialog.RunDialog(host_.view.get(), record));
    ASSERT_TRUE(done);
    EXPECT_EQ(dialog.AudioList(),
              (std::vector<std::string>{Tune("one.wav"), Tune("two.wav"), Tune("clip.mkv"), Tune("cover.jpg"),
                                        Tune("readme.doc")}));
    // Three of the chosen names are not recognized, yet only two alerts may appear: the third is
    // settled by the remembered answer.
    ASSERT_EQ(alerts_.size(), 2u);
    EXPECT_EQ(alerts_[0],
              "Selected non Audio File|notes is not recognized as an audio nor video file. Would you "
              "like to continue adding to the playlist");
    EXPECT_EQ(alerts_[1].substr(0, 30), "Selected non Audio File|cover ");
}

TEST_F(PlaylistDialog, OpensInTheMusicFolderAndFollowsTheType)
{
    std::string shown, afterType, button;
    // Both flags start at the opposite of what is expected, so the checks fail if the script never
    // ran.
    bool addEnabled = true, addAllEnabled = false;
    rawdialogs::Respond<PlaylistCreatorDialog>([&](PlaylistCreatorDialog& d) {
        shown = Field(d);
        char text[260] = {};
        LControl::GetText(&d, kPlaylistAddFilesId, text);
        button = text;
        addEnabled = LControl::Find(d.view.get(), kPlaylistAddId)->IsEnabled();
        addAllEnabled = LControl::Find(d.view.get(), kPlaylistAddAllId)->IsEnabled();
        LPullDownList::SetSelectedIndex(d.view.get(), kPlaylistTypeListId, 1);
        // The row was set by code, so the command that a user's choice would bring is sent by
        // hand; the path is read only after it.
        d.OnCommand(kPlaylistTypeChanged, 0);
        afterType = Field(d);
        rawdialogs::Press(d, kCmdCancel);
    });
    EXPECT_FALSE(RunPlaylistCreatorDialog(host_.view.get(), {Tune("one.wav")}));
    // No extension has been stored in this fresh home, so this also fixes ".pls" as the starting
    // type.
    EXPECT_EQ(shown, root_ + "/Tunes/Untitled Playlist.pls");
    EXPECT_EQ(afterType, root_ + "/Tunes/Untitled Playlist.m3u");
    EXPECT_EQ(button, "\xE2\x98\xB0 Add");
    EXPECT_FALSE(addEnabled); // nothing selected yet
    EXPECT_TRUE(addAllEnabled);
}

TEST_F(PlaylistDialog, WritesAfterTheQuestionsAndRemembersFolderAndType)
{
    const std::string target = root_ + "/Tunes/Mine.M3U";
    std::ofstream(target) << "old";
    // Empty playlist first: stays open. Then declining to overwrite: stays
    // open with the old file. Then overwriting.
    answers_ = {{0, false}, {1, false}, {0, false}};
    std::vector<std::string> messages;
    std::vector<bool> open;
    rawdialogs::Respond<PlaylistCreatorDialog>([&](PlaylistCreatorDialog& d) {
        LTextField::SetText(&d, kPlaylistPathId, target.c_str());
        rawdialogs::Press(d, kCmdOK);
        messages.push_back(d.lastMessage);
        open.push_back(d.IsShown());
        d.OnCommand(kPlaylistAddAllId, 0);
        EXPECT_EQ(d.Playlist().size(), 2u);
        rawdialogs::Press(d, kCmdOK);
        open.push_back(d.IsShown());
        rawdialogs::Press(d, kCmdOK);
    });
    EXPECT_TRUE(RunPlaylistCreatorDialog(host_.view.get(), {Tune("one.wav"), Tune("two.wav")}));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "There are no files to add in the playlist.");
    EXPECT_EQ(open, (std::vector<bool>{true, true}));
    ASSERT_EQ(alerts_.size(), 3u);
    // The first press asks about the existing file before it finds the list empty, which is why
    // this question precedes the "Empty List" alert.
    EXPECT_EQ(alerts_[0].substr(0, 11), "File Alread");
    EXPECT_EQ(alerts_[1], "Empty List|There are no files to add in the playlist.");
    EXPECT_EQ(alerts_[2].substr(0, 11), "File Alread");
    // Each 1.5 second file is listed with 1. The titles are the file names without extension, and
    // the entries carry no folder because they lie beside the playlist.
    EXPECT_EQ(ReadAll(target), "#EXTM3U\n#EXTINF:1,one\none.wav\n#EXTINF:1,two\ntwo.wav\n");
    EXPECT_EQ(Setting("SaveAsDir"), root_ + "/Tunes");
    EXPECT_EQ(Setting("PlayListDefExt"), ".M3U"); // as typed
}

TEST_F(PlaylistDialog, UnknownTypeAndUnwritablePathKeepTheDialogWithAnError)
{
    const struct
    {
        std::string path;
        const char* messageStart;
    } cases[] = {
        {root_ + "/Tunes/list.txt", "The playlist type \".txt\""},
        {root_ + "/Tunes/no such folder/list.pls", "Unable to create the playlist file"},
    };
    for (const auto& c : cases) {
        alerts_.clear();
        // The queue is assigned afresh for each case, so an answer left over from the previous one
        // cannot shift the next.
        answers_ = {{0, false}, {0, false}}; // "Continue" past the folder question, then the error's OK
        std::string message;
        bool stayed = false;
        rawdialogs::Respond<PlaylistCreatorDialog>([&](PlaylistCreatorDialog& d) {
            LTextField::SetText(&d, kPlaylistPathId, c.path.c_str());
            d.OnCommand(kPlaylistAddAllId, 0);
            rawdialogs::Press(d, kCmdOK);
            message = d.lastMessage;
            stayed = d.IsShown();
            rawdialogs::Press(d, kCmdCancel);
        });
        EXPECT_FALSE(RunPlaylistCreatorDialog(host_.view.get(), {Tune("one.wav")})) << c.path;
        EXPECT_TRUE(stayed) << c.path;
        // rfind with position 0 can match only at the very start, so this is a test for the
        // prefix.
        EXPECT_EQ(message.rfind(c.messageStart, 0), 0u) << message;
        EXPECT_FALSE(Exists(c.path)) << c.path;
    }
}

// A task context that answers cancelled from its nth test on, as the
// progress window's does once its Cancel button was pressed.
class CancellingTask : public LNullTaskContext
{
public:
    explicit CancellingTask(int at) : at_(at) {}
    // The count rises before the comparison: with 1 the first test already reports cancelled, with
    // 2 the first reports false and the second true. Once reached, the state stays cancelled.
    bool IsCancelled() override { return ++tests_ >= at_; }

private:
    int at_;
    int tests_ = 0;
};

TEST_F(PlaylistDialog, ACancelledWriteLeavesNoFileAndReportsNoSuccess)
{
    const std::string target = root_ + "/Tunes/cancelled.pls";
    for (int at : {1, 2}) {
        rawdialogs::Respond<PlaylistCreatorDialog>([&](PlaylistCreatorDialog& d) {
            LTextField::SetText(&d, kPlaylistPathId, target.c_str());
            d.OnCommand(kPlaylistAddAllId, 0);
            rawdialogs::Press(d, kCmdOK);
        });
        // Stands in for the progress window: it receives the write as a function, runs it at once
        // with its own context and passes the result back. The context lives on the stack, so the
        // write has to be finished before this returns.
        auto cancelAt = [at](PlaylistCreatorDialog&, const std::function<int(LTaskContext*)>& write) {
            CancellingTask task(at);
            return write(&task);
        };
        // The script presses nothing after OK, so false here stems from the cancelled write and
        // not from the dialog's Cancel button.
        EXPECT_FALSE(RunPlaylistCreatorDialog(host_.view.get(), {Tune("one.wav"), Tune("two.wav")}, cancelAt))
            << at;
        EXPECT_FALSE(Exists(target)) << at;
        // Neither an error nor a question may appear: a cancel is the user's own choice and ends
        // quietly.
        EXPECT_TRUE(alerts_.empty()) << at;
    }
}

} // namespace

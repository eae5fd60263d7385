// The open-a-file-first prompt over a main window with the real tool bar and
// sox-made files opened into a real cache.

#include "app/mainwindow/documents/open_file_prompt.h"

#include "app/mainwindow/main_dialog.h"
#include "audio/storage/cache_ids.h"
#include "editor/filewindow/file_window.h"
#include "editor/furniture/toolbar/tabbed_tool_bar_model.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/alert.h"
#include "platform/ui/headless/inject.h"
#include "tests/app/shell/shell_sandbox_helper.h"
#include "toolkit/window/base/window.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// Lets a test choose the recorder state, which decides whether the prompt may show a callout.
class PromptDialog : public MainDialog
{
public:
    int32_t RecorderState() override { return recorder; }
    int32_t recorder = 0;
};

using Callout = std::pair<int, std::string>;

// Opens a headless main window with its tool bar and a cache folder in the sandbox. Alerts are
// recorded and answered, so a test can show that the prompt used a callout and no message box.
class OpenFilePrompt : public ShellSandbox
{
protected:
    void SetUp() override
    {
        ShellSandbox::SetUp();
        platform::headless::SetScreens({1920, 1080}, 1.0);
        platform::SetAlertPresenter([this](platform::Alert& alert) {
            alerts_.push_back(alert.messageText);
            alert.Respond(platform::kAlertFirstButton);
        });
        const std::string cache = folder_ + "/cache/sounds";
        ASSERT_EQ(system(("mkdir -p '" + cache + "'").c_str()), 0);
        SetCacheFolder(cache.c_str());
        ASSERT_TRUE(LWindow::CreateTopLevelWindow(&window_, 900, 700, platform::kStyleTitled, false, nullptr));
        LWindow::Show(&window_, true);
        // The callout belongs to the tool bar's Open button, so the bar must exist. It is built
        // here only if creating the window has not already done so.
        if (!window_.refreshFacet.toolBarModel)
            window_.refreshFacet.BuildTabbedToolBar();
        ASSERT_TRUE(window_.refreshFacet.toolBarModel);
    }
    void TearDown() override
    {
        // The window is destroyed before the cache folder is reset and the loop drained, so its
        // clean-up still runs inside the sandbox.
        window_.DestroyWindow();
        SetCacheFolder("");
        platform::SetAlertPresenter(nullptr);
        while (platform::RunLoop::Step(false)) {
        }
        ShellSandbox::TearDown();
    }
    // Makes a tone of the given length and opens it. The file name is fixed, so a second call
    // within a test would overwrite the first file.
    KRFileWindow* OpenSine(const char* seconds)
    {
        const std::string path = folder_ + "/sine.wav";
        const std::string command =
            "sox -n -r 44100 -c 1 -b 16 '" + path + "' synth " + seconds + " sine 440 2>/dev/null";
        EXPECT_EQ(system(command.c_str()), 0) << "sox is missing";
        EXPECT_TRUE(window_.filesFacet.OpenFile(path.c_str()));
        return window_.Documents().GetActiveFileWindow();
    }
    // The prompt's answer and the callout it left, if any.
    std::pair<bool, std::vector<Callout>> Ask(int32_t command)
    {
        // Old callouts are cleared first, so what is returned comes from this one question. The
        // first value is true when the command must not go on.
        window_.frameFacet.toolbarCallouts.clear();
        const bool stop = ShowOpenFileFirstPrompt(window_, command);
        return {stop, window_.frameFacet.toolbarCallouts};
    }

    PromptDialog window_;
    std::vector<std::string> alerts_;
};

struct TextCase
{
    int32_t command;
    const char* text;
};
// Commands and the text each must produce. Several commands can share a text, as 4002 and 4619 do
// for Normalize, and 4010 and -1 both get the general sentence that names no action.
const TextCase kTexts[] = {
    {3002, "Open an audio file to play"},
    {kCutCommandCode, "Open an audio file to use Cut"},
    {4010, "Please open an audio file"},
    {-1, "Please open an audio file"},
    {43, "Open an audio file to fast-forward"},
    {1018, "Open an audio file to edit audio file's metadata"},
    {4002, "Open an audio file to use the Normalize effect"},
    {4619, "Open an audio file to use the Normalize effect"},
    {4803, "Open an audio file to use these effects"},
    {9402, "Open an audio file to use Redo"},
    {10011, "Open an audio file to detect the key"},
};

// Checks each text twice: directly from the lookup and as the callout the prompt leaves at button
// 1002. The command is stopped every time.
TEST_F(OpenFilePrompt, WithoutAFileTheCalloutNamesWhatTheCommandWouldDo)
{
    for (const TextCase& c : kTexts) {
        EXPECT_STREQ(OpenFileFirstPromptText(c.command), c.text) << c.command;
        const auto [stop, callouts] = Ask(c.command);
        EXPECT_TRUE(stop) << c.command;
        EXPECT_EQ(callouts, (std::vector<Callout>{{1002, c.text}})) << c.command;
    }
    EXPECT_TRUE(alerts_.empty()) << "a callout, not a message box";
}

// Runs the same table with half a second of sound open. The prompt must then answer false and
// leave nothing behind, whatever the command.
TEST_F(OpenFilePrompt, AnOpenAudioFileLetsEveryCommandGoOn)
{
    KRFileWindow* w = OpenSine("0.5");
    ASSERT_NE(w, nullptr);
    ASSERT_GT(w->Length(), 0);
    for (const TextCase& c : kTexts) {
        const auto [stop, callouts] = Ask(c.command);
        EXPECT_FALSE(stop) << c.command;
        EXPECT_TRUE(callouts.empty()) << c.command;
    }
}

// What counts is sound, not a window: with everything deleted the window is still open and active,
// but its length is 0 and the prompt appears as if no file were there.
TEST_F(OpenFilePrompt, AWindowWhoseDocumentIsEmptyIsNoFile)
{
    KRFileWindow* w = OpenSine("0.5");
    ASSERT_NE(w, nullptr);
    SelectionRange all;
    all.start = 0;
    all.end = w->Length();
    // Delete works on the selection, so the whole length is selected first.
    w->SetSelection(all, kSourceOther);
    window_.OnCommand(2010, 0); // Delete
    ASSERT_EQ(window_.Documents().GetActiveFileWindow(), w);
    ASSERT_EQ(w->Length(), 0);
    const auto [stop, callouts] = Ask(3002);
    EXPECT_TRUE(stop);
    EXPECT_EQ(callouts, (std::vector<Callout>{{1002, "Open an audio file to play"}}));
}

// In recorder states 1 and 2 the command is still held back, but silently. State 3 shows that the
// silence is tied to those two values and not to any state other than 0.
TEST_F(OpenFilePrompt, DuringATakeTheCommandStopsWithoutACallout)
{
    for (int32_t state : {1, 2}) {
        window_.recorder = state;
        const auto [stop, callouts] = Ask(3002);
        EXPECT_TRUE(stop) << state;
        EXPECT_TRUE(callouts.empty()) << state;
    }
    window_.recorder = 3; // any other state prompts as usual
    EXPECT_EQ(Ask(3002).second.size(), 1u);
}

// Hides the Open button in two ways, in the overflow menu and by its hidden flag. Each time the
// command is stopped but no callout appears, as there is no button to point at.
TEST_F(OpenFilePrompt, TheCalloutShowsOnlyWhenTheOpenButtonDoes)
{
    LTabbedToolBarModel& bar = *window_.refreshFacet.toolBarModel;
    LTabbedToolBarButton* open = bar.FindButton(1002, 1);
    ASSERT_NE(open, nullptr);

    open->overflow = true;
    auto [stop, callouts] = Ask(3002);
    EXPECT_TRUE(stop);
    EXPECT_TRUE(callouts.empty()) << "in the overflow menu";
    // Put back before the next check, so that each reason for a missing callout is tested alone.
    open->overflow = false;

    // The arguments run the other way round than in FindButton: here the 1 comes before the
    // button's 1002.
    bar.SetButtonHidden(1, 1002, true);
    std::tie(stop, callouts) = Ask(3002);
    EXPECT_TRUE(stop);
    EXPECT_TRUE(callouts.empty()) << "hidden";
    bar.SetButtonHidden(1, 1002, false);
    // With both changes undone the callout is back, so its absence above was due to the button
    // alone.
    EXPECT_EQ(Ask(3002).second.size(), 1u);

    // The main window's own entry point takes the same road.
    window_.frameFacet.toolbarCallouts.clear();
    // The last Ask left a callout, hence the clearing above. This call goes through the dispatch
    // facet with a command outside the table, and its text shows that the same lookup is used.
    window_.dispatchFacet.OpenFilePrompt().ShowOpenFileFirstPrompt(3006);
    EXPECT_EQ(window_.frameFacet.toolbarCallouts, (std::vector<Callout>{{1002, "Open an audio file to stop"}}));
}

} // namespace

// The low-disk prompt on the headless backend: the task dialog "Low Disk
// Space" offers the five ways out in their order with their texts, a person's
// keys pick each of them, Escape and the close box give -1, and the core's
// handler acts on the prompt's answer.

#include "app/shell/low_disk_space_prompt.h"

#include "app/shell/scripted_dialogs_helper.h"
#include "app/shell/shell_sandbox_helper.h"
#include "core/threads/task_context.h"
#include "platform/ui/headless/inject.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// A script of answers stands in for the person at the task dialog: each test queues an answer,
// runs the prompt and looks at the returned id and at what the dialog showed. The first tests look
// at the prompt alone, the next passes it to HandleLowDiskSpace to check what the core makes of
// each answer, and the last opens and closes the progress window used during a clean-up. The
// answer has to be queued before the prompt runs, since the call returns only when the dialog has
// been answered.
class LowDiskPrompt : public ShellSandbox
{
protected:
    void SetUp() override
    {
        ShellSandbox::SetUp();
        platform::headless::SetScreens({1920, 1080}, 1.0);
    }
};

TEST_F(LowDiskPrompt, OffersTheFiveChoicesInOrderAndEachCanBeChosen)
{
    ScriptedDialogs script;
    // The ids follow the order on screen and not their numeric order: 304 is the second choice.
    // One step down from the top must thus give 304, and two steps 301.
    const int expected[] = {300, 304, 301, 302, 303};
    for (int downs = 0; downs < 5; ++downs) {
        script.taskAnswers.push_back({TaskDialogAnswer::kChoose, downs});
        LowDiskSpacePrompt prompt(nullptr, "/tmp", "Save Failed",
                                  "Save failed due to insufficient free space.");
        EXPECT_EQ(prompt.Run(), expected[downs]) << downs;
    }
    // Each run must show exactly one dialog. This stops the test before the first entry is read
    // from an empty list.
    ASSERT_EQ(script.taskDialogs.size(), 5u);
    const ShownTaskDialog& d = script.taskDialogs[0];
    EXPECT_EQ(d.title, "Low Disk Space");
    EXPECT_EQ(d.heading, "Save Failed");
    EXPECT_EQ(d.content, "Save failed due to insufficient free space.");
    EXPECT_EQ(d.ids, (std::vector<int>{300, 304, 301, 302, 303}));
    EXPECT_EQ(d.captions, (std::vector<std::string>{
                              "Empty recycle bin and try again", "Delete temporary files and try again",
                              "Choose a different location", "Explore your hard drive", "Try again"}));
    EXPECT_EQ(d.descriptions,
              (std::vector<std::string>{"Free up some space by emptying the recycle bin and try again",
                                        "Free up some space by deleting temporary files and try again",
                                        "Choose another disk, such as a USB drive with sufficient free space",
                                        "Open Finder to manually delete files and make more space",
                                        "Free up some space manually and try again"}));
}

TEST_F(LowDiskPrompt, ClosingWithoutAChoiceGivesAllBitsSet)
{
    ScriptedDialogs script;
    for (auto kind : {TaskDialogAnswer::kEscape, TaskDialogAnswer::kCloseBox}) {
        script.taskAnswers.push_back({kind, 0});
        LowDiskSpacePrompt prompt(nullptr, "/tmp", "Save Failed",
                                  "Save failed due to insufficient free space.");
        // The result -1 is compared as unsigned, where it has all 32 bits set.
        EXPECT_EQ(uint32_t(prompt.Ask()), 0xFFFFFFFFu) << int(kind);
    }
    EXPECT_EQ(script.taskDialogs.size(), 2u);
}

TEST_F(LowDiskPrompt, TheHandlerActsOnThePromptsChoice)
{
    ScriptedDialogs script;
    struct Case
    {
        int downs;
        int result; // HandleLowDiskSpace: 1 try again, 3 choose another place
    } cases[] = {{4, 1}, {2, 3}};
    for (const Case& c : cases) {
        script.taskAnswers.push_back({TaskDialogAnswer::kChoose, c.downs});
        // The maker is called with the same texts the core would give, so this covers the prompt
        // as the core obtains it. The handler just borrows the pointer, and the prompt is freed at
        // the end of each round.
        auto prompt = MakeLowDiskSpacePromptMaker(nullptr)("/tmp", "Save Failed",
                                                           "Save failed due to insufficient free space.");
        ASSERT_TRUE(prompt);
        EXPECT_STREQ(prompt->Folder(), "/tmp");
        EXPECT_EQ(HandleLowDiskSpace(prompt.get()), c.result) << c.downs;
    }
    // "Cancel": give up.
    script.taskAnswers.push_back({TaskDialogAnswer::kEscape, 0});
    LowDiskSpacePrompt prompt(nullptr, "/tmp", "Save Failed", "Save failed due to insufficient free space.");
    EXPECT_EQ(HandleLowDiskSpace(&prompt), 0);
}

TEST_F(LowDiskPrompt, CleanUpsRunInAProgressWindow)
{
    ScriptedDialogs script;
    LowDiskSpacePrompt prompt(nullptr, "/tmp", "Save Failed", "Save failed due to insufficient free space.");
    // The task context belongs to the progress window and is used only between BeginProgress and
    // EndProgress.
    LTaskContext* task = prompt.BeginProgress("Deleting Temporary Files", false);
    ASSERT_NE(task, nullptr);
    task->SetStatusText("working", 0);
    EXPECT_FALSE(task->IsCancelled());
    bool shown = false;
    // A window may have no content view or no bound window, so both are checked before the title
    // is read. The result is accumulated, as the progress window can be anywhere in the list.
    for (platform::Window* w : platform::Application::Shared().Windows())
        if (LWindow* bound = w->ContentView() ? GetBoundWindow(w->ContentView()) : nullptr)
            shown = shown || bound->title == "Deleting Temporary Files";
    EXPECT_TRUE(shown);
    prompt.EndProgress();
    // No window may be left behind after the end call, including the progress window itself.
    EXPECT_TRUE(platform::Application::Shared().Windows().empty());
}

} // namespace

/*
 * Opens modeless dialogs over an owner window and checks when they close, hide or stay. Opening
 * returns at once with no modal loop, so a test acts on the windows directly and then drains the
 * run loop to let posted work finish. The dialogs log the commands they receive, and an automatic
 * close is recognised by the cancel command in that log.
 */
#include "toolkit/window/dialogs/modeless_dialog.h"

#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/view_base.h"
#include "toolkit/window/base/window_manager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr uint32_t kStyle = platform::kStyleTitled | platform::kStyleClosable | platform::kStyleResizable;

struct OwnerWindow : LLayoutWindow
{
    void Make()
    {
        // A failed assertion leaves only Make, not the test that called it.
        ASSERT_TRUE(
            CreateTopLevelWindow(this, 800, 600, kStyle | platform::kStyleMiniaturizable, false, nullptr));
        isOpen = true;
        nsWindow->MakeKeyAndOrderFront();
    }
    ~OwnerWindow() override
    {
        // The window may already be gone, for instance after a test has closed it.
        if (IsAlive())
            DestroyWindow();
    }
};

// Logs commands before passing them on. The log belongs to this object and not to the native
// window, so it can be read after the dialog has closed.
struct ToolWindow : LModelessDialog
{
    std::vector<int> commands;
    int created = 0;
    void Create() override { ++created; }
    void OnCommand(int command, int extra) override
    {
        commands.push_back(command);
        LWindow::OnCommand(command, extra);
    }
    bool Open(LWindow* owner)
    {
        // Set before the window is created. With an owner the dialog is created over the owner's
        // view, without one over none.
        createAsPanel = true;
        if (!CreateTopLevelWindow(this, 300, 200, kStyle, true, owner ? owner->view.get() : nullptr))
            return false;
        return DoModal(owner, kPositionOnOwner);
    }
};

void Drain()
{
    // Stops after 50 steps, so a closure that keeps posting itself cannot hang the test.
    for (int i = 0; i < 50 && platform::RunLoop::PendingPosts() > 0; ++i)
        platform::RunLoop::Step(false);
}

class ModelessDialogTest : public ToolkitUi
{
protected:
    void TearDown() override
    {
        // Leftover posts run before the base fixture is taken down.
        Drain();
        ToolkitUi::TearDown();
    }
};

TEST_F(ModelessDialogTest, ShowsOverItsOwnerAndReturnsAtOnce)
{
    OwnerWindow owner;
    owner.Make();
    ToolWindow tool;
    ASSERT_TRUE(tool.Open(&owner));
    EXPECT_EQ(tool.created, 1);
    EXPECT_TRUE(tool.nsWindow->IsVisible());
    EXPECT_EQ(tool.nsWindow->Parent(), owner.nsWindow.get());
    EXPECT_FALSE(tool.inModalLoop);
    EXPECT_EQ(platform::Application::Shared().ModalWindow(), nullptr);
    // Escape closes it.
    EXPECT_TRUE(GetWindowManager(&tool)->CloseWindowByEsc());
    tool.Close();
    EXPECT_FALSE(tool.IsAlive());
}

// The owner's events that close an auto-closing tool window.
struct OwnerEvent
{
    const char* name;
    // A plain function pointer, so the lambdas given as cases cannot capture anything.
    void (*act)(platform::Window* owner);
};

class ModelessAutoClose : public ModelessDialogTest, public testing::WithParamInterface<OwnerEvent>
{
};

TEST_P(ModelessAutoClose, OwnerEventCancelsTheDialog)
{
    OwnerWindow owner;
    owner.Make();
    ToolWindow tool;
    // Set before opening, so it already holds when the owner's event arrives.
    tool.autoCloseOnFocusLost = true;
    ASSERT_TRUE(tool.Open(&owner));
    GetParam().act(owner.nsWindow.get());
    Drain();
    EXPECT_FALSE(tool.IsAlive());
    // Guards front() below: an empty log ends the test here.
    ASSERT_FALSE(tool.commands.empty());
    EXPECT_EQ(tool.commands.front(), kCmdCancel);
}

INSTANTIATE_TEST_SUITE_P(Cases, ModelessAutoClose,
                         testing::Values(OwnerEvent{"Miniaturise", [](platform::Window* w) { w->Miniaturize(); }},
                                         OwnerEvent{"LiveResize",
                                                    [](platform::Window* w) {
                                                        platform::Rect f = w->Frame();
                                                        // Same origin and height, 20 wider, so the size
                                                        // really changes.
                                                        w->LiveResize({f.x, f.y, f.width + 20, f.height});
                                                    }},
                                         OwnerEvent{"Close", [](platform::Window* w) { w->Close(); }}),
                         [](const testing::TestParamInfo<OwnerEvent>& info) {
                             // Becomes the test name's suffix, so names must be unique and keep to
                             // letters, digits and underscores.
                             return std::string(info.param.name);
                         });

TEST_F(ModelessDialogTest, WithoutAutoCloseFollowsTheOwnerOutAndBack)
{
    OwnerWindow owner;
    owner.Make();
    ToolWindow tool;
    ASSERT_TRUE(tool.Open(&owner));
    owner.nsWindow->Miniaturize();
    // Hidden with the owner but not destroyed, which lets it reappear when the owner comes back.
    EXPECT_FALSE(tool.nsWindow->IsVisible());
    EXPECT_TRUE(tool.IsAlive());
    owner.nsWindow->Deminiaturize();
    EXPECT_TRUE(tool.nsWindow->IsVisible());
    tool.Close();
}

TEST_F(ModelessDialogTest, LosingTheFocusToAnotherWindowClosesButNotToItsChild)
{
    OwnerWindow owner;
    owner.Make();
    ToolWindow tool;
    tool.autoCloseOnFocusLost = true;
    ASSERT_TRUE(tool.Open(&owner));
    ToolWindow child;
    ASSERT_TRUE(child.Open(&tool));
    ASSERT_EQ(platform::Application::Shared().KeyWindow(), child.nsWindow.get());
    // Called by hand while the key window is the tool's own child, so the tool stays open. The
    // same call further down, with the owner as key window, closes it.
    tool.OnDeactivate();
    EXPECT_TRUE(tool.IsAlive());
    EXPECT_TRUE(tool.nsWindow->IsVisible());

    child.Close();
    owner.nsWindow->MakeKeyAndOrderFront();
    tool.OnDeactivate();
    Drain();
    EXPECT_FALSE(tool.IsAlive());
}

struct KeyTool : LModelessKeyDialog
{
    std::vector<int> commands;
    // Create is where the key handler is installed, so the view has one by the time the test looks
    // for it.
    void Create() override { InstallKeyHandler(); }
    void OnCommand(int command, int extra) override
    {
        commands.push_back(command);
        LWindow::OnCommand(command, extra);
    }
};

TEST_F(ModelessDialogTest, KeyDialogMapsKeysOnItsViewWithTheWindowKeys)
{
    OwnerWindow owner;
    owner.Make();
    KeyTool tool;
    tool.createAsPanel = true;
    ASSERT_TRUE(LWindow::CreateTopLevelWindow(&tool, 300, 200, kStyle, true, owner.view.get()));
    ASSERT_TRUE(tool.DoModal(&owner, kPositionOnOwner));
    auto* content = dynamic_cast<LCocoaViewBase*>(tool.view.get());
    // Covers both a view of another type, for which the cast gives null, and a view without a
    // handler.
    ASSERT_TRUE(content && content->KeyHandler());
    // A plain letter is reported as not handled and leaves the dialog open; Command-W is handled
    // and cancels it.
    EXPECT_FALSE(content->KeyHandler()->OnKeyDown(LKey::Raw('A')));
    EXPECT_TRUE(content->KeyHandler()->OnKeyDown(LKey::Raw(kLKeyCommand | 'W'))); // Command-W
    Drain();
    EXPECT_FALSE(tool.IsAlive());
    ASSERT_FALSE(tool.commands.empty());
    EXPECT_EQ(tool.commands.back(), kCmdCancel);
}

} // namespace

#pragma once

// Starting the program's main window under X the way the GUI tests of the
// main window and the delegate all do.

#include "app/delegate/app_delegate.h"
#include "app/entry/process_entry.h"
#include "app/mainwindow/main_dialog.h"
#include "core/settings/settings_store.h"
#include "platform/ui/alert.h"
#include "platform/ui/gtk/gtk_backend.h"
#include "tests/pinned_fonts.h"
#include "tests/run_loop_wait.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

// A fresh folder "/tmp/<name>-XXXXXX" made HOME and the XDG config, data and
// cache homes, so settings and caches stay out of the user's; empty when it
// could not be made.
inline std::string MakeGuiSandbox(const char* name)
{
    std::string root = std::string("/tmp/") + name + "-XXXXXX";
    if (!mkdtemp(root.data()))
        return {};
    setenv("HOME", root.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (root + "/cache").c_str(), 1);
    return root;
}

// An install date ahead and the current version, so no first-run or
// what's-new prompt comes up over the window; nor the first runs' help overlay
// (its own test asks for it again).
inline void MarkInstalledAndCurrent()
{
    MainDialogLifeFacet::helpOverlayTried = true;
    WriteSettingString(kSettingsCurrentUser, "Settings", "InstallDate",
                       std::to_string(time(nullptr) + 86400).c_str());
    WriteSettingString(kSettingsCurrentUser, "Settings", "CurrentVersion", kProgramVersionText);
}

// Pinned fonts, the program's arguments (just "klangor" without argv) and the
// GTK back end on the display's screens; false when GTK does not start.
inline bool StartGuiProgram(int argc = 1, char** argv = nullptr)
{
    testfonts::PinDejaVu();
    // The program keeps the pointers, so the plain ones live on.
    static char program[] = "klangor";
    static char* plain[] = {program, nullptr};
    BuildProgramArgs(argv ? argc : 1, argv ? argv : plain);
    if (!platform::gtk::Start())
        return false;
    platform::gtk::UseDisplayScreens();
    return true;
}

// Runs the delegate's launch; the main window when it came up with its view,
// null when the launch asked to terminate or made no window.
inline MainDialog* LaunchMainWindow(LAppDelegate& delegate)
{
    delegate.WillFinishLaunching();
    delegate.DidFinishLaunching();
    if (delegate.TerminationRequested())
        return nullptr;
    MainDialog* window = delegate.pMainDialog;
    return window && window->view ? window : nullptr;
}

// Runs the loop until the start-up steps the launch posted have all run; a
// fixed wait was too short on a loaded machine, and a test then met the
// start-up's own New File while it worked.
inline bool AwaitStartupSteps(unsigned guardMs = 60000)
{
    std::vector<std::string> own;
    std::vector<std::string>* trace = MainDialogLifeFacet::lifeTrace ? MainDialogLifeFacet::lifeTrace : &own;
    const size_t before = trace->size();
    MainDialogLifeFacet::lifeTrace = trace;
    const bool done = xtest::Await(
        [&] {
            for (size_t i = before; i < trace->size(); ++i)
                if ((*trace)[i] == "notice poller")
                    return true;
            return false;
        },
        guardMs);
    if (trace == &own)
        MainDialogLifeFacet::lifeTrace = nullptr;
    return done;
}

// Quits as the user would, answering the third button ("Don't Save") to each
// question about unsaved files the close asks.
inline void QuitDiscardingChanges(LAppDelegate& delegate)
{
    platform::SetAlertPresenter([](platform::Alert& alert) { alert.Respond(platform::kAlertFirstButton + 2); });
    delegate.Quit(false);
    platform::SetAlertPresenter(nullptr);
}

// The main window launched in a fresh sandbox named after the test, quit and
// removed afterwards; skipped without an X display.
class LaunchedMainWindowGui : public testing::Test
{
protected:
    explicit LaunchedMainWindowGui(const char* sandbox) : sandbox_(sandbox) {}
    void SetUp() override
    {
        if (!getenv("DISPLAY") || !getenv("DISPLAY")[0])
            GTEST_SKIP() << "no X display";
        root_ = MakeGuiSandbox(sandbox_);
        ASSERT_FALSE(root_.empty());
        MarkInstalledAndCurrent();
        PrepareSettings();
        ASSERT_TRUE(StartGuiProgram());
        delegate_ = std::make_unique<LAppDelegate>();
        window_ = LaunchMainWindow(*delegate_);
        ASSERT_NE(window_, nullptr);
        ASSERT_TRUE(AwaitStartupSteps());
    }
    // Settings a test pins in the new user's store before the window starts
    // (feature variants are otherwise drawn at random).
    virtual void PrepareSettings() {}
    void TearDown() override
    {
        if (delegate_) {
            // A test that edited its file must not leave the quit asking.
            QuitDiscardingChanges(*delegate_);
            delegate_->WillTerminate();
            delegate_.reset();
        }
        if (platform::gtk::IsRunning())
            platform::gtk::Stop();
        if (!root_.empty())
            (void)system(("rm -rf '" + root_ + "'").c_str());
    }

    std::string root_;
    std::unique_ptr<LAppDelegate> delegate_;
    MainDialog* window_ = nullptr;

private:
    const char* sandbox_;
};

// The e-mail settings behind the options' link: installed at start-up, the
// link opens the real dialog over the options sheet.

#include "app/startup/startup_seams.h"

#include "core/settings/settings_sections.h"
#include "core/settings/settings_store.h"
#include "editor/furniture/options/general_page.h"
#include "editor/furniture/options/options_sheet.h"
#include "net/mail/email_settings.h"
#include "net/mail/email_settings_dialog.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/application.h"
#include "platform/ui/controls.h"
#include "platform/ui/window.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// Runs the general options page in a real options sheet twice, first without and then with the
// e-mail settings runner installed, and compares the link's state, the dialog's title and the
// stored settings. The sheet's ready callback drives each pass, because the sheet and the dialog
// both run modally. The runner is shared beyond one test, so the fixture clears it on teardown.
class MailSeams : public ToolkitUi
{
protected:
    void TearDown() override
    {
        SetEmailSettingsRunner(nullptr);
        ToolkitUi::TearDown();
    }
};

// Cancels the "Email Settings" window once its modal loop runs; tries again
// on the next turn until it is there.
void CancelEmailSettingsWhenShown(std::string* seenTitle, int tries)
{
    // The look is posted, not made at once, so the caller can go on to open the dialog. With tries
    // at 50 there are up to 51 looks, one per post; seenTitle must outlive them.
    platform::RunLoop::Post([seenTitle, tries] {
        for (platform::Window* w : platform::Application::Shared().ModalWindows()) {
            if (w->Title() != "Email Settings")
                continue;
            *seenTitle = w->Title();
            if (auto* cancel = dynamic_cast<platform::Button*>(LControl::Find(w->ContentView(), kCmdCancel)))
                cancel->PerformClick();
            return;
        }
        if (tries > 0)
            CancelEmailSettingsWhenShown(seenTitle, tries - 1);
    });
}

TEST_F(MailSeams, TheOptionsLinkOpensTheEmailSettingsDialog)
{
    DeleteSettingsSection(kSettingsCurrentUser, kEmailSection);
    // The order matters: the second pass installs the runner and leaves the defaults mark stored,
    // and the first expects neither.
    for (bool installed : {false, true}) {
        if (installed)
            InstallMailSeams();
        KRGeneralOptionsPage page("", 0);
        KROptionsSheet sheet;
        sheet.AddOptionsPage(&page);
        // Starts at the wrong answer, so a ready callback that never runs fails the check below.
        bool linkEnabled = !installed;
        std::string seenTitle;
        sheet.onReady = [&](KROptionsSheet& s) {
            auto* link = dynamic_cast<platform::HyperLink*>(LControl::Find(page.view.get(), kGeneralEmailLinkId));
            linkEnabled = link && link->linkEnabled;
            if (installed) {
                // Queued before the command, which returns only after the dialog has closed.
                CancelEmailSettingsWhenShown(&seenTitle, 50);
                SendCommandToWindow(kGeneralEmailLinkId, 0, &page);
            }
            // Ends the sheet's own modal run, so that RunOptions returns in both passes.
            SendCommandToWindow(kCmdCancel, 0, &s);
        };
        sheet.RunOptions(nullptr, page.pageIndex);
        EXPECT_EQ(linkEnabled, installed);
        EXPECT_EQ(seenTitle, installed ? "Email Settings" : "");
        // The dialog ran its loading (the defaults mark) and stored nothing on Cancel.
        char value[260];
        ReadSettingString(kSettingsCurrentUser, kEmailSection, kEmailDefaultsSet, "", value);
        EXPECT_STREQ(value, installed ? "1" : "");
        ReadSettingString(kSettingsCurrentUser, kEmailSection, kEmailSettingsViewed, "", value);
        EXPECT_STREQ(value, "");
    }
}

} // namespace

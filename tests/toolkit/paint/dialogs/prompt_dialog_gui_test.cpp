// Under X (xvfb-run): the prompt dialog as a real GTK window; its Help
// button shows the "?" picture as every dialog's does.

#include "tests/toolkit/controls/dark/scaled_gtk_fixture.h" // before the X headers, whose macros clash
#include "toolkit/paint/dialogs/prompt_dialog.h"

#include "platform/ui/controls.h"
#include "tests/run_loop_wait.h"
#include "tests/screen_rules.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"

namespace {

using PromptDialogGui = GtkDisplayGui;

struct ShownPrompt : PromptDialog
{
    using PromptDialog::PromptDialog;
    double helpShare = -2;
    std::string shot;
    void OnReady() override
    {
        PromptDialog::OnReady();
        // Looked at once GTK has mapped the button, then cancelled.
        xtest::PostUntil(
            [this] {
                GtkWidget* help = plat::gtk::ControlWidget(LControl::Find(view.get(), kCmdHelp));
                if (!help || !gtk_widget_get_mapped(help))
                    return false;
                screenrules::Box box;
                if (xtest::AwaitRedrawn(help) && screenrules::WidgetBox(help, &box))
                    helpShare = screenrules::PictureShare(box);
                plat::gtk::SaveScreenshot(shot.c_str());
                Cancel();
                return true;
            },
            10000, [this] { Cancel(); });
    }
    void Cancel()
    {
        if (auto* cancel = dynamic_cast<plat::Button*>(LControl::Find(view.get(), kCmdCancel)))
            plat::gtk::ClickButton(cancel);
    }
};

TEST_F(PromptDialogGui, HelpButtonShowsItsPicture)
{
    char buffer[260] = "Region 2";
    ShownPrompt d(buffer, "Preset Name", nullptr, "presets", nullptr, "Save");
    d.shot = testfonts::SnapshotPath("prompt_dialog_gui.png");
    EXPECT_FALSE(d.RunDialog(nullptr, PromptDialogRecord()));
    EXPECT_GE(d.helpShare, 0.10) << "the Help button shows no \"?\"";
}

} // namespace

// Under X (xvfb-run): the prompt dialog as a real GTK window; its Help
// button shows the "?" picture as every dialog's does.

#include "tests/toolkit/controls/dark/scaled_gtk_fixture.h" // before the X headers, whose macros clash
#include "toolkit/paint/dialogs/prompt_dialog.h"

#include "platform/ui/controls.h"
#include "tests/run_loop_wait.h"
#include "tests/screen_rules.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"

#include <string>
#include <vector>

namespace {

using PromptDialogGui = GtkDisplayGui;

struct ShownPrompt : PromptDialog
{
    using PromptDialog::PromptDialog;
    double helpShare = -2;
    std::string shot;
    int windowWidth = 0, labelWidth = 0, inputWidth = 0;
    std::vector<std::string> faults;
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
                screenrules::Box window, label, input;
                if (screenrules::WidgetBox(plat::gtk::WindowWidget(nsWindow.get()), &window)) {
                    windowWidth = window.width;
                    faults = screenrules::LayoutFaults(screenrules::NativeControls(view.get()), window);
                }
                if (screenrules::WidgetBox(plat::gtk::ControlWidget(LControl::Find(view.get(), kPromptLabelId)),
                                           &label))
                    labelWidth = label.width;
                if (screenrules::WidgetBox(plat::gtk::ControlWidget(LControl::Find(view.get(), kPromptInputId)),
                                           &input))
                    inputWidth = input.width;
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
    // The label and the field run across the dialog inside its margins.
    ASSERT_GT(d.windowWidth, 0);
    EXPECT_GE(d.labelWidth, d.windowWidth * 8 / 10);
    EXPECT_GE(d.inputWidth, d.windowWidth * 8 / 10);
    for (const std::string& fault : d.faults)
        ADD_FAILURE() << fault;
}

} // namespace

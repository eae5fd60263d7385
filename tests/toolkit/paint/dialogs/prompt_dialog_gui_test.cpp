// Under X (xvfb-run): the prompt dialog as a real GTK window; its Help
// button shows the "?" picture as every dialog's does, and the window is as
// wide as its label's text at the theme's font and at 1.5 times it.

#include "tests/toolkit/controls/dark/scaled_gtk_fixture.h" // before the X headers, whose macros clash
#include "toolkit/paint/dialogs/prompt_dialog.h"

#include "platform/ui/controls.h"
#include "tests/run_loop_wait.h"
#include "tests/screen_rules.h"
#include "tests/theme_font_scale.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using PromptDialogGui = GtkDisplayGui;

// RunDialog does not return until the prompt closes, so the check is posted from OnReady and
// leaves its result in fields that the test reads afterwards.
struct ShownPrompt : PromptDialog
{
    using PromptDialog::PromptDialog;
    // Starts below any real share, so a picture that was never measured fails the test's 0.10
    // limit.
    double helpShare = -2;
    std::string shot;
    void OnReady() override
    {
        PromptDialog::OnReady();
        // Looked at once GTK has mapped the button, then cancelled.
        xtest::PostUntil(
            [this] {
                // Looked up anew on every attempt; returning false asks for another one while the
                // button is missing or not yet mapped.
                GtkWidget* help = platform::gtk::ControlWidget(LControl::Find(view.get(), kCmdHelp));
                if (!help || !gtk_widget_get_mapped(help))
                    return false;
                screenrules::Box box;
                // A failed redraw or box lookup is not retried: helpShare keeps its -2, and the
                // prompt is still photographed and cancelled.
                if (xtest::AwaitRedrawn(help) && screenrules::WidgetBox(help, &box))
                    helpShare = screenrules::PictureShare(box);
                platform::gtk::SaveScreenshot(shot.c_str());
                Cancel();
                return true;
            },
            10000, [this] { Cancel(); });
    }
    void Cancel()
    {
        // Ends the prompt through its own Cancel button. If the control is missing or is no
        // button, the cast gives null and nothing is clicked.
        if (auto* cancel = dynamic_cast<platform::Button*>(LControl::Find(view.get(), kCmdCancel)))
            platform::gtk::ClickButton(cancel);
    }
};

TEST_F(PromptDialogGui, HelpButtonShowsItsPicture)
{
    char buffer[260] = "Region 2";
    ShownPrompt d(buffer, "Preset Name", nullptr, "presets", nullptr, "Save");
    d.shot = testfonts::SnapshotPath("prompt_dialog_gui.png");
    // False is the result of a cancelled prompt, which is how both the check and its time limit
    // end it.
    EXPECT_FALSE(d.RunDialog(nullptr, PromptDialogRecord()));
    EXPECT_GE(d.helpShare, 0.10) << "the Help button shows no \"?\"";
}

// Looks at the laid-out prompt once GTK has mapped it, then cancels.
struct MeasuredPrompt : PromptDialog
{
    using PromptDialog::PromptDialog;
    std::string shot;
    std::vector<std::string> faults;
    // Both widths start at zero and would pass the final comparison unmeasured, so the test
    // asserts `looked` first.
    int labelWidth = 0, labelText = 0;
    bool looked = false;
    void OnReady() override
    {
        PromptDialog::OnReady();
        xtest::PostUntil(
            [this] {
                GtkWidget* label = platform::gtk::ControlWidget(LControl::Find(view.get(), kPromptLabelId));
                GtkWidget* window = platform::gtk::WindowWidget(nsWindow.get());
                // Waits for the whole window to be redrawn, not just the label, because every
                // control's place in the frame is examined. Unlike in ShownPrompt, a failed wait
                // leads to another attempt.
                if (!label || !window || !gtk_widget_get_mapped(label) || !xtest::AwaitRedrawn(window))
                    return false;
                screenrules::Box frame, box;
                if (!screenrules::WidgetBox(window, &frame) || !screenrules::WidgetBox(label, &box))
                    return false;
                // Faults are kept as text and reported after the prompt has closed, where the
                // trace names the label and font.
                faults = screenrules::LayoutFaults(screenrules::NativeControls(view.get()), frame);
                labelWidth = box.width;
                // The width the label's text takes on one line.
                PangoLayout* layout = gtk_widget_create_pango_layout(label, gtk_label_get_text(GTK_LABEL(label)));
                pango_layout_get_pixel_size(layout, &labelText, nullptr);
                // The layout was created for this measurement and belongs to the caller, so it is
                // released here.
                g_object_unref(layout);
                platform::gtk::SaveScreenshot(shot.c_str());
                // Set only after all measurements are in, so a prompt closed by the time limit
                // leaves it false.
                looked = true;
                Cancel();
                return true;
            },
            10000, [this] { Cancel(); });
    }
    void Cancel()
    {
        if (auto* cancel = dynamic_cast<platform::Button*>(LControl::Find(view.get(), kCmdCancel)))
            platform::gtk::ClickButton(cancel);
    }
};

TEST_F(PromptDialogGui, WindowIsAsWideAsItsLabelAtTwoFontSizes)
{
    // Read once before any scaling, so 1.5 applies to the theme's own size and not to one already
    // scaled.
    const double size = testfonts::ThemeFontSize();
    ASSERT_GT(size, 0);
    const char* labels[] = {"Update BPM for the metadata on the file:",
                            "Enter the name under which the chosen effect settings are kept as a user preset:"};
    for (double scale : {1.0, 1.5})
        for (const char* label : labels) {
            // The font is set before the prompt is built, so the prompt is laid out with it.
            const std::string scaled = testfonts::SetScaledThemeFont(size, scale);
            SCOPED_TRACE(std::string(label) + " at " + scaled);
            char buffer[260] = "120";
            MeasuredPrompt d(buffer, "Update BPM", label, "bpm", nullptr, "OK");
            // The label's length and the scale keep the four pictures apart: the first label has
            // 40 characters, giving prompt_dialog_40_1x_gui.png and prompt_dialog_40_1.5x_gui.png.
            d.shot = testfonts::SnapshotPath("prompt_dialog_" + std::to_string(std::strlen(label)) + "_" +
                                             (scale == 1 ? "1x" : "1.5x") + "_gui.png");
            EXPECT_FALSE(d.RunDialog(nullptr, PromptDialogRecord()));
            ASSERT_TRUE(d.looked) << "the prompt never showed";
            for (const std::string& fault : d.faults)
                ADD_FAILURE() << fault;
            EXPECT_GE(d.labelWidth, d.labelText) << "the label's text is cut";
        }
    // The default settings object is shared by the whole process, so the font override is dropped
    // for the tests that follow.
    gtk_settings_reset_property(gtk_settings_get_default(), "gtk-font-name");
}

} // namespace

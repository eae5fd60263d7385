// Under X: the e-mail settings dialog in a real window. A person picks the
// SMTP method and types a user name with real input (XTest); OK without a
// reply address shows the bubble tip at the reply field, which is
// photographed into the build folder; Cancel stores nothing.

#include "net/mail/email_settings.h"
#include "net/mail/email_settings_dialog.h"

#include "core/settings/settings_sections.h"
#include "core/settings/settings_store.h"
#include "platform/ui/gtk/gtk_backend.h"
#include "platform/ui/text_field.h"
#include "tests/pinned_fonts.h"
#include "tests/toolkit/controls/dark/scaled_gtk_fixture.h"
#include "tests/xtest_input.h"
#include "toolkit/controls/tooltip.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"

#include <functional>
#include <string>

namespace {

// Runs a test's function from OnReady, while RunDialog is still in its modal loop, and gives it
// lookups by control id.
struct ShownEmailDialog : EmailSettingsDialog
{
    std::function<void(ShownEmailDialog&)> onReady;
    void OnReady() override
    {
        if (onReady)
            onReady(*this);
    }
    platform::View* Control(int32_t id) { return LControl::Find(view.get(), id); }
    GtkWidget* Widget(int32_t id) { return platform::gtk::ControlWidget(Control(id)); }
    bool On(int32_t id) { return LButton::GetState(view.get(), id) == 1; }
    // The id must belong to a text field: the cast result is used without a check.
    std::string Text(int32_t id) { return dynamic_cast<platform::TextField*>(Control(id))->StringValue(); }
};

class EmailSettingsGui : public GtkDisplayGui
{
};

TEST_F(EmailSettingsGui, PersonChoosesSmtpAndOkPointsAtTheMissingReplyAddress)
{
    // Starts from an empty section, so the "<missing>" checks at the end cannot be upset by values
    // left from earlier runs.
    DeleteSettingsSection(kSettingsCurrentUser, kEmailSection);
    bool smtpChosen = false, hostEnabled = false, typed = false, tipShown = false, shot = false;
    std::string tip;
    const std::string path = testfonts::SnapshotPath("email_settings_gui.png");
    ShownEmailDialog d;
    // An ASSERT in here leaves only this function, not the test. The outcomes therefore go into
    // outer variables that start as false and are checked after RunDialog.
    d.onReady = [&](ShownEmailDialog& s) {
        // Real clicks need a widget that is on the screen, so wait until it is mapped.
        ASSERT_TRUE(xtest::Await(
            [&] {
                GtkWidget* radio = s.Widget(kEmailSmtpId);
                return radio && gtk_widget_get_mapped(radio);
            },
            5000));
        smtpChosen = xtest::ClickWidget(
            input, s.Widget(kEmailSmtpId), 0.03, [&] { return s.On(kEmailSmtpId); }, "choosing SMTP");
        // The host box is off until SMTP is chosen, so this shows that the click reached the
        // dialog's own handling.
        hostEnabled = xtest::Await([&] { return s.Control(kEmailHostId)->IsEnabled(); }, 3000);
        GtkWidget* user = s.Widget(kEmailUserId);
        ASSERT_TRUE(xtest::ClickWidget(
            input, user, 0.5, [&] { return xtest::FocusWithin(user); }, "clicking into the user name"));
        input.Type("ann");
        typed = xtest::Await([&] { return s.Text(kEmailUserId) == "ann"; }, 3000);
        tipShown = xtest::ClickWidget(
            input, s.Widget(kCmdOK), 0.5,
            [&] {
                // Host, password and reply address are all empty at this point; the tip must name
                // the reply field, which is checked first.
                return GetTipWindow(&s.bubbleTip) && s.bubbleTip.control.get() == s.Control(kEmailReplyId);
            },
            "OK without a reply address");
        if (LCocoaTooltipImpl* t = GetTipWindow(&s.bubbleTip)) {
            tip = t->text();
            EXPECT_TRUE(xtest::AwaitWindowSettled(input, t)) << "the tip never settled";
        }
        // The picture is taken only after a redraw, so that it shows the current state.
        EXPECT_TRUE(xtest::AwaitRedrawn(platform::gtk::WindowWidget(s.nsWindow.get())));
        shot = platform::gtk::SaveScreenshot(path.c_str());
        // Cancel comes last because it ends the modal loop; closing tells that the click was
        // taken.
        EXPECT_TRUE(xtest::ClickWidget(
            input, s.Widget(kCmdCancel), 0.5, [&] { return s.closing; }, "Cancel"));
    };
    EXPECT_FALSE(d.RunDialog(nullptr, EmailSettingsDialogRecord()));
    EXPECT_TRUE(smtpChosen);
    EXPECT_TRUE(hostEnabled);
    EXPECT_TRUE(typed);
    EXPECT_TRUE(tipShown);
    EXPECT_EQ(tip, kEmailNoReplyMessage);
    EXPECT_TRUE(shot) << path;
    char value[260];
    // "<missing>" is the fallback for an absent value, so reading it back proves that the typed
    // "ann" was not stored.
    ReadSettingString(kSettingsCurrentUser, kEmailSection, kEmailSmtpUserName, "<missing>", value);
    EXPECT_STREQ(value, "<missing>");
    ReadSettingString(kSettingsCurrentUser, kEmailSection, kEmailSettingsViewed, "<missing>", value);
    EXPECT_STREQ(value, "<missing>");
}

} // namespace

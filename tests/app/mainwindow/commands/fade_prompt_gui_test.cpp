// Under X (xvfb-run): the fade-length prompt as a real GTK window. A letter
// typed through the X test extension does not get in, an emptied field and
// Return keep it open with its bubble tip; digits and a click on "Select"
// send the owner its selection message before the prompt returns. Photographs go to the build folder.

#include <gtest/gtest.h> // before the X headers, whose macros clash with it

#include "tests/field_text.h"

#include "app/mainwindow/commands/fade_prompt.h"
#include "platform/ui/gtk/gtk_backend.h"
#include "tests/editor/files/raw_dialog_test_helper.h"
#include "tests/pinned_fonts.h"
#include "tests/toolkit/window/gtk_dialog_gui_helper.h"
#include "tests/xtest_input.h"
#include "toolkit/controls/number_input.h"
#include "toolkit/controls/text_input.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"

#include <X11/keysym.h>

#include <string>
#include <vector>

namespace {

class Owner : public LWindowEventHandler
{
public:
    void OnMessage(int32_t id, int64_t p1, int64_t p2) override { messages.push_back({id, p1, p2}); }
    std::vector<std::vector<int64_t>> messages;
};

class FadePromptGui : public GtkDialogGui
{
protected:
    // Replaces the length field's text by typing, and waits for the field
    // to hold what it takes of it (`held`).
    void TypeLength(LWindow& d, const char* text, const std::string& held)
    {
        GtkWidget* field = platform::gtk::ControlWidget(LControl::Find(d.view.get(), kFadeLengthFieldId));
        ASSERT_TRUE(ClickControl(
            d, kFadeLengthFieldId, [&] { return xtest::FocusWithin(field); }, "clicking into the length",
            0.3));
        input.Tap(XK_a, true);
        input.Type(text);
        platform::View* model = LControl::Find(d.view.get(), kFadeLengthFieldId);
        EXPECT_TRUE(xtest::Await([&] { return xtest::FieldText(model) == held; }))
            << "typed " << text << ", the field holds " << xtest::FieldText(model);
    }

};

TEST_F(FadePromptGui, LettersKeepThePromptOpenAndDigitsSelect)
{
    LWindow owner;
    ASSERT_TRUE(LWindow::CreateTopLevelWindow(&owner, 300, 200, platform::kStyleTitled, false, nullptr));
    Owner handler;
    RegisterWindowEventHandler(&owner, &handler);
    const std::string shot = testfonts::SnapshotPath("fade_length_prompt_gui.png");
    const std::string bubbleShot = testfonts::SnapshotPath("fade_length_prompt_bubble_gui.png");
    std::string bubble;
    size_t messagesWhileOpen = 99;
    int typedValue = -1;
    std::string typedText;
    bool stillShown = false;
    char text[260];

    rawdialogs::Respond<FadeLengthPromptDialog>([&](FadeLengthPromptDialog& d) {
        GtkWidget* mirror = nullptr;
        ASSERT_TRUE(xtest::Await([&] {
            platform::gtk::Sync();
            mirror = platform::gtk::WindowWidget(d.nsWindow.get());
            return mirror != nullptr && gtk_widget_get_mapped(mirror);
        }));
        gdk_window_focus(gtk_widget_get_window(mirror), GDK_CURRENT_TIME);
        EXPECT_TRUE(xtest::AwaitFocused(gtk_widget_get_window(mirror))) << "the window never had the focus";
        platform::gtk::Sync();
        EXPECT_TRUE(platform::gtk::SaveScreenshot(shot.c_str()));

        // The field takes digits only as typed; emptied, it is no number.
        TypeLength(d, "25x", "25");
        typedText = LTextField::GetText(&d, kFadeLengthFieldId, text, sizeof text);
        input.Tap(XK_BackSpace, false);
        input.Tap(XK_BackSpace, false);
        platform::View* field = LControl::Find(d.view.get(), kFadeLengthFieldId);
        EXPECT_TRUE(xtest::Await([&] { return xtest::FieldText(field).empty(); })) << "the field emptied";
        input.Tap(XK_Return, false); // the default button
        EXPECT_TRUE(xtest::Await([&] { return !d.lastMessage.empty(); })) << "Return on no number answered";
        bubble = d.lastMessage;
        stillShown = d.IsShown();
        messagesWhileOpen = handler.messages.size();
        platform::gtk::Sync();
        EXPECT_TRUE(xtest::AwaitRedrawn(mirror));
        EXPECT_TRUE(platform::gtk::SaveScreenshot(bubbleShot.c_str()));

        TypeLength(d, "2500", "2500");
        typedValue = LInputUpDown::GetValue(d.view.get(), kFadeLengthStepperId);
        ASSERT_TRUE(ClickControl(
            d, kCmdOK, [&] { return d.closing; }, "OK"));
    });
    EXPECT_TRUE(RunFadeLengthPrompt(owner.view.get(), kFadeLengthOut, "Fade Out"));
    EXPECT_EQ(typedText, "25");
    EXPECT_EQ(bubble, kFadeLengthNotNumeric);
    EXPECT_EQ(messagesWhileOpen, 0u);
    EXPECT_TRUE(stillShown);
    EXPECT_EQ(typedValue, 2500);
    ASSERT_EQ(handler.messages.size(), 1u);
    EXPECT_EQ(handler.messages[0], (std::vector<int64_t>{602, 2500, 0}));
    UnregisterWindowEventHandler(&owner);
    owner.DestroyWindow();
}

} // namespace

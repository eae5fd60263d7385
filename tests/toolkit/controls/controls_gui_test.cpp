// Under X (xvfb-run): a window with every native control kind shows as GTK
// widgets, is photographed into the build folder, and takes typed text,
// clicks and picks through GTK; the window object receives the commands in
// the order the controls promise.

#include "platform/ui/gtk/gtk_backend.h"
#include "platform/ui/list_controls.h"
#include "tests/pinned_fonts.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "tests/xtest_input.h"
#include "toolkit/controls/button.h"
#include "toolkit/controls/combo_box.h"
#include "toolkit/controls/command_keys.h"
#include "toolkit/controls/number_input.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/controls/text_input.h"
#include "toolkit/controls/tooltip.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"

#include <X11/keysym.h>

#include <filesystem>

namespace {

using Log = std::vector<std::string>;

// Builds an expected entry in the text form TakeCommands looks for, so Cmd(30) gives "command 30"
// and whole logs compare as strings.
std::string Cmd(int id)
{
    return "command " + std::to_string(id);
}

// Picks out the command entries in the order they came and drops all others. The log is emptied
// too, so each call covers just what was logged since the previous call or clear.
Log TakeCommands(std::vector<std::string>& log)
{
    Log out;
    for (auto& l : log)
        if (l.rfind("command ", 0) == 0)
            out.push_back(l);
    log.clear();
    return out;
}

// The up-down at kGain (30) also uses the next id: its inner text field reports as 31, so no other
// control may take that number.
enum : int32_t
{
    kApply = 10,
    kNormalize = 11,
    kMono = 12,
    kStereo = 13,
    kName = 20,
    kPassword = 21,
    kGain = 30,
    kFormat = 40,
    kRate = 110, // the combo whose selection command the toolkit sets by id
    kRateChanged = 51,
    kLabel = 60,
};

class ControlsGui : public ToolkitUi
{
protected:
    void SetUp() override
    {
        testfonts::PinDejaVu();
        ToolkitUi::SetUp();
        platform::headless::SetScreens({1024, 768}, 1.0);
        // A skip here still runs TearDown, which is why TearDown asks whether the window is alive
        // and the backend is running before it touches either.
        if (!platform::gtk::Start())
            GTEST_SKIP() << "no X display";
    }
    void TearDown() override
    {
        // The window goes while the backend still runs; the Sync after it comes before Stop.
        if (win.IsAlive())
            win.DestroyWindow();
        if (platform::gtk::IsRunning()) {
            platform::gtk::Sync();
            platform::gtk::Stop();
        }
        // Steps until nothing is pending, so work posted during a step is run as well, before the
        // toolkit itself is torn down.
        while (platform::RunLoop::PendingPosts() > 0)
            platform::RunLoop::Step(false);
        ToolkitUi::TearDown();
    }
    platform::View* Control(int id) { return LControl::Find(win.view.get(), id); }
    // Called by the test bodies, not by SetUp. It ends with a Sync so that the GTK side has caught
    // up before a test sends input.
    void Build()
    {
        win.darkTheme = false;
        win.charWidthPixels = 8;
        win.charHeightPixels = 17;
        win.Open({120, 160, 560, 400});
        win.nsWindow->SetTitle("Controls");
        LTextStaticStyle left{};
        LTextStatic::CreateStyled(&win, kLabel, "Name", left);
        LWindow::MoveControl(&win, kLabel, 16, 20, 110, 20);
        LTextInput::CreateAt(&win, kName, 0, 130, 16, 220, 24);
        LTextInput::SetPrompt(&win, kName, "Recording name");
        LTextInput::CreateAt(&win, kPassword, kTextInputPassword, 360, 16, 180, 24);
        LTextField::SetText(&win, kPassword, "secret");
        LInputUpDown::CreateAt(&win, kGain, 0, 130, 56, 120, 24);
        LInputUpDown::SetRange(win.view.get(), kGain, 0, 100);
        LInputUpDown::SetValue(win.view.get(), kGain, 50);
        LPullDownList::CreateAt(&win, kFormat, 130, 96, 200);
        for (const char* f : {"WAV (PCM)", "AIFF", "FLAC"})
            LPullDownList::AddItem(win.view.get(), kFormat, f);
        // The separator comes after the three formats, so their rows stay 0 to 2 and FLAC is row
        // 2.
        LPullDownList::AddSeparator(win.view.get(), kFormat);
        LPullDownList::AddItem(win.view.get(), kFormat, "Raw");
        LPullDownList::SetSelectedIndex(win.view.get(), kFormat, 0);
        LComboBox::CreateAt(&win, kRate, 130, 136, 160);
        // AddItems gets no count; the null marks the end of the list.
        const char* rates[] = {"44100", "48000", "96000", nullptr};
        LComboBox::AddItems(win.view.get(), kRate, rates);
        LComboBox::SetNumeric(win.view.get(), kRate);
        // No combo id is passed, so the combo this reaches depends on the value of kRate.
        // Renumbering kRate would cut the link between a pick and kRateChanged.
        LComboBox::SetSelectionChangeCommand(win.view.get(), kRateChanged);
        // Typed changes report kRate itself while picks report kRateChanged, which lets the test
        // tell the two apart.
        LTextInput::SetCommand(&win, kRate, &kCommandKeyTextChange, kRate);
        LButton::CreateCheckBox(&win, kNormalize, "Normalize", 130, 180, 160, 22);
        // Must come before both radio buttons so that they share a group and a click on one turns
        // the other off.
        LButton::StartRadioGroup(&win);
        LButton::CreateRadioButton(&win, kMono, "Mono", 130, 210, 100, 22);
        LButton::CreateRadioButton(&win, kStereo, "Stereo", 240, 210, 100, 22);
        // Stereo starts on, so the later click on Mono has something to turn off.
        LButton::SetState(win.view.get(), kStereo, 1);
        LButton::CreatePushButtonAt(&win, kApply, "Apply", 360, 56, 100, 24);
        LButton::CreatePushButton(&win, kCmdOK, "OK");
        LButton::CreatePushButton(&win, kCmdCancel, "Cancel");
        LSeparator::Create(&win, kControlIdSeparator);
        // OK, Cancel and the separator were created without positions, so this runs after them,
        // with the same 560 by 400 size the window was opened with.
        LWindow::LayoutDialogButtons(&win, 560, 400);
        platform::gtk::Sync();
    }
    RecordingWindow win;
};

TEST_F(ControlsGui, EveryControlShowsAsAGtkWidgetAndReportsThroughIt)
{
    Build();
    std::string shot = testfonts::SnapshotPath("controls_gui.png");
    ASSERT_TRUE(platform::gtk::SaveScreenshot(shot.c_str()));
    EXPECT_GT(std::filesystem::file_size(shot), 5000u);
    // Drops whatever building the window logged, so that the first check counts typing alone.
    win.log.clear();

    // Typing through the GTK entry: one command per change.
    ASSERT_TRUE(platform::gtk::TypeText(Control(kName), "Take 2"));
    platform::gtk::Sync();
    // The parentheses matter: they make six copies of one entry, one for each character of "Take
    // 2", the space included.
    EXPECT_EQ(TakeCommands(win.log), Log(6, Cmd(kName)));
    char buf[260];
    EXPECT_STREQ(LTextField::GetText(&win, kName, buf, sizeof buf), "Take 2");

    // Undo through GTK (entries have none of their own).
    ASSERT_TRUE(platform::gtk::PressKey(Control(kName), XK_z, true));
    platform::gtk::Sync();
    // A single undo takes back all six characters, and the next key press, with one more flag set,
    // brings them all back.
    EXPECT_STREQ(LTextField::GetText(&win, kName, buf, sizeof buf), "");
    ASSERT_TRUE(platform::gtk::PressKey(Control(kName), XK_z, true, true));
    EXPECT_STREQ(LTextField::GetText(&win, kName, buf, sizeof buf), "Take 2");
    win.log.clear();

    // A click ends the edit first: the field's end-of-edit, then the button.
    ASSERT_TRUE(platform::gtk::ClickButton(static_cast<platform::Button*>(Control(kApply))));
    platform::gtk::Sync();
    EXPECT_EQ(TakeCommands(win.log), (Log{Cmd(kName), Cmd(kApply)}));

    ASSERT_TRUE(platform::gtk::ClickButton(static_cast<platform::Button*>(Control(kNormalize))));
    ASSERT_TRUE(platform::gtk::ClickButton(static_cast<platform::Button*>(Control(kMono))));
    platform::gtk::Sync();
    // No end-of-edit comes this time, as the click on Apply already ended it. Stereo going off
    // sends no command of its own.
    EXPECT_EQ(TakeCommands(win.log), (Log{Cmd(kNormalize), Cmd(kMono)}));
    EXPECT_EQ(LButton::GetState(win.view.get(), kNormalize), 1);
    EXPECT_EQ(LButton::GetState(win.view.get(), kMono), 1);
    EXPECT_EQ(LButton::GetState(win.view.get(), kStereo), 0);

    // The stepper: N + 1, then N.
    auto* gain = dynamic_cast<LCocoaInputUpDownImpl*>(Control(kGain));
    ASSERT_NE(gain, nullptr);
    ASSERT_TRUE(platform::gtk::ClickStepper(gain->stepper.get(), true));
    platform::gtk::Sync();
    EXPECT_EQ(TakeCommands(win.log), (Log{Cmd(kGain + 1), Cmd(kGain)}));
    EXPECT_EQ(LInputUpDown::GetValue(win.view.get(), kGain), 51);
    // Arrow keys step; Return is left to the window.
    ASSERT_TRUE(platform::gtk::PressKey(gain->textField.get(), XK_Up));
    // A key step reports just the field's 31, without the control's own 30 that followed the
    // stepper click. The value goes from 51 to 52 and the edit stays open until the pick below.
    EXPECT_EQ(TakeCommands(win.log), (Log{Cmd(kGain + 1)}));
    EXPECT_EQ(gain->textField->StringValue(), "52");

    // Picks in the drop-down lists.
    ASSERT_TRUE(platform::gtk::PickRow(Control(kFormat), 2));
    platform::gtk::Sync();
    EXPECT_EQ(TakeCommands(win.log), (Log{Cmd(kGain + 1), Cmd(kGain + 1), Cmd(kFormat)}))
        << "the gain field's edit ended first: its end-of-edit, then the committed value";
    EXPECT_STREQ(LPullDownList::GetSelectedText(&win, kFormat, buf), "FLAC");
    ASSERT_TRUE(platform::gtk::PickRow(Control(kRate), 1));
    platform::gtk::Sync();
    EXPECT_EQ(TakeCommands(win.log), (Log{Cmd(kRateChanged)}));
    EXPECT_STREQ(LComboBox::GetText(win.view.get(), kRate, buf), "48000");

    // The numeric combo refuses letters with a bubble tip, typed through GTK.
    platform::View* rate = Control(kRate);
    win.nsWindow->MakeFirstResponder(rate);
    // With "48000" selected, the first typed character replaces it; otherwise the text could not
    // end up as "22".
    static_cast<platform::TextField*>(rate)->SelectAll();
    ASSERT_TRUE(platform::gtk::TypeText(rate, "22x"));
    platform::gtk::Sync();
    EXPECT_STREQ(LComboBox::GetText(win.view.get(), kRate, buf), "22");
    // Three keys but two commands: the refused "x" changes no text and so reports nothing.
    EXPECT_EQ(TakeCommands(win.log), (Log{Cmd(kRate), Cmd(kRate)}));
    LCocoaTooltipImpl* tip = GetTipWindow(&win.bubbleTip);
    ASSERT_NE(tip, nullptr);
    EXPECT_TRUE(tip->isShown());
    platform::gtk::Sync();
    std::string tipShot = testfonts::SnapshotPath("controls_gui_tip.png");
    ASSERT_TRUE(platform::gtk::SaveScreenshot(tipShot.c_str()));

    // Tab moves on along the key-view loop.
    win.nsWindow->MakeFirstResponder(Control(kName));
    platform::gtk::Sync();
    // The name and password fields were created one after the other, and Tab is expected to follow
    // that order.
    ASSERT_TRUE(platform::gtk::PressKey(Control(kName), XK_Tab));
    EXPECT_EQ(win.nsWindow->FirstResponder(), Control(kPassword));
}

// A person clicks a drop-down list's button with the real pointer: disabled,
// nothing opens and no command comes; enabled again, the same click opens it.
TEST_F(ControlsGui, ADisabledDropDownListOpensNothingOnAClick)
{
    xtest::Input input;
    ASSERT_TRUE(input.Usable()) << "libXtst is missing";
    Build();
    struct Case
    {
        const char* name;
        int id;
        bool atArrow; // the combo opens from its arrow; its entry takes text
    } cases[] = {{"pull-down list", kFormat, false}, {"combo box", kRate, true}};
    for (const Case& c : cases) {
        GtkWidget* widget = platform::gtk::ControlWidget(Control(c.id));
        ASSERT_NE(widget, nullptr) << c.name;
        auto popupShown = [&] {
            // GObject writes a gboolean through this pointer, which is wider than a C++ bool, so
            // the variable must have that type.
            gboolean shown = FALSE;
            g_object_get(widget, "popup-shown", &shown, nullptr);
            return shown != FALSE;
        };
        // Reads the widget's place and size anew for each click. The lambda returns nothing
        // because ASSERT_TRUE can only be used in a void function, and a failure there leaves the
        // lambda, not the test.
        auto click = [&] {
            int x = 0, y = 0;
            ASSERT_TRUE(xtest::WidgetOrigin(widget, &x, &y)) << c.name;
            const int w = gtk_widget_get_allocated_width(widget), h = gtk_widget_get_allocated_height(widget);
            // A combo 160 wide is clicked at 152, on its arrow, while a pull-down list 200 wide is
            // clicked at 100, its middle. Both are hit at half height.
            input.Click(x + (c.atArrow ? w - 8 : w / 2), y + h / 2);
        };
        LControl::Enable(&win, c.id, false);
        platform::gtk::Sync();
        // The toolkit's view and the GTK widget each hold an enabled state, so both are checked.
        EXPECT_FALSE(Control(c.id)->IsEnabled()) << c.name;
        EXPECT_FALSE(gtk_widget_get_sensitive(widget)) << c.name;
        win.log.clear();
        click();
        xtest::RunFor(400); // fixed wait: the disabled list must not open
        EXPECT_FALSE(popupShown()) << c.name << ": a disabled list opened";
        EXPECT_EQ(TakeCommands(win.log), Log()) << c.name;

        LControl::Enable(&win, c.id, true);
        platform::gtk::Sync();
        EXPECT_TRUE(gtk_widget_get_sensitive(widget)) << c.name;
        // This is the control for the check above: a click that missed the widget would also open
        // nothing, so the same click must now open the list.
        click();
        EXPECT_TRUE(xtest::Await(popupShown, 3000)) << c.name << ": the click did not reach the list";
        // The popup is closed before the next case, since an open one holds the pointer and would
        // take the next click.
        gtk_combo_box_popdown(GTK_COMBO_BOX(widget));
        xtest::Await([&] { return !popupShown(); }, 3000);
    }
}

} // namespace

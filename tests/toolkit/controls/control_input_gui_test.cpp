// Under X (xvfb-run): the toolkit's controls under a person's real input.
// The X test extension presses buttons and keys on the GTK mirror; the
// window object receives the commands the controls promise, when they
// promise them, and text fields edit as a person expects.

#include <gtest/gtest.h> // before the X headers, whose macros clash with it

#include "platform/ui/gtk/gtk_backend.h"
#include "tests/pinned_fonts.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "tests/xtest_input.h"
#include "toolkit/controls/button.h"
#include "toolkit/controls/command_keys.h"
#include "toolkit/controls/text_input.h"
#include "toolkit/controls/tooltip.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/keys.h"

#include <X11/keysym.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using Log = std::vector<std::string>;

// Commands with their extra detail.
struct DetailWindow : RecordingWindow
{
    void OnCommand(int command, int extra) override
    {
        details.push_back(std::to_string(command) + (extra ? "/" + std::to_string(extra) : ""));
        RecordingWindow::OnCommand(command, extra);
    }
    Log details;
};

enum : int32_t
{
    kApply = 10,
    kApplyDown = 101,
    kApplyUp = 102,
    kApplyRightDown = 103,
    kApplyRightUp = 104,
    kLabel = 20,
    kName = 30,
    kNameClick = 31,
    kOther = 40,
    kLocked = 50,
    kLockedPasteRefused = 51,
};

class ControlInputGui : public ToolkitUi
{
protected:
    void SetUp() override
    {
        ToolkitUi::SetUp();
        platform::headless::SetScreens({1280, 1024}, 1.0);
        if (!platform::gtk::Start())
            GTEST_SKIP() << "no X display";
        ASSERT_TRUE(input.Usable()) << "libXtst is missing";
        win.charWidthPixels = 8;
        win.charHeightPixels = 17;
        win.Open({120, 300, 560, 300});
        win.nsWindow->SetTitle("Input");
        LButton::CreatePushButtonAt(&win, kApply, "Apply", 20, 20, 120, 28);
        LTextStatic::CreateStyled(&win, kLabel, "A label", LTextStaticStyle{});
        LWindow::MoveControl(&win, kLabel, 200, 24, 120, 20);
        LTextInput::CreateAt(&win, kName, 0, 20, 80, 300, 26);
        LTextField::SetText(&win, kName, "Hello World");
        LTextInput::SetCommand(&win, kName, &kCommandKeyClick, kNameClick);
        LTextInput::CreateAt(&win, kOther, 0, 20, 130, 300, 26);
        LTextInput::CreateAt(&win, kLocked, 0, 20, 180, 300, 26);
        LTextField::SetText(&win, kLocked, "kept");
        LTextInput::SetPasteBlockedCommand(&win, kLocked, kLockedPasteRefused);
        platform::gtk::Sync();
        GtkWidget* mirror = platform::gtk::WindowWidget(win.nsWindow.get());
        ASSERT_NE(mirror, nullptr);
        ASSERT_TRUE(xtest::Await([&] { return gtk_widget_get_mapped(mirror); }));
        gdk_window_focus(gtk_widget_get_window(mirror), GDK_CURRENT_TIME);
        EXPECT_TRUE(xtest::AwaitFocused(gtk_widget_get_window(mirror))) << "the window never had the focus";
        win.details.clear();
        win.log.clear();
    }
    void TearDown() override
    {
        if (win.IsAlive())
            win.DestroyWindow();
        if (platform::gtk::IsRunning()) {
            platform::gtk::Sync();
            platform::gtk::Stop();
        }
        ToolkitUi::TearDown();
    }
    GtkWidget* Widget(int id) { return platform::gtk::ControlWidget(LControl::Find(win.view.get(), id)); }
    std::string Text(int id)
    {
        std::string s;
        LTextField::GetTextLong(&win, id, &s);
        return s;
    }
    // The display point at the middle of a control, or of a gap between
    // two characters of a field's text.
    bool Middle(int id, int* x, int* y)
    {
        GtkWidget* w = Widget(id);
        if (!w || !xtest::WidgetOrigin(w, x, y))
            return false;
        *x += gtk_widget_get_allocated_width(w) / 2;
        *y += gtk_widget_get_allocated_height(w) / 2;
        return true;
    }
    bool AtCharacter(int id, int index, int* x, int* y)
    {
        GtkWidget* w = Widget(id);
        if (!w || !xtest::WidgetOrigin(w, x, y))
            return false;
        PangoLayout* layout = gtk_entry_get_layout(GTK_ENTRY(w));
        const char* text = pango_layout_get_text(layout);
        PangoRectangle r;
        pango_layout_index_to_pos(layout, int(g_utf8_offset_to_pointer(text, index) - text), &r);
        int ox = 0, oy = 0;
        gtk_entry_get_layout_offsets(GTK_ENTRY(w), &ox, &oy);
        *x += ox + PANGO_PIXELS(r.x);
        *y += gtk_widget_get_allocated_height(w) / 2;
        return true;
    }
    void ClickAtCharacter(int id, int index)
    {
        int x = 0, y = 0;
        ASSERT_TRUE(AtCharacter(id, index, &x, &y));
        input.Click(x, y);
        // The caret where the click landed, and the mirror's update after it
        // done (it must not undo the click).
        GtkWidget* w = Widget(id);
        EXPECT_TRUE(xtest::AwaitPolling([&] {
            return gtk_widget_has_focus(w) && gtk_editable_get_position(GTK_EDITABLE(w)) == index &&
                   !platform::gtk::SyncPending();
        })) << "the click never put the caret at "
            << index;
    }
    // Types into the focused field and waits until the field reads `expect`.
    void Type(const std::string& text, int id, const std::string& expect)
    {
        input.Type(text);
        EXPECT_TRUE(xtest::Await([&] { return Text(id) == expect; })) << Text(id);
    }
    // Whether the entry of a field has the selection [from, to).
    bool Selected(int id, int from, int to)
    {
        int start = -1, end = -1;
        return gtk_editable_get_selection_bounds(GTK_EDITABLE(Widget(id)), &start, &end) && start == from &&
               end == to;
    }
    // Whether the X server has a window of ours as the primary selection's owner.
    static bool OwnPrimary()
    {
        return xtest::AwaitPolling([] { return gdk_selection_owner_get(GDK_SELECTION_PRIMARY) != nullptr; });
    }

    DetailWindow win;
    xtest::Input input;
};

TEST_F(ControlInputGui, AButtonSendsItsDownCommandOnThePressAndItsUpCommandOnTheRelease)
{
    LButton::SetCommandDown(&win, kApply, kApplyDown);
    LButton::SetCommandUp(&win, kApply, kApplyUp);
    LButton::SetRightClickCommand(&win, kApply, kApplyRightDown);
    static_cast<LCocoaButtonImpl*>(LControl::Find(win.view.get(), kApply))->setRightCommandUp(kApplyRightUp);
    int x = 0, y = 0;
    ASSERT_TRUE(Middle(kApply, &x, &y));

    input.MoveTo(x, y);
    input.Button(1, true);
    ASSERT_TRUE(xtest::Await([&] { return !win.details.empty(); }));
    xtest::RunFor(100); // fixed wait: no up command may come while the button is held
    EXPECT_EQ(win.details, (Log{"101"})) << "only the down command while the button is held";
    // Released outside the button: the up command and the id still come.
    input.MoveTo(x + 400, y + 200);
    input.Button(1, false);
    ASSERT_TRUE(xtest::Await([&] { return win.details.size() >= 3; }));
    EXPECT_EQ(win.details, (Log{"101", "102", "10"}));

    win.details.clear();
    input.MoveTo(x, y);
    input.Button(3, true);
    ASSERT_TRUE(xtest::Await([&] { return !win.details.empty(); }));
    EXPECT_EQ(win.details, (Log{"103/10"}));
    input.Button(3, false);
    ASSERT_TRUE(xtest::Await([&] { return win.details.size() >= 2; }));
    EXPECT_EQ(win.details, (Log{"103/10", "104/10"}));
}

TEST_F(ControlInputGui, APressAnywhereHidesTheBubbleTip)
{
    struct Target
    {
        const char* what;
        int id;
    };
    for (const Target& t : {Target{"a button", kApply}, Target{"a label", kLabel}}) {
        LWindow::ShowControlBubbleTip(&win, &win.bubbleTip, kName, "A tip");
        LCocoaTooltipImpl* tip = GetTipWindow(&win.bubbleTip);
        ASSERT_NE(tip, nullptr);
        ASSERT_TRUE(tip->isShown());
        int x = 0, y = 0;
        ASSERT_TRUE(Middle(t.id, &x, &y));
        input.Click(x, y);
        EXPECT_TRUE(xtest::Await([&] { return !tip->isShown(); })) << t.what;
    }
}

TEST_F(ControlInputGui, AClickPlacesTheCaretWhereItLandsAndSendsTheClickCommand)
{
    ClickAtCharacter(kName, 5);
    EXPECT_EQ(win.details, (Log{"31"})) << "the field's click command";
    Type("x", kName, "Hellox World");
    EXPECT_EQ(Text(kName), "Hellox World");
}

TEST_F(ControlInputGui, SelectionsMadeWithShiftAndArrowsOrWithTheMouseAreKept)
{
    ClickAtCharacter(kName, 11);
    for (int i = 0; i < 5; ++i)
        input.Tap(XK_Left, false, true);
    EXPECT_TRUE(xtest::Await([&] { return Selected(kName, 6, 11); })) << "Shift+Left did not select";
    Type("z", kName, "Hello z");
    EXPECT_EQ(Text(kName), "Hello z");

    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    ASSERT_TRUE(AtCharacter(kName, 0, &x0, &y0));
    ASSERT_TRUE(AtCharacter(kName, 5, &x1, &y1));
    input.MoveTo(x0 + 1, y0);
    input.Button(1, true);
    EXPECT_TRUE(xtest::Await([&] { return gtk_editable_get_position(GTK_EDITABLE(Widget(kName))) == 0; }))
        << "the press did not put the caret at the start";
    input.MoveTo(x1 + 1, y1);
    EXPECT_TRUE(xtest::Await([&] { return Selected(kName, 0, 5); })) << "the drag did not select";
    input.Button(1, false);
    Type("q", kName, "q z");
    EXPECT_EQ(Text(kName), "q z");
}

TEST_F(ControlInputGui, DeadKeysComposeInTheField)
{
    xtest::LayoutGuard restore;
    ASSERT_TRUE(xtest::SetLayout("de"));
    ASSERT_TRUE(xtest::Await([] { return platform::KeyboardLayout::Current() == "de"; }));
    ClickAtCharacter(kName, 11);
    input.Tap(XK_dead_acute);
    input.Tap(XK_e);
    xtest::Await([&] { return Text(kName) == "Hello World\xc3\xa9"; });
    EXPECT_EQ(Text(kName), "Hello World\xc3\xa9");
}

TEST_F(ControlInputGui, TabSelectsTheNextFieldsText)
{
    LTextField::SetText(&win, kOther, "replace me");
    ClickAtCharacter(kName, 3);
    input.Tap(XK_Tab);
    xtest::Await([&] { return win.nsWindow->FirstResponder() == LControl::Find(win.view.get(), kOther); });
    EXPECT_EQ(win.nsWindow->FirstResponder(), LControl::Find(win.view.get(), kOther));
    Type("n", kOther, "n");
    EXPECT_EQ(Text(kOther), "n");
    EXPECT_EQ(Text(kName), "Hello World");
}

TEST_F(ControlInputGui, AMiddleClickPasteIntoAFieldThatRefusesPastesIsRefusedOnce)
{
    gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_PRIMARY), "pasted", -1);
    ASSERT_TRUE(OwnPrimary());
    int x = 0, y = 0;
    ASSERT_TRUE(Middle(kLocked, &x, &y));
    input.Click(x, y, 2);
    const auto refusals = [&] { return std::count(win.details.begin(), win.details.end(), "51"); };
    xtest::Await([&] { return refusals() > 0; });
    xtest::RunFor(300); // fixed wait: no second refusal and no paste may follow
    EXPECT_EQ(Text(kLocked), "kept");
    EXPECT_EQ(refusals(), 1);

    // A field that takes pastes gets the selection where it was clicked
    // (the refusing field took the selection over when it got the focus).
    win.details.clear();
    gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_PRIMARY), "pasted", -1);
    ASSERT_TRUE(OwnPrimary());
    ASSERT_TRUE(Middle(kOther, &x, &y));
    input.Click(x, y, 2);
    EXPECT_TRUE(xtest::Await([&] { return Text(kOther) == "pasted"; })) << Text(kOther);
}

// A view with a key handler: keys no text entry takes reach it.
struct RecordingKeys : LKeyHandler
{
    Log keys;
    bool OnKeyDown(LKey key) override
    {
        keys.push_back("down " + std::to_string(key.code));
        return false;
    }
    bool OnChar(signed char c) override
    {
        keys.push_back(std::string("char ") + char(c));
        return true;
    }
};

TEST_F(ControlInputGui, KeysNoEntryTakesReachTheViewsKeyHandler)
{
    RecordingKeys handler;
    auto* content = static_cast<LCocoaViewBase*>(win.view.get());
    handler.window = &win;
    handler.view = content;
    content->SetKeyHandler(&handler);
    win.nsWindow->MakeFirstResponder(nullptr);
    GtkWidget* mirror = platform::gtk::WindowWidget(win.nsWindow.get());
    ASSERT_TRUE(xtest::Await([&] {
        GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(mirror));
        return !platform::gtk::SyncPending() && !(focus && GTK_IS_ENTRY(focus));
    })) << "an entry kept the focus";
    input.Tap(XK_g);
    input.Tap(XK_Return);
    ASSERT_TRUE(xtest::Await([&] { return handler.keys.size() >= 4; }));
    EXPECT_EQ(handler.keys, (Log{"down 71", "char g", "down " + std::to_string(36u << 24), "char \r"}));
    content->SetKeyHandler(nullptr);
}

} // namespace

namespace {

// How far the text stands out from a field's background on the display: the
// largest difference of a pixel inside the field (frame left out) from the
// colour at its inner left edge, summed over the channels.
int TextContrast(GtkWidget* w)
{
    int x = 0, y = 0;
    if (!xtest::WidgetOrigin(w, &x, &y))
        return -1;
    const int width = gtk_widget_get_allocated_width(w), height = gtk_widget_get_allocated_height(w);
    GdkPixbuf* pb =
        gdk_pixbuf_get_from_window(gdk_get_default_root_window(), x + 3, y + 4, width - 6, height - 8);
    if (!pb)
        return -1;
    const guchar* px = gdk_pixbuf_get_pixels(pb);
    const int stride = gdk_pixbuf_get_rowstride(pb), channels = gdk_pixbuf_get_n_channels(pb);
    const guchar* back = px + (gdk_pixbuf_get_height(pb) / 2) * stride;
    int most = 0;
    for (int row = 0; row < gdk_pixbuf_get_height(pb); ++row)
        for (int col = 0; col < gdk_pixbuf_get_width(pb); ++col) {
            const guchar* p = px + row * stride + col * channels;
            most = std::max(most,
                            std::abs(p[0] - back[0]) + std::abs(p[1] - back[1]) + std::abs(p[2] - back[2]));
        }
    g_object_unref(pb);
    return most;
}

} // namespace

TEST_F(ControlInputGui, ADisabledFieldLooksDisabledAndTakesNoInput)
{
    for (bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark look" : "plain look");
        if (dark) {
            win.darkTheme = true;
            ApplyDarkTheme(&win);
        }
        // The screen is read once the field is drawn as it now is.
        LControl::Enable(&win, kName, true);
        platform::gtk::Sync();
        ASSERT_TRUE(xtest::Await([&] { return gtk_widget_is_sensitive(Widget(kName)); }));
        ASSERT_TRUE(xtest::AwaitRedrawn(Widget(kName)));
        // The X server shows a frame a little after GTK has drawn it: the
        // screen is read until it shows the state, not once.
        int enabled = -1;
        xtest::AwaitPolling([&] { return (enabled = TextContrast(Widget(kName))) > 300; });
        LControl::Enable(&win, kName, false);
        platform::gtk::Sync();
        GtkWidget* w = Widget(kName);
        xtest::Await([&] { return !gtk_widget_is_sensitive(w); });
        ASSERT_TRUE(xtest::AwaitRedrawn(w));
        EXPECT_FALSE(gtk_widget_is_sensitive(w));
        // Greyed: the text stands out much less than when the field was enabled.
        int disabled = -1;
        xtest::AwaitPolling([&] {
            disabled = TextContrast(w);
            return disabled >= 0 && disabled < enabled * 2 / 3;
        });
        EXPECT_GT(enabled, 300);
        EXPECT_LT(disabled, enabled * 2 / 3) << "the disabled field's text looks like an enabled one's";
        if (dark) {
            EXPECT_TRUE(platform::gtk::SaveScreenshot(testfonts::SnapshotPath("disabled_field_gui.png").c_str()));
        }

        win.details.clear();
        int x = 0, y = 0;
        ASSERT_TRUE(Middle(kName, &x, &y));
        input.Click(x, y);
        input.Type("zz");
        input.Tap(XK_BackSpace);
        xtest::RunFor(300); // fixed wait: the click and the keys must not reach the disabled field
        EXPECT_EQ(Text(kName), "Hello World");
        EXPECT_EQ(std::count(win.details.begin(), win.details.end(), "31"), 0) << "no click command";
    }
}

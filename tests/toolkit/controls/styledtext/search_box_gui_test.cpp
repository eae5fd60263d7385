// Under X (xvfb-run): the search box in a paint control of a real window.
// A person clicks into it and types with real keys (XTest): letters, Shift,
// the arrows, Tab, Backspace, Ctrl+A and Ctrl+C. A second program, xclip,
// reads the copied text as RTF and as plain text from the GTK clipboard. The
// box is photographed into the build folder.

#include "toolkit/controls/styledtext/styled_text_editor.h"

#include "platform/ui/gtk/gtk_backend.h"
#include "tests/pinned_fonts.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "tests/xclip_child.h"
#include "tests/xtest_input.h"
#include "toolkit/paint/host/paint_control.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/keys.h"
#include "toolkit/window/paint/brush.h"
#include "toolkit/window/paint/paint_context.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int32_t kHostId = 7;

struct Box : LPaintControl, LWindowEventHandler
{
    LAppSearchBar bar;
    std::vector<uint32_t> keys;
    int paints = 0;

    void Paint(LPaintContext& c) override
    {
        ++paints;
        int w = 0, h = 0;
        c.GetPixelSize(&w, &h);
        c.FillRect(LGuiSolidBrush({LRGBColor::FromBytes(255, 255, 255), 255}), 0, 0, float(w), float(h));
        PaintSearchBarText(c, bar, true);
    }
    void OnLButtonDown(int x, int y) override
    {
        bar.editing = true;
        bar.editor.ClickAt(float(x), float(y), false);
    }
    bool OnKeyDown(LKey key) override
    {
        keys.push_back(key.code);
        return bar.HandleKey(key);
    }
    bool OnChar(signed char c) override
    {
        if (c < 32 || c == 127)
            return false;
        char text[2] = {char(c), 0};
        bar.editor.InsertText(text);
        return true;
    }
    // The editor's redraw message.
    void OnMessage(int32_t id, int64_t, int64_t) override
    {
        if (id == 1001 && view)
            view->SetNeedsDisplay();
    }
};

class SearchBoxGui : public ToolkitUi
{
protected:
    void SetUp() override
    {
        testfonts::PinDejaVu();
        ToolkitUi::SetUp();
        if (!platform::gtk::Start())
            GTEST_SKIP() << "no X display";
        ASSERT_TRUE(input.Usable()) << "libXtst is missing";
        ASSERT_EQ(0, system("command -v xclip >/dev/null")) << "xclip is missing (scripts/install-deps.sh)";
    }
    void TearDown() override
    {
        box.bar.editor.StopBlinking();
        // The pointer back where the display started it: without a window
        // manager the keyboard follows the pointer, and later tests type into
        // windows that open at the centre.
        if (input.Usable())
            input.MoveTo(960, 540);
        box.Detach();
        UnregisterWindowEventHandler(&win);
        if (win.IsAlive())
            win.DestroyWindow();
        if (platform::gtk::IsRunning()) {
            platform::gtk::Sync();
            platform::gtk::Stop();
        }
        ToolkitUi::TearDown();
    }
    RecordingWindow win;
    Box box;
    xtest::Input input;
};

TEST_F(SearchBoxGui, TypedKeysEditTheBoxAndCopyGoesOutAsRTF)
{
    win.Open({100, 100, 420, 80});
    win.nsWindow->SetTitle("Search box");
    AddPaintControlHost(&win, kHostId);
    box.Attach(&win, kHostId);
    ASSERT_TRUE(box.view);
    win.PlaceSubview(box.view.get(), 10, 10, 400, 40);
    RegisterWindowEventHandler(&win, &box);
    LAppSearchBar& bar = box.bar;
    win.charHeightPixels = 16; // a 12-point text (0.75 of the line)
    bar.Attach(&win, 1000, 1001, 1002);
    bar.layout.text.SetFont(0, "DejaVu Sans");
    bar.editor.box[0] = 6;
    bar.editor.box[1] = 6;
    bar.editor.box[2] = 394;
    bar.editor.box[3] = 34;
    bar.layout.vertical = 1;
    bar.layout.dirty = true;
    bar.layout.Layout(388, 28);

    platform::gtk::Sync();
    GtkWidget* area = platform::gtk::ControlWidget(box.view.get());
    ASSERT_NE(area, nullptr);
    ASSERT_TRUE(xtest::Await([&] { return gtk_widget_get_mapped(area) && box.paints > 0; }));
    ASSERT_TRUE(xtest::AwaitRedrawn(area)) << "the box was never drawn";
    int ox = 0, oy = 0;
    ASSERT_TRUE(xtest::WidgetOrigin(area, &ox, &oy));

    // A click into the box, then Ctrl+A and Backspace clear the placeholder.
    input.Click(ox + 300, oy + 20);
    ASSERT_TRUE(xtest::Await([&] { return bar.editing; }));
    EXPECT_EQ(bar.editor.caret, 6u) << "a click right of the text puts the caret at its end";
    input.Tap('a', true);
    ASSERT_TRUE(xtest::Await([&] { return bar.editor.HasSelection(); })) << "Ctrl+A selects all";
    EXPECT_EQ(box.keys.back(), 0x10041u) << "Ctrl is the Command modifier";
    input.Tap(0xff08); // BackSpace
    ASSERT_TRUE(xtest::Await([&] { return bar.layout.text.length == 0; }));
    EXPECT_EQ(box.keys.back(), 0x33000000u);

    // "Hi" with Shift for the capital.
    input.Tap('h', false, true);
    input.Tap('i');
    ASSERT_TRUE(xtest::Await([&] { return std::string(bar.layout.text.Text()) == "Hi"; }))
        << bar.layout.text.Text();
    input.Tap('a', true);
    input.Tap('c', true);
    ASSERT_TRUE(xtest::Await([&] { return box.keys.back() == 0x10043u; }));
    const std::string expected = "{\\rtf1\\ansi\\ansicpg1252\\cocoartf1348\\cocoasubrtf170\\cocoascreenfonts1"
                                 "{\\fonttbl{\\f0 DejaVuSans;}}"
                                 "{\\colortbl \\red0\\green0\\blue0;}\\f0\\fs24\\cf0\\b0\\i0\\ul0 Hi}";
    EXPECT_EQ(xclip::ClipboardOutput({"-t", "text/rtf"}), expected + std::string(1, '\0'))
        << "the RTF goes out with its terminating NUL";
    EXPECT_EQ(xclip::ClipboardOutput(), "Hi");

    // Right ends the selection at the end; Left, Shift+Left twice; Tab; more text.
    input.Tap(0xff53); // Right
    input.Type(" there");
    ASSERT_TRUE(xtest::Await([&] { return std::string(bar.layout.text.Text()) == "Hi there"; }))
        << bar.layout.text.Text();
    input.Tap(0xff51); // Left
    input.Tap(0xff51, false, true);
    input.Tap(0xff51, false, true);
    ASSERT_TRUE(xtest::Await([&] { return bar.editor.anchor == 7 && bar.editor.caret == 5; }))
        << bar.editor.anchor << " " << bar.editor.caret;
    EXPECT_EQ(box.keys.back(), 0x7B020000u);
    input.Tap(0xff09); // Tab types five spaces over the selection
    ASSERT_TRUE(xtest::Await([&] { return bar.layout.text.length == 11; }))
        << std::hex << box.keys.back() << " " << bar.layout.text.Text();
    EXPECT_EQ(std::string(bar.layout.text.Text()), "Hi th     e");
    EXPECT_EQ(box.keys.back(), 0x30000000u);

    // Shift+Home selects the row for the picture.
    input.Tap(0xff50, false, true); // Shift+Home
    ASSERT_TRUE(xtest::Await([&] { return bar.editor.HasSelection(); }));
    ASSERT_TRUE(xtest::AwaitRedrawn(area)) << "the selection was never drawn";
    std::string shot = testfonts::SnapshotPath("search_box_gui.png");
    ASSERT_TRUE(platform::gtk::SaveScreenshot(shot.c_str()));
}

} // namespace

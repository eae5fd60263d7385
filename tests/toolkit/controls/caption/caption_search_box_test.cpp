// The caption bar with its search box: where box and title go, the tool
// tips, and the box's hover, click and hint.

#include "toolkit/controls/caption/caption_geometry.h"
#include "toolkit/controls/caption/caption_toolbar.h"
#include "toolkit/controls/styledtext/styled_text_editor.h"

#include "core/settings/settings_store.h"
#include "platform/graphics/canvas.h"
#include "tests/pinned_fonts.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/controls/tooltip.h"
#include "toolkit/window/base/keys.h"
#include "toolkit/window/menus/menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct CountingBox : LAppSearchBar
{
    int ends = 0;
    int refreshes = 0;
    void EndSearch() override
    {
        ++ends;
        editing = false;
    }
    void RefreshResults() override { ++refreshes; }
};

class CaptionSearchBox : public ToolkitUiWithSettings
{
protected:
    void Open(double scale, int width = 800)
    {
        testfonts::PinDejaVu();
        platform::headless::SetScreens({1920, 1080}, scale);
        window.Open({100, 100, double(width), 300});
        ASSERT_TRUE(toolbar.Create(&window));
        for (int command : {1001, 1002, 1004})
            AddCaptionToolbarButton(&toolbar, 345, command, "Create a new file");
        box.Attach(&window, 902, 903, 904);
        box.toolbarView = toolbar.view.get();
        toolbar.searchBox = &box;
    }
    void TearDown() override
    {
        // The box lives on past the window: its tip goes with the window.
        ReleaseCaptionTip(&box.toolTip);
        toolbar.~LCaptionToolbar();
        new (&toolbar) LCaptionToolbar;
        window.DestroyWindow();
        ToolkitUiWithSettings::TearDown();
    }
    // Draws the bar as the window system would, into pixels of its view.
    void Draw()
    {
        const double s = toolbar.view->Scale();
        const platform::Rect b = toolbar.view->Bounds();
        const int w = int(b.width * s), h = int(b.height * s);
        pixels.assign(size_t(w) * h * 4, 0);
        auto canvas =
            platform::Canvas::ForPixels(pixels.data(), w, h, w * 4, platform::PixelLayout::PremultipliedBGRA());
        ASSERT_TRUE(canvas);
        canvas->Translate(0, h);
        canvas->Scale(s, -s);
        toolbar.view->DrawRect(b, canvas.get());
        canvas->Flush();
        viewWidth = w;
        viewHeight = h;
    }

    RecordingWindow window;
    LCaptionToolbar toolbar;
    CountingBox box;
    std::vector<uint8_t> pixels;
    int viewWidth = 0, viewHeight = 0;
};

} // namespace

TEST_F(CaptionSearchBox, BoxAndTitleTakeTheirPlacesAtEachScale)
{
    struct Case
    {
        double scale;
        int boxWidth;   // 15 x 16 s
        int rightGap;   // 2 x 16 s
        int buttonsEnd; // three buttons of 20 s with 2 x int(s) after each
    };
    for (const Case& c : {Case{1.0, 240, 32, 66}, Case{2.0, 480, 64, 132}}) {
        SCOPED_TRACE(c.scale);
        Open(c.scale);
        window.SetTitle("Klangor");
        Draw();
        const LRectangle r = box.BoxRect();
        EXPECT_EQ(r.right, viewWidth - c.rightGap);
        EXPECT_EQ(r.right - r.left, c.boxWidth);
        EXPECT_GE(r.bottom - r.top, int(16 * c.scale)) << "at least an icon high";
        EXPECT_NEAR(r.top, viewHeight - r.bottom, 1) << "centred";
        // The short title is centred over the whole width.
        EXPECT_EQ(toolbar.drawnTitle, "Klangor");
        EXPECT_NEAR(toolbar.titleRect.left + toolbar.titleRect.right, viewWidth, 2);
        EXPECT_GE(toolbar.titleRect.left, c.buttonsEnd);

        // A long one starts after the buttons and is cut before the box.
        window.SetTitle(std::string(300, 'W').c_str());
        Draw();
        EXPECT_EQ(toolbar.titleRect.left, c.buttonsEnd);
        EXPECT_EQ(toolbar.titleRect.right, r.left);

        // Without a drawn box the title may reach the right edge.
        box.disabled = true;
        Draw();
        EXPECT_EQ(toolbar.titleRect.right, viewWidth);
        box.disabled = false;
        TearDown();
        SetUp();
    }
}

TEST_F(CaptionSearchBox, ButtonTipsCarryTheirShortcutWhenTheTableHasOne)
{
    Open(1.0);
    char shortcut[kMenuTitleSize] = {};
    const LKeyToCommandMap table[] = {{LKey::Raw(0x01000000u | kLKeyCommand | 'S'), 1004}, {LKey::Raw(0x1F000000u | kLKeyCommand | 'O'), 1002}};
    FormatShortcutText(table[0].key, shortcut);
    ASSERT_NE(shortcut[0], 0);
    toolbar.shortcuts = table;
    toolbar.shortcutCount = 2;
    LCaptionToolbarButton& save = *toolbar.buttons[2];
    save.tip = "Save selected file";
    EXPECT_EQ(toolbar.ButtonToolTip(save), std::string("Save selected file (") + shortcut + ")");
    EXPECT_EQ(toolbar.ButtonToolTip(*toolbar.buttons[0]), "Create a new file") << "no key for 1001";
    toolbar.shortcutCount = 0;
    EXPECT_EQ(toolbar.ButtonToolTip(save), "Save selected file");
    toolbar.shortcutCount = 2;

    // Hovering shows it; a disabled button and leaving hide it.
    Draw();
    toolbar.OnMouseMove(save.rect.left + 3, save.rect.top + 3);
    ASSERT_NE(toolbar.toolTip, nullptr);
    EXPECT_EQ(toolbar.toolTip->text(), toolbar.ButtonToolTip(save));
    EXPECT_EQ(toolbar.toolTipButton, &save);
    SetCaptionToolbarButtonEnabled(&toolbar, 1001, false);
    const LCaptionToolbarButton& first = *toolbar.buttons[0];
    toolbar.OnMouseMove(first.rect.left + 3, first.rect.top + 3);
    EXPECT_EQ(toolbar.toolTipButton, nullptr);
    EXPECT_FALSE(toolbar.toolTip->isShown());
    toolbar.OnMouseMove(save.rect.left + 3, save.rect.top + 3);
    toolbar.OnMouseLeave();
    EXPECT_EQ(toolbar.toolTipButton, nullptr);
    EXPECT_FALSE(toolbar.toolTip->isShown());
}

TEST_F(CaptionSearchBox, HoverClickAndTheLastSearchHint)
{
    Open(1.0);
    Draw();
    const LRectangle r = box.BoxRect();
    // The hit area reaches (16 - 3) / 2 pixels past the right edge.
    EXPECT_TRUE(box.HitTest(r.right + 6, r.top));
    EXPECT_FALSE(box.HitTest(r.right + 7, r.top));
    EXPECT_FALSE(box.HitTest(r.left - 1, r.top));

    // Entering the resting box lights it and shows its tip; leaving hides it.
    toolbar.OnMouseMove(r.left + 20, r.top + 2);
    EXPECT_TRUE(box.hovered);
    ASSERT_NE(box.toolTip, nullptr);
    EXPECT_EQ(box.toolTip->text(), "Just start typing here to search for Klangor features.");
    toolbar.OnMouseMove(10, r.top + 2); // over a button
    toolbar.OnMouseMove(r.left - 30, r.top + 2);
    EXPECT_FALSE(box.hovered);
    EXPECT_FALSE(box.toolTip->isShown());

    struct Case
    {
        const char* last;
        bool hint;
        const char* text;
    };
    const Case cases[] = {
        {"", false, ""},
        {"fade", true, " Press TAB to search for 'fade'"},
        // Too long for one line of the box: the short form.
        {"a very long last search that cannot fit the box on one line at all", true,
         " Press TAB to repeat last search"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.last);
        ASSERT_TRUE(WriteSettingString(kSettingsCurrentUser, "Search", "LastSearch", c.last));
        box.editing = box.hintShown = false;
        SetUpSearchBarText(&box);
        Draw();
        const int refreshes = box.refreshes;
        toolbar.OnMouseDown(r.left + 30, r.top + 3);
        EXPECT_TRUE(box.editing);
        EXPECT_EQ(box.hintShown, c.hint);
        EXPECT_STREQ(box.layout.text.Text(), c.text);
        EXPECT_EQ(box.refreshes, refreshes + 1) << "a click without a hint runs the quick search";
        EXPECT_FALSE(box.hovered);
        toolbar.OnMouseUp(r.left + 30, r.top + 3);
        EXPECT_FALSE(box.selecting);
    }
    // A second click while editing keeps the text; a click elsewhere ends the search.
    const int ends = box.ends;
    toolbar.OnMouseDown(r.left + 30, r.top + 3);
    EXPECT_EQ(box.ends, ends);
    toolbar.OnMouseDown(r.left - 40, r.top + 3);
    EXPECT_EQ(box.ends, ends + 1);
}

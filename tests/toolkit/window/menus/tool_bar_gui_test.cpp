// Under X (xvfb-run): a window with a tool bar shows it above its content as
// a GTK drawn area, is photographed into the build folder, and a button and a
// drop-down arrow clicked through GTK reach the window's commands.

#include "platform/graphics/canvas.h"
#include "platform/graphics/image.h"
#include "platform/ui/gtk/gtk_backend.h"
#include "platform/ui/gtk/gtk_tool_bar.h"
#include "platform/ui/headless/inject.h"
#include "tests/pinned_fonts.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/window/base/keys.h"
#include "toolkit/window/paint/gui_image.h"
#include "toolkit/window/menus/tool_bar.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

namespace {

using Item = LToolBar::ToolBarItem;
// The numbers come back as text: the window's log records a received command as "command 101", and
// the click cases compare against such strings.
constexpr int kOpen = 101, kSave = 102, kEffects = 103, kZoom = 104, kPlay = 105;
constexpr int kEffectsMenu = 203;

// Round icons of a colour each, written as the image resources 1..4.
void WriteIcons(const std::filesystem::path& folder)
{
    std::filesystem::create_directories(folder / "png");
    const platform::Colour colours[] = {
        {0.2, 0.5, 0.9, 1}, {0.2, 0.7, 0.3, 1}, {0.9, 0.5, 0.1, 1}, {0.6, 0.3, 0.8, 1}};
    for (int i = 0; i < 4; ++i) {
        // Starts as zero bytes, so whatever the ellipse leaves uncovered stays transparent.
        std::vector<uint8_t> px(32 * 32 * 4);
        auto canvas = platform::Canvas::ForPixels(px.data(), 32, 32, 32 * 4,
                                                  platform::PixelLayout::PremultipliedBGRA());
        ASSERT_TRUE(canvas);
        canvas->SetFillColour(colours[i]);
        canvas->AddEllipse({3, 3, 26, 26});
        canvas->Fill();
        canvas->Flush();
        auto raster = canvas->MakeRaster();
        ASSERT_TRUE(raster);
        // The loop index plus one gives 1.png to 4.png, the numbers the records use in their icon
        // field.
        ASSERT_TRUE(platform::SaveRaster(
            *raster, (folder / "png" / (std::to_string(i + 1) + ".png")).string(), "png"));
    }
}

class ToolBarGuiSmoke : public ToolkitUi
{
protected:
    std::filesystem::path icons;
    void SetUp() override
    {
        testfonts::PinDejaVu();
        ToolkitUi::SetUp();
        platform::headless::SetScreens({1024, 768}, 1.0);
        // The skip leaves SetUp at once, but googletest still runs TearDown. The icons path is
        // then still empty, and remove_all on an empty path removes nothing.
        if (!platform::gtk::Start())
            GTEST_SKIP() << "no X display";
        // The process id keeps two runs at the same time from sharing, and deleting, one folder.
        icons =
            std::filesystem::temp_directory_path() / ("klangor-toolbar-icons-" + std::to_string(getpid()));
        WriteIcons(icons);
        LGuiImage::SetResourceFolder(icons.string());
    }
    void TearDown() override
    {
        LGuiImage::SetResourceFolder("");
        // With an error code remove_all reports a failure instead of throwing. The code is not
        // read, so a folder left behind does not fail the test.
        std::error_code ec;
        std::filesystem::remove_all(icons, ec);
        platform::gtk::Stop();
        ToolkitUi::TearDown();
    }
};

TEST_F(ToolBarGuiSmoke, ButtonsClickedThroughGtkReachTheWindow)
{
    const Item records[] = {
        {.type = 0, .command = kOpen, .icon = 1, .key = "open", .label = "Open", .toolTip = "Open a file"},
        {.type = 0, .command = kSave, .icon = 2, .key = "save", .label = "Save", .toolTip = "Save"},
        {.type = kToolBarKindSeparator, .command = -1, .key = "sep"},
        {.type = 3, .command = kEffects, .icon = 3, .key = "fx", .label = "Effects", .toolTip = "Effects"},
        {.type = 9, .command = kZoom, .icon = 4, .key = "zoom", .label = "Zoom"},
        {.type = kToolBarKindFlexibleSpace, .command = 0, .key = "flex"},
        {.type = 0, .command = kPlay, .icon = 1, .key = "play", .label = "Play"},
    };
    const LKeyToCommandMap keys[] = {{LKey::Raw(kLKeyCommand | 'o'), kOpen}};

    RecordingWindow owner;
    owner.darkTheme = false; // a light window: dark labels on the light bar
    owner.Open({100, 100, 640, 240});
    owner.nsWindow->SetTitle("Tool bar");
    LToolBar bar;
    // The name must be in place before Create, which stores the bar's signature under it.
    std::strcpy(bar.settingsName, "GuiSmoke");
    bar.Create(&owner, records, int(std::size(records)), keys, 1);
    // Splits the Effects button in two: its left part goes on sending 103, its arrow part sends
    // 203.
    bar.native->setDropDownCommand(kEffects, kEffectsMenu);
    bar.native->enableItem(kSave, false);
    bar.native->selectItem(kZoom, true);
    platform::gtk::Sync();

    std::string shot = testfonts::SnapshotPath("tool_bar_gui.png");
    EXPECT_TRUE(platform::gtk::SaveScreenshot(shot.c_str()));
    // A floor on the file size catches an empty or cut-off picture without comparing pixels.
    EXPECT_GT(std::filesystem::file_size(shot), 1000u);

    // Points count from the item's own corner, which is why the same {24, 20} serves for several
    // buttons. An empty list means that the click must send nothing.
    struct Case
    {
        int item;
        platform::Point at;
        std::vector<std::string> expected;
    } cases[] = {
        {kOpen, {24, 20}, {"command 101"}},    {kSave, {24, 20}, {}},                 // disabled
        {kEffects, {20, 20}, {"command 103"}}, {kEffects, {60, 20}, {"command 203"}}, // the arrow part
        {kPlay, {24, 20}, {"command 105"}},
    };
    for (const auto& c : cases) {
        owner.log.clear();
        // The click itself must succeed for the disabled Save too. That it sends nothing shows
        // only in the command list.
        ASSERT_TRUE(platform::gtk::ClickToolbarItem(owner.nsWindow.get(), bar.native->FindItem(c.item), c.at));
        platform::gtk::Sync();
        std::vector<std::string> commands;
        // The log also holds lines that are not commands, so only those starting with "command"
        // are compared.
        for (auto& line : owner.log)
            if (line.rfind("command", 0) == 0)
                commands.push_back(line);
        EXPECT_EQ(commands, c.expected) << c.item;
    }
    // The tip given was "Open a file"; Create appended the shortcut it found for kOpen in the key
    // map.
    EXPECT_STREQ(bar.items[0]->toolTip, "Open a file (Ctrl+O)");

    bar.native->showToolbar(false);
    platform::gtk::Sync();
    // A hidden bar offers nothing to click, so the call must report failure, here even without an
    // item.
    EXPECT_FALSE(platform::gtk::ClickToolbarItem(owner.nsWindow.get(), nullptr, {}));
}

} // namespace

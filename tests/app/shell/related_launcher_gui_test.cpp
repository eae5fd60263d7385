// Under X (xvfb-run): the related-programs launcher as a real window with
// real clicks. The installed program's tile button starts the program of
// its desktop entry; the missing program's ends in the critical message;
// Return in the search box searches and keeps the window. The buttons'
// colours are read back from a screenshot in the build folder.

#include <gtest/gtest.h> // before the X headers, whose macros clash with it

#include "app/delegate/related_programs.h"
#include "app/shell/promotion.h"
#include "app/shell/related_launcher.h"
#include "core/files/process.h"
#include "core/settings/settings_store.h"
#include "platform/ui/alert.h"
#include "promo/launcher/launcher_controls.h"
#include "promo/launcher/launcher_dialog.h"
#include "tests/editor/files/raw_dialog_test_helper.h"
#include "tests/effects/framework/dialogs/settings_dialog_gui_helper.h"
#include "tests/input_handled.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/geometry.h"

#include <X11/keysym.h>
#include <cairo.h>
#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

std::vector<std::string>& OpenedUrls()
{
    static std::vector<std::string> urls;
    return urls;
}

bool RecordUrl(const char* url)
{
    OpenedUrls().push_back(url);
    return true;
}

struct Shade
{
    int low[3], high[3];
};

// A button's gradient runs from its colour x 1.05 down to x 0.87.
Shade ShadeOf(int r, int g, int b)
{
    Shade s;
    const int c[3] = {r, g, b};
    for (int i = 0; i < 3; ++i) {
        s.low[i] = int(c[i] * 0.87) - 2;
        s.high[i] = std::min(255, int(c[i] * 1.05) + 2);
    }
    return s;
}

class RelatedLauncherGui : public dialoggui::SettingsDialogGui
{
protected:
    void SetUp() override
    {
        dialoggui::SettingsDialogGui::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        platform::gtk::UseDisplayScreens();
        for (const char* d : {"/data", "/data/applications", "/sys", "/sys/applications"})
            mkdir((folder_ + d).c_str(), 0700);
        setenv("XDG_DATA_HOME", (folder_ + "/data").c_str(), 1);
        setenv("XDG_DATA_DIRS", (folder_ + "/sys").c_str(), 1);
        WriteSettingString(kSettingsCurrentUser, "Servers", "WebSite", "www.example.test");
        WriteSettingString(kSettingsCurrentUser, "Servers", "SecondWebSite", "second.example.test");
        WriteSettingString(kSettingsCurrentUser, "Servers", "SearchSite", "search.example.test");
        OpenedUrls().clear();
        SetURLOpener(RecordUrl);
        platform::SetAlertPresenter([this](platform::Alert& alert) {
            alerts_.push_back({alert.informativeText, unsigned(alert.style)});
            alert.Respond(platform::kAlertFirstButton);
        });
        InstallRelatedProgramsLauncher();
    }
    void TearDown() override
    {
        SetRelatedProgramsLauncher(nullptr);
        platform::SetAlertPresenter(nullptr);
        SetURLOpener(nullptr);
        unsetenv("XDG_DATA_HOME");
        unsetenv("XDG_DATA_DIRS");
        dialoggui::SettingsDialogGui::TearDown();
    }
    // Scrolls the grid until the node's button shows; its middle on screen.
    bool ButtonOnScreen(SuiteLauncherDialog& d, const RelatedProgramNode& node, int* x, int* y)
    {
        LaunchTileGridControl* grid = d.Grid();
        GtkWidget* area = platform::gtk::ControlWidget(grid->view.get());
        if (!area)
            return false;
        if (node.button.y - grid->mouse.scrollOffset < 0 ||
            node.button.y + node.button.height - grid->mouse.scrollOffset > grid->height)
            grid->ScrollTo(node.button.y - 4);
        // Drawn as it now is (scrolled, hover looks gone).
        int ox = 0, oy = 0;
        if (!xtest::AwaitRedrawn(area) || !xtest::WidgetOrigin(area, &ox, &oy))
            return false;
        *x = ox + node.button.x + node.button.width / 2;
        *y = oy + node.button.y - grid->mouse.scrollOffset + node.button.height / 2;
        return true;
    }
    // Each step handled before the next: the grid sees the pointer come, the
    // press, the release, and has run what the release posted.
    bool Click(int x, int y)
    {
        input.MoveTo(x, y);
        if (!xtest::AwaitInputHandled())
            return false;
        input.Button(1, true);
        if (!xtest::AwaitInputHandled())
            return false;
        input.Button(1, false);
        return xtest::AwaitInputHandled() && xtest::Await([] { return platform::RunLoop::PendingPosts() == 0; });
    }
    // Reads the screenshot with cairo: ARGB32 words, opaque here.
    static bool InShade(const std::string& shot, int x, int y, const Shade& s, std::string* seen)
    {
        cairo_surface_t* image = cairo_image_surface_create_from_png(shot.c_str());
        bool inside = false;
        *seen = "no image";
        if (cairo_surface_status(image) == CAIRO_STATUS_SUCCESS && x >= 0 && y >= 0 &&
            x < cairo_image_surface_get_width(image) && y < cairo_image_surface_get_height(image)) {
            cairo_surface_flush(image);
            const unsigned char* row = cairo_image_surface_get_data(image) +
                                       size_t(y) * size_t(cairo_image_surface_get_stride(image));
            uint32_t word;
            std::memcpy(&word, row + 4 * x, 4);
            const int rgb[3] = {int(word >> 16 & 255), int(word >> 8 & 255), int(word & 255)};
            *seen = std::to_string(rgb[0]) + "," + std::to_string(rgb[1]) + "," + std::to_string(rgb[2]);
            inside = true;
            for (int i = 0; i < 3; ++i)
                inside = inside && rgb[i] >= s.low[i] && rgb[i] <= s.high[i];
        }
        cairo_surface_destroy(image);
        return inside;
    }
    std::string Value(const char* section, const char* name)
    {
        char out[260];
        ReadSettingString(kSettingsCurrentUser, section, name, "<none>", out);
        return out;
    }

    struct Shown
    {
        std::string detail;
        unsigned style;
    };
    std::vector<Shown> alerts_;
};

TEST_F(RelatedLauncherGui, TileButtonsRunOrPointToThePageAndReturnSearches)
{
    // The first two other programs of the "Audio" tab: one installed, one not.
    std::vector<std::string> keys;
    for (int row : SuiteTaskRows("Audio")) {
        const char* key = kRelatedTasks[row].programKey;
        if (strcmp(key, "Klangor") != 0 && (keys.empty() || keys.back() != key) && keys.size() < 2)
            keys.push_back(key);
    }
    ASSERT_EQ(keys.size(), 2u);
    const std::string marker = folder_ + "/started";
    std::ofstream(folder_ + "/data/applications/" + GetRelatedProgramAppName(keys[0].c_str()) + ".desktop")
        << "[Desktop Entry]\nType=Application\nName=Stand-in\nExec=touch \"" << marker << "\"\n";

    bool closedByReturn = true;
    std::string installedSeen, missingSeen;
    bool installedBlue = false, missingGreen = false;
    const std::string shot = testfonts::SnapshotPath("related_launcher_gui.png");
    rawdialogs::Respond<SuiteLauncherDialog>([&](SuiteLauncherDialog& d) {
        GtkWidget* mirror = nullptr;
        ASSERT_TRUE(xtest::Await([&] {
            platform::gtk::Sync();
            mirror = platform::gtk::WindowWidget(d.nsWindow.get());
            return mirror && gtk_widget_get_mapped(mirror);
        }));
        gdk_window_focus(gtk_widget_get_window(mirror), GDK_CURRENT_TIME);
        EXPECT_TRUE(xtest::AwaitFocused(gtk_widget_get_window(mirror))) << "the window never had the focus";
        const RelatedProgramNode* installed = nullptr;
        const RelatedProgramNode* missing = nullptr;
        for (auto& p : d.tiles.programs) {
            if (strcmp(p->program->key, keys[0].c_str()) == 0)
                installed = p.get();
            if (strcmp(p->program->key, keys[1].c_str()) == 0)
                missing = p.get();
        }
        ASSERT_TRUE(installed && missing);
        EXPECT_TRUE(installed->installed);
        EXPECT_FALSE(missing->installed);

        // The colours, with the pointer away from both buttons.
        int x = 0, y = 0;
        input.MoveTo(5, 5);
        ASSERT_TRUE(xtest::AwaitInputHandled());
        for (auto [node, shade, ok, seen] :
             {std::tuple{installed, ShadeOf(76, 118, 200), &installedBlue, &installedSeen},
              std::tuple{missing, ShadeOf(34, 201, 106), &missingGreen, &missingSeen}}) {
            ASSERT_TRUE(ButtonOnScreen(d, *node, &x, &y));
            ASSERT_TRUE(platform::gtk::SaveScreenshot(shot.c_str()));
            // Left of the title, halfway down.
            *ok = InShade(shot, x - node->button.width / 2 + 4, y, shade, seen);
        }

        ASSERT_TRUE(ButtonOnScreen(d, *installed, &x, &y));
        ASSERT_TRUE(Click(x, y));
        ASSERT_TRUE(ButtonOnScreen(d, *missing, &x, &y));
        ASSERT_TRUE(Click(x, y));
        xtest::Await([&] { return !alerts_.empty(); }, 5000);

        // Return in the search box: a search, and the window stays.
        GtkWidget* search = platform::gtk::ControlWidget(LControl::Find(d.view.get(), kLauncherSearchTextId));
        ASSERT_TRUE(dialoggui::ClickControl(
            input, LControl::Find(d.view.get(), kLauncherSearchTextId), 40,
            [&] { return xtest::FocusWithin(search); }, "clicking into the search box"));
        for (unsigned long key : {XK_space, XK_e, XK_c, XK_h, XK_o, XK_space})
            input.Tap(key);
        input.Tap(XK_Return);
        xtest::Await([&] { return !OpenedUrls().empty(); }, 3000);
        xtest::RunFor(200); // fixed wait: the window must not close within it
        closedByReturn = !d.IsShown();
        EXPECT_TRUE(xtest::AwaitRedrawn(mirror));
        EXPECT_TRUE(platform::gtk::SaveScreenshot(shot.c_str()));
        d.OnCommand(kCmdCancel, 0);
    });
    RunRelatedProgramsLauncher(nullptr);

    EXPECT_TRUE(installedBlue) << installedSeen;
    EXPECT_TRUE(missingGreen) << missingSeen;
    struct stat st;
    EXPECT_TRUE(xtest::Await([&] { return stat(marker.c_str(), &st) == 0; }, 5000));
    EXPECT_EQ(Value("SuiteUsage", "ar"), "1");
    EXPECT_EQ(Value("SuiteUsage", "ai"), "1");
    EXPECT_EQ(Value("SuiteUsage", "oe"), "<none>"); // counted by the command, not the window
    ASSERT_EQ(alerts_.size(), 1u);
    EXPECT_EQ(alerts_[0].style, unsigned(platform::kAlertCritical));
    EXPECT_EQ(alerts_[0].detail,
              "Klangor Audio Editor cannot launch the program required to perform the selected task. "
              "Please go to https://www.example.test/software/index.html to download it and try again.");
    EXPECT_FALSE(closedByReturn);
    ASSERT_EQ(OpenedUrls().size(), 1u);
    EXPECT_EQ(OpenedUrls()[0],
              "http://search.example.test/cgi-bin/search.exe?q=echo&site=second.example.test");
}

TEST_F(RelatedLauncherGui, SameFeaturedTaskTwiceCountsOneLink)
{
    std::string task, key;
    rawdialogs::Respond<SuiteLauncherDialog>([&](SuiteLauncherDialog& d) {
        GtkWidget* mirror = nullptr;
        ASSERT_TRUE(xtest::Await([&] {
            platform::gtk::Sync();
            mirror = platform::gtk::WindowWidget(d.nsWindow.get());
            return mirror && gtk_widget_get_mapped(mirror);
        }));
        gdk_window_focus(gtk_widget_get_window(mirror), GDK_CURRENT_TIME);
        EXPECT_TRUE(xtest::AwaitFocused(gtk_widget_get_window(mirror))) << "the window never had the focus";
        ASSERT_FALSE(d.featured.programs.empty());
        const RelatedTaskNode* line = d.featured.programs[0]->tasks[0].get();
        task = line->task->text;
        key = line->program->key;
        GtkWidget* area = platform::gtk::ControlWidget(d.FeaturedList()->view.get());
        int ox = 0, oy = 0;
        ASSERT_TRUE(area && xtest::WidgetOrigin(area, &ox, &oy));
        ASSERT_GT(line->rect.height, 0);
        int doubleClickMs = 400;
        g_object_get(gtk_settings_get_default(), "gtk-double-click-time", &doubleClickMs, nullptr);
        for (int i = 0; i < 2; ++i) {
            if (i > 0)
                xtest::RunFor(unsigned(doubleClickMs) + 100); // fixed wait: the second press must not make a double click
            ASSERT_TRUE(Click(ox + line->rect.x + 4, oy + line->rect.y + line->rect.height / 2));
            const size_t want = size_t(i + 1);
            xtest::Await([&] { return alerts_.size() >= want; }, 5000);
            input.MoveTo(5, 5);
            ASSERT_TRUE(xtest::AwaitInputHandled());
        }
        d.OnCommand(kCmdCancel, 0); // the close box
    });
    RunRelatedProgramsLauncher(nullptr);

    ASSERT_EQ(alerts_.size(), 2u); // nothing is installed here
    EXPECT_EQ(Value("SuiteUsage", "ai"), "2");
    EXPECT_EQ(Value("SuiteUsage\\Links/1", "lk"), key);
    EXPECT_EQ(Value("SuiteUsage\\Links/1", "lt"), "Audio");
    EXPECT_EQ(Value("SuiteUsage\\Links/1", "lf"), task);
    EXPECT_EQ(Value("SuiteUsage\\Links/1", "lc"), "2");
    EXPECT_EQ(Value("SuiteUsage\\Links/2", "lc"), "<none>");
    EXPECT_EQ(Value("Settings", "SelectedTab"), "Audio");
}

} // namespace

// Under X at 1920 x 1080: the start screen shows its pictures. The started
// main window's screen is rebuilt by the window's own code for each install
// theme whose tiles or videos differ; every picture view, tile (plain, then
// hovered by the pointer) and the open link's picture must show a picture in
// the X server's pixels where the page's layout puts it. Standard error must
// not name a picture the table lacks.

#include "app/mainwindow/guide/start_screen_window.h"
#include "app/mainwindow/main_dialog.h"
#include "editor/furniture/startscreen/start_screen_widgets.h"
#include "platform/ui/gtk/gtk_backend.h"
#include "tests/app/mainwindow/main_window_gui_helper.h"
#include "tests/pinned_fonts.h"
#include "tests/screen_rules.h"
#include "tests/xtest_input.h"

#include <gtk/gtk.h>

#include <cmath>
#include <fcntl.h>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

struct Seen
{
    int theme;
    int picture; // the resource id the view loaded
    std::string where;
    double share;
};

// Standard error into a file for the test's length.
class CapturedStderr
{
public:
    explicit CapturedStderr(const std::string& path) : path_(path)
    {
        fflush(stderr);
        saved_ = dup(2);
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, 2);
        close(fd);
    }
    std::string Stop()
    {
        fflush(stderr);
        if (saved_ >= 0) {
            dup2(saved_, 2);
            close(saved_);
            saved_ = -1;
        }
        std::ifstream in(path_);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    ~CapturedStderr() { Stop(); }

private:
    std::string path_;
    int saved_ = -1;
};

screenrules::Box OnScreen(const LViewBox& b, int ox, int oy)
{
    return {ox + int(std::lround(b.x1)), oy + int(std::lround(b.y1)), int(std::lround(b.Width())),
            int(std::lround(b.Height()))};
}

TEST(StartScreenPicturesGui, EveryPictureShowsUnderEachTheme)
{
    if (!getenv("DISPLAY") || !getenv("DISPLAY")[0])
        GTEST_SKIP() << "no X display";
    const std::string root = MakeGuiSandbox("klangor-start-screen-pictures-gui");
    ASSERT_FALSE(root.empty());
    CapturedStderr captured(root + "/stderr.txt");
    MarkInstalledAndCurrent();
    WriteSettingString(kSettingsCurrentUser, "Settings", "ShowStartScreen", "1");
    // The logo's variant drawn as shown, so the logo is on the page.
    WriteSettingString(kSettingsCurrentUser, "Software", "SVar", "VELMSslogo1v2on");
    ASSERT_TRUE(StartGuiProgram());
    xtest::Input input;
    ASSERT_TRUE(input.Usable()) << "libXtst is missing";

    std::vector<Seen> seen;
    std::vector<std::string> faults;
    {
        LAppDelegate delegate;
        MainDialog* window = LaunchMainWindow(delegate);
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(xtest::Await([&] { return window->refreshFacet.HasStartScreenWindow(); }, 15000)) << "no start screen";
        window->nsWindow->SetFrame({0, 0, 1920, 1075}, true);

        // The plain theme, then each theme with a tile or a video of its own.
        const int themes[] = {0, 1, 2, 3, 15, 25};
        for (int theme : themes) {
            SCOPED_TRACE("theme " + std::to_string(theme));
            window->toolEventsFacet.CloseStartScreen();
            auto made = std::make_unique<KRStartScreenWindow>(window);
            made->theme = theme;
            made->flags.aiEnhancer = theme == 15;
            made->flags.repeatLoop = theme == 25;
            KRStartScreenWindow* screen = made.get();
            window->startScreenFacet.startScreenView = std::move(made);
            window->startScreenFacet.CreateStartScreenFrame(screen);
            int32_t t1 = 0, t2 = 0, t3 = 0;
            screen->content.Breakpoints(&t1, &t2, &t3);
            ASSERT_TRUE(xtest::Await([&] { return int(screen->content.bounds.Width()) >= t3; }, 10000))
                << "the page is " << screen->content.bounds.Width() << " wide, the logo shows from " << t3;
            GtkWidget* page = nullptr;
            ASSERT_TRUE(xtest::Await([&] {
                page = platform::gtk::ControlWidget(screen->content.adapter.view.get());
                return page && gtk_widget_get_mapped(page);
            })) << "the page is not mapped";
            ASSERT_TRUE(xtest::AwaitRedrawn(page));
            int ox = 0, oy = 0;
            ASSERT_TRUE(xtest::WidgetOrigin(page, &ox, &oy));
            const screenrules::Box pageBox{ox, oy, gtk_widget_get_allocated_width(page),
                                           gtk_widget_get_allocated_height(page)};
            platform::gtk::SaveScreenshot(
                testfonts::SnapshotPath(
                    ("start_screen_pictures_theme" + std::to_string(theme) + ".png").c_str())
                    .c_str());

            auto judge = [&](int picture, const std::string& where, const screenrules::Box& box) {
                if (!box.Inside(pageBox)) {
                    faults.push_back("theme " + std::to_string(theme) + ": " + where + " " +
                                     screenrules::Describe(box) + " is off the page");
                    return;
                }
                seen.push_back({theme, picture, where, screenrules::PictureShare(box)});
            };
            // Where a tile's picture is, or would be: a square at the tile's left.
            auto tilePicture = [&](KRStartScreenActionTile* tile) {
                const LViewBox at = tile->Place(0).picture;
                if (!at.IsEmpty())
                    return at;
                const float left = tile->bounds.x1 + float(screen->content.UnitsToPixelsX(1.0f));
                return LViewBox{left, tile->bounds.y1, left + tile->bounds.Height(), tile->bounds.y2};
            };
            std::vector<KRStartScreenActionTile*> tiles;
            for (LView* child : screen->content.Children()) {
                if (!child->visible || child->bounds.IsEmpty())
                    continue;
                const std::string name = "view " + std::to_string(child->id);
                if (auto* tile = dynamic_cast<KRStartScreenActionTile*>(child)) {
                    tiles.push_back(tile);
                    judge(tile->normal.resourceId, name + " (tile)", OnScreen(tilePicture(tile), ox, oy));
                } else if (auto* image = dynamic_cast<KRStartScreenImage*>(child)) {
                    const LViewBox at = image->PictureBox().IsEmpty() ? image->bounds : image->PictureBox();
                    judge(image->picture.resourceId, name, OnScreen(at, ox, oy));
                } else if (auto* link = dynamic_cast<KRStartScreenImageLink*>(child)) {
                    // The picture left of the text, at its size or the row's height.
                    const float h = link->picture.Usable() ? link->pictureHeight : link->bounds.Height();
                    const float w = link->picture.Usable() ? link->pictureWidth : h;
                    const float y = link->bounds.y1 + (link->bounds.Height() - h) / 2;
                    judge(link->picture.resourceId, name + " (link)",
                          OnScreen({link->bounds.x1 + 10, y, link->bounds.x1 + 10 + w, y + h}, ox, oy));
                }
            }
            // Each tile hovered by the pointer shows its hover picture.
            for (KRStartScreenActionTile* tile : tiles) {
                const screenrules::Box box = OnScreen(tile->bounds, ox, oy);
                input.MoveTo(box.x + box.width - 4, box.y + box.height / 2);
                if (!xtest::Await([&] { return tile->hover; }, 5000)) {
                    faults.push_back("theme " + std::to_string(theme) + ": tile " + std::to_string(tile->id) +
                                     " never hovered");
                    continue;
                }
                ASSERT_TRUE(xtest::AwaitRedrawn(page));
                judge(tile->hovered.resourceId, "view " + std::to_string(tile->id) + " (tile hovered)",
                      OnScreen(tilePicture(tile), ox, oy));
            }
            input.MoveTo(pageBox.x + pageBox.width - 5, pageBox.y + pageBox.height - 5);
        }
        QuitDiscardingChanges(delegate);
        delegate.WillTerminate();
    }
    platform::gtk::Stop();
    const std::string errors = captured.Stop();

    for (const std::string& f : faults)
        ADD_FAILURE() << f;
    std::set<int> shown;
    for (const Seen& s : seen) {
        EXPECT_GE(s.share, 0.10) << "theme " << s.theme << ": " << s.where << " (picture " << s.picture
                                 << ") shows no picture: " << s.share * 100 << " % of its pixels differ";
        if (s.share >= 0.10)
            shown.insert(s.picture);
    }
    // Every picture the start screen sends, under the themes above (the
    // guide and video links' 359 is kept in their items but drawn nowhere).
    for (int id : {357,  360,  361,  362,  2041, 2044, 2045, 2046, 2047, 2054, 2055, 2056,
                   2057, 2058, 2061, 2060, 2062, 2063, 2064, 789,  788,  706,  705})
        EXPECT_TRUE(shown.count(id)) << "picture " << id << " was not seen on the page";
    EXPECT_EQ(errors.find("is not in the picture table"), std::string::npos) << errors;
    (void)system(("rm -rf '" + root + "'").c_str());
}

} // namespace

// The tag editor's artwork view on its own: pictures read under a shared
// lock (a writer elsewhere is waited for, within limits), files that are no
// picture, the left click that browses and the context menu whose choice
// reaches the page.

#include "editor/tags/tag_editor.h"

#include "platform/ui/menu.h"
#include "tests/lock_holder.h"
#include "tests/run_tool.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/window/base/geometry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace {

// Drives a KRArtworkView hosted in a recording window and checks what it decodes, how long it puts
// up with file locks and where clicks end up. The fixture creates a scratch folder, opens the
// window and attaches the view to a paint control; tests fill the folder with pictures made on the
// spot. Left clicks come back through the recorder's counters, while a menu choice takes another
// path and appears as a line in the window's log.
struct ClickRecorder : TagArtworkHandler
{
    int clicks = 0, browses = 0, removes = 0;
    void OnArtworkClick() override { ++clicks; }
    void OnArtworkBrowse() override { ++browses; }
    void OnArtworkRemove() override { ++removes; }
};

class ArtworkView : public ToolkitUi
{
protected:
    void SetUp() override
    {
        ToolkitUi::SetUp();
        char pattern[] = "/tmp/klangor-artwork-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        window.Open();
        AddPaintControlHost(&window, kTagArtworkId);
        LWindow::MoveControl(&window, kTagArtworkId, 10, 10, 216, 204);
        // The control host with this id and the handler are in place before Attach, which is given
        // the same window and id.
        artwork.handler = &recorder;
        artwork.Attach(&window, kTagArtworkId);
        ASSERT_NE(artwork.view.get(), nullptr);
        // Drops whatever opening the window logged, so a command line found later comes from the
        // test itself.
        window.log.clear();
    }
    void TearDown() override
    {
        // The menu test's presenter holds references to locals of its test body, so it is
        // withdrawn before the rest is taken down.
        platform::SetMenuPopupPresenter(nullptr);
        artwork.Detach();
        window.DestroyWindow();
        ToolkitUi::TearDown();
        std::string command = "rm -rf '" + root + "'";
        EXPECT_EQ(system(command.c_str()), 0);
    }
    // The extension in the name picks the format that convert writes. The check is an EXPECT
    // because an ASSERT cannot be used in a function that returns a value.
    std::string Picture(const std::string& name)
    {
        const std::string path = root + "/" + name;
        EXPECT_TRUE(RunTool({"convert", "-size", "30x20", "xc:blue", path})) << name;
        return path;
    }

    std::string root;
    RecordingWindow window;
    KRArtworkView artwork;
    ClickRecorder recorder;
};

TEST_F(ArtworkView, PicturesOfEachFormatShowAndOtherFilesDoNot)
{
    for (const char* name : {"a.jpg", "b.png", "c.bmp"}) {
        SCOPED_TRACE(name);
        const std::string path = Picture(name);
        EXPECT_TRUE(artwork.ShowFile(path));
        EXPECT_TRUE(artwork.HasPicture());
        EXPECT_EQ(artwork.Picture().format.width, 30u);
        EXPECT_EQ(artwork.ShownFile(), path);
    }
    const std::string text = root + "/notes.png";
    std::ofstream(text) << "no picture at all";
    EXPECT_FALSE(artwork.ShowFile(text));
    EXPECT_EQ(artwork.ShownFile(), text) << "remembered even when nothing decodes";
    EXPECT_FALSE(artwork.ShowFile(root + "/missing.png"));
    // An empty path also replaces the remembered file, so ShownFile no longer names missing.png.
    EXPECT_FALSE(artwork.ShowFile(""));
    EXPECT_EQ(artwork.ShownFile(), "");
}

TEST_F(ArtworkView, AWriterElsewhereIsWaitedForButNotForever)
{
    const std::string path = Picture("locked.png");
    {
        // Shared with another reader: no wait.
        ForeignLockHolder reader(path, LOCK_SH);
        // A holder that failed to get its lock would make the ShowFile check below prove nothing.
        ASSERT_TRUE(reader.held());
        EXPECT_TRUE(artwork.ShowFile(path));
    }
    {
        // A writer that lets go within the time limit.
        ForeignLockHolder writer(path, LOCK_EX, 400);
        ASSERT_TRUE(writer.held());
        EXPECT_TRUE(artwork.ShowFile(path));
    }
    {
        // A writer that keeps it: nothing is shown.
        ForeignLockHolder writer(path, LOCK_EX);
        ASSERT_TRUE(writer.held());
        EXPECT_FALSE(artwork.ShowFile(path));
    }
}

TEST_F(ArtworkView, ALeftClickBrowsesAndTheRightButtonOffersTheMenu)
{
    artwork.OnLButtonUp(20, 20);
    EXPECT_EQ(recorder.clicks, 1);

    // A picture has to be showing first, because "Remove" is expected among the offered titles.
    ASSERT_TRUE(artwork.ShowFile(Picture("shown.png")));
    std::vector<std::string> offered;
    platform::SetMenuPopupPresenter([&](platform::Menu& menu, platform::Window*, platform::Point) -> platform::MenuItem* {
        platform::MenuItem* chosen = nullptr;
        for (int i = 0; i < menu.ItemCount(); ++i) {
            offered.push_back(menu.ItemAt(i)->Title());
            if (menu.ItemAt(i)->Title() == "Remove")
                chosen = menu.ItemAt(i);
        }
        return chosen;
    });
    artwork.OnRButtonUp(20, 20);
    EXPECT_EQ(offered, (std::vector<std::string>{"Browse", "Remove"}));
    bool reached = false;
    for (const std::string& line : window.log)
        reached = reached || line == "command " + std::to_string(kArtworkMenuRemove);
    EXPECT_TRUE(reached) << "the choice goes to the page as its command";
}

} // namespace

// Under X (xvfb-run): the "Audio Tag Editor" sheet as real GTK windows. The
// artwork view draws the picture of the set (or "No Artwork Available"), a
// real click on the fifth star sets five stars, real clicks on the tabs show
// "Custom" and "Lyrics", every page is photographed into the build folder,
// and a real click on OK writes the rating.

#include "editor/tags/tag_editor.h"

#include "audio/meta/tags/picture_tags.h"
#include "audio/meta/tags/tag_set.h"
#include "platform/ui/application.h"
#include "platform/ui/gtk/gtk_backend.h"
#include "tests/effects/framework/dialogs/settings_dialog_gui_helper.h"
#include "tests/pinned_fonts.h"
#include "tests/run_loop_wait.h"
#include "tests/run_tool.h"
#include "tests/xtest_input.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

namespace {

using dialoggui::ClickControl;

// The share of the control's pixels on screen for which the test holds; it
// also sees the control's top left pixel.
double Share(LWindow* page, int32_t id, const std::function<bool(const guchar*, const guchar*)>& test)
{
    GtkWidget* w = platform::gtk::ControlWidget(LControl::Find(page->view.get(), id));
    int x = 0, y = 0;
    if (!w || !gtk_widget_get_mapped(w) || !xtest::WidgetOrigin(w, &x, &y))
        return -1;
    const int width = gtk_widget_get_allocated_width(w), height = gtk_widget_get_allocated_height(w);
    GdkPixbuf* shot = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), x, y, width, height);
    if (!shot)
        return -1;
    const int channels = gdk_pixbuf_get_n_channels(shot), stride = gdk_pixbuf_get_rowstride(shot);
    const guchar* pixels = gdk_pixbuf_get_pixels(shot);
    int hits = 0;
    for (int row = 0; row < height; ++row)
        for (int col = 0; col < width; ++col)
            hits += test(pixels + row * stride + col * channels, pixels) ? 1 : 0;
    g_object_unref(shot);
    return double(hits) / double(std::max(1, width * height));
}

bool Red(const guchar* c, const guchar*)
{
    return c[0] > 200 && c[1] < 60 && c[2] < 60;
}

// Text on the view's own background (its corner).
bool NotBackground(const guchar* c, const guchar* corner)
{
    return std::abs(int(c[0]) - int(corner[0])) + std::abs(int(c[1]) - int(corner[1])) +
               std::abs(int(c[2]) - int(corner[2])) >
           60;
}

// Clicks the tab whose label sits that far right of the strip's left edge.
void ClickTab(xtest::Input& input, LPropertySheet* sheet, int index)
{
    GtkWidget* tabs = platform::gtk::ControlWidget(sheet->tabView.get());
    int tx = 0, ty = 0;
    if (!tabs || !xtest::WidgetOrigin(tabs, &tx, &ty))
        return;
    GtkWidget* label =
        gtk_notebook_get_tab_label(GTK_NOTEBOOK(tabs), gtk_notebook_get_nth_page(GTK_NOTEBOOK(tabs), index));
    int lx = 0, ly = 0;
    if (!label || !xtest::WidgetOrigin(label, &lx, &ly))
        return;
    EXPECT_TRUE(xtest::ClickWidget(
        input, label, 0.5, [&] { return sheet->tabView->getCurrentTab() == index; },
        "clicking tab " + std::to_string(index)));
}

class TagEditorGui : public dialoggui::SettingsDialogGui
{
protected:
    // Runs the sheet with the script once its window is on the screen.
    bool Run(TagSet* tags, std::function<void(LPropertySheet*)> script)
    {
        xtest::PostUntil([script] {
            platform::Window* modal = platform::Application::Shared().ModalWindow();
            auto* sheet =
                modal ? dynamic_cast<LPropertySheet*>(GetBoundWindow(modal->ContentView())) : nullptr;
            if (!sheet)
                return false;
            platform::gtk::Sync();
            GtkWidget* mirror = platform::gtk::WindowWidget(sheet->nsWindow.get());
            if (!mirror || !gtk_widget_get_mapped(mirror))
                return false;
            if (!xtest::AwaitRedrawn(mirror))
                return false;
            script(sheet);
            return true;
        });
        return RunAudioTagEditor(nullptr, tags, true);
    }
};

TEST_F(TagEditorGui, PagesDrawAndARealClickOnTheFifthStarWritesTheTopRating)
{
    const std::string cover = folder_ + "/cover.png";
    ASSERT_TRUE(RunTool({"convert", "-size", "120x90", "xc:red", cover}));
    TagSet tags;
    ASSERT_TRUE(AddPicture(&tags, cover.c_str(), "front", 3));
    tags.Set("TITLE", "Night Drive");
    tags.Set("ARTIST", "The Examples");
    tags.Set("RATING", "200");
    tags.Set("DATE", "2019-05-06");
    tags.Set("TIME", "10:20:30");
    AddComment(&tags, "MusicMatch_Mood", "calm");
    AddComment(&tags, "Sort Show", "Evening");
    tags.Set("LYRICS", "First line of the song\nSecond line");

    const std::string tagsShot = testfonts::SnapshotPath("tag_editor_tags.png");
    const std::string customShot = testfonts::SnapshotPath("tag_editor_custom.png");
    const std::string lyricsShot = testfonts::SnapshotPath("tag_editor_lyrics.png");
    double redShare = -1;
    std::string dateText;
    int starsBefore = -1, starsAfter = -1, customTab = -1, lyricsTab = -1;
    bool clickedOk = false;
    const bool accepted = Run(&tags, [&](LPropertySheet* sheet) {
        auto* page = dynamic_cast<KRTagsPage*>(sheet->tabView->PageAt(0));
        if (!page)
            return;
        redShare = Share(page, kTagArtworkId, Red);
        // The picker in its form line is one field with the whole moment.
        if (GtkWidget* picker = platform::gtk::ControlWidget(LControl::Find(page->view.get(), kTagDateId))) {
            GList* children = gtk_container_get_children(GTK_CONTAINER(picker));
            if (children && GTK_IS_ENTRY(children->data))
                dateText = gtk_entry_get_text(GTK_ENTRY(children->data));
            g_list_free(children);
        }
        starsBefore = page->Stars();
        // The fifth star: 20 pixels each from the control's left edge.
        GtkWidget* stars = platform::gtk::ControlWidget(LControl::Find(page->view.get(), kTagRatingId));
        const int width = stars ? gtk_widget_get_allocated_width(stars) : 0;
        if (width > 0)
            xtest::ClickWidget(
                input, stars, (4 * 20 + 10) / double(width), [&] { return page->Stars() == 5; },
                "clicking the fifth star");
        starsAfter = page->Stars();
        input.MoveTo(5, 5); // off the stars, so they show the value, not the hover
        EXPECT_TRUE(xtest::AwaitRedrawn(stars));
        EXPECT_TRUE(platform::gtk::SaveScreenshot(tagsShot.c_str()));
        ClickTab(input, sheet, 1);
        customTab = sheet->tabView->getCurrentTab();
        EXPECT_TRUE(xtest::AwaitRedrawn(platform::gtk::WindowWidget(sheet->nsWindow.get())));
        EXPECT_TRUE(platform::gtk::SaveScreenshot(customShot.c_str()));
        ClickTab(input, sheet, 2);
        lyricsTab = sheet->tabView->getCurrentTab();
        EXPECT_TRUE(xtest::AwaitRedrawn(platform::gtk::WindowWidget(sheet->nsWindow.get())));
        EXPECT_TRUE(platform::gtk::SaveScreenshot(lyricsShot.c_str()));
        clickedOk = ClickControl(
            input, LControl::Find(sheet->view.get(), kCmdOK), 40,
            [&] { return !sheet->IsShown() || sheet->closing; }, "OK");
        if (!clickedOk)
            SendCommandToWindow(kCmdCancel, 0, sheet);
    });
    EXPECT_TRUE(clickedOk);
    EXPECT_TRUE(accepted);
    EXPECT_GT(redShare, 0.9) << "the picture fills the view";
    EXPECT_EQ(dateText, "2019-05-06 10:20:30");
    EXPECT_STREQ(tags.Get("DATE"), "2019-05-06");
    EXPECT_STREQ(tags.Get("TIME"), "10:20:30");
    EXPECT_EQ(starsBefore, 4);
    EXPECT_EQ(starsAfter, 5);
    EXPECT_EQ(customTab, 1);
    EXPECT_EQ(lyricsTab, 2);
    EXPECT_STREQ(tags.Get("RATING"), "255");
    EXPECT_EQ(GetCommentCount(tags), 2) << "the visited Custom page wrote its rows back";
    EXPECT_STREQ(tags.Get("LYRICS"), "First line of the song\nSecond line");
    for (const std::string& shot : {tagsShot, customShot, lyricsShot})
        EXPECT_GT(std::filesystem::file_size(shot), 1000u) << shot;
}

TEST_F(TagEditorGui, WithoutAPictureTheViewSaysSo)
{
    TagSet tags;
    tags.Set("TITLE", "No cover");
    const std::string shot = testfonts::SnapshotPath("tag_editor_no_artwork.png");
    double textShare = -1;
    Run(&tags, [&](LPropertySheet* sheet) {
        auto* page = dynamic_cast<KRTagsPage*>(sheet->tabView->PageAt(0));
        if (page)
            textShare = Share(page, kTagArtworkId, NotBackground);
        EXPECT_TRUE(platform::gtk::SaveScreenshot(shot.c_str()));
        SendCommandToWindow(kCmdCancel, 0, sheet);
    });
    // Some pixels of text on the background: neither blank nor filled.
    EXPECT_GT(textShare, 0.005);
    EXPECT_LT(textShare, 0.3);
}

} // namespace

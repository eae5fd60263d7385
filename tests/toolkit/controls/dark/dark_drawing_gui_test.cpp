// Under X (xvfb-run) at GDK_SCALE 1 and 2: a dark dialog holding one
// control of every kind is painted by the toolkit's dark drawing in place of
// the theme, photographed into the build folder; the real pointer moved onto
// a push button changes its face; closing the dialog leaves no state record.

#include "platform/ui/gtk/gtk_backend.h"
#include "platform/ui/gtk/gtk_scroll_view.h"
#include "platform/ui/text_field.h"
#include "tests/pinned_fonts.h"
#include "tests/toolkit/controls/dark/scaled_gtk_fixture.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "tests/xtest_input.h"
#include "toolkit/controls/button.h"
#include "toolkit/controls/combo_box.h"
#include "toolkit/controls/dark/dark_records.h"
#include "toolkit/controls/dark/dark_theme.h"
#include "toolkit/controls/list_view.h"
#include "toolkit/controls/number_input.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/controls/text_input.h"
#include "toolkit/controls/value_controls.h"
#include "toolkit/paint/host/paint_control.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/dialogs/tab_view.h"
#include "toolkit/window/frames/scroll_view.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>

namespace {

// The colour the display shows at a root point.
std::array<int, 3> RootPixel(int x, int y)
{
    GdkPixbuf* pb = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), x, y, 1, 1);
    if (!pb)
        return {-1, -1, -1};
    const guchar* p = gdk_pixbuf_get_pixels(pb);
    std::array<int, 3> rgb{p[0], p[1], p[2]};
    g_object_unref(pb);
    return rgb;
}

// The first and last pixel columns of a root rectangle (points) holding a
// pixel brighter than the threshold (-1 when none), and its width in pixels.
std::array<int, 3> BrightColumns(int x, int y, int w, int h, int threshold = 150)
{
    std::array<int, 3> span{-1, -1, 0};
    GdkPixbuf* pb = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), x, y, w, h);
    if (!pb)
        return span;
    const guchar* px = gdk_pixbuf_get_pixels(pb);
    const int stride = gdk_pixbuf_get_rowstride(pb), channels = gdk_pixbuf_get_n_channels(pb);
    span[2] = gdk_pixbuf_get_width(pb);
    for (int row = 0; row < gdk_pixbuf_get_height(pb); ++row)
        for (int col = 0; col < span[2]; ++col)
            if (px[row * stride + col * channels] > threshold) {
                if (span[0] < 0 || col < span[0])
                    span[0] = col;
                span[1] = std::max(span[1], col);
            }
    g_object_unref(pb);
    return span;
}

class DarkDrawingGui : public ScaledGtkWindowGui
{
protected:
    // The root point of a point of the control.
    bool RootPoint(int32_t id, int px, int py, int* x, int* y)
    {
        GtkWidget* widget = platform::gtk::ControlWidget(LControl::Find(win->view.get(), id));
        if (!widget || !xtest::WidgetOrigin(widget, x, y))
            return false;
        *x += px;
        *y += py;
        return true;
    }
};

TEST_P(DarkDrawingGui, EveryKindDrawsDarkAndTheRealPointerHoversAPushButton)
{
    const int s = GetParam();
    const int before = LDarkStateRecord::Live();
    ASSERT_TRUE(
        LWindow::CreateTopLevelWindow(win.get(), 640 * s, 330 * s, platform::kStyleTitled, false, nullptr));
    win->isOpen = true;
    win->nsWindow->SetTitle("Dark drawing");
    win->nsWindow->MakeKeyAndOrderFront();
    LWindow* w = win.get();
    LGroup::CreateAt(w, 1, "Output", 10, 10, 260, 120);
    LButton::CreateRadioButton(w, 2, "Mono", 20, 34, 100, 20);
    LButton::CreateRadioButton(w, 3, "Stereo", 130, 34, 100, 20);
    LButton::SetState(w->view.get(), 2, 1);
    LButton::CreateCheckBox(w, 4, "Normalize", 20, 64, 140, 20);
    LButton::SetState(w->view.get(), 4, 1);
    LButton::CreateMixedCheckBox(w, 5, 170, 64);
    LTextStatic::CreateAt(w, 6, "Gain", {0, 0}, 20, 96, 60, 20);
    LTextInput::CreateAt(w, 7, 0, 290, 10, 150);
    LTextField::SetText(w, 7, "Take 1");
    LPullDownList::CreateAt(w, 8, 290, 44, 150);
    LPullDownList::AddItem(w->view.get(), 8, "WAV");
    LPullDownList::SetSelectedIndex(w->view.get(), 8, 0);
    LComboBox::CreateAt(w, 9, 290, 78, 150);
    LComboBox::AddItem(w->view.get(), 9, "44100");
    LSeparator::CreateAt(w, 10, 10, 140, 520);
    LTrackBar::CreateAt(w, 13, LTrackBarFlags{}, 10, 160, 250);
    LInputUpDown::CreateAt(w, 14, 0, 290, 160, 100, 0);
    LButton::CreateCoolButton(w, 20, "Cool");
    LWindow::MoveControl(w, 20, 10 * s, 200 * s, 100 * s, 24 * s);
    LScrollBar::CreateHorizontal(w, 16);
    LWindow::MoveControl(w, 16, 130 * s, 205 * s, 200 * s, 15 * s);
    LScrollBar::SetRange(w->view.get(), 16, 100);
    const LVColDynamicGlobal columns[] = {{"Name", 20, 0, true}, {nullptr, 0, 0, false}};
    LListFlags sortable;
    sortable.sortableHeader = true;
    LCocoaListViewImpl* list = LListView::CreateAt(w, 30, sortable, columns, nullptr, 460, 10, 170, 120);
    ASSERT_NE(list, nullptr);
    LCocoaListViewManager* rows = LListView::Manager(w->view.get(), 30);
    for (const char* t : {"Intro", "Chorus"})
        rows->addRow(&t, 1, -1, false, false);
    rows->ReloadAndRestoreSelectionsNow(true);
    rows->sortRowsUsingColumn(0, true);
    LListView::SelectRow(w->view.get(), 30, 0);
    // Made without the dark flag: the window's turn to dark reaches it.
    ApplyDarkThemeToSubviews(w->view.get(), true);
    ASSERT_TRUE(IsDarkThemeEnabled(list));
    // Static texts right aligned and justified: drawn by the toolkit, the
    // justified one centred (the label widget would put it left).
    LTextStatic::CreateAt(w, 22, "Right", {0, 2}, 100, 96, 150, 20);
    LTextStatic::CreateAt(w, 23, "Even", {0, 0}, 290, 120, 150, 20);
    dynamic_cast<platform::TextLabel*>(LControl::Find(w->view.get(), 23))->alignment = 3;
    LTabView::Create(w, 24);
    const char* tabLabels[] = {"General", "Advanced", nullptr};
    LTabView::AddTabs(w->view.get(), 24, tabLabels);
    LControl::Find(w->view.get(), 24)->SetFrame({10, 232, 270, 40});
    LButton::CreatePushButtonAt(w, 21, "Apply", 300, 280, 100, 24);
    LButton::CreatePushButtonAt(w, kCmdOK, "OK", 420, 280, 100, 24);
    for (int32_t id : {1, 2, 4, 6, 8, 9, 10, 13, 16, 20, 21, 22, 23})
        EXPECT_TRUE(LControl::Find(w->view.get(), id)->DrawsOverWidget()) << id;
    platform::gtk::Sync();
    GtkWidget* reference = platform::gtk::ControlWidget(LControl::Find(w->view.get(), 21));
    ASSERT_NE(reference, nullptr);
    ASSERT_TRUE(xtest::Await([&] { return gtk_widget_get_mapped(reference); }));
    input.MoveTo(0, 0);
    ASSERT_TRUE(xtest::AwaitRedrawn(gtk_widget_get_toplevel(reference))) << "the window was never drawn";
    std::string shot = testfonts::SnapshotPath("dark_drawing_scale" + std::to_string(s) + "_gui.png");
    ASSERT_TRUE(platform::gtk::SaveScreenshot(shot.c_str()));

    // The palette on the display, not the theme's: the faces of the
    // pull-down list (48 grey) and of the push button (the 92 to 64 gradient).
    int x = 0, y = 0;
    ASSERT_TRUE(RootPoint(8, 4, 4, &x, &y));
    EXPECT_EQ(RootPixel(x, y), (std::array<int, 3>{48, 48, 48}));
    ASSERT_TRUE(RootPoint(21, 4, 12, &x, &y));
    auto face = RootPixel(x, y);
    EXPECT_NEAR(face[0], 78, 4);
    EXPECT_EQ(face[0], face[2]);

    // The texts where the toolkit puts them: right at the right, justified centred.
    for (int32_t id : {22, 23}) {
        SCOPED_TRACE(id);
        int lx = 0, ly = 0;
        ASSERT_TRUE(RootPoint(id, 0, 0, &lx, &ly));
        auto span = BrightColumns(lx, ly, 150, 20);
        ASSERT_GE(span[0], 0) << "no text shown";
        const int k = span[2] / 150;
        if (id == 22)
            EXPECT_GT(span[1], span[2] - 5 * k);
        else
            EXPECT_NEAR((span[0] + span[1]) / 2.0, span[2] / 2.0, 4.0 * k);
    }
    // The tab labels light on the dark tabs.
    {
        GtkWidget* notebook = platform::gtk::ControlWidget(LControl::Find(w->view.get(), 24));
        ASSERT_TRUE(notebook && GTK_IS_NOTEBOOK(notebook));
        GtkWidget* page = gtk_notebook_get_nth_page(GTK_NOTEBOOK(notebook), 1);
        GtkWidget* tab = gtk_notebook_get_tab_label(GTK_NOTEBOOK(notebook), page);
        ASSERT_NE(tab, nullptr);
        int tx = 0, ty = 0;
        ASSERT_TRUE(xtest::WidgetOrigin(tab, &tx, &ty));
        auto span =
            BrightColumns(tx, ty, gtk_widget_get_allocated_width(tab), gtk_widget_get_allocated_height(tab));
        EXPECT_GE(span[0], 0) << "the label is light";
    }

    // The outline view without the focus: rows on 48 grey, the selection 100 grey.
    {
        GtkWidget* scrolled = platform::gtk::ControlWidget(list);
        ASSERT_NE(scrolled, nullptr);
        GtkWidget* tree = gtk_bin_get_child(GTK_BIN(scrolled));
        ASSERT_TRUE(tree && GTK_IS_TREE_VIEW(tree));
        EXPECT_FALSE(gtk_widget_has_focus(tree));
        for (int row : {0, 1}) {
            GtkTreePath* path = gtk_tree_path_new_from_indices(row, -1);
            GdkRectangle area;
            gtk_tree_view_get_background_area(GTK_TREE_VIEW(tree), path, nullptr, &area);
            gtk_tree_path_free(path);
            int wx = 0, wy = 0;
            gtk_tree_view_convert_bin_window_to_widget_coords(GTK_TREE_VIEW(tree), area.x, area.y, &wx, &wy);
            int ox = 0, oy = 0;
            ASSERT_TRUE(xtest::WidgetOrigin(tree, &ox, &oy));
            int grey = row == 0 ? 100 : 48;
            // Right of the text, across the row's whole width.
            EXPECT_EQ(RootPixel(ox + gtk_widget_get_allocated_width(tree) - 12, oy + wy + area.height / 2),
                      (std::array<int, 3>{grey, grey, grey}))
                << "row " << row;
        }
    }

    // The sorted column's header: the toolkit's chevron, 15 points in from the
    // cell's right edge, its point up at 6.5 points.
    {
        GtkWidget* tree = gtk_bin_get_child(GTK_BIN(platform::gtk::ControlWidget(list)));
        GtkTreeViewColumn* column = gtk_tree_view_get_column(GTK_TREE_VIEW(tree), 0);
        ASSERT_NE(column, nullptr);
        EXPECT_FALSE(gtk_tree_view_column_get_sort_indicator(column)) << "not the theme's arrow";
        GtkWidget* header = gtk_tree_view_column_get_button(column);
        ASSERT_NE(header, nullptr);
        int hx = 0, hy = 0;
        ASSERT_TRUE(xtest::WidgetOrigin(header, &hx, &hy));
        const int cx = hx + gtk_widget_get_allocated_width(header) - 15 + 3;
        // Brighter than the header's 48 grey.
        auto span = BrightColumns(cx - 4, hy + 5, 8, 2, 60);
        EXPECT_GE(span[0], 0) << "the chevron's point";
        EXPECT_EQ(BrightColumns(cx - 1, hy + 9, 2, 2, 60)[0], -1) << "open below the point";
    }

    // The real pointer onto the button: the next paint shows the hover face.
    input.MoveTo((x + 40) * s, y * s);
    ASSERT_TRUE(xtest::Await([&] { return RootPixel(x, y) != face; }));
    auto hovered = RootPixel(x, y);
    EXPECT_NEAR(hovered[0], 88, 4); // the middle of 100 to 75
    // And off it again.
    input.MoveTo(0, 0);
    ASSERT_TRUE(xtest::Await([&] { return RootPixel(x, y) == face; }));

    win->DestroyWindow();
    platform::gtk::Sync();
    win.reset();
    while (platform::RunLoop::PendingPosts() > 0)
        platform::RunLoop::Step(false);
    // The widgets' records go as GTK finalizes them.
    xtest::Await([&] { return LDarkStateRecord::Live() == before; });
    EXPECT_EQ(LDarkStateRecord::Live(), before);
}

// An editable combo box being edited: the dark face leaves the text to GTK's
// entry, which sits in the combo's inner box and is drawn over the face.
TEST_P(DarkDrawingGui, AnEditedComboBoxShowsItsTextInTheEntry)
{
    const int s = GetParam();
    xtest::GtkCriticals criticals;
    ASSERT_TRUE(
        LWindow::CreateTopLevelWindow(win.get(), 300 * s, 120 * s, platform::kStyleTitled, false, nullptr));
    win->isOpen = true;
    win->nsWindow->SetTitle("Dark combo box");
    win->nsWindow->MakeKeyAndOrderFront();
    LWindow* w = win.get();
    LComboBox::CreateAt(w, 9, 20, 20, 150);
    LComboBox::AddItem(w->view.get(), 9, "44100");
    LComboBox::SetText(w, 9, "44100");
    ApplyDarkThemeToSubviews(w->view.get(), true);
    auto* combo = dynamic_cast<platform::ComboBox*>(LControl::Find(w->view.get(), 9));
    ASSERT_NE(combo, nullptr);
    ASSERT_TRUE(combo->DrawsOverWidget());
    platform::gtk::Sync();
    GtkWidget* widget = platform::gtk::ControlWidget(combo);
    ASSERT_NE(widget, nullptr);
    ASSERT_TRUE(xtest::Await([&] { return gtk_widget_get_mapped(widget); }));
    ASSERT_TRUE(w->nsWindow->MakeFirstResponder(combo));
    ASSERT_TRUE(xtest::Await([&] { return combo->IsEditing() && combo->ShowsWidgetEditor(); }));
    input.MoveTo(0, 0);
    platform::gtk::Sync();
    ASSERT_TRUE(xtest::AwaitRedrawn(gtk_widget_get_toplevel(widget))) << "the editing combo was never drawn";
    std::string shot = testfonts::SnapshotPath("dark_combo_editing_scale" + std::to_string(s) + "_gui.png");
    ASSERT_TRUE(platform::gtk::SaveScreenshot(shot.c_str()));

    // Left of the arrow box: the light digits of the text.
    int x = 0, y = 0;
    ASSERT_TRUE(RootPoint(9, 0, 0, &x, &y));
    auto span = BrightColumns(x + 2, y, 150 - 22, gtk_widget_get_allocated_height(widget));
    EXPECT_GE(span[0], 0) << "no text shown";
    EXPECT_EQ(criticals.count, 0) << criticals.first;
    win->DestroyWindow();
    platform::gtk::Sync();
}

// A scroll view of paint controls on the display: its dark scroller objects
// paint the bars in place of the theme, follow the scrolling, and give the
// bars back to the theme when the view turns light.
TEST_P(DarkDrawingGui, AScrollViewOfPaintControlsShowsItsDarkScrollers)
{
    const int s = GetParam();
    ASSERT_TRUE(
        LWindow::CreateTopLevelWindow(win.get(), 300 * s, 160 * s, platform::kStyleTitled, false, nullptr));
    win->isOpen = true;
    win->nsWindow->SetTitle("Dark scrollers");
    win->nsWindow->MakeKeyAndOrderFront();
    auto scroll = platform::MakeRef<LCustomCocoaScrollView>(platform::Rect{20, 20, 215, 100}, 40);
    win->view->AddSubview(scroll.get());
    auto paint = platform::MakeRef<LCocoaPaintControlImpl>(platform::Rect{0, 0, 800, 400}, 41, win.get());
    scroll->SetSubView(paint.get());
    ApplyDarkThemeToSubviews(win->view.get(), true);
    ASSERT_TRUE(scroll->VerticalScroller()->DrawsOverWidget());
    platform::gtk::Sync();
    GtkWidget* widget = platform::gtk::ControlWidget(scroll.get());
    ASSERT_NE(widget, nullptr);
    ASSERT_TRUE(xtest::Await([&] { return gtk_widget_get_mapped(widget); }));
    ASSERT_TRUE(platform::gtk::MirrorShowsScroller(scroll.get(), true));
    input.MoveTo(0, 0);
    ASSERT_TRUE(xtest::AwaitRedrawn(gtk_widget_get_toplevel(widget))) << "the scrollers were never drawn";
    std::string shot = testfonts::SnapshotPath("dark_scrollers_scale" + std::to_string(s) + "_gui.png");
    ASSERT_TRUE(platform::gtk::SaveScreenshot(shot.c_str()));

    int ox = 0, oy = 0;
    ASSERT_TRUE(xtest::WidgetOrigin(widget, &ox, &oy));
    // The vertical bar (x 200 to 215, y 0 to 85): the knob, a quarter of it,
    // at the top; the 64 grey track below. The horizontal bar likewise.
    const int vx = ox + 207, hy = oy + 92;
    EXPECT_EQ(RootPixel(vx, oy + 10), (std::array<int, 3>{100, 100, 100})) << "vertical knob";
    EXPECT_EQ(RootPixel(vx, oy + 60), (std::array<int, 3>{64, 64, 64})) << "vertical track";
    EXPECT_EQ(RootPixel(ox + 20, hy), (std::array<int, 3>{100, 100, 100})) << "horizontal knob";
    EXPECT_EQ(RootPixel(ox + 150, hy), (std::array<int, 3>{64, 64, 64})) << "horizontal track";

    // Scrolled to the end: the knob moves down in the next paint.
    scroll->ScrollPoint({0, 300});
    platform::gtk::Sync();
    ASSERT_TRUE(xtest::Await([&] { return RootPixel(vx, oy + 75) == std::array<int, 3>{100, 100, 100}; }));
    EXPECT_EQ(RootPixel(vx, oy + 10), (std::array<int, 3>{64, 64, 64}));

    // Light: plain scrollers, the theme's bars.
    EnableDarkTheme(scroll.get(), false);
    ASSERT_FALSE(scroll->VerticalScroller()->DrawsOverWidget());
    platform::gtk::Sync();
    EXPECT_TRUE(xtest::Await([&] { return RootPixel(vx, oy + 30) != std::array<int, 3>{64, 64, 64}; }));
    win->DestroyWindow();
    platform::gtk::Sync();
}

INSTANTIATE_TEST_SUITE_P(Scales, DarkDrawingGui, testing::Values(1, 2));

} // namespace

// Under X: the quick menu that a selection dragged with real X input brings up
// over the main waveform. A click on a row runs that row's command in the
// main window; the menu stays where it opened while the pointer moves and
// does not come back under the pointer after a click; when it goes (Escape,
// a dialog taking the keyboard) the pixels it covered are the waveform's
// again. Screenshots go to the snapshot folder.

#include <gtest/gtest.h> // before the X headers, whose macros clash with it

#include "app/mainwindow/main_dialog.h"
#include "editor/commands/clipboard/audio_clipboard.h"
#include "editor/filewindow/file_window.h"
#include "effects/framework/dialogs/amplify_dialog.h"
#include "platform/graphics/image.h"
#include "platform/graphics/raster.h"
#include "platform/ui/gtk/gtk_backend.h"
#include "tests/app/mainwindow/main_window_gui_helper.h"
#include "tests/editor/files/raw_dialog_test_helper.h"
#include "tests/input_handled.h"
#include "tests/pinned_fonts.h"
#include "tests/xtest_input.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"

#include <X11/keysym.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

namespace {

// The pixels of a rectangle of the screen, read from a screenshot.
struct Patch
{
    int x = 0, y = 0, width = 0, height = 0;
    std::vector<uint8_t> rgb;
};

bool Same(const LRectangle& a, const LRectangle& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

class MainDialogQuickMenuGui : public LaunchedMainWindowGui
{
protected:
    MainDialogQuickMenuGui() : LaunchedMainWindowGui("klangor-quick-menu-gui") {}

    // A 4 s stereo sweep opened through the main window; its main view on
    // screen, with the view's origin in ox_, oy_.
    KRWaveformView* OpenSong()
    {
        const std::string path = root_ + "/song.wav";
        EXPECT_EQ(system(("sox -n -r 44100 -c 2 -b 16 '" + path + "' synth 4 sine 200-2000 vol 0.5").c_str()),
                  0)
            << "sox is missing";
        if (!window_->filesFacet.OpenFile(path.c_str()))
            return nullptr;
        file_ = window_->Documents().GetActiveFileWindow();
        if (!file_)
            return nullptr;
        KRWaveformView& v = file_->mainView;
        GtkWidget* area = nullptr;
        // The opened file's view on screen and drawn.
        if (!xtest::Await([&] {
                platform::gtk::Sync();
                area = platform::gtk::ControlWidget(v.view.get());
                return area && gtk_widget_get_mapped(area);
            }) ||
            !xtest::AwaitRedrawn(area))
            return nullptr;
        if (!area || !xtest::WidgetOrigin(area, &ox_, &oy_) || v.width < 400 || v.height < 200)
            return nullptr;
        return &v;
    }
    // A selection dragged as a person does, ending with the button's release
    // at (to, y) in view pixels; true when the quick menu came up.
    bool DragSelection(KRWaveformView& v, int from, int to, int y)
    {
        input_.MoveTo(ox_ + from, oy_ + y);
        if (!xtest::AwaitInputHandled())
            return false;
        input_.Button(1, true);
        if (!xtest::Await([&] { return v.IsDraggingSelection(); }))
            return false;
        // Each motion reaches the view before the next goes.
        for (int x = from; x <= to; x += 20) {
            input_.MoveTo(ox_ + x, oy_ + y);
            if (!xtest::Await([&] { return std::abs(v.lastPointerColumn - x) <= 1; })) {
                ADD_FAILURE() << "the view never saw the pointer at column " << x;
                return false;
            }
        }
        input_.MoveTo(ox_ + to, oy_ + y);
        if (!xtest::AwaitInputHandled())
            return false;
        input_.Button(1, false);
        return xtest::Await([&] { return v.quickMenuFlag; });
    }
    // The middle of the box row whose command is kind, in screen pixels. The
    // menu tests a click 10 pixels right of the pointer, as it stores it.
    bool RowPoint(const KRWaveformView& v, uint32_t kind, int* x, int* y) const
    {
        for (const QuickMenuItem* i = v.quickMenus[0].items.first.get(); i; i = i->next.get())
            if (i->kind == kind) {
                *x = ox_ + (i->rect.left + i->rect.right) / 2 - 10;
                *y = oy_ + (i->rect.top + i->rect.bottom) / 2;
                return true;
            }
        return false;
    }
    void Click(int x, int y)
    {
        // Each step reaches the program before the next; done when what it posted has run.
        input_.MoveTo(x, y);
        EXPECT_TRUE(xtest::AwaitInputHandled());
        input_.Button(1, true);
        EXPECT_TRUE(xtest::AwaitInputHandled());
        input_.Button(1, false);
        EXPECT_TRUE(xtest::AwaitInputHandled() && xtest::Await([] { return platform::RunLoop::PendingPosts() == 0; }))
            << "the click was never handled";
    }
    // The view's rectangle r (view pixels) as the screen shows it now.
    bool Grab(const char* name, const LRectangle& r, Patch* out)
    {
        if (!file_ || !xtest::AwaitRedrawn(platform::gtk::ControlWidget(file_->mainView.view.get())))
            return false;
        const std::string shot = testfonts::SnapshotPath(name);
        if (!platform::gtk::SaveScreenshot(shot.c_str()))
            return false;
        std::shared_ptr<platform::Image> image = platform::Image::FromFile(shot);
        if (!image || image->Representations().empty())
            return false;
        const platform::Raster* raster = image->Representations()[0].raster.get();
        *out = Patch{ox_ + r.left, oy_ + r.top, r.right - r.left, r.bottom - r.top, {}};
        for (int y = 0; y < out->height; ++y)
            for (int x = 0; x < out->width; ++x) {
                uint8_t p[4];
                raster->ReadPixel(out->x + x, out->y + y, p);
                out->rgb.insert(out->rgb.end(), p, p + 3);
            }
        return true;
    }
    // Pixels of a and b that differ by more than a rounding step.
    static int Differing(const Patch& a, const Patch& b)
    {
        if (a.rgb.size() != b.rgb.size())
            return -1;
        int n = 0;
        for (size_t i = 0; i < a.rgb.size(); i += 3)
            for (size_t c = 0; c < 3; ++c)
                if (std::abs(int(a.rgb[i + c]) - int(b.rgb[i + c])) > 2) {
                    ++n;
                    break;
                }
        return n;
    }
    // The waveform with nothing over it at r, once the background analysis
    // has stopped changing what the view shows.
    bool SteadyReference(const LRectangle& r, Patch* out)
    {
        Patch before;
        if (!Grab("quick_menu_reference_gui.png", r, &before))
            return false;
        for (int tries = 0; tries < 20; ++tries) {
            xtest::RunFor(400); // fixed wait: the poll's step; two looks this far apart agree when steady
            if (!Grab("quick_menu_reference_gui.png", r, out))
                return false;
            if (Differing(before, *out) == 0)
                return true;
            before = *out;
        }
        return false;
    }

    xtest::Input input_;
    KRFileWindow* file_ = nullptr;
    int ox_ = 0, oy_ = 0;
};

TEST_F(MainDialogQuickMenuGui, AClickOnARowRunsItsCommand)
{
    ASSERT_TRUE(input_.Usable()) << "libXtst is missing";
    KRWaveformView* v = OpenSong();
    ASSERT_NE(v, nullptr);
    const int y = v->height / 2;
    struct Case
    {
        uint32_t kind;
        const char* row;
        std::function<void(const KRWaveformView&, LSoundTime start, LSoundTime end)> check;
    };
    const Case cases[] = {
        {2004, "Copy",
         [](const KRWaveformView&, LSoundTime start, LSoundTime end) {
             const LCutListAudio* copied = GetAudioClipboardRing().Last();
             ASSERT_NE(copied, nullptr) << "nothing was copied";
             EXPECT_EQ(copied->GetLength(), end - start);
         }},
        {5007, "Zoom to Selection",
         [](const KRWaveformView& view, LSoundTime start, LSoundTime end) {
             // The view shows the selection and little else.
             EXPECT_LE(view.visibleStart, start);
             EXPECT_GE(view.visibleStart + view.visibleLength, end);
             EXPECT_LE(view.visibleLength, (end - start) * 11 / 10);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        // A plain click first, so the drag starts a new selection rather
        // than moving an edge of the last one.
        Click(ox_ + v->width * 4 / 5, oy_ + y);
        ASSERT_TRUE(DragSelection(*v, v->width / 5, v->width * 2 / 5, y)) << "the menu never opened";
        const LSoundTime start = v->selection.start, end = v->selection.end;
        ASSERT_LT(start, end);
        int x = 0, row = 0;
        ASSERT_TRUE(RowPoint(*v, c.kind, &x, &row));
        Click(x, row);
        // The command is posted; it has run once the posts are done.
        ASSERT_TRUE(xtest::Await([] { return platform::RunLoop::PendingPosts() == 0; }));
        c.check(*v, start, end);
        EXPECT_FALSE(v->quickMenuFlag);
    }
    EXPECT_TRUE(platform::gtk::SaveScreenshot(testfonts::SnapshotPath("quick_menu_after_zoom_gui.png").c_str()));
}

TEST_F(MainDialogQuickMenuGui, TheMenuStaysWhereItOpenedAndAClickDoesNotBringItBack)
{
    ASSERT_TRUE(input_.Usable()) << "libXtst is missing";
    KRWaveformView* v = OpenSong();
    ASSERT_NE(v, nullptr);
    const int y = v->height / 2, to = v->width * 2 / 5;
    ASSERT_TRUE(DragSelection(*v, v->width / 5, to, y)) << "the menu never opened";
    const QuickMenu& m = v->quickMenus[0];
    const LRectangle placed = m.box;
    // Opened right of the pointer, its rows centred on the pointer's row.
    EXPECT_EQ(placed.left, to + 10);
    EXPECT_EQ(placed.top, y - m.items.Count() * int(m.itemHeight) / 2);
    Patch shown;
    ASSERT_TRUE(Grab("quick_menu_open_gui.png", placed, &shown));

    // Over its rows, beside it and far from it: the box stays, and so do its pixels.
    const int points[][2] = {{placed.left + 20, placed.top + 5},
                             {placed.right + 60, placed.bottom + 40},
                             {v->width - 150, 40},
                             {30, v->height - 60},
                             {placed.left + 5, placed.bottom - 5}};
    for (const auto& p : points) {
        input_.MoveTo(ox_ + p[0], oy_ + p[1]);
        // The motion handled: a box that followed the pointer would have moved.
        ASSERT_TRUE(xtest::AwaitInputHandled());
    }
    // Back where the menu opened, so the same row is framed as then.
    input_.MoveTo(ox_ + to, oy_ + y);
    Patch afterMoves;
    ASSERT_TRUE(Grab("quick_menu_after_moves_gui.png", placed, &afterMoves));
    EXPECT_TRUE(v->quickMenuFlag);
    EXPECT_TRUE(Same(m.box, placed));
    EXPECT_EQ(Differing(shown, afterMoves), 0) << "the menu's pixels moved";

    // A click on a row closes it; its release does not open it again at the pointer.
    int x = 0, row = 0;
    ASSERT_TRUE(RowPoint(*v, 2004, &x, &row));
    Click(x, row);
    xtest::RunFor(300); // fixed wait: the release must not bring the menu back
    EXPECT_FALSE(v->quickMenuFlag) << "the menu came back at " << m.box.left << "," << m.box.top;
    EXPECT_TRUE(Same(m.box, placed));
}

// How the menu goes while the selection's pixels stay: Escape clears the
// selection; the Amplify dialog, opened by its shortcut with the pointer over
// the waveform, takes the keyboard and is cancelled.
TEST_F(MainDialogQuickMenuGui, WhatTheMenuCoveredIsDrawnAgainWhenItGoes)
{
    ASSERT_TRUE(input_.Usable()) << "libXtst is missing";
    KRWaveformView* v = OpenSong();
    ASSERT_NE(v, nullptr);
    const int y = v->height / 2, from = v->width / 5, to = v->width * 2 / 5;
    // Where the menu opens, well right of the selection and the cursor.
    const int rows = 5;
    const int itemHeight = int(v->quickMenus[0].itemHeight);
    input_.MoveTo(ox_ + to, oy_ + y);
    ASSERT_TRUE(xtest::AwaitInputHandled()) << "the pointer never came over the waveform";
    struct Case
    {
        const char* how;
        std::function<void(bool* closedWhileAway)> send;
    };
    const Case cases[] = {
        {"Escape",
         [&](bool* closed) {
             input_.Tap(XK_Escape);
             xtest::Await([&] { return !v->quickMenuFlag; });
             *closed = !v->quickMenuFlag;
         }},
        {"a dialog",
         [&](bool* closed) {
             bool answered = false;
             rawdialogs::Respond<AmplifyDialog>([&, closed](AmplifyDialog& d) {
                 GtkWidget* mirror = nullptr;
                 xtest::Await([&] {
                     platform::gtk::Sync();
                     mirror = platform::gtk::WindowWidget(d.nsWindow.get());
                     return mirror != nullptr && gtk_widget_get_mapped(mirror);
                 });
                 // The dialog takes the keyboard once it is up.
                 *closed = xtest::Await([&] { return !v->quickMenuFlag; }, 3000);
                 // Cancelled with the pointer, as a person does.
                 GtkWidget* cancel = platform::gtk::ControlWidget(LControl::Find(d.view.get(), kCmdCancel));
                 int x = 0, y = 0;
                 if (cancel && xtest::WidgetOrigin(cancel, &x, &y))
                     input_.Click(x + gtk_widget_get_allocated_width(cancel) / 2,
                                  y + gtk_widget_get_allocated_height(cancel) / 2);
                 answered = true;
             });
             input_.Tap(XK_a, false, true);
             // The script runs inside the dialog's loop; this wait ends once the loop has.
             EXPECT_TRUE(xtest::Await([&] { return answered; }, 8000)) << "the dialog never came";
             EXPECT_TRUE(xtest::Await([] { return rawdialogs::FindOpenDialog<AmplifyDialog>() == nullptr; }));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        const LRectangle area{to + 10, y - rows * itemHeight / 2 - 4, std::min(v->width, to + 10 + 260),
                              y + rows * itemHeight / 2 + 4};
        Patch reference;
        ASSERT_TRUE(SteadyReference(area, &reference)) << "the view never settled";
        ASSERT_TRUE(DragSelection(*v, from, to, y)) << "the menu never opened";
        Patch covered;
        ASSERT_TRUE(Grab("quick_menu_covering_gui.png", area, &covered));
        ASSERT_GT(Differing(reference, covered), 200) << "the menu was not drawn";
        bool closed = false;
        c.send(&closed);
        EXPECT_TRUE(closed);
        Patch after;
        ASSERT_TRUE(Grab("quick_menu_gone_gui.png", area, &after));
        EXPECT_EQ(Differing(reference, after), 0) << "the menu's pixels stayed";
    }
}

} // namespace

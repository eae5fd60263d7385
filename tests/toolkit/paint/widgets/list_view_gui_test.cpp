// Under X (xvfb-run): a report list in a view dialog run modally in its own
// window. A person's click (XTest) on a header sorts it, Ctrl-clicks add rows
// to the selection and a Shift-click extends it; every click reaches the
// dialog as the list's command. The list is photographed into the build
// folder before the clicks.

#include "platform/graphics/image.h"
#include "platform/graphics/raster.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/gtk/gtk_backend.h"
#include "platform/ui/screen.h"
#include "tests/pinned_fonts.h"
#include "tests/toolkit/controls/dark/scaled_gtk_fixture.h"
#include "tests/toolkit/paint/views/views_test_helper.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "tests/xtest_input.h"
#include "toolkit/paint/dialogs/view_dialog_modal.h"
#include "toolkit/paint/widgets/list_view.h"
#include "toolkit/window/base/command_routing.h"

#include <array>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace viewmsg;

constexpr int32_t kListId = 40;

// Puts the list under test into a dialog and keeps what the timer callback needs to watch: the
// number of paints and the commands that arrived.
class ListDialog : public LViewWindow
{
public:
    // The base class runs first; the list is then sized from the dialog's own bounds with a margin
    // of 8 on each side.
    void OnCreate() override
    {
        LViewWindow::OnCreate();
        viewtest::SetColourOf(this, 0x22, 0x22, 0x28);
        float w = bounds.Width(), h = bounds.Height();
        list = AddChild<LViewList>(kListId, LViewBox{8, 8, w - 8, h - 8});
        // The null pointer ends the array, so these titles make three columns, and each row below
        // has to bring three texts.
        const char* titles[] = {"Name", "Size", "Kind", nullptr};
        LTypedValue setTitles(kListSetTitles, uint64_t(reinterpret_cast<uintptr_t>(titles)), 0);
        list->HandleEvent(setTitles);
        // Upper and lower case are mixed on purpose: sorted by byte value, "Bass.flac" and
        // "Kick.wav" would come before "ambience.ogg".
        const char* rows[][3] = {{"snare.wav", "12", "Audio"}, {"Bass.flac", "340", "Audio"},
                                 {"notes.txt", "2", "Text"},   {"ambience.ogg", "1200", "Audio"},
                                 {"Kick.wav", "9", "Audio"},   {"cover.png", "88", "Image"}};
        for (auto& r : rows) {
            const char* cells[] = {r[0], r[1], r[2], nullptr};
            LTypedValue add(kListAppendRow, uint64_t(reinterpret_cast<uintptr_t>(cells)), 0);
            list->HandleEvent(add);
        }
    }
    void Paint(LPaintContext& c) override
    {
        // The timer callback waits until this is no longer 0, so it does not click before the
        // first drawing.
        ++paints;
        LViewWindow::Paint(c);
    }
    // Only records; the command is not passed on to the base class.
    void OnChildCommand(int32_t childId, uint64_t extra) override { commands.push_back({childId, extra}); }

    // Each name is followed by a space, the last one too, so expected strings end in a space.
    std::string Order() const
    {
        std::string s;
        for (LViewListRow* r = list->rows.head; r; r = r->next)
            s += std::string(r->cells[0].text) + " ";
        return s;
    }
    // Character i stands for the i-th row from the top in the present order, not in the order of
    // appending.
    std::string Selection() const
    {
        std::string s;
        for (LViewListRow* r = list->rows.head; r; r = r->next)
            s += r->selected ? '#' : '.';
        return s;
    }

    LViewList* list = nullptr;
    int paints = 0;
    std::vector<std::pair<int32_t, uint64_t>> commands;
};

class ViewListGui : public GtkDisplayGui
{
};

// The modal call blocks, so the clicks are made by a timer callback inside its loop. That callback
// copies its results into locals, which are checked once the dialog has closed.
TEST_F(ViewListGui, HeaderSortsAndModifierClicksSelect)
{
    ListDialog dialog;
    std::string shot = testfonts::SnapshotPath("list_view_gui.png");
    bool acted = false, shotTaken = false;
    std::array<int, 3> headerPixel{}, rowPixel{};
    std::string sorted, selected;
    // Declared before it is assigned, because the lambda hands itself to the next timer.
    std::function<void()> poll;
    platform::RunLoop::Id timer{};
    poll = [&] {
        GtkWidget* area = dialog.adapter.view ? platform::gtk::ControlWidget(dialog.adapter.view.get()) : nullptr;
        int ox = 0, oy = 0;
        if (!area || !gtk_widget_get_mapped(area) || dialog.paints == 0 ||
            !xtest::WidgetOrigin(area, &ox, &oy)) {
            // Each failed try arms a new timer and stores its id, so the Cancel after the dialog
            // names the latest one.
            timer = platform::RunLoop::AddTimer(50, poll);
            return;
        }
        acted = true;
        LViewList* list = dialog.list;
        // Screen pixels of a point of the list.
        auto at = [&](float x, float y) {
            // The widget's origin is multiplied by the scale, while list positions are pixels
            // already: origin 100 at scale 2, list at 8 and x 10 give 218.
            return std::array<int, 2>{int(ox * scale + list->bounds.x1 + x),
                                      int(oy * scale + list->bounds.y1 + y)};
        };
        // Heights are read from the list itself, so the clicks land whatever size a unit has on
        // this display.
        int header = list->HeaderHeight();
        float row = static_cast<LViewListRows*>(list->RowsView())->rowHeight;
        float column = list->bounds.Width() / 3;
        auto rowPoint = [&](int i) { return at(column / 2, float(header) + row * float(i) + row / 2); };
        // A click, then a wait for what it does.
        auto click = [&](std::array<int, 2> p, unsigned long modifier, const std::function<bool()>& until,
                         const char* step) {
            // Modifier 0 means a plain click. Otherwise the key goes down before the click and up
            // after it, so the next click starts without it.
            unsigned key = modifier ? input.Keycode(modifier) : 0;
            if (key)
                input.KeycodeEvent(key, true);
            input.Click(p[0], p[1]);
            if (key)
                input.KeycodeEvent(key, false);
            // Waits for the effect, as each selection step builds on the one before. A failed wait
            // does not leave the callback, so EndDialog is still reached.
            EXPECT_TRUE(xtest::Await(until)) << step;
        };

        EXPECT_TRUE(xtest::AwaitRedrawn(area)) << "the dialog was never drawn";
        shotTaken = platform::gtk::SaveScreenshot(shot.c_str());
        if (shotTaken) {
            auto image = platform::Image::FromFile(shot);
            if (image && !image->Representations().empty()) {
                uint8_t px[4];
                const auto& raster = image->Representations()[0].raster;
                auto hp = at(column + 4, 3);
                raster->ReadPixel(hp[0], hp[1], px);
                headerPixel = {px[0], px[1], px[2]};
                // Row 5.5 is the middle of the sixth row; 10 pixels from the right end of the last
                // column keeps clear of its short text.
                auto rp = at(column * 2 + column - 10, float(header) + row * 5.5f);
                raster->ReadPixel(rp[0], rp[1], px);
                rowPixel = {px[0], px[1], px[2]};
            }
        }
        const std::string unsorted = dialog.Order();
        click(
            at(column / 2, float(header) / 2), 0, [&] { return dialog.Order() != unsorted; },
            "the header sorts");
        // The index is captured by value because the returned lambda outlives this call's
        // parameter.
        const auto selectedRow = [&](int i) {
            return [&, i] { return dialog.Selection()[size_t(i)] == '#'; };
        };
        click(rowPoint(1), 0, selectedRow(1), "a click selects row 1");
        click(rowPoint(3), 0xffe3 /* Control_L */, selectedRow(3), "Ctrl adds row 3");
        click(rowPoint(5), 0xffe1 /* Shift_L */, selectedRow(5), "Shift extends to row 5");
        sorted = dialog.Order();
        selected = dialog.Selection();
        // Ends the modal loop, so the blocked call below returns.
        dialog.host->EndDialog(kCmdCancel);
    };
    timer = platform::RunLoop::AddTimer(50, poll);
    // Without this the test would hang if the dialog never became ready; after 20 seconds it
    // closes and the check of acted fails instead.
    auto guard = platform::RunLoop::AddTimer(20000, [&] {
        if (dialog.host)
            dialog.host->EndDialog(kCmdCancel);
    });
    RunViewDialogModal(&dialog, nullptr, 60, 16);
    // Both callbacks use this function's locals by reference, so neither may fire after it
    // returns.
    platform::RunLoop::Cancel(guard);
    platform::RunLoop::Cancel(timer);
    ASSERT_TRUE(acted) << "the dialog came up";
    ASSERT_TRUE(shotTaken);
    EXPECT_EQ(headerPixel, (std::array<int, 3>{0x22, 0x22, 0x28})) << "the header's face";
    EXPECT_EQ(rowPixel, (std::array<int, 3>{0x22, 0x22, 0x28})) << "an unselected row";
    EXPECT_EQ(sorted, "ambience.ogg Bass.flac cover.png Kick.wav notes.txt snare.wav ");
    // Row 1, then Ctrl adds row 3, then Shift extends from row 3 to row 5.
    EXPECT_EQ(selected, ".#.###");
    // The number of commands is left open; each one must carry the list's id and extra 0.
    ASSERT_FALSE(dialog.commands.empty());
    for (auto& c : dialog.commands)
        EXPECT_EQ(c, (std::pair<int32_t, uint64_t>{kListId, 0}));
}

} // namespace

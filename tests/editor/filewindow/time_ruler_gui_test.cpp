// Under X (xvfb-run): the ruler of a file window over a sox-made file shows
// its view buttons as the X server draws them: each button's picture shows
// inside the cell the ruler gives it, each mapped GTK button lies inside its
// cell, and no two overlap.

#include "editor/filewindow/time_ruler.h"

#include "tests/editor/filewindow/file_window_gui_fixture.h"
#include "tests/screen_rules.h"
#include "toolkit/controls/control_support.h"

#include <string>
#include <vector>

namespace {

using TimeRulerGui = FileWindowGuiFixture;

TEST_F(TimeRulerGui, EachViewButtonShowsItsPictureInsideItsCell)
{
    const std::string wav = root_ + "/tone.wav";
    ASSERT_EQ(system(("sox -V1 -n -r 44100 -c 2 -b 16 '" + wav + "' synth 2 sine 440 vol 0.3").c_str()), 0)
        << "sox is missing";
    LSoundSource source;
    OpenWaveFile(source, wav.c_str());
    LCutListAudio take;
    ASSERT_EQ(RenderStreamToNewCache(nullptr, source.Get(), &take), 0);
    // Beat markers offered: the row holds all of its buttons.
    WriteSettingString(kSettingsCurrentUser, "Settings", "ShowBeatMarks", "0");
    ShowFileWindow(wav, &take, "View buttons", 1400, 600);
    Settle();
    const int32_t ids[] = {kViewRestoreDefault,    kViewSampleEdit,       kViewChannelsCombined,
                           kViewChannelsSplit,     kViewChannelsSeparate, kViewMulticolour,
                           kViewClipTypes,         kViewEditMarkers,      kViewSeparateEditing,
                           kViewSpectrogramLinear, kViewSpectrogramLog,   kViewDbLines,
                           kViewBeatMarks,         kViewZoomToSelection};
    struct Button
    {
        int32_t id;
        GtkWidget* widget;
        platform::Rect cell; // as the ruler laid it out, in the window's content
    };
    std::vector<Button> buttons;
    for (int32_t id : ids) {
        platform::View* b = controls_detail::Find<platform::View>(window->ruler.view.get(), id);
        ASSERT_NE(b, nullptr) << "no button " << id;
        // The frame in the window's content, where the mirror places it.
        platform::Rect cell = b->Frame();
        for (platform::View* v = b->Superview(); v && v->Superview(); v = v->Superview()) {
            cell.x += v->Frame().x - v->Bounds().x;
            cell.y += v->Frame().y - v->Bounds().y;
        }
        buttons.push_back({id, platform::gtk::ControlWidget(b), cell});
        ASSERT_NE(buttons.back().widget, nullptr) << id;
    }
    ASSERT_TRUE(xtest::Await([&] {
        for (const Button& b : buttons)
            if (!gtk_widget_get_mapped(b.widget))
                return false;
        return true;
    })) << "a view button is not mapped";
    ASSERT_TRUE(xtest::AwaitRedrawn(buttons.back().widget));
    // The window's content on the display: it holds the buttons' widgets.
    GtkWidget* content = gtk_widget_get_parent(buttons.front().widget);
    ASSERT_NE(content, nullptr);
    screenrules::Box contentBox;
    ASSERT_TRUE(screenrules::WidgetBox(content, &contentBox));
    // The ruler's own rectangle there, which its buttons must not leave.
    platform::Rect r = window->ruler.view->Frame();
    for (platform::View* v = window->ruler.view->Superview(); v && v->Superview(); v = v->Superview()) {
        r.x += v->Frame().x - v->Bounds().x;
        r.y += v->Frame().y - v->Bounds().y;
    }
    const screenrules::Box rulerBox{contentBox.x + int(r.x), contentBox.y + int(r.y), int(r.width),
                                    int(r.height)};
    platform::gtk::SaveScreenshot(testfonts::SnapshotPath("ruler_view_buttons.png").c_str());

    std::vector<screenrules::Placed> placed;
    for (const Button& b : buttons) {
        SCOPED_TRACE("button " + std::to_string(b.id));
        const screenrules::Box cell{contentBox.x + int(b.cell.x), contentBox.y + int(b.cell.y),
                                    int(b.cell.width), int(b.cell.height)};
        screenrules::Box widget;
        ASSERT_TRUE(screenrules::WidgetBox(b.widget, &widget));
        EXPECT_TRUE(widget.Inside(cell)) << "the button " << screenrules::Describe(widget)
                                         << " leaves its cell " << screenrules::Describe(cell);
        EXPECT_TRUE(screenrules::ShowsPicture(cell))
            << screenrules::PictureShare(cell) * 100 << " % of the cell " << screenrules::Describe(cell)
            << " differ from its face";
        placed.push_back({"button " + std::to_string(b.id), widget});
    }
    for (const std::string& fault : screenrules::LayoutFaults(placed, rulerBox))
        ADD_FAILURE() << fault;
}

} // namespace

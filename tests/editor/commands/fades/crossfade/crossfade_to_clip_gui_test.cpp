// Under X (xvfb-run): the crossfade-to-clip dialog as a real window over a
// sox-made file in a real cache. Real clicks choose the Selection source,
// press OK before the join was set up (the tip points at Open Settings) and
// Cancel. Photographs go to the build folder.

#include <gtest/gtest.h> // before the X headers, whose macros clash with it

#include "editor/commands/fades/crossfade/crossfade_to_clip.h"

#include "core/settings/settings_store.h"
#include "editor/filewindow/edit_document.h"
#include "tests/editor/files/raw_dialog_test_helper.h"
#include "tests/editor/commands/sox_sound_fixture.h"
#include "tests/effects/framework/dialogs/effect_dialog_gui_helper.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/controls/text_input.h"
#include "toolkit/controls/tooltip.h"
#include "toolkit/window/base/command_routing.h"

#include <X11/keysym.h>

#include <cstdlib>
#include <string>

namespace {

// Gives each test a screen of known size and a temporary root folder, whose soundcache subfolder
// holds the cache files. The root is removed again in TearDown.
class CrossfadeToClipGui : public fwtest::EffectDialogGui
{
protected:
    CrossfadeToClipGui() : EffectDialogGui("xfclip-gui") {}

    void SetUp() override
    {
        EffectDialogGui::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so it has to
        // be asked for here before going on.
        if (IsSkipped() || HasFatalFailure())
            return;
        platform::headless::SetScreens({1920, 1080}, 1.0);
        // mkdtemp writes the final name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char tmpl[] = "/tmp/klangor-xfclip-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root_ = tmpl;
        SetCacheFolder((root_ + "/soundcache").c_str());
    }
    void TearDown() override
    {
        EffectDialogGui::TearDown();
        // root_ stays empty when SetUp ended early. Then there is no folder to remove and the
        // cache folder was not changed.
        if (root_.empty())
            return;
        SetCacheFolder("");
        (void)system(("rm -rf '" + root_ + "'").c_str());
    }
    // Waits until the dialog's widget exists and is mapped, and only then asks for the focus,
    // which the key presses of the test depend on. A failed ASSERT leaves only this helper, not
    // the calling test.
    void Await(LWindow& d)
    {
        GtkWidget* mirror = nullptr;
        ASSERT_TRUE(xtest::Await([&] {
            platform::gtk::Sync();
            mirror = platform::gtk::WindowWidget(d.nsWindow.get());
            return mirror != nullptr && gtk_widget_get_mapped(mirror);
        }));
        gdk_window_focus(gtk_widget_get_window(mirror), GDK_CURRENT_TIME);
        EXPECT_TRUE(xtest::AwaitFocused(gtk_widget_get_window(mirror))) << "the window never had the focus";
    }
    void Shot(const char* name)
    {
        platform::gtk::Sync();
        EXPECT_TRUE(platform::gtk::SaveScreenshot(testfonts::SnapshotPath(name).c_str()));
    }

    std::string root_;
};

TEST_F(CrossfadeToClipGui, ShowsTheFourGroupsAndPointsOkAtTheJoinToSetUp)
{
    LCutListAudio sound;
    soxsound::Make(root_, "-r 44100 -c 1", "synth 3 sine 440 vol 0.5", &sound, "song");
    ASSERT_FALSE(HasFatalFailure());
    KREditDocument document("/music/song.wav", sound);
    // At 44100 Hz these frames are 0.5 s and 1.5 s, the times expected in the start and end
    // fields.
    document.selectionStart = 22050;
    document.selectionEnd = 66150;

    std::string title, start, end;
    int sourceShown = -1, sourceAfter = -1;
    bool pathShownFirst = false, timesShownAfter = false, tipShown = false, stayed = false;
    // Both flags start at the value that fails the checks below, so a handler that never ran or
    // stopped early can't pass unnoticed.
    bool cursorFieldSensitive = true, tipCoversItsButton = true;
    int32_t tipAt = 0;
    // The handler is registered before the dialog is run and works on it while
    // RunCrossfadeToClipDialog has not yet returned. What it sees is kept in the locals above and
    // checked afterwards.
    rawdialogs::Respond<CrossfadeToClipDialog>([&](CrossfadeToClipDialog& d) {
        Await(d);
        title = d.nsWindow ? d.nsWindow->Title() : "";
        sourceShown = LPullDownList::GetSelectedIndex(d.view.get(), kClipSourceId);
        pathShownFirst = !LControl::Find(d.view.get(), kClipPathId)->IsHidden();
        Shot("crossfade_to_clip_gui.png");
        // The source list opened with a click; one row down is Selection.
        ASSERT_TRUE(PickWithKeys(&d, kClipSourceId, 1));
        sourceAfter = LPullDownList::GetSelectedIndex(d.view.get(), kClipSourceId);
        timesShownAfter = !LControl::Find(d.view.get(), kClipStartId)->IsHidden();
        char text[260];
        // Both calls share one buffer. That works because start is a std::string and has its own
        // copy before the second call overwrites the text.
        start = LTextField::GetText(&d, kClipStartId, text, sizeof text);
        end = LTextField::GetText(&d, kClipEndId, text, sizeof text);
        // OK before the end join was ever set up.
        LCocoaTooltipImpl* tip = nullptr;
        tipShown = ClickControl(
            &d, kCmdOK,
            [&] {
                // The condition also stores the tip window in tip, which the measurements below
                // use. It is looked up anew on each check, since the tip may appear some time
                // after the click.
                tip = GetTipWindow(&d.bubbleTip);
                return tip && tip->isShown();
            },
            "OK before the end join was set up", 20);
        stayed = d.IsShown();
        tipAt = d.tipControl;
        // The tip lies beside the button it points at, not over it.
        GtkWidget* button = platform::gtk::ControlWidget(LControl::Find(d.view.get(), kClipStartJoinId));
        // The tip must have come to rest before its origin is read, or the overlap test would
        // compare a passing position.
        EXPECT_TRUE(xtest::AwaitWindowSettled(input, tip)) << "the tip never settled";
        GtkWidget* shown = tip ? platform::gtk::WindowWidget(tip) : nullptr;
        int bx = 0, by = 0, tx = 0, ty = 0;
        if (button && shown && xtest::WidgetOrigin(button, &bx, &by) && xtest::WidgetOrigin(shown, &tx, &ty)) {
            const int bw = gtk_widget_get_allocated_width(button), bh = gtk_widget_get_allocated_height(button);
            const int tw = gtk_widget_get_allocated_width(shown), th = gtk_widget_get_allocated_height(shown);
            // Two rectangles overlap only if they do so on both axes. The comparisons are strict,
            // so touching edges don't count: a button from 100 to 180 and a tip starting at 180
            // are apart. If a widget or origin is not found, the flag stays true and the test
            // fails.
            tipCoversItsButton = tx < bx + bw && bx < tx + tw && ty < by + bh && by < ty + th;
        }
        // At the End position the cursor field is disabled, and shows so.
        cursorFieldSensitive =
            gtk_widget_is_sensitive(platform::gtk::ControlWidget(LControl::Find(d.view.get(), kClipCursorId)));
        Shot("crossfade_to_clip_tip_gui.png");
        // Cancel ends the dialog, which is what lets the run below return, with false and an empty
        // cut list.
        ASSERT_TRUE(ClickControl(
            &d, kCmdCancel, [&] { return d.closing; }, "Cancel", 20));
    });
    LCutListAudio out;
    CrossfadeToClipServices services;
    EXPECT_FALSE(RunCrossfadeToClipDialog(nullptr, services, &document, "song.wav", &out));
    EXPECT_EQ(title, "Crossfade to Clip");
    EXPECT_EQ(sourceShown, kClipFromFile);
    EXPECT_TRUE(pathShownFirst);
    EXPECT_EQ(sourceAfter, kClipFromSelection);
    EXPECT_TRUE(timesShownAfter);
    EXPECT_EQ(start, "0:00:00.500");
    EXPECT_EQ(end, "0:00:01.500");
    EXPECT_TRUE(stayed);
    EXPECT_EQ(tipAt, kClipStartJoinId);
    EXPECT_TRUE(tipShown);
    EXPECT_FALSE(tipCoversItsButton);
    EXPECT_FALSE(cursorFieldSensitive);
    EXPECT_EQ(out.SegmentCount(), 0u);
}

} // namespace

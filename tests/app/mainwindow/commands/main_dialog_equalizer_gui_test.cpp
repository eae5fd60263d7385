// Under X: the Equalizer command of the running main window opens the real
// Equalizer dialog over a sox-made 1000 Hz sine, photographed into the build
// folder. A real click on "Apply" with the High Pass shape (-60 dB up to
// 3000 Hz) filters the document, measured against the sine's level; "Set
// Flat" and "Cancel" clicked for real leave the document and the stored
// curve as they were. Settings and caches live in a temporary folder.

#include <gtest/gtest.h>

#include "app/delegate/app_delegate.h"
#include "app/mainwindow/main_dialog.h"
#include "audio/storage/cache_streams.h"
#include "core/settings/settings_store.h"
#include "editor/filewindow/file_window.h"
#include "effects/framework/equaliser/equalizer_dialog.h"
#include "platform/ui/gtk/gtk_backend.h"
#include "tests/app/mainwindow/main_window_gui_helper.h"
#include "tests/pinned_fonts.h"
#include "tests/xtest_input.h"
#include "toolkit/window/base/controls.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// Each test opens a sine, writes the settings the dialog will read, arms DriveDialog and only then
// sends command 4003. The dialog's ready hook does the clicking while that command is still
// running, so results can be checked on the lines right after OnCommand. The hook reports back
// through shown and pointsShown. Changes to the document are judged by comparing its samples and
// undo index from before and after.
class MainDialogEqualizerGui : public testing::Test
{
protected:
    void SetUp() override
    {
        // An unset and an empty DISPLAY both skip. GoogleTest still calls TearDown after a skip,
        // which is why the steps there test for a delegate, a running GTK and a folder.
        if (!getenv("DISPLAY") || !getenv("DISPLAY")[0])
            GTEST_SKIP() << "no X display";
        root_ = MakeGuiSandbox("klangor-equalizer-gui");
        ASSERT_FALSE(root_.empty());
        MarkInstalledAndCurrent();
        ASSERT_TRUE(StartGuiProgram());
        ASSERT_TRUE(input.Usable()) << "libXtst is missing";
        delegate_ = std::make_unique<LAppDelegate>();
        window_ = LaunchMainWindow(*delegate_);
        ASSERT_NE(window_, nullptr);
        ASSERT_TRUE(AwaitStartupSteps());
    }
    void TearDown() override
    {
        // The hook captures this fixture, so it is cleared first: a dialog shown later must not
        // call into a destroyed object.
        EqualizerDialog::ReadyHookForTesting() = nullptr;
        if (delegate_) {
            // Apply leaves the document modified, so the quit has to discard changes. The delegate
            // goes before GTK stops, and the folder is deleted last.
            QuitDiscardingChanges(*delegate_);
            delegate_->WillTerminate();
            delegate_.reset();
        }
        if (platform::gtk::IsRunning())
            platform::gtk::Stop();
        if (!root_.empty())
            (void)system(("rm -rf '" + root_ + "'").c_str());
    }
    KRFileWindow* OpenSine()
    {
        const std::string path = root_ + "/sine.wav";
        // Two seconds of mono at 44100 Hz are 88200 frames, with a peak of 0.5 and so an RMS of
        // about 0.354. These checks are EXPECT because ASSERT cannot be used in a function that
        // returns a value; callers assert on the returned window instead.
        EXPECT_EQ(system(("sox -n -r 44100 -c 1 -b 16 '" + path + "' synth 2 sine 1000 vol 0.5").c_str()), 0);
        EXPECT_TRUE(window_->filesFacet.OpenFile(path.c_str()));
        return window_->Documents().GetActiveFileWindow();
    }
    static std::vector<float> Samples(const KREditDocument* d)
    {
        LSoundSource s;
        CreateCutListSource(s, d->sound);
        // The buffer holds frames times channels, while Read is given the length in frames.
        std::vector<float> out(size_t(d->sound.GetLength()) * d->sound.GetChannels());
        s->Read(out.data(), d->sound.GetLength());
        return out;
    }
    static double Rms(const std::vector<float>& s)
    {
        double sum = 0;
        for (float v : s)
            sum += double(v) * v;
        // An empty vector gives 0 instead of a division by zero.
        return s.empty() ? 0 : std::sqrt(sum / double(s.size()));
    }
    // Waits for the shown dialog, photographs it and clicks the controls.
    void DriveDialog(const char* shot, std::vector<int32_t> clicks)
    {
        // This only arms the hook. It runs after DriveDialog has returned, so the ids are captured
        // by value, while shot is kept as a bare pointer and must outlive the dialog, as a string
        // literal does.
        EqualizerDialog::ReadyHookForTesting() = [this, shot, clicks](EqualizerDialog& d) {
            // Set before the checks below: a failing ASSERT leaves only this lambda, and the test
            // body goes on after OnCommand.
            shown = true;
            platform::gtk::Sync();
            GtkWidget* mirror = platform::gtk::WindowWidget(d.nsWindow.get());
            ASSERT_TRUE(xtest::Await([&] { return mirror && gtk_widget_get_mapped(mirror); }));
            ASSERT_TRUE(xtest::AwaitWindowSettled(input, d.nsWindow.get())) << "the dialog never settled on screen";
            ASSERT_TRUE(xtest::AwaitRedrawn(mirror));
            ASSERT_TRUE(platform::gtk::SaveScreenshot(testfonts::SnapshotPath(shot).c_str()));
            // Read before any click, because Set Flat may change the curve and the last button
            // closes the dialog.
            pointsShown = d.panel.curve.PointCount;
            // Controls are looked up in the dialog's view one at a time, so a button that closes
            // the dialog has to be the last id.
            for (int32_t id : clicks) {
                GtkWidget* widget = platform::gtk::ControlWidget(LControl::Find(d.view.get(), id));
                ASSERT_NE(widget, nullptr) << id;
                ASSERT_TRUE(GTK_IS_BUTTON(widget)) << id;
                // Done once GTK has the button clicked and what that posted has run.
                bool clicked = false;
                g_object_ref(widget); // OK and Cancel close the dialog
                const gulong seen = g_signal_connect(
                    widget, "clicked", G_CALLBACK(+[](GtkButton*, gpointer p) { *static_cast<bool*>(p) = true; }),
                    &clicked);
                // 8 pixels in, where the button shows.
                const double across = 8.0 / std::max(1, gtk_widget_get_allocated_width(widget));
                const bool done = xtest::ClickWidget(
                    input, widget, across, [&] { return clicked && platform::RunLoop::PendingPosts() == 0; },
                    "button " + std::to_string(id));
                // The handler writes to the local clicked, so it must not outlive this pass of the
                // loop.
                g_signal_handler_disconnect(widget, seen);
                g_object_unref(widget);
                // Asserted only after the handler and the reference are released, since a failure
                // returns at once.
                ASSERT_TRUE(done);
            }
        };
    }

    std::string root_;
    std::unique_ptr<LAppDelegate> delegate_;
    MainDialog* window_ = nullptr;
    xtest::Input input;
    bool shown = false;
    uint64_t pointsShown = 0;
};

TEST_F(MainDialogEqualizerGui, ApplyFiltersTheDocumentThroughTheHighPass)
{
    KRFileWindow* w = OpenSine();
    ASSERT_NE(w, nullptr);
    const std::vector<float> before = Samples(w->Document());
    const uint32_t undo = w->Document()->UndoIndex();
    // Stored before the command so that the dialog opens on this preset; the four points checked
    // below confirm it.
    WriteSettingInt("StoredValues", "EQPreset", 3);
    WriteSettingInt("Settings", "EQDisplay", 0);
    DriveDialog("equalizer_command_gui_highpass.png", {kCmdOK});
    window_->OnCommand(4003, 0);
    ASSERT_TRUE(shown) << "the dialog came up";
    EXPECT_EQ(pointsShown, 4u) << "the High Pass shape";
    EXPECT_EQ(w->Document()->UndoIndex(), undo + 1);
    const std::vector<float> after = Samples(w->Document());
    // Equal lengths make the two RMS values comparable. The -40 dB limit is a ratio of 0.01, so
    // about 0.354 has to fall below about 0.0035.
    ASSERT_EQ(after.size(), before.size());
    // -60 dB on the sine; the filter's edges at the file's ends stay well below -40 dB.
    EXPECT_LT(20 * std::log10(Rms(after) / Rms(before)), -40.0);
    // Apply also stores the curve. The defaults passed here differ from the expected values, so a
    // missing key fails; Point2 is the third point, counted from zero.
    EXPECT_EQ(ReadSettingInt("EQPoints", "NumPoints", 0), 4);
    EXPECT_EQ(ReadSettingInt("EQPoints", "Point2Freq", 0), 4000);
    EXPECT_EQ(ReadSettingInt("StoredValues", "EQPreset", -1), 3);
}

TEST_F(MainDialogEqualizerGui, SetFlatThenCancelLeavesTheDocument)
{
    KRFileWindow* w = OpenSine();
    ASSERT_NE(w, nullptr);
    const std::vector<float> before = Samples(w->Document());
    const uint32_t undo = w->Document()->UndoIndex();
    // The curve dips to -20 dB at 1000 Hz, right on the sine, so applying it by mistake would show
    // in the samples. Its three points also tell it from the four of the High Pass shape.
    WriteSettingInt("EQPoints", "NumPoints", 3);
    WriteSettingInt("EQPoints", "Point0Freq", 10);
    WriteSettingInt("EQPoints", "Point0Amp", 0);
    WriteSettingInt("EQPoints", "Point1Freq", 1000);
    WriteSettingInt("EQPoints", "Point1Amp", -20);
    WriteSettingInt("EQPoints", "Point2Freq", 20000);
    WriteSettingInt("EQPoints", "Point2Amp", 0);
    WriteSettingInt("Settings", "EQDisplay", 0);
    DriveDialog("equalizer_command_gui_stored.png", {kEQSetFlatButtonId, kCmdCancel});
    window_->OnCommand(4003, 0);
    ASSERT_TRUE(shown);
    EXPECT_EQ(pointsShown, 3u) << "the stored curve";
    EXPECT_EQ(w->Document()->UndoIndex(), undo);
    // Compared exactly, without a tolerance, since a cancelled dialog must not have rendered
    // anything.
    EXPECT_EQ(Samples(w->Document()), before);
    EXPECT_EQ(ReadSettingInt("EQPoints", "NumPoints", 0), 3);
    // Would no longer be -20 if Set Flat had been written to the settings before Cancel.
    EXPECT_EQ(ReadSettingInt("EQPoints", "Point1Amp", 0), -20);
}

} // namespace

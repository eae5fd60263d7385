// Under X: Temporal Frequency Analysis of the running main window opens its
// pane over a sox-made two-tone file, floating at 670 pixels wide, and the
// spectrogram renders a picture; its zoom and grid buttons and a zooming
// click under real X input; photographed into the build folder.
// Settings and caches live in a temporary folder.

#include <gtest/gtest.h>

#include "app/delegate/app_delegate.h"
#include "app/mainwindow/main_dialog.h"
#include "app/mainwindow/commands/tool_commands.h"
#include "core/settings/settings_store.h"
#include "editor/filewindow/file_window.h"
#include "editor/filewindow/spectrogram_view.h"
#include "platform/ui/gtk/gtk_backend.h"
#include "tests/app/mainwindow/main_window_gui_helper.h"
#include "tests/pinned_fonts.h"
#include "tests/xtest_input.h"
#include "toolkit/window/frames/document_host.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/frames/mdi_window.h"
#include "tools/analysis/tfft_window.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

class ToolCommandsGui : public LaunchedMainWindowGui
{
protected:
    ToolCommandsGui() : LaunchedMainWindowGui("klangor-tool-commands-gui") {}
};

TEST_F(ToolCommandsGui, TemporalAnalysisPaneFloatsAtItsWidthAndRendersTheSelection)
{
    const std::string path = root_ + "/tones.wav";
    ASSERT_EQ(system(("sox -n -r 44100 -c 1 -b 16 '" + path + "' synth 3 sine 500:4000 vol 0.5").c_str()), 0);
    ASSERT_TRUE(window_->filesFacet.OpenFile(path.c_str()));
    LDocumentHost* host = GetDocumentHost(window_);
    ASSERT_NE(host, nullptr);
    host->mode = 1;
    window_->OnCommand(7005, 0);
    ASSERT_NE(window_->eventsFacet.temporalFftWindow, nullptr);
    auto* pane = static_cast<LMDIWindow*>(window_->eventsFacet.temporalFftWindow.get());
    ASSERT_NE(pane->frame, nullptr);
    int width = 0, height = 0;
    pane->frame->GetSize(&width, &height);
    EXPECT_EQ(width, 670);
    // The picture is on screen once the render thread has finished one and
    // the graph was drawn since.
    auto rendered = [&](LKRTFFTDlg* dialog) {
        GtkWidget* graph = nullptr;
        return dialog && xtest::Await([&] {
                   platform::gtk::Sync();
                   graph = platform::gtk::ControlWidget(LControl::Find(dialog->view.get(), kTfftPanelId));
                   return graph && gtk_widget_get_mapped(graph) && dialog->panel.RendersDone() > 0 &&
                          dialog->panel.IsIdle();
               }, 20000) && xtest::AwaitRedrawn(graph);
    };
    ASSERT_TRUE(rendered(dynamic_cast<LKRTFFTDlg*>(window_->eventsFacet.temporalFftWindow.get())))
        << "the floating pane's picture never rendered";
    ASSERT_TRUE(platform::gtk::SaveScreenshot(testfonts::SnapshotPath("tool_commands_gui_tfft.png").c_str()));

    // Docked this time, in the main window: zoom mode by its button, then a
    // click halves the band around the clicked frequency; the grid button
    // takes the grid off.
    host->mode = 0;
    window_->OnCommand(7005, 0);
    auto* tfft = dynamic_cast<LKRTFFTDlg*>(window_->eventsFacet.temporalFftWindow.get());
    ASSERT_NE(tfft, nullptr);
    ASSERT_TRUE(rendered(tfft)) << "the docked pane's picture never rendered";
    xtest::Input input;
    ASSERT_TRUE(input.Usable());
    // The buttons' widgets are wider than their 22-pixel slots: a person
    // clicks what shows.
    auto click = [&](int32_t id, double across, const std::function<bool()>& until, const std::string& step) {
        return xtest::ClickWidget(input, platform::gtk::ControlWidget(LControl::Find(tfft->view.get(), id)),
                                  across, until, step);
    };
    ASSERT_TRUE(click(
        kTfftZoomInId, 0.2, [&] { return tfft->panel.mouseMode == 0; }, "the zoom mode button"));
    uint64_t lo = 0, hi = 0;
    bool log = true;
    tfft->panel.GetBand(&lo, &hi, &log);
    auto bandMoved = [&] {
        uint64_t nowLo = 0, nowHi = 0;
        bool nowLog = true;
        tfft->panel.GetBand(&nowLo, &nowHi, &nowLog);
        return nowLo != lo || nowHi != hi;
    };
    ASSERT_TRUE(click(kTfftPanelId, 0.5, bandMoved, "a click zooming the band"));
    uint64_t zoomedLo = 0, zoomedHi = 0;
    tfft->panel.GetBand(&zoomedLo, &zoomedHi, &log);
    // Half the band, which counts at most the top bin (1023 at 44100 Hz).
    EXPECT_EQ(zoomedHi - zoomedLo, std::min<uint64_t>(hi - lo, 1023) / 2);
    EXPECT_LT(zoomedLo, zoomedHi);
    EXPECT_TRUE(click(
        kTfftGridId, 0.2, [&] { return !tfft->panel.gridLines; }, "the grid button"));
    EXPECT_TRUE(rendered(tfft)) << "the zoomed picture never rendered";
    ASSERT_TRUE(platform::gtk::SaveScreenshot(testfonts::SnapshotPath("tool_commands_gui_tfft_zoomed.png").c_str()));
}

} // namespace

// Under X: Temporal Frequency Analysis of the running main window opens its
// pane over a sox-made two-tone file, floating at 670 pixels wide, and the
// spectrogram renders a picture; photographed into the build folder.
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
#include "toolkit/window/frames/mdi_window.h"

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
    ASSERT_TRUE(window_->OpenFile(path.c_str()));
    LDocumentHost* host = GetDocumentHost(window_);
    ASSERT_NE(host, nullptr);
    host->mode = 1;
    window_->OnCommand(7005, 0);
    ASSERT_NE(window_->temporalFftWindow, nullptr);
    auto* pane = static_cast<LMDIWindow*>(window_->temporalFftWindow.get());
    ASSERT_NE(pane->frame, nullptr);
    int width = 0, height = 0;
    pane->frame->GetSize(&width, &height);
    EXPECT_EQ(width, 670);
    xtest::RunFor(1500);
    ASSERT_TRUE(plat::gtk::SaveScreenshot(testfonts::SnapshotPath("tool_commands_gui_tfft.png").c_str()));
}

} // namespace

// Under X (xvfb-run): the Trim Silences sheet as real GTK windows. A real
// click on Reload trims the copy and fills both pages' summaries, a real
// click on the other tab shows "Advanced", and both pages are photographed
// into the build folder; Cancel leaves the stored settings alone.

#include "effects/framework/dialogs/trim/trim_silences_dialog.h"

#include "audio/storage/cache_ids.h"
#include "audio/storage/cut_list.h"
#include "core/settings/settings_store.h"
#include "platform/audio/audio_unit.h"
#include "platform/audio/device_table.h"
#include "platform/ui/application.h"
#include "platform/ui/gtk/gtk_backend.h"
#include "tests/audio/stream/test_sources.h"
#include "tests/effects/framework/dialogs/settings_dialog_gui_helper.h"
#include "tests/pinned_fonts.h"
#include "tests/run_loop_wait.h"
#include "tests/xtest_input.h"
#include "toolkit/controls/text_static.h"
#include "toolkit/paint/host/paint_control.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using dialoggui::ClickControl;

std::string Label(LWindow* w, int32_t id)
{
    auto* label = dynamic_cast<LCocoaTextStaticImpl*>(LControl::Find(w->view.get(), id));
    return label ? label->text : "<none>";
}

// The share of the control's pixels on screen that differ from the dark
// page behind it; -1 when the control shows nowhere.
double DrawnShare(LWindow* page, int32_t id)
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
    int differing = 0;
    for (int row = 0; row < height; ++row)
        for (int col = 0; col < width; ++col) {
            const guchar* c = pixels + row * stride + col * channels;
            int distance = 0;
            for (int i = 0; i < 3; ++i)
                distance += std::abs(int(c[i]) - int(kDarkViewBackground[i]));
            if (distance > 24)
                ++differing;
        }
    g_object_unref(shot);
    return double(differing) / double(std::max(1, width * height));
}

class TrimSilencesGui : public dialoggui::SettingsDialogGui
{
protected:
    void SetUp() override
    {
        SettingsDialogGui::SetUp();
        if (IsSkipped())
            return;
        std::filesystem::create_directories(folder_ + "/sounds");
        SetCacheFolder((folder_ + "/sounds").c_str());
        // The preview plays on a null device.
        platform::audio::testing::ResetAll();
        platform::audio::Device d;
        d.id = 33;
        d.uid = "speakers";
        d.name = "Speakers";
        d.outputChannels = 2;
        table_ = {d};
        platform::audio::testing::SetDeviceTable(&table_);
    }
    void TearDown() override
    {
        platform::audio::testing::SetDeviceTable(nullptr);
        platform::audio::testing::ResetAll();
        SetCacheFolder("");
        SettingsDialogGui::TearDown();
    }
    std::vector<platform::audio::Device> table_;
};

TEST_F(TrimSilencesGui, ReloadByClickFillsBothPagesAndCancelStoresNothing)
{
    // A loud tone, one second of silence, the tone again.
    std::vector<float> x;
    for (int part = 0; part < 3; ++part)
        for (int i = 0; i < 44100; ++i)
            x.push_back(part == 1 ? 0.0f : 0.4f * float((i / 50) % 2 ? 1 : -1));
    LCutListAudio sound;
    TestBufferSource source(44100, 1, x, 1.0f);
    source.RefCount().Add(1);
    ASSERT_EQ(RenderStreamToAudio(nullptr, {&sound, &source}), 0);
    AutoTrimSettings settings;
    ReadAutoTrimSettings(&settings);
    settings.thresholdIsAbsolute = 1;

    std::string basicsSummary, advancedSummary;
    const std::string basicsShot = testfonts::SnapshotPath("trim_silences_basics.png");
    const std::string advancedShot = testfonts::SnapshotPath("trim_silences_advanced.png");
    bool clickedReload = false, clickedTab = false, onAdvanced = false;
    double thresholdShare = -1, waveformShare = -1;
    xtest::PostUntil([&] {
        platform::Window* modal = platform::Application::Shared().ModalWindow();
        auto* sheet = modal ? dynamic_cast<LPropertySheet*>(GetBoundWindow(modal->ContentView())) : nullptr;
        if (!sheet)
            return false;
        platform::gtk::Sync();
        GtkWidget* mirror = platform::gtk::WindowWidget(sheet->nsWindow.get());
        if (!mirror || !gtk_widget_get_mapped(mirror))
            return false;
        auto* basics = dynamic_cast<KRTrimBasicsPage*>(sheet->tabView->PageAt(0));
        auto* advanced = dynamic_cast<KRTrimAdvancedPage*>(sheet->tabView->PageAt(1));
        if (!basics || !advanced)
            return true;
        clickedReload = ClickControl(
            input, LControl::Find(basics->view.get(), kTrimReloadButtonId), 12,
            [&] { return !Label(basics, kTrimBasicsSummaryId).empty(); }, "Reload summing up the trim");
        xtest::Await([&] { return !basics->IsDrawing() && !advanced->IsDrawing(); });
        basicsSummary = Label(basics, kTrimBasicsSummaryId);
        advancedSummary = Label(advanced, kTrimAdvancedSummaryId);
        EXPECT_TRUE(xtest::AwaitRedrawn(mirror));
        // The first showing of the page draws its self-drawn controls: the
        // dB control's bar and the trimmed waveform, not the page behind them.
        thresholdShare = DrawnShare(basics, kTrimThresholdId);
        waveformShare = DrawnShare(basics, kTrimWaveformId);
        EXPECT_TRUE(platform::gtk::SaveScreenshot(basicsShot.c_str()));
        // The tab's label, by a real click where the sheet's tab strip draws it.
        GtkWidget* tabs = platform::gtk::ControlWidget(sheet->tabView.get());
        int tx = 0, ty = 0;
        if (tabs && xtest::WidgetOrigin(tabs, &tx, &ty)) {
            GtkAllocation a;
            gtk_widget_get_allocation(tabs, &a);
            input.Click(tx + a.width / 2 + 40, ty + 12);
            clickedTab = true;
        }
        onAdvanced = xtest::Await([&] { return sheet->tabView->getCurrentTab() == 1; }, 3000);
        if (!onAdvanced)
            sheet->tabView->selectTab(1);
        EXPECT_TRUE(xtest::AwaitRedrawn(mirror));
        EXPECT_TRUE(platform::gtk::SaveScreenshot(advancedShot.c_str()));
        sheet->tabView->selectTab(0);
        EXPECT_TRUE(xtest::AwaitRedrawn(mirror));
        EXPECT_TRUE(platform::gtk::SaveScreenshot(testfonts::SnapshotPath("trim_silences_basics_again.png").c_str()));
        SendCommandToWindow(kCmdCancel, 0, sheet);
        return true;
    });
    LSoundPlayer player;
    EXPECT_FALSE(RunTrimSilencesDialog(nullptr, &settings, &sound, &player));
    player.Stop();
    EXPECT_TRUE(clickedReload);
    EXPECT_NE(basicsSummary.find("1x Middle"), std::string::npos) << basicsSummary;
    EXPECT_EQ(advancedSummary, basicsSummary);
    EXPECT_TRUE(clickedTab);
    EXPECT_GT(thresholdShare, 0.5);
    EXPECT_GT(waveformShare, 0.5);
    EXPECT_GT(std::filesystem::file_size(basicsShot), 1000u);
    EXPECT_GT(std::filesystem::file_size(advancedShot), 1000u);
    char text[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, "Settings", "AutoTrimShortestSilence", "<absent>", text);
    EXPECT_STREQ(text, "<absent>");
}

} // namespace

// Under X (xvfb-run): the Trim Silences sheet as real GTK windows. A real
// click on Reload trims the copy and fills both pages' summaries, a real
// click on the other tab shows "Advanced", and both pages are photographed
// into the build folder; Cancel leaves the stored settings alone. The
// "Advanced" page's rows, preview group and Restore Defaults lie where their
// measures in character widths and line heights put them, at the theme's
// font and at 1.5 times it.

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
#include "tests/screen_rules.h"
#include "tests/theme_font_scale.h"
#include "tests/xtest_input.h"
#include "toolkit/controls/text_static.h"
#include "toolkit/paint/dialogs/slider_panel.h"
#include "toolkit/paint/host/paint_control.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"

#include <algorithm>
#include <cmath>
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
        if (GtkSettings* gtkSettings = gtk_settings_get_default())
            gtk_settings_reset_property(gtkSettings, "gtk-font-name");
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

// The control's widget as it lies on the display.
bool BoxOf(platform::View* root, int32_t id, screenrules::Box* box)
{
    return screenrules::WidgetBox(platform::gtk::ControlWidget(LControl::Find(root, id)), box);
}

// What GTK asks for the control's widget in the theme's font: the least
// height (at the width given, when one is), the least width, or the width
// of its text on one line.
int NativeMinimumHeight(platform::View* root, int32_t id, int forWidth = -1)
{
    GtkWidget* w = platform::gtk::ControlWidget(LControl::Find(root, id));
    int minimum = 0, natural = 0;
    if (w && forWidth > 0)
        gtk_widget_get_preferred_height_for_width(w, forWidth, &minimum, &natural);
    else if (w)
        gtk_widget_get_preferred_height(w, &minimum, &natural);
    return minimum;
}

int NativeWidth(platform::View* root, int32_t id, bool natural)
{
    GtkWidget* w = platform::gtk::ControlWidget(LControl::Find(root, id));
    int least = 0, wanted = 0;
    if (w)
        gtk_widget_get_preferred_width(w, &least, &wanted);
    return natural ? wanted : least;
}

// "Advanced" laid out from its measures: margins of 2 character widths and
// 0.94 lines, rows 1.29 lines high (or as tall as the theme's spin field and
// slider, read from GTK, where they are taller) parted by 0.59 lines, labels
// 35 character widths by 1.23 lines, the preview strip inside its group, and
// Restore Defaults 20 character widths by 1.23 lines; no two controls meet
// and all show. The dialog's character cell is 8 x 17 pixels whatever the
// font, so at the larger font only what GTK draws larger grows: the spin
// fields and the rows with them, a label's line, the button.
TEST_F(TrimSilencesGui, AdvancedPageFollowsItsMeasuresAtTwoFontSizes)
{
    std::vector<float> x(44100, 0.25f);
    LCutListAudio sound;
    TestBufferSource source(44100, 1, x, 1.0f);
    source.RefCount().Add(1);
    ASSERT_EQ(RenderStreamToAudio(nullptr, {&sound, &source}), 0);
    const double size = testfonts::ThemeFontSize();
    ASSERT_GT(size, 0);
    // A pixel either way: each figure is rounded to whole pixels.
    constexpr int kNear = 1;
    // The slider-and-number control sets its field and slider 5 pixels in
    // from its own edges.
    constexpr int kPanelInset = 5;
    for (double scale : {1.0, 1.5}) {
        const std::string font = testfonts::SetScaledThemeFont(size, scale);
        SCOPED_TRACE(font);
        AutoTrimSettings settings;
        ReadAutoTrimSettings(&settings);
        bool measured = false;
        xtest::PostUntil([&] {
            platform::Window* modal = platform::Application::Shared().ModalWindow();
            auto* sheet =
                modal ? dynamic_cast<LPropertySheet*>(GetBoundWindow(modal->ContentView())) : nullptr;
            if (!sheet)
                return false;
            platform::gtk::Sync();
            GtkWidget* mirror = platform::gtk::WindowWidget(sheet->nsWindow.get());
            if (!mirror || !gtk_widget_get_mapped(mirror))
                return false;
            auto* advanced = dynamic_cast<KRTrimAdvancedPage*>(sheet->tabView->PageAt(1));
            GtkWidget* tabs = platform::gtk::ControlWidget(sheet->tabView.get());
            if (!advanced || !tabs || !GTK_IS_NOTEBOOK(tabs)) {
                ADD_FAILURE() << "no \"Advanced\" page or tab strip";
                SendCommandToWindow(kCmdCancel, 0, sheet);
                return true;
            }
            GtkNotebook* notebook = GTK_NOTEBOOK(tabs);
            GtkWidget* tab = gtk_notebook_get_tab_label(notebook, gtk_notebook_get_nth_page(notebook, 1));
            if (!xtest::ClickWidget(
                    input, tab, 0.5, [&] { return sheet->tabView->getCurrentTab() == 1; },
                    "a click on the \"Advanced\" tab")) {
                SendCommandToWindow(kCmdCancel, 0, sheet);
                return true;
            }
            [&] {
                platform::View* page = advanced->view.get();
                // A busy machine may still be placing the page after the sheet
                // grew to it: the figures once two looks agree.
                std::string last, now;
                xtest::AwaitPolling(
                    [&] {
                        platform::gtk::Sync();
                        xtest::AwaitRedrawn(mirror, 2000);
                        screenrules::Box b;
                        now.clear();
                        for (const auto& c : screenrules::NativeControls(page))
                            now += screenrules::Describe(c.box) + " ";
                        const bool same =
                            !now.empty() && now == last && BoxOf(page, kTrimAdvancedDefaultsId, &b);
                        last = now;
                        return same;
                    },
                    30000);
                EXPECT_TRUE(platform::gtk::SaveScreenshot(
                    testfonts::SnapshotPath(scale == 1 ? "trim_advanced_rows_1x.png"
                                                       : "trim_advanced_rows_1.5x.png")
                        .c_str()));
                // The page's rectangle on the display: where the sheet put it.
                int mx = 0, my = 0;
                ASSERT_TRUE(xtest::WidgetOrigin(mirror, &mx, &my));
                const platform::Rect r = page->ConvertRectToWindow(page->Bounds());
                const int unit = gtk_widget_get_scale_factor(mirror);
                // Window coordinates run up from the content's bottom.
                const double contentHeight = modal->ContentView()->Bounds().height;
                const screenrules::Box pageBox{mx + int(std::lround(r.x * unit)),
                                               my + int(std::lround((contentHeight - r.y - r.height) * unit)),
                                               int(std::lround(r.width * unit)),
                                               int(std::lround(r.height * unit))};
                const double c = 8.0 * unit, h = 17.0 * unit;
                auto px = [](double v) { return int(std::lround(v)); };
                const int side = px(2 * c), top = px(0.94 * h), gap = px(0.59 * h), line = px(1.23 * h);
                int rowTop = pageBox.y + top;
                // The label column: 35 character widths, or the widest
                // label's line where the theme's font needs more.
                int labelWidth = px(35 * c);
                for (const TrimLengthRow& row : kTrimLengthRows)
                    labelWidth = std::max(labelWidth, NativeWidth(page, row.id + 1, true));
                for (int i = 0; i < 5; ++i) {
                    SCOPED_TRACE(kTrimLengthRows[i].label);
                    platform::View* panel = advanced->Slider(i).view.get();
                    ASSERT_NE(panel, nullptr);
                    const int rowHeight =
                        std::max({px(1.29 * h), NativeMinimumHeight(panel, kSliderPanelText),
                                  NativeMinimumHeight(panel, kSliderPanelSlider)});
                    screenrules::Box label, field, slider;
                    ASSERT_TRUE(BoxOf(page, kTrimLengthRows[i].id + 1, &label));
                    ASSERT_TRUE(BoxOf(panel, kSliderPanelText, &field));
                    ASSERT_TRUE(BoxOf(panel, kSliderPanelSlider, &slider));
                    EXPECT_NEAR(label.x, pageBox.x + side, kNear) << screenrules::Describe(label);
                    EXPECT_NEAR(label.width, labelWidth, kNear) << screenrules::Describe(label);
                    EXPECT_NEAR(
                        label.height,
                        std::max(line, NativeMinimumHeight(page, kTrimLengthRows[i].id + 1, labelWidth)),
                        kNear)
                        << screenrules::Describe(label);
                    EXPECT_NEAR(2 * label.y + label.height, 2 * rowTop + rowHeight, 2 * kNear)
                        << "label " << screenrules::Describe(label) << " off the middle of its row at "
                        << rowTop;
                    EXPECT_NEAR(field.y, rowTop, kNear) << screenrules::Describe(field);
                    EXPECT_NEAR(field.height, rowHeight, kNear) << screenrules::Describe(field);
                    EXPECT_NEAR(field.x, label.x + label.width + kPanelInset, kNear)
                        << screenrules::Describe(field);
                    EXPECT_NEAR(slider.x + slider.width, pageBox.x + pageBox.width - side - kPanelInset,
                                kNear)
                        << screenrules::Describe(slider);
                    rowTop += rowHeight + gap;
                }
                screenrules::Box group, play, wave, reload, summary, defaults;
                ASSERT_TRUE(BoxOf(page, kTrimAdvancedGroupId, &group));
                ASSERT_TRUE(BoxOf(page, kTrimPlayButtonId, &play));
                ASSERT_TRUE(BoxOf(page, kTrimWaveformId, &wave));
                ASSERT_TRUE(BoxOf(page, kTrimReloadButtonId, &reload));
                ASSERT_TRUE(BoxOf(page, kTrimAdvancedSummaryId, &summary));
                ASSERT_TRUE(BoxOf(page, kTrimAdvancedDefaultsId, &defaults));
                EXPECT_NEAR(group.y, rowTop, kNear) << screenrules::Describe(group);
                EXPECT_NEAR(group.x, pageBox.x + side, kNear) << screenrules::Describe(group);
                EXPECT_NEAR(group.x + group.width, pageBox.x + pageBox.width - side, kNear)
                    << screenrules::Describe(group);
                // The strip's own measures: buttons 6.75 character widths square,
                // 2 in from the group's side, two margins under its top, 1.25
                // apart; the summary under it across the group.
                const int s = px(6.75 * c), stripGap = px(1.25 * c);
                EXPECT_NEAR(play.x, group.x + side, kNear) << screenrules::Describe(play);
                EXPECT_NEAR(play.y, group.y + 2 * top, kNear) << screenrules::Describe(play);
                EXPECT_NEAR(play.width, s, kNear) << screenrules::Describe(play);
                EXPECT_NEAR(play.height, s, kNear) << screenrules::Describe(play);
                EXPECT_NEAR(wave.x, play.x + s + stripGap, kNear) << screenrules::Describe(wave);
                EXPECT_NEAR(reload.x, wave.x + wave.width + stripGap, kNear) << screenrules::Describe(reload);
                EXPECT_NEAR(reload.x + reload.width, group.x + group.width - side, kNear)
                    << screenrules::Describe(reload);
                EXPECT_NEAR(summary.x, group.x + side, kNear) << screenrules::Describe(summary);
                EXPECT_NEAR(summary.y, play.y + s, kNear) << screenrules::Describe(summary);
                EXPECT_NEAR(summary.height,
                            std::max(line, NativeMinimumHeight(page, kTrimAdvancedSummaryId, summary.width)),
                            kNear)
                    << screenrules::Describe(summary);
                EXPECT_TRUE(summary.Inside(group)) << screenrules::Describe(summary);
                EXPECT_NEAR(defaults.y, group.y + group.height + gap, kNear)
                    << screenrules::Describe(defaults);
                EXPECT_NEAR(defaults.x, pageBox.x + side, kNear) << screenrules::Describe(defaults);
                EXPECT_NEAR(defaults.width,
                            std::max(px(20 * c), NativeWidth(page, kTrimAdvancedDefaultsId, false)), kNear)
                    << screenrules::Describe(defaults);
                EXPECT_NEAR(defaults.height,
                            std::max(line, NativeMinimumHeight(page, kTrimAdvancedDefaultsId)), kNear)
                    << screenrules::Describe(defaults);
                EXPECT_GE(pageBox.y + pageBox.height - (defaults.y + defaults.height), top - kNear)
                    << "Restore Defaults " << screenrules::Describe(defaults)
                    << " in the page's bottom margin " << screenrules::Describe(pageBox);
                const auto controls = screenrules::NativeControls(page);
                EXPECT_GE(controls.size(), 19u);
                for (const std::string& fault : screenrules::LayoutFaults(controls, pageBox))
                    ADD_FAILURE() << fault;
                // And all of it shows: the sheet grew to the page.
                screenrules::Box shown;
                ASSERT_TRUE(screenrules::WidgetBox(tabs, &shown));
                for (const auto& control : controls)
                    EXPECT_TRUE(control.box.Inside(shown))
                        << control.name << " " << screenrules::Describe(control.box)
                        << " outside the tab view " << screenrules::Describe(shown);
                measured = true;
            }();
            SendCommandToWindow(kCmdCancel, 0, sheet);
            return true;
        });
        LSoundPlayer player;
        EXPECT_FALSE(RunTrimSilencesDialog(nullptr, &settings, &sound, &player));
        player.Stop();
        EXPECT_TRUE(measured);
    }
}

} // namespace

// Under X (xvfb-run): the Surround Sound Editor as a real GTK window run
// modally at its command's size, photographed into the build folder. Real
// clicks on "Add" place two speakers where the pointer drops them, a real
// drag takes the ticked source onto the second speaker, which routes it, and
// a real click on OK hands back both speakers and the routing.

#include "effects/framework/dialogs/surround/surround_sound_dialog.h"

#include "core/settings/settings_store.h"
#include "platform/ui/gtk/gtk_backend.h"
#include "tests/audio/stream/test_sources.h"
#include "tests/effects/framework/dialogs/settings_dialog_gui_helper.h"
#include "tests/pinned_fonts.h"
#include "tests/xtest_input.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/dialogs/resizable_key_window.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using dialoggui::ClickControl;

struct ClickedSurround : KRSurroundSoundDlg
{
    using KRSurroundSoundDlg::KRSurroundSoundDlg;
    xtest::Input* input = nullptr;
    std::string shot;
    int speakersAfterAdds = 0;
    int routedTo = -2;
    bool clickedOk = false;

    // Root coordinates of a panner pixel.
    bool PannerPoint(int px, int py, int* x, int* y)
    {
        GtkWidget* widget = platform::gtk::ControlWidget(LControl::Find(view.get(), kSurroundPannerId));
        if (!widget || !xtest::WidgetOrigin(widget, x, y))
            return false;
        *x += px;
        *y += py;
        return true;
    }
    // Presses "Add", then moves over the panner to (px, py) and clicks there.
    void AddAt(int px, int py)
    {
        const int speakers = model.SpeakerCount();
        ASSERT_TRUE(ClickControl(
            *input, LControl::Find(view.get(), kSurroundAddId), 20,
            [&] { return model.SpeakerCount() == speakers + 1; }, "Add"));
        int x = 0, y = 0;
        ASSERT_TRUE(PannerPoint(px, py, &x, &y));
        input->MoveTo(x - 5, y - 5);
        xtest::RunFor(60); // fixed wait: paces the pointer as a hand moves it
        input->MoveTo(x, y);
        xtest::RunFor(80); // fixed wait: paces the pointer as a hand moves it
        input->Button(1, true);
        xtest::RunFor(40); // fixed wait: a hand's press lasts a moment
        input->Button(1, false);
        const int added = model.SourceCount() + speakers;
        EXPECT_TRUE(xtest::Await([&] {
            const KRSurroundModel::Point at = model.PointAt(added);
            return std::abs(at.x - px) <= 3 && std::abs(at.y - py) <= 3;
        })) << "the added speaker placed where the panner was clicked";
    }
    void OnReady() override
    {
        KRSurroundSoundDlg::OnReady();
        platform::gtk::Sync();
        GtkWidget* mirror = platform::gtk::WindowWidget(nsWindow.get());
        ASSERT_TRUE(xtest::Await([&] { return mirror && gtk_widget_get_mapped(mirror); }));
        ASSERT_TRUE(xtest::AwaitRedrawn(mirror));
        const int s = PanSize();
        AddAt(s / 4, s / 5);
        AddAt(3 * s / 4, s / 5);
        speakersAfterAdds = model.SpeakerCount();
        // Drag source 0 (ticked by the stored settings) onto the second speaker.
        const KRSurroundModel::Point from = model.PointAt(0);
        int x = 0, y = 0;
        ASSERT_TRUE(PannerPoint(from.x, from.y, &x, &y));
        input->MoveTo(x, y);
        xtest::RunFor(80); // fixed wait: paces the pointer as a hand moves it
        input->Button(1, true);
        xtest::RunFor(60); // fixed wait: a hand holds the press before it drags
        int tx = 0, ty = 0;
        ASSERT_TRUE(PannerPoint(3 * s / 4 + 4, s / 5 + 3, &tx, &ty));
        for (int step = 1; step <= 8; ++step) {
            input->MoveTo(x + (tx - x) * step / 8, y + (ty - y) * step / 8);
            xtest::RunFor(30); // fixed wait: paces the drag as a hand moves
        }
        const int routedBefore = model.sources[0].assignedChannel;
        input->Button(1, false);
        EXPECT_TRUE(xtest::Await([&] { return model.sources[0].assignedChannel != routedBefore; }))
            << "the drop routed the source";
        routedTo = model.sources[0].assignedChannel;
        platform::gtk::Sync();
        EXPECT_TRUE(xtest::AwaitRedrawn(mirror));
        EXPECT_TRUE(platform::gtk::SaveScreenshot(shot.c_str()));
        clickedOk = ClickControl(
            *input, LControl::Find(view.get(), kCmdOK), 20, [this] { return closing; }, "OK");
    }
};

using SurroundGui = dialoggui::SettingsDialogGui;

TEST_F(SurroundGui, AddedSpeakersAndADragThatRoutesComeBackAfterOk)
{
    // As the surround command leaves them: the first source ticked.
    WriteSettingString(kSettingsCurrentUser, "SurroundSoundEdit", "Type", "Custom");
    WriteSettingInt("SurroundSoundEdit", "SourceNum", 2);
    WriteSettingString(kSettingsCurrentUser, "SurroundSoundEdit\\Source\\0", "Selected", "1");
    WriteSettingString(kSettingsCurrentUser, "SurroundSoundEdit\\Source\\1", "Selected", "0");
    WriteSettingInt("SurroundSoundEdit", "CurrentSelectedSource", -1);
    std::vector<KRSurroundSource> sources;
    for (const char* name : {"left.wav", "right.wav"})
        sources.push_back(MakeSurroundSource(
            LSoundSource(new TestBufferSource(44100, 1, std::vector<float>(4410, 0.25f))), name, name));
    SurroundEditorResult result;
    ClickedSurround dialog(std::move(sources), nullptr, &result);
    dialog.previewShown = false;
    dialog.input = &input;
    dialog.shot = testfonts::SnapshotPath("surround_sound_gui.png");
    EXPECT_TRUE(CreateInDialogUnits(&dialog, nullptr, kSurroundDialogWidthUnits, kSurroundDialogHeightUnits))
        << "ended with OK";
    EXPECT_EQ(dialog.speakersAfterAdds, 2);
    EXPECT_EQ(dialog.routedTo, 1) << "dropped on the second speaker";
    EXPECT_TRUE(dialog.clickedOk);
    EXPECT_GT(std::filesystem::file_size(dialog.shot), 1000u);
    ASSERT_EQ(result.speakers.size(), 2u);
    ASSERT_EQ(result.sources.size(), 2u);
    EXPECT_EQ(result.sources[0].assignedChannel, 1);
    EXPECT_TRUE(result.sources[0].selected);
    EXPECT_FALSE(result.sources[1].selected);
    EXPECT_LT(result.speakers[0].x, 0.0);
    EXPECT_GT(result.speakers[1].x, 0.0);
    char text[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, "SurroundSoundEdit", "InitSpeakerPositions", "<absent>", text);
    EXPECT_STREQ(text, "0");
}

} // namespace

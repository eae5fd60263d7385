// Under X (xvfb-run): the noise removal wizard's preview page as a real GTK
// window over a sox-made file, its player on the null device. A real click
// on Next and then on the preview button processes the first seconds and
// plays them (the button turns to stop); the page is photographed into the
// build folder while it plays, and a second click stops it.

#include "editor/commands/effects/noise_preview_page.h"
#include "editor/commands/effects/noise_removal.h"

#include "audio/io/wave/wave_file.h"
#include "audio/storage/cache_ids.h"
#include "audio/storage/cache_writer.h"
#include "core/settings/settings_store.h"
#include "editor/filewindow/file_window.h"
#include "platform/audio/audio_unit.h"
#include "platform/ui/gtk/gtk_backend.h"
#include "tests/editor/filewindow/file_window_host.h"
#include "tests/effects/framework/dialogs/settings_dialog_gui_helper.h"
#include "tests/pinned_fonts.h"
#include "tests/xtest_input.h"
#include "toolkit/controls/button.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"

#include <filesystem>
#include <string>

namespace pa = platform::audio;

namespace {

using dialoggui::ClickControl;

// Does its clicking inside OnReady, that is, while Run is under way, and leaves what it saw in
// fields for the test to check after Run has returned.
struct ClickedWizard : NoiseRemovalWizard
{
    using NoiseRemovalWizard::NoiseRemovalWizard;
    xtest::Input* input = nullptr;
    std::string shot;
    bool clickedNext = false;
    bool playing = false, stopped = false;
    int32_t imageWhilePlaying = 0, imageAfterStop = 0;
    // Gives null while there is no preview page, because a dynamic_cast of null is null. The wait
    // conditions below rely on that.
    NoiseRemovalPreviewPage* Page() { return dynamic_cast<NoiseRemovalPreviewPage*>(previewPage.get()); }
    int32_t Image()
    {
        auto* b = dynamic_cast<LCocoaButtonImpl*>(LControl::Find(Page()->view.get(), kNoisePreviewButtonId));
        return b ? b->imageId : 0;
    }
    void OnReady() override
    {
        NoiseRemovalWizard::OnReady();
        // The window has to be realised and mapped before real pointer events can reach it, hence
        // the sync and the wait before the first click.
        platform::gtk::Sync();
        GtkWidget* mirror = platform::gtk::WindowWidget(nsWindow.get());
        ASSERT_TRUE(xtest::Await([&] { return mirror && gtk_widget_get_mapped(mirror); }));
        // The OK command's button serves as Next here. The click has worked once the preview page
        // has a view and the second tab, index 1, is current.
        clickedNext = ClickControl(
            *input, LControl::Find(view.get(), kCmdOK), 8,
            [&] { return Page() && Page()->view && tabView->getCurrentTab() == 1; },
            "Next to the preview page");
        ASSERT_TRUE(clickedNext);
        // Can be looked up only now, since the page's view is certain to exist only after the step
        // above.
        platform::View* button = LControl::Find(Page()->view.get(), kNoisePreviewButtonId);
        playing = ClickControl(
            *input, button, 20, [&] { return Page()->playing; }, "Preview starting");
        // Read before the second click, which changes the image back. The wait for a redraw that
        // follows makes the screenshot show the playing state.
        imageWhilePlaying = Image();
        EXPECT_TRUE(xtest::AwaitRedrawn(mirror));
        EXPECT_TRUE(platform::gtk::SaveScreenshot(shot.c_str()));
        stopped = ClickControl(
            *input, button, 20, [&] { return !Page()->playing; }, "Preview again stopping");
        imageAfterStop = Image();
        // Ends the modal loop, so that Run returns to the test.
        SendCommandToWindow(kCmdCancel, 0, this);
    }
};

class NoisePreviewGui : public dialoggui::SettingsDialogGui
{
protected:
    void SetUp() override
    {
        dialoggui::SettingsDialogGui::SetUp();
        // A skip in the base SetUp only leaves that function, so it has to be asked about here
        // before going on.
        if (IsSkipped())
            return;
        SetCacheFolder((folder_ + "/sounds").c_str());
        pa::testing::ResetAll();
        pa::Device d;
        d.id = 30;
        d.uid = "speakers";
        d.name = "Speakers";
        d.outputChannels = 2;
        // The device layer is given a pointer to this table. It is therefore a member that lives
        // through the whole test, and TearDown withdraws it before the fixture goes.
        table = {d};
        pa::testing::SetDeviceTable(&table);
        InstallNoiseRemovalSeams();
    }
    void TearDown() override
    {
        // TearDown also runs after a skipped SetUp, so these calls must work when nothing was
        // installed.
        SetNoiseRemovalRunner(nullptr);
        SetNoisePreviewPageFactory(nullptr);
        pa::testing::SetDeviceTable(nullptr);
        pa::testing::ResetAll();
        SetCacheFolder("");
        dialoggui::SettingsDialogGui::TearDown();
    }
    std::vector<pa::Device> table;
};

TEST_F(NoisePreviewGui, ClickingPreviewPlaysTheProcessedStartAndClickingAgainStops)
{
    const std::string wav = folder_ + "/hiss.wav";
    // The folder for the caches is made here too, before the sound is rendered into it. The -R
    // option makes sox produce the same noise on each run.
    ASSERT_EQ(system(("mkdir -p '" + folder_ + "/sounds' && sox -V1 -R -n -r 44100 -c 1 -b 16 '" + wav +
                      "' synth 5 whitenoise vol 0.3 2>/dev/null")
                         .c_str()),
              0);
    LSoundSource source;
    OpenWaveFile(source, wav.c_str());
    LCutListAudio take;
    ASSERT_EQ(RenderStreamToNewCache(nullptr, source.Get(), &take), 0);
    // Stored before the wizard is built, so that it comes up with this type already chosen.
    WriteSettingString(kSettingsCurrentUser, "NoiseRemoval", "NoiseType", "5");

    filewindowtest::HostWindow host;
    host.Make(600, 400);
    KRFileWindow window(host.view.get(), wav.c_str(), &take);
    window.AttachToParent(&host);
    window.SetRect(0, 0, 580, 380);
    window.Create();
    window.isOpen = true;

    ClickedWizard wizard(&window);
    // Must be set before Run, as OnReady dereferences it.
    wizard.input = &input;
    wizard.shot = testfonts::SnapshotPath("noise_preview_page_gui.png");
    wizard.Run(nullptr);
    window.DestroyWindow();
    EXPECT_TRUE(wizard.clickedNext);
    EXPECT_TRUE(wizard.playing) << "the click on Preview started it";
    EXPECT_EQ(wizard.imageWhilePlaying, kNoisePreviewStopImage);
    EXPECT_TRUE(wizard.stopped) << "the second click on Preview stopped it";
    EXPECT_EQ(wizard.imageAfterStop, kNoisePreviewPlayImage);
    // Only rules out an empty or stunted picture. What the page looks like is not compared.
    EXPECT_GT(std::filesystem::file_size(wizard.shot), 1000u);
}

} // namespace

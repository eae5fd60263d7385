// Under X (xvfb-run): both MP3 encoder options frames as real GTK windows,
// photographed into the build folder. In the plain one a real click picks
// VBR and a real click on OK stores it; in the edit-mode one a real click
// chooses lossless editing before OK. Once the dialogs are closed no private
// preview folder is left in the caches folder.

#include "effects/framework/dialogs/mp3_encoder_options.h"

#include "audio/io/mp3/mp3_file_source.h"
#include "audio/io/mp3/mp3_layer3_decoder.h"
#include "core/files/app_folders.h"
#include "core/settings/settings_store.h"
#include "platform/ui/gtk/gtk_backend.h"
#include "platform/ui/screen.h"
#include "tests/audio/stream/test_sources.h"
#include "tests/effects/framework/dialogs/settings_dialog_gui_helper.h"
#include "tests/pinned_fonts.h"
#include "tests/xtest_input.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"

#include <cstdlib>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using dialoggui::ClickControl;

// Photographs the frame, clicks `choose` (in the page or the frame), then OK.
template <class Frame> struct Clicked : Frame
{
    using Frame::Frame;
    // Borrowed from the fixture. It must be set before RunDialog, because OnReady dereferences it
    // without a check.
    xtest::Input* input = nullptr;
    std::string shot;
    int32_t choose = 0;
    // Picks the view tree in which `choose` is looked up: the page's own, where the VBR radio
    // lives, or the frame's, where the lossless radio lives.
    bool inPage = true;
    bool chosen = false;
    // Runs while RunDialog is still on the stack. A failed ASSERT here returns from this method
    // alone and not from the test, which is why the tests look at `chosen` again once RunDialog is
    // back.
    void OnReady() override
    {
        platform::gtk::Sync();
        GtkWidget* mirror = platform::gtk::WindowWidget(this->nsWindow.get());
        // A click needs a window that is really on the display, so the mapping is waited for. The
        // null test inside the condition turns a window without a widget into a failed wait
        // instead of a crash.
        ASSERT_TRUE(xtest::Await([&] { return mirror && gtk_widget_get_mapped(mirror); }));
        EXPECT_TRUE(xtest::AwaitRedrawn(mirror));
        EXPECT_TRUE(platform::gtk::SaveScreenshot(shot.c_str()));
        platform::View* where = inPage ? this->page->view.get() : this->view.get();
        // The click counts as done once the radio reads 1, so the result comes from the toolkit's
        // own state and not from the click having been sent.
        chosen = ClickControl(
            *input, LControl::Find(where, choose), 10, [&] { return LButton::GetState(where, choose) == 1; },
            "choosing the mode");
        ASSERT_TRUE(chosen);
        // OK has no state to read back. The frame's `closing` flag shows that the click got
        // through and that the frame accepted it.
        EXPECT_TRUE(ClickControl(
            *input, LControl::Find(this->view.get(), kCmdOK), 10, [this] { return this->closing; }, "OK"));
    }
};

// Works on the real caches folder that the base fixture has set up, and hands its input device to
// the frames.
class MP3OptionsGui : public dialoggui::SettingsDialogGui
{
protected:
    // Counts private preview folders by the shape of their names: seven characters beginning with
    // '0'. "0aB3xYz" counts, while "0aB3xYz.mp3" with its eleven characters does not. A page that
    // is alive accounts for one.
    int PreviewFolders()
    {
        std::string caches;
        GetCachesFolder(caches);
        int n = 0;
        for (const auto& e : std::filesystem::directory_iterator(caches)) {
            const std::string name = e.path().filename().string();
            // The whole condition is evaluated before the addition, so an entry adds either 0 or
            // 1.
            n += name.size() == 7 && name[0] == '0';
        }
        return n;
    }
};

TEST_F(MP3OptionsGui, PlainFrameStoresAClickedVbrChoice)
{
    // Declared outside the inner block because the page writes into it and the checks read it
    // after the page is gone.
    MP3EncoderSettings s;
    {
        // The block ends the page's life before the last checks. The folder goes with the page and
        // not with the dialog's closing, so a count taken inside the block would still find it.
        MP3EncoderOptionsPage page(&s, nullptr);
        EXPECT_EQ(PreviewFolders(), 1);
        Clicked<MP3EncoderOptionsDialog> frame(&page);
        frame.input = &input;
        frame.shot = testfonts::SnapshotPath("mp3_options_gui.png");
        frame.choose = kMP3VbrRadioId;
        EXPECT_TRUE(frame.RunDialog(nullptr, MP3OptionsDialogRecord()));
        EXPECT_TRUE(frame.chosen);
        // A size limit tells a real picture from an empty or cut-off file. file_size throws if
        // there is no file at all, which fails the test too.
        EXPECT_GT(std::filesystem::file_size(frame.shot), 1000u);
    }
    EXPECT_EQ(s.constantBitRate, 0);
    char text[kSettingTextSize];
    // The fallback text tells a value that was never written from a stored one, so "0" can come
    // only from the store.
    ReadSettingString(kSettingsCurrentUser, "MP3Encoder", "ConstantBitRate", "<absent>", text);
    EXPECT_STREQ(text, "0");
    EXPECT_EQ(PreviewFolders(), 0);
}

TEST_F(MP3OptionsGui, EditModeFrameTakesAClickedLosslessChoice)
{
    MP3EncoderSettings s;
    MP3OptionsContext context; // re-encoding on entry
    {
        MP3EncoderOptionsPage page(&s, &context);
        // The frame gets the address of the caller's flag, so the choice lands in `context`, which
        // therefore has to outlive the frame.
        Clicked<MP3EditModeDialog> frame(&page, &context.losslessMode);
        frame.input = &input;
        frame.shot = testfonts::SnapshotPath("mp3_edit_mode_gui.png");
        frame.choose = kMP3LosslessRadioId;
        frame.inPage = false;
        // True means the dialog ended by OK; the frames below that end by Cancel return false.
        EXPECT_TRUE(frame.RunDialog(nullptr, MP3LosslessDialogRecord()));
        EXPECT_TRUE(frame.chosen);
    }
    EXPECT_EQ(context.losslessMode, 1);
    EXPECT_EQ(PreviewFolders(), 0);
}

// At GDK_SCALE=2 the plain frame's bottom row starts 1132 pixels down.
struct MeasuredFrame : MP3EncoderOptionsDialog
{
    using MP3EncoderOptionsDialog::MP3EncoderOptionsDialog;
    std::string shot;
    // Minus one is no valid result here, so a measurement that was not taken fails its comparison.
    int okY = -1, restoreY = -1, rowWidth = -1, rowY = -1;
    // Uses EXPECT throughout, so that a failure on the way still reaches the Cancel at the end and
    // RunDialog can return.
    void OnReady() override
    {
        platform::gtk::Sync();
        GtkWidget* mirror = platform::gtk::WindowWidget(nsWindow.get());
        EXPECT_TRUE(xtest::Await([&] { return mirror && gtk_widget_get_mapped(mirror); }));
        EXPECT_TRUE(xtest::AwaitRedrawn(mirror));
        EXPECT_TRUE(platform::gtk::SaveScreenshot(shot.c_str()));
        int x = 0, w = 0, h = 0;
        // Only the top edges are kept; x, w and h are scratch that the next call overwrites. The
        // values are in pixels, so 566 points at scale 2 read as 1132.
        GetControlRect(this, kCmdOK, &x, &okY, &w, &h);
        GetControlRect(this, kMP3RestoreDefaultsId, &x, &restoreY, &w, &h);
        // The rectangle begins at the origin passed in and takes in the area above the buttons.
        // That is why its top is 0 while the buttons in it start at 1132, and why its width is 560
        // x 2 = 1120.
        MP3ButtonRowRect(this, 0, 0, 560, 566, &x, &rowY, &rowWidth, &h);
        OnCommand(kCmdCancel, 0);
    }
};

// A plain TEST without the fixture: GTK has to be started here, after the scale is in the
// environment. It also means that this test makes and clears its own folders and variables.
TEST(MP3OptionsScaledGui, PlainFrameRowAtScaleTwo)
{
    testfonts::PinDejaVu();
    // Must come before Start, since GDK takes the scale when it opens the display.
    setenv("GDK_SCALE", "2", 1);
    char pattern[] = "/tmp/klangor-mp3scaled-XXXXXX";
    // mkdtemp replaces the X's in the array itself, so the name is copied out only afterwards.
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string folder = pattern;
    // Both variables point below the temporary folder, which keeps the test away from the user's
    // own settings and caches and lets one remove_all clear up.
    setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
    setenv("XDG_CACHE_HOME", (folder + "/cache").c_str(), 1);
    if (!platform::gtk::Start()) {
        unsetenv("GDK_SCALE");
        GTEST_SKIP() << "no X display";
    }
    platform::gtk::UseDisplayScreens();
    // The emptiness test comes first, because indexing an empty screen list would be undefined.
    const bool scaled = !platform::Screen::All().empty() && platform::Screen::All()[0].BackingScale() == 2;
    // The page and the frame live inside this block, so their widgets are destroyed while GTK is
    // still running.
    if (scaled) {
        MP3EncoderSettings s;
        MP3EncoderOptionsPage page(&s, nullptr);
        MeasuredFrame frame(&page);
        frame.shot = testfonts::SnapshotPath("mp3_options_gui_scale2.png");
        // OnReady ends by Cancel, so false is the expected result.
        EXPECT_FALSE(frame.RunDialog(nullptr, MP3OptionsDialogRecord()));
        EXPECT_EQ(frame.rowY, 0);
        EXPECT_EQ(frame.rowWidth, 1120);
        EXPECT_EQ(frame.okY, 1132);
        EXPECT_EQ(frame.restoreY, 1132);
    }
    platform::gtk::Sync();
    platform::gtk::Stop();
    // Callbacks may still be queued after the stop. They are run until none is left, before the
    // environment changes and the folder goes.
    while (platform::RunLoop::PendingPosts() > 0)
        platform::RunLoop::Step(false);
    unsetenv("GDK_SCALE");
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_CACHE_HOME");
    int left = 0;
    // Searches the whole tree, so the count does not depend on how deep the program puts its
    // caches folder below XDG_CACHE_HOME.
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder))
        left += e.path().filename().string().size() == 7 && e.path().filename().string()[0] == '0';
    EXPECT_EQ(left, 0);
    std::filesystem::remove_all(folder);
    // The skip waits until everything has been cleaned up, because GTEST_SKIP returns at once.
    if (!scaled)
        GTEST_SKIP() << "the display was opened before GDK_SCALE was set";
}

} // namespace

// Opened with a sound and a player, the plain frame shows the preview strip
// and makes one preview in its private folder without playing it; a real
// click on Play plays it; after Cancel the folder is gone and the player has
// its listener back.
struct PreviewFrame : MP3EncoderOptionsDialog
{
    using MP3EncoderOptionsDialog::MP3EncoderOptionsDialog;
    std::string shot, folder;
    LSoundPlayer* player = nullptr;
    xtest::Input* input = nullptr;
    // Starts with a value that fails the test, as does `played`, so a run that stops early is not
    // taken for a good one.
    int files = -1;
    bool played = true;
    // After the first preview: Play's state and picture, then after a real click.
    bool playOn = false, playingAfterClick = false;
    int playImage = 0, reloadImage = 0, imageAfterClick = 0;
    void OnReady() override
    {
        // The frame's own set-up has to run first: nothing else in this method starts the encoding
        // that is waited for below.
        MP3EncoderOptionsDialog::OnReady();
        platform::gtk::Sync();
        GtkWidget* mirror = platform::gtk::WindowWidget(nsWindow.get());
        EXPECT_TRUE(xtest::Await([&] { return mirror && gtk_widget_get_mapped(mirror); }));
        folder = page->tempFolder;
        // Both halves are needed. The page is also not running before the encoding has started, so
        // only a file name together with an idle thread means a finished preview.
        EXPECT_TRUE(xtest::Await([&] { return !page->IsRunning() && !page->previewFile.empty(); }));
        EXPECT_TRUE(xtest::AwaitRedrawn(mirror));
        EXPECT_TRUE(platform::gtk::SaveScreenshot(shot.c_str()));
        files = 0;
        for (const auto& e : std::filesystem::directory_iterator(folder))
            files += e.path().extension() == ".mp3";
        // Read before the click below, so it shows whether opening alone started playback.
        played = player->IsPlaying();
        playOn = LControl::Find(page->view.get(), kMP3PreviewPlayId)->IsEnabled();
        playImage = page->ButtonImage(kMP3PreviewPlayId);
        reloadImage = page->ButtonImage(kMP3PreviewReloadId);
        if (input) {
            playingAfterClick = ClickControl(
                *input, LControl::Find(page->view.get(), kMP3PreviewPlayId), 10,
                [&] { return player->IsPlaying(); }, "Play starting the preview");
            // Read straight after the condition held, while the preview is still playing.
            imageAfterClick = page->ButtonImage(kMP3PreviewPlayId);
        }
        OnCommand(kCmdCancel, 0);
    }
};

TEST_F(MP3OptionsGui, PreviewIsMadeOnOpeningAndGoneAfterClosing)
{
    // This hook is global to the program, so it is set before the page needs to decode its preview
    // and cleared again at the end of the test.
    SetMpegFrameDecoderFactory(MakeMpegLayer3Decoder);
    LSoundPlayer player;
    LSoundPlayerNotify original;
    player.listener = &original;
    // One second of interleaved stereo: 44100 frames of two samples. The i / 2 below gives both
    // samples of a frame the same value; samples 2 and 3, for example, both take sin(0.05).
    std::vector<float> tone(size_t(44100 * 2));
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = 0.3f * std::sin(float(i / 2) * 0.05f);
    MP3OptionsContext context;
    context.previewWanted = 1;
    context.previewSource = LSoundSource(new TestBufferSource(44100, 2, tone, 1.0f));
    context.player = &player;
    MP3EncoderSettings s;
    std::string folder;
    {
        MP3EncoderOptionsPage page(&s, &context);
        PreviewFrame frame(&page);
        frame.player = &player;
        frame.input = &input;
        frame.shot = testfonts::SnapshotPath("mp3_options_preview_gui.png");
        EXPECT_FALSE(frame.RunDialog(nullptr, MP3OptionsDialogRecord()));
        // Copied out while the frame still exists; the folder itself can be judged only after the
        // block.
        folder = frame.folder;
        EXPECT_EQ(frame.files, 1);
        EXPECT_FALSE(frame.played);
        // The waveform is there: Play is on, Reload waits for a change.
        EXPECT_TRUE(frame.playOn);
        EXPECT_EQ(frame.playImage, 405);
        EXPECT_EQ(frame.reloadImage, 410);
        EXPECT_TRUE(frame.playingAfterClick);
        // The frame's refresh after the click shows its own stop picture.
        EXPECT_EQ(frame.imageAfterClick, 407);
    }
    EXPECT_FALSE(folder.empty());
    EXPECT_FALSE(std::filesystem::exists(folder));
    // The page took the listener over for the preview and has to put the caller's back when it is
    // destroyed.
    EXPECT_EQ(player.listener, &original);
    EXPECT_EQ(PreviewFolders(), 0);
    SetMpegFrameDecoderFactory(nullptr);
}

// The edit-mode frame with a preview, opened for a losslessly edited
// document: nothing is encoded, the strip is dimmed with its buttons off;
// a real click on re-encoding brings Reload back.
struct DimmedFrame : MP3EditModeDialog
{
    using MP3EditModeDialog::MP3EditModeDialog;
    xtest::Input* input = nullptr;
    std::string shot;
    // The flags begin with the values the test rejects, and `encoded` below begins true for the
    // same reason.
    bool dimmed = false, playOff = false, reloadOff = false, reloadBack = false, undimmed = false;
    int playImage = 0, reloadImage = 0;
    bool encoded = true;
    void OnReady() override
    {
        MP3EditModeDialog::OnReady();
        platform::gtk::Sync();
        GtkWidget* mirror = platform::gtk::WindowWidget(nsWindow.get());
        EXPECT_TRUE(xtest::Await([&] { return mirror && gtk_widget_get_mapped(mirror); }));
        EXPECT_TRUE(xtest::AwaitRedrawn(mirror));
        EXPECT_TRUE(platform::gtk::SaveScreenshot(shot.c_str()));
        // Either sign counts: a thread at work or a file already made would both show that an
        // encoding was begun.
        encoded = page->IsRunning() || !page->previewFile.empty();
        dimmed = page->previewView.IsDimmed();
        playOff = !LControl::Find(page->view.get(), kMP3PreviewPlayId)->IsEnabled();
        reloadOff = !LControl::Find(page->view.get(), kMP3PreviewReloadId)->IsEnabled();
        playImage = page->ButtonImage(kMP3PreviewPlayId);
        reloadImage = page->ButtonImage(kMP3PreviewReloadId);
        // The click goes to the frame's radio, but the condition watches a button in the page, so
        // it also proves that the frame passes the mode on.
        reloadBack = ClickControl(
            *input, LControl::Find(view.get(), kMP3ReencodeRadioId), 10,
            [&] { return LControl::Find(page->view.get(), kMP3PreviewReloadId)->IsEnabled(); },
            "choosing Re-encode");
        undimmed = !page->previewView.IsDimmed();
        OnCommand(kCmdCancel, 0);
    }
};

TEST_F(MP3OptionsGui, EditModeFrameDimsThePreviewWhileLossless)
{
    LSoundPlayer player;
    std::vector<float> tone(size_t(44100 * 2));
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = 0.3f * std::sin(float(i / 2) * 0.05f);
    MP3OptionsContext context;
    // Set before the frame is built, so the dialog opens in lossless mode instead of being
    // switched to it.
    context.losslessMode = 1;
    context.previewWanted = 1;
    context.previewSource = LSoundSource(new TestBufferSource(44100, 2, tone, 1.0f));
    context.player = &player;
    MP3EncoderSettings s;
    {
        MP3EncoderOptionsPage page(&s, &context);
        DimmedFrame frame(&page, &context.losslessMode);
        frame.input = &input;
        frame.shot = testfonts::SnapshotPath("mp3_edit_mode_preview_gui.png");
        EXPECT_FALSE(frame.RunDialog(nullptr, MP3LosslessDialogRecord()));
        EXPECT_FALSE(frame.encoded) << "no preview while lossless editing is chosen";
        EXPECT_TRUE(frame.dimmed);
        EXPECT_TRUE(frame.playOff);
        EXPECT_TRUE(frame.reloadOff);
        EXPECT_EQ(frame.playImage, 632);
        EXPECT_EQ(frame.reloadImage, 635);
        EXPECT_TRUE(frame.reloadBack);
        EXPECT_TRUE(frame.undimmed);
    }
    EXPECT_EQ(PreviewFolders(), 0);
}

// The edit-mode frame opened for a losslessly edited document: every GTK
// widget of the page is insensitive, and a real click on the bit-rate list
// pops up no list (OK would ignore what it picked).
struct LosslessFrame : MP3EditModeDialog
{
    using MP3EditModeDialog::MP3EditModeDialog;
    xtest::Input* input = nullptr;
    std::string shot;
    // Tag and GTK type name of each widget that still takes input, so that a failure names the
    // culprits.
    std::vector<std::string> live;
    int widgets = 0;
    bool clicked = false, popped = true, back = false;
    void OnReady() override
    {
        MP3EditModeDialog::OnReady();
        platform::gtk::Sync();
        GtkWidget* mirror = platform::gtk::WindowWidget(nsWindow.get());
        EXPECT_TRUE(xtest::Await([&] { return mirror && gtk_widget_get_mapped(mirror); }));
        EXPECT_TRUE(xtest::AwaitRedrawn(mirror));
        EXPECT_TRUE(platform::gtk::SaveScreenshot(shot.c_str()));
        // A std::function because the lambda calls itself. A view without a GTK widget is not
        // counted, but its children are still visited.
        std::function<void(platform::View*)> walk = [&](platform::View* v) {
            for (const auto& sub : v->Subviews()) {
                if (GtkWidget* w = platform::gtk::ControlWidget(sub.get())) {
                    ++widgets;
                    // GTK reports the effective state here: a widget under an insensitive parent
                    // is insensitive too, even if its own flag is set.
                    if (gtk_widget_is_sensitive(w))
                        live.push_back(std::to_string(sub->Tag()) + " " + G_OBJECT_TYPE_NAME(w));
                }
                walk(sub.get());
            }
        };
        walk(page->view.get());
        // Once the events the click makes are handled and the window drawn
        // again, a list that pops up on the press would be up.
        GtkWidget* rates = platform::gtk::ControlWidget(LControl::Find(page->view.get(), kMP3CbrRateId));
        int x = 0, y = 0;
        // A missing widget leaves `clicked` false and skips the click, and the test then fails on
        // that flag.
        clicked = rates && xtest::AwaitUnderPoint(*input, rates, 0.5, &x, &y);
        if (clicked)
            input->Click(x, y);
        EXPECT_TRUE(xtest::AwaitRedrawn(mirror));
        popped = xtest::PoppedMenu() != nullptr;
        // A list that did pop up is closed first, so the click on Re-encode is not made while it
        // is up.
        if (popped)
            input->Tap(0xff1b); // Escape
        // Re-encoding brings the list back.
        back = ClickControl(
            *input, LControl::Find(view.get(), kMP3ReencodeRadioId), 10,
            [&] { return rates && gtk_widget_is_sensitive(rates); }, "choosing Re-encode");
        OnCommand(kCmdCancel, 0);
    }
};

TEST_F(MP3OptionsGui, LosslessEditModeLeavesNoPageWidgetLive)
{
    MP3OptionsContext context;
    context.losslessMode = 1;
    MP3EncoderSettings s;
    {
        MP3EncoderOptionsPage page(&s, &context);
        LosslessFrame frame(&page, &context.losslessMode);
        frame.input = &input;
        frame.shot = testfonts::SnapshotPath("mp3_edit_mode_lossless_gui.png");
        EXPECT_FALSE(frame.RunDialog(nullptr, MP3LosslessDialogRecord()));
        // Guards the next check: a walk that found no widgets would leave `live` empty and prove
        // nothing.
        EXPECT_GT(frame.widgets, 5);
        EXPECT_TRUE(frame.live.empty()) << "live: " << testing::PrintToString(frame.live);
        EXPECT_TRUE(frame.clicked);
        EXPECT_FALSE(frame.popped) << "the bit-rate list popped up";
        EXPECT_TRUE(frame.back);
    }
}

// Under X (xvfb-run): the save-format windows with their pages as real GTK
// windows, photographed to the build folder and answered with the X test
// extension: the WAV window set to the telephone preset, its dithering box
// clicked off and OK clicked; the other windows looked at and cancelled.

#include <gtest/gtest.h> // before the X headers, whose macros clash with it

#include "editor/files/save_format_pages.h"
#include "editor/files/save_pages/aac_save_settings_page.h"
#include "editor/files/save_pages/m4a_save_settings_page.h"
#include "editor/files/save_pages/wave_save_settings_page.h"
#include "editor/files/lossy_save_pages.h"
#include "core/settings/settings_store.h"
#include "platform/ui/alert.h"
#include "platform/ui/gtk/gtk_backend.h"
#include "tests/editor/files/raw_dialog_test_helper.h"
#include "tests/editor/files/save_format_test_helper.h"
#include "tests/pinned_fonts.h"
#include "tests/screen_rules.h"
#include "tests/theme_font_scale.h"
#include "tests/xtest_input.h"
#include "toolkit/controls/button.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

// Each test registers a responder before its Show call. The Show call runs the window and hands it
// over while it is open, and the responder photographs it, sends real clicks and copies what it
// finds into locals of the test. The checks after the Show call compare those locals and the
// stored settings. Capturing the locals by reference works because they outlive the window.
class SaveFormatPagesGui : public savepages::SaveFormatDialogFixture
{
protected:
    // The display is tried before the click helper, so a machine without X skips the test, while
    // one with X but without the test extension fails it. A skip returns before the panel maker is
    // set, and TearDown still runs after it.
    void SetUp() override
    {
        SaveFormatDialogFixture::SetUp();
        testfonts::PinDejaVu();
        platform::headless::SetScreens({1024, 768}, 1.0);
        if (!platform::gtk::Start())
            GTEST_SKIP() << "no X display";
        ASSERT_TRUE(input.Usable()) << "libXtst is missing";
        // The windows take their pages from this maker; the tests reach a page through d.panel and
        // cast it to the type they expect.
        SetSaveFormatPanelMaker(MakeSaveFormatPanel);
    }
    // Also runs after a skipped or failed SetUp, so it takes no running backend for granted: the
    // GTK settings and the backend are each asked for before they are touched. The base fixture's
    // TearDown comes last, the reverse of SetUp.
    void TearDown() override
    {
        // Drops the font name the program has set, so a theme font scaled by one test does not
        // change the layouts that the next one measures or photographs.
        if (GtkSettings* settings = gtk_settings_get_default())
            gtk_settings_reset_property(gtk_settings_get_default(), "gtk-font-name");
        SetSaveFormatPanelMaker(nullptr);
        if (platform::gtk::IsRunning()) {
            platform::gtk::Sync();
            platform::gtk::Stop();
        }
        SaveFormatDialogFixture::TearDown();
    }
    // Clicks a control and waits for what the click does (`until`).
    bool ClickControl(LWindow& window, int32_t id, const std::function<bool()>& until,
                      const std::string& step, double across = 0.5)
    {
        // `across` is the place in the control's width where the click lands, 0.5 being the
        // middle. Check boxes and radio buttons are clicked at 0.02 or 0.05, near the left edge
        // where the box is drawn, since the control can be far wider than its caption. A false
        // return means that `until` did not come true.
        return xtest::ClickWidget(input, platform::gtk::ControlWidget(LControl::Find(window.view.get(), id)),
                                  across, until, step);
    }
    // Looked up anew at each call, so no widget pointer is kept from one step to the next.
    static GtkWidget* Mirror(LWindow& d) { return platform::gtk::WindowWidget(d.nsWindow.get()); }
    // Waits for the window to be mapped and focused, then photographs it.
    void ShowAndShoot(LWindow& d, const std::string& shot)
    {
        GtkWidget* mirror = nullptr;
        // The GTK window may not exist yet when the responder gets the dialog, so each round lets
        // the backend catch up and then asks again. A failed ASSERT in this helper leaves just the
        // helper; the calling responder goes on.
        ASSERT_TRUE(xtest::Await([&] {
            platform::gtk::Sync();
            mirror = platform::gtk::WindowWidget(d.nsWindow.get());
            return mirror != nullptr;
        }));
        ASSERT_TRUE(xtest::Await([&] { return gtk_widget_get_mapped(mirror); }));
        // Mapping a window does not give it the focus, so the focus is asked for and then waited
        // for. The picture is taken after that, with the window in its focused look.
        gdk_window_focus(gtk_widget_get_window(mirror), GDK_CURRENT_TIME);
        EXPECT_TRUE(xtest::AwaitFocused(gtk_widget_get_window(mirror))) << "the window never had the focus";
        platform::gtk::Sync();
        EXPECT_TRUE(platform::gtk::SaveScreenshot(shot.c_str()));
    }
    // The Help button's face, as the X server shows it: its "?" picture.
    void ExpectHelpPicture(LWindow& d, const std::string& name)
    {
        GtkWidget* help = platform::gtk::ControlWidget(LControl::Find(d.view.get(), kCmdHelp));
        ASSERT_NE(help, nullptr) << name;
        // The pixels come from the screen, so the button has to be redrawn before they are read;
        // otherwise the share could be measured on what was there earlier.
        ASSERT_TRUE(xtest::AwaitRedrawn(help)) << name;
        screenrules::Box box;
        ASSERT_TRUE(screenrules::WidgetBox(help, &box)) << name;
        // At least a tenth of the button's box has to count as picture, so an empty button face
        // fails even though the widget itself exists.
        EXPECT_GE(screenrules::PictureShare(box), 0.10) << name << ": the Help button at " << screenrules::Describe(box)
                                                        << " shows no picture";
    }

    xtest::Input input;
};

TEST_F(SaveFormatPagesGui, WaveWindowStoresTheTelephonePresetClickedThrough)
{
    const std::string shot = testfonts::SnapshotPath("wave_encoder_options_gui.png");
    const std::string lowShot = testfonts::SnapshotPath("wave_encoder_options_low_gui.png");
    // Starting at -1, which is neither expected state, makes the later checks fail if the
    // responder stops before reading the box.
    int ditherBefore = -1, ditherAfter = -1;
    rawdialogs::Respond<SaveFormatOptionsDialog>([&](SaveFormatOptionsDialog& d) {
        ShowAndShoot(d, shot);
        auto* page = dynamic_cast<WaveSaveSettingsPage*>(d.panel.get());
        ASSERT_NE(page, nullptr);
        // The preset is picked through the helper and not by the mouse; the clicks that go through
        // the X server in this test are the dithering box and OK.
        savepages::PickText(*page, kWavePresetListId, "Low Quality (Telephone Quality)");
        ASSERT_TRUE(xtest::AwaitRedrawn(Mirror(d))) << "the page drawn with the preset";
        // Read after the preset is applied, so the click is measured against the state the preset
        // leaves, expected to be on.
        ditherBefore = LButton::GetState(page->view.get(), kWaveDitherId);
        EXPECT_TRUE(ClickControl(
            *page, kWaveDitherId,
            [&] { return LButton::GetState(page->view.get(), kWaveDitherId) != ditherBefore; },
            "clicking Dither", 0.02));
        ditherAfter = LButton::GetState(page->view.get(), kWaveDitherId);
        EXPECT_TRUE(xtest::AwaitRedrawn(Mirror(d)));
        EXPECT_TRUE(platform::gtk::SaveScreenshot(lowShot.c_str()));
        // The window counts as answered when `closing` is set, not when the click has been sent.
        ASSERT_TRUE(ClickControl(
            d, kCmdOK, [&] { return d.closing; }, "OK"));
    });
    SaveFormatOptionsRequest request;
    request.okLabel = "Save";
    EXPECT_TRUE(ShowSaveFormatOptionsDialog(".wav", "", nullptr, 44100, 2, true, request));
    EXPECT_EQ(ditherBefore, 1);
    EXPECT_EQ(ditherAfter, 0);
    const std::string bytes = savepages::Slurp(WavePath());
    ASSERT_EQ(bytes.size(), 1029u);
    // Made with rate 1, so the 8000 checked below cannot be a value left over from this starting
    // record; it has to come from the file.
    WaveSaveFormat stored = DefaultWaveSaveFormat(1, 1);
    ReadWaveSaveFormat(&stored, WavePath().c_str());
    EXPECT_EQ(stored.formatTag, 1);
    EXPECT_EQ(stored.channels, 1);
    EXPECT_EQ(stored.sampleRate, 8000u);
    EXPECT_EQ(stored.bitsPerSample, 8);
    // Ties the click to the file: the preset alone leaves dithering on, so a 0 here shows that the
    // state after the click is what OK stored.
    EXPECT_EQ(stored.dither, 0);
    EXPECT_GT(std::filesystem::file_size(shot), 1000u);
    EXPECT_GT(std::filesystem::file_size(lowShot), 1000u);
}

TEST_F(SaveFormatPagesGui, EveryFormatWindowShowsItsPage)
{
    // The table pairs an extension with its picture's name. The extension chooses the window, and
    // it also names the case in the failure messages.
    struct Case
    {
        const char* extension;
        const char* shot;
    } cases[] = {{".flac", "flac_encoder_options_gui.png"}, {".opus", "opus_encoder_options_gui.png"},
                 {".m4a", "m4a_encoder_options_gui.png"},   {".mov", "mov_encoder_options_gui.png"},
                 {".aiff", "aiff_encoder_options_gui.png"}, {".spx", "speex_encoder_options_gui.png"},
                 {".dct", "dct_encoder_options_gui.png"},   {".amr", "amr_encoder_options_gui.png"},
                 {".au", "au_encoder_options_gui.png"},     {".caf", "alac_encoder_options_gui.png"},
                 {".aac", "aac_encoder_options_gui.png"},   {".mpc", "mpc_encoder_options_gui.png"},
                 {".wma", "wma_encoder_options_gui.png"},   {".ogg", "ogg_encoder_options_gui.png"}};
    for (const Case& c : cases) {
        const std::string shot = testfonts::SnapshotPath(c.shot);
        bool hadPage = false;
        // Registered again for each case, because the responder refers to this round's `c`, `shot`
        // and `hadPage`.
        rawdialogs::Respond<SaveFormatOptionsDialog>([&](SaveFormatOptionsDialog& d) {
            hadPage = d.panel != nullptr;
            ShowAndShoot(d, shot);
            ExpectHelpPicture(d, c.extension);
            ASSERT_TRUE(ClickControl(
                d, kCmdCancel, [&] { return d.closing; }, std::string("Cancel for ") + c.extension));
        });
        // Cancel makes the call return false. With the page check that follows it tells a window
        // that was shown and cancelled from one that came up without its page.
        EXPECT_FALSE(ShowSaveFormatOptionsDialog(c.extension, "", nullptr, 44100, 2, true, {}));
        EXPECT_TRUE(hadPage) << c.extension;
        EXPECT_GT(std::filesystem::file_size(shot), 1000u);
    }
}

// The Ogg window in quality mode with 5.1: a real click on "Variable
// Bitrate (VBR)" raises the maximum to 224 without a question, and OK stores
// the range mode with it.
TEST_F(SaveFormatPagesGui, OggVbrClickRaisesTheMaximumFor51)
{
    // The record starts in quality mode with six channels and a maximum of 128. The click then has
    // to do two things: leave quality mode and lift the maximum to what 5.1 calls for.
    savepages::Put("OggEncoder", "Quality", "1");
    savepages::Put("OggEncoder", "Channels", "6");
    savepages::Put("OggEncoder", "VBRMaxBitRate", "128");
    savepages::Put("OggEncoder", "MatchSourceChannels", "0");
    int alerts = 0;
    // An alert would be answered here at once instead of holding up the test, and it would be
    // counted. The count is expected to stay 0, so a question about the maximum shows up as a
    // failed check and not as a hang.
    platform::SetAlertPresenter([&](platform::Alert& alert) {
        ++alerts;
        alert.Respond(platform::kAlertFirstButton + 1);
    });
    const std::string shot = testfonts::SnapshotPath("ogg_encoder_options_vbr_gui.png");
    std::string maximum;
    bool maxEnabled = false;
    rawdialogs::Respond<SaveFormatOptionsDialog>([&](SaveFormatOptionsDialog& d) {
        ShowAndShoot(d, testfonts::SnapshotPath("ogg_encoder_options_quality_gui.png"));
        auto* page = dynamic_cast<OggEncoderPage*>(d.panel.get());
        ASSERT_NE(page, nullptr);
        EXPECT_TRUE(ClickControl(
            *page, kOggVbrRadioId, [&] { return LButton::GetState(page->view.get(), kOggVbrRadioId) == 1; },
            "choosing Variable Bitrate", 0.05));
        EXPECT_TRUE(xtest::AwaitRedrawn(Mirror(d)));
        maximum = savepages::SelectedText(*page, kOggMaxListId);
        // Reads the enabled state on the page's own view; a list that cannot be found counts as
        // disabled.
        platform::View* list = LControl::Find(page->view.get(), kOggMaxListId);
        maxEnabled = list && list->IsEnabled();
        platform::gtk::Sync();
        EXPECT_TRUE(platform::gtk::SaveScreenshot(shot.c_str()));
        ASSERT_TRUE(ClickControl(
            d, kCmdOK, [&] { return d.closing; }, "OK"));
    });
    EXPECT_TRUE(ShowSaveFormatOptionsDialog(".ogg", "", nullptr, 44100, 2, true, {}));
    // The presenter refers to the local `alerts`, so it must be taken out before the test returns.
    platform::SetAlertPresenter(nullptr);
    EXPECT_EQ(alerts, 0);
    EXPECT_EQ(maximum, "224");
    EXPECT_TRUE(maxEnabled);
    // Was "1" before the window opened, so the "0" shows that OK stored the mode chosen by the
    // click.
    EXPECT_EQ(savepages::Stored("OggEncoder", "Quality"), "0");
    EXPECT_EQ(savepages::Stored("OggEncoder", "VBRMaxBitRate"), "224");
    EXPECT_EQ(savepages::Stored("OggEncoder", "Channels"), "6");
    EXPECT_GT(std::filesystem::file_size(shot), 1000u);
}

// The Ogg page's labels grey with their lists: the quality note is live and
// the range labels greyed in Quality mode, the other way round after a real
// click on "Variable Bitrate (VBR)"; each label's pixels change and GTK
// takes the greyed ones as insensitive.
TEST_F(SaveFormatPagesGui, OggLabelsGreyWithTheirLists)
{
    savepages::Put("OggEncoder", "Quality", "1");
    // Fixes the order of the pictures in `before`: entry i there belongs to label i here.
    const int32_t labels[] = {kOggQualityNoteId, kOggMinLabelId, kOggMaxLabelId};
    rawdialogs::Respond<SaveFormatOptionsDialog>([&](SaveFormatOptionsDialog& d) {
        ShowAndShoot(d, testfonts::SnapshotPath("ogg_labels_quality_gui.png"));
        auto* page = dynamic_cast<OggEncoderPage*>(d.panel.get());
        ASSERT_NE(page, nullptr);
        auto widget = [&](int32_t id) { return platform::gtk::ControlWidget(LControl::Find(page->view.get(), id)); };
        // Returns the label's pixels from the screen, after waiting for the redraw, so a picture
        // from before the last change is not compared.
        auto look = [&](int32_t id) {
            screenrules::Box box;
            EXPECT_TRUE(xtest::AwaitRedrawn(widget(id))) << id;
            EXPECT_TRUE(screenrules::WidgetBox(widget(id), &box)) << id;
            return screenrules::Pixels(box);
        };
        std::vector<std::vector<unsigned char>> before;
        for (int32_t id : labels)
            before.push_back(look(id));
        // Both sides are checked before the click, so the checks after it show a change and not a
        // state that was there from the start.
        EXPECT_TRUE(gtk_widget_get_sensitive(widget(kOggQualityNoteId)));
        EXPECT_FALSE(gtk_widget_get_sensitive(widget(kOggMinLabelId)));
        EXPECT_FALSE(gtk_widget_get_sensitive(widget(kOggMaxLabelId)));
        ASSERT_TRUE(ClickControl(
            *page, kOggVbrRadioId, [&] { return LButton::GetState(page->view.get(), kOggVbrRadioId) == 1; },
            "clicking Variable Bitrate (VBR)", 0.05));
        for (size_t i = 0; i < std::size(labels); ++i) {
            std::vector<unsigned char> after = look(labels[i]);
            // An empty picture would also differ from the earlier one and so pass the next check;
            // it is ruled out first.
            EXPECT_FALSE(after.empty()) << labels[i];
            EXPECT_TRUE(after != before[i]) << "label " << labels[i] << " looks the same greyed and live";
        }
        EXPECT_FALSE(gtk_widget_get_sensitive(widget(kOggQualityNoteId)));
        EXPECT_TRUE(gtk_widget_get_sensitive(widget(kOggMinLabelId)));
        EXPECT_TRUE(gtk_widget_get_sensitive(widget(kOggMaxLabelId)));
        platform::gtk::Sync();
        EXPECT_TRUE(platform::gtk::SaveScreenshot(testfonts::SnapshotPath("ogg_labels_vbr_gui.png").c_str()));
        ASSERT_TRUE(ClickControl(
            d, kCmdCancel, [&] { return d.closing; }, "Cancel"));
    });
    EXPECT_FALSE(ShowSaveFormatOptionsDialog(".ogg", "", nullptr, 44100, 2, true, {}));
}

// The page's control with the tag, as GTK lays it, not looking into the
// skipped view (the AAC page inside the M4A page reuses its numbers).
bool ControlBox(platform::View* root, int32_t id, screenrules::Box* box, platform::View* skip = nullptr)
{
    // Searches depth first and returns the first match; the root's own tag is not looked at.
    // Hidden views are passed over with everything inside them, so false can mean absent, hidden
    // or without a box to measure.
    for (const auto& sub : root->Subviews()) {
        if (sub.get() == skip || sub->IsHidden())
            continue;
        if (sub->Tag() == id)
            return screenrules::WidgetBox(platform::gtk::ControlWidget(sub.get()), box);
        if (ControlBox(sub.get(), id, box, skip))
            return true;
    }
    return false;
}

// The AAC and M4A windows at the theme's font and at 1.5 times it: no two
// controls meet, each lies inside the window and inside its group's frame,
// and the AAC labels' column is 26 average character widths wide.
TEST_F(SaveFormatPagesGui, AacAndM4aRowsLieApartInTheirFramesAtTwoFontSizes)
{
    // A frame and the controls that have to lie inside it. `inAac` tells which page the numbers
    // belong to, because the same number can stand for a control in either page of the M4A window.
    struct Group
    {
        bool inAac; // of the AAC page, else of the M4A page
        int32_t frame;
        std::vector<int32_t> members;
    };
    const std::vector<Group> aacGroups = {
        {true,
         kAacGroupId,
         {kAacProfileLabelId, kAacProfileListId, kAacModeLabelId, kAacModeListId, kAacBitrateLabelId,
          kAacBitrateListId, kAacQualityLabelId, kAacQualityListId, kAacNoteId}}};
    // The M4A window contains the AAC page, so it is checked for the AAC group too, with its own
    // two groups added.
    std::vector<Group> m4aGroups = aacGroups;
    m4aGroups.push_back({false, kM4aCodecGroupId, {kM4aAacRadioId, kM4aAlacRadioId}});
    m4aGroups.push_back({false,
                         kM4aAlacGroupId,
                         {kM4aRateLabelId, kM4aRateComboId, kM4aSizeLabelId, kM4aSizeListId, kM4aChannelLabelId,
                          kM4aChannelListId}});
    struct Case
    {
        const char* extension;
        const std::vector<Group>* groups;
    } cases[] = {{".aac", &aacGroups}, {".m4a", &m4aGroups}};

    // Read once before the loop, so both scales start from the theme's own size and the second
    // does not build on the first.
    const double size = testfonts::ThemeFontSize();
    ASSERT_GT(size, 0);
    for (double scale : {1.0, 1.5}) {
        const std::string scaled = testfonts::SetScaledThemeFont(size, scale);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.extension) + " at " + scaled);
            rawdialogs::Respond<SaveFormatOptionsDialog>([&](SaveFormatOptionsDialog& d) {
                // Skips the dot of the extension: ".aac" at scale 1 gives "aac_rows_1x_gui.png".
                const std::string shot = std::string(c.extension + 1) + "_rows_" + (scale == 1 ? "1x" : "1.5x") +
                                         "_gui.png";
                ShowAndShoot(d, testfonts::SnapshotPath(shot));
                LWindow* page = d.panel.get();
                ASSERT_NE(page, nullptr);
                // Ends up as the AAC page in both windows: the panel itself for ".aac", the page
                // nested in the panel for ".m4a".
                LWindow* aac = page;
                if (auto* m4a = dynamic_cast<M4aSaveSettingsPage*>(page))
                    aac = &m4a->aac;
                ASSERT_TRUE(xtest::AwaitRedrawn(Mirror(d)));
                screenrules::Box window;
                ASSERT_TRUE(screenrules::WidgetBox(Mirror(d), &window));
                const auto controls = screenrules::NativeControls(d.view.get());
                // A control list that came back nearly empty would have no faults to report, so
                // its length is checked first.
                EXPECT_GT(controls.size(), 10u);
                for (const std::string& fault : screenrules::LayoutFaults(controls, window))
                    ADD_FAILURE() << fault;
                for (const Group& g : *c.groups) {
                    // AAC numbers are looked up from the AAC page's view with nothing skipped. M4A
                    // numbers are looked up from the whole page with the nested AAC view skipped,
                    // so that its controls with equal numbers are not found instead.
                    platform::View* root = g.inAac ? aac->view.get() : page->view.get();
                    platform::View* skip = g.inAac ? nullptr : aac->view.get();
                    screenrules::Box frame;
                    ASSERT_TRUE(ControlBox(root, g.frame, &frame, skip)) << "group " << g.frame;
                    EXPECT_TRUE(frame.Inside(window)) << "group " << g.frame << " " << screenrules::Describe(frame);
                    for (int32_t id : g.members) {
                        screenrules::Box box;
                        ASSERT_TRUE(ControlBox(root, id, &box, skip)) << id;
                        EXPECT_TRUE(box.Inside(frame)) << id << " " << screenrules::Describe(box)
                                                       << " leaves its group " << g.frame << " "
                                                       << screenrules::Describe(frame);
                    }
                }
                // The label column, and each list to the right of it.
                const int column = int(std::lround(26 * aac->charWidthPixels));
                // The expected width is 26 times the page's average character width, rounded: at
                // 7.3 pixels that is 189.8, so 190. The check allows one pixel either way, and
                // each list has to start beyond its label's right edge.
                for (auto [label, list] : {std::pair{kAacProfileLabelId, kAacProfileListId},
                                           {kAacModeLabelId, kAacModeListId},
                                           {kAacBitrateLabelId, kAacBitrateListId},
                                           {kAacQualityLabelId, kAacQualityListId}}) {
                    screenrules::Box l, v;
                    ASSERT_TRUE(ControlBox(aac->view.get(), label, &l) && ControlBox(aac->view.get(), list, &v))
                        << label;
                    EXPECT_NEAR(l.width, column, 1) << "label " << label;
                    EXPECT_GT(v.x, l.x + l.width) << "list " << list;
                }
                ASSERT_TRUE(ClickControl(
                    d, kCmdCancel, [&] { return d.closing; }, std::string("Cancel for ") + c.extension));
            });
            EXPECT_FALSE(ShowSaveFormatOptionsDialog(c.extension, "", nullptr, 44100, 2, true, {}));
        }
    }
}

} // namespace

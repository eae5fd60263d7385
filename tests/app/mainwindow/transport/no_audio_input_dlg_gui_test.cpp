// Under X (xvfb-run): the "no audio input" dialog as a real window, its
// controls at their places with their texts, and real clicks on its links
// and buttons: the sound settings link opens them and stays, the help link
// opens the topic, the options link and "Settings" end with OK, Cancel
// without. The photograph goes to the build folder.

#include <gtest/gtest.h> // before the X headers, whose macros clash with it

#include "app/mainwindow/transport/no_audio_input_dlg.h"
#include "platform/ui/controls.h"
#include "tests/editor/files/raw_dialog_test_helper.h"
#include "tests/effects/framework/dialogs/settings_dialog_gui_helper.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/system_font.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

// The two hooks installed by the fixture are plain functions and cannot carry state of their own,
// so they leave their traces in these globals. SetUp resets both, which lets a test count from
// zero whatever ran before it.
int gSoundSettingsOpened = 0;
std::vector<std::string> gHelpTopics;

bool CountSoundSettings()
{
    ++gSoundSettingsOpened;
    return true;
}

void RecordHelpTopic(const char* topic)
{
    gHelpTopics.push_back(topic);
}

// Swaps the dialog's two ways out, the sound settings and the help topic, for recorders, so clicks
// on the links are counted instead of opening anything. Both hooks outlive a single dialog, so
// TearDown sets them back to null before the base class takes down its part.
class NoAudioInputGui : public dialoggui::SettingsDialogGui
{
protected:
    void SetUp() override
    {
        dialoggui::SettingsDialogGui::SetUp();
        gSoundSettingsOpened = 0;
        gHelpTopics.clear();
        KRNoAudioInputDlg::openSoundSettings = CountSoundSettings;
        SetHelpTopicOpener(RecordHelpTopic);
    }
    void TearDown() override
    {
        KRNoAudioInputDlg::openSoundSettings = nullptr;
        SetHelpTopicOpener(nullptr);
        dialoggui::SettingsDialogGui::TearDown();
    }
    static bool Mapped(KRNoAudioInputDlg& d, int32_t id)
    {
        // A control without a widget counts as not mapped, so this can be polled while the window
        // is still coming up.
        GtkWidget* w = platform::gtk::ControlWidget(LControl::Find(d.view.get(), id));
        return w && gtk_widget_get_mapped(w);
    }
    // Clicks a control and waits for what the click does.
    bool Click(KRNoAudioInputDlg& d, int32_t id, const std::function<bool()>& until, const std::string& step)
    {
        return dialoggui::ClickControl(input, LControl::Find(d.view.get(), id), 40, until, step);
    }
};

struct Place
{
    int32_t id;
    int x, y, width, height; // height 0: a link's
};

TEST_F(NoAudioInputGui, ControlsStandWhereTheyBelongAndTheLinksAct)
{
    // Link heights follow the system font, so they are computed here and not written in the table.
    // A line height of 17, for example, gives 20.91, rounded to 21.
    const int link = int(std::lround(1.23 * MeasureSystemFontSample().lineHeight));
    const Place places[] = {
        {kNoInputTitleId, 18, 14, 444, 21},       {kNoInputBullet1Id, 18, 56, 30, 21},
        {kNoInputCheckId, 48, 56, 416, 21},       {kNoInputBullet2Id, 18, 98, 30, 21},
        {kNoInputMixerLinkId, 48, 98, 414, 0},    {kNoInputBullet3Id, 18, 146, 30, 21},
        {kNoInputOptionsLinkId, 48, 146, 414, 0}, {kNoInputBullet4Id, 18, 194, 30, 21},
        {kNoInputPrivacyLinkId, 48, 194, 414, 0}, {kNoInputMoreLinkId, 18, 242, 444, 0},
    };
    const std::vector<std::pair<int32_t, std::string>> texts = {
        {kNoInputTitleId, "The recording failed on device \"USB Mic\""},
        {kNoInputBullet1Id, " \xE2\x97\x8F"},
        {kNoInputCheckId, "Check the device is connected and turned on."},
        {kNoInputMixerLinkId, "Open Record Mixer to enable device."},
        {kNoInputOptionsLinkId, "Open Klangor Options to select proper device."},
        {kNoInputPrivacyLinkId, "Open Microphone Privacy Settings to allow access to device."},
        {kNoInputMoreLinkId, "More..."},
        {kCmdOK, "Settings"},
        {kCmdCancel, "Cancel"},
    };
    // The responder copies what it sees into these locals, and they are checked once the dialog
    // has ended. The starting values of privacyEnabled and openedAfterMixer would fail those
    // checks, so a step that was not reached cannot pass for a good result.
    bool acted = false;
    std::string title;
    int width = 0, height = 0;
    bool privacyEnabled = true;
    int openedAfterMixer = -1;
    std::vector<std::string> topicsAfterMore;
    rawdialogs::Respond<KRNoAudioInputDlg>([&](KRNoAudioInputDlg& d) {
        // A failed ASSERT in here leaves only the lambda, not the test. That is why acted is set
        // after both waits and asserted again after the dialog returns.
        ASSERT_TRUE(xtest::Await([&] { return Mapped(d, kCmdOK); }, 5000));
        ASSERT_TRUE(xtest::AwaitRedrawn(platform::gtk::WindowWidget(d.nsWindow.get()))) << "the dialog was never drawn";
        acted = true;
        platform::gtk::Sync();
        EXPECT_TRUE(
            platform::gtk::SaveScreenshot(testfonts::SnapshotPath("no_audio_input_dialog_gui.png").c_str()));
        title = d.nsWindow->Title();
        const platform::Rect frame = d.view->Frame();
        width = int(std::lround(frame.width));
        height = int(std::lround(frame.height));
        for (const Place& p : places) {
            int x = 0, y = 0, w = 0, h = 0;
            GetControlRect(&d, p.id, &x, &y, &w, &h);
            EXPECT_EQ(x, p.x) << p.id;
            EXPECT_EQ(y, p.y) << p.id;
            EXPECT_EQ(w, p.width) << p.id;
            EXPECT_EQ(h, p.height ? p.height : link) << p.id;
        }
        // The button row goes through the dialog-button layout, which trims
        // the bezels: the row, the order and the right edge are what stay.
        int cx = 0, cy = 0, cw = 0, ch = 0, ox = 0, oy = 0, ow = 0, oh = 0;
        GetControlRect(&d, kCmdCancel, &cx, &cy, &cw, &ch);
        GetControlRect(&d, kCmdOK, &ox, &oy, &ow, &oh);
        EXPECT_EQ(cy, 290);
        EXPECT_EQ(oy, 290);
        // Bounds instead of exact places: Cancel must end left of OK, and OK's right edge must
        // fall within 456 to 462. OK at 366 with width 92 ends at 458 and passes.
        EXPECT_GE(cx, 248);
        EXPECT_LT(cx + cw, ox);
        EXPECT_GE(ox, 362);
        EXPECT_LE(ox + ow, 462);
        EXPECT_GE(ox + ow, 456);
        for (const auto& [id, text] : texts) {
            char got[1400];
            EXPECT_EQ(std::string(LControl::GetText(&d, id, got)), text) << id;
        }
        auto* privacy = dynamic_cast<platform::HyperLink*>(LControl::Find(d.view.get(), kNoInputPrivacyLinkId));
        // A control that is missing or is not a HyperLink counts as enabled, so the EXPECT_FALSE
        // below fails for it too.
        privacyEnabled = !privacy || privacy->linkEnabled;

        const int openedBefore = gSoundSettingsOpened;
        EXPECT_TRUE(Click(
            d, kNoInputMixerLinkId, [&] { return gSoundSettingsOpened > openedBefore; }, "the mixer link"));
        // Copied before the next click, so the later check for 1 concerns the mixer link alone.
        openedAfterMixer = gSoundSettingsOpened;
        {
            int x = 0, y = 0;
            GtkWidget* link = platform::gtk::ControlWidget(LControl::Find(d.view.get(), kNoInputPrivacyLinkId));
            // The point is given as a fraction of the width, aiming about 40 pixels in from the
            // left but no further than the middle. A width of 414 gives about 0.097, a width of 60
            // is capped at 0.5, and the max keeps a zero width from dividing by zero.
            EXPECT_TRUE(xtest::AwaitUnderPoint(
                input, link, std::min(0.5, 40.0 / std::max(1, gtk_widget_get_allocated_width(link))), &x,
                &y));
            input.Click(x, y);
            xtest::RunFor(300); // fixed wait: a disabled link does nothing within it
        }
        EXPECT_TRUE(Click(
            d, kNoInputMoreLinkId, [&] { return !gHelpTopics.empty(); }, "the more link"));
        topicsAfterMore = gHelpTopics;
        // Has to be the last click, because it closes the dialog the earlier steps work on.
        EXPECT_TRUE(Click(
            d, kCmdOK, [&] { return d.closing; }, "OK"));
    });
    EXPECT_TRUE(RunNoAudioInputDialog(nullptr, "\"USB Mic\"")) << "Settings ends with OK";
    ASSERT_TRUE(acted);
    EXPECT_EQ(title, "Recorder Error");
    EXPECT_EQ(width, 480);
    EXPECT_EQ(height, 327);
    EXPECT_FALSE(privacyEnabled) << "no per-program microphone consent here";
    EXPECT_EQ(openedAfterMixer, 1);
    // Compares the whole list, so a topic recorded by one of the earlier clicks would show up here
    // as well.
    EXPECT_EQ(topicsAfterMore, std::vector<std::string>{"noaudioinput"});

    // The options link ends with OK too; Cancel does not.
    for (const auto& [id, expected] :
         std::vector<std::pair<int32_t, bool>>{{kNoInputOptionsLinkId, true}, {kCmdCancel, false}}) {
        bool clicked = false;
        // The init capture gives the lambda its own id, since C++17 does not let a structured
        // binding be captured directly.
        rawdialogs::Respond<KRNoAudioInputDlg>([&, id = id](KRNoAudioInputDlg& d) {
            ASSERT_TRUE(xtest::Await([&] { return Mapped(d, kCmdOK); }, 5000));
            clicked = Click(
                d, id, [&] { return d.closing; }, "the control that ends the dialog");
        });
        EXPECT_EQ(RunNoAudioInputDialog(nullptr, "\"USB Mic\""), expected) << id;
        // Needed beside the result: a false return is what Cancel should give, but only this shows
        // that the click was what set the dialog closing.
        EXPECT_TRUE(clicked) << id;
    }
}

} // namespace

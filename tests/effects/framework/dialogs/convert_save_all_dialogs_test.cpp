// The Convert Channels and Save All dialogs run modally without a display,
// answered from inside their loops: the items, what each choice returns, and
// the "Settings" keys Save All writes, refusals included. Settings live in a
// temporary folder; message boxes are answered and recorded.

#include "effects/framework/dialogs/convert_channels_dialog.h"
#include "effects/framework/dialogs/save_all_dialog.h"

#include "core/settings/settings_store.h"
#include "platform/ui/alert.h"
#include "platform/ui/headless/inject.h"
#include "tests/editor/files/raw_dialog_test_helper.h"
#include "tests/effects/framework/framework_test_helper.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/controls/text_input.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <unistd.h>

namespace {

// Runs each dialog to its end inside one call. A test first registers an answer with
// rawdialogs::Respond, then calls the dialog's Run function, whose loop calls the answer with the
// open dialog. The answer copies what it sees into locals of the test and presses a button to end
// the loop, and the checks follow once the call has returned. Settings persist between the cases
// of a test, so the loops delete the keys they depend on.
class SmallDialogs : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sandbox.Enter("small-dialogs"));
        platform::headless::SetScreens({1920, 1080}, 1.0);
        // Message boxes are answered at once, so a refusal does not block the modal loop, and both
        // texts are kept as one string joined by "|". The presenter captures the fixture and is
        // therefore removed in TearDown.
        platform::SetAlertPresenter([this](platform::Alert& alert) {
            alerts.push_back(alert.messageText + "|" + alert.informativeText);
            alert.Respond(platform::kAlertFirstButton);
        });
    }
    void TearDown() override
    {
        platform::SetAlertPresenter(nullptr);
        // Runs what is still posted before the windows are counted, so that a dialog whose closing
        // is still queued is not taken for one left open.
        while (platform::RunLoop::PendingPosts() > 0)
            platform::RunLoop::Step(false);
        EXPECT_TRUE(platform::Application::Shared().Windows().empty()) << "a dialog was left open";
        sandbox.Leave();
    }
    static std::string Setting(const char* name)
    {
        char value[kSettingTextSize];
        ReadSettingString(kSettingsCurrentUser, "Settings", name, "<none>", value);
        return value;
    }
    static void Put(const char* name, const char* value)
    {
        WriteSettingString(kSettingsCurrentUser, "Settings", name, value);
    }
    static std::vector<std::string> Items(LWindow& d, int32_t id)
    {
        std::vector<std::string> out;
        char text[260];
        for (int i = 0; i < LPullDownList::GetItemCount(d.view.get(), id); ++i)
            out.push_back(LPullDownList::GetItemText(d.view.get(), id, i, text));
        return out;
    }
    // No selection gives an empty text, which matches none of the expected items.
    static std::string Selected(LWindow& d, int32_t id)
    {
        char text[260] = {};
        const int i = LPullDownList::GetSelectedIndex(d.view.get(), id);
        return i < 0 ? "" : LPullDownList::GetItemText(d.view.get(), id, i, text);
    }
    static std::string ButtonText(LWindow& d, int32_t id)
    {
        auto* b = dynamic_cast<platform::Button*>(LControl::Find(d.view.get(), id));
        return b ? b->title : "";
    }
    // A control that cannot be found counts as disabled, so a wrong id fails the cases that expect
    // it enabled.
    static bool Enabled(LWindow& d, int32_t id)
    {
        platform::View* v = LControl::Find(d.view.get(), id);
        return v && v->IsEnabled();
    }

    fwtest::ConfigSandbox sandbox;
    std::vector<std::string> alerts;
};

} // namespace

TEST_F(SmallDialogs, ConvertChannelsOpensOnTheCountAndReturnsTheChoice)
{
    struct Case
    {
        uint8_t current;
        const char* shown;
        const char* chosen; // nullptr: Cancel
        int result;
    };
    // A count without an item of its own, such as 3 or 5, opens on "Stereo". Confirming that turns
    // 3 into 2, while Cancel must hand 5 back untouched and not the 2 that was shown.
    const Case cases[] = {
        {1, "Mono", "Quad", 4}, {2, "Stereo", "5.1", 6}, {3, "Stereo", "Stereo", 2}, {4, "Quad", "Mono", 1},
        {6, "5.1", "7.1", 8},   {8, "7.1", "Stereo", 2}, {5, "Stereo", nullptr, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << int(c.current) << " channels");
        // Filled inside the dialog's loop and compared after it, when the dialog's controls can no
        // longer be asked.
        std::string shown, title, ok;
        std::vector<std::string> items;
        rawdialogs::Respond<KRConvertChannelsDlg>([&](KRConvertChannelsDlg& d) {
            shown = Selected(d, kConvertChannelsListId);
            items = Items(d, kConvertChannelsListId);
            title = d.nsWindow->Title();
            ok = ButtonText(d, kCmdOK);
            if (!c.chosen) {
                rawdialogs::Press(d, kCmdCancel);
                return;
            }
            // The choice is looked up by its text, so the case does not depend on the row number.
            // The full list of items is checked separately below.
            LPullDownList::SetSelectedIndex(d.view.get(), kConvertChannelsListId,
                                            LPullDownList::FindItem(d.view.get(), kConvertChannelsListId, c.chosen));
            rawdialogs::Press(d, kCmdOK);
        });
        // Passed in as the current count and overwritten with the choice. The return value tells
        // OK from Cancel, which matters when both leave the same number, as with "Stereo" chosen
        // for 2 channels.
        uint8_t count = c.current;
        EXPECT_EQ(RunConvertChannelsDialog(nullptr, &count), c.chosen != nullptr);
        EXPECT_EQ(count, c.result);
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(items, (std::vector<std::string>{"Mono", "Stereo", "Quad", "5.1", "7.1"}));
        EXPECT_EQ(title, "Convert Channels");
        EXPECT_EQ(ok, "Convert");
    }
}

TEST_F(SmallDialogs, SaveAllShowsTheStoredChoiceAndTheFormats)
{
    struct Case
    {
        const char* automatic;
        const char* format;
        bool autoOn;
        const char* shownFormat;
    };
    // With nothing stored the dialog opens on manual saving and ".wav". The other two cases show
    // that the stored format appears whether automatic saving is on or off.
    const Case cases[] = {{nullptr, nullptr, false, ".wav"}, {"1", ".ogg", true, ".ogg"}, {"0", ".dct", false, ".dct"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.automatic ? c.automatic : "none");
        // Removes what the case before stored; otherwise the case with absent keys would depend on
        // its place in the list.
        DeleteSetting("Settings", "bSaveAllAuto");
        DeleteSetting("Settings", "SaveAllFormat");
        if (c.automatic)
            Put("bSaveAllAuto", c.automatic);
        if (c.format)
            Put("SaveAllFormat", c.format);
        // Both start as the opposite of what is expected, so the checks fail if the answer did not
        // run.
        bool autoOn = !c.autoOn, manualOn = c.autoOn;
        std::string folder, name, format, title;
        std::vector<std::string> formats;
        std::vector<bool> enabled, enabledAfter;
        rawdialogs::Respond<KRSaveAllDlg>([&](KRSaveAllDlg& d) {
            platform::View* v = d.view.get();
            autoOn = LButton::GetState(v, kSaveAllAutoId) == 1;
            manualOn = LButton::GetState(v, kSaveAllManualId) == 1;
            char text[260];
            folder = LTextField::GetText(&d, kSaveAllFolderId, text, sizeof text);
            name = LTextField::GetText(&d, kSaveAllNameId, text, sizeof text);
            format = Selected(d, kSaveAllFormatId);
            formats = Items(d, kSaveAllFormatId);
            title = d.nsWindow->Title();
            // The folder, its button, the name and the format follow the automatic choice
            // together. They are read once as opened and once after the other choice is pressed,
            // which must turn the four states round.
            for (int32_t id : {kSaveAllFolderId, kSaveAllChooseFolderId, kSaveAllNameId, kSaveAllFormatId})
                enabled.push_back(Enabled(d, id));
            rawdialogs::Press(d, c.autoOn ? kSaveAllManualId : kSaveAllAutoId);
            for (int32_t id : {kSaveAllFolderId, kSaveAllChooseFolderId, kSaveAllNameId, kSaveAllFormatId})
                enabledAfter.push_back(Enabled(d, id));
            rawdialogs::Press(d, kCmdCancel);
        });
        EXPECT_FALSE(RunSaveAllDialog(nullptr, "/tmp/first folder", "song"));
        EXPECT_EQ(autoOn, c.autoOn);
        EXPECT_EQ(manualOn, !c.autoOn);
        EXPECT_EQ(folder, "/tmp/first folder");
        EXPECT_EQ(name, "song");
        EXPECT_EQ(format, c.shownFormat);
        EXPECT_EQ(title, "Save All");
        EXPECT_EQ(formats, (std::vector<std::string>{".flac", ".wav", ".mov", ".aifc", ".caf", ".aac", ".m4a", ".m4r",
                                                     ".mp3", ".amr", ".ogg", ".opus", ".mpc", ".spx", ".wma", ".aiff",
                                                     ".aif", ".au", ".gsm", ".raw", ".rss", ".vox", ".dct"}));
        EXPECT_EQ(enabled, std::vector<bool>(4, c.autoOn));
        EXPECT_EQ(enabledAfter, std::vector<bool>(4, !c.autoOn));
        // Cancel writes nothing.
        EXPECT_EQ(Setting("bSaveAllAuto"), c.automatic ? c.automatic : "<none>");
        EXPECT_EQ(Setting("SaveAllFolder"), "<none>");
    }
}

TEST_F(SmallDialogs, SaveAllChecksFolderThenNameAndStaysOpenOnARefusal)
{
    const std::string folder = sandbox.Folder();
    const std::string folderText = "The export folder is invalid. Please select a valid folder.";
    const std::string nameText = "File name is invalid. Please input a valid name.";
    struct Case
    {
        const char* what;
        bool automatic;
        std::string folder, name;
        const char* format;
        std::string alert; // the refusal's text, "" none
        std::string storedFolder, storedName, storedFormat;
    };
    const std::vector<Case> cases = {
        {"manual, empty folder", false, "", "x", ".mp3", "", "<none>", "<none>", "<none>"},
        {"no such folder", true, folder + "/missing", "x", ".mp3", folderText, folder + "/missing", "<none>",
         "<none>"},
        {"empty folder", true, "", "x", ".mp3", folderText, "", "<none>", "<none>"},
        {"a file, not a folder", true, "/etc/hostname", "x", ".mp3", folderText, "/etc/hostname", "<none>",
         "<none>"},
        {"empty name", true, folder, "", ".mp3", nameText, folder, "", "<none>"},
        {"name with a separator", true, folder, "../out", ".mp3", nameText, folder, "../out", "<none>"},
        {"blank name", true, folder, "  ", ".ogg", "", folder, "  ", ".ogg"},
        {"file URL", true, "file://" + folder, "take", ".flac", "", "file://" + folder, "take", ".flac"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* key : {"bSaveAllAuto", "SaveAllFolder", "SaveAllName", "SaveAllFormat"})
            DeleteSetting("Settings", key);
        // Cleared for each case because the answer below uses an empty list as the sign that OK
        // was accepted.
        alerts.clear();
        std::vector<std::string> stored;
        rawdialogs::Respond<KRSaveAllDlg>([&](KRSaveAllDlg& d) {
            rawdialogs::Press(d, c.automatic ? kSaveAllAutoId : kSaveAllManualId);
            LTextField::SetText(&d, kSaveAllFolderId, c.folder.c_str());
            LTextField::SetText(&d, kSaveAllNameId, c.name.c_str());
            LPullDownList::SetSelectedIndex(d.view.get(), kSaveAllFormatId,
                                            LPullDownList::FindItem(d.view.get(), kSaveAllFormatId, c.format));
            rawdialogs::Press(d, kCmdOK);
            // Read right after the first OK: the second one, with the mended input, overwrites
            // these keys.
            for (const char* key : {"bSaveAllAuto", "SaveAllFolder", "SaveAllName", "SaveAllFormat"})
                stored.push_back(Setting(key));
            // Without an alert the dialog has accepted the input and is ending. After a refusal
            // the answer has to go on, or the modal loop would be left without a button press to
            // end it.
            if (alerts.empty())
                return;
            // Still open: mended input is taken.
            LTextField::SetText(&d, kSaveAllFolderId, folder.c_str());
            LTextField::SetText(&d, kSaveAllNameId, "mended");
            rawdialogs::Press(d, kCmdOK);
        });
        EXPECT_TRUE(RunSaveAllDialog(nullptr, "/tmp", "song"));
        if (c.alert.empty()) {
            EXPECT_TRUE(alerts.empty());
        } else {
            // Exactly one alert is expected, so the second OK must pass without another, and
            // "mended" in the settings shows that it was that OK which stored the name.
            EXPECT_EQ(alerts, (std::vector<std::string>{"Save All|" + c.alert}));
            EXPECT_EQ(Setting("SaveAllName"), "mended");
        }
        EXPECT_EQ(stored, (std::vector<std::string>{c.automatic ? "1" : "0", c.storedFolder, c.storedName,
                                                    c.storedFormat}));
    }
}

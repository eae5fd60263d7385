// "Layron Project Import" headless: its size, texts and places, the stored
// choices it opens with and what OK and Cancel write.

#include "editor/projects/layron_import_dialog.h"

#include "core/settings/settings_store.h"
#include "platform/ui/controls.h"
#include "tests/editor/files/raw_dialog_test_helper.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using rawdialogs::Press;
using rawdialogs::Respond;

using LayronDialog = ToolkitUiWithSettings;

// Opens the import dialog with RunLayronImportTypeDialog and drives it from a responder that
// Respond registers beforehand. The responder reads the controls into the test's locals and ends
// the run by pressing Cancel or OK, so the value checks stand after the call. Stored settings are
// compared as text through Setting, whose empty default lets a test tell a value that was not
// written from a stored "0".
std::string Setting(const char* name)
{
    char text[kSettingTextSize] = {};
    ReadSettingString(kSettingsCurrentUser, "Settings", name, "", text);
    return text;
}

TEST_F(LayronDialog, ControlsTextsAndPlaces)
{
    std::string title;
    int width = 0, height = 0;
    std::vector<std::string> texts;
    std::vector<std::vector<int>> frames;
    Respond<LayronImportTypeDialog>([&](LayronImportTypeDialog& d) {
        title = d.nsWindow->Title();
        width = int(d.view->Frame().width);
        height = int(d.view->Frame().height);
        char text[260];
        // The order here fixes the indexes used after the run: frames[0] is the group box, 1 to 3
        // the type choices, 4 the MIDI box, 5 Cancel and 6 OK.
        for (int32_t id : std::vector<int32_t>{kLayronTypeGroupId, kLayronEachTrackId, kLayronEachClipId, kLayronWholeProjectId,
                           kLayronRenderMidiId, kCmdCancel, kCmdOK}) {
            platform::View* c = LControl::Find(d.view.get(), id);
            ASSERT_NE(c, nullptr) << id;
            // A group box's caption is taken from its title member; the other controls give theirs
            // through GetText.
            auto* group = dynamic_cast<platform::GroupBox*>(c);
            texts.push_back(group ? group->title : std::string(LControl::GetText(&d, id, text)));
            frames.push_back({int(c->Frame().x), int(c->Frame().y), int(c->Frame().width), int(c->Frame().height)});
        }
        EXPECT_NE(LControl::Find(d.view.get(), kCmdHelp), nullptr);
        Press(d, kCmdCancel);
    });
    EXPECT_FALSE(RunLayronImportTypeDialog(nullptr));
    EXPECT_EQ(title, "Layron Project Import");
    EXPECT_EQ(width, 480);
    EXPECT_EQ(height, 211);
    EXPECT_EQ(texts, (std::vector<std::string>{"Import Type", "Each track in a separate file",
                                               "Each clip in a separeate file", "The whole project in a single file",
                                               "Render MIDI clips", "Cancel", "OK"}));
    ASSERT_EQ(frames.size(), 7u);
    EXPECT_EQ(frames[1], (std::vector<int>{30, 40, 418, 21}));
    EXPECT_EQ(frames[3], (std::vector<int>{30, 92, 418, 21}));
    EXPECT_EQ(frames[4], (std::vector<int>{18, 132, 444, 21}));
    // The group spans y 14 to 122, so the last choice, ending at 92 + 21 = 113, lies inside it and
    // the MIDI box at 132 below it.
    EXPECT_EQ(frames[0], (std::vector<int>{18, 14, 444, 108}));
    // The push buttons keep their row; their bezel insets are the toolkit's.
    EXPECT_EQ(frames[6][1], 174);
    EXPECT_EQ(Setting("LayronImportType"), "") << "Cancel writes nothing";
}

TEST_F(LayronDialog, StoredChoicesOpenAndOkWritesThem)
{
    // The first three columns after the stored texts say what the dialog shows on opening, picks
    // and writes. A stored "7" is outside 0 to 2 and opens as the whole project.
    struct Case
    {
        const char* storedType;
        const char* storedMidi;
        int32_t selected;
        bool midi;
        int32_t pick;
        const char* writtenType;
    } cases[] = {
        {"", "", kLayronEachTrackId, false, kLayronEachClipId, "1"},
        {"1", "1", kLayronEachClipId, true, kLayronWholeProjectId, "2"},
        {"7", "0", kLayronWholeProjectId, false, kLayronEachTrackId, "0"},
    };
    for (const Case& c : cases) {
        // Both settings are written before the dialog opens, so a row does not depend on what the
        // row before it stored.
        WriteSettingString(kSettingsCurrentUser, "Settings", "LayronImportType", c.storedType);
        WriteSettingString(kSettingsCurrentUser, "Settings", "LayronImportMidi", c.storedMidi);
        int32_t selected = 0;
        bool midi = false;
        Respond<LayronImportTypeDialog>([&](LayronImportTypeDialog& d) {
            for (int32_t id : std::vector<int32_t>{kLayronEachTrackId, kLayronEachClipId, kLayronWholeProjectId})
                if (LButton::GetState(d.view.get(), id))
                    selected = id;
            midi = LButton::GetState(d.view.get(), kLayronRenderMidiId) != 0;
            Press(d, c.pick);
            // Pressing the box flips it, so OK writes the opposite of the opening state: the
            // second row opens ticked and stores "0".
            Press(d, kLayronRenderMidiId);
            Press(d, kCmdOK);
        });
        EXPECT_TRUE(RunLayronImportTypeDialog(nullptr)) << c.storedType;
        EXPECT_EQ(selected, c.selected) << c.storedType;
        EXPECT_EQ(midi, c.midi) << c.storedType;
        EXPECT_EQ(Setting("LayronImportType"), c.writtenType) << c.storedType;
        EXPECT_EQ(Setting("LayronImportMidi"), c.midi ? "0" : "1") << c.storedType;
        EXPECT_EQ(StoredLayronImportType(), uint32_t(c.writtenType[0] - '0'));
    }
}

} // namespace

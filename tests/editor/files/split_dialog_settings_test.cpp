// The split dialogs' stored choices and checks, over a temporary home and
// settings store, with message boxes answered by a scripted alert.

#include "editor/files/split_dialog_settings.h"

#include "core/settings/settings_store.h"
#include "platform/ui/alert.h"
#include "platform/ui/headless/inject.h"
#include "tests/editor/files/commands_test_helper.h"
#include "tests/editor/filewindow/document_fixture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

namespace {

class SplitDialogSettingsTest : public DocumentFixture
{
protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        platform::headless::SetScreens({1920, 1080}, 1.0);
        // Answers at once with the first button, so a check that shows a message returns without a
        // person. The lambda holds this, which is why TearDown removes it before the fixture goes.
        platform::SetAlertPresenter([this](platform::Alert& alert) {
            asked.push_back({alert.messageText, alert.informativeText, alert.style});
            alert.Respond(platform::kAlertFirstButton);
        });
    }
    void TearDown() override
    {
        platform::SetAlertPresenter(nullptr);
        DocumentFixture::TearDown();
    }
    struct Asked
    {
        std::string title, text;
        unsigned style;
    };
    std::vector<Asked> asked;
};

TEST_F(SplitDialogSettingsTest, WithoutStoredChoicesTheDefaultsAndTheMusicFolder)
{
    // Read before anything is written to the store, so these are the built-in values.
    const KRSplitDialogSettings s = ReadSplitDialogSettings();
    EXPECT_EQ(s.intervalMs, 60000); // 0 h 1 min 0 s 0 ms
    EXPECT_EQ(s.equalParts, 2);
    EXPECT_EQ(s.silenceMs, 1000);
    EXPECT_FALSE(s.saveToFiles) << "Open in editor";
    EXPECT_EQ(s.format, ".wav");
    EXPECT_EQ(s.folder, root_ + "/Music");
    // Reading the settings is enough to make the folder; the test itself never creates it.
    struct stat st;
    EXPECT_EQ(stat(s.folder.c_str(), &st), 0) << "created when missing";

    // A stored "0" and a stored empty text both have to read as off, not just a missing value.
    for (const char* value : {"0", ""}) {
        WriteSettingString(kSettingsCurrentUser, "Splitting", "SaveSplitsToFile", value);
        EXPECT_FALSE(ReadSplitDialogSettings().saveToFiles) << value;
    }
    WriteSettingString(kSettingsCurrentUser, "Splitting", "SaveSplitsToFile", "1");
    // Numbers are stored as text: 5400000 ms is an hour and a half.
    WriteSettingString(kSettingsCurrentUser, "Splitting", "SplitIntervalMS", "5400000");
    WriteSettingString(kSettingsCurrentUser, "Splitting", "OutputFormat", ".flac");
    const KRSplitDialogSettings stored = ReadSplitDialogSettings();
    EXPECT_TRUE(stored.saveToFiles);
    EXPECT_EQ(stored.intervalMs, 5400000);
    EXPECT_EQ(stored.format, ".flac");
}

TEST_F(SplitDialogSettingsTest, IntervalsCountsAndTheMp3Preset)
{
    // 1 x 3600000 + 30 x 60000 = 5400000 ms.
    EXPECT_EQ(SplitIntervalFromFields(1, 30, 0, 0), 5400000);
    const int64_t tenMinutes = 600 * 44100;
    struct Case
    {
        int64_t ms;
        int64_t count;
    };
    // A remainder makes one more file. At 59999 ms ten files cover 599.99 s, and the last 10 ms
    // need an eleventh; at 60001 ms the tenth is merely shorter. An interval of 0 counts as 0
    // files.
    for (const Case& c : {Case{60000, 10}, Case{60001, 10}, Case{59999, 11}, Case{0, 0}})
        EXPECT_EQ(SplitFileCountForInterval(tenMinutes, 44100, c.ms), c.count) << c.ms;
    // The expected values fit channels x rate x 16 bits: 8000 gives 128 and 11025 gives 176.4, cut
    // to 176. Stereo at 44100 would give 1411 and is held at 320.
    EXPECT_EQ(SplitMp3PresetKbps(2, 44100), 320);
    EXPECT_EQ(SplitMp3PresetKbps(1, 8000), 128);
    EXPECT_EQ(SplitMp3PresetKbps(1, 11025), 176);
}

TEST_F(SplitDialogSettingsTest, AZeroOrOverlongIntervalIsRefusedWithAMessage)
{
    EXPECT_TRUE(CheckSplitInterval(nullptr, 1));
    // The largest signed 32-bit number is the last interval accepted.
    EXPECT_TRUE(CheckSplitInterval(nullptr, 2147483647));
    EXPECT_TRUE(asked.empty());
    EXPECT_FALSE(CheckSplitInterval(nullptr, 0));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].title, "Invalid interval length");
    EXPECT_EQ(asked[0].text, "You can't choose an interval length of 0.");
    EXPECT_EQ(asked[0].style, platform::kAlertCritical);
    // 1000 hours are 3600000000 ms, above the 2147483647 accepted earlier, so the value must reach
    // the check without being cut to 32 bits.
    EXPECT_FALSE(CheckSplitInterval(nullptr, SplitIntervalFromFields(1000, 0, 0, 0)));
    EXPECT_EQ(asked.size(), 2u);
}

TEST_F(SplitDialogSettingsTest, TheFolderIsStoredOnlyWhenItExists)
{
    // The missing folder goes first, while the store is still empty, so the empty setting shows
    // that nothing was written.
    SaveSplitFolderSetting((root_ + "/missing").c_str());
    EXPECT_EQ(cmdtest::Setting("Splitting", "SaveFolder"), "");
    SaveSplitFolderSetting(root_.c_str());
    EXPECT_EQ(cmdtest::Setting("Splitting", "SaveFolder"), root_);
}

} // namespace

#include "effects/plugins/host/plugin_preset.h"

#include "core/files/app_folders.h"
#include "effects/plugins/chain/plugin_preset_list.h"
#include "effects/plugins/host/preset_name_prompt.h"
#include "effects/plugins/host/vst_program_files.h"
#include "effects/processors/effect_registry.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/file_panel.h"
#include "platform/ui/headless/inject.h"
#include "tests/effects/framework/dialogs/preset_prompt_helper.h"
#include "tests/effects/plugins/vst/vst_fixture_helper.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kFixtureId = 0x46697847; // "FixG", the fixtures' unique id

// A program image as the published layout has it, in host order.
VSTProgramImage Image(uint32_t magic, uint32_t id, const char* name)
{
    VSTProgramImage image;
    image.bytes.assign(68, 0);
    const uint32_t fields[] = {magic, 60, kVSTParamProgram, 1, id, 1001, 3};
    std::memcpy(image.bytes.data(), fields, sizeof fields);
    std::strncpy(reinterpret_cast<char*>(image.bytes.data()) + 28, name, 27);
    return image;
}

class Watched : public LSoundPluginPresetBase
{
public:
    Watched(const LSoundPluginInfo& identity, bool* deleted)
        : LSoundPluginPresetBase(identity), deleted_(deleted)
    {
    }
    ~Watched() override { *deleted_ = true; }

private:
    bool* deleted_;
};

TEST(PluginPresetRecords, ValidityAndNamesComeFromTheProgramImage)
{
    struct Case
    {
        const char* name;
        VSTProgramImage image;
        bool valid;
        const char* shown;
    };
    const Case cases[] = {
        {"no image", VSTProgramImage{}, false, ""},
        {"a program", Image(kVSTChunkMagic, kFixtureId, "Warm"), true, "Warm"},
        {"another magic", Image(0x41424344, kFixtureId, "Warm"), false, "Warm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VSTProgramPreset p{LSoundPluginInfo()};
        p.image = c.image;
        p.SetName("the record's own");
        EXPECT_EQ(p.IsValid(), c.valid);
        char name[kPluginTextSize] = {};
        p.GetName(name);
        EXPECT_STREQ(name, c.shown);
        EXPECT_STREQ(p.name, "the record's own");
    }
    VSTProgramPreset p{LSoundPluginInfo()};
    p.image = Image(kVSTChunkMagic, kFixtureId, "x");
    p.SetProgramName("abcdefghijklmnopqrstuvwxyz0123456789");
    char name[kPluginTextSize] = {};
    p.GetName(name);
    EXPECT_STREQ(name, "abcdefghijklmnopqrstuvwxyz0");
    EXPECT_EQ(p.image.bytes[28 + 27], 0);
    AudioUnitPreset au{LSoundPluginInfo()};
    EXPECT_FALSE(au.IsValid());
    au.propertyList = {1, 2, 3};
    EXPECT_TRUE(au.IsValid());
}

TEST(PluginPresetRecords, HoldersCountUsesAndTheLastDeletesTheRecord)
{
    bool deleted = false;
    auto* record = new Watched(LSoundPluginInfo(), &deleted);
    {
        LSoundPluginPreset a(record);
        EXPECT_EQ(record->useCount, 1);
        {
            LSoundPluginPreset b = a;
            LSoundPluginPreset c;
            c = b;
            EXPECT_EQ(record->useCount, 3);
            c = c;
            EXPECT_EQ(record->useCount, 3);
        }
        EXPECT_EQ(record->useCount, 1);
        EXPECT_FALSE(deleted);
    }
    EXPECT_TRUE(deleted);
}

class UserPresets : public vstfix::Fixtures
{
protected:
    void SetUp() override
    {
        vstfix::Fixtures::SetUp();
        const char* data = getenv("XDG_DATA_HOME");
        oldData_ = data ? data : "";
        hadData_ = data != nullptr;
        setenv("XDG_DATA_HOME", (folder_ + "/data").c_str(), 1);
        plat::headless::SetScreens({1920, 1080}, 1.0);
        prompts.Install();
        plat::SetFilePanelPresenter([this](plat::FilePanel& panel) {
            panelTitles.push_back(panel.title);
            if (pick.empty())
                panel.Cancel();
            else
                panel.Confirm({pick});
        });
    }
    void TearDown() override
    {
        prompts.Uninstall();
        plat::SetFilePanelPresenter(nullptr);
        while (platform::RunLoop::PendingPosts() > 0)
            platform::RunLoop::Step(false);
        if (hadData_)
            setenv("XDG_DATA_HOME", oldData_.c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
        vstfix::Fixtures::TearDown();
    }
    std::string PresetFolder(const char* plugin)
    {
        std::string support;
        EXPECT_TRUE(GetAppSupportFolder(support));
        return support + "/" + plugin;
    }
    // A program file of another plug-in, as a foreign host would write it.
    void PutForeign(const std::string& path)
    {
        ASSERT_TRUE(WriteProgramFile(Image(kVSTChunkMagic, 0x4F746872, "Other"), path.c_str()));
    }

    fwtest::PresetPrompts prompts;
    std::vector<std::string> panelTitles;
    std::string pick;
    std::string oldData_;
    bool hadData_ = false;
};

TEST_F(UserPresets, SavedPresetsAreProgramFilesListedByTheirOwnPlugin)
{
    VSTPluginProcess gain(Fresh("gain"));
    ASSERT_TRUE(gain.IsUsable());
    ASSERT_TRUE(gain.SaveUserPreset("Bright"));
    ASSERT_TRUE(gain.SaveUserPreset("Alpha"));
    const std::string folder = PresetFolder("Fixture Gain");
    const std::string bytes = [&] {
        std::ifstream in(folder + "/Bright.fxp", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    ASSERT_GE(bytes.size(), 60u);
    EXPECT_EQ(bytes.substr(0, 4), "CcnK");
    EXPECT_EQ(std::string(bytes.c_str() + 28), "Bright");
    PutForeign(folder + "/Foreign.fxp");

    std::vector<LSoundPluginPreset> list(4);
    ASSERT_EQ(gain.GetUserPresets(list.data(), 4), 2);
    char name[kPluginTextSize] = {};
    list[0].GetName(name);
    EXPECT_STREQ(name, "Alpha");
    list[1].GetName(name);
    EXPECT_STREQ(name, "Bright");
    EXPECT_EQ(gain.GetUserPresets(list.data(), 1), 1);

    // Names are file names in the folder, never paths.
    PutForeign(folder + "/../Outside.fxp");
    EXPECT_FALSE(gain.DeleteUserPreset("../Outside"));
    EXPECT_TRUE(std::filesystem::exists(folder + "/../Outside.fxp"));
    EXPECT_FALSE(gain.SaveUserPreset("../Outside"));
    EXPECT_FALSE(gain.SaveUserPreset(""));

    EXPECT_TRUE(gain.DeleteUserPreset("Alpha"));
    EXPECT_FALSE(gain.DeleteUserPreset("Alpha"));
    EXPECT_FALSE(std::filesystem::exists(folder + "/Alpha.fxp"));
    EXPECT_EQ(gain.GetUserPresets(list.data(), 4), 1);
}

TEST_F(UserPresets, ApplyingAPresetRestoresTheValuesItCaught)
{
    VSTPluginProcess gain(Fresh("gain"));
    VSTPluginInstance* instance = gain.Instance();
    ASSERT_TRUE(instance);
    instance->SetParameter(1, 0.8f);
    const LSoundPluginPreset caught = gain.GetCurrentPreset();
    EXPECT_TRUE(gain.IsOwnPreset(caught));
    instance->SetParameter(1, 0.1f);
    gain.ApplyPreset(caught);
    EXPECT_FLOAT_EQ(instance->GetParameter(1), 0.8f);
    // A record of another kind is not applied.
    LSoundPluginPreset other(new VSTProgramPreset(LSoundPluginInfo(CreatePluginInfo(kPluginKindAudioUnit))));
    static_cast<VSTProgramPreset*>(other.Get())->image = static_cast<VSTProgramPreset*>(caught.Get())->image;
    instance->SetParameter(1, 0.1f);
    gain.ApplyPreset(other);
    EXPECT_FLOAT_EQ(instance->GetParameter(1), 0.1f);
    EXPECT_FALSE(gain.IsOwnPreset(other));
}

TEST_F(UserPresets, TheNamePromptAsksUntilTheNameWillDo)
{
    const std::string invalid =
        "Invalid Name | The name you have chosen contains one or more of the following invalid characters: "
        "\\ / < > | : \" * ? Please choose another name or accept the new suggested name.";
    const std::string blank = "No Name Entered | Please enter a name for the preset";
    const std::string tooLong = "Invalid Name | The preset name is long. Please shorten the name.";
    const std::string name27(27, 'n');
    const std::string name28(28, 'n');
    struct Case
    {
        const char* what;
        std::vector<std::pair<std::string, bool>> typed;
        bool ok;
        std::string name;
        std::vector<std::string> alerts;
        std::vector<std::string> offered;
    };
    const Case cases[] = {
        {"a good name", {{"Warm", true}}, true, "Warm", {}, {""}},
        {"a slash, then the offered name",
         {{"Warm/Bright", true}, {"WarmBright", true}},
         true,
         "WarmBright",
         {invalid},
         {"", "WarmBright"}},
        {"blanks", {{"   ", true}, {"x", true}}, true, "x", {blank}, {"", "   "}},
        {"27 characters", {{name27, true}}, true, name27, {}, {""}},
        {"28 characters, then cancel", {{name28, true}, {"", false}}, false, "", {tooLong}, {"", name28}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        prompts.alerts.clear();
        prompts.promptTitles.clear();
        prompts.promptOffered.clear();
        prompts.Queue(c.typed);
        std::string name = "left over";
        EXPECT_EQ(AskUserPresetName(name, nullptr), c.ok);
        EXPECT_EQ(name, c.name);
        EXPECT_EQ(prompts.alerts, c.alerts);
        EXPECT_EQ(prompts.promptOffered, c.offered);
        ASSERT_FALSE(prompts.promptTitles.empty());
        EXPECT_EQ(prompts.promptTitles[0], "Preset Name");
    }
}

TEST(PresetNames, RepeatedFactoryNamesAreNumbered)
{
    using V = std::vector<std::string>;
    const std::pair<V, V> cases[] = {
        {{"A", "B"}, {"A", "B"}},
        {{"A", "A", "A"}, {"A 1", "A 2", "A 3"}},
        {{"A", "A", "B", "A", "A"}, {"A 1", "A 2", "B", "A 3", "A 4"}},
        {{"A 2", "A"}, {"A 2", "A 3"}},
        {{}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UniquePresetNames(c.first), c.second);
}

class PresetBar : public UserPresets
{
protected:
    std::vector<std::string> FactoryNames(LSoundProcess& p)
    {
        std::vector<std::string> out;
        for (int32_t i = 0; i < p.GetPresetCount(); ++i) {
            char name[kPresetNameSize] = {};
            p.GetPresetName(i, name);
            out.push_back(name);
        }
        return UniquePresetNames(out);
    }
    std::vector<std::pair<int32_t, int32_t>> messages;
    PluginPresetList::Notify Record()
    {
        return [this](int32_t m, int32_t i, const LSoundPluginPreset*) { messages.push_back({m, i}); };
    }
};

TEST_F(PresetBar, RowsForEachKindOfEffect)
{
    PluginPresetList none(nullptr, nullptr, Record());
    none.FillList();
    EXPECT_EQ(none.Rows(), std::vector<std::string>{kNoPresetsRow});
    EXPECT_EQ(none.GetSelectionIndex(), -1);

    std::unique_ptr<LSoundProcess> amplify(CreateSoundProcess(1));
    PluginPresetList builtIn(amplify.get(), nullptr, Record());
    builtIn.FillList();
    std::vector<std::string> expected{kSelectPresetRow};
    for (const std::string& n : FactoryNames(*amplify))
        expected.push_back(n);
    EXPECT_EQ(builtIn.Rows(), expected);

    VSTPluginProcess gain(Fresh("gain"));
    PluginPresetList bar(&gain, nullptr, Record());
    bar.FillList();
    expected = {kFactoryPresetsRow};
    for (const std::string& n : FactoryNames(gain))
        expected.push_back(n);
    EXPECT_EQ(bar.Rows(), expected);
    EXPECT_EQ(bar.UserPresetCount(), 0);

    ASSERT_TRUE(gain.SaveUserPreset("Mine"));
    bar.FillList();
    expected.insert(expected.begin(), {kUserPresetsRow, "Mine"});
    EXPECT_EQ(bar.Rows(), expected);
    EXPECT_EQ(bar.UserPresetCount(), 1);
}

TEST_F(PresetBar, SelectionIndexOfAPlugin)
{
    VSTPluginProcess gain(Fresh("gain"));
    ASSERT_GE(gain.GetPresetCount(), 3);
    struct Case
    {
        const char* what;
        int users;
        const char* selected;
        bool userMark;
        int32_t program;
        int32_t row;
        const char* nameAfter;
        bool markAfter;
    };
    const Case cases[] = {
        {"nothing chosen", 0, "", false, 1, 0, "", false},
        {"nothing chosen, with user presets", 2, "", false, 1, 3, "", false},
        {"the factory header", 0, kFactoryPresetsRow, false, 2, 0, kFactoryPresetsRow, false},
        {"a user preset gone", 0, "Gone", true, 2, 0, kFactoryPresetsRow, false},
        {"a factory preset", 0, "Program", false, 2, 3, "Program", false},
        {"the factory header under user presets", 2, kFactoryPresetsRow, false, 1, 4, kFactoryPresetsRow,
         false},
        {"a factory preset under user presets", 2, "Program", false, 1, 5, "Program", false},
        {"the user header", 2, kUserPresetsRow, true, 1, 0, kUserPresetsRow, true},
        {"the second user preset", 2, "Bright", true, 1, 2, "Bright", true},
        {"a user preset not listed", 2, "Nope", true, 1, 0, "Nope", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(PresetFolder("Fixture Gain"));
        if (c.users == 2) {
            ASSERT_TRUE(gain.SaveUserPreset("Alpha"));
            ASSERT_TRUE(gain.SaveUserPreset("Bright"));
        }
        PluginPresetList bar(&gain, nullptr, Record());
        bar.FillList();
        ASSERT_EQ(bar.UserPresetCount(), c.users);
        gain.SelectProgram(c.program);
        gain.SetSelectedPresetName(c.selected);
        gain.SetUserPresetSelected(c.userMark);
        EXPECT_EQ(bar.GetSelectionIndex(), c.row);
        EXPECT_STREQ(gain.GetSelectedPresetName(), c.nameAfter);
        EXPECT_EQ(gain.IsUserPresetSelected(), c.markAfter);
    }
}

TEST_F(PresetBar, ImportingAnotherPluginsProgramIsRefused)
{
    VSTPluginProcess gain(Fresh("gain"));
    PluginPresetList bar(&gain, nullptr, Record());
    bar.FillList();
    PutForeign(Path("Other.fxp"));
    pick = Path("Other.fxp");
    EXPECT_TRUE(bar.OnCommand(kPresetImportId));
    ASSERT_EQ(prompts.alerts.size(), 1u);
    EXPECT_EQ(prompts.alerts[0],
              "File Not Valid | This preset file is not a valid match for the Fixture Gain plugin");
    EXPECT_EQ(panelTitles, std::vector<std::string>{"Import a Preset"});
    EXPECT_EQ(bar.UserPresetCount(), 0);
    std::vector<LSoundPluginPreset> list(4);
    EXPECT_EQ(gain.GetUserPresets(list.data(), 4), 0);

    // Its own program comes in as a user preset named after the file.
    gain.Instance()->SetParameter(0, 0.6f);
    ASSERT_TRUE(gain.SavePresetFile(Path("Mine.FXP").c_str()));
    gain.Instance()->SetParameter(0, 0.2f);
    pick = Path("Mine.FXP");
    prompts.alerts.clear();
    EXPECT_TRUE(bar.OnCommand(kPresetImportId));
    EXPECT_TRUE(prompts.alerts.empty());
    EXPECT_FLOAT_EQ(gain.Instance()->GetParameter(0), 0.6f);
    EXPECT_EQ(bar.UserPresetCount(), 1);
    EXPECT_EQ(bar.Rows()[1], "Mine");
    EXPECT_EQ(bar.Selected(), 1);
}

TEST_F(PresetBar, DeletingTheOnlyUserPresetFallsBackToTheFactoryHeader)
{
    VSTPluginProcess gain(Fresh("gain"));
    ASSERT_TRUE(gain.SaveUserPreset("Mine"));
    PluginPresetList bar(&gain, nullptr, Record());
    bar.FillList();
    bar.OnSelectionChanged(1);
    EXPECT_EQ(messages.back().first, kPresetMessageUser);
    ASSERT_TRUE(bar.CanDelete());
    prompts.answers = {1}; // "No, keep the preset"
    bar.OnCommand(kPresetDeleteId);
    EXPECT_EQ(bar.UserPresetCount(), 1);
    prompts.answers = {0};
    bar.OnCommand(kPresetDeleteId);
    ASSERT_EQ(prompts.alerts.size(), 2u);
    EXPECT_EQ(prompts.alerts[1],
              "Delete Preset? | Are you sure you want to delete this preset? This operation "
              "can't be undone.");
    EXPECT_EQ(prompts.alertButtons[1],
              (std::vector<std::string>{"Yes, delete the preset", "No, keep the preset"}));
    EXPECT_EQ(bar.UserPresetCount(), 0);
    EXPECT_EQ(bar.Rows()[0], kFactoryPresetsRow);
    EXPECT_EQ(bar.Selected(), 0);
    EXPECT_FALSE(gain.IsUserPresetSelected());
}

TEST_F(PresetBar, SelectionMessagesAndReset)
{
    VSTPluginProcess gain(Fresh("gain"));
    ASSERT_TRUE(gain.SaveUserPreset("Mine"));
    PluginPresetList bar(&gain, nullptr, Record());
    bar.FillList(); // user header, Mine, factory header, programs
    bar.OnSelectionChanged(2);
    bar.OnSelectionChanged(4);
    bar.OnSelectionChanged(0);
    bar.OnCommand(kPresetResetId);
    const std::vector<std::pair<int32_t, int32_t>> expected{{kPresetMessageFactory, -1},
                                                            {kPresetMessageFactory, 1},
                                                            {kPresetMessageFactory, -1},
                                                            {kPresetMessageReset, 0}};
    EXPECT_EQ(messages, expected);
    EXPECT_EQ(bar.Selected(), 0);
    EXPECT_FALSE(bar.OnCommand(4100));
}

} // namespace

namespace {

TEST_F(PresetBar, TheBarListsAtMost256UserPresets)
{
    VSTPluginProcess gain(Fresh("gain"));
    for (int i = 0; i < kMaxUserPresets + 1; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "P%03d", i);
        ASSERT_TRUE(gain.SaveUserPreset(name));
    }
    PluginPresetList bar(&gain, nullptr, Record());
    bar.FillList();
    EXPECT_EQ(bar.UserPresetCount(), kMaxUserPresets);
    EXPECT_EQ(bar.Rows()[size_t(kMaxUserPresets)], "P255");
    EXPECT_EQ(bar.Rows()[size_t(kMaxUserPresets) + 1], kFactoryPresetsRow);
}

} // namespace

/*
 * Exercises plug-in presets from the bottom up: the counted records and their program images, user
 * preset files on disk, the name prompt and file panels, the list model behind the preset bar, and
 * the bar as a live window. The fixtures stack: UserPresets redirects the data folder and answers
 * dialogs, PresetBar adds a message recorder, and the window and Audio Unit fixtures extend that.
 * Dialogs are answered from shared members, so `pick`, `choose` and the queued prompt answers must
 * be set before the call that opens a panel, menu or alert.
 */
#include "effects/plugins/host/plugin_preset.h"

#include "core/files/app_folders.h"
#include "effects/plugins/audio_unit_entry.h"
#include "effects/plugins/chain/plugin_preset_list.h"
#include "effects/plugins/chain/plugin_preset_panel.h"
#include "effects/plugins/host/preset_name_prompt.h"
#include "effects/plugins/host/vst_program_files.h"
#include "effects/processors/effect_registry.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/file_panel.h"
#include "platform/ui/headless/inject.h"
#include "platform/ui/list_controls.h"
#include "platform/ui/menu.h"
#include "tests/effects/framework/dialogs/preset_prompt_helper.h"
#include "tests/effects/framework/framework_test_helper.h"
#include "tests/effects/plugins/vst/vst_fixture_helper.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/window/base/controls.h"

#include <gtest/gtest.h>

#include <algorithm>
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
    // Seven 4-byte fields fill bytes 0 to 27, so the name starts at byte 28. The 60 is the whole
    // size less the first two fields, and the 3 is the parameter count: 28 + 28 for the name + 3 *
    // 4 = 68.
    const uint32_t fields[] = {magic, 60, kVSTParamProgram, 1, id, 1001, 3};
    std::memcpy(image.bytes.data(), fields, sizeof fields);
    // Copying at most 27 characters leaves byte 55 at the zero set above, so even a name that
    // fills the field is terminated.
    std::strncpy(reinterpret_cast<char*>(image.bytes.data()) + 28, name, 27);
    return image;
}

// Reports its own destruction, which a test could not see otherwise once the last holder has
// deleted the record.
class Watched : public LSoundPluginPresetBase
{
public:
    Watched(const LSoundPluginInfo& identity, bool* deleted)
        : LSoundPluginPresetBase(identity), deleted_(deleted)
    {
    }
    ~Watched() override { *deleted_ = true; }

private:
    // Belongs to the test and must outlive the record, because the destructor writes through it.
    bool* deleted_;
};

// Validity depends on the image and its magic, while GetName reads the image whether or not it is
// valid: the third case is refused and still shows "Warm".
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
        // SetName writes the record's own field only. The checks below prove that neither GetName
        // nor the image sees it.
        p.SetName("the record's own");
        EXPECT_EQ(p.IsValid(), c.valid);
        char name[kPluginTextSize] = {};
        p.GetName(name);
        EXPECT_STREQ(name, c.shown);
        EXPECT_STREQ(p.name, "the record's own");
    }
    VSTProgramPreset p{LSoundPluginInfo()};
    p.image = Image(kVSTChunkMagic, kFixtureId, "x");
    // 36 characters go in and 27 come back, the letters and the first digit, because the last byte
    // of the 28-byte name field must stay zero.
    p.SetProgramName("abcdefghijklmnopqrstuvwxyz0123456789");
    char name[kPluginTextSize] = {};
    p.GetName(name);
    EXPECT_STREQ(name, "abcdefghijklmnopqrstuvwxyz0");
    EXPECT_EQ(p.image.bytes[28 + 27], 0);
    AudioUnitPreset au{LSoundPluginInfo()};
    EXPECT_FALSE(au.IsValid());
    // An Audio Unit record counts as valid as soon as its property list holds bytes. These three
    // are no property list, so IsValid does not parse them.
    au.propertyList = {1, 2, 3};
    EXPECT_TRUE(au.IsValid());
}

TEST(PluginPresetRecords, HoldersCountUsesAndTheLastDeletesTheRecord)
{
    bool deleted = false;
    // The holder below takes this record over, so nothing here deletes it. The raw pointer may be
    // followed only while some holder is left, hence the separate flag for the final check.
    auto* record = new Watched(LSoundPluginInfo(), &deleted);
    {
        LSoundPluginPreset a(record);
        EXPECT_EQ(record->useCount, 1);
        {
            LSoundPluginPreset b = a;
            // Starts empty and gets the record by assignment, so both copy construction and
            // assignment are counted: a, b and c make 3.
            LSoundPluginPreset c;
            c = b;
            EXPECT_EQ(record->useCount, 3);
            // Self-assignment has to leave the count balanced. An operator that released before it
            // added could delete a record whose only holder is assigned to itself.
            c = c;
            EXPECT_EQ(record->useCount, 3);
        }
        EXPECT_EQ(record->useCount, 1);
        EXPECT_FALSE(deleted);
    }
    EXPECT_TRUE(deleted);
}

// Gives each test its own user preset folder and scripted answers for prompts, alerts and file
// panels, so nothing waits for a person.
class UserPresets : public vstfix::Fixtures
{
protected:
    void SetUp() override
    {
        vstfix::Fixtures::SetUp();
        const char* data = getenv("XDG_DATA_HOME");
        // Copied before setenv below, which may invalidate the pointer getenv returned. hadData_
        // keeps an unset variable apart from an empty one, so that TearDown can restore either
        // state.
        oldData_ = data ? data : "";
        hadData_ = data != nullptr;
        setenv("XDG_DATA_HOME", (folder_ + "/data").c_str(), 1);
        platform::headless::SetScreens({1920, 1080}, 1.0);
        prompts.Install();
        // Confirms with `pick`, or cancels when it is empty. The title is recorded first, so
        // cancelled panels are counted too. The lambda holds `this`, so TearDown has to remove it.
        platform::SetFilePanelPresenter([this](platform::FilePanel& panel) {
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
        platform::SetFilePanelPresenter(nullptr);
        // Work still posted runs now, while the fixture exists and the redirected folder is in
        // force, instead of in the middle of the next test.
        while (platform::RunLoop::PendingPosts() > 0)
            platform::RunLoop::Step(false);
        if (hadData_)
            setenv("XDG_DATA_HOME", oldData_.c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
        vstfix::Fixtures::TearDown();
    }
    // A plug-in's user presets live in a subfolder of the support folder that bears the plug-in's
    // name, "Fixture Gain" for the gain fixture.
    std::string PresetFolder(const char* plugin)
    {
        std::string support;
        EXPECT_TRUE(GetAppSupportFolder(support));
        return support + "/" + plugin;
    }
    // A program file of another plug-in, as a foreign host would write it.
    void PutForeign(const std::string& path)
    {
        // The id differs from kFixtureId, and that alone makes the file foreign: its magic and
        // layout are good. A failed assertion leaves only this helper, and the calling test goes
        // on.
        ASSERT_TRUE(WriteProgramFile(Image(kVSTChunkMagic, 0x4F746872, "Other"), path.c_str()));
    }

    fwtest::PresetPrompts prompts;
    std::vector<std::string> panelTitles;
    // Path the next file panel confirms with; empty means cancel. It stays set until a test
    // changes it.
    std::string pick;
    std::string oldData_;
    bool hadData_ = false;
};

// Each user preset is one file, its name plus ".fxp", and the listing filters by plug-in id, sorts
// by name and respects the caller's limit.
TEST_F(UserPresets, SavedPresetsAreProgramFilesListedByTheirOwnPlugin)
{
    VSTPluginProcess gain(Fresh("gain"));
    ASSERT_TRUE(gain.IsUsable());
    ASSERT_TRUE(gain.SaveUserPreset("Bright"));
    ASSERT_TRUE(gain.SaveUserPreset("Alpha"));
    const std::string folder = PresetFolder("Fixture Gain");
    const std::string bytes = [&] {
        std::ifstream in(folder + "/Bright.fxp", std::ios::binary);
        // The empty braces make an end-of-stream iterator, so the whole file is read. A file that
        // could not be opened gives an empty string, which the size check below catches.
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    // Has to stop the test on a short file, because the name check below reads from offset 28
    // without looking at the length.
    ASSERT_GE(bytes.size(), 60u);
    EXPECT_EQ(bytes.substr(0, 4), "CcnK");
    EXPECT_EQ(std::string(bytes.c_str() + 28), "Bright");
    PutForeign(folder + "/Foreign.fxp");

    std::vector<LSoundPluginPreset> list(4);
    // Three files are in the folder, but the foreign one is skipped. Bright was saved first and
    // still comes second, so the order is by name and not by time.
    ASSERT_EQ(gain.GetUserPresets(list.data(), 4), 2);
    char name[kPluginTextSize] = {};
    list[0].GetName(name);
    EXPECT_STREQ(name, "Alpha");
    list[1].GetName(name);
    EXPECT_STREQ(name, "Bright");
    // Two presets would match, but the array is said to hold one, so one is returned.
    EXPECT_EQ(gain.GetUserPresets(list.data(), 1), 1);

    // Names are file names in the folder, never paths.
    PutForeign(folder + "/../Outside.fxp");
    // The file really exists one level up, so the refusal comes from the name and not from a
    // missing file.
    EXPECT_FALSE(gain.DeleteUserPreset("../Outside"));
    EXPECT_TRUE(std::filesystem::exists(folder + "/../Outside.fxp"));
    EXPECT_FALSE(gain.SaveUserPreset("../Outside"));
    EXPECT_FALSE(gain.SaveUserPreset(""));

    EXPECT_TRUE(gain.DeleteUserPreset("Alpha"));
    // The second call finds no file any more and reports failure.
    EXPECT_FALSE(gain.DeleteUserPreset("Alpha"));
    EXPECT_FALSE(std::filesystem::exists(folder + "/Alpha.fxp"));
    // Bright is left. The foreign file is still in the folder and still not counted.
    EXPECT_EQ(gain.GetUserPresets(list.data(), 4), 1);
}

TEST_F(UserPresets, ApplyingAPresetRestoresTheValuesItCaught)
{
    VSTPluginProcess gain(Fresh("gain"));
    VSTPluginInstance* instance = gain.Instance();
    ASSERT_TRUE(instance);
    instance->SetParameter(1, 0.8f);
    // A snapshot: the later change to 0.1 must not reach it, or applying it could not bring 0.8
    // back.
    const LSoundPluginPreset caught = gain.GetCurrentPreset();
    EXPECT_TRUE(gain.IsOwnPreset(caught));
    instance->SetParameter(1, 0.1f);
    gain.ApplyPreset(caught);
    EXPECT_FLOAT_EQ(instance->GetParameter(1), 0.8f);
    // A record of another kind is not applied.
    LSoundPluginPreset other(new VSTProgramPreset(LSoundPluginInfo(CreatePluginInfo(kPluginKindAudioUnit))));
    // Gives the Audio Unit record the very image that was just applied with success, so only its
    // identity can be the reason for refusing it. Both casts rely on the records being
    // VSTProgramPreset objects.
    static_cast<VSTProgramPreset*>(other.Get())->image = static_cast<VSTProgramPreset*>(caught.Get())->image;
    // Moves the value away from the 0.8 in the image, so an apply that wrongly went through would
    // show.
    instance->SetParameter(1, 0.1f);
    gain.ApplyPreset(other);
    EXPECT_FLOAT_EQ(instance->GetParameter(1), 0.1f);
    EXPECT_FALSE(gain.IsOwnPreset(other));
}

// The prompt comes back after each unsuitable name, with an alert first, until a name passes or
// the user cancels.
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
        // What the user does at each prompt in turn: the text entered, and true to accept or false
        // to cancel.
        std::vector<std::pair<std::string, bool>> typed;
        bool ok;
        std::string name;
        std::vector<std::string> alerts;
        // The text each prompt opens with: nothing at first, then a corrected name or the rejected
        // one.
        std::vector<std::string> offered;
    };
    // "Warm/Bright" loses its slash and is offered as "WarmBright", while blank and overlong names
    // are offered back unchanged. The limit of 27 matches the name field of a program image, 28
    // bytes with its terminator.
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
        // The recorder is shared by the cases, so without clearing, the comparisons below would
        // also see what earlier cases left.
        prompts.alerts.clear();
        prompts.promptTitles.clear();
        prompts.promptOffered.clear();
        prompts.Queue(c.typed);
        // The old content must neither be offered in the first prompt, which opens empty, nor
        // survive a cancel, which leaves the name empty.
        std::string name = "left over";
        EXPECT_EQ(AskUserPresetName(name, nullptr), c.ok);
        EXPECT_EQ(name, c.name);
        EXPECT_EQ(prompts.alerts, c.alerts);
        EXPECT_EQ(prompts.promptOffered, c.offered);
        ASSERT_FALSE(prompts.promptTitles.empty());
        EXPECT_EQ(prompts.promptTitles[0], "Preset Name");
    }
}

// Export and import each remember the folder of their last confirmed file, and both begin in
// Documents.
TEST_F(UserPresets, ExportAndImportStartInDocumentsAndRememberTheirOwnFolders)
{
    // The Documents folder as the desktop names it.
    std::filesystem::create_directories(Path("Docs"));
    std::filesystem::create_directories(Path("out"));
    std::filesystem::create_directories(Path("in"));
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // first panel looks for the folder.
    std::ofstream(config_ + "/user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"" << Path("Docs") << "\"\n";
    std::vector<std::string> starts, filters;
    // Replaces the presenter from SetUp to catch the start folder and filters as well. It refers
    // to locals of this test, so no panel may open after the body ends; TearDown removes it before
    // running leftover posts.
    platform::SetFilePanelPresenter([&](platform::FilePanel& panel) {
        panelTitles.push_back(panel.title);
        starts.push_back(panel.directory);
        std::string filter;
        for (const auto& g : panel.groups)
            filter += g.name + "|";
        filters.push_back(filter);
        if (pick.empty())
            panel.Cancel();
        else
            panel.Confirm({pick});
    });
    VSTPluginProcess gain(Fresh("gain"));
    std::string path;
    struct Step
    {
        bool exportPanel;
        std::string pick;
        bool ok;
        const char* title;
        std::string start;
    };
    // The order matters, as each step starts from what the earlier ones left. Confirming out/a.fxp
    // moves the next export to "out" while import still opens in "Docs", and a cancelled panel
    // changes neither folder.
    const Step steps[] = {
        {true, "", false, "Save Preset(s)", Path("Docs")},
        {false, "", false, "Import a Preset", Path("Docs")},
        {true, Path("out/a.fxp"), true, "Save Preset(s)", Path("Docs")},
        {true, "", false, "Save Preset(s)", Path("out")},
        {false, Path("in/b.fxp"), true, "Import a Preset", Path("Docs")},
        {false, "", false, "Import a Preset", Path("in")},
        {true, "", false, "Save Preset(s)", Path("out")},
    };
    for (const Step& st : steps) {
        // The brackets make the right-hand part a std::string first; a plain left-to-right sum
        // would try to add two character pointers.
        SCOPED_TRACE(st.title + (" from " + st.start));
        pick = st.pick;
        // An import picks a file that exists, so one is written first. It is foreign, and the path
        // is returned all the same: asking for a path does not check whom the program belongs to.
        if (!st.pick.empty() && !st.exportPanel)
            PutForeign(st.pick);
        path.clear();
        EXPECT_EQ(st.exportPanel ? gain.AskPresetExportPath(nullptr, path)
                                 : gain.AskPresetImportPath(nullptr, path),
                  st.ok);
        if (st.ok)
            EXPECT_EQ(path, st.pick);
        ASSERT_FALSE(panelTitles.empty());
        EXPECT_EQ(panelTitles.back(), st.title);
        EXPECT_EQ(starts.back(), st.start);
        EXPECT_NE(filters.back().find("Program File (*.fxp)"), std::string::npos) << filters.back();
    }
}

// A name that repeats is numbered from 1 in order of appearance, and other names keep their place
// and text.
TEST(PresetNames, RepeatedFactoryNamesAreNumbered)
{
    using V = std::vector<std::string>;
    // In the fourth case "A 2" already carries a number, so it stays and the "A" after it goes on
    // from there as "A 3".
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
    // The names as the bar should show them: read one by one from the effect, then numbered, since
    // the bar's rows tell equal names apart.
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
    // Keeps the message and index and drops the preset pointer. The callback writes to this
    // fixture, so a list made with it must not outlive the test.
    PluginPresetList::Notify Record()
    {
        return [this](int32_t m, int32_t i, const LSoundPluginPreset*) { messages.push_back({m, i}); };
    }
};

TEST_F(PresetBar, RowsForEachKindOfEffect)
{
    PluginPresetList none(nullptr, nullptr, Record());
    none.FillList();
    // Without an effect there is one explanatory row, and -1 says that nothing can be selected.
    EXPECT_EQ(none.Rows(), std::vector<std::string>{kNoPresetsRow});
    EXPECT_EQ(none.GetSelectionIndex(), -1);

    std::unique_ptr<LSoundProcess> amplify(CreateSoundProcess(1));
    PluginPresetList builtIn(amplify.get(), nullptr, Record());
    builtIn.FillList();
    // A built-in effect has one header and its factory names; the user and factory sections are
    // for plug-ins.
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
    // The preset was saved through the plug-in and not through the bar, so the list is filled
    // again before its rows are compared.
    bar.FillList();
    // The user section goes in front of the factory header, and it appears with its first preset:
    // the list above had no user header at all.
    expected.insert(expected.begin(), {kUserPresetsRow, "Mine"});
    EXPECT_EQ(bar.Rows(), expected);
    EXPECT_EQ(bar.UserPresetCount(), 1);
}

TEST_F(PresetBar, SelectionIndexOfAPlugin)
{
    VSTPluginProcess gain(Fresh("gain"));
    // The cases select programs up to index 2, so at least three must exist.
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
    // Without user presets the factory header is row 0 and program 2 is row 2 + 1 = 3. Two user
    // presets take rows 0 to 2 with their header, which puts the factory header at 3 and program 1
    // at 5. A marked user preset with none left falls back to the factory header and loses its
    // mark; one missing from a filled list gives row 0 and keeps name and mark.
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
        // Presets saved by an earlier case would otherwise still be on disk and shift the rows.
        std::filesystem::remove_all(PresetFolder("Fixture Gain"));
        if (c.users == 2) {
            ASSERT_TRUE(gain.SaveUserPreset("Alpha"));
            ASSERT_TRUE(gain.SaveUserPreset("Bright"));
        }
        PluginPresetList bar(&gain, nullptr, Record());
        bar.FillList();
        ASSERT_EQ(bar.UserPresetCount(), c.users);
        // The plug-in is shared by the cases and keeps all three settings, so each case sets every
        // one of them.
        gain.SelectProgram(c.program);
        gain.SetSelectedPresetName(c.selected);
        gain.SetUserPresetSelected(c.userMark);
        // Must run before the two checks below: the call may also rewrite the plug-in's selected
        // name and mark, as in the case of the preset that is gone.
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
    // True says that the command id was handled, not that the import succeeded. The alert and the
    // unchanged counts show the refusal.
    EXPECT_TRUE(bar.OnCommand(kPresetImportId));
    ASSERT_EQ(prompts.alerts.size(), 1u);
    EXPECT_EQ(prompts.alerts[0],
              "File Not Valid | This preset file is not a valid match for the Fixture Gain plugin");
    EXPECT_EQ(panelTitles, std::vector<std::string>{"Import a Preset"});
    EXPECT_EQ(bar.UserPresetCount(), 0);
    std::vector<LSoundPluginPreset> list(4);
    // Looks in the folder as well as the list, so a refused file that was copied anyway would be
    // noticed.
    EXPECT_EQ(gain.GetUserPresets(list.data(), 4), 0);

    // Its own program comes in as a user preset named after the file.
    gain.Instance()->SetParameter(0, 0.6f);
    // The file holds 0.6, and the parameter is then set to 0.2, so finding 0.6 again proves that
    // the import applied the program. The capital extension must be recognised and still be cut
    // from the name.
    ASSERT_TRUE(gain.SavePresetFile(Path("Mine.FXP").c_str()));
    gain.Instance()->SetParameter(0, 0.2f);
    pick = Path("Mine.FXP");
    prompts.alerts.clear();
    EXPECT_TRUE(bar.OnCommand(kPresetImportId));
    EXPECT_TRUE(prompts.alerts.empty());
    EXPECT_FLOAT_EQ(gain.Instance()->GetParameter(0), 0.6f);
    EXPECT_EQ(bar.UserPresetCount(), 1);
    // Row 0 is the user header that came with the first preset, so the new one is row 1 and is
    // selected.
    EXPECT_EQ(bar.Rows()[1], "Mine");
    EXPECT_EQ(bar.Selected(), 1);
}

TEST_F(PresetBar, DeletingTheOnlyUserPresetFallsBackToTheFactoryHeader)
{
    VSTPluginProcess gain(Fresh("gain"));
    ASSERT_TRUE(gain.SaveUserPreset("Mine"));
    PluginPresetList bar(&gain, nullptr, Record());
    bar.FillList();
    // Row 1 is "Mine", below the user header. Deleting needs a user preset to be selected.
    bar.OnSelectionChanged(1);
    EXPECT_EQ(messages.back().first, kPresetMessageUser);
    ASSERT_TRUE(bar.CanDelete());
    prompts.answers = {1}; // "No, keep the preset"
    bar.OnCommand(kPresetDeleteId);
    EXPECT_EQ(bar.UserPresetCount(), 1);
    // Answers are button indexes in the order checked below: 0 deletes, 1 keeps.
    prompts.answers = {0};
    bar.OnCommand(kPresetDeleteId);
    ASSERT_EQ(prompts.alerts.size(), 2u);
    EXPECT_EQ(prompts.alerts[1],
              "Delete Preset? | Are you sure you want to delete this preset? This operation "
              "can't be undone.");
    EXPECT_EQ(prompts.alertButtons[1],
              (std::vector<std::string>{"Yes, delete the preset", "No, keep the preset"}));
    EXPECT_EQ(bar.UserPresetCount(), 0);
    // The user header disappears with its last preset, so the factory header moves up to row 0 and
    // takes the selection.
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
    // Both headers, rows 2 and 0, send the factory message with -1. Row 4 sends 1, because three
    // rows precede the programs: 4 - 3 = 1. Reset sends its own message and returns the selection
    // to row 0.
    const std::vector<std::pair<int32_t, int32_t>> expected{{kPresetMessageFactory, -1},
                                                            {kPresetMessageFactory, 1},
                                                            {kPresetMessageFactory, -1},
                                                            {kPresetMessageReset, 0}};
    EXPECT_EQ(messages, expected);
    EXPECT_EQ(bar.Selected(), 0);
    // An id that is not one of the bar's commands is reported as not handled.
    EXPECT_FALSE(bar.OnCommand(4100));
}

} // namespace

namespace {

TEST_F(PresetBar, TheBarListsAtMost256UserPresets)
{
    VSTPluginProcess gain(Fresh("gain"));
    // Saves one preset more than the limit, P000 to P256.
    for (int i = 0; i < kMaxUserPresets + 1; ++i) {
        char name[16];
        // Three digits with leading zeros make the order by name equal the order by number, so it
        // is known which preset falls off the end.
        std::snprintf(name, sizeof name, "P%03d", i);
        ASSERT_TRUE(gain.SaveUserPreset(name));
    }
    PluginPresetList bar(&gain, nullptr, Record());
    bar.FillList();
    EXPECT_EQ(bar.UserPresetCount(), kMaxUserPresets);
    // Row 0 is the user header, so row 256 holds the 256th preset, P255. P256 is dropped and the
    // factory header follows directly.
    EXPECT_EQ(bar.Rows()[size_t(kMaxUserPresets)], "P255");
    EXPECT_EQ(bar.Rows()[size_t(kMaxUserPresets) + 1], kFactoryPresetsRow);
}

} // namespace

// The bar as a window: the panel embedded in an owner that records the
// messages it sends, its controls driven as a user drives them.
namespace {

// An effect of the Audio Unit type that answers usable, as a loaded Audio
// Unit would; no component can load on this system.
struct UsableAudioUnitType : UnknownProcess
{
    // The same id that is passed to CreateSoundProcess below for the unit that did not load.
    UsableAudioUnitType() : UnknownProcess(32766) {}
    bool IsUsable() const override { return true; }
};

// Keeps the name of the user preset message 6001 hands over while it holds it.
struct PaneOwner : fwtest::Owner
{
    void OnMessage(int32_t id, int64_t p1, int64_t p2) override
    {
        fwtest::Owner::OnMessage(id, p1, p2);
        if (id == kPresetMessageUser) {
            char name[kPluginTextSize] = {};
            // For this message p1 carries the address of the sender's holder, so the name is
            // copied here, before the handler returns.
            reinterpret_cast<const LSoundPluginPreset*>(p1)->GetName(name);
            userNames.push_back(name);
        }
    }
    std::vector<std::string> userNames;
};

// Puts a real panel into a titled owner window. Tests act on its controls, call Settle, and then
// check what reached the owner.
class PresetBarWindow : public PresetBar
{
protected:
    void SetUp() override
    {
        PresetBar::SetUp();
        // Parks the pointer off the screen, so that it rests on none of the controls.
        platform::headless::Move(nullptr, {-1000, -1000});
        ASSERT_TRUE(LWindow::CreateTopLevelWindow(&owner, 900, 120, platform::kStyleTitled, false, nullptr));
        owner.isOpen = true;
        RegisterWindowEventHandler(&owner, &owner);
        // Stands in for the pop-up menu: notes the titles and returns the item named by `choose`.
        // Null, when no title matches, is a menu closed without a choice.
        platform::SetMenuPopupPresenter([this](platform::Menu& menu, platform::Window*, platform::Point) -> platform::MenuItem* {
            std::vector<std::string> titles;
            platform::MenuItem* chosen = nullptr;
            for (int i = 0; i < menu.ItemCount(); ++i) {
                platform::MenuItem* item = menu.ItemAt(i);
                titles.push_back(item->Title());
                if (item->Title() == choose)
                    chosen = item;
            }
            menus.push_back(titles);
            return chosen;
        });
    }
    void TearDown() override
    {
        platform::SetMenuPopupPresenter(nullptr);
        // The panel is a child of the owner, so it goes first. The owner is unregistered while it
        // is still alive, and the base class comes last because it runs leftover posts. The
        // IsAlive checks also cover a SetUp that stopped early.
        if (panel && panel->IsAlive())
            panel->DestroyWindow();
        panel.reset();
        if (owner.IsAlive()) {
            UnregisterWindowEventHandler(&owner);
            owner.DestroyWindow();
        }
        PresetBar::TearDown();
    }
    // Replaces any earlier panel, so the reference returned holds only until the next Open. The
    // panel is attached before it is created, and laid out once it has its 900 by 40 size.
    PluginPresetPanel& Open(LSoundProcess* effect)
    {
        if (panel && panel->IsAlive())
            panel->DestroyWindow();
        panel = std::make_unique<PluginPresetPanel>(effect);
        panel->AttachToParent(&owner);
        panel->Create();
        panel->isOpen = true;
        panel->SetRect(0, 0, 900, 40);
        panel->RelayoutToViewSize();
        return *panel;
    }
    platform::View* Control(int32_t id) { return LControl::Find(panel->view.get(), id); }
    // False both for a control that is missing and for one hidden itself or through a parent.
    bool Shown(int32_t id)
    {
        platform::View* v = Control(id);
        return v && !v->IsHiddenOrHasHiddenAncestor();
    }
    // Reads the rows from the control on screen, so they can be compared with the model's
    // List().Rows().
    std::vector<std::string> PullDownRows()
    {
        std::vector<std::string> rows;
        const int n = LPullDownList::GetItemCount(panel->view.get(), kPresetPopupId);
        for (int i = 0; i < n; ++i) {
            char text[260] = {};
            rows.push_back(LPullDownList::GetItemText(panel->view.get(), kPresetPopupId, i, text));
        }
        return rows;
    }
    int PullDownSelection() { return LPullDownList::GetSelectedIndex(panel->view.get(), kPresetPopupId); }
    // The button counts its items one higher than the list counts rows, so row 0 is item 1. The
    // control must exist and be a pop-up button.
    void Pick(int row) { dynamic_cast<platform::PopUpButton*>(Control(kPresetPopupId))->Pick(row + 1); }
    void Click(int32_t id) { dynamic_cast<platform::Button*>(Control(id))->PerformClick(); }
    // Picks and clicks may be answered later through posts, so call this before checking their
    // effect. Posts run until none is left, and only then are events dispatched, which includes
    // those the posts raised.
    void Settle()
    {
        while (platform::RunLoop::PendingPosts() > 0)
            platform::RunLoop::Step(false);
        DispatchPendingEvents();
    }

    PaneOwner owner;
    std::unique_ptr<PluginPresetPanel> panel;
    std::string choose;
    std::vector<std::vector<std::string>> menus;
};

TEST_F(PresetBarWindow, ButtonsShowForTheKindOfEffect)
{
    std::unique_ptr<LSoundProcess> amplify(CreateSoundProcess(1));
    VSTPluginProcess gain(Fresh("gain"));
    // No file of this name is made, so the plug-in stays unloaded and unusable.
    std::unique_ptr<VSTPluginProcess> unloaded(VSTPluginProcess::Unloaded(Path("absent.so")));
    std::unique_ptr<LSoundProcess> placeholder(CreateSoundProcess(32766));
    UsableAudioUnitType audioUnit;
    struct Case
    {
        const char* what;
        LSoundProcess* effect;
        bool saveAndDelete, advanced;
    };
    // Save and Delete belong to usable Audio Units. A loaded VST plug-in gets the advanced button
    // alone, and an effect that did not load gets none of the three.
    const Case cases[] = {
        {"no effect", nullptr, false, false},
        {"a built-in effect", amplify.get(), false, false},
        {"a loaded VST plug-in", &gain, false, true},
        {"a VST plug-in that did not load", unloaded.get(), false, false},
        {"an Audio Unit that did not load", placeholder.get(), false, false},
        {"a usable Audio Unit", &audioUnit, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PluginPresetPanel& bar = Open(c.effect);
        char label[260] = {};
        EXPECT_STREQ(LControl::GetText(&bar, kPresetLabelId, label), "Presets:");
        EXPECT_EQ(Shown(kPresetSaveId), c.saveAndDelete);
        EXPECT_EQ(Shown(kPresetDeleteId), c.saveAndDelete);
        EXPECT_EQ(Shown(kPresetAdvancedId), c.advanced);
        EXPECT_TRUE(Shown(kPresetResetId));
        EXPECT_TRUE(Shown(kPresetPopupId));
        EXPECT_EQ(PullDownRows(), bar.List().Rows());
        EXPECT_EQ(PullDownSelection(), bar.List().Selected());
        // Shown buttons sit in one row, left to right, without overlapping.
        int right = 0;
        for (int32_t id : {kPresetLabelId, kPresetPopupId, kPresetSaveId, kPresetDeleteId, kPresetAdvancedId,
                           kPresetResetId}) {
            // A hidden control takes no part in the row, so the next shown one is measured against
            // the last shown one.
            if (!Shown(id))
                continue;
            const platform::Rect r = Control(id)->Frame();
            // `right` is cut to a whole number and frames may be fractional, so half a point of
            // difference is allowed.
            EXPECT_GE(r.x + 0.5, right) << id;
            EXPECT_GT(r.width, 0) << id;
            right = int(r.x + r.width);
        }
        EXPECT_LE(right, 900);
    }
    EXPECT_EQ(Open(nullptr).List().Rows(), std::vector<std::string>{kNoPresetsRow});
}

TEST_F(PresetBarWindow, PickingRowsAndResetReachTheOwner)
{
    VSTPluginProcess gain(Fresh("gain"));
    ASSERT_TRUE(gain.SaveUserPreset("Mine"));
    Open(&gain); // user header, Mine, factory header, programs
    ASSERT_EQ(PullDownRows()[1], "Mine");
    // Nothing has been picked yet, and Delete becomes available only for a selected user preset.
    EXPECT_FALSE(Control(kPresetDeleteId)->IsEnabled());

    Pick(1);
    Settle();
    ASSERT_EQ(owner.userNames, std::vector<std::string>{"Mine"});
    EXPECT_TRUE(gain.IsUserPresetSelected());
    EXPECT_STREQ(gain.GetSelectedPresetName(), "Mine");
    EXPECT_TRUE(Control(kPresetDeleteId)->IsEnabled());

    Pick(4); // the second factory program
    Settle();
    EXPECT_FALSE(gain.IsUserPresetSelected());
    EXPECT_FALSE(Control(kPresetDeleteId)->IsEnabled());
    // The owner records other window messages too. Keeping ids 6000 to 6002 leaves the two picks,
    // so they can be counted and indexed.
    owner.messages.erase(std::remove_if(owner.messages.begin(), owner.messages.end(),
                                        [](const auto& m) { return m[0] < 6000 || m[0] > 6002; }),
                         owner.messages.end());
    ASSERT_EQ(owner.messages.size(), 2u);
    EXPECT_EQ(owner.messages[1][0], kPresetMessageFactory);
    // Row 4 less the three rows before the programs gives factory index 1.
    EXPECT_EQ(owner.messages[1][1], 1);

    Click(kPresetResetId);
    Settle();
    EXPECT_EQ(owner.Count(kPresetMessageReset), 1);
    EXPECT_EQ(PullDownSelection(), 0);
}

TEST_F(PresetBarWindow, ABuiltInEffectsRowsSendTheirFactoryIndexAndTheHeaderNothing)
{
    std::unique_ptr<LSoundProcess> amplify(CreateSoundProcess(1));
    // Rows 1 and 2 are picked below, so two presets must exist.
    ASSERT_GE(amplify->GetPresetCount(), 2);
    Open(amplify.get());
    ASSERT_EQ(PullDownRows()[0], kSelectPresetRow);
    // Relies on the preset message ids lying together, from the factory message up to reset.
    auto presetMessages = [&] {
        std::vector<std::pair<int64_t, int64_t>> out;
        for (const auto& m : owner.messages)
            if (m[0] >= kPresetMessageFactory && m[0] <= kPresetMessageReset)
                out.push_back({m[0], m[1]});
        return out;
    };
    Pick(2);
    Settle();
    // Picking the header between two presets must add no message, which is why two are expected
    // after three picks. Row r sends r - 1, as one header precedes the presets.
    Pick(0);
    Settle();
    Pick(1);
    Settle();
    const std::vector<std::pair<int64_t, int64_t>> expected{{kPresetMessageFactory, 1},
                                                            {kPresetMessageFactory, 0}};
    EXPECT_EQ(presetMessages(), expected);
    EXPECT_EQ(PullDownSelection(), 1);
}

TEST_F(PresetBarWindow, AdvancedOptionsExportAndImportThroughItsMenu)
{
    VSTPluginProcess gain(Fresh("gain"));
    Open(&gain);
    gain.Instance()->SetParameter(0, 0.7f);

    // Both answers must be ready before the click, which opens the menu and then the file panel.
    choose = "Export Preset";
    pick = Path("Out.fxp");
    Click(kPresetAdvancedId);
    Settle();
    ASSERT_EQ(menus.size(), 1u);
    EXPECT_EQ(menus[0], (std::vector<std::string>{"Export Preset", "Import Preset"}));
    EXPECT_EQ(panelTitles, std::vector<std::string>{"Save Preset(s)"});
    EXPECT_EQ(Bytes("Out.fxp").substr(0, 4), "CcnK");

    // Another plug-in's program is refused and the list stays as it was.
    PutForeign(Path("Other.fxp"));
    choose = "Import Preset";
    pick = Path("Other.fxp");
    Click(kPresetAdvancedId);
    Settle();
    ASSERT_EQ(prompts.alerts.size(), 1u);
    EXPECT_EQ(prompts.alerts[0],
              "File Not Valid | This preset file is not a valid match for the Fixture Gain plugin");
    EXPECT_EQ(panel->List().UserPresetCount(), 0);

    // Its own comes in as a user preset, shown and selected in the pull-down.
    gain.Instance()->SetParameter(0, 0.1f);
    // Out.fxp was exported at 0.7 and the parameter now stands at 0.1, so the value shows whether
    // the import was applied. `choose` still names the import item.
    pick = Path("Out.fxp");
    Click(kPresetAdvancedId);
    Settle();
    EXPECT_FLOAT_EQ(gain.Instance()->GetParameter(0), 0.7f);
    ASSERT_GE(PullDownRows().size(), 3u);
    EXPECT_EQ(PullDownRows()[0], kUserPresetsRow);
    EXPECT_EQ(PullDownRows()[1], "Out");
    EXPECT_EQ(PullDownSelection(), 1);
    EXPECT_TRUE(Control(kPresetDeleteId)->IsEnabled());

    // A menu closed without a choice does nothing.
    choose.clear();
    Click(kPresetAdvancedId);
    Settle();
    // The one alert is the earlier refusal, and the three panels are the export and the two
    // imports. The closed menu added neither.
    EXPECT_EQ(prompts.alerts.size(), 1u);
    EXPECT_EQ(panelTitles.size(), 3u);
}

} // namespace

// ".aupreset" files as another host writes them: the unit's class info as a
// property list, written here by Python's plistlib in both forms.
namespace {

// Packs four characters with the first in the highest byte, so "aufx" gives 0x61756678, the number
// the script writes. A literal of another length does not compile, and the uint8_t casts keep
// negative characters from spreading into higher bytes.
constexpr uint32_t Code(const char (&c)[5])
{
    return uint32_t(uint8_t(c[0])) << 24 | uint32_t(uint8_t(c[1])) << 16 | uint32_t(uint8_t(c[2])) << 8 |
           uint32_t(uint8_t(c[3]));
}

// Lets plistlib write the test files, so the loader is checked against property lists made by
// independent code.
class AudioUnitPresets : public PresetBar
{
protected:
    // A class-info preset; keys named in `leave` are left out.
    void Make(const std::string& name, const char* format, const char* leave = "")
    {
        const std::string script = Path("make.py");
        // The temporary stream closes with this statement, so the script is complete before
        // python3 starts. With an empty `leave`, split yields one empty key, and pop with a
        // default ignores keys that are absent.
        std::ofstream(script)
            << "import plistlib, sys\n"
               "v = {'data': bytes(range(64)), 'manufacturer': 0x4B6C6E67, 'name': 'Warm',\n"
               "     'subtype': 0x64656C79, 'type': 0x61756678, 'version': 0}\n"
               "for k in sys.argv[3].split(','):\n"
               "    v.pop(k, None)\n"
               "with open(sys.argv[1], 'wb') as f:\n"
               "    plistlib.dump(v, f, fmt=getattr(plistlib, sys.argv[2]))\n";
        ASSERT_EQ(
            system(("/usr/bin/python3 '" + script + "' '" + Path(name) + "' " + format + " '" + leave + "'")
                       .c_str()),
            0)
            << "python3 is missing";
    }
};

TEST_F(AudioUnitPresets, AClassInfoFileNamesItsComponent)
{
    struct Case
    {
        const char* what;
        const char* format;
        const char* leave;
        AudioComponentDescription expected;
    };
    const Case cases[] = {
        {"XML", "FMT_XML", "", {Code("aufx"), Code("dely"), Code("Klng"), 0, 0}},
        {"binary", "FMT_BINARY", "", {Code("aufx"), Code("dely"), Code("Klng"), 0, 0}},
        {"no subtype or maker", "FMT_XML", "subtype,manufacturer", {Code("aufx"), 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Make("p.aupreset", c.format, c.leave);
        AudioUnitPreset preset{LSoundPluginInfo()};
        ASSERT_TRUE(preset.LoadFromFile(Path("p.aupreset").c_str()));
        EXPECT_TRUE(preset.IsValid());
        const std::string bytes = Bytes("p.aupreset");
        // The record keeps the file's own bytes instead of a re-encoded form, so a binary list
        // stays binary when saved.
        EXPECT_EQ(std::string(preset.propertyList.begin(), preset.propertyList.end()), bytes);
        // The record began with an empty identity; loading gives it one built from the codes in
        // the file. Codes missing from the file become 0, as in the last case.
        const auto* component = dynamic_cast<const LAudioUnitEntry*>(preset.identity.Get());
        ASSERT_NE(component, nullptr);
        EXPECT_EQ(component->GetKind(), kPluginKindAudioUnit);
        EXPECT_EQ(component->description.componentType, c.expected.componentType);
        EXPECT_EQ(component->description.componentSubType, c.expected.componentSubType);
        EXPECT_EQ(component->description.componentManufacturer, c.expected.componentManufacturer);
        // The record's identity is the sole holder, so loading left no extra use behind that would
        // keep the component alive.
        EXPECT_EQ(component->useCount, 1);
        // Written back byte for byte, over what was there.
        Put("copy.aupreset", "old and longer than nothing");
        // The target already has other content, which must be replaced and not added to.
        ASSERT_TRUE(preset.SaveToFile(Path("copy.aupreset").c_str()));
        EXPECT_EQ(Bytes("copy.aupreset"), bytes);
    }
    // Two loads of the same component compare equal as identities.
    AudioUnitPreset a{LSoundPluginInfo()}, b{LSoundPluginInfo()};
    Make("p.aupreset", "FMT_XML");
    ASSERT_TRUE(a.LoadFromFile(Path("p.aupreset").c_str()));
    ASSERT_TRUE(b.LoadFromFile(Path("p.aupreset").c_str()));
    // Equality goes by the component's codes, so two separate loads can be matched with each
    // other.
    EXPECT_TRUE(a.identity.Get()->Equals(*b.identity.Get()));
}

TEST_F(AudioUnitPresets, FilesThatAreNoClassInfoLeaveTheRecordEmpty)
{
    Make("good.aupreset", "FMT_XML");
    const std::string good = Bytes("good.aupreset");
    Put("cut.aupreset", good.substr(0, good.size() / 2));
    Put("text.aupreset", "not a property list");
    // A proper property list whose root is an array, while class info needs a dictionary.
    Put("array.aupreset", "<?xml version=\"1.0\"?><plist version=\"1.0\"><array/></plist>");
    Put("empty.aupreset", "");
    std::filesystem::create_directory(Path("folder.aupreset"));
    for (const char* name : {"cut.aupreset", "text.aupreset", "array.aupreset", "empty.aupreset",
                             "folder.aupreset", "missing.aupreset"}) {
        SCOPED_TRACE(name);
        LSoundPluginInfo mine(CreatePluginInfo(kPluginKindVST));
        AudioUnitPreset preset{mine};
        // Starts with data on purpose: a failed load must clear the old list but leave the
        // identity as it was.
        preset.propertyList = {1, 2, 3};
        EXPECT_FALSE(preset.LoadFromFile(Path(name).c_str()));
        EXPECT_FALSE(preset.IsValid());
        EXPECT_EQ(preset.identity.Get(), mine.Get());
        // An empty record refuses to save. The check after the loop shows that the refusal does
        // not leave an empty file either.
        EXPECT_FALSE(preset.SaveToFile(Path("out.aupreset").c_str()));
    }
    EXPECT_FALSE(std::filesystem::exists(Path("out.aupreset")));
}

TEST_F(AudioUnitPresets, ImportingOneIntoAVSTPlugInIsRefused)
{
    VSTPluginProcess gain(Fresh("gain"));
    PluginPresetList bar(&gain, nullptr, Record());
    bar.FillList();
    // The capital extension must be recognised as an Audio Unit preset, or the command would end
    // silently as it does for the text file below.
    Make("Warm.AUPRESET", "FMT_XML");
    pick = Path("Warm.AUPRESET");
    EXPECT_TRUE(bar.OnCommand(kPresetImportId));
    ASSERT_EQ(prompts.alerts.size(), 1u);
    EXPECT_EQ(prompts.alerts[0],
              "File Not Valid | This preset file is not a valid match for the Fixture Gain plugin");
    EXPECT_EQ(bar.UserPresetCount(), 0);
    // Any other extension ends the command without a word.
    Put("Warm.txt", Bytes("Warm.AUPRESET"));
    // The same bytes under another extension: the file's name decides whether an import is tried,
    // not its content.
    pick = Path("Warm.txt");
    EXPECT_TRUE(bar.OnCommand(kPresetImportId));
    // Still the one alert from the first import, although the command counts as handled again.
    EXPECT_EQ(prompts.alerts.size(), 1u);
}

} // namespace

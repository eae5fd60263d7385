// Guides and their twins, the Quick Start Wizard menu by theme and variant,
// and the tutorials and suggestion page over real settings and a URL recorder.

#include "app/mainwindow/main_dialog.h"
#include "app/mainwindow/commands/guide_commands.h"
#include "app/mainwindow/guide/assistant_starter.h"
#include "app/shell/application_commands.h"
#include "core/settings/settings_store.h"
#include "tests/app/shell/shell_sandbox_helper.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Reduces rows to their commands, in order, so one vector comparison checks both membership and
// order.
std::vector<int32_t> Ids(const std::vector<GuideMenuRow>& rows)
{
    std::vector<int32_t> out;
    for (const GuideMenuRow& row : rows)
        out.push_back(row.command);
    return out;
}

// The order is part of the expectation, because the vectors are compared element by element.
// 12240, the noise guide, is deliberately not among these seventeen.
const std::vector<int32_t> kList = {12220, 12130, 12170, 12250, 12101, 12260, 12110, 12120, 12140,
                                    12160, 12200, 12180, 12150, 12190, 12210, 12230, 12270};

// Keeps the remaining order. An id that is not in kList gives back the whole list.
std::vector<int32_t> Without(int32_t id)
{
    std::vector<int32_t> out;
    for (int32_t x : kList)
        if (x != id)
            out.push_back(x);
    return out;
}

// An absent value and an empty one both come back as "", which the tutorial test relies on when it
// treats an empty count as zero.
std::string Setting(const char* section, const char* name)
{
    char value[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, section, name, "", value);
    return value;
}

} // namespace

TEST(GuideCommands, TwinsOpenTheirGuideAndOtherIdsOfTheRangeFallThrough)
{
    // Twins map to another id, as 12113 to 12110; a guide's own id maps to itself; 0 means the id
    // opens no guide. Neighbours matter here: 12101 is a guide while 12100 is not, and 12232 is a
    // twin while 12233 is not.
    const struct
    {
        int32_t command, guide;
    } cases[] = {{12113, 12110}, {12123, 12120}, {12175, 12170}, {12232, 12230}, {12101, 12101},
                 {12110, 12110}, {12270, 12270}, {12140, 12140}, {12100, 0},     {12111, 0},
                 {12105, 0},     {12275, 0},     {12280, 0},     {12233, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(GuideForCommand(c.command), c.guide) << c.command;
}

TEST(GuideCommands, WizardMenuFeaturesTheFirstRuleThatHolds)
{
    struct Case
    {
        GuideMenuConditions conditions;
        int32_t featured;
        const char* text;
    };
    // Only the theme is set; the variant flags keep their defaults until a case below turns one
    // on.
    auto theme = [](int32_t t) {
        GuideMenuConditions c;
        c.theme = t;
        return c;
    };
    // Themes 22, 24 and 9 feature nothing by themselves, as the next test shows, so the rows built
    // from them here depend on the variant flag as well as on the theme.
    GuideMenuConditions karaoke = theme(22);
    karaoke.karaokeVariant = true;
    GuideMenuConditions speed = theme(24);
    speed.speedVariant = true;
    GuideMenuConditions eq = theme(1);
    eq.eqVariant = true;
    GuideMenuConditions join = theme(9);
    join.joinVariant = true;
    GuideMenuConditions podcast = theme(7);
    podcast.podcastVariant = true;
    // The text is checked beside the command because one guide can be featured under different
    // wordings: 12230 appears as "Reduce vocals" or "Karaoke", and 12110 as joining or as merging
    // files.
    const Case cases[] = {
        {theme(11), 12230, "Reduce vocals"},
        {karaoke, 12230, "Karaoke"},
        {speed, 12190, "Change the speed at which a file plays"},
        {eq, 12200, "Equalize an audio file (eg. change the level of the bass and treble)"},
        {join, 12110, "Join one or more audio files together"},
        {theme(3), 12240, "Remove background noise"},
        {theme(26), 12120, "Split a file into 2 or more other files"},
        {theme(12), 12260, "Auto Trim Start and End"},
        {theme(6), 12170, "Record audio from a microphone"},
        {podcast, 12170, "Record audio from a microphone"},
        {theme(17), 12110, "Merge audio files"},
        {theme(28), 12150, "Make a ringtone"},
        {theme(14), 12250, "Chain multiple effects together"},
        {theme(2), 12270, "Remove reverb on the loaded audio file"},
    };
    for (const Case& c : cases) {
        const std::vector<GuideMenuRow> rows = QuickStartWizardRows(c.conditions);
        ASSERT_FALSE(rows.empty());
        EXPECT_EQ(rows[0].command, c.featured) << c.text;
        EXPECT_STREQ(rows[0].text, c.text);
        // After the first row is taken off, the rest must be the plain list without the featured
        // guide, so no guide is offered twice. Featuring 12120 gives 1 + 16 rows; featuring 12240
        // gives 1 + 17.
        std::vector<int32_t> rest = Ids(rows);
        rest.erase(rest.begin());
        // The noise guide is never in the list itself.
        EXPECT_EQ(rest, c.featured == 12240 ? kList : Without(c.featured)) << c.text;
    }
    // Theme 11 wins over the karaoke variant.
    GuideMenuConditions both = theme(11);
    both.karaokeVariant = true;
    EXPECT_STREQ(QuickStartWizardRows(both)[0].text, "Reduce vocals");
}

TEST(GuideCommands, WithoutAFeaturedRowTheMenuIsTheSeventeenRowList)
{
    // Themes 9, 22 and 24 come here without their variant flags and must fall back to the plain
    // list.
    for (int32_t t : {0, 4, 9, 22, 24, 27}) {
        GuideMenuConditions c;
        c.theme = t;
        const std::vector<GuideMenuRow> rows = QuickStartWizardRows(c);
        EXPECT_EQ(Ids(rows), kList) << t;
        EXPECT_STREQ(rows[0].text, "Mix another file to current file");
    }
    // Merging is featured through 12110, which then leaves its usual place in the list, so the
    // total stays at 1 + 16 = 17.
    GuideMenuConditions merge;
    merge.theme = 17;
    const std::vector<GuideMenuRow> rows = QuickStartWizardRows(merge);
    EXPECT_EQ(rows.size(), 17u);
    EXPECT_STREQ(rows[0].text, "Merge audio files");
    bool ringtone = false;
    // Starts at 1 to leave out the featured row, so the ringtone guide has to be found in the list
    // proper.
    for (size_t i = 1; i < rows.size(); ++i)
        ringtone = ringtone || std::string(rows[i].text) == "Make a ringtone";
    EXPECT_TRUE(ringtone);
}

namespace {

// The assistant, noting the guides it was asked to start.
class NotedGuides : public MainDialogAssistantStarter
{
public:
    void StartAssistant(uint32_t id) override { started.push_back(id); }
    std::vector<uint32_t> started;
};

class GuideWindow : public MainDialog
{
public:
    GuideWindow() { furnitureFacet.SetAssistantStarter(&guides); }
    // The guides member is destroyed before the MainDialog base, so the starter is taken away
    // first; otherwise the base would hold a pointer to a dead object during its own destruction.
    ~GuideWindow() override { furnitureFacet.SetAssistantStarter(nullptr); }
    NotedGuides guides;
};

} // namespace

class GuideCommandsMain : public ShellSandbox
{
protected:
    GuideWindow window_;
};

TEST_F(GuideCommandsMain, TutorialsMarkTheirValueOpenTheirSectionAndCountTheirKey)
{
    struct Case
    {
        int32_t command;
        const char* value;
        // The part expected after '#' in the opened address; an empty string means the address
        // must have no '#' at all.
        const char* section;
        const char* key;
    };
    const Case cases[] = {
        {13000, "WatchedIntro", "overview", "VideoIntro"},
        {13009, "WatchedEditing", "edit", "VidEditing"},
        {13015, "WatchedEffects", "audiofx", "VidEffs"},
        {13016, "WatchedSplitting", "split", "VidSplit"},
        {13004, "WatchedRingtone", "ringan", "VidRing"},
        {13005, "WatchedMore", "", "VidMore"},
        {13006, "WatchedFullGuide", "edit", "VidFulGuid"},
        {13007, "WatchedRecDeviceConnect", "connect", "VideoConec"},
        {13020, "WatchedMore", "noise", "VidMore"},
        {13017, "WatchedTrimFiles", "trim", "VidTrim"},
        {13022, "WatchedMore", "equalize", "VidMore"},
    };
    for (const Case& c : cases) {
        OpenedShellUrls().clear();
        // The count is read before the command because several commands share a key. VidMore is
        // raised by 13005, 13020 and 13022, so in this loop it goes from 0 to 1, 2 and then 3.
        const std::string before = Setting("UsageStats", c.key);
        EXPECT_TRUE(window_.furnitureFacet.HandleGuideCommand(c.command)) << c.command;
        EXPECT_EQ(Setting("VideoTutorials", c.value), "1") << c.command;
        ASSERT_EQ(OpenedShellUrls().size(), 1u) << c.command;
        const std::string url = OpenedShellUrls()[0];
        const size_t hash = url.find('#');
        if (c.section[0])
            EXPECT_EQ(hash == std::string::npos ? "" : url.substr(hash + 1), c.section) << url;
        else
            EXPECT_EQ(hash, std::string::npos) << "the page itself: " << url;
        EXPECT_NE(url.find("tutorial"), std::string::npos) << url;
        // std::stoi throws on an empty string, so a key not yet written is taken as 0 by hand.
        const int counted = before.empty() ? 0 : std::stoi(before);
        EXPECT_EQ(Setting("UsageStats", c.key), std::to_string(counted + 1)) << c.key;
    }
    // These ids lie just outside 13000 to 13022, the span of the table above. A false return says
    // the command was not handled here.
    for (int32_t none : {12999, 13019 + 4, 13023})
        EXPECT_FALSE(window_.furnitureFacet.HandleGuideCommand(none)) << none;
}

TEST_F(GuideCommandsMain, GuidesGoToTheAssistantAndTheSuggestionPageOpens)
{
    EXPECT_TRUE(window_.furnitureFacet.HandleGuideCommand(12113));
    EXPECT_TRUE(window_.furnitureFacet.HandleGuideCommand(12240));
    EXPECT_FALSE(window_.furnitureFacet.HandleGuideCommand(12111)) << "takes the fall-through chain";
    // The exact list shows three things at once: the twin 12113 arrives as 12110, 12240 is started
    // although the plain menu never lists it, and the refused 12111 started nothing.
    EXPECT_EQ(window_.guides.started, (std::vector<uint32_t>{12110, 12240}));

    OpenedShellUrls().clear();
    EXPECT_TRUE(window_.furnitureFacet.HandleGuideCommand(13018));
    char expected[2048];
    // The expected address comes from the builder itself, so this checks that the command opens
    // that page, not how the address is spelled.
    MakeSuggestionPageURL(expected, "");
    ASSERT_EQ(OpenedShellUrls().size(), 1u);
    EXPECT_EQ(OpenedShellUrls()[0], expected);
}

TEST_F(GuideCommandsMain, TheWizardMenuOfAFreshInstallListsSeventeenRows)
{
    // No referral data: no theme, so no featured row.
    window_.furnitureFacet.ShowQuickStartWizardMenu();
    // The facet keeps the ids of the menu it last showed, which lets the test compare the rows
    // without reading them off the menu.
    EXPECT_EQ(window_.furnitureFacet.lastWizardMenuRows, kList);
}

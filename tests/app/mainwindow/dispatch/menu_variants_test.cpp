// The feature tests behind the menu variants, over the real settings file in
// a temporary XDG folder: what each reads, that each answer is kept for the
// process, and that a drawn pitch-menu token is recorded for later starts.

#include "app/mainwindow/dispatch/menu_variants.h"

#include "core/settings/install_theme.h"
#include "core/settings/settings_store.h"
#include "core/text/string_long.h"
#include "tests/app/shell/shell_sandbox_helper.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Checks the yes/no tests behind the menus against two stored strings, SVar and RefData: the first
// answer, and whether it holds when the store changes afterwards. The answers are cached for the
// whole process, so the fixture drops them before and after each test. Forget imitates a restart
// by clearing the caches and leaving the settings alone. A test therefore stores values, asks, and
// sees newly stored values only after another Forget.
class MenuVariants : public ShellSandbox
{
protected:
    void SetUp() override
    {
        ShellSandbox::SetUp();
        Forget();
    }
    void TearDown() override
    {
        Forget();
        ShellSandbox::TearDown();
    }
    // What a new start of the program would know.
    static void Forget()
    {
        ResetMenuVariantCaches();
        ResetInstallThemeCache();
    }
    static void Store(const char* svar, const char* refData)
    {
        // Both values are written even when empty, so a case in the table can't inherit one from
        // the case before it.
        WriteSettingString(kSettingsCurrentUser, "Software", "SVar", svar);
        WriteSettingString(kSettingsCurrentUser, "Software", "RefData", refData);
    }
    static std::string SVar()
    {
        // With "" as the default, a missing value and a stored empty one read alike.
        LStringLongTemplate<char> v;
        ReadSettingLongString(kSettingsCurrentUser, "Software", "SVar", "", &v);
        return v.Text();
    }
};

TEST_F(MenuVariants, EachTestReadsItsCodeOnceAndKeepsTheAnswer)
{
    struct Case
    {
        const char* name;
        bool (*test)();
        const char* svar;
        const char* refData;
        bool want;
        const char* flipped; // a value that would answer the other way
    } cases[] = {
        {"voice cleanup named", IsAiVoiceCleanupNamed, "CCFd", "", true, "CCFp"},
        {"voice cleanup named off", IsAiVoiceCleanupNamed, "HkvgCCFp", "", false, "CCFd"},
        {"vocal cleanup shown", IsAiVocalCleanupShown, "CCFdHkvg", "", true, "Hkvs"},
        {"vocal cleanup hidden", IsAiVocalCleanupShown, "Hkvs", "", false, "Hkvg"},
        {"pitch menu on", IsPitchMenuV2On, "KLANGORPitchmenuv2on", "", true, "KLANGORPitchmenuv2off"},
        {"pitch menu off", IsPitchMenuV2On, "CCFdKLANGORPitchmenuv2off", "", false, "KLANGORPitchmenuv2on"},
        {"filters moved", IsHighLowPassMoved, "Wpce", "src=web&theme=highlowpass", true, "Wpcq"},
        {"filters kept: flag off", IsHighLowPassMoved, "Wpcq", "src=web&theme=highlowpass", false, "Wpce"},
        {"filters kept: other theme", IsHighLowPassMoved, "Wpce", "src=web&theme=trim", false, "Wpce"},
        {"filters kept: no theme", IsHighLowPassMoved, "Wpce", "", false, "Wpce"},
    };
    for (const Case& c : cases) {
        Forget();
        Store(c.svar, c.refData);
        EXPECT_EQ(c.test(), c.want) << c.name;
        // There is no Forget before this second store, so a test that read the settings again
        // would be caught: "CCFd" gives true, and the answer must stay true once "CCFp" is stored.
        Store(c.flipped, c.refData);
        EXPECT_EQ(c.test(), c.want) << c.name << ": asked again in the same process";
    }
}

TEST_F(MenuVariants, OtherThemesNeverRecordTheFilterFlag)
{
    Store("", "src=web&theme=reverb");
    EXPECT_FALSE(IsHighLowPassMoved());
    EXPECT_EQ(SVar(), "") << "the flag is not drawn for another theme";
}

TEST_F(MenuVariants, AFreshStoreRecordsOnePitchMenuTokenForLaterStarts)
{
    // The draw may go either way, so the expected token is worked out from the first answer.
    const bool first = IsPitchMenuV2On();
    const std::string recorded = SVar();
    EXPECT_EQ(recorded, first ? "KLANGORPitchmenuv2on" : "KLANGORPitchmenuv2off");
    for (int start = 0; start < 3; ++start) {
        // With the cache gone, the answer has to come from the stored token. Comparing the whole
        // of SVar also shows that later starts append nothing.
        Forget();
        EXPECT_EQ(IsPitchMenuV2On(), first) << "start " << start;
        EXPECT_EQ(SVar(), recorded);
    }
}

} // namespace

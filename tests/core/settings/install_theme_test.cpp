#include "core/settings/install_theme.h"

#include "core/settings/feature_flags.h"
#include "core/settings/settings_fixture_helper.h"
#include "core/settings/settings_store.h"
#include "core/text/string_long.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class InstallTheme : public SettingsSandbox
{
protected:
    void SetUp() override
    {
        SettingsSandbox::SetUp();
        ResetInstallThemeCache();
    }
    void TearDown() override
    {
        ResetInstallThemeCache();
        SettingsSandbox::TearDown();
    }
    static void SetRefData(const char* text)
    {
        WriteSettingString(kSettingsCurrentUser, "Software", "RefData", text);
    }
    static std::string Value(const char* key)
    {
        char out[260];
        ReadRefDataValue(key, out);
        return out;
    }
    static std::string SVar()
    {
        LStringLongTemplate<char> value;
        ReadSettingLongString(kSettingsCurrentUser, "Software", "SVar", "", &value);
        return value.Text();
    }
};

TEST_F(InstallTheme, RefDataValuesAreFoundByExactKeyAndDecoded)
{
    EXPECT_EQ(Value("theme"), "") << "no referral data";
    SetRefData("kw=remove+noise%21&theme=noise&themes=eq&x=");
    EXPECT_EQ(Value("theme"), "noise");
    EXPECT_EQ(Value("kw"), "remove noise!");
    EXPECT_EQ(Value("them"), "") << "keys compare whole";
    EXPECT_EQ(Value("themes"), "eq");
    EXPECT_EQ(Value("x"), "");
    EXPECT_EQ(Value("missing"), "");
    SetRefData(("theme=" + std::string(400, 'a')).c_str());
    EXPECT_EQ(Value("theme").size(), 259u) << "cut to the 260-byte field";
}

TEST_F(InstallTheme, ThemesAreTheFirstSubstringInTheirOrder)
{
    const struct
    {
        const char* value;
        int theme;
    } cases[] = {
        {"", 0},
        {"unknown", 0},
        {"eq", 1},
        {"dereverb", 2}, // before "reverb"
        {"reverb", 18},
        {"noise-reverb", 3}, // noise is tested before reverb
        {"noiseeq", 3},      // and before eq
        {"music", 4},
        {"sfx", 5},
        {"podcast-record", 7}, // podcast before record
        {"record", 6},
        {"mp3join", 8},
        {"join", 9},
        {"wav", 10},
        {"removevocals", 11},
        {"trim", 12},
        {"highlowpass", 13},
        {"soundeffects", 14},
        {"aiaudioenhancer", 15},
        {"plugins", 16},
        {"merge", 17},
        {"transcript", 19},
        {"mastering", 20},
        {"pitchchanger", 21},
        {"karaoke", 22},
        {"fft", 23},
        {"speedchange", 24},
        {"slowdown", 24},
        {"speedup", 24},
        {"loop", 25},
        {"split", 26},
        {"isolatevocals", 27},
        {"ringtone", 28},
        {"reverse", 29},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ClassifyInstallThemeValue(c.value), c.theme) << c.value;
}

TEST_F(InstallTheme, TheThemeIsReadOncePerProcess)
{
    EXPECT_EQ(ClassifyInstallTheme(), 0) << "no referral data";
    SetRefData("theme=dereverb");
    EXPECT_EQ(ClassifyInstallTheme(), 0) << "kept from the first read";
    ResetInstallThemeCache();
    EXPECT_EQ(ClassifyInstallTheme(), 2);
}

TEST_F(InstallTheme, ThemeFlagsAreAskedOnlyForTheirTheme)
{
    SetRefData("theme=fft");
    WriteSettingString(kSettingsCurrentUser, "Software", "SVar", "Ukkd");
    EXPECT_TRUE(IsFftThemeVariantOn());
    EXPECT_FALSE(IsRecordThemeVariantOn());
    // The record flag was never drawn for the fft theme.
    EXPECT_EQ(SVar(), "Ukkd");
    // Cached: a later change of the stored flags is not seen.
    WriteSettingString(kSettingsCurrentUser, "Software", "SVar", "Ukkp");
    EXPECT_TRUE(IsFftThemeVariantOn());
}

} // namespace

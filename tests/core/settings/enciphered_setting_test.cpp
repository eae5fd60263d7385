#include "core/settings/enciphered_setting.h"

#include "core/settings/base64.h"
#include "core/settings/blowfish.h"
#include "core/settings/settings_fixture_helper.h"
#include "core/settings/settings_store.h"
#include "platform/prefs/preferences.h"

#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace {

class EncipheredSettings : public SettingsSandbox
{
protected:
    static std::string Stored(const char* section, const char* name)
    {
        char out[kSettingTextSize];
        ReadSettingString(kSettingsCurrentUser, section, name, "<none>", out);
        return out;
    }
};

} // namespace

TEST_F(EncipheredSettings, LengthsFollowTheBlockAndLineRules)
{
    struct Case
    {
        size_t textLength;
        size_t storedLength; // Base64 characters, CR LF included
    } cases[] = {{7, 12}, {8, 24}, {55, 76}, {56, 76 + 2 + 12}};
    for (const auto& c : cases) {
        std::string text(c.textLength, 'p');
        LStringLongTemplate<char> stored;
        EncipherSettingValue(&stored, text.c_str());
        EXPECT_EQ(stored.Length(), c.storedLength) << c.textLength;
        std::string s = stored.Text();
        // 56 bytes of text are 64 enciphered bytes: 21 groups, so one line break.
        EXPECT_EQ(s.find("\r\n") != std::string::npos, c.textLength >= 56) << c.textLength;
        LStringLongTemplate<char> back;
        DecipherSettingValue(&back, stored.Text(), stored.Length());
        EXPECT_STREQ(back.Text(), text.c_str());
    }
}

TEST_F(EncipheredSettings, StoredFormIsBlowfishEcbOfZeroPaddedText)
{
    LStringLongTemplate<char> stored;
    EncipherSettingValue(&stored, "secret");
    LVector<uint8_t> bytes;
    Base64Decode(stored.Text(), stored.Length(), &bytes);
    ASSERT_EQ(bytes.Count(), 8u);
    BlowfishContext context;
    BlowfishSetKey(&context, "Q7fLm2RxT9vBk4NwZ");
    BlowfishDecipherBuffer(&context, bytes.Data(), 8);
    EXPECT_EQ(memcmp(bytes.Data(), "secret\0\0", 8), 0);
}

TEST_F(EncipheredSettings, TwinRoundTripsAndNeverHoldsThePlainText)
{
    WriteEncipheredSetting("Mail", "SMTPPassword", "hunter2 and more");
    std::string twin = Stored("Mail", "__SMTPPassword");
    EXPECT_NE(twin, "<none>");
    EXPECT_EQ(twin.find("hunter2"), std::string::npos);
    EXPECT_EQ(Stored("Mail", "SMTPPassword"), "<none>");

    char out[260];
    ReadEncipheredSetting("Mail", "SMTPPassword", out);
    EXPECT_STREQ(out, "hunter2 and more");

    std::ifstream file(platform::prefs::DomainFile(kSettingsDomain));
    std::stringstream all;
    all << file.rdbuf();
    EXPECT_EQ(all.str().find("hunter2"), std::string::npos);
    struct stat st;
    ASSERT_EQ(stat(platform::prefs::DomainFile(kSettingsDomain).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    DeleteSetting("Mail", "SMTPPassword");
    ReadEncipheredSetting("Mail", "SMTPPassword", out);
    EXPECT_STREQ(out, "");
}

TEST_F(EncipheredSettings, EmptyAndMissingValues)
{
    WriteEncipheredSetting("Cloud", "AccessToken", "");
    EXPECT_EQ(Stored("Cloud", "__AccessToken"), "");
    WriteEncipheredSetting("Cloud", "RefreshToken", nullptr);
    EXPECT_EQ(Stored("Cloud", "__RefreshToken"), "");
    char out[260] = "junk";
    ReadEncipheredSetting("Cloud", "AccessToken", out);
    EXPECT_STREQ(out, "");
    strcpy(out, "junk");
    ReadEncipheredSetting("Cloud", "Missing", out);
    EXPECT_STREQ(out, "");
}

TEST_F(EncipheredSettings, LongValuesNeedTheLongReader)
{
    std::string token(300, 't');
    token += "end";
    WriteEncipheredSetting("Cloud", "AccessToken", token.c_str());
    LStringLongTemplate<char> longOut;
    ReadEncipheredLongSetting("Cloud", "AccessToken", &longOut);
    EXPECT_STREQ(longOut.Text(), token.c_str());

    // The 260-byte reader sees only the blocks its cut stored form still holds.
    char out[260];
    ReadEncipheredSetting("Cloud", "AccessToken", out);
    EXPECT_LT(strlen(out), token.size());
    EXPECT_EQ(std::string(out).substr(0, 100), token.substr(0, 100));

    std::string fits(183, 'f');
    WriteEncipheredSetting("Cloud", "RefreshToken", fits.c_str());
    ReadEncipheredSetting("Cloud", "RefreshToken", out);
    EXPECT_EQ(std::string(out), fits);
}

TEST_F(EncipheredSettings, KeyComesFromItsSetting)
{
    WriteEncipheredSetting("Mail", "SMTPPassword", "pw");
    WriteSettingString(kSettingsCurrentUser, kCipherKeySection, kCipherKeyName, "AnotherKey1234567");
    char out[260];
    ReadEncipheredSetting("Mail", "SMTPPassword", out);
    EXPECT_STRNE(out, "pw");
    WriteEncipheredSetting("Mail", "SMTPPassword", "pw");
    ReadEncipheredSetting("Mail", "SMTPPassword", out);
    EXPECT_STREQ(out, "pw");
}

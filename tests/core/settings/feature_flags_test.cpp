#include "core/settings/feature_flags.h"

#include "core/settings/settings_fixture_helper.h"
#include "core/settings/settings_store.h"
#include "core/text/string_long.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

namespace {

std::atomic<int> g_seedCalls{0};
std::atomic<int32_t> g_seed{0};

int32_t CountingSeed()
{
    ++g_seedCalls;
    return g_seed.load();
}

class FeatureFlags : public SettingsSandbox
{
protected:
    void SetUp() override
    {
        SettingsSandbox::SetUp();
        UseSeed(0x7FFFFFFF);
    }
    void TearDown() override
    {
        SetVariantSeedSource(nullptr);
        SettingsSandbox::TearDown();
    }
    static void UseSeed(int32_t seed)
    {
        g_seed = seed;
        g_seedCalls = 0;
        SetVariantSeedSource(CountingSeed);
    }
    static std::string Value()
    {
        LStringLongTemplate<char> value;
        ReadSettingLongString(kSettingsCurrentUser, "Software", "SVar", "", &value);
        return value.Text();
    }
    static void SetValue(const char* value)
    {
        WriteSettingString(kSettingsCurrentUser, "Software", "SVar", value);
    }
};

TEST_F(FeatureFlags, DrawnCodeIsStoredAndKept)
{
    EXPECT_TRUE(IsFeatureVariantOn("Qwai"));
    EXPECT_EQ(Value(), "Qwai");
    EXPECT_EQ(g_seedCalls, 1);
    UseSeed(0); // a new draw would now answer off
    EXPECT_TRUE(IsFeatureVariantOn("Qwai"));
    EXPECT_EQ(Value(), "Qwai");
    EXPECT_EQ(g_seedCalls, 0);
}

TEST_F(FeatureFlags, OffDrawRaisesTheFourthCharacter)
{
    UseSeed(0);
    EXPECT_FALSE(IsFeatureVariantOn("ED7d"));
    EXPECT_EQ(Value(), "ED7p");
    EXPECT_FALSE(IsFeatureVariantOn("ED7d"));
    EXPECT_EQ(Value(), "ED7p");
}

TEST_F(FeatureFlags, StoredTokensDecideWithoutDrawing)
{
    SetValue("QwauKLANGORFademenuonED7d");
    EXPECT_FALSE(IsFeatureVariantOn("Qwai"));
    EXPECT_TRUE(IsFeatureVariantOn("ED7d"));
    EXPECT_TRUE(ChooseFeatureVariant("KLANGORFademenuon", "KLANGORFademenuoff"));
    EXPECT_EQ(g_seedCalls, 0);
    EXPECT_EQ(Value(), "QwauKLANGORFademenuonED7d");
}

TEST_F(FeatureFlags, NamedTokensDecideCodesThatBeginWithTheirStem)
{
    SetValue("KLANGORSearchbarv3off");
    EXPECT_FALSE(IsFeatureVariantOn("KLANGORSearchbarv3"));
    EXPECT_FALSE(IsFeatureVariantOn("KLANGORSearchbarv3x")); // longer than the stem still matches
    EXPECT_EQ(g_seedCalls, 0);
    UseSeed(1);
    EXPECT_TRUE(IsFeatureVariantOn("KLANGORSearch")); // shorter does not: drawn
    EXPECT_EQ(Value(), "KLANGORSearchbarv3offKLANGORSearchon");
}

TEST_F(FeatureFlags, UnrelatedFourthCharacterLeavesTheCodeUndecided)
{
    SetValue("Qwaz");
    UseSeed(0);
    EXPECT_FALSE(IsFeatureVariantOn("Qwai"));
    EXPECT_EQ(Value(), "QwazQwau");
    EXPECT_EQ(g_seedCalls, 1);
}

TEST_F(FeatureFlags, PairSearchesSubstrings)
{
    SetValue("XYKLANGORFademenuonZ");
    EXPECT_TRUE(ChooseFeatureVariant("KLANGORFademenuon", "KLANGORFademenuoff"));
    SetValue("KLANGORFademenuoff");
    EXPECT_FALSE(ChooseFeatureVariant("KLANGORFademenuon", "KLANGORFademenuoff"));
    EXPECT_EQ(g_seedCalls, 0);
    UseSeed(0);
    EXPECT_FALSE(ChooseFeatureVariant("KLANGOROneclickmasteron", "KLANGOROneclickmasteroff"));
    EXPECT_EQ(Value(), "KLANGORFademenuoffKLANGOROneclickmasteroff");
}

TEST_F(FeatureFlags, OneRefillServesThirtyOneDraws)
{
    UseSeed(0x55555555); // bits 1, 0, 1, 0, ... from the lowest
    std::string expected;
    for (int i = 0; i < 31; ++i) {
        char code[5] = {'Q', char('0' + i / 10), char('0' + i % 10), 'a', 0};
        bool on = IsFeatureVariantOn(code);
        EXPECT_EQ(on, i % 2 == 0) << code;
        if (!on)
            code[3] = 'm';
        expected += code;
    }
    EXPECT_EQ(g_seedCalls, 1);
    EXPECT_EQ(Value(), expected);
    EXPECT_TRUE(IsFeatureVariantOn("Q99a")); // the 32nd draw takes a fresh pool
    EXPECT_EQ(g_seedCalls, 2);
}

TEST_F(FeatureFlags, ConcurrentCallersLoseNoToken)
{
    auto ask = [](int thread) {
        for (int i = 0; i < 40; ++i) {
            std::string stem = "KLANGORT" + std::to_string(thread) + "x" + std::to_string(i);
            ChooseFeatureVariant((stem + "on").c_str(), (stem + "off").c_str());
        }
    };
    std::thread a(ask, 1), b(ask, 2);
    a.join();
    b.join();
    std::string value = Value();
    for (int thread = 1; thread <= 2; ++thread) {
        for (int i = 0; i < 40; ++i) {
            std::string stem = "KLANGORT" + std::to_string(thread) + "x" + std::to_string(i);
            EXPECT_NE(value.find(stem + "o"), std::string::npos) << stem;
        }
    }
}

TEST_F(FeatureFlags, SeedIsThirtyOneBits)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_GE(MakeVariantSeed(), 0);
}

} // namespace

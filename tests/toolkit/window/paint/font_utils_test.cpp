/*
 * Checks the font and text helpers that painting relies on: copying and building LGuiFont values,
 * measuring one line of text, setting a rectangle path and reading a number from the XML settings.
 * Most cases build a font, then compare its flags and its point size, which is a whole number of
 * pixels divided by GetFontHeightScale(). The settings cases use a fixture that points HOME at a
 * temporary folder, so reads and writes stay away from the user's own settings.
 */
#include "toolkit/window/paint/font_utils.h"

#include "core/settings/xml_settings.h"
#include "platform/graphics/font.h"
#include "toolkit/window/base/system_font.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The characters are removed in place and the same pointer comes back. In "x--y-" the two
// neighbouring dashes both go, which a loop that skips ahead after a removal would miss.
TEST(FontUtilsRemoveAllChars, ClosesEveryGap)
{
    struct Case
    {
        const char* in;
        char c;
        const char* out;
    } cases[] = {{"x--y-", '-', "xy"},
                 {"---", '-', ""},
                 {"abc", 'z', "abc"},
                 {"", 'a', ""},
                 {"a\r\nb\r", '\r', "a\nb"}};
    for (const Case& c : cases) {
        // The literal is copied because the function writes into its argument. The std::string
        // keeps its old length afterwards, so the result is compared as a C string up to the new
        // terminator.
        std::string s = c.in;
        EXPECT_EQ(RemoveAllChars(s.data(), c.c), s.data());
        EXPECT_STREQ(s.c_str(), c.out) << c.in;
    }
}

// The flags of a source without a font are not carried over: the copy gets systemFont true and no
// line styles, although the source says the opposite of each.
TEST(FontUtilsCopy, ASourceWithoutFontGivesTheDefaults)
{
    LGuiFont empty;
    empty.systemFont = false;
    empty.underline = empty.strikeThrough = true;
    LGuiFont copy = CopyGuiFont(empty);
    EXPECT_FALSE(copy.font);
    EXPECT_TRUE(copy.systemFont);
    EXPECT_FALSE(copy.underline);
    EXPECT_FALSE(copy.strikeThrough);

    LGuiFont real;
    real.font = platform::Font::System(12);
    real.systemFont = false;
    real.underline = true;
    copy = CopyGuiFont(real);
    EXPECT_EQ(copy.font, real.font);
    EXPECT_FALSE(copy.systemFont);
    EXPECT_TRUE(copy.underline);
    EXPECT_FALSE(copy.strikeThrough);
}

TEST(FontUtilsSpec, StyleBitsAndPixelSize)
{
    // Style is a bit set: 5 is 1 + 4, bold and underline, while 2 | 8 is italic and
    // strike-through. An empty or unknown face falls back to the system font but still takes the
    // styles. The size 26.7 is cut to 26 pixels before it is divided by the height scale.
    struct Case
    {
        const char* face;
        int style;
        bool bold, italic, underline, strike, system;
    } cases[] = {
        {"", 5, true, false, true, false, true},
        {"DejaVu Serif", 2 | 8, false, true, false, true, false},
        {"No Such Face Here", 1, true, false, false, false, true},
    };
    for (const Case& c : cases) {
        LFontSpec spec;
        std::snprintf(spec.face, sizeof spec.face, "%s", c.face);
        spec.size = 26.7f;
        spec.sizeUnit = kFontSizePoints; // not consulted
        spec.style = c.style;
        LGuiFont font;
        font.SetFromSpec(spec);
        ASSERT_TRUE(font.font) << c.face;
        EXPECT_EQ(font.font->Bold(), c.bold) << c.face;
        EXPECT_EQ(font.font->Italic(), c.italic) << c.face;
        EXPECT_EQ(font.underline, c.underline) << c.face;
        EXPECT_EQ(font.strikeThrough, c.strike) << c.face;
        EXPECT_EQ(font.systemFont, c.system) << c.face;
        EXPECT_NEAR(font.font->PointSize(), 26.0 / GetFontHeightScale(), 1e-4) << c.face;
    }
}

TEST(FontUtilsSystemFont, SizeInPixelsOverTheHeightScale)
{
    LGuiFont font;
    // Set beforehand to show that choosing the system font clears it.
    font.underline = true;
    font.SetSystemFont(13, 400);
    ASSERT_TRUE(font.font);
    EXPECT_TRUE(font.systemFont);
    EXPECT_FALSE(font.underline);
    EXPECT_FALSE(font.font->Bold());
    EXPECT_NEAR(font.font->PointSize(), 13.0f / GetFontHeightScale(), 1e-4);
}

TEST(FontUtilsMeasure, OneLineWithoutBreaks)
{
    LGuiFont font;
    font.SetSystemFont(20, 0);
    // Starting at -1 shows that the first empty case really writes zeros.
    int w = -1, h = -1;
    auto measure = [&](const char* text, int n) {
        font.MeasureText(text, n, &w, &h);
        return std::pair(w, h);
    };
    // Three ways to have nothing to measure: a count of 0, an empty text, and a text made of line
    // breaks alone.
    for (auto [text, n] : {std::pair("abc", 0), std::pair("", -1), std::pair("\r\n\n\r", -1)})
        EXPECT_EQ(measure(text, n), std::pair(0, 0)) << n;

    auto ab = measure("ab", -1);
    EXPECT_GT(ab.first, 0);
    EXPECT_GT(ab.second, 0);
    EXPECT_EQ(measure("a\r\nb", -1), ab) << "line breaks are dropped, not spaced";
    // A count beyond the end of the text stops at its end.
    EXPECT_EQ(measure("ab", 50), ab);
    EXPECT_LT(measure("ab", 1).first, ab.first);
    // n counts characters, not bytes.
    EXPECT_EQ(measure("\xC3\xA9\xC3\xA9xyz", 2), measure("\xC3\xA9\xC3\xA9", -1));
}

TEST(FontUtilsRectPath, ReplacesThePathInTheSlot)
{
    std::unique_ptr<platform::Path> slot;
    SetRectPath(slot, 10, 20, 40, 25);
    ASSERT_TRUE(slot);
    // The last two numbers are the right and bottom edges, not a width and height: the opposite
    // corner below is (15, 17), where a size would give (10, 24).
    SetRectPath(slot, -5, 7, 15, 17);
    const auto& e = slot->Elements();
    ASSERT_EQ(e.size(), 5u) << "one rectangle, the old path gone";
    EXPECT_EQ(e[0].v[0], -5);
    EXPECT_EQ(e[0].v[1], 7);
    EXPECT_EQ(e[2].v[0], 15);
    EXPECT_EQ(e[2].v[1], 17);
}

// Gives each test an empty home folder and puts the old HOME back afterwards.
class FontUtilsXmlSetting : public testing::Test
{
protected:
    void SetUp() override
    {
        // The process id keeps test programs that run at the same time out of each other's folder.
        home = fs::temp_directory_path() / ("klangor-xmlint-" + std::to_string(getpid()));
        fs::remove_all(home);
        fs::create_directories(home);
        // Copied into a string, because the pointer from getenv may no longer be valid after
        // setenv.
        if (const char* h = std::getenv("HOME"))
            oldHome = h;
        setenv("HOME", home.c_str(), 1);
    }
    void TearDown() override
    {
        if (oldHome.empty())
            unsetenv("HOME");
        else
            setenv("HOME", oldHome.c_str(), 1);
        fs::remove_all(home);
    }
    fs::path home;
    std::string oldHome;
};

TEST_F(FontUtilsXmlSetting, LeadingNumberOrDefault)
{
    const std::string path = GetSettingsXmlPath();
    // Stops the test before it writes anything if the settings path is not inside the temporary
    // home.
    ASSERT_EQ(path.rfind(home.string(), 0), 0u);
    // The row with nothing stored must come first, since the later rows write the same key. The
    // default 77 is given for a missing or empty value, but "abc" gives 0. 4294967297 is 2^32 + 1
    // and comes back as its low 32 bits, 1.
    struct Case
    {
        const char* stored; // null: not stored
        int expected;
    } cases[] = {{nullptr, 77}, {"", 77},  {"12abc", 12},    {"abc", 0},
                 {"  -7", -7},  {"+5", 5}, {"4294967297", 1}};
    for (const Case& c : cases) {
        if (c.stored) {
            ASSERT_TRUE(WriteXmlSetting(path.c_str(), "View", "Zoom", c.stored));
        }
        EXPECT_EQ(ReadXmlSettingInt("View", "Zoom", 77), c.expected) << (c.stored ? c.stored : "(none)");
    }
}

} // namespace

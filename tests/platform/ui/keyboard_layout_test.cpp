/*
 * Checks translation in both directions: from a key code and modifier state to a character, and
 * from a character back to a key code. The selected layout is shared state behind static calls, so
 * the fixture selects "us" around each test while the tests switch to "de" in between. Linux evdev
 * codes are checked apart from the layouts, and injected key events show that the characters they
 * carry follow the selected layout.
 */
#include "platform/ui/event_keys.h"
#include "platform/ui/headless/inject.h"

#include <gtest/gtest.h>

namespace {

using platform::KeyboardLayout;

class UiKeyboardLayout : public testing::Test
{
protected:
    // A fatal failure here makes googletest skip the test body, so nothing is compared against the
    // wrong layout.
    void SetUp() override { ASSERT_TRUE(KeyboardLayout::Select("us")); }
    void TearDown() override { KeyboardLayout::Select("us"); }
};

TEST_F(UiKeyboardLayout, TranslatesThroughTheSelectedLayout)
{
    constexpr uint32_t S = KeyboardLayout::kStateShift, O = KeyboardLayout::kStateOption,
                       C = KeyboardLayout::kStateCapsLock;
    struct Case
    {
        const char* layout;
        uint16_t key;
        uint32_t state;
        // Zero means that the key types no character, as for Left and Shift.
        char16_t expect;
    } cases[] = {
        {"us", platform::kKeyA, 0, u'a'},       {"us", platform::kKeyA, S, u'A'},
        {"us", platform::kKeyA, C, u'A'},       {"us", platform::kKey2, S, u'@'},
        {"us", 16 /* Y */, 0, u'y'},        {"us", 41 /* ; */, 0, u';'},
        {"de", platform::kKey2, S, u'"'},       {"de", 16 /* Y key */, 0, u'z'},
        {"de", 41, 0, u'\u00f6'},           {"de", platform::kKeyE, O, u'\u20ac'},
        {"de", 12 /* Q */, O, u'@'},        {"us", platform::kKeyKeypad1, 0, u'1'},
        {"us", platform::kKeyReturn, 0, u'\r'}, {"us", platform::kKeyLeft, 0, 0},
        {"us", platform::kKeyShift, 0, 0},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(KeyboardLayout::Select(c.layout));
        EXPECT_EQ(KeyboardLayout::Translate(c.key, c.state), c.expect)
            << c.layout << " key " << c.key << " state " << c.state;
    }
}

TEST_F(UiKeyboardLayout, FindsKeyCodesLevelByLevelAndTellsObserversOfChanges)
{
    int changes = 0;
    auto token = KeyboardLayout::AddObserver([&] { ++changes; });
    EXPECT_EQ(KeyboardLayout::FindKeyCode(u'z'), 6);
    // No US key types "@" unshifted, so the search goes on to the Shift level and returns the key
    // without saying that Shift is needed.
    EXPECT_EQ(KeyboardLayout::FindKeyCode(u'@'), platform::kKey2) << "found on the Shift level";
    EXPECT_EQ(KeyboardLayout::FindKeyCode(u'\u00f6'), 0) << "not on a US keyboard";
    // The keypad types these unshifted; the main keys still come first.
    EXPECT_EQ(KeyboardLayout::FindKeyCode(u'+'), 24) << "Shift-= rather than the keypad plus";
    EXPECT_EQ(KeyboardLayout::FindKeyCode(u'*'), 28) << "Shift-8 rather than the keypad star";
    ASSERT_TRUE(KeyboardLayout::Select("de"));
    EXPECT_EQ(changes, 1);
    // The same character moves with the layout: "z" is key 6 under "us" and key 16 under "de".
    EXPECT_EQ(KeyboardLayout::FindKeyCode(u'z'), 16);
    EXPECT_EQ(KeyboardLayout::FindKeyCode(u'\u00f6'), 41);
    EXPECT_EQ(KeyboardLayout::FindKeyCode(u'1'), 18) << "the main row before the keypad";
    EXPECT_FALSE(KeyboardLayout::Select("no-such-layout-xx"));
    EXPECT_EQ(KeyboardLayout::Current(), "de") << "a failed switch keeps the layout";
    // The callback holds a reference to a local counter, so it must be gone before TearDown
    // selects a layout again.
    KeyboardLayout::RemoveObserver(token);
}

TEST_F(UiKeyboardLayout, KeyCodeTableRoundTripsAndMapsLinuxModifiers)
{
    // A negative evdev code marks a key code with no Linux counterpart. For the rest, two key
    // codes sharing one evdev code would fail here, since the way back can name just one.
    for (uint16_t kc = 0; kc < 128; ++kc) {
        int evdev = platform::EvdevFromKeyCode(kc);
        if (evdev >= 0) {
            EXPECT_EQ(platform::KeyCodeFromEvdev(evdev), kc) << "key code " << kc;
        }
    }
    EXPECT_EQ(platform::KeyCodeFromEvdev(29), platform::kKeyCommand) << "left Ctrl is Command";
    EXPECT_EQ(platform::KeyCodeFromEvdev(125), platform::kKeyControl) << "Super is Control";
    EXPECT_EQ(platform::KeyCodeFromEvdev(56), platform::kKeyOption) << "Alt is Option";
    EXPECT_EQ(platform::KeyCodeFromEvdev(110), 114) << "Insert is Help";
    EXPECT_EQ(platform::KeyCodeFromEvdev(240), 0xFFFF);
}

TEST_F(UiKeyboardLayout, InjectedKeysCarryCharactersWithAndWithoutModifiers)
{
    platform::Event e = platform::headless::KeyEvent(platform::EventType::KeyDown, platform::kKey2, platform::kFlagShift);
    EXPECT_EQ(e.characters, u"@");
    // Shift still counts here, giving "@" and not "2", whereas Option is dropped below, giving "e"
    // and not the euro sign.
    EXPECT_EQ(e.charactersIgnoringModifiers, u"@");
    ASSERT_TRUE(KeyboardLayout::Select("de"));
    e = platform::headless::KeyEvent(platform::EventType::KeyDown, platform::kKeyE, platform::kFlagOption);
    EXPECT_EQ(e.characters, u"\u20ac");
    EXPECT_EQ(e.charactersIgnoringModifiers, u"e");
}

} // namespace

/*
 * Follows a key press from the platform event to a packed key code, then to a character, and
 * finally to the handler that receives it. The first tests call the translation directly under
 * different keyboard layouts. The routing tests open a window, hang a logging handler on its
 * content view and send synthetic keys, so the order of the log shows which calls were made and
 * which were held back. Two pieces of state are shared: the selected layout and the last key
 * record, which the routing fixture resets before each test.
 */
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/keys.h"
#include "toolkit/window/base/view_base.h"

#include <gtest/gtest.h>

namespace {

namespace hl = platform::headless;

// Keeps the 32-bit code alone; the caps lock state is checked separately through LKey::Unpack.
uint32_t Translate(uint16_t keyCode, uint32_t flags)
{
    return uint32_t(TranslateKeyEvent(hl::KeyEvent(platform::EventType::KeyDown, keyCode, flags)));
}

using ToolkitKeys = ToolkitUi;

TEST_F(ToolkitKeys, EventsPackCharacterOrKeyCodeWithModifiers)
{
    // The low 16 bits hold the upper-cased character, or the top byte holds the key code when
    // there is no character. Bit 16 is command, 17 shift, 19 option and 20 control, so
    // command+shift+S is 0x10000 + 0x20000 + 0x53 = 0x30053. The character is the unmodified one:
    // shift+2 stays 0x32 on both layouts.
    struct Case
    {
        const char* layout;
        uint16_t keyCode;
        uint32_t flags;
        uint32_t code;
    } cases[] = {
        {"us", platform::kKeyA, 0, 0x41},
        {"us", platform::kKeyA, platform::kFlagShift, 0x20041},
        {"us", 1 /* S */, platform::kFlagCommand, 0x10053},
        {"us", 1, platform::kFlagCommand | platform::kFlagShift, 0x30053},
        {"us", platform::kKeyLeft, platform::kFlagCommand, 123u << 24 | 1 << 16},
        {"us", platform::kKeyEscape, 0, 53u << 24},
        {"us", platform::kKeyF5, 0, 96u << 24},
        {"us", platform::kKey2, platform::kFlagShift, 0x20032},
        {"us", platform::kKeyE, platform::kFlagOption, 0x80045},
        {"us", platform::kKeyA, platform::kFlagControl, 0x100041},
        {"us", platform::kKeyKeypad1, 0, 0x31},
        {"us", platform::kKeyShift, platform::kFlagShift, 0x20000},
        {"de", platform::kKey2, platform::kFlagShift, 0x20032},
        {"de", platform::kKeyE, platform::kFlagOption, 0x80045},
        {"de", 16 /* Y position */, 0, 0x5A},
        {"de", 41, 0, 0xD6}, // o-umlaut, upper-cased
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(platform::KeyboardLayout::Select(c.layout));
        EXPECT_EQ(Translate(c.keyCode, c.flags), c.code) << c.layout << " key " << c.keyCode;
    }
    LKey caps = LKey::Unpack(
        TranslateKeyEvent(hl::KeyEvent(platform::EventType::KeyDown, platform::kKeyA, platform::kFlagCapsLock)));
    EXPECT_TRUE(caps.capsLock);
    EXPECT_FALSE(caps.shifted) << "key events never set it";
}

TEST_F(ToolkitKeys, CharactersFollowShiftCapsLockAndTheLayout)
{
    // The code stores letters upper-cased, so 0x41 alone reads as 'a'; it takes the caps flag or
    // the shift bit to get 'A'.
    EXPECT_EQ(LKey::GetCharacter(LKey::Raw(0x41)), u'a');
    EXPECT_EQ(LKey::GetCharacter(LKey::Raw(0x41, true)), u'A');
    EXPECT_EQ(LKey::GetCharacter(LKey::Raw(0x20041)), u'A');
    EXPECT_EQ(LKey::GetCharacter(LKey::Raw(0x20032)), u'@');
    EXPECT_EQ(LKey::GetCharacter(LKey::Raw(uint32_t(platform::kKeyReturn) << 24)), u'\r');
    ASSERT_TRUE(platform::KeyboardLayout::Select("de"));
    // The code is the one that gave '@' on the US layout: the shifted form is looked up when the
    // character is asked for, not stored in the code.
    EXPECT_EQ(LKey::GetCharacter(LKey::Raw(0x20032)), u'"');
    EXPECT_EQ(LKey::GetCharacter(LKey::Raw(0xD6)), u'\u00f6');
    // Not on this layout: the character itself, lower-cased.
    EXPECT_EQ(LKey::GetCharacter(LKey::Raw(0x0416)), u'\u0436');
}

TEST_F(ToolkitKeys, LayoutChangeBetweenTwoPressesTranslatesTheSecondThroughTheNewLayout)
{
    // The same key position is Y, then Z, then Y again, so a translation kept from the earlier
    // layout would show up here.
    EXPECT_EQ(Translate(16, 0), 0x59u);
    platform::KeyboardLayout::Select("de");
    EXPECT_EQ(Translate(16, 0), 0x5Au);
    platform::KeyboardLayout::Select("us");
    EXPECT_EQ(Translate(16, 0), 0x59u);
}

TEST_F(ToolkitKeys, ConstructedKeysKnowWhetherTheyNeedShift)
{
    // shifted tells whether typing the character takes shift. 'A' needs it unless caps lock is on;
    // '@' needs it on the US layout but not on the German one. A character the layout lacks goes
    // by its case: 200 is an upper-case letter, 215 a sign without case. With the command bit set,
    // as in 0x10041, it stays false.
    struct Case
    {
        const char* layout;
        uint32_t code;
        bool caps;
        bool shifted;
    } cases[] = {
        {"us", 'A', false, true},  {"us", 'A', true, false},  {"us", '@', false, true},
        {"us", '2', false, false}, {"us", 'a', false, false}, {"us", 0xC4, false, true},
        {"de", '"', false, true},  {"de", '@', false, false}, {"de", 0xE4, false, false},
        {"us", '!', false, true},  {"us", '1', false, false}, {"us", 200, false, true},
        {"us", 215, false, false}, {"us", 'z', false, false}, {"us", 0x10041, false, false},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(platform::KeyboardLayout::Select(c.layout));
        LKey k(c.code, c.caps);
        EXPECT_EQ(k.shifted, c.shifted) << c.layout << " " << c.code;
        // The need for shift is kept in its own field and is not added to the code.
        EXPECT_EQ(k.code, c.code);
    }
}

struct KeyLog : LKeyHandler
{
    std::vector<std::string> log;
    // False makes OnKeyDown decline the press, which is what lets it go on to OnChar.
    bool takeDown = false;
    static std::string Hex(uint32_t v)
    {
        char b[16];
        std::snprintf(b, sizeof b, "%x", v);
        return b;
    }
    bool OnChar(signed char c) override
    {
        log.push_back(std::string("char ") + char(c));
        return true;
    }
    bool OnKeyDown(LKey k) override
    {
        log.push_back("down " + Hex(k.code));
        return takeDown;
    }
    bool OnKeyRepeat(LKey k) override
    {
        log.push_back("repeat " + Hex(k.code));
        return true;
    }
    bool OnKeyUp(LKey k) override
    {
        log.push_back("up " + Hex(k.code));
        return true;
    }
};

class ToolkitKeyRouting : public ToolkitUi
{
protected:
    void SetUp() override
    {
        ToolkitUi::SetUp();
        w.Open();
        content = static_cast<LCocoaViewBase*>(w.view.get());
        content->SetKeyHandler(&keys);
        // The record is global, so a key from an earlier test would otherwise leak into this one.
        LastKeyRecord() = LKey();
    }
    void TearDown() override
    {
        // Must come before DestroyWindow, since content points at the window's own view.
        content->SetKeyHandler(nullptr);
        w.DestroyWindow();
        ToolkitUi::TearDown();
    }
    RecordingWindow w;
    KeyLog keys;
    LCocoaViewBase* content = nullptr;
};

TEST_F(ToolkitKeyRouting, PressesFallBackToCharactersButCommandKeysDoNot)
{
    // The declined press goes on to OnChar, while the repeat is taken at once. The release is
    // logged as 41 although shift is held, and the command press is declined too but yields no
    // character.
    hl::KeyDown(platform::kKeyA);
    hl::KeyDown(platform::kKeyA, 0, true);
    hl::KeyUp(platform::kKeyA, platform::kFlagShift);
    hl::KeyDown(8 /* C */, platform::kFlagCommand);
    EXPECT_EQ(keys.log, (std::vector<std::string>{"down 41", "char a", "repeat 41", "up 41", "down 10043"}));
    EXPECT_EQ(LastKeyRecord().code, 0x10043u);
    // The same through the first responder chain.
    keys.log.clear();
    ASSERT_TRUE(w.nsWindow->MakeFirstResponder(content));
    hl::KeyDown(platform::kKeyA, platform::kFlagShift);
    EXPECT_EQ(keys.log, (std::vector<std::string>{"down 20041", "char A"}));
}

TEST_F(ToolkitKeyRouting, ModifierChangesReportOneModifierInOrder)
{
    // Modifier changes follow the responder chain.
    ASSERT_TRUE(w.nsWindow->MakeFirstResponder(content));
    hl::FlagsChanged(platform::kFlagShift, platform::kKeyShift);
    hl::FlagsChanged(0, platform::kKeyShift);
    // Both flags are set but the event names the command key, so the handler hears 10000 alone,
    // while the record keeps both bits: 0x30000 gives Modifiers() 3.
    hl::FlagsChanged(platform::kFlagCommand | platform::kFlagShift, platform::kKeyCommand);
    EXPECT_EQ(keys.log, (std::vector<std::string>{"down 20000", "up 20000", "down 10000"}));
    EXPECT_EQ(LastKeyRecord().Modifiers(), 3) << "the record holds both";
}

TEST_F(ToolkitKeyRouting, ModifierQueryRefreshesTheLastKeyRecord)
{
    ASSERT_TRUE(w.nsWindow->MakeFirstResponder(content));
    hl::FlagsChanged(platform::kFlagOption | platform::kFlagCapsLock, platform::kKeyOption);
    EXPECT_TRUE(IsModifierKeyDown(kLKeyOption));
    EXPECT_FALSE(IsModifierKeyDown(kLKeyCommand));
    EXPECT_TRUE(LastKeyRecord().capsLock);
    // Option is 0x80000 and caps lock is held in a field of its own, so the record's code is
    // exactly this value.
    EXPECT_TRUE(IsModifierKeyDown(0x80000)) << "the whole record equals the argument";
    EXPECT_FALSE(IsModifierKeyDown(0x1234));
}

TEST_F(ToolkitKeyRouting, PaintControlViewsRefuseCharactersAbove255)
{
    struct Control : LPaintControlInput
    {
        std::vector<int> chars;
        bool OnChar(signed char c) override
        {
            chars.push_back(c);
            return true;
        }
    };
    struct PaintView : LCocoaViewBase
    {
        using LCocoaViewBase::LCocoaViewBase;
        Control* control = nullptr;
        bool IsPaintControlView() const override { return true; }
        LPaintControlInput* PaintControl() const override { return control; }
        bool AcceptsFirstResponder() const override { return true; }
    };
    Control control;
    auto view = platform::MakeRef<PaintView>(platform::Rect{0, 0, 50, 50}, &w);
    w.view->AddSubview(view.get());
    ASSERT_TRUE(w.nsWindow->MakeFirstResponder(view.get()));
    EXPECT_FALSE(view->HandleKeyDown(hl::KeyEvent(platform::EventType::KeyDown, platform::kKeyA, 0)))
        << "no control yet";
    view->control = &control;
    platform::KeyboardLayout::Select("de");
    // Key 41 gives U+00F6 here. It still fits in one byte, and as a signed char it arrives as 0xF6
    // - 256 = -10.
    EXPECT_TRUE(view->HandleKeyDown(hl::KeyEvent(platform::EventType::KeyDown, 41, 0)));
    EXPECT_EQ(control.chars, (std::vector<int>{int(static_cast<signed char>(0xF6))}));
    platform::KeyboardLayout::Select("ru");
    EXPECT_FALSE(view->HandleKeyDown(hl::KeyEvent(platform::EventType::KeyDown, platform::kKeyA, 0)))
        << "a Cyrillic character is above 255";
    // control is a local variable, so the view leaves the window and drops the pointer before the
    // test ends.
    view->RemoveFromSuperview();
    view->control = nullptr;
}

TEST_F(ToolkitKeyRouting, ApplicationKeyMonitorFeedsTheMainHandlerFirst)
{
    // With no handler on the view, what is logged below can come through the monitor alone.
    content->SetKeyHandler(nullptr);
    KeyLog mainKeys;
    uint64_t token = InstallApplicationKeyMonitor(&mainKeys);
    hl::KeyDown(platform::kKeyA);
    hl::KeyDown(1, platform::kFlagCommand);
    hl::KeyUp(1, platform::kFlagCommand);
    // A press is logged with its modifier, 10053, but the release without it, 53.
    EXPECT_EQ(mainKeys.log, (std::vector<std::string>{"down 41", "char a", "down 10053", "up 53"}));
    EXPECT_EQ(LastKeyRecord().code, 0x10000u) << "the release keeps only the modifier byte";
    // The monitor holds a pointer to mainKeys, which goes away at the end of the test.
    platform::Application::Shared().RemoveMonitor(token);
}

TEST_F(ToolkitKeyRouting, KeyCharacterLowerAndShiftedForms)
{
    char out[8];
    // The command bit is ignored and the stored capital S comes out in lower case.
    GetKeyCharacterLower(LKey::Raw(0x10053), out, sizeof out);
    EXPECT_STREQ(out, "s");
    platform::KeyboardLayout::Select("de");
    GetKeyCharacterLower(LKey::Raw(0xD6), out, sizeof out);
    EXPECT_STREQ(out, "\xc3\xb6");
    platform::KeyboardLayout::Select("us");
    // Half a surrogate pair is no character of its own.
    GetKeyCharacterLower(LKey::Raw(0xDC00), out, sizeof out);
    // The three bytes are the UTF-8 form of U+FFFD, the replacement character.
    EXPECT_STREQ(out, "\xEF\xBF\xBD");
    // A character that does not fit whole is left out.
    GetKeyCharacterLower(LKey::Raw(0x20AC), out, 3);
    // The euro sign takes three UTF-8 bytes plus the terminator, one more than the 3 allowed.
    EXPECT_STREQ(out, "");
    // '2' has another character on the same key under shift; a letter's capital does not count as
    // one, and an arrow key has no character.
    EXPECT_TRUE(KeyHasShiftedForm(LKey::Raw('2')));
    EXPECT_FALSE(KeyHasShiftedForm(LKey::Raw('S')));
    EXPECT_FALSE(KeyHasShiftedForm(LKey::Raw(uint32_t(platform::kKeyLeft) << 24)));
}

} // namespace

/*
 * Converts platform key events into packed keys and keys back into characters, using the current
 * keyboard layout. A shared layout cache is filled on first use and refilled by the layout
 * observer, and the translation functions ask it whether a layout exists before calling the
 * platform. The last key record is separate shared state, whose modifier bits are refreshed by
 * modifier queries.
 */
#include "toolkit/window/base/keys.h"

#include "platform/ui/application.h"
#include "platform/ui/event_keys.h"

namespace {

struct LayoutCache
{
    bool cached = false;
    // Remembers a failed lookup so that it isn't repeated on each call; a layout change clears it.
    bool unavailable = false;
    bool observerRegistered = false;
    bool commandChangesKey0 = false;
};

LayoutCache gLayout;

void FillLayoutCache()
{
    if (!platform::KeyboardLayout::Available()) {
        gLayout.unavailable = true;
        return;
    }
    gLayout.cached = true;
    // Compares what key code 0 types with and without Command. A difference means the layout
    // switches under Command, and TranslateKeyEvent then translates in that state.
    gLayout.commandChangesKey0 = platform::KeyboardLayout::Translate(0, 0) !=
                                 platform::KeyboardLayout::Translate(0, platform::KeyboardLayout::kStateCommand);
}

bool IsKeyWithoutCharacter(uint16_t kc)
{
    switch (kc) {
    case 36:
    case 48:
    case 51:
    case 53:
    case 64:
    case 71:
    case 72:
    case 73:
    case 74:
    case 76:
    case 79:
    case 80:
    case 90:
    case 96:
    case 97:
    case 98:
    case 99:
    case 100:
    case 101:
    case 103:
    case 105:
    case 106:
    case 107:
    case 109:
    case 110:
    case 111:
    case 113:
    case 114:
    case 115:
    case 116:
    case 117:
    case 118:
    case 119:
    case 120:
    case 121:
    case 122:
    case 123:
    case 124:
    case 125:
    case 126:
        return true;
    default:
        return false;
    }
}

// Shifted left by 16, the result lines up with the kLKey constants: Command and Shift give 3,
// hence 0x30000.
uint32_t ModifierByte(uint32_t flags)
{
    uint32_t m = 0;
    if (flags & platform::kFlagCommand)
        m |= 1;
    if (flags & platform::kFlagShift)
        m |= 2;
    if (flags & platform::kFlagOption)
        m |= 8;
    if (flags & platform::kFlagControl)
        m |= 0x10;
    return m;
}

} // namespace

bool GetKeyboardLayoutData()
{
    if (gLayout.cached)
        return true;
    if (gLayout.unavailable)
        return false;
    // Registered before the fill, and once only, so that a layout appearing later still resets the
    // unavailable mark.
    if (!gLayout.observerRegistered) {
        gLayout.observerRegistered = true;
        platform::KeyboardLayout::AddObserver(OnKeyboardInputSourceChanged);
    }
    FillLayoutCache();
    return gLayout.cached;
}

void OnKeyboardInputSourceChanged()
{
    gLayout.cached = false;
    gLayout.unavailable = false;
    FillLayoutCache();
}

uint16_t TranslateKeyCode(uint16_t keyCode, uint32_t state)
{
    if (!GetKeyboardLayoutData())
        return 0;
    return platform::KeyboardLayout::Translate(keyCode, state);
}

uint16_t FindKeyCodeForCharacter(uint16_t character)
{
    if (!GetKeyboardLayoutData())
        return 0;
    return platform::KeyboardLayout::FindKeyCode(character);
}

uint64_t TranslateKeyEvent(const platform::Event& event)
{
    LKey key;
    key.capsLock = (event.modifierFlags & platform::kFlagCapsLock) != 0;
    uint32_t mods = ModifierByte(event.modifierFlags) << 16;
    uint16_t kc = event.keyCode;
    if (IsKeyWithoutCharacter(kc)) {
        // Key code 36 with Shift becomes 0x24020000: key code on top, modifiers below it, no
        // character.
        key.code = uint32_t(kc) << 24 | mods;
    } else if (kc >= 55 && kc <= 63) {
        // Codes 55 to 63 report the modifiers alone, with neither key code nor character.
        key.code = mods;
    } else if (GetKeyboardLayoutData()) {
        char16_t ch = TranslateKeyCode(kc, gLayout.commandChangesKey0 ? 0x100 : 0);
        // Letters are stored in upper case whether or not Shift is held; Shift shows only in the
        // modifier byte, so shortcuts compare equal in either case.
        key.code = mods | platform::UnicharToUpper(ch);
    } else if (event.charactersIgnoringModifiers.empty()) {
        key.code = uint32_t(kc) << 24 | mods;
    } else {
        key.code = mods | event.charactersIgnoringModifiers[0];
    }
    return key.Pack();
}

uint16_t LKey::GetCharacter(const LKey& key)
{
    uint32_t state = key.capsLock ? 0x400 : 0;
    if (key.shifted || (key.Modifiers() & 2))
        state |= 0x200;
    // Anything above 24 bits carries a key code, which translates directly without a search for
    // the character.
    if (key.code > 0xFFFFFF)
        return TranslateKeyCode(key.KeyCode(), state);
    if (GetKeyboardLayoutData()) {
        // Goes back from the character to its key, then forward again with Shift and Caps Lock
        // applied, so an upper-case 66 without either yields what that key types plain.
        uint16_t kc = FindKeyCodeForCharacter(key.Character());
        if (kc != 0)
            return TranslateKeyCode(kc, state);
    }
    // Key code 0 (the A key) cannot be told from "not found".
    if (key.code == 65 && GetKeyboardLayoutData())
        return TranslateKeyCode(0, state);
    if (key.capsLock || key.shifted)
        return key.code & 0xFFFF;
    // Without modifier bits the character is lowered, 66 becoming 98; with them it is returned as
    // stored.
    uint32_t code = key.code <= 0xFFFF ? platform::UnicharToLower(char16_t(key.code)) : key.code;
    return code & 0xFFFF;
}

LKey::LKey(uint32_t code, bool capsLock) : code(code), capsLock(capsLock)
{
    bool latinCapital = (code >= 65 && code <= 90) || (code >= 192 && code <= 222 && code != 215);
    if (!capsLock && latinCapital) {
        shifted = true;
    } else if (code <= 0xFFFF) {
        uint16_t kc = FindKeyCodeForCharacter(uint16_t(code));
        char16_t plain = TranslateKeyCode(kc, 0), withShift = TranslateKeyCode(kc, 0x200);
        // Shift counts only if the key's two characters differ by more than case. On a layout with
        // 1 and ! on one key, ! is shifted, while A typed with Caps Lock is not.
        shifted = code == withShift && platform::UnicharToUpper(plain) != platform::UnicharToUpper(withShift);
    }
}

LKey& LastKeyRecord()
{
    static LKey record;
    return record;
}

bool IsModifierKeyDown(uint32_t keyCode)
{
    uint32_t flags = platform::Application::Shared().CurrentModifierFlags();
    LKey& rec = LastKeyRecord();
    // This query also writes: the shared record gets the present modifiers before the comparison,
    // so a match needs the last key and its modifiers together.
    rec.code = (rec.code & ~uint32_t(kLKeyModifierMask)) | ModifierByte(flags) << 16;
    if (flags & platform::kFlagCapsLock)
        rec.capsLock = true;
    if (rec.code == keyCode)
        return true;
    switch (keyCode) {
    case kLKeyCommand:
        return flags & platform::kFlagCommand;
    case kLKeyShift:
        return flags & platform::kFlagShift;
    case kLKeyOption:
        return flags & platform::kFlagOption;
    case kLKeyControl:
        return flags & platform::kFlagControl;
    default:
        return false;
    }
}

const LKeyToCommandMap* FindShortcutForCommand(const LKeyToCommandMap* table, size_t count, int32_t command)
{
    for (size_t i = 0; table && i < count; ++i)
        if (table[i].command == command)
            return &table[i];
    return nullptr;
}

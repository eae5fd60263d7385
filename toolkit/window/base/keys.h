#pragma once

// Keys as the toolkit sees them: LKey packs a character or a virtual key code
// with the modifier byte; translation goes through the current keyboard
// layout so a key's character follows the layout the user selected.

#include <cstddef>
#include <cstdint>

namespace platform {
struct Event;
class View;
} // namespace platform

class LWindow;

enum : uint32_t
{
    kLKeyCommand = 0x10000,
    kLKeyShift = 0x20000,
    kLKeyOption = 0x80000,
    kLKeyControl = 0x100000,
    kLKeyModifierMask = 0xFF0000,
};

struct LKey
{
    uint32_t code = 0; // bits 0-15 character, 16-23 modifiers, 24-31 key code
    bool capsLock = false;
    bool shifted = false; // the character is typed with Shift

    LKey() = default;
    // From a character code: decides `shifted` from the current layout.
    LKey(uint32_t code, bool capsLock);
    static LKey Raw(uint32_t code, bool capsLock = false, bool shifted = false)
    {
        LKey k;
        k.code = code, k.capsLock = capsLock, k.shifted = shifted;
        return k;
    }

    uint16_t Character() const { return code & 0xFFFF; }
    uint8_t Modifiers() const { return (code >> 16) & 0xFF; }
    uint8_t KeyCode() const { return code >> 24; }
    // The character the key types under the current layout.
    static uint16_t GetCharacter(const LKey& key);

    // Packed: code in the low 32 bits, capsLock in bits 32-39, shifted in 40-47.
    uint64_t Pack() const { return code | (uint64_t(capsLock) << 32) | (uint64_t(shifted) << 40); }
    static LKey Unpack(uint64_t v) { return Raw(uint32_t(v), (v >> 32) & 0xFF, (v >> 40) & 0xFF); }
};

// One entry of a shortcut table. Tables go around as a pointer to the first
// entry and a count; menus and tool tips look entries up by command (first
// match wins), key translation by the key's 32-bit code.
struct LKeyToCommandMap
{
    LKey key;
    int32_t command = 0;
};
// Null when the table has no entry for the command.
const LKeyToCommandMap* FindShortcutForCommand(const LKeyToCommandMap* table, size_t count, int32_t command);

// Platform key event -> packed LKey.
uint64_t TranslateKeyEvent(const platform::Event& event);
// Classic modifier state: 0x100 Command, 0x200 Shift, 0x400 Caps Lock,
// 0x800 Option, 0x1000 Control. 0 without a layout or when nothing is typed.
uint16_t TranslateKeyCode(uint16_t keyCode, uint32_t state);
// 0 when not found (indistinguishable from key code 0).
uint16_t FindKeyCodeForCharacter(uint16_t character);
// The layout cache: whether a layout is there, filled on first use and
// refilled on every layout change.
bool GetKeyboardLayoutData();
void OnKeyboardInputSourceChanged();
bool IsModifierKeyDown(uint32_t keyCode);

// The application-wide last key.
LKey& LastKeyRecord();

class LKeyHandler
{
public:
    LKeyHandler() = default;
    virtual ~LKeyHandler() = default;
    virtual bool OnChar(signed char) { return false; }
    virtual bool OnKeyDown(LKey) { return false; }
    virtual bool OnKeyRepeat(LKey) { return false; }
    virtual bool OnKeyUp(LKey) { return false; }

    LWindow* window = nullptr;
    platform::View* view = nullptr; // the native view it belongs to
};

#pragma once

// Input events, their flag and key-code numbers, and the keyboard layout.
// Key codes are the classic virtual key codes the toolkit computes with; the
// backends translate hardware codes to them through one table.

#include "platform/ui/screen.h"

#include <cstdint>
#include <functional>
#include <string>

namespace platform {

class Window;

enum class EventType : int
{
    LeftMouseDown = 1,
    LeftMouseUp = 2,
    RightMouseDown = 3,
    RightMouseUp = 4,
    MouseMoved = 5,
    LeftMouseDragged = 6,
    RightMouseDragged = 7,
    MouseEntered = 8,
    MouseExited = 9,
    KeyDown = 10,
    KeyUp = 11,
    FlagsChanged = 12,
    CursorUpdate = 17,
    ScrollWheel = 22,
    OtherMouseDown = 25,
    OtherMouseUp = 26,
    OtherMouseDragged = 27,
};

constexpr uint64_t EventMask(EventType t)
{
    return uint64_t{1} << static_cast<int>(t);
}

// Modifier flags as events carry them.
enum : uint32_t
{
    kFlagCapsLock = 0x10000,
    kFlagShift = 0x20000,
    kFlagControl = 0x40000,
    kFlagOption = 0x80000,
    kFlagCommand = 0x100000,
};

// Virtual key codes with a meaning of their own.
enum : uint16_t
{
    kKeyA = 0,
    kKeyE = 14,
    kKey2 = 19,
    kKeyReturn = 36,
    kKeyTab = 48,
    kKeySpace = 49,
    kKeyDelete = 51,
    kKeyEscape = 53,
    kKeyCommand = 55,
    kKeyShift = 56,
    kKeyCapsLock = 57,
    kKeyOption = 58,
    kKeyControl = 59,
    kKeyFunction = 63,
    kKeyKeypad1 = 83,
    kKeyF5 = 96,
    kKeyF1 = 122,
    kKeyLeft = 123,
    kKeyRight = 124,
    kKeyDown = 125,
    kKeyUp = 126,
};

class TrackingArea;

struct Event
{
    EventType type = EventType::MouseMoved;
    Window* window = nullptr; // null: location is in screen points
    Point location;           // window base space (y up from the frame's bottom-left)
    int clickCount = 0;
    uint32_t modifierFlags = 0;
    uint16_t keyCode = 0;
    std::u16string characters;                  // with modifiers applied
    std::u16string charactersIgnoringModifiers; // Shift kept, others ignored
    bool isRepeat = false;
    double scrollingDeltaX = 0, scrollingDeltaY = 0; // away from the user is positive
    bool hasPreciseScrollingDeltas = false;
    TrackingArea* trackingArea = nullptr;
    double timestamp = 0; // seconds

    int WindowNumber() const;
    bool IsMouse() const;
};

// Hardware (evdev) key codes <-> virtual key codes; 0xFFFF / -1 when none.
uint16_t KeyCodeFromEvdev(int evdev);
int EvdevFromKeyCode(uint16_t keyCode);

char16_t UnicharToUpper(char16_t c);
char16_t UnicharToLower(char16_t c);

// The text editors' command keys: z (with Shift: redo), v, c, x, a, when a
// modifier of commandMask is held. kOther: a command key the editor leaves to
// its view.
enum class EditKey
{
    kNotCommand,
    kDone,
    kOther,
};
template <class Editor> EditKey RunEditKey(Editor& editor, const Event& e, uint32_t commandMask)
{
    if ((e.modifierFlags & commandMask) == 0)
        return EditKey::kNotCommand;
    const bool shift = (e.modifierFlags & kFlagShift) != 0;
    switch (e.charactersIgnoringModifiers.empty() ? 0 : UnicharToLower(e.charactersIgnoringModifiers[0])) {
    case u'z':
        shift ? editor.Redo() : editor.Undo();
        return EditKey::kDone;
    case u'v':
        editor.Paste();
        return EditKey::kDone;
    case u'c':
        editor.Copy();
        return EditKey::kDone;
    case u'x':
        editor.Cut();
        return EditKey::kDone;
    case u'a':
        editor.SelectAll();
        return EditKey::kDone;
    default:
        return EditKey::kOther;
    }
}

// The current keyboard layout (xkbcommon keymap of "us", "de", ...).
class KeyboardLayout
{
public:
    // Modifier state in the classic event-modifier bits.
    enum : uint32_t
    {
        kStateCommand = 0x100,
        kStateShift = 0x200,
        kStateCapsLock = 0x400,
        kStateOption = 0x800,
        kStateControl = 0x1000,
    };

    // False when no layout could be compiled (no xkb data).
    static bool Available();
    // The character a key types under the state, 0 for none (dead keys too).
    static char16_t Translate(uint16_t keyCode, uint32_t state);
    // The key code typing the character, level by level, key codes ascending,
    // the main keys before the keypad; 0 when not found.
    static uint16_t FindKeyCode(char16_t ch);
    // Whether key 0 types another character under Command. xkb layouts do not
    // change under Control, so this is false on Linux.
    static bool CommandChangesKey0();

    // Backend entry: selects a layout by xkb name; tells the observers.
    static bool Select(const std::string& layout);
    // Backend entry: the display's keymap by its rule names (the layouts and
    // variants are comma lists, one entry per group) and the active group;
    // tells the observers when anything changed.
    static bool SelectNames(const std::string& rules, const std::string& model, const std::string& layouts,
                            const std::string& variants, const std::string& options, int group);
    // The active group of the keymap (a second layout of "us,fr" is group 1).
    static bool SelectGroup(int group);
    static int Group();
    // The layout names ("us", or "us,fr" for a keymap of two groups).
    static std::string Current();
    // Observers of layout changes.
    using Observer = std::function<void()>;
    static uint64_t AddObserver(Observer observer);
    static void RemoveObserver(uint64_t token);
};

} // namespace platform

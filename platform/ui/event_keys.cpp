/*
 * Maps hardware key codes to virtual key codes and back, and virtual key codes to characters
 * through an xkbcommon keymap. One process-wide state holds the chosen rule names, the active
 * group, the compiled keymaps and the observers. Selecting names compiles or reuses a keymap
 * through CurrentLayout and then runs the observers; Translate asks CurrentLayout for that keymap
 * on each call, and FindKeyCode searches by calling Translate. No selection has to come first,
 * since the default names give a "us" keymap on first use. The state has no lock of its own.
 */
#include "platform/ui/event_keys.h"

#include "platform/ui/window.h"

#include <glib.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <map>
#include <vector>

namespace platform {
namespace {

// Virtual key code -> evdev code. Ctrl is the Command key and Super the
// Control key on Linux; Help is Insert, Clear is Num Lock.
constexpr int kEvdevOf[128] = {
    30,  31,  32,  33,  35,  34,  44, 45,  46,  47,  86,  48,  16,  17,  18,  19,  // 0-15
    21,  20,  2,   3,   4,   5,   7,  6,   13,  10,  8,   12,  9,   11,  27,  24,  // 16-31
    22,  26,  23,  25,  28,  38,  36, 40,  37,  39,  43,  51,  53,  49,  50,  52,  // 32-47
    15,  57,  41,  14,  -1,  1,   97, 29,  42,  58,  56,  125, 54,  100, 126, -1,  // 48-63
    187, 83,  -1,  55,  -1,  78,  -1, 69,  115, 114, 113, 98,  96,  -1,  74,  188, // 64-79
    189, 117, 82,  79,  80,  81,  75, 76,  77,  71,  190, 72,  73,  -1,  -1,  -1,  // 80-95
    63,  64,  65,  61,  66,  67,  -1, 87,  -1,  183, 186, 184, -1,  68,  127, 88,  // 96-111
    -1,  185, 110, 102, 104, 111, 62, 107, 60,  109, 59,  105, 106, 108, 103, -1,  // 112-127
};

struct Layout
{
    xkb_keymap* keymap = nullptr;
    // Indices, not masks: Bit turns them into masks. They are set only when keymap is not null, so
    // check that first.
    xkb_mod_index_t shift, lock, level3, num;
};

// The rule names a keymap is compiled from, as the display's XKB names them.
struct Names
{
    std::string rules = "evdev", model = "pc105", layouts = "us", variants, options;
    // Also the cache key: the defaults give "evdev|pc105|us||". The group is left out because one
    // keymap holds all of its groups.
    std::string Key() const { return rules + "|" + model + "|" + layouts + "|" + variants + "|" + options; }
};

struct LayoutState
{
    xkb_context* context = nullptr;
    std::map<std::string, Layout> compiled;
    Names current;
    int group = 0;
    std::map<uint64_t, KeyboardLayout::Observer> observers;
    uint64_t nextToken = 1;
};

LayoutState& State()
{
    // Never deleted, so it stays usable while static objects are destroyed at exit.
    static LayoutState* state = new LayoutState;
    return *state;
}

const Layout* CurrentLayout()
{
    LayoutState& st = State();
    std::string key = st.current.Key();
    auto it = st.compiled.find(key);
    // A failed compile is cached too, as a null keymap, so names that failed once are not compiled
    // again.
    if (it != st.compiled.end())
        return it->second.keymap ? &it->second : nullptr;
    if (!st.context) {
        // The system's layouts only: no user folders, no environment names.
        st.context = xkb_context_new(
            xkb_context_flags(XKB_CONTEXT_NO_ENVIRONMENT_NAMES | XKB_CONTEXT_NO_DEFAULT_INCLUDES));
        if (st.context) {
            xkb_context_set_log_level(st.context, XKB_LOG_LEVEL_CRITICAL);
            xkb_context_include_path_append(st.context, "/usr/share/X11/xkb");
        }
    }
    Layout layout;
    if (st.context) {
        // The names alone decide; the user's environment must not.
        const Names& n = st.current;
        xkb_rule_names names{n.rules.c_str(), n.model.c_str(), n.layouts.c_str(), n.variants.c_str(),
                             n.options.c_str()};
        layout.keymap = xkb_keymap_new_from_names(st.context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
    }
    if (layout.keymap) {
        layout.shift = xkb_keymap_mod_get_index(layout.keymap, XKB_MOD_NAME_SHIFT);
        layout.lock = xkb_keymap_mod_get_index(layout.keymap, XKB_MOD_NAME_CAPS);
        layout.level3 = xkb_keymap_mod_get_index(layout.keymap, "Mod5");
        layout.num = xkb_keymap_mod_get_index(layout.keymap, XKB_MOD_NAME_NUM);
    }
    // Map entries do not move when others are added and none is erased, so the returned pointer
    // outlives later selections.
    auto& slot = st.compiled[key] = layout;
    return slot.keymap ? &slot : nullptr;
}

void TellObservers()
{
    // Copies are run because a callback may add or remove observers, which could break a loop over
    // the map itself. An observer removed during the pass still gets this call.
    std::vector<KeyboardLayout::Observer> observers;
    for (auto& [token, fn] : State().observers)
        observers.push_back(fn);
    for (auto& fn : observers)
        fn();
}

bool IsKeypadKey(uint16_t kc)
{
    switch (kc) {
    case 65: // decimal point
    case 67: // multiply
    case 69: // plus
    case 71: // clear
    case 75: // divide
    case 76: // enter
    case 78: // minus
    case 81: // equals
    case 91: // 8
    case 92: // 9
        return true;
    default:
        return kc >= 82 && kc <= 89; // 0 to 7
    }
}

xkb_mod_mask_t Bit(xkb_mod_index_t index)
{
    // A keymap may lack a modifier, and shifting by the invalid index would be undefined, so a
    // missing one adds no bit.
    return index == XKB_MOD_INVALID ? 0 : (xkb_mod_mask_t{1} << index);
}

} // namespace

int Event::WindowNumber() const
{
    return window ? window->WindowNumber() : 0;
}

bool Event::IsMouse() const
{
    // Whatever is not a key event counts as mouse, ScrollWheel and CursorUpdate included.
    switch (type) {
    case EventType::KeyDown:
    case EventType::KeyUp:
    case EventType::FlagsChanged:
        return false;
    default:
        return true;
    }
}

uint16_t KeyCodeFromEvdev(int evdev)
{
    // Searching the one table backwards keeps both directions in step: evdev 16 is found at index
    // 12, so the result is 12.
    for (int kc = 0; kc < 128; ++kc)
        if (kEvdevOf[kc] == evdev)
            return static_cast<uint16_t>(kc);
    return 0xFFFF;
}

int EvdevFromKeyCode(uint16_t keyCode)
{
    // The bound also covers 0xFFFF, the "no key" result of KeyCodeFromEvdev, which gives -1 here.
    return keyCode < 128 ? kEvdevOf[keyCode] : -1;
}

char16_t UnicharToUpper(char16_t c)
{
    gunichar u = g_unichar_toupper(c);
    // A result that does not fit 16 bits cannot be returned, so the character comes back
    // unchanged.
    return u > 0xFFFF ? c : static_cast<char16_t>(u);
}

char16_t UnicharToLower(char16_t c)
{
    gunichar u = g_unichar_tolower(c);
    return u > 0xFFFF ? c : static_cast<char16_t>(u);
}

bool KeyboardLayout::Available()
{
    return CurrentLayout() != nullptr;
}

// Builds a fresh xkb state per call, so no modifier carries over from an earlier one. The Command
// and Control bits of the state are not looked at.
char16_t KeyboardLayout::Translate(uint16_t keyCode, uint32_t state)
{
    const Layout* layout = CurrentLayout();
    int evdev = EvdevFromKeyCode(keyCode);
    if (!layout || evdev < 0)
        return 0;
    xkb_state* xs = xkb_state_new(layout->keymap);
    if (!xs)
        return 0;
    xkb_mod_mask_t depressed = 0, locked = Bit(layout->num); // keypad keys type digits
    if (state & kStateShift)
        depressed |= Bit(layout->shift);
    if (state & kStateCapsLock)
        locked |= Bit(layout->lock);
    if (state & kStateOption)
        depressed |= Bit(layout->level3); // Option types the third level
    xkb_layout_index_t groups = xkb_keymap_num_layouts(layout->keymap);
    // The stored group may be beyond what this keymap has, so it wraps: group 3 with "us,fr"
    // becomes 3 % 2 = 1.
    xkb_layout_index_t group = groups > 0 ? xkb_layout_index_t(State().group) % groups : 0;
    xkb_state_update_mask(xs, depressed, 0, locked, 0, 0, group);
    // XKB key codes are evdev codes plus 8: key 0 is evdev 30, so 38 is asked for.
    uint32_t ch = xkb_state_key_get_utf32(xs, static_cast<xkb_keycode_t>(evdev + 8));
    xkb_state_unref(xs);
    return (ch == 0 || ch > 0xFFFF) ? 0 : static_cast<char16_t>(ch);
}

// Inverts Translate by trial. For "+" on a US layout no plain main key matches, then Shift finds
// key 24 (evdev 13). A miss costs 640 translations, 128 keys on five levels, so avoid calling it
// in a tight loop.
uint16_t KeyboardLayout::FindKeyCode(char16_t ch)
{
    if (!CurrentLayout() || ch == 0)
        return 0;
    static constexpr uint32_t kLevels[] = {0, kStateShift, kStateCapsLock, kStateOption,
                                           kStateShift | kStateOption};
    // The main keys on every level before the keypad: "+" is Shift-"=" on a
    // US keyboard, not the keypad's plus.
    for (bool keypad : {false, true})
        for (uint32_t level : kLevels)
            for (uint16_t kc = 0; kc < 128; ++kc)
                if (IsKeypadKey(kc) == keypad && Translate(kc, level) == ch)
                    return kc;
    return 0;
}

bool KeyboardLayout::CommandChangesKey0()
{
    return false;
}

bool KeyboardLayout::Select(const std::string& layout)
{
    Names names;
    names.layouts = layout;
    return SelectNames(names.rules, names.model, layout, "", "", 0);
}

bool KeyboardLayout::SelectNames(const std::string& rules, const std::string& model, const std::string& layouts,
                                 const std::string& variants, const std::string& options, int group)
{
    // CurrentLayout reads the shared state, so the new names must be stored before the compile is
    // tried. If it fails, the old names and group return and no observer runs.
    LayoutState& st = State();
    Names old = st.current;
    int oldGroup = st.group;
    st.current.rules = rules.empty() ? "evdev" : rules;
    st.current.model = model.empty() ? "pc105" : model;
    st.current.layouts = layouts.empty() ? "us" : layouts;
    st.current.variants = variants;
    st.current.options = options;
    st.group = std::max(0, group);
    if (!CurrentLayout()) {
        st.current = old;
        st.group = oldGroup;
        return false;
    }
    TellObservers();
    return true;
}

// Needs no compile, as the keymap already holds its groups. There is no upper limit here because
// Translate wraps the number.
bool KeyboardLayout::SelectGroup(int group)
{
    LayoutState& st = State();
    if (group < 0)
        return false;
    if (group == st.group)
        return true;
    st.group = group;
    TellObservers();
    return true;
}

int KeyboardLayout::Group()
{
    return State().group;
}

std::string KeyboardLayout::Current()
{
    return State().current.layouts;
}

uint64_t KeyboardLayout::AddObserver(Observer observer)
{
    // Tokens start at 1 and count up, so 0 is never handed out.
    uint64_t token = State().nextToken++;
    State().observers[token] = std::move(observer);
    return token;
}

void KeyboardLayout::RemoveObserver(uint64_t token)
{
    State().observers.erase(token);
}

} // namespace platform

/*
 * Turns GDK key events into the model's key and modifier events, and keeps the model's keyboard
 * layout in step with the X display. StartKeyboard reads the layout once and hooks two signs of
 * change, the keymap signal and the root window's property events; both lead back to
 * ReadDisplayLayout. ModelKeyEvent moves the layout to the event's own group before it translates.
 * The set of keys held down is shared state: presses fill it, and releases, a loss of the keyboard
 * or StopKeyboard empty it.
 */
#include "platform/ui/gtk/gtk_keys.h"

#include <gdk/gdkx.h>

#include <set>
#include <string>
#include <vector>

namespace platform::gtk {

namespace {

struct KeyboardState
{
    // Keeps the handlers from being connected twice, or removed when they were not installed.
    bool running = false;
    gulong keysChanged = 0;
    // Hardware keycodes, not characters, so a release matches its press even if the layout changed
    // in between.
    std::set<guint16> down;
};

KeyboardState& K()
{
    static KeyboardState state;
    return state;
}

GdkKeymap* Keymap()
{
    GdkDisplay* display = gdk_display_get_default();
    return display ? gdk_keymap_get_for_display(display) : nullptr;
}

// The names setxkbmap and the desktop leave on the root window:
// rules, model, layouts, variants and options, each ended by a zero byte.
bool ReadRuleNames(std::vector<std::string>* names)
{
    GdkWindow* root = gdk_get_default_root_window();
    if (!root || !GDK_IS_X11_WINDOW(root))
        return false;
    GdkAtom type = GDK_NONE;
    gint format = 0, length = 0;
    guchar* data = nullptr;
    if (!gdk_property_get(root, gdk_atom_intern_static_string("_XKB_RULES_NAMES"), GDK_NONE, 0, 1024, FALSE,
                          &type, &format, &length, &data) ||
        !data)
        return false;
    names->clear();
    std::string part;
    for (gint i = 0; i < length; ++i) {
        if (data[i] == 0) {
            names->push_back(part);
            part.clear();
        } else {
            part.push_back(char(data[i]));
        }
    }
    // Text after the last zero byte, as when a long value is cut off, still counts as a name.
    if (!part.empty())
        names->push_back(part);
    g_free(data);
    // Pads a short list with empty names, so the caller can index 0 to 4; names past the fifth are
    // dropped.
    names->resize(5);
    return true;
}

int CurrentGroup()
{
    GdkKeymap* keymap = Keymap();
    if (!keymap || !GDK_IS_X11_KEYMAP(keymap))
        return 0;
    return gdk_x11_keymap_get_group_for_state(keymap, gdk_keymap_get_modifier_state(keymap));
}

void OnKeysChanged(GdkKeymap*, gpointer)
{
    ReadDisplayLayout();
}

// setxkbmap changes the keymap first and the names on the root window
// after it; the names are read again when they change.
GdkFilterReturn OnRootEvent(GdkXEvent* xevent, GdkEvent*, gpointer)
{
    auto* xe = static_cast<XEvent*>(xevent);
    if (xe->type == PropertyNotify &&
        xe->xproperty.atom == gdk_x11_get_xatom_by_name_for_display(gdk_display_get_default(), "_XKB_RULES_NAMES"))
        ReadDisplayLayout();
    return GDK_FILTER_CONTINUE;
}

} // namespace

uint32_t ModelFlags(guint state)
{
    uint32_t f = 0;
    if (state & GDK_SHIFT_MASK)
        f |= kFlagShift;
    if (state & GDK_CONTROL_MASK)
        f |= kFlagCommand;
    if (state & GDK_MOD1_MASK)
        f |= kFlagOption;
    if (state & GDK_SUPER_MASK)
        f |= kFlagControl;
    if (state & GDK_LOCK_MASK)
        f |= kFlagCapsLock;
    return f;
}

// Without readable rule names the model keeps the layout it had.
void ReadDisplayLayout()
{
    std::vector<std::string> n;
    if (!ReadRuleNames(&n))
        return;
    KeyboardLayout::SelectNames(n[0], n[1], n[2], n[3], n[4], CurrentGroup());
}

void StartKeyboard()
{
    KeyboardState& k = K();
    if (k.running)
        return;
    k.running = true;
    ReadDisplayLayout();
    if (GdkKeymap* keymap = Keymap())
        k.keysChanged = g_signal_connect(keymap, "keys-changed", G_CALLBACK(OnKeysChanged), nullptr);
    if (GdkWindow* root = gdk_get_default_root_window(); root && GDK_IS_X11_WINDOW(root)) {
        // Adds to the mask already set, so events asked for elsewhere keep arriving; the property
        // bit is what brings name changes to OnRootEvent.
        gdk_window_set_events(root, GdkEventMask(gdk_window_get_events(root) | GDK_PROPERTY_CHANGE_MASK));
        gdk_window_add_filter(root, OnRootEvent, nullptr);
    }
}

void StopKeyboard()
{
    KeyboardState& k = K();
    if (!k.running)
        return;
    k.running = false;
    if (GdkKeymap* keymap = Keymap(); keymap && k.keysChanged)
        g_signal_handler_disconnect(keymap, k.keysChanged);
    k.keysChanged = 0;
    if (GdkWindow* root = gdk_get_default_root_window())
        gdk_window_remove_filter(root, OnRootEvent, nullptr);
    k.down.clear();
}

void ForgetKeysDown()
{
    K().down.clear();
}

void ForgetKeyDown(unsigned hardwareKeycode)
{
    K().down.erase(hardwareKeycode);
}

Event ModelKeyEvent(Window* window, GdkEventKey* ev)
{
    // Each event carries the group it was typed in (a layout switch by the
    // user's group key shows here first).
    if (int(ev->group) != KeyboardLayout::Group())
        KeyboardLayout::SelectGroup(ev->group);
    Event e;
    bool press = ev->type == GDK_KEY_PRESS;
    e.type = press ? EventType::KeyDown : EventType::KeyUp;
    e.window = window;
    e.modifierFlags = ModelFlags(ev->state);
    // X keycodes are evdev codes plus 8, so hardware keycode 38 looks up evdev code 30. 0xFFFF
    // marks a key without a model code. The event then carries 0, and the later tests use code,
    // because 0 in keyCode does not tell such a key from a real code 0.
    uint16_t code = KeyCodeFromEvdev(int(ev->hardware_keycode) - 8);
    e.keyCode = code == 0xFFFF ? 0 : code;
    e.timestamp = ev->time / 1000.0;
    // GDK's state is the one before this event: pressing Shift alone arrives without the Shift
    // bit, so the bit is added on the press and taken off on the release.
    if (ev->is_modifier) {
        uint32_t bit = 0;
        switch (ev->keyval) {
        case GDK_KEY_Shift_L:
        case GDK_KEY_Shift_R:
            bit = kFlagShift;
            break;
        case GDK_KEY_Control_L:
        case GDK_KEY_Control_R:
            bit = kFlagCommand;
            break;
        case GDK_KEY_Alt_L:
        case GDK_KEY_Alt_R:
        case GDK_KEY_Meta_L:
        case GDK_KEY_Meta_R:
            bit = kFlagOption;
            break;
        case GDK_KEY_Super_L:
        case GDK_KEY_Super_R:
            bit = kFlagControl;
            break;
        case GDK_KEY_Caps_Lock:
            // The lock toggles on the press.
            if (press)
                e.modifierFlags ^= kFlagCapsLock;
            break;
        default:
            break;
        }
        if (press)
            e.modifierFlags |= bit;
        else
            e.modifierFlags &= ~bit;
        e.type = EventType::FlagsChanged;
        return e;
    }
    auto& down = K().down;
    // insert reports false for a keycode already in the set: press, press, release gives isRepeat
    // false, then true, and the release makes the next press a fresh one.
    if (press)
        e.isRepeat = !down.insert(ev->hardware_keycode).second;
    else
        down.erase(ev->hardware_keycode);
    // The characters as the model's layout types them.
    uint32_t shiftState = (e.modifierFlags & kFlagShift) ? uint32_t(KeyboardLayout::kStateShift) : 0u;
    if (e.modifierFlags & kFlagCapsLock)
        shiftState |= KeyboardLayout::kStateCapsLock;
    char16_t without = code == 0xFFFF ? 0 : KeyboardLayout::Translate(e.keyCode, shiftState);
    if (!without) {
        // Keys the table does not know keep GDK's character.
        guint32 ch = gdk_keyval_to_unicode(ev->keyval);
        if (code == 0xFFFF && ch && ch < 0x10000)
            without = char16_t(ch);
    }
    if (without) {
        e.charactersIgnoringModifiers = std::u16string(1, without);
        // With Ctrl down characters stays empty, and the typed character is found in
        // charactersIgnoringModifiers alone.
        if (!(e.modifierFlags & kFlagCommand))
            e.characters = e.charactersIgnoringModifiers;
    }
    return e;
}

} // namespace platform::gtk

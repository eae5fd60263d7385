/*
 * Holds constant data that is looked up and never changed: four shortcut tables, four waveform
 * palettes and a few float constants. Small constexpr helpers pack each key and colour, so the
 * arrays exist before any dynamic initialiser runs. The accessors at the end hand out pointers
 * into these arrays, which stay valid for the whole run and must not be freed. A shortcut table
 * travels with its entry count, because just one of the four ends in a terminator entry.
 */
#include "app/startup/static_tables.h"

namespace {

// Modifier bits sit above the 16 character bits and below the key code byte, so the three parts
// can be or-ed together without overlap.
constexpr uint32_t kCmd = 0x10000, kShift = 0x20000, kOpt = 0x80000, kCtl = 0x100000;

// Virtual key codes of keys without a character.
enum : uint32_t
{
    kVkF4 = 118,
    kVkF5 = 96,
    kVkF6 = 97,
    kVkF9 = 101,
    kVkF10 = 109,
    kVkF12 = 111,
    kVkHome = 115,
    kVkPageUp = 116,
    kVkForwardDelete = 117,
    kVkEnd = 119,
    kVkPageDown = 121,
    kVkLeft = 123,
    kVkRight = 124,
    kVkDown = 125,
    kVkUp = 126,
};

// Packs four characters with the first in the highest byte: "cut " becomes 0x63757420. The array
// type takes four characters plus the closing zero, so a literal of another length does not
// compile.
constexpr uint32_t FourCC(const char (&t)[5])
{
    return uint32_t(uint8_t(t[0])) << 24 | uint32_t(uint8_t(t[1])) << 16 | uint32_t(uint8_t(t[2])) << 8 |
           uint32_t(uint8_t(t[3]));
}

// The cast through uint8_t keeps a character above 127 from sign-extending into the modifier and
// key code bits. C('N', kCmd, 1001) gives the key 0x1004E.
constexpr ShortcutEntry C(char c, uint32_t mods, uint32_t command)
{
    return {uint32_t(uint8_t(c)) | mods, 0, 0, command};
}
// Leaves the character bits zero and puts the key code in the top byte: F5 with command and shift
// is 96 << 24 | 0x30000, or 0x60030000.
constexpr ShortcutEntry V(uint32_t keyCode, uint32_t mods, uint32_t command)
{
    return {keyCode << 24 | mods, 0, 0, command};
}

constexpr char kDelete = 8, kEscape = 27, kReturn = 13;

// The entry with key 0 and command 3002 is a real one in the middle of the table, so a loop must
// go by the count and not stop at a zero key.
const ShortcutEntry kMainWindow[] = {
    C('N', kCmd, 1001),
    C('N', kCmd | kShift, 1054),
    C('O', kCmd, 1002),
    C('W', kCmd, 1003),
    C('S', kCmd, 1004),
    C('S', kCmd | kShift, 1005),
    C('Z', kCmd, 9401),
    C('Z', kCmd | kShift, 9402),
    C('X', kCmd, FourCC("cut ")),
    C('C', kCmd, 2004),
    C('V', kCmd, 2005),
    C('V', kShift, 2043),
    C('V', kCmd | kOpt, 2009),
    C('B', kCmd | kOpt, 2046),
    C(kDelete, kCmd, 2010),
    V(kVkForwardDelete, 0, 2010),
    C('D', kCmd | kShift, 2021),
    C('J', kCmd, 2041),
    C('D', kCmd, 2008),
    C('C', kCmd | kShift, 2007),
    C('8', kCmd | kShift, 2016),
    C('*', kCmd, 2016),
    C('S', kCmd | kOpt, 2026),
    C('1', kCmd, 2033),
    C('1', kCmd, 2033),
    C('2', kCmd, 2034),
    C('2', kCmd, 2034),
    C('2', kCmd | kOpt, 2035),
    C('B', kCmd, 8001),
    C('B', kCmd | kShift, 8003),
    {uint32_t('B'), 0, 1, 8047},
    C('R', kCmd, 8004),
    C('R', kCmd | kShift, 8000),
    C('A', kCmd | kOpt, 2011),
    C('A', kCmd, 9403),
    C('[', kShift, 2012),
    C(']', kShift, 2013),
    C('0', kCmd, 2025),
    C('0', kCmd, 2025),
    C('T', kCmd, 2017),
    C('T', kCmd | kOpt, 2018),
    C('T', kCmd | kShift | kOpt, 2019),
    C('I', kCmd, 2024),
    V(kVkF6, 0, 112),
    C('N', kCmd | kOpt, 3004),
    C('M', kCmd | kOpt, 3003),
    C('F', kCmd | kOpt, 3005),
    C('R', kCmd | kOpt, 119),
    V(kVkF10, kOpt, 3042),
    V(kVkF12, kOpt, 3043),
    V(kVkF5, 0, 3001),
    V(kVkF5, kCmd | kShift, 3026),
    V(kVkF5, kShift, 3021),
    V(kVkF5, kOpt, 3022),
    C('5', kCmd, 3055),
    C('5', kOpt, 3039),
    C('5', kShift, 3040),
    C(' ', 0, 3002),
    {0, 0, 0, 3002},
    V(kVkF9, 0, 3002),
    C('[', 0, 3007),
    C('[', kOpt, 3008),
    C(']', kOpt, 3009),
    C(' ', kCtl, 3020),
    V(kVkPageDown, 0, 3010),
    V(kVkPageUp, 0, 3011),
    V(kVkRight, kCmd, 3018),
    V(kVkLeft, kCmd, 3019),
    V(kVkRight, kCmd | kOpt, 3014),
    V(kVkLeft, kCmd | kOpt, 3015),
    V(kVkRight, kOpt, 3016),
    V(kVkLeft, kOpt, 3017),
    C('R', kOpt, 3024),
    C('L', kOpt, 3025),
    C(']', 0, 3012),
    C(kEscape, 0, 3006),
    C('=', kCmd | kShift, 5005),
    C('+', kCmd, 5005),
    C('=', kCmd, 5005),
    V(kVkUp, 0, 5005),
    C('-', kCmd, 5006),
    C('-', kCmd, 5006),
    C('_', kCmd, 5006),
    C('-', kCmd | kShift, 5006),
    V(kVkDown, 0, 5006),
    C('=', kCmd | kShift | kOpt, 5009),
    C('+', kCmd | kOpt, 5009),
    C('=', kCmd | kOpt, 5009),
    C('-', kCmd | kOpt, 5010),
    C('-', kCmd | kOpt, 5010),
    C('_', kCmd | kOpt, 5010),
    C('-', kCmd | kShift | kOpt, 5010),
    C('Z', kCmd | kOpt, 5007),
    C('F', kCmd | kShift, 5008),
    C('F', kCmd | kShift | kOpt, 5011),
    C('G', kCmd, 2014),
    C('L', kCmd, 2048),
    V(kVkF4, kCmd, 6022),
    C('P', kCmd | kShift, 10006),
    C('T', kCmd | kShift, 7011),
    C(',', kCmd, FourCC("pref")),
    C('A', kOpt, 4052),
    C('I', kOpt, 4006),
    C('O', kOpt, 4007),
    C('J', kOpt, 4051),
    C('K', kOpt, 4013),
    C('C', kOpt, 4022),
    C('X', kOpt, 4050),
    C('Z', kOpt, 4056),
    C('A', kShift, 4001),
    C('N', kShift, 4002),
    C('/', kCmd | kShift, FourCC("ahlp")),
};
// Adding or dropping an entry, a repeat included, stops the build until this number is changed
// too. The count in the header's comment has to follow by hand.
static_assert(sizeof kMainWindow / sizeof kMainWindow[0] == 112);

// Command ids are to be read per table: 3005 is on forward delete here but on command-option-F in
// the main window.
const ShortcutEntry kJoinFiles[] = {
    C('U', kCmd, 3003), C('L', kCmd, 3004), V(kVkForwardDelete, 0, 3005), C('A', kCmd, 3006),
    C(' ', 0, 3011),    C('D', kCmd, 3010), C('O', kCmd, 3007),
};

const ShortcutEntry kTimeRuler[] = {C('-', kCmd, 7004), C('+', kCmd, 7003)};

// Space appears three times with different commands, so a lookup that stops at the first match
// finds just 125. The closing zero entry is part of the array and therefore of the count.
const ShortcutEntry kPreviewPlayer[] = {
    C(' ', 0, 125),     C(' ', 0, 109),      C(' ', 0, 108),     C(kEscape, 0, 123),
    V(kVkLeft, 0, 112), V(kVkRight, 0, 113), V(kVkHome, 0, 111), V(kVkEnd, 0, 114),
    C('W', kCmd, 123),  C(kReturn, 0, 123),  {0, 0, 0, 0},
};

// Multiplying by 257 repeats the byte in both halves of the 16-bit channel: 0x22 becomes 0x2222
// and 0xFF reaches the full 0xFFFF, where a shift by 8 would stop at 0xFF00.
constexpr LRGBColor Rgb(uint32_t rrggbb)
{
    return {uint16_t(((rrggbb >> 16) & 0xFF) * 257), uint16_t(((rrggbb >> 8) & 0xFF) * 257),
            uint16_t((rrggbb & 0xFF) * 257)};
}

const LRGBColor kPalettes[kWaveformPaletteCount][kWaveformPaletteSize] = {
    {Rgb(0x22EAD0), Rgb(0x22B19F), Rgb(0x3FEDD8), Rgb(0x14D1BA), Rgb(0x14D8BF), Rgb(0x0F9786), Rgb(0x5CEFDD),
     Rgb(0x1CEAD0), Rgb(0x12BAA5), Rgb(0x0C7A6C), Rgb(0x79F2E3), Rgb(0x39ECD6), Rgb(0x0F9D8B), Rgb(0x095E53),
     Rgb(0x96F5EA), Rgb(0x56EFDC), Rgb(0x0D8072), Rgb(0x064038), Rgb(0xA0F5EB), Rgb(0x60F0DE)},
    {Rgb(0x22EA86), Rgb(0x11B563), Rgb(0x3FED96), Rgb(0x14D173), Rgb(0x14D876), Rgb(0x0F9753), Rgb(0x5CEFA6),
     Rgb(0x1CEA83), Rgb(0x12BA66), Rgb(0x0C7A43), Rgb(0x79F2B6), Rgb(0x39EC93), Rgb(0x0F9D56), Rgb(0x095E33),
     Rgb(0x96F5C6), Rgb(0x56EFA3), Rgb(0x0D8046), Rgb(0x064023), Rgb(0xA0F5CB), Rgb(0x60F0A8)},
    {Rgb(0x22B8EA), Rgb(0x118CB5), Rgb(0x3FC1ED), Rgb(0x14A3D1), Rgb(0x14A7D8), Rgb(0x0F7597), Rgb(0x5CCBEF),
     Rgb(0x1CB7EA), Rgb(0x1291BA), Rgb(0x0C5F7A), Rgb(0x79D5F2), Rgb(0x39BFEC), Rgb(0x0F7A9D), Rgb(0x09485E),
     Rgb(0x96DEF5), Rgb(0x56C9EF), Rgb(0x0D6380), Rgb(0x063240), Rgb(0xA0E0F5), Rgb(0x60CCF0)},
    {Rgb(0x671FED), Rgb(0x490FB7), Rgb(0x7B3DEF), Rgb(0x5511D5), Rgb(0x5812DA), Rgb(0x3E0D99), Rgb(0x8F5AF1),
     Rgb(0x631AEC), Rgb(0x4B0FBD), Rgb(0x320A7C), Rgb(0xA377F4), Rgb(0x7736EF), Rgb(0x400D9F), Rgb(0x26075F),
     Rgb(0xB795F7), Rgb(0x8B54F1), Rgb(0xBD9EF8), Rgb(0x925EF2), Rgb(0xD1BCFA), Rgb(0xA67BF4)},
};

// N is deduced from the array, so the count cannot drift from the entries.
template <size_t N> ShortcutTable Table(const ShortcutEntry (&entries)[N])
{
    return {entries, N};
}

} // namespace

ShortcutTable MainWindowShortcuts()
{
    return Table(kMainWindow);
}
ShortcutTable JoinFilesShortcuts()
{
    return Table(kJoinFiles);
}
ShortcutTable TimeRulerShortcuts()
{
    return Table(kTimeRuler);
}
ShortcutTable PreviewPlayerShortcuts()
{
    return Table(kPreviewPlayer);
}

// Points at the first of kWaveformPaletteSize colours in the row. The caller must test for null,
// which -1 and 4 both give.
const LRGBColor* WaveformPalette(int index)
{
    return index >= 0 && index < kWaveformPaletteCount ? kPalettes[index] : nullptr;
}

// These have external linkage only because the header declares them extern; a const at namespace
// scope is otherwise private to its file.
const float kSemitoneRatio = 1.0594631f;
const float kSemitoneLog = 0.0577623f;
const float kLn2 = 0.6931472f;
// The largest 16-bit sample divided by 32768. It needs just 15 significant bits, so a float holds
// it exactly.
const float kMaxSample16Float = 0.999969482421875f;

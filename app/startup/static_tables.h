#pragma once

// The program's fixed vocabulary, built before anything reads it: the
// shortcut tables of the main window, the join-files dialog, the time ruler
// and the preview player, the waveform palettes and the musical constants.

#include "toolkit/window/paint/paint_types.h"

#include <cstddef>
#include <cstdint>

// One shortcut: the key packed as LKey (character in bits 0-15, modifiers in
// bits 16-23, a virtual key code in bits 24-31 for keys without a
// character), a flags byte, an is-letter byte and the command id.
struct ShortcutEntry
{
    uint32_t key;
    uint8_t flags;
    uint8_t isLetter;
    uint32_t command;
};

struct ShortcutTable
{
    const ShortcutEntry* entries;
    size_t count;
};

// 112 entries; duplicates are kept, the menu builder and key map read them in order.
ShortcutTable MainWindowShortcuts();
ShortcutTable JoinFilesShortcuts();     // 7 entries
ShortcutTable TimeRulerShortcuts();     // 2 entries
ShortcutTable PreviewPlayerShortcuts(); // 11 entries, the last the terminator {0, 0}

// The palettes are the toolkit's colours (8-bit value in the high byte).
constexpr int kWaveformPaletteCount = 4;
constexpr int kWaveformPaletteSize = 20;
const LRGBColor* WaveformPalette(int index); // null for an index outside 0..3

// Musical and sample constants as the pitch, key and converter code use them.
extern const float kSemitoneRatio;    // 2^(1/12)
extern const float kSemitoneLog;      // ln 2 / 12
extern const float kLn2;              // ln 2
extern const float kMaxSample16Float; // 32767/32768

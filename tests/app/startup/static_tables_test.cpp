/*
 * Pins the constant tables of the start-up code: keyboard shortcuts, waveform colours and a few
 * numbers. Two small helpers build the expected keys, which are compared with entries at fixed
 * positions, so the order of the main window's table is part of what must hold. Passes over the
 * whole table then check the letter mark and that repeated pairs survive. The tests share no state
 * and can run in any order.
 */
#include "app/startup/static_tables.h"

#include "toolkit/window/paint/paint_types.h"

#include <gtest/gtest.h>

#include <map>
#include <utility>

namespace {

// The modifier bits lie between the low byte, which holds a character, and the top byte, which
// holds a key code, so the three combine without overlap: N with kCmd is 0x1004E, key code 117 is
// 0x75000000.
constexpr uint32_t kCmd = 0x10000, kShift = 0x20000, kOpt = 0x80000, kCtl = 0x100000;

uint32_t Char(char c, uint32_t mods = 0)
{
    // Going through uint8_t keeps a negative char from sign-extending into the modifier and key
    // code bits.
    return uint32_t(uint8_t(c)) | mods;
}
uint32_t Code(uint32_t keyCode, uint32_t mods = 0)
{
    return keyCode << 24 | mods;
}

TEST(StartupShortcutTables, SizesAndTerminator)
{
    EXPECT_EQ(MainWindowShortcuts().count, 112u);
    EXPECT_EQ(JoinFilesShortcuts().count, 7u);
    EXPECT_EQ(TimeRulerShortcuts().count, 2u);
    ShortcutTable preview = PreviewPlayerShortcuts();
    ASSERT_EQ(preview.count, 11u);
    // The end mark is included in the count and has both fields zero. A zero key alone does not
    // end a table: entry 58 of the main window's has key 0 with command 3002.
    EXPECT_EQ(preview.entries[10].key, 0u);
    EXPECT_EQ(preview.entries[10].command, 0u);
}

TEST(StartupShortcutTables, MainWindowEntriesInOrder)
{
    ShortcutTable t = MainWindowShortcuts();
    struct Case
    {
        size_t index;
        uint32_t key;
        uint32_t command;
    };
    const Case cases[] = {
        {0, Char('N', kCmd), 1001},
        {8, Char('X', kCmd), 0x63757420}, // 'cut '
        {15, Code(117), 2010},            // Forward Delete
        {30, Char('B'), 8047},            // plain B
        {43, Code(97), 112},              // F6
        {58, 0, 3002},                    // key code 0
        {63, Char(' ', kCtl), 3020},      // Control-Space
        {74, Char(']'), 3012},
        {75, Char(27), 3006},                        // Escape
        {100, Char(',', kCmd), 0x70726566},          // 'pref'
        {111, Char('/', kCmd | kShift), 0x61686C70}, // 'ahlp'
        {108, Char('Z', kOpt), 4056},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(t.entries[c.index].key, c.key) << c.index;
        EXPECT_EQ(t.entries[c.index].command, c.command) << c.index;
    }
    // Only the plain letter B is marked as a letter; no entry has flags.
    for (size_t i = 0; i < t.count; ++i) {
        EXPECT_EQ(t.entries[i].flags, 0) << i;
        EXPECT_EQ(t.entries[i].isLetter, i == 30 ? 1 : 0) << i;
    }
}

TEST(StartupShortcutTables, DuplicatesAreKept)
{
    ShortcutTable t = MainWindowShortcuts();
    std::map<std::pair<uint32_t, uint32_t>, int> seen;
    for (size_t i = 0; i < t.count; ++i)
        ++seen[{t.entries[i].key, t.entries[i].command}];
    EXPECT_EQ((seen[{Char('1', kCmd), 2033}]), 2);
    EXPECT_EQ((seen[{Char('0', kCmd), 2025}]), 2);
    EXPECT_EQ((seen[{Char('-', kCmd), 5006}]), 2);
    EXPECT_EQ((seen[{Char('-', kCmd | kOpt), 5010}]), 2);
    // Three different keys for Play/Pause.
    int playPause = 0;
    for (size_t i = 0; i < t.count; ++i)
        playPause += t.entries[i].command == 3002;
    EXPECT_EQ(playPause, 3);
}

TEST(StartupWaveformPalettes, ValuesAndBounds)
{
    struct Case
    {
        int palette, index;
        uint8_t r, g, b;
    };
    const Case cases[] = {
        {0, 0, 0x22, 0xEA, 0xD0},  {0, 19, 0x60, 0xF0, 0xDE}, {1, 5, 0x0F, 0x97, 0x53},
        {2, 13, 0x09, 0x48, 0x5E}, {3, 0, 0x67, 0x1F, 0xED},  {3, 19, 0xA6, 0x7B, 0xF4},
    };
    for (const Case& c : cases) {
        // The toolkit's own colour type: it goes to a painter as it is.
        const LGuiColor colour{WaveformPalette(c.palette)[c.index]};
        EXPECT_EQ(colour.rgb.Red8(), c.r);
        EXPECT_EQ(colour.rgb.Green8(), c.g);
        EXPECT_EQ(colour.rgb.Blue8(), c.b);
    }
    EXPECT_EQ(WaveformPalette(4), nullptr);
    EXPECT_EQ(WaveformPalette(-1), nullptr);
}

TEST(StartupConstants, MusicalAndSampleConstants)
{
    EXPECT_FLOAT_EQ(kSemitoneRatio, 1.0594631f);
    EXPECT_FLOAT_EQ(kSemitoneLog, 0.0577623f);
    EXPECT_FLOAT_EQ(kLn2, 0.6931472f);
    // Exact, because 32767/32768 fits a float without rounding.
    EXPECT_EQ(kMaxSample16Float, 32767.0f / 32768.0f);
}

} // namespace

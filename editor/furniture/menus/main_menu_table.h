#pragma once

// The main window's menu description: every top-level menu of the menu bar
// but the application menu, as one flat table of menu records that the
// toolkit's menu-bar builder turns into menus. Which items exist depends on
// a handful of feature tests; the caller asks them and passes the answers,
// so the table is a function of its flags alone.

#include "toolkit/window/menus/menu.h"

#include <array>
#include <cstddef>
#include <cstdint>

struct MainMenuFlags
{
    bool fadeSubmenu = false;         // the Fade group as a submenu, else loose lines in Effects
    bool oneClickMaster = false;      // "One Click Master..." (4619)
    bool aiVocalCleanup = false;      // "AI Vocal Cleanup" (7050 twice, 7055)
    bool aiVoiceCleanup = false;      // 7035 named "AI Voice Cleanup", else "Noise Cleanup"
    bool removeClipping = false;      // "Remove Clipping" (4450)
    bool updateBpm = false;           // "Update Beats per Minute (BPM)" (1033)
    bool onlineDrumIsolation = false; // 7042
    bool onlineDrumRemoval = false;   // 7043
    bool speechSubmenu = false;       // the "Navigate Speech" submenu with 7016 and 7017
};

// Room for the longest tree (409 records with every flag on) and a margin.
constexpr size_t kMenuDescriptionCapacity = 430;

// The list the menu bar is built from and the feature search walks. It
// never writes past its capacity: a record that would not fit is refused.
struct LMenuDescription
{
    std::array<LMenuTableEntry, kMenuDescriptionCapacity> entries{};
    uint64_t count = 0;

    bool Append(int32_t command, const char* title);
    void Clear() { count = 0; }
    const LMenuTableEntry* begin() const { return entries.data(); }
    const LMenuTableEntry* end() const { return entries.data() + count; }
};

// Appends the whole tree to the list; false when a record did not fit.
bool FillMainMenuDescription(const MainMenuFlags& flags, LMenuDescription* list);

// The seven related programs of File > Launch, in menu order.
struct RelatedProgramItem
{
    int32_t command;
    const char* title;
};
extern const RelatedProgramItem kRelatedProgramItems[7];

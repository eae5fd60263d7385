#pragma once

// The user's key macros: a key bound to a list of commands the main window
// runs in order. The main window holds the live list and the run state; the
// Keys page edits a copy and writes "keys.dat" when the options are
// confirmed.
//
// "keys.dat", little-endian: the version byte 0, then per macro the u32 key
// code, the two flag bytes of the key, two zero bytes, the command count
// (u8) and that many u32 command ids. No count of macros, no trailer.

#include "toolkit/window/base/keys.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The file stores the count in one byte.
inline constexpr size_t kMaxMacroCommands = 255;

struct LKRMacroKeys
{
    LKey key;
    std::vector<int32_t> commands;
};

struct KRMacroKeysManager
{
    int32_t state = 0; // 0 idle, 1 a macro runs, 2 stop the running macro
    std::vector<LKRMacroKeys> macros;

    // The first macro whose 32-bit key code equals the key's, or null.
    const LKRMacroKeys* Find(LKey key) const;
    void Clear() { macros.clear(); }
};

// The whole file for the list. A macro longer than kMaxMacroCommands keeps
// its first 255 commands, so the count byte and the ids agree.
std::vector<uint8_t> EncodeMacroKeys(const std::vector<LKRMacroKeys>& macros);

// Replaces the file at path with the list: the file is opened (created when
// missing, never truncated) and locked exclusively without waiting, and the
// new bytes go through a temporary file renamed over it, so a failed write
// leaves the old macros on disk. False when it could not be opened, locked
// or written.
bool WriteMacroKeysFile(const char* path, const std::vector<LKRMacroKeys>& macros);

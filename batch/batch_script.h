#pragma once

// Batch script files (".krb"): one version byte, then one record per command
// {u32 id, u32 n, n bytes of its parameter block}, little-endian, no count.

#include "editor/commands/lists/batch_state.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform {
class View;
}

constexpr uint8_t kBatchScriptVersion = 1;
// No command's block comes near this; a larger length is a damaged file, not
// a reason to allocate.
constexpr uint32_t kBatchScriptMaxBlock = 64 * 1024;
constexpr int32_t kStereoPanCommand = 4023;

enum class BatchScriptRead
{
    kRead,     // every whole record read (a tail cut inside an id or length is dropped)
    kMissing,  // could not be opened
    kCorrupt,  // a block length above the limit ended the read
    kCutShort, // the last record's block was cut by the end of the file and dropped
};

// Reads the records of the script at path under a shared lock. version gets
// the first byte (0 for an empty file); the records read before a fault stay
// in out.
BatchScriptRead ReadBatchScriptFile(const std::string& path, uint32_t* version,
                                    std::vector<CommandDataItem>* out);

// The bytes of a script holding the commands.
std::vector<uint8_t> EncodeBatchScript(const std::vector<CommandDataItem>& commands);

// Writes the script whole through a temporary file renamed over path while
// an existing script is locked; a failure leaves the old file as it was.
bool WriteBatchScriptFile(const std::string& path, const std::vector<CommandDataItem>& commands);

// WriteBatchScript: on failure shows "File Error" over owner; true when written.
bool WriteBatchScript(platform::View* owner, const std::string& path,
                      const std::vector<CommandDataItem>& commands);

// Asks the settings of one command again (the editor's settings step); true
// when confirmed.
using BatchCommandEditor = std::function<bool(CommandDataItem* command)>;

// Replaces state->commands with the script named by loadedScript.path, else
// by "BatchConverter"/"LoadedFile" (which remembers the path either way). A
// missing file leaves the list empty without a message; a damaged one keeps
// what was read before the damage. A Stereo Pan record of a version-0 script
// shows its message and goes through editStereoPan (left out when cancelled
// or without an editor). Clears loadedScript.modified.
BatchScriptRead LoadBatchScript(KRBatchStateData* state, platform::View* owner,
                                const BatchCommandEditor& editStereoPan);

// "Settings"/"OpenBatchFileDir", else "Settings"/"OpenFileDir", else the
// user's Music folder.
std::string GetBatchScriptFolder();

#pragma once

// Finding VST plug-ins: the search folders, the folder search that lists the
// plug-ins that work (sorted by name without regard to case) and names the
// ones that do not, the list kept in the settings so later runs need not
// search again, and the "VSTPluginValidator" run mode that probes one
// plug-in in a child process. Every candidate is probed in that child
// first, with a time limit: a plug-in that crashes or hangs there is named
// unsupported and is never loaded into the program with the user's work.

#include "effects/plugins/plugin_info.h"

#include <cstdint>
#include <string>
#include <vector>

class HelperProcessChannel;
class LTaskContext;

inline constexpr const char* kVSTSearchPathsSection = "VST Search Paths";
inline constexpr const char* kVSTValidatorMode = "VSTPluginValidator";

struct VSTSearchRequest
{
    std::string path;          // a folder, or a file standing for its folder and name pattern
    bool recurse = false;      // descend into sub-folders that are not bundles
    std::vector<LSoundPluginInfo>* plugins = nullptr; // accepted, sorted; may be null
    std::vector<std::string>* unsupported = nullptr;  // new names go to the front; may be null
    uint32_t mode = 0;         // 0 effects, 1 instruments
};

// The request the validator child reads: a 272-byte record, echoed in the
// answer. A path of 260 bytes or more fills the path field without a NUL and
// its remaining bytes follow the record (u32 count, then the bytes), so the
// child probes the whole path.
struct VSTValidatorRequest
{
    char path[260];
    int32_t repeatCount;
    uint64_t parentView; // 0: no editor test
} __attribute__((packed));
static_assert(sizeof(VSTValidatorRequest) == 272);
// The longest path rest a child accepts after the record.
inline constexpr uint32_t kVSTValidatorPathRestLimit = 1u << 20;

// The bytes a parent writes for path: the record, then the path's rest if any.
std::string EncodeVSTValidatorRequest(const std::string& path, int32_t repeatCount, uint64_t parentView);

// The enabled user folders, then ~/.vst, /usr/local/lib/vst, /usr/lib/vst,
// ~/.vst3, /usr/local/lib/vst3, /usr/lib/vst3, each followed by ';'.
void GetVSTSearchPaths(std::string& out);

// 0 finished, 1 cancelled. A cancelled search keeps what it found.
uint32_t SearchVSTFolder(LTaskContext* context, const VSTSearchRequest& request);
// Appends every folder below folder (bundles included); 1 when cancelled.
uint32_t CollectSubfolders(LTaskContext* context, std::vector<std::string>& list, const std::string& folder);
// The request's folder and every folder below it, each without recursion.
uint32_t SearchVSTFolderTree(LTaskContext* context, const VSTSearchRequest& request);

// "VST"/"ValidatorHWnd" as "%lld"; 0 when no search runs.
void SetValidatorWindow(uint64_t handle);
// "VSTs Counts", "VSTName %d" and "VSTPath %d" at the entries' list positions.
void WriteVSTList(const std::vector<LSoundPluginInfo>& list, const char* section);
// Appends the stored entries; loads no plug-in.
void ReadVSTList(std::vector<LSoundPluginInfo>& list, const char* section);
// A value under the section's own key or below "section/", without regard to case.
bool SettingsSectionExists(const char* section);

// The program the probes run as "<program> -exe VSTPluginValidator";
// the running program by default.
void SetVSTValidatorProgram(const std::string& path);
// How long a silent probe may take before it counts as hung (ms).
void SetVSTValidatorTimeLimit(uint32_t ms);
// Probes path in the child: 0 valid, 1 cancelled, 2 not valid (also crashed or hung).
int ProbeVSTPlugin(LTaskContext* context, const std::string& path);

// The run mode's work on a read request and its whole path: 0 valid,
// 1 cancelled, 2 not valid.
int ValidateVSTPlugin(LTaskContext* context, const std::string& path, const VSTValidatorRequest& request);
// Registers "VSTPluginValidator" with the "-exe" run modes (once).
void RegisterVSTValidatorRunMode();

#pragma once

// The plug-in host's list entries for Audio Unit components: one component
// named by its description, shared through counted references. Linux has no
// Audio Unit components: an entry keeps and compares its record, but no
// component is ever found, so no processing object is ever made.

#include "effects/plugins/plugin_info.h"

#include <cstdint>
#include <vector>

// An Audio Unit component description (four-character codes).
struct AudioComponentDescription
{
    uint32_t componentType = 0;
    uint32_t componentSubType = 0;
    uint32_t componentManufacturer = 0;
    uint32_t componentFlags = 0;
    uint32_t componentFlagsMask = 0;
};

inline constexpr uint32_t kAudioUnitTypeMusicDevice = 0x61756D75; // 'aumu'

enum LAudioUnitEntryKind : int32_t
{
    kPluginEntryKind0 = kPluginKindUndefined,
    kPluginEntryKind1 = kPluginKindVST,
    kAudioUnitEntryKind = kPluginKindAudioUnit,
};

// The Audio Unit identity record: one component named by its description.
class LAudioUnitEntry : public LSoundPluginInfoBase
{
public:
    // Kind 2, empty name, the creator's use.
    LAudioUnitEntry();

    // A copy of the entry for the processing object; null when the component
    // cannot be instantiated (always on Linux). Leaves no copy behind.
    LSoundPlugin* CreateProcess() const override;
    // "%sPluginType" 2 and the three codes as signed decimals.
    void SaveSettings(const char* prefix) const override;
    // Reads the three codes and resolves the component.
    void LoadSettings(const char* prefix) override;
    // Container 16384 {kind, name}, then the description as 20 raw bytes (8196).
    void WriteChunks(LSDFWriter& writer) const override;
    void ReadChunks(LSDFReader& reader, const LSDFChunk& chunk) override;
    bool IsAvailable() const override { return valid; }
    bool IsPresent() const override { return true; }
    bool IsInstrument() const override { return description.componentType == kAudioUnitTypeMusicDevice; }
    // Equal components: the other is an Audio Unit entry with the same type, subtype and maker.
    bool Equals(const LSoundPluginInfoBase& other) const override;
    bool Differs(const LSoundPluginInfoBase& other) const override { return !Equals(other); }

    // Stores the description and takes the installed component's name; a
    // component that is not installed leaves the name empty and valid false.
    void ResolveComponent(const AudioComponentDescription& d);

    AudioComponentDescription description;
    bool valid = false; // the component was found
};

// Whether the system offers a component of that description; never on Linux.
bool FindAudioUnitComponent(const AudioComponentDescription& description);

// Appends the installed Audio Unit effects a user can choose from (effects,
// music effects, offline effects; instruments are not among them). Linux
// has no Audio Unit components, so nothing is appended.
void EnumerateAudioUnits(std::vector<LSoundPluginInfo>& out);

// The holder of an entry: one counted use of its record.
using LAudioUnitEntryRef = LSoundPluginInfo;

// A list of nodes each holding two buffers (either may be null).
struct LBufferPairNode
{
    LBufferPairNode* next = nullptr;
    float* first = nullptr;
    float* second = nullptr;
};
// Frees every node from the head on, with both of its buffers; the head ends null.
void FreeBufferPairList(LBufferPairNode*& head);

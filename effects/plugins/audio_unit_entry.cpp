/*
 * Keeps the identity of an Audio Unit component and carries it through settings and chunk files,
 * on a system where no such component can be found. Both ways of loading end in ResolveComponent,
 * which sets the description, the name and the valid flag together. CreateProcess depends on that
 * flag, so here it ends with null. The stored forms differ: the chunk keeps all five description
 * words, the settings keep the three codes that Equals compares.
 */
#include "effects/plugins/audio_unit_entry.h"

#include "core/files/sdf_reader.h"
#include "core/files/sdf_writer.h"
#include "core/settings/settings_store.h"

#include <cstring>
#include <string>

namespace {

// The description as stored: five u32 in order, little-endian.
void PutDescription(const AudioComponentDescription& d, uint8_t out[20])
{
    // This order is the file layout and must match TakeDescription. Shifting makes the bytes
    // little-endian on any machine: 0x61756D75 is written as 75 6D 75 61.
    const uint32_t v[5] = {d.componentType, d.componentSubType, d.componentManufacturer, d.componentFlags,
                           d.componentFlagsMask};
    for (int i = 0; i < 5; ++i)
        for (int b = 0; b < 4; ++b)
            out[i * 4 + b] = uint8_t(v[i] >> (8 * b));
}

AudioComponentDescription TakeDescription(const uint8_t in[20])
{
    uint32_t v[5];
    // Each byte is widened to uint32_t before the shift; a plain int would overflow when a top
    // byte of 128 or more moves up by 24.
    for (int i = 0; i < 5; ++i)
        v[i] = uint32_t(in[i * 4]) | uint32_t(in[i * 4 + 1]) << 8 | uint32_t(in[i * 4 + 2]) << 16 |
               uint32_t(in[i * 4 + 3]) << 24;
    return {v[0], v[1], v[2], v[3], v[4]};
}

std::string Key(const char* prefix, const char* name)
{
    // A null prefix counts as none, so "Type" alone is then the key; the prefix "A" gives "AType".
    return std::string(prefix ? prefix : "") + name;
}

// The host's processing object, which would keep its own use of the entry.
// Linux has no Audio Unit host, so there is never one.
LSoundPlugin* CreateAudioUnitProcess(const LAudioUnitEntry&)
{
    return nullptr;
}

} // namespace

LAudioUnitEntry::LAudioUnitEntry()
{
    kind = kAudioUnitEntryKind;
    SetName("");
    // The creator holds the first use and gives it back with Release, as CreateProcess does with
    // its copy.
    useCount = 1;
}

bool FindAudioUnitComponent(const AudioComponentDescription&)
{
    return false; // no Audio Unit host on Linux
}

void EnumerateAudioUnits(std::vector<LSoundPluginInfo>&)
{
    // No component of any kind is installed here: the list stays as it was.
}

void LAudioUnitEntry::ResolveComponent(const AudioComponentDescription& d)
{
    description = d;
    SetName("");
    // The component's own name would come from the system here.
    valid = FindAudioUnitComponent(description);
}

LSoundPlugin* LAudioUnitEntry::CreateProcess() const
{
    // The copy takes over the resolved state as it stands, without looking the component up again.
    auto* copy = new LAudioUnitEntry;
    copy->SetName(name);
    copy->kind = kind;
    copy->description = description;
    copy->valid = valid;
    LSoundPlugin* process = copy->IsAvailable() ? CreateAudioUnitProcess(*copy) : nullptr;
    // Drops the creator's use on both paths, so when no process was made the copy does not outlive
    // this call.
    copy->Release();
    return process;
}

void LAudioUnitEntry::SaveSettings(const char* prefix) const
{
    WriteSettingInt("Settings", Key(prefix, "PluginType").c_str(), kAudioUnitEntryKind);
    // The codes are unsigned but stored as signed integers: 0x61756D75 is written as 1635085685,
    // and a code from 0x80000000 up as a negative number. LoadSettings casts back and gets the
    // same bits.
    WriteSettingInt("Settings", Key(prefix, "Type").c_str(), int32_t(description.componentType));
    WriteSettingInt("Settings", Key(prefix, "SubType").c_str(), int32_t(description.componentSubType));
    WriteSettingInt("Settings", Key(prefix, "componentManufacturer").c_str(),
                    int32_t(description.componentManufacturer));
}

void LAudioUnitEntry::LoadSettings(const char* prefix)
{
    // The two flag words are not among the settings, so they stay at 0 here.
    AudioComponentDescription d;
    d.componentType = uint32_t(ReadSettingInt("Settings", Key(prefix, "Type").c_str(), 0));
    d.componentSubType = uint32_t(ReadSettingInt("Settings", Key(prefix, "SubType").c_str(), 0));
    d.componentManufacturer =
        uint32_t(ReadSettingInt("Settings", Key(prefix, "componentManufacturer").c_str(), 0));
    ResolveComponent(d);
}

void LAudioUnitEntry::WriteChunks(LSDFWriter& writer) const
{
    WriteNameAndKind(writer);
    uint8_t raw[20];
    PutDescription(description, raw);
    writer.WriteRaw(kPluginInfoDescriptionChunk, raw, sizeof raw);
}

void LAudioUnitEntry::ReadChunks(LSDFReader& reader, const LSDFChunk& chunk)
{
    LSDFChunkIterator it;
    if (reader.BeginChildren(&it, chunk)) {
        do {
            const LSDFChunk& c = it.Current();
            if (c.id == kPluginInfoDescriptionChunk) {
                uint8_t raw[20] = {};
                // A description chunk that yields fewer than 20 bytes is ignored, and the
                // description stays as it was.
                if (reader.ReadInto(c, raw, sizeof raw) == sizeof raw)
                    description = TakeDescription(raw);
            } else if (c.id == kPluginInfoContainerChunk) {
                ReadNameAndKind(reader, c);
            }
        } while (it.Next());
    }
    // Runs after the loop, so the children may come in any order. It also resets the name that was
    // read from the container.
    ResolveComponent(description);
}

bool LAudioUnitEntry::Equals(const LSoundPluginInfoBase& other) const
{
    if (other.GetKind() != kAudioUnitEntryKind)
        return false;
    // The kind is compared first and the cast checked as well, so a record of another class that
    // reports this kind compares as different. The flags take no part.
    const auto* o = dynamic_cast<const LAudioUnitEntry*>(&other);
    return o && o->description.componentType == description.componentType &&
           o->description.componentSubType == description.componentSubType &&
           o->description.componentManufacturer == description.componentManufacturer;
}

void FreeBufferPairList(LBufferPairNode*& head)
{
    while (LBufferPairNode* node = head) {
        // The head moves on before its node is freed, since next could not be read afterwards.
        // Both buffers must come from new[]; null ones are fine to delete.
        head = node->next;
        delete[] node->first;
        delete[] node->second;
        delete node;
    }
}

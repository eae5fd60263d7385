/*
 * Keeps plug-in records of different kinds behind one counted holder and moves them to and from
 * settings, chunk files and fixed records. Both readers in LSoundPluginInfo take the kind first,
 * have CreatePluginInfo make the matching record, and let that record read the rest. Records start
 * with no references and are deleted when the last holder releases them. Stored kinds pass through
 * KeptKind, so an unknown number becomes the undefined kind.
 */
#include "effects/plugins/plugin_info.h"

#include "core/files/sdf_reader.h"
#include "core/files/sdf_writer.h"
#include "core/settings/settings_store.h"
#include "effects/plugins/audio_unit_entry.h"
#include "effects/plugins/host/vst_plugin_info.h"

#include <cstring>
#include <string>

namespace {

std::string Key(const char* prefix, const char* name)
{
    return std::string(prefix ? prefix : "") + name;
}

// Takes 64 bits so that a large stored value is compared whole, before it is narrowed.
int32_t KeptKind(int64_t stored)
{
    return stored == kPluginKindVST || stored == kPluginKindAudioUnit ? int32_t(stored)
                                                                      : kPluginKindUndefined;
}

// Reads low byte first and moves the cursor only on success. The cursor is checked against size
// before subtracting, which would otherwise wrap. With size 6 and cursor 4, two bytes remain and
// the read fails.
bool ReadU32(const uint8_t* data, size_t size, size_t* cursor, uint32_t* out)
{
    if (*cursor > size || size - *cursor < 4)
        return false;
    *out = uint32_t(data[*cursor]) | uint32_t(data[*cursor + 1]) << 8 | uint32_t(data[*cursor + 2]) << 16 |
           uint32_t(data[*cursor + 3]) << 24;
    *cursor += 4;
    return true;
}

} // namespace

LSoundPluginInfoBase::LSoundPluginInfoBase()
{
    SetName("Undefined Plugin Type");
}

// Null gives an empty name and longer text is cut to leave room for the NUL. memmove allows text
// to point into name itself.
void LSoundPluginInfoBase::SetName(const char* text)
{
    size_t n = text ? strnlen(text, sizeof name - 1) : 0;
    if (n)
        std::memmove(name, text, n);
    name[n] = 0;
}

// A count of 0 also deletes, so a new record that no holder took can be dropped with the same
// call.
void LSoundPluginInfoBase::Release()
{
    if (useCount == 0 || --useCount == 0)
        delete this;
}

void LSoundPluginInfoBase::SavePluginType(const char* family) const
{
    WriteSettingInt("Settings", Key(family, "PluginType").c_str(), kind);
}

void LSoundPluginInfoBase::LoadPluginType(const char* family)
{
    kind = KeptKind(ReadSettingInt("Settings", Key(family, "PluginType").c_str(), 0));
}

void LSoundPluginInfoBase::SaveSettings(const char* prefix) const
{
    SavePluginType(prefix);
}

void LSoundPluginInfoBase::LoadSettings(const char* prefix)
{
    LoadPluginType(prefix);
}

void LSoundPluginInfoBase::WriteChunks(LSDFWriter& writer) const
{
    writer.WriteUInt32(kPluginInfoKindChunk, uint32_t(kind));
    writer.WriteText(kPluginInfoNameChunk, name);
}

// The qualified call writes just the base's kind and name, even when a derived record has its own
// WriteChunks.
void LSoundPluginInfoBase::WriteNameAndKind(LSDFWriter& writer) const
{
    writer.BeginContainer(kPluginInfoContainerChunk);
    LSoundPluginInfoBase::WriteChunks(writer);
    writer.EndContainer(kPluginInfoContainerChunk);
}

// Accepts the chunks in any order and ignores other ids. A missing or unreadable chunk leaves the
// present value.
void LSoundPluginInfoBase::ReadNameAndKind(LSDFReader& reader, const LSDFChunk& chunk)
{
    LSDFChunkIterator it;
    if (!reader.BeginChildren(&it, chunk))
        return;
    do {
        const LSDFChunk& c = it.Current();
        if (c.id == kPluginInfoNameChunk) {
            char text[kPluginTextSize] = {};
            // One byte less than the zeroed buffer is read, so the text always ends in a NUL.
            reader.ReadInto(c, text, sizeof text - 1);
            SetName(text);
        } else if (c.id == kPluginInfoKindChunk) {
            uint32_t k = 0;
            if (reader.ReadUInt32(c, &k))
                kind = KeptKind(int32_t(k));
        }
    } while (it.Next());
}

void LSoundPluginInfoBase::ReadChunks(LSDFReader& reader, const LSDFChunk& chunk)
{
    ReadNameAndKind(reader, chunk);
}

void LSoundPluginInfoBase::ReadBody(const uint8_t* data, size_t size)
{
    size_t cursor = 0;
    uint32_t k = 0;
    if (ReadU32(data, size, &cursor, &k))
        kind = KeptKind(int32_t(k));
    ReadBodyText(data, size, &cursor, name);
}

// Text too long for out is cut, but the cursor still moves past all of it, so the next field is
// read from the right place. For "ab", NUL, "c" from 0, out is "ab" and the cursor 3; without a
// NUL it stops at size.
void ReadBodyText(const uint8_t* data, size_t size, size_t* cursor, char out[kPluginTextSize])
{
    size_t n = 0;
    size_t at = *cursor;
    while (at < size && data[at]) {
        if (n < kPluginTextSize - 1)
            out[n++] = char(data[at]);
        ++at;
    }
    out[n] = 0;
    *cursor = at < size ? at + 1 : size;
}

// Returns a record with a count of 0, which the first holder's AddRef raises to 1. A kind that is
// not known gives a plain base record, never null.
LSoundPluginInfoBase* CreatePluginInfo(int32_t kind)
{
    LSoundPluginInfoBase* record = nullptr;
    if (kind == kPluginKindAudioUnit) {
        record = new LAudioUnitEntry;
        record->SetName("");
    } else if (kind == kPluginKindVST) {
        record = new VSTPluginInfo;
    } else {
        record = new LSoundPluginInfoBase;
    }
    record->useCount = 0;
    return record;
}

LSoundPluginInfo::LSoundPluginInfo(LSoundPluginInfoBase* record)
{
    Set(record);
}

LSoundPluginInfo::LSoundPluginInfo(const LSoundPluginInfo& other)
{
    Set(other.entry);
}

LSoundPluginInfo& LSoundPluginInfo::operator=(const LSoundPluginInfo& other)
{
    if (this != &other)
        Set(other.entry);
    return *this;
}

LSoundPluginInfo::~LSoundPluginInfo()
{
    Set(nullptr);
}

// The new record is referenced before the old one is released. Setting the same record again goes
// from 1 to 2 and back; the other order would delete it at 0 and then store it.
void LSoundPluginInfo::Set(LSoundPluginInfoBase* record)
{
    if (record)
        record->AddRef();
    if (entry)
        entry->Release();
    entry = record;
}

// A holder without a record still writes both chunks, with kind 0 and an empty container. The kind
// goes before the container because ReadChunks needs it to create the record.
void LSoundPluginInfo::Write(LSDFWriter& writer) const
{
    writer.WriteUInt32(kPluginInfoKindChunk, entry ? uint32_t(entry->GetKind()) : 0u);
    writer.BeginContainer(kPluginInfoContainerChunk);
    if (entry)
        entry->WriteChunks(writer);
    writer.EndContainer(kPluginInfoContainerChunk);
}

void LSoundPluginInfo::ReadBody(LSDFReader& reader, const LSDFChunk& chunk)
{
    uint8_t data[LSDFReader::kFixedRecordSize] = {};
    const uint64_t got = reader.ReadInto(chunk, data, sizeof data);
    size_t cursor = 0;
    uint32_t k = 0;
    const bool haveKind = ReadU32(data, size_t(got), &cursor, &k);
    // A short kind makes an undefined record with nothing more to read.
    LSoundPluginInfoBase* record = CreatePluginInfo(haveKind ? int32_t(k) : kPluginKindUndefined);
    // The record gets the bytes after the kind: of 40 bytes read, it sees 36. The base's ReadBody
    // then expects a kind of its own before the name.
    record->ReadBody(data + cursor, haveKind ? size_t(got) - cursor : 0);
    Set(record);
}

// A container that comes before any kind chunk is skipped, and a later kind chunk replaces the
// record made so far. If no kind chunk is found, the holder keeps its present record.
void LSoundPluginInfo::ReadChunks(LSDFReader& reader, const LSDFChunk& chunk)
{
    LSDFChunkIterator it;
    LSoundPluginInfoBase* record = nullptr;
    if (reader.BeginChildren(&it, chunk)) {
        do {
            const LSDFChunk& c = it.Current();
            if (c.id == kPluginInfoKindChunk) {
                uint32_t k = 0;
                reader.ReadUInt32(c, &k);
                if (record)
                    record->Release();
                record = CreatePluginInfo(int32_t(k));
                // This local reference keeps the record alive while it is read. At the end Set
                // raises the count to 2 and the Release returns it to 1, leaving the holder as
                // owner.
                record->AddRef();
            } else if (c.id == kPluginInfoContainerChunk && record) {
                record->ReadChunks(reader, c);
            }
        } while (it.Next());
    }
    if (record) {
        Set(record);
        record->Release();
    }
}

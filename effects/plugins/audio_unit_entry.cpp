#include "effects/plugins/audio_unit_entry.h"

#include <cstring>

void LAudioUnitEntry::SetName(const char* text)
{
    size_t n = text ? strnlen(text, sizeof name - 1) : 0;
    if (n)
        std::memcpy(name, text, n);
    name[n] = 0;
}

bool FindAudioUnitComponent(const AudioComponentDescription&)
{
    return false; // no Audio Unit host on Linux
}

namespace {

// The host's processing object, which would keep its own use of the entry.
// Linux has no Audio Unit host, so there is never one.
LSoundProcess* CreateAudioUnitProcess(const LAudioUnitEntry&)
{
    return nullptr;
}

} // namespace

LSoundProcess* LAudioUnitEntry::CreateProcess() const
{
    auto* copy = new LAudioUnitEntry;
    copy->SetName(name);
    copy->kind = kind;
    copy->description = description;
    copy->valid = valid;
    LSoundProcess* process = copy->IsValid() ? CreateAudioUnitProcess(*copy) : nullptr;
    copy->Release();
    return process;
}

bool LAudioUnitEntry::Equals(const LAudioUnitEntry& other) const
{
    return other.GetKind() == kAudioUnitEntryKind &&
           other.description.componentType == description.componentType &&
           other.description.componentSubType == description.componentSubType &&
           other.description.componentManufacturer == description.componentManufacturer;
}

void LAudioUnitEntry::Release()
{
    if (--useCount == 0)
        delete this;
}

LAudioUnitEntryRef::LAudioUnitEntryRef(LAudioUnitEntry* e) : entry(e)
{
    if (entry)
        entry->AddRef();
}

LAudioUnitEntryRef::LAudioUnitEntryRef(const LAudioUnitEntryRef& other)
    : hostData(other.hostData), entry(other.entry)
{
    if (entry)
        entry->AddRef();
}

LAudioUnitEntryRef& LAudioUnitEntryRef::operator=(const LAudioUnitEntryRef& other)
{
    if (this == &other)
        return *this;
    if (other.entry)
        other.entry->AddRef();
    if (entry)
        entry->Release();
    entry = other.entry;
    hostData = other.hostData;
    return *this;
}

LAudioUnitEntryRef::~LAudioUnitEntryRef()
{
    if (entry)
        entry->Release();
    entry = nullptr;
}

void FreeBufferPairList(LBufferPairNode*& head)
{
    while (LBufferPairNode* node = head) {
        head = node->next;
        delete[] node->first;
        delete[] node->second;
        delete node;
    }
}

#include "effects/processors/sound_process_multi.h"

#include "audio/stream/sound_process.h"
#include "core/files/sdf_reader.h"
#include "core/files/sdf_writer.h"
#include "effects/processors/effect_registry.h"
#include "effects/processors/equalizer.h"

namespace {

constexpr uint16_t kEntryTypeChunk = 8192;
constexpr uint16_t kEntryChunk = 4096;

} // namespace

KRSoundProcessMulti::~KRSoundProcessMulti()
{
    Clear();
}

void KRSoundProcessMulti::Clear()
{
    while (first_) {
        LSoundProcess* p = first_;
        first_ = p->next;
        delete p;
    }
}

bool KRSoundProcessMulti::Unlink(LSoundProcess* process)
{
    for (LSoundProcess** at = &first_; *at; at = &(*at)->next)
        if (*at == process) {
            *at = process->next;
            process->next = nullptr;
            return true;
        }
    return false;
}

void KRSoundProcessMulti::InsertAt(LSoundProcess* process, size_t index)
{
    if (!process)
        return;
    LSoundProcess** at = &first_;
    for (size_t i = 0; *at && i < index; ++i)
        at = &(*at)->next;
    process->next = *at;
    *at = process;
}

void KRSoundProcessMulti::Append(LSoundProcess* process)
{
    if (!process)
        return;
    process->next = nullptr;
    LSoundProcess** at = &first_;
    while (*at)
        at = &(*at)->next;
    *at = process;
}

size_t KRSoundProcessMulti::Count() const
{
    size_t n = 0;
    for (const LSoundProcess* p = first_; p; p = p->next)
        ++n;
    return n;
}

void KRSoundProcessMulti::ReadProcesses(LSDFReader& reader, LSDFChunkIterator& it)
{
    uint32_t type = kNoEffectType;
    if (!it.HasCurrent())
        return;
    do {
        const LSDFChunk& c = it.Current();
        if (c.id == kEntryTypeChunk) {
            // A later type chunk replaces one that no container followed.
            if (!ReadChunkValue(reader, c, &type))
                type = kNoEffectType;
        } else if (c.id == kEntryChunk) {
            if (type == kNoEffectType || type == kEndOfChainType)
                return;
            LSoundProcess* process = CreateSoundProcess(type);
            process->ReadSettings(reader, c);
            if (process->GetTypeId() == EqualizerProcess::kTypeId)
                delete process;
            else
                Append(process);
            type = kNoEffectType;
        }
    } while (reader.Usable() && it.Next());
}

void KRSoundProcessMulti::WriteProcesses(LSDFWriter& writer) const
{
    for (const LSoundProcess* p = first_; p; p = p->next) {
        writer.WriteUInt32(kEntryTypeChunk, static_cast<uint32_t>(p->GetTypeId()));
        writer.BeginContainer(kEntryChunk);
        p->WriteSettings(writer);
        writer.EndContainer(kEntryChunk);
    }
}

void KRSoundProcessMulti::CreateStream(LSoundSource& out, const LSoundSource& input) const
{
    LSoundSource current = input;
    for (LSoundProcess* p = first_; p; p = p->next) {
        if (!p->IsUsable() || p->bypass)
            continue;
        LSoundSource next;
        p->CreateStream(next, current);
        current = next;
    }
    out = current;
}

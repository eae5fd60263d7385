#include "effects/plugins/host/plugin_preset.h"

#include "effects/plugins/host/vst_program_files.h"

#include <cstring>

namespace {

void CopyText(char* out, size_t size, const char* text)
{
    if (!out || size == 0)
        return;
    const size_t n = text ? strnlen(text, size - 1) : 0;
    if (n)
        std::memcpy(out, text, n);
    out[n] = 0;
}

} // namespace

LSoundPluginPresetBase::LSoundPluginPresetBase(const LSoundPluginInfo& identity) : identity(identity) {}

void LSoundPluginPresetBase::GetName(char* out) const
{
    CopyText(out, kPluginTextSize, name);
}

void LSoundPluginPresetBase::SetName(const char* text)
{
    CopyText(name, sizeof name, text);
}

void LSoundPluginPresetBase::Release()
{
    if (useCount == 0 || --useCount == 0)
        delete this;
}

bool VSTProgramPreset::IsValid() const
{
    if (image.bytes.size() < kVSTProgramHeader)
        return false;
    uint32_t magic;
    std::memcpy(&magic, image.bytes.data(), 4);
    return magic == kVSTChunkMagic;
}

void VSTProgramPreset::GetName(char* out) const
{
    char field[28] = {};
    if (image.bytes.size() >= kVSTProgramHeader)
        std::memcpy(field, image.bytes.data() + kVSTProgramNameOffset, 27);
    CopyText(out, kPluginTextSize, field);
}

bool VSTProgramPreset::SaveToFile(const char* path) const
{
    return WriteProgramFile(image, path);
}

bool VSTProgramPreset::LoadFromFile(const char* path)
{
    return ReadProgramFile(image, path) && IsValid();
}

void VSTProgramPreset::SetProgramName(const char* text)
{
    if (image.bytes.size() < kVSTProgramHeader)
        return;
    char field[28] = {};
    CopyText(field, sizeof field, text);
    std::memcpy(image.bytes.data() + kVSTProgramNameOffset, field, sizeof field);
}

int32_t VSTProgramPreset::UniqueId() const
{
    if (image.bytes.size() < kVSTProgramHeader)
        return 0;
    int32_t id;
    std::memcpy(&id, image.bytes.data() + 16, 4);
    return id;
}

LSoundPluginPreset::LSoundPluginPreset(LSoundPluginPresetBase* record)
{
    Reset(record);
}

LSoundPluginPreset::LSoundPluginPreset(const LSoundPluginPreset& other)
{
    Reset(other.record_);
}

LSoundPluginPreset& LSoundPluginPreset::operator=(const LSoundPluginPreset& other)
{
    Reset(other.record_);
    return *this;
}

LSoundPluginPreset::~LSoundPluginPreset()
{
    Reset(nullptr);
}

void LSoundPluginPreset::Reset(LSoundPluginPresetBase* record)
{
    // The new use first: the record may be the one held now.
    if (record)
        record->AddRef();
    if (record_)
        record_->Release();
    record_ = record;
}

void LSoundPluginPreset::GetName(char* out) const
{
    if (record_)
        record_->GetName(out);
    else
        CopyText(out, kPluginTextSize, "");
}

void LSoundPluginPreset::SetName(const char* text)
{
    if (record_)
        record_->SetName(text);
}

/*
 * Stores, names and shares captured plug-in states. A holder changes its counted record in Reset
 * alone, so construction, copying and destruction go through it, and Release deletes the record
 * with its last use. VST programs go through ReadProgramFile and WriteProgramFile, which handle
 * byte order, while Audio Unit data are checked as a property list and then kept byte for byte. A
 * successful Audio Unit load also replaces the identity, so the preset belongs to the component
 * its file names.
 */
#include "effects/plugins/host/plugin_preset.h"

#include "core/files/replace_file.h"
#include "core/formats/property_list.h"
#include "effects/plugins/audio_unit_entry.h"
#include "effects/plugins/host/vst_program_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// Presets are class-info records: anything larger is not one.
constexpr off_t kMaxAudioUnitPresetBytes = 256 << 20;

bool ReadPresetFile(const char* path, std::vector<uint8_t>& out)
{
    out.clear();
    if (!path || !*path)
        return false;
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    // Opening succeeds on directories and devices too, so the type is checked before the size is
    // used for the allocation; the limit is 268435456 bytes.
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= kMaxAudioUnitPresetBytes;
    if (ok) {
        out.resize(size_t(st.st_size));
        size_t got = 0;
        while (ok && got < out.size()) {
            const ssize_t n = read(fd, out.data() + got, out.size() - got);
            // An interrupted read is retried. A read of 0 means the file ended before the size
            // taken above, which fails the load rather than leaving zero bytes at the tail.
            if (n < 0 && errno == EINTR)
                continue;
            ok = n > 0;
            if (ok)
                got += size_t(n);
        }
    }
    close(fd);
    if (!ok)
        out.clear();
    return ok;
}

uint32_t PresetCode(const LPropertyListValue& plist, const char* key)
{
    const LPropertyListValue* v = plist.Find(key);
    int64_t n = 0;
    if (!v || !v->GetInteger(&n))
        return 0;
    // Four-character codes: signed and unsigned forms give the same bits.
    return uint32_t(n);
}

void CopyText(char* out, size_t size, const char* text)
{
    if (!out || size == 0)
        return;
    // Cuts to leave room for the NUL: with size 28, a 40-byte text gives 27 bytes and out[27] = 0.
    // Null text gives an empty string.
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
    // A record no holder ever took has count 0 and is deleted as well, without the count wrapping
    // to 65535.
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
    // Copies 27 of 28 bytes so the field ends in a NUL even when the image's name fills it. The
    // name member that SetName writes plays no part here.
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
    // CopyText writes into a zeroed field and all 28 bytes are stored, so nothing of a longer old
    // name remains after the NUL.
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

bool AudioUnitPreset::SaveToFile(const char* path) const
{
    return !propertyList.empty() && path && *path &&
           WriteFileReplacing(path, propertyList.data(), propertyList.size());
}

bool AudioUnitPreset::LoadFromFile(const char* path)
{
    propertyList.clear();
    std::vector<uint8_t> bytes;
    LPropertyListValue plist;
    if (!ReadPresetFile(path, bytes) || !ReadPropertyList(bytes.data(), bytes.size(), &plist) ||
        plist.kind != LPropertyListValue::kDictionary)
        return false;
    AudioComponentDescription d;
    d.componentType = PresetCode(plist, "type");
    d.componentSubType = PresetCode(plist, "subtype");
    d.componentManufacturer = PresetCode(plist, "manufacturer");
    auto* component = static_cast<LAudioUnitEntry*>(CreatePluginInfo(kPluginKindAudioUnit));
    component->ResolveComponent(d);
    // Reached after every check, so a refused file leaves the old identity in place.
    identity.Set(component);
    propertyList = std::move(bytes);
    return true;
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

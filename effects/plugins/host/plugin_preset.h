#pragma once

// Plug-in preset records: a captured plug-in state with a name and the
// identity of the plug-in it belongs to. Records are shared and counted
// (16-bit use count); LSoundPluginPreset is the holder, and the holder that
// drops the last use deletes the record.

#include "effects/plugins/plugin_info.h"
#include "effects/plugins/vst/vst_plugin_process.h"

#include <cstdint>
#include <string>
#include <vector>

class LSoundPluginPresetBase
{
public:
    // Shares the identity record; use count 0: the taker adds its use.
    explicit LSoundPluginPresetBase(const LSoundPluginInfo& identity);
    LSoundPluginPresetBase(const LSoundPluginPresetBase&) = delete;
    LSoundPluginPresetBase& operator=(const LSoundPluginPresetBase&) = delete;
    virtual ~LSoundPluginPresetBase() = default;

    virtual bool IsValid() const { return false; }
    // out holds kPluginTextSize bytes.
    virtual void GetName(char* out) const;
    virtual void SetName(const char* text);
    virtual bool SaveToFile(const char*) const { return false; }
    virtual bool LoadFromFile(const char*) { return false; }
    // A new holder of the identity record.
    virtual LSoundPluginInfo GetPluginInfo() const { return identity; }

    void AddRef() { ++useCount; }
    void Release();

    char name[kPluginTextSize] = {};
    LSoundPluginInfo identity;
    uint16_t useCount = 0;
};

// One VST 2 program, kept as a program image in host byte order.
class VSTProgramPreset : public LSoundPluginPresetBase
{
public:
    using LSoundPluginPresetBase::LSoundPluginPresetBase;
    // An image that starts with "CcnK".
    bool IsValid() const override;
    // The image's program name; empty without an image.
    void GetName(char* out) const override;
    // A program file, big-endian.
    bool SaveToFile(const char* path) const override;
    // True when the file read as a valid program.
    bool LoadFromFile(const char* path) override;
    // Into the image's program name: at most 27 characters and a NUL.
    void SetProgramName(const char* text);
    // The image's unique id; 0 without an image.
    int32_t UniqueId() const;

    VSTProgramImage image;
};

// A VST 3 preset: the path of its ".vstpreset" file, read only when the
// preset is applied.
class VST3Preset : public LSoundPluginPresetBase
{
public:
    using LSoundPluginPresetBase::LSoundPluginPresetBase;
    bool IsValid() const override { return !path.empty(); }
    // The file is the preset: nothing to write.
    bool SaveToFile(const char*) const override { return true; }
    bool LoadFromFile(const char* file) override
    {
        path = file ? file : "";
        return true;
    }

    std::string path;
};

// An Audio Unit state as property-list data: the unit's class info, as an
// ".aupreset" file holds it.
class AudioUnitPreset : public LSoundPluginPresetBase
{
public:
    using LSoundPluginPresetBase::LSoundPluginPresetBase;
    bool IsValid() const override { return !propertyList.empty(); }
    // The data as they are, replacing the file whole; false without data.
    bool SaveToFile(const char* path) const override;
    // The whole file when it reads as a property list holding a dictionary;
    // its "type", "subtype" and "manufacturer" numbers (0 when absent) name
    // the component that becomes the record's identity. On failure the
    // record holds no data and keeps its identity.
    bool LoadFromFile(const char* path) override;

    std::vector<uint8_t> propertyList;
};

// One counted use of a preset record.
class LSoundPluginPreset
{
public:
    LSoundPluginPreset() = default;
    // Takes a use of record.
    explicit LSoundPluginPreset(LSoundPluginPresetBase* record);
    LSoundPluginPreset(const LSoundPluginPreset& other);
    LSoundPluginPreset& operator=(const LSoundPluginPreset& other);
    ~LSoundPluginPreset();

    bool IsValid() const { return record_ && record_->IsValid(); }
    // out holds kPluginTextSize bytes; empty without a record.
    void GetName(char* out) const;
    void SetName(const char* text);
    bool SaveToFile(const char* path) const { return record_ && record_->SaveToFile(path); }
    LSoundPluginInfo GetPluginInfo() const { return record_ ? record_->GetPluginInfo() : LSoundPluginInfo(); }
    LSoundPluginPresetBase* Get() const { return record_; }
    void Reset(LSoundPluginPresetBase* record = nullptr);

private:
    LSoundPluginPresetBase* record_ = nullptr;
};

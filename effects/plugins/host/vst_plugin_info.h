#pragma once

// The VST identity record: a plug-in named by the path of its library. Paths
// compare byte for byte. Reading a record from chunks, a chunk body or the
// settings probes the path: the plug-in's own name and whether it loads and
// is an instrument. The probe loads only a path the user's search validated;
// any other reads back as not available under its file title.

#include "effects/plugins/plugin_info.h"

#include <string>

class VSTPluginInfo : public LSoundPluginInfoBase
{
public:
    // Kind 1, empty path, not available, not an instrument.
    VSTPluginInfo();
    // available = the file exists.
    VSTPluginInfo(const char* path, const char* name);

    // A new loaded process when available; null otherwise.
    LSoundPlugin* CreateProcess() const override;
    // "%sPluginType" 1 and "%sPath".
    void SaveSettings(const char* prefix) const override;
    // Reads "%sPath" and probes it.
    void LoadSettings(const char* prefix) override;
    // Container 16384 {kind, name}, then the path (8192).
    void WriteChunks(LSDFWriter& writer) const override;
    // u32 kind, name (cut to 259 bytes), the whole path, then the probe. A
    // path the record ends inside is refused with a message on stderr: the
    // record keeps its stored name, no path and is not available.
    void ReadBody(const uint8_t* data, size_t size) override;
    void ReadChunks(LSDFReader& reader, const LSDFChunk& chunk) override;
    bool IsAvailable() const override { return available; }
    bool IsPresent() const override;
    bool IsInstrument() const override { return instrument; }
    bool Equals(const LSoundPluginInfoBase& other) const override;
    bool Differs(const LSoundPluginInfoBase& other) const override { return !Equals(other); }

    // Name, available and instrument from a temporary process on the path.
    void Probe();

    std::string path;
    bool available = false;
    bool instrument = false;
};

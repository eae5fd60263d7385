/*
 * Keeps a VST plug-in's identity as a library path and stores it in settings or chunks. Reading a
 * record back ends in Probe, which derives the name and the availability and instrument flags from
 * the path; a body whose path is cut returns before it. CreateProcess then relies on the available
 * flag those steps left and builds a new process for the caller to own.
 */
#include "effects/plugins/host/vst_plugin_info.h"

#include "core/files/sdf_reader.h"
#include "core/files/sdf_writer.h"
#include "core/settings/settings_store.h"
#include "core/text/paths.h"
#include "core/text/string_long.h"
#include "effects/plugins/host/validated_plugins.h"
#include "effects/plugins/vst/vst_plugin_process.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

VSTPluginInfo::VSTPluginInfo()
{
    kind = kPluginKindVST;
    SetName("");
}

VSTPluginInfo::VSTPluginInfo(const char* p, const char* n) : VSTPluginInfo()
{
    path = p ? p : "";
    SetName(n);
    available = FileExists(path.c_str());
}

LSoundPlugin* VSTPluginInfo::CreateProcess() const
{
    if (!available)
        return nullptr;
    auto* process = new VSTPluginProcess(path);
    // An unusable process is deleted here, so the caller gets either a usable one or null.
    if (!process->IsUsable()) {
        delete process;
        return nullptr;
    }
    return process;
}

bool VSTPluginInfo::IsPresent() const
{
    return !path.empty() && FileExists(path.c_str());
}

bool VSTPluginInfo::Equals(const LSoundPluginInfoBase& other) const
{
    if (other.GetKind() != kPluginKindVST)
        return false;
    // The kind is a plain value that does not prove the type, so the cast confirms it before path
    // is read.
    const auto* o = dynamic_cast<const VSTPluginInfo*>(&other);
    return o && o->path == path;
}

void VSTPluginInfo::SaveSettings(const char* prefix) const
{
    const std::string p = prefix ? prefix : "";
    WriteSettingInt("Settings", (p + "PluginType").c_str(), kPluginKindVST);
    WriteSettingString(kSettingsCurrentUser, "Settings", (p + "Path").c_str(), path.c_str());
}

void VSTPluginInfo::LoadSettings(const char* prefix)
{
    const std::string p = prefix ? prefix : "";
    LStringLongTemplate<char> text;
    ReadSettingLongString(kSettingsCurrentUser, "Settings", (p + "Path").c_str(), "", &text);
    path.assign(text.Data() ? text.Data() : "", text.Length());
    Probe();
}

void VSTPluginInfo::WriteChunks(LSDFWriter& writer) const
{
    WriteNameAndKind(writer);
    writer.WriteText(kPluginInfoPathChunk, path.c_str());
}

void VSTPluginInfo::ReadBody(const uint8_t* data, size_t size)
{
    LSoundPluginInfoBase::ReadBody(data, size);
    // Set again after the base call, so the kind stored in the body does not decide it.
    kind = kPluginKindVST;
    // The name was read by the base; the path follows it.
    size_t cursor = 4;
    char skipped[kPluginTextSize];
    ReadBodyText(data, size, &cursor, skipped);
    // The path is read whole. One the record ends inside was cut where the
    // record was stored or read, and a cut path names another file: refused.
    const auto* start = reinterpret_cast<const char*>(data) + std::min(cursor, size);
    const size_t left = size - std::min(cursor, size);
    const size_t n = strnlen(start, left);
    // No NUL was found in the bytes left: 10 bytes left without one give n = 10 and are refused.
    // With 0 left the path is simply empty and goes on to Probe.
    if (n == left && n > 0) {
        path.clear();
        available = false;
        instrument = false;
        std::fprintf(stderr,
                     "klangor: VST plug-in \"%s\" not read: its stored path runs to the end of its record "
                     "(at most %llu bytes), and a cut path would name another file: %.*s...\n",
                     GetName(), static_cast<unsigned long long>(LSDFReader::kFixedRecordSize), int(n), start);
        return;
    }
    path.assign(start, n);
    Probe();
}

void VSTPluginInfo::ReadChunks(LSDFReader& reader, const LSDFChunk& chunk)
{
    LSDFChunkIterator it;
    if (reader.BeginChildren(&it, chunk)) {
        do {
            const LSDFChunk& c = it.Current();
            if (c.id == kPluginInfoPathChunk) {
                std::vector<uint8_t> data;
                if (reader.ReadData(c, &data)) {
                    size_t n = 0;
                    while (n < data.size() && data[n])
                        ++n;
                    path.assign(reinterpret_cast<const char*>(data.data()), n);
                }
            } else if (c.id == kPluginInfoContainerChunk) {
                ReadNameAndKind(reader, c);
            }
        } while (it.Next());
    }
    // Set after the walk, so a kind read from the container does not decide it.
    kind = kPluginKindVST;
    Probe();
}

void VSTPluginInfo::Probe()
{
    // Only a path the user's search validated is loaded; any other stays a name.
    std::unique_ptr<VSTPluginProcess> process(IsValidatedVSTPath(path) ? new VSTPluginProcess(path)
                                                                       : VSTPluginProcess::Unloaded(path));
    char text[kPluginTextSize] = {};
    process->GetDisplayName(text);
    // The file title stands in when the process gives no name, as the record would otherwise show
    // blank.
    if (!text[0])
        GetFileTitle(text, path.c_str());
    SetName(text);
    // Both flags are rewritten on every probe, so values from an earlier path do not remain;
    // instrument is not set without available.
    available = process->IsUsable() && FileExists(path.c_str());
    instrument = available && process->IsInstrument();
}

/*
 * Hosts one plug-in as an effect or instrument: loads it, saves and restores its state, builds its
 * streams and runs its editor window. LoadPlugin fills instance_, taking VST 2 libraries from a
 * cache that keeps them open. ReadSettings parses a file into pending_ and then applies it to a
 * loaded plug-in, or else keeps the raw chunks in kept_ for WriteSettings to return unchanged.
 * After ReadSettings, pending_ stays until the editor opens and is applied once more then;
 * meanwhile its program index stands for the plug-in's. While nothing is loaded, audio passes
 * through and queries give empty answers.
 */
#include "effects/plugins/vst/vst_plugin_process.h"

#include "core/files/sdf_reader.h"
#include "core/files/sdf_writer.h"
#include "core/text/paths.h"
#include "effects/plugins/host/validated_plugins.h"
#include "effects/plugins/host/vst_plugin_info.h"
#include "effects/plugins/vst/vst3_plugin_instance.h"
#include "effects/plugins/vst/vst_plugin_streams.h"
#include "audio/stream/channel_convert.h"
#include "platform/ui/native_child.h"
#include "platform/ui/view.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/window.h"

#include <dlfcn.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <list>

namespace {

// Ids of the chunks in saved settings. Files already written carry them, so changing one makes its
// data unreadable.
constexpr uint16_t kPathChunk = 8192;
constexpr uint16_t kValueChunk = 8193;
constexpr uint16_t kProgramNameChunk = 8194;
constexpr uint16_t kProgramChunk = 8195;
// A VST 3 plug-in's component and controller states, as a ".vstpreset" body.
constexpr uint16_t kVST3StateChunk = 8196;
constexpr int32_t kPluginCommandTarget = 1;

// Packs four characters with the first in the top byte: "CcnK" becomes 0x43636E4B. The array
// length of 5 includes the closing zero, so a literal of another length does not compile.
constexpr uint32_t Magic(const char (&s)[5])
{
    return uint32_t(uint8_t(s[0])) << 24 | uint32_t(uint8_t(s[1])) << 16 | uint32_t(uint8_t(s[2])) << 8 |
           uint32_t(uint8_t(s[3]));
}
constexpr uint32_t kChunkMagic = Magic("CcnK");
constexpr uint32_t kParamListMagic = Magic("FxCk");
constexpr uint32_t kOpaqueChunkMagic = Magic("FPCh");
// The name field starts at 28 and takes 28 bytes, so the body begins at 56.
constexpr size_t kImageHeader = 56;
constexpr size_t kImageNameOffset = 28;

// Libraries accepted in this run, newest first. Never closed: a plug-in may
// leave threads or handlers behind that outlive its objects.
struct ModuleEntry
{
    std::string path;
    void* handle;
    uint32_t uses;
};
// A list keeps its nodes in place, so a pointer from FindModule stays good when another library is
// pushed in front.
std::list<ModuleEntry>& ModuleCache()
{
    static std::list<ModuleEntry> cache;
    return cache;
}

// Compares the path text as it stands; two spellings of one file get separate entries.
ModuleEntry* FindModule(const std::string& path)
{
    for (ModuleEntry& e : ModuleCache())
        if (e.path == path)
            return &e;
    return nullptr;
}

bool IsVST3Path(const std::string& path)
{
    const size_t dot = path.rfind('.');
    const size_t slash = path.find_last_of("/\\");
    // A dot before the last slash belongs to a folder: "/x.vst3/echo" has no extension, while
    // "/x/Echo.VST3" counts once lowered.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return false;
    std::string ext = path.substr(dot);
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return ext == ".vst3";
}

// Writes in the machine's byte order and checks no bounds, so the buffer has to be sized first.
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    std::memcpy(b.data() + at, &v, 4);
}

uint32_t Get32(const uint8_t* b, size_t at)
{
    uint32_t v;
    std::memcpy(&v, b + at, 4);
    return v;
}

// Stops at the first zero, at limit or at the end of the data, so a text stored without a closing
// zero is still read within bounds.
std::string TextOf(const std::vector<uint8_t>& data, size_t limit = std::string::npos)
{
    size_t n = 0;
    while (n < data.size() && data[n] && n < limit)
        ++n;
    return std::string(reinterpret_cast<const char*>(data.data()), n);
}

void CopyOut(char* out, size_t size, const std::string& text)
{
    if (!out || size == 0)
        return;
    const size_t n = std::min(text.size(), size - 1);
    std::memcpy(out, text.data(), n);
    out[n] = 0;
}

} // namespace

// Builds a 56-byte header followed by one of two bodies: the plug-in's own chunk with its size in
// front, or one float per parameter. ApplyImage reads the same layout back. The result is empty
// when there is no loaded plug-in.
VSTProgramImage GetProgramImage(VSTPluginInstance* instance)
{
    VSTProgramImage image;
    if (!instance || !instance->IsLoaded())
        return image;
    const int32_t count = std::max(0, instance->GetParameterCount());
    int32_t chunkSize = 0;
    // This memory is the plug-in's and lasts until the next chunk request, so it is copied below
    // before another is made.
    void* chunk = instance->UsesProgramChunks() ? instance->GetProgramChunk(&chunkSize) : nullptr;
    std::vector<uint8_t>& b = image.bytes;
    const bool opaque = chunk && chunkSize > 0;
    if (opaque)
        b.assign(kImageHeader + 4 + size_t(chunkSize), 0);
    else
        b.assign(std::max<size_t>(64, kImageHeader + 4 * size_t(count)), 0);
    Put32(b, 0, kChunkMagic);
    // Counts what follows the first two fields: an image of 96 bytes stores 88.
    Put32(b, 4, uint32_t(b.size() - 8));
    Put32(b, 8, opaque ? kOpaqueChunkMagic : kParamListMagic);
    Put32(b, 12, 1);
    Put32(b, 16, uint32_t(instance->GetUniqueId()));
    Put32(b, 20, uint32_t(instance->GetVersion()));
    Put32(b, 24, uint32_t(count));
    char name[28] = {};
    instance->GetProgramName(name);
    // At most 27 of the 28 bytes are filled, so the zeroed field stays terminated.
    std::memcpy(b.data() + kImageNameOffset, name, strnlen(name, 27));
    if (opaque) {
        Put32(b, kImageHeader, uint32_t(chunkSize));
        std::memcpy(b.data() + kImageHeader + 4, chunk, size_t(chunkSize));
    } else {
        for (int32_t i = 0; i < count; ++i) {
            const float v = instance->GetParameter(i);
            std::memcpy(b.data() + kImageHeader + 4 * size_t(i), &v, 4);
        }
    }
    return image;
}

// Sets the path and a general identity without touching the library; the loading constructor and
// Unloaded both build on it.
VSTPluginProcess::VSTPluginProcess(const std::string& path, UnloadedTag)
{
    path_ = path;
    info.Set(CreatePluginInfo(kPluginKindVST));
}

VSTPluginProcess::VSTPluginProcess(const std::string& path) : VSTPluginProcess(path, UnloadedTag{})
{
    LoadPlugin();
    SetIdentityFromInstance();
}

// The caller owns the object.
VSTPluginProcess* VSTPluginProcess::Unloaded(const std::string& path)
{
    return new VSTPluginProcess(path, UnloadedTag{});
}

void VSTPluginProcess::SetIdentityFromInstance()
{
    if (!Loaded()) {
        info.Set(CreatePluginInfo(kPluginKindVST));
        return;
    }
    char name[kPluginTextSize] = {};
    GetDisplayName(name);
    // A plug-in that gives no name is shown under its file's title.
    if (!name[0])
        GetFileTitle(name, path_.c_str());
    info.Set(new VSTPluginInfo(path_.c_str(), name));
}

VSTPluginProcess::~VSTPluginProcess()
{
    // Automation goes first, so nothing queued reaches an object being torn down. The editor
    // closes before the plug-in does, since closing it is a call into the plug-in.
    StopAutomation();
    if (editorOpen_)
        CloseEditorWindow();
    if (Loaded())
        instance_->Close();
    instance_.Release();
}

// Drops the instance and what describes it, but leaves path_, pending_ and kept_: LoadPlugin
// starts with this call and still needs the path, and ReadSettings has already filled pending_.
// The library stays open in the cache.
void VSTPluginProcess::UnloadPlugin()
{
    if (editorOpen_)
        CloseEditorWindow();
    if (instance_) {
        if (instance_->IsLoaded())
            instance_->Close();
        instance_.Release();
    }
    library_ = nullptr;
    snapshot_.clear();
}

// Takes one of three routes: a VST 3 bundle, a library already in the cache, or a new library that
// must pass the checks below. Because everything is unloaded first, a failure on any route leaves
// the object without an instance.
void VSTPluginProcess::LoadPlugin()
{
    UnloadPlugin();
    if (path_.empty())
        return;
    if (IsVST3Path(path_)) {
        // A bundle that does not serve (no module, no effect class, no
        // controller) leaves the object unloaded: audio passes through.
        auto v3 = LCountedPtr<VSTPluginInstance>::Adopt(new VST3PluginInstance);
        if (!v3->Load(nullptr, path_.c_str())) {
            v3->Close();
            return;
        }
        instance_ = v3;
        instance_->SetHostObject(this);
        instance_->Open();
        return;
    }
    auto instance = LCountedPtr<VSTPluginInstance>::Adopt(new VSTPluginInstance);

    // A cached library passed the checks when it was first opened, so only its entry point and
    // descriptor have to work again.
    if (ModuleEntry* cached = FindModule(path_)) {
        if (!instance->Load(cached->handle, path_.c_str()))
            return;
        library_ = cached->handle;
        instance_ = instance;
        instance_->SetHostObject(this);
        instance_->Open();
        ++cached->uses;
        TakeDefaultsSnapshot();
        return;
    }

    if (!FileExists(path_.c_str()))
        return;
    // A shared object is its own executable.
    void* handle = dlopen(path_.c_str(), RTLD_LAZY | RTLD_LOCAL);
    if (!handle)
        return;
    // For a library that did not qualify: the instance goes before the code its descriptor may
    // point into.
    auto reject = [&] {
        instance.Release();
        dlclose(handle);
    };
    if (!FindVSTEntryPoint(handle) || !instance->Load(handle, path_.c_str())) {
        reject();
        return;
    }
    // Opened before it is asked anything: plug-ins answer what they can do
    // (receiving MIDI among it) only once open.
    instance->Open();
    // An effect without inputs is not hosted; an instrument is.
    if (!instance->IsValid() || (!instance->IsInstrument() && instance->GetInputCount() == 0)) {
        // The plug-in made its object: let it free it before its code goes.
        instance->Close();
        reject();
        return;
    }
    instance->SetHostObject(this);
    // Entered after the last check, which is what lets the cached route above skip them.
    ModuleCache().push_front({path_, handle, 0});
    library_ = handle;
    instance_ = instance;
    ++ModuleCache().front().uses;
    TakeDefaultsSnapshot();
}

// Keeps the state right after loading, for SetDefaults to play back. VST 3 plug-ins take no
// snapshot.
void VSTPluginProcess::TakeDefaultsSnapshot()
{
    if (!instance_)
        return;
    VSTProgramImage image = GetProgramImage(instance_.Get());
    if (image.bytes.empty())
        return;
    // The name of the program in force, as its list shows it.
    std::memset(image.bytes.data() + kImageNameOffset, 0, 28);
    char name[VSTPluginInstance::kTextSize] = {};
    instance_->GetProgramNameIndexed(instance_->GetProgram(), name);
    std::memcpy(image.bytes.data() + kImageNameOffset, name, strnlen(name, 27));
    snapshot_ = std::move(image.bytes);
}

// Hands back the input itself when nothing is loaded. Otherwise the audio is converted to the
// plug-in's output count, processed and converted back: a mono input through a plug-in with two
// outputs goes 1, 2, 2, 1, so the caller gets the channel count it gave.
void VSTPluginProcess::CreateStream(LSoundSource& out, const LSoundSource& input)
{
    out = input;
    if (!Loaded() || input.IsEmpty())
        return;
    // Done before the channel count is read, so the count comes from the plug-in as it stands
    // after a restart.
    if (instance_->GetKind() == 3)
        static_cast<VST3PluginInstance*>(instance_.Get())->ApplyRestart();
    const int32_t given = input->GetChannels();
    const int32_t wanted = instance_->GetOutputCount();
    LSoundSource in = input;
    if (wanted > 0 && wanted != given)
        ChannelConvertProcess(uint8_t(wanted)).CreateStream(in, input);
    // The cast gives both branches a common base type; the two stream classes do not convert to
    // each other.
    LSoundSource stream(instance_->GetKind() == 3
                            ? static_cast<LSoundSourceBase*>(new VST3EffectStream(in, instance_))
                            : new VSTEffectStream(in, instance_, library_));
    if (stream->GetChannels() != given)
        ChannelConvertProcess(uint8_t(given)).CreateStream(out, stream);
    else
        out = stream;
}

void VSTPluginProcess::CreateInstrumentSource(LSoundSource& out, MidiSequence* sequence, uint32_t track,
                                              uint32_t sampleRate, bool allTracks, bool allNotesOff)
{
    if (!instance_) {
        out = LSoundSource(GetNullSoundSource());
        return;
    }
    // The rate is capped at INT32_MAX because a larger unsigned value would not fit the signed
    // argument.
    out = LSoundSource(new VSTInstrumentStream(sequence, track, int32_t(std::min<uint32_t>(sampleRate, INT32_MAX)),
                                               allTracks, allNotesOff, instance_, library_));
}

void VSTPluginProcess::GetName(char* text, size_t size) const
{
    if (!text || size == 0)
        return;
    char name[kPluginTextSize] = {};
    GetDisplayName(name);
    if (!name[0])
        GetFileTitle(name, path_.c_str());
    CopyOut(text, size, name);
}

// text has to hold VSTPluginInstance::kTextSize bytes, the size the instance copies into.
void VSTPluginProcess::GetDisplayName(char* text) const
{
    if (!text)
        return;
    text[0] = 0;
    if (Loaded())
        instance_->GetName(text);
}

LSoundProcess* VSTPluginProcess::Clone() const
{
    return CreateInstance();
}

LSoundPlugin* VSTPluginProcess::CreateInstance() const
{
    if (Loaded())
        return new VSTPluginProcess(path_);
    // Never loads what this object did not: the copy keeps what was read.
    auto* copy = new VSTPluginProcess(path_, UnloadedTag{});
    copy->kept_ = kept_;
    copy->keptBypass_ = keptBypass_;
    copy->keptValue_ = keptValue_;
    copy->bypass = bypass;
    copy->value = value;
    copy->info = info;
    // pending_ has a single owner, so the copy gets a state of its own.
    if (pending_)
        copy->pending_ = std::make_unique<PendingState>(*pending_);
    return copy;
}

bool VSTPluginProcess::IsUsable() const
{
    // A VST 3 instance is loaded without library_, so the handle is asked for VST 2 only.
    return Loaded() && (instance_->GetKind() == 3 || library_);
}

int32_t VSTPluginProcess::GetParamCount() const
{
    return Loaded() ? instance_->GetParameterCount() : 0;
}

// v points to the bytes of a float, copied out so that it need not be aligned. An index out of
// range is ignored.
void VSTPluginProcess::SetParam(int32_t index, const void* v)
{
    if (!Loaded() || !v || index < 0 || index >= instance_->GetParameterCount())
        return;
    float f;
    std::memcpy(&f, v, sizeof f);
    instance_->SetParameter(index, f);
}

void VSTPluginProcess::GetParamInfo(int32_t index, LSoundProcessParamInfo& out) const
{
    if (!Loaded() || index < 0 || index >= instance_->GetParameterCount())
        return;
    out.Set(LSoundProcessParamInfo::kFloat, 0, 0, "VST Parameter", "");
    // The limits are plus and minus 2 to the power 31 for each parameter; they are not asked of
    // the plug-in.
    out.minimum.Put(-2147483648.0f);
    out.maximum.Put(2147483648.0f);
    out.current.Put(instance_->GetParameter(index));
}

void VSTPluginProcess::WriteOwnSettings(LSDFWriter& writer) const
{
    // The same id is used at two depths: the outer container holds the inner one and the plug-in
    // info, the inner one holds bypass and value. ReadHeaderLevel walks the same nesting, so the
    // two have to change together.
    writer.BeginContainer(kProcessBaseChunk);
    writer.BeginContainer(kProcessBaseChunk);
    writer.WriteByte(kProcessBypassChunk, bypass);
    writer.WriteUInt32(kProcessValueChunk, value);
    writer.EndContainer(kProcessBaseChunk);
    writer.BeginContainer(kPluginInfoContainerChunk);
    info.Write(writer);
    writer.EndContainer(kPluginInfoContainerChunk);
    writer.EndContainer(kProcessBaseChunk);
    writer.WriteText(kPathChunk, path_.c_str());
}

// Writes one of three forms: the live plug-in's state, the chunks exactly as they were read, or,
// when bypass or value changed while unloaded, new settings built from pending_.
void VSTPluginProcess::WriteSettings(LSDFWriter& writer) const
{
    if (Loaded()) {
        WriteOwnSettings(writer);
        const int32_t program = instance_->GetProgram();
        writer.WriteUInt32(kProgramChunk, uint32_t(program));
        char name[VSTPluginInstance::kTextSize] = {};
        instance_->GetProgramNameIndexed(program, name);
        writer.WriteText(kProgramNameChunk, name);
        // Values carry no index; their order in the file is the parameter number, so none may be
        // skipped.
        for (int32_t i = 0; i < instance_->GetParameterCount(); ++i)
            writer.WriteFloat(kValueChunk, instance_->GetParameter(i));
        // A VST 3 plug-in offers no parameters here: its states travel whole.
        std::vector<uint8_t> state;
        if (instance_->GetKind() == 3 &&
            GetVST3StateBytes(static_cast<VST3PluginInstance*>(instance_.Get()), &state) && !state.empty())
            writer.WriteRaw(kVST3StateChunk, state.data(), state.size());
        return;
    }
    // As read, unless the user has since changed what the chain shows.
    if (!kept_.empty() && bypass == keptBypass_ && value == keptValue_) {
        for (const LSDFUnknownChunk& chunk : kept_)
            writer.WriteDeferredChunk(chunk);
        return;
    }
    WriteOwnSettings(writer);
    if (pending_) {
        if (pending_->hasProgram) {
            writer.WriteUInt32(kProgramChunk, pending_->program);
            writer.WriteText(kProgramNameChunk, pending_->programName.c_str());
        }
        for (float v : pending_->values)
            writer.WriteFloat(kValueChunk, v);
        if (!pending_->vst3State.empty())
            writer.WriteRaw(kVST3StateChunk, pending_->vst3State.data(), pending_->vst3State.size());
    }
}

// Reading settings into an object that already runs the same plug-in needs no new validation;
// another path has to pass IsValidatedVSTPath.
bool VSTPluginProcess::MayLoad(const std::string& path) const
{
    if (Loaded() && path == path_)
        return true;
    return IsValidatedVSTPath(path);
}

void VSTPluginProcess::ReadHeaderLevel(LSDFReader& reader, const LSDFChunk& level)
{
    LSDFChunkIterator it;
    if (!reader.BeginChildren(&it, level))
        return;
    do {
        const LSDFChunk& c = it.Current();
        if (c.id == kPluginInfoContainerChunk) {
            info.ReadChunks(reader, c);
        } else if (c.id == kProcessBaseChunk) {
            LSDFChunkIterator h;
            // In a do loop, continue goes to the condition, so an unreadable container is skipped
            // and the next sibling is read.
            if (!reader.BeginChildren(&h, c))
                continue;
            do {
                const LSDFChunk& v = h.Current();
                if (v.id == kProcessBypassChunk) {
                    uint8_t b = 0;
                    // A value that cannot be read leaves the member as it was.
                    if (ReadChunkValue(reader, v, &b))
                        bypass = b != 0;
                } else if (v.id == kProcessValueChunk) {
                    ReadChunkValue(reader, v, &value);
                }
            } while (h.Next());
        }
    } while (it.Next());
}

// Goes over the chunks twice, once to keep them raw and once to parse them, because whether the
// plug-in loads is known only after the path has been read.
void VSTPluginProcess::ReadSettings(LSDFReader& reader, const LSDFChunk& level)
{
    // First every chunk as it stands, for writing back while not loaded.
    LSDFKeptChunks kept;
    LSDFChunkIterator it;
    if (reader.BeginChildren(&it, level)) {
        do {
            if (!reader.Keep(it, &kept))
                break;
            kept.back().order = -1;
        } while (it.Next());
    }

    std::string path;
    auto state = std::make_unique<PendingState>();
    if (reader.BeginChildren(&it, level)) {
        do {
            const LSDFChunk& c = it.Current();
            switch (c.id) {
            case kPathChunk: {
                std::vector<uint8_t> data;
                if (reader.ReadData(c, &data))
                    path = TextOf(data);
                break;
            }
            case kValueChunk: {
                float v = 0.0f;
                // An unreadable value is left out rather than replaced by zero.
                if (ReadChunkValue(reader, c, &v))
                    state->values.push_back(v);
                break;
            }
            case kProgramNameChunk: {
                char text[kPluginTextSize] = {};
                // One byte less than the buffer, so the closing zero survives a text that fills
                // it.
                reader.ReadInto(c, text, sizeof text - 1);
                state->programName = text;
                break;
            }
            case kProgramChunk:
                if (ReadChunkValue(reader, c, &state->program))
                    state->hasProgram = true;
                break;
            case kVST3StateChunk:
                reader.ReadData(c, &state->vst3State);
                break;
            case kProcessBaseChunk:
                ReadHeaderLevel(reader, c);
                break;
            default:
                break;
            }
        } while (it.Next());
    }

    // Decided before path_ is replaced, because MayLoad compares the new path with that of the
    // plug-in still loaded.
    const bool load = FileExists(path.c_str()) && MayLoad(path);
    path_ = path;
    pending_ = std::move(state);
    if (load) {
        LoadPlugin();
    } else {
        UnloadPlugin();
    }
    if (Loaded()) {
        // The live plug-in is now the source for saving, so the raw chunks go. pending_ stays for
        // OpenPluginEditor to apply again.
        kept_.clear();
        ApplyPendingState();
    } else {
        // bypass and value are remembered as read, so WriteSettings can tell whether the raw
        // chunks still match what is shown.
        kept_ = std::move(kept);
        keptBypass_ = bypass;
        keptValue_ = value;
    }
}

// Reads an older-style flat record from a single chunk: a bypass byte, a path ended by zero, a
// 4-byte count and that many floats. With the path "/a" and two values it takes 1 + 3 + 4 + 8 = 16
// bytes.
void VSTPluginProcess::ReadSettingsPositional(LSDFReader& reader, LSDFChunkIterator& it)
{
    if (!it.HasCurrent())
        return;
    std::vector<uint8_t> data;
    if (!reader.ReadData(it.Current(), &data) || data.empty())
        return;
    size_t at = 0;
    bypass = data[at++] != 0;
    size_t end = at;
    while (end < data.size() && data[end])
        ++end;
    std::string path(reinterpret_cast<const char*>(data.data() + at), end - at);
    // A path without its closing zero ends with the data; the limit keeps the offset from passing
    // the end and the subtraction below from wrapping.
    at = std::min(end + 1, data.size());
    auto state = std::make_unique<PendingState>();
    if (data.size() - at >= 4) {
        uint32_t count = Get32(data.data(), at);
        at += 4;
        // Limited to the floats present: a count of 1000 with 12 bytes left becomes 3.
        count = uint32_t(std::min<size_t>(count, (data.size() - at) / 4));
        for (uint32_t i = 0; i < count; ++i, at += 4) {
            float v;
            std::memcpy(&v, data.data() + at, 4);
            state->values.push_back(v);
        }
    }
    const bool load = FileExists(path.c_str()) && MayLoad(path);
    path_ = path;
    // This layout has no chunks to give back, so an unloaded object is later written from
    // pending_.
    kept_.clear();
    pending_ = std::move(state);
    if (load)
        LoadPlugin();
    else
        UnloadPlugin();
    if (Loaded()) {
        SetIdentityFromInstance();
        for (size_t i = 0; i < pending_->values.size() && int32_t(i) < instance_->GetParameterCount(); ++i)
            instance_->SetParameter(int32_t(i), pending_->values[i]);
        // Dropped at once, unlike in ReadSettings, so the editor does not apply these values
        // again.
        pending_.reset();
    } else {
        info.Set(CreatePluginInfo(kPluginKindVST));
    }
}

// The program is chosen before the values are set, because switching programs brings in that
// program's own values and would overwrite them. Values beyond the plug-in's parameter count are
// ignored. pending_ is left in place for the caller to drop.
void VSTPluginProcess::ApplyPendingState()
{
    if (!Loaded() || !pending_)
        return;
    // A stored program the plug-in does not have (another version saved it) is not named.
    if (pending_->hasProgram && pending_->program < uint32_t(std::max(0, instance_->GetProgramCount()))) {
        SelectProgram(int32_t(pending_->program));
        instance_->SetProgramNameIndexed(int32_t(pending_->program), pending_->programName.c_str());
    }
    const int32_t count = instance_->GetParameterCount();
    for (size_t i = 0; i < pending_->values.size() && int32_t(i) < count; ++i)
        instance_->SetParameter(int32_t(i), pending_->values[i]);
    // Set before any stream is made from the effect.
    if (instance_->GetKind() == 3 && !pending_->vst3State.empty())
        SetVST3StateBytes(static_cast<VST3PluginInstance*>(instance_.Get()), pending_->vst3State);
}

bool VSTPluginProcess::HasPluginEditor() const
{
    // The editor draws into a native window of its own over the host view;
    // where the backend has none (headless) no editor is offered.
    return Loaded() && instance_->HasEditor() && platform::NativeChildWindowsAvailable();
}

void VSTPluginProcess::OpenPluginEditor(void* hostView)
{
    if (editorOpen_ || !hostView || !HasPluginEditor())
        return;
    // The plug-in draws into this window, so it has to exist first; if it cannot be made, the
    // plug-in's editor is not opened.
    const uint64_t native = platform::CreateNativeChildWindow(static_cast<platform::View*>(hostView));
    if (!native)
        return;
    nativeEditor_ = native;
    instance_->OpenEditor(reinterpret_cast<void*>(uintptr_t(native)));
    instance_->GetEditorSize(&editorWidth_, &editorHeight_);
    parentView_ = hostView;
    editorOpen_ = true;
    // The stored state is applied a second time now that the editor is open, then dropped. From
    // here on the plug-in's own program is the one reported.
    ApplyPendingState();
    pending_.reset();
}

void VSTPluginProcess::CloseEditorWindow()
{
    // The plug-in leaves the window before the window is destroyed, since its editor draws there.
    if (editorOpen_ && instance_ && instance_->IsLoaded())
        instance_->CloseEditor(reinterpret_cast<void*>(uintptr_t(nativeEditor_)));
    editorOpen_ = false;
    platform::DestroyNativeChildWindow(nativeEditor_);
    nativeEditor_ = 0;
    parentView_ = nullptr;
}

void VSTPluginProcess::ClosePluginEditor()
{
    if (editorOpen_)
        CloseEditorWindow();
}

void VSTPluginProcess::GetEditorSize(uint32_t* width, uint32_t* height) const
{
    int32_t w = 0, h = 0;
    if (Loaded())
        instance_->GetEditorSize(&w, &h);
    if (parentView_) {
        // With the editor open, the size is given in backing pixels: 400 by 300 at a scale of 2
        // becomes 800 by 600. Without a parent view it stays unscaled.
        const double scale = static_cast<platform::View*>(parentView_)->BackingScale();
        w = int32_t(w * scale);
        h = int32_t(h * scale);
    }
    if (width)
        *width = uint32_t(std::max(0, w));
    if (height)
        *height = uint32_t(std::max(0, h));
}

// Tells the window around the editor that a parameter moved, as a posted command. Without an open
// editor in a window the change is not announced.
void VSTPluginProcess::OnParameterAutomated(int32_t index)
{
    auto* view = static_cast<platform::View*>(parentView_);
    if (!editorOpen_ || !view || !view->GetWindow())
        return;
    // The host view may sit inside the window object's own view.
    while (view && !GetBoundWindow(view))
        view = view->Superview();
    if (view)
        PostCommandToViewWindow(view, kPluginCommandTarget,
                                int64_t(reinterpret_cast<intptr_t>(static_cast<LSoundPlugin*>(this))), index);
}

int32_t VSTPluginProcess::GetPresetCount() const
{
    return Loaded() ? instance_->GetProgramCount() : 0;
}

// name has to hold VSTPluginInstance::kTextSize bytes.
void VSTPluginProcess::GetPresetName(int32_t index, char* name) const
{
    if (!name)
        return;
    name[0] = 0;
    if (Loaded())
        instance_->GetProgramNameIndexed(index, name);
}

void VSTPluginProcess::SelectProgram(int32_t index)
{
    if (!Loaded() || index < 0 || index >= instance_->GetProgramCount())
        return;
    instance_->SetProgram(index);
    // Gives an open editor a chance to redraw for the new program.
    instance_->EditorIdle();
    // The stored program stands for the plug-in's until an editor opens; a
    // program chosen meanwhile replaces it, or the index shown would be stale.
    if (pending_ && pending_->hasProgram)
        pending_->program = uint32_t(index);
}

void VSTPluginProcess::ApplyPreset(int32_t index)
{
    SelectProgram(index);
}

void VSTPluginProcess::ApplyProgramData(const void* image, size_t size)
{
    ApplyImage(static_cast<const uint8_t*>(image), size);
}

// Applies an image laid out as GetProgramImage builds it. The body is used when its kind matches
// how the plug-in stores programs, chunk or parameter list, and is ignored otherwise. The image
// stays the caller's.
void VSTPluginProcess::ApplyImage(const uint8_t* b, size_t size)
{
    if (!Loaded())
        return;
    char name[28] = {};
    if (b && size >= kImageHeader) {
        // 27 of the 28 bytes are taken, so name ends with a zero even if the image fills the whole
        // field.
        std::memcpy(name, b + kImageNameOffset, 27);
        const uint32_t kind = Get32(b, 8);
        const bool chunks = instance_->UsesProgramChunks();
        if (kind == kOpaqueChunkMagic && chunks && size >= kImageHeader + 4) {
            // The stored size is cut to what follows the 60 bytes before it: an image of 100 bytes
            // that claims 500 gives 40.
            const uint32_t n = std::min<uint64_t>(Get32(b, kImageHeader), size - kImageHeader - 4);
            // Copied because SetProgramChunk takes a pointer that is not const.
            std::vector<uint8_t> copy(b + kImageHeader + 4, b + kImageHeader + 4 + n);
            instance_->SetProgramChunk(int32_t(n), copy.data());
        } else if (kind == kParamListMagic && !chunks) {
            // Both the stored count and the bytes present limit the loop, and the next line adds
            // the plug-in's own count: 96 bytes hold at most (96 - 56) / 4 = 10 values.
            const int32_t stored = int32_t(std::min<uint64_t>(Get32(b, 24), (size - kImageHeader) / 4));
            const int32_t n = std::min(stored, instance_->GetParameterCount());
            for (int32_t i = 0; i < n; ++i) {
                float v;
                std::memcpy(&v, b + kImageHeader + 4 * size_t(i), 4);
                instance_->SetParameter(i, v);
            }
        }
    }
    // The name goes to the program FindMatchingPreset reports, so the list shows it on the
    // selected entry.
    const int32_t program =
        pending_ && pending_->hasProgram ? int32_t(pending_->program) : instance_->GetProgram();
    instance_->SetProgramNameIndexed(program, name);
}

int32_t VSTPluginProcess::FindMatchingPreset() const
{
    // The stored program comes first, even over a loaded plug-in, until the editor opens and drops
    // it.
    if (pending_ && pending_->hasProgram)
        return int32_t(pending_->program);
    return Loaded() ? instance_->GetProgram() : 0;
}

// Does nothing for a VST 3 plug-in, whose snapshot_ stays empty.
void VSTPluginProcess::SetDefaults()
{
    if (Loaded() && !snapshot_.empty())
        ApplyImage(snapshot_.data(), snapshot_.size());
}

void VSTPluginProcess::UpdateEditor()
{
    if (Loaded())
        instance_->EditorIdle();
}

bool VSTPluginProcess::IsInstrument() const
{
    return Loaded() && instance_->IsInstrument();
}

int32_t VSTPluginProcess::GetMaxInputChannels() const
{
    return Loaded() ? instance_->GetInputCount() : 0;
}

// As with the display and label below, text has to hold VSTPluginInstance::kTextSize bytes and
// comes back empty when nothing is loaded.
void VSTPluginProcess::GetParamName(int32_t index, char* text) const
{
    if (!text)
        return;
    text[0] = 0;
    if (Loaded())
        instance_->GetParameterName(index, text);
}

void VSTPluginProcess::GetParamDisplay(int32_t index, char* text) const
{
    if (!text)
        return;
    text[0] = 0;
    if (Loaded())
        instance_->GetParameterDisplay(index, text);
}

void VSTPluginProcess::GetParamLabel(int32_t index, char* text) const
{
    if (!text)
        return;
    text[0] = 0;
    if (Loaded())
        instance_->GetParameterLabel(index, text);
}

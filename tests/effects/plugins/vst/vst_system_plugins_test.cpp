// Real plug-ins built by others (Debian's lsp-plugins-vst, zynaddsubfx-vst
// and dragonfly-reverb-vst), as the program's default search finds them for
// a user without folders of their own: each library passes the scan's
// validator, is accepted or rejected by the loader's rules, read here
// straight from the published interface, and every accepted effect names
// itself, lists its parameters and turns 10 s of a 1 kHz sine into finite
// output through the effect stream, never writing past the block the host
// hands it. None of it makes a plug-in complain on standard error that it
// was switched off while off.

#include "effects/plugins/vst/vst_plugin_process.h"

#include "audio/stream/sound_source.h"
#include "core/threads/task_context.h"
#include "effects/plugins/host/vst_search.h"
#include "effects/plugins/vst/vst_block.h"
#include "tests/effects/plugins/vst/vst_fixture_helper.h"
#include "tests/installed_package.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// What standard error got while an instance lived.
class CapturedStandardError
{
public:
    explicit CapturedStandardError(const std::string& file) : file_(file)
    {
        fflush(stderr);
        saved_ = dup(2);
        const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        dup2(fd, 2);
        close(fd);
    }
    ~CapturedStandardError() { Restore(); }
    std::string Restore()
    {
        if (saved_ >= 0) {
            fflush(stderr);
            dup2(saved_, 2);
            close(saved_);
            saved_ = -1;
        }
        std::ifstream in(file_);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

private:
    std::string file_;
    int saved_ = -1;
};

// Every VST 2 library under the folders the default search goes through.
std::vector<std::string> DefaultSearchLibraries()
{
    std::string folders;
    GetVSTSearchPaths(folders);
    std::set<std::string> seen;
    std::vector<std::string> paths;
    std::stringstream list(folders);
    for (std::string folder; std::getline(list, folder, ';');) {
        std::error_code error;
        if (folder.empty() || !std::filesystem::is_directory(folder, error))
            continue;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error))
            if (entry.is_regular_file() && entry.path().extension() == ".so" &&
                seen.insert(std::filesystem::canonical(entry.path()).string()).second)
                paths.push_back(entry.path().string());
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

VstIntPtr OracleHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
{
    return opcode == audioMasterVersion ? 2300 : 0;
}

constexpr LSoundTime kRead = 8192; // what a rendering pulls at a time
constexpr LSoundTime kSeconds = 10;

class SineSource : public LSoundSourceBase
{
public:
    SineSource(uint8_t channels, LSoundTime length) : LSoundSourceBase(44100, channels, kPeakBoundUnit), length_(length)
    {
    }
    void Read(float* buffer, LSoundTime frames) override
    {
        for (LSoundTime i = 0; i < frames; ++i) {
            const LSoundTime at = position_ + i;
            const float v = at < length_ ? float(0.5 * std::sin(2 * M_PI * 1000.0 * double(at) / 44100.0)) : 0.0f;
            for (int32_t c = 0; c < channels_; ++c)
                buffer[i * channels_ + c] = v;
        }
        position_ += frames;
    }
    LSoundTime GetPosition() override { return position_; }
    LSoundTime GetLength() override { return length_; }
    void Seek(LSoundTime frame) override { position_ = frame; }

private:
    LSoundTime length_;
    LSoundTime position_ = 0;
};

// The plug-ins' own code is not instrumented, so every processing call runs
// on buffers of twice the block filled with 7.0, checked after the call; the
// host's buffers get what the plug-in wrote inside the block.
struct GuardState
{
    AEffectProcessProc original = nullptr;
    int calls = 0;
    int32_t longest = 0;
    int overrun = 0;
    int notFinite = 0;
};
GuardState* gGuard = nullptr;

void GuardedProcess(AEffect* effect, float** inputs, float** outputs, VstInt32 frames)
{
    GuardState& g = *gGuard;
    ++g.calls;
    g.longest = std::max(g.longest, frames);
    const size_t room = size_t(std::max(frames, kVSTHostBlockFrames)) * 2;
    std::vector<std::vector<float>> in(size_t(std::max(0, effect->numInputs)), std::vector<float>(room, 7.0f));
    std::vector<std::vector<float>> out(size_t(std::max(0, effect->numOutputs)), std::vector<float>(room, 7.0f));
    std::vector<float*> inPtr, outPtr;
    for (size_t c = 0; c < in.size(); ++c) {
        std::copy(inputs[c], inputs[c] + frames, in[c].begin());
        inPtr.push_back(in[c].data());
    }
    for (auto& c : out)
        outPtr.push_back(c.data());
    g.original(effect, inPtr.data(), outPtr.data(), frames);
    for (size_t c = 0; c < out.size(); ++c) {
        if (!std::all_of(out[c].begin() + frames, out[c].end(), [](float v) { return v == 7.0f; }))
            ++g.overrun;
        if (!std::all_of(out[c].begin(), out[c].begin() + frames, [](float v) { return std::isfinite(v); }))
            ++g.notFinite;
        std::copy(out[c].begin(), out[c].begin() + frames, outputs[c]);
    }
    for (const auto& c : in)
        if (!std::all_of(c.begin() + frames, c.end(), [](float v) { return v == 7.0f; }))
            ++g.overrun;
}

// Restored by hand while the plug-in is still open: its descriptor is the
// plug-in's own memory, freed by effClose.
struct Guard
{
    explicit Guard(AEffect* effect) : effect(effect)
    {
        state.original = effect->processReplacing;
        gGuard = &state;
        if (state.original)
            effect->processReplacing = &GuardedProcess;
    }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
    ~Guard() { Restore(); }
    void Restore()
    {
        if (!effect)
            return;
        effect->processReplacing = state.original;
        effect = nullptr;
        gGuard = nullptr;
    }
    AEffect* effect;
    GuardState state;
};

struct Expected
{
    bool accepted = false;
    int32_t params = 0;
};

// The rules, applied to the library through the interface alone.
Expected Oracle(const std::string& path)
{
    Expected out;
    void* h = dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
    if (!h)
        return out;
    void* entry = dlsym(h, "VSTPluginMain");
    if (!entry)
        entry = dlsym(h, "main");
    if (entry) {
        AEffect* e = reinterpret_cast<VstPluginMainProc>(entry)(&OracleHost);
        if (e && e->magic == kEffectMagic) {
            // Asked once the plug-in is open, as a host asks: some answer
            // nothing before effOpen.
            e->dispatcher(e, effOpen, 0, 0, nullptr, 0.0f);
            char canDo[] = "receiveVstMidiEvent";
            const bool instrument =
                (e->flags & effFlagsIsSynth) && e->dispatcher(e, effCanDo, 0, 0, canDo, 0.0f) == 1;
            out.accepted = e->numInputs > 0 || instrument;
            out.params = e->numParams;
            e->dispatcher(e, effClose, 0, 0, nullptr, 0.0f);
        }
    }
    // Left open: a plug-in library may keep state its closed objects refer to.
    return out;
}

// Debian's plug-ins the tests load, each with the package that installs it.
constexpr const char* kInstalled[][2] = {{"/usr/lib/vst/lsp-plugins", "lsp-plugins-vst"},
                                         {"/usr/lib/vst/ZynReverb.so", "zynaddsubfx-vst"},
                                         {"/usr/lib/lxvst", "dragonfly-reverb-vst"}};

class SystemVSTPlugins : public vstfix::Fixtures
{
protected:
    void SetUp() override
    {
        vstfix::Fixtures::SetUp();
        const char* home = getenv("HOME");
        oldHome_ = home ? home : "";
        setenv("HOME", folder_.c_str(), 1); // a user without folders of their own
    }
    void TearDown() override
    {
        setenv("HOME", oldHome_.c_str(), 1);
        vstfix::Fixtures::TearDown();
    }
    std::string oldHome_;
};

TEST_F(SystemVSTPlugins, EachIsAcceptedOrRejectedAndAcceptedOnesProcess)
{
    const std::vector<std::string> paths = DefaultSearchLibraries();
    for (const auto& [path, package] : kInstalled)
        KLANGOR_NEED_PACKAGE(std::filesystem::exists(path), package);
    ASSERT_FALSE(paths.empty());

    int accepted = 0;
    std::set<std::string> zyn;
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        const Expected expected = Oracle(path);
        CapturedStandardError errors(Path("stderr.txt"));
        // What the scan's child does with the library first.
        VSTValidatorRequest request{};
        request.repeatCount = 1;
        LNullTaskContext task;
        const int validated = ValidateVSTPlugin(&task, path, request);
        VSTPluginProcess p(path);
        ASSERT_EQ(p.IsUsable(), expected.accepted);
        if (!expected.accepted) {
            EXPECT_EQ(errors.Restore().find("fIsActive"), std::string::npos);
            continue;
        }
        EXPECT_EQ(validated, 0) << "the scan's validator refused it";
        ++accepted;
        char name[260] = {};
        p.GetName(name, sizeof name);
        EXPECT_NE(name[0], 0);
        ASSERT_EQ(p.GetParamCount(), expected.params);
        int named = 0;
        for (int32_t i = 0; i < p.GetParamCount(); ++i) {
            char param[260] = {};
            p.GetParamName(i, param);
            named += param[0] != 0;
            LSoundProcessParamInfo info;
            p.GetParamInfo(i, info);
            EXPECT_EQ(info.kind, 8);
            EXPECT_TRUE(std::isfinite(info.current.As<float>()));
        }
        EXPECT_EQ(named, p.GetParamCount());

        // 10 s of a 1 kHz sine through the effect stream, pulled in reads
        // of 8192 frames; the stream hands the plug-in blocks of the host's size.
        ASSERT_NE(p.Instance()->Effect(), nullptr);
        LSoundSource out;
        p.CreateStream(out, LSoundSource(new SineSource(2, kSeconds * 44100)));
        // After the stream: a failed check ends the case with the guard gone
        // first and the plug-in, which p closes, still open.
        Guard guard(p.Instance()->Effect());
        ASSERT_FALSE(out.IsEmpty());
        ASSERT_EQ(out->GetStatus(), kStreamOk);
        const int32_t channels = out->GetChannels();
        std::vector<float> block(size_t(kRead) * size_t(channels));
        for (LSoundTime at = 0; at < kSeconds * 44100; at += kRead) {
            const LSoundTime n = std::min<LSoundTime>(kRead, kSeconds * 44100 - at);
            out->Read(block.data(), n);
            ASSERT_EQ(out->GetStatus(), kStreamOk);
            ASSERT_TRUE(std::all_of(block.begin(), block.begin() + n * channels,
                                    [](float v) { return std::isfinite(v); }))
                << "at frame " << at;
            ASSERT_EQ(guard.state.overrun, 0) << "written past the block";
            ASSERT_EQ(guard.state.notFinite, 0);
        }
        guard.Restore();
        out = LSoundSource();
        EXPECT_GT(guard.state.calls, 0);
        EXPECT_EQ(guard.state.longest, kVSTHostBlockFrames);
        if (std::filesystem::path(path).filename().string().rfind("Zyn", 0) == 0)
            zyn.insert(path);
        p.Instance()->Close();
        // The instance forgets the descriptor with effClose: nothing of the host reaches it again.
        EXPECT_EQ(p.Instance()->Effect(), nullptr);
        const std::string said = errors.Restore();
        EXPECT_EQ(said.find("fIsActive"), std::string::npos) << said;
    }
    EXPECT_GT(accepted, 0);
    EXPECT_GE(zyn.size(), 7u) << "the Zyn effects were not run";
}

} // namespace

namespace {

// The user's scan of the default folders, with its validator children:
// every Debian plug-in is probed in a child of its own and then loaded
// here, and none complains on standard error (the children's is ours) that
// it was switched off while off.
TEST_F(SystemVSTPlugins, ADefaultFolderScanMakesNoPluginComplain)
{
    for (const auto& [path, package] : kInstalled)
        KLANGOR_NEED_PACKAGE(std::filesystem::exists(path), package);
    std::string folders;
    GetVSTSearchPaths(folders);
    std::vector<LSoundPluginInfo> plugins;
    std::vector<std::string> unsupported;
    CapturedStandardError errors(Path("scan-stderr.txt"));
    std::stringstream list(folders);
    for (std::string folder; std::getline(list, folder, ';');) {
        if (folder.empty() || !std::filesystem::is_directory(folder))
            continue;
        VSTSearchRequest request;
        request.path = folder;
        request.recurse = true;
        request.plugins = &plugins;
        request.unsupported = &unsupported;
        LNullTaskContext task;
        EXPECT_EQ(SearchVSTFolder(&task, request), 0u) << folder;
    }
    const std::string said = errors.Restore();
    EXPECT_EQ(said.find("fIsActive"), std::string::npos) << said;
    int zyn = 0;
    for (const LSoundPluginInfo& p : plugins)
        zyn += std::string(p.Get()->GetName()).rfind("Zyn", 0) == 0;
    EXPECT_GE(zyn, 7) << "the Zyn effects were not found";
}

} // namespace

// Real plug-ins built by others (Debian's lsp-plugins-vst and
// dragonfly-reverb-vst): each library is
// accepted or rejected by the loader's rules, read here straight from the
// published interface, and every accepted effect names itself, lists its
// parameters and turns 10 s of a 1 kHz sine into finite output through the
// effect stream, never writing past the block the host hands it.

#include "effects/plugins/vst/vst_plugin_process.h"

#include "audio/stream/sound_source.h"
#include "effects/plugins/vst/vst_block.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr const char* kFolders[] = {"/usr/lib/vst/lsp-plugins", "/usr/lib/lxvst"};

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

struct Guard
{
    explicit Guard(AEffect* effect) : effect(effect)
    {
        state.original = effect->processReplacing;
        gGuard = &state;
        if (state.original)
            effect->processReplacing = &GuardedProcess;
    }
    ~Guard()
    {
        effect->processReplacing = state.original;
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
            char canDo[] = "receiveVstMidiEvent";
            const bool instrument =
                (e->flags & effFlagsIsSynth) && e->dispatcher(e, effCanDo, 0, 0, canDo, 0.0f) == 1;
            out.accepted = e->numInputs > 0 || instrument;
            out.params = e->numParams;
            e->dispatcher(e, effOpen, 0, 0, nullptr, 0.0f);
            e->dispatcher(e, effClose, 0, 0, nullptr, 0.0f);
        }
    }
    // Left open: a plug-in library may keep state its closed objects refer to.
    return out;
}

TEST(SystemVSTPlugins, EachIsAcceptedOrRejectedAndAcceptedOnesProcess)
{
    std::vector<std::string> paths;
    for (const char* folder : kFolders) {
        if (!std::filesystem::is_directory(folder))
            GTEST_SKIP() << folder << " is missing (scripts/install-deps.sh installs its package)";
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            if (entry.path().extension() == ".so")
                paths.push_back(entry.path().string());
    }
    std::sort(paths.begin(), paths.end());
    ASSERT_FALSE(paths.empty());

    int accepted = 0;
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        const Expected expected = Oracle(path);
        VSTPluginProcess p(path);
        ASSERT_EQ(p.IsUsable(), expected.accepted);
        if (!expected.accepted)
            continue;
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
        Guard guard(p.Instance()->Effect());
        LSoundSource out;
        p.CreateStream(out, LSoundSource(new SineSource(2, kSeconds * 44100)));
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
        out = LSoundSource();
        EXPECT_GT(guard.state.calls, 0);
        EXPECT_EQ(guard.state.longest, kVSTHostBlockFrames);
    }
    EXPECT_GT(accepted, 0);
}

} // namespace

// Real plug-ins built by others (Debian's lsp-plugins-vst and
// dragonfly-reverb-vst): each library is
// accepted or rejected by the loader's rules, read here straight from the
// published interface, and every accepted effect names itself, lists its
// parameters and turns a 1 kHz sine into finite output after the set-up
// order the processing streams use.

#include "effects/plugins/vst/vst_plugin_process.h"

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

        VSTPluginInstance* instance = p.Instance();
        instance->StopProcess();
        instance->Suspend();
        instance->SetSampleRate(44100);
        instance->SetBlockSize(8192);
        instance->Resume();
        instance->StartProcess();
        // Blocks of 1024 frames: some of these plug-ins (the compensation
        // delays) write past their own buffers on blocks above 4096 frames,
        // whatever block size they were told.
        constexpr int kFrames = 1024;
        const int ins = std::max(0, instance->GetInputCount());
        const int outs = std::max(0, instance->GetOutputCount());
        // Twice the block: the second half shows writes past it.
        std::vector<std::vector<float>> in(ins, std::vector<float>(kFrames * 2, 7.0f));
        std::vector<std::vector<float>> out(outs, std::vector<float>(kFrames * 2, 7.0f));
        std::vector<float*> inPtr, outPtr;
        for (auto& c : in)
            inPtr.push_back(c.data());
        for (auto& c : out)
            outPtr.push_back(c.data());
        for (int block = 0; block < 16; ++block) {
            for (auto& channel : in)
                for (int i = 0; i < kFrames; ++i)
                    channel[i] =
                        0.5f * float(std::sin(2.0 * M_PI * 1000.0 * (block * kFrames + i) / 44100.0));
            ASSERT_TRUE(instance->ProcessReplacing(inPtr.data(), outPtr.data(), kFrames));
            for (const auto& c : out) {
                ASSERT_TRUE(
                    std::all_of(c.begin(), c.begin() + kFrames, [](float v) { return std::isfinite(v); }));
                ASSERT_TRUE(std::all_of(c.begin() + kFrames, c.end(), [](float v) { return v == 7.0f; }))
                    << "written past the block";
            }
        }
        instance->StopProcess();
        instance->Suspend();
    }
    EXPECT_GT(accepted, 0);
}

} // namespace

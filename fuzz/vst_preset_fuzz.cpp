// libFuzzer target for the ".vstpreset" reader: every input is loaded as a
// preset into the VST 3 test fixture "Reverb" (its component and controller
// read the states the file's chunk list points to). A refused file changes
// nothing; an accepted one hands the component and the controller the same
// component state. The fixture bundle's folder comes from the build.

#include "effects/plugins/vst/vst3_host.h"
#include "effects/plugins/vst/vst3_plugin_instance.h"
#include "fuzz/fuzz_support.h"
#include "tests/effects/plugins/vst/vst3_fixture_plugin.h"

#include <dlfcn.h>

#include <cstring>
#include <string>

namespace {

struct Loaded
{
    VST3PluginInstance instance;
    VST3FixtureLog* log = nullptr;
};

Loaded* Load()
{
    auto* loaded = new Loaded;
    const std::string bundle = std::string(KLANGOR_VST3_FIXTURES) + "/Reverb.vst3";
    FUZZ_CHECK(loaded->instance.Load(nullptr, bundle.c_str()));
    void* h = dlopen(vst3::ModuleBinaryPath(bundle).c_str(), RTLD_LAZY | RTLD_NOLOAD);
    FUZZ_CHECK(h);
    auto proc = reinterpret_cast<VST3FixtureLogProc>(dlsym(h, "vst3_fixture_log"));
    dlclose(h); // the instance's own handle keeps it mapped
    FUZZ_CHECK(proc);
    loaded->log = proc();
    return loaded;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Loaded* loaded = Load();
    const char* path = fuzz::ScratchPath("preset_fuzz", ".vstpreset");
    if (!fuzz::WriteScratch(path, data, size))
        return 0;
    VST3FixtureLog* log = loaded->log;
    const float kUnset = -12345.0f;
    log->gain = kUnset;
    log->controllerGain = kUnset;
    const int synced = log->componentStatesSynced;
    const bool applied = LoadVST3PresetFile(&loaded->instance, path);
    if (!applied) {
        FUZZ_CHECK(std::memcmp(&log->gain, &kUnset, 4) == 0);
        FUZZ_CHECK(log->componentStatesSynced == synced);
    } else if (log->componentStatesSynced == synced + 1 && log->controllerGain != kUnset) {
        FUZZ_CHECK(std::memcmp(&log->gain, &log->controllerGain, 4) == 0);
    }
    return 0;
}

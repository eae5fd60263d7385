/*
 * Supplies the VST 3 tests with bundles, with access to a loaded fixture's log and controls, and
 * with checks of its sound. Whatever reaches into a module only looks up one that is already
 * loaded, so an instance of the same bundle must be alive at the time. The sound checks send a
 * sine through the effect and compare every frame with the sine times a gain, which reveals the
 * value the processor holds. The preset checks build on that, carrying a value by file from one
 * instance to another. A failed ASSERT leaves only the helper, and the calling test runs on.
 */
#include "tests/effects/plugins/vst/vst3_fixture_helper.h"

#include "audio/stream/sound_source.h"
#include "effects/plugins/vst/vst3_host.h"
#include "effects/plugins/vst/vst3_plugin_instance.h"
#include "effects/plugins/vst/vst_plugin_process.h"

#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <vector>

namespace vst3fix {

std::string BuiltBundle(const std::string& name)
{
    // Found from the test program's own path, so the working directory does not matter.
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
    return (self.parent_path() / "vst-fixtures" / (name + ".vst3")).string();
}

VST3FixtureLog* LogOf(const std::string& bundle)
{
    // RTLD_NOLOAD gives a handle only if the module is already loaded, so this never brings in a
    // second copy with an untouched log. The handle still counts as a reference and has to be
    // closed.
    void* h = dlopen(vst3::ModuleBinaryPath(bundle).c_str(), RTLD_LAZY | RTLD_NOLOAD);
    if (!h)
        return nullptr;
    auto proc = reinterpret_cast<VST3FixtureLogProc>(dlsym(h, "vst3_fixture_log"));
    dlclose(h); // the host's own handle keeps it mapped
    return proc ? proc() : nullptr;
}

namespace {

class Sine1k : public LSoundSourceBase
{
public:
    explicit Sine1k(LSoundTime length) : LSoundSourceBase(44100, 1, kPeakBoundUnit), length_(length) {}
    // A period is 44.1 frames. Frame 11 is almost exactly a quarter of it, so the sampled peak
    // comes within 1e-3 of 0.8, as ExpectGain needs.
    static float Value(LSoundTime i) { return float(0.8 * std::sin(2 * M_PI * 1000.0 * double(i) / 44100.0)); }
    void Read(float* buffer, LSoundTime frames) override
    {
        // Past the end it delivers silence, and the position still moves on by the full count.
        for (LSoundTime i = 0; i < frames; ++i)
            buffer[i] = position_ + i < length_ ? Value(position_ + i) : 0.0f;
        position_ += frames;
    }
    LSoundTime GetPosition() override { return position_; }
    LSoundTime GetLength() override { return length_; }
    void Seek(LSoundTime frame) override { position_ = frame; }

private:
    LSoundTime length_;
    LSoundTime position_ = 0;
};

} // namespace

LSoundSource Sine1kSource(LSoundTime length)
{
    return LSoundSource(new Sine1k(length));
}

float Sine1kValue(LSoundTime frame)
{
    return Sine1k::Value(frame);
}

// Two reads of 8192 frames through the effect.
void ExpectGain(VSTPluginProcess& effect, float gain, const char* what)
{
    constexpr LSoundTime kFrames = 16384;
    LSoundSource out;
    effect.CreateStream(out, LSoundSource(new Sine1k(kFrames)));
    ASSERT_FALSE(out.IsEmpty()) << what;
    ASSERT_EQ(out->GetStatus(), kStreamOk) << what;
    ASSERT_EQ(out->GetChannels(), 1) << what;
    // -7 lies far outside the signal, so a frame the stream never wrote fails the comparison.
    std::vector<float> got(size_t(kFrames), -7.0f);
    for (LSoundTime at = 0; at < kFrames; at += 8192)
        out->Read(got.data() + at, 8192);
    float peak = 0;
    for (LSoundTime i = 0; i < kFrames; ++i) {
        // Output frame i is held against input frame i, so a delay of even one frame fails as
        // surely as a wrong gain.
        ASSERT_NEAR(got[size_t(i)], gain * Sine1k::Value(i), 1e-6) << what << " at " << i;
        peak = std::max(peak, std::fabs(got[size_t(i)]));
    }
    EXPECT_NEAR(peak, 0.8f * gain, 1e-3) << what;
}

namespace {

void ExpectHalved(VSTPluginProcess& effect, const char* what)
{
    ExpectGain(effect, 0.5f, what);
}

} // namespace

// The edits to effect are made with no sound played, so its processor has not seen them. A save
// must still include such an edit, and a load must win over it. editToHalf is called twice and has
// to make a new edit each time.
void ExpectPresetsOverUnprocessedEdits(VSTPluginProcess& effect, const std::string& folder,
                                       const std::function<bool()>& editToHalf)
{
    auto* v3 = static_cast<VST3PluginInstance*>(effect.Instance());
    ASSERT_TRUE(v3 && v3->GetKind() == 3);
    // The 0.25 preset, from an instance of its own that processed its edit.
    const std::string quarter = folder + "/quarter.vstpreset";
    {
        VSTPluginProcess other(effect.Path());
        ASSERT_TRUE(other.IsUsable());
        ASSERT_TRUE(EditFromModuleThread(effect.Path(), 0.25));
        // Playing hands the edit to the processor, so this preset is saved from a state already
        // processed.
        ExpectGain(other, 0.25f, "the instance the 0.25 preset comes from");
        ASSERT_TRUE(SaveVST3PresetFile(static_cast<VST3PluginInstance*>(other.Instance()), quarter.c_str()));
    }

    ASSERT_TRUE(editToHalf());
    const std::string half = folder + "/half.vstpreset";
    ASSERT_TRUE(SaveVST3PresetFile(v3, half.c_str()));
    {
        // Its processor starts at unity and learns 0.5 only from the preset.
        VSTPluginProcess fresh(effect.Path());
        ASSERT_TRUE(fresh.IsUsable());
        ASSERT_TRUE(LoadVST3PresetFile(static_cast<VST3PluginInstance*>(fresh.Instance()), half.c_str()));
        ExpectGain(fresh, 0.5f, "a fresh instance from the preset saved after the edit");
    }

    ASSERT_TRUE(editToHalf());
    // An edit to 0.5 is waiting again at this point. If it were delivered after the load, the
    // check below would hear 0.5 instead of 0.25.
    ASSERT_TRUE(LoadVST3PresetFile(v3, quarter.c_str()));
    ExpectGain(effect, 0.25f, "the 0.25 preset loaded after an edit to 0.5");
}

// False if the bundle is not loaded, the module lacks the function, or the function itself answers
// false.
bool EditFromModuleThread(const std::string& bundle, double value)
{
    void* h = dlopen(vst3::ModuleBinaryPath(bundle).c_str(), RTLD_LAZY | RTLD_NOLOAD);
    if (!h)
        return false;
    auto edit = reinterpret_cast<bool (*)(double)>(dlsym(h, "vst3_fixture_edit_from_thread"));
    dlclose(h);
    return edit && edit(value);
}

void ExpectHalvedThroughStreamAndPreset(VSTPluginProcess& effect, const std::string& presetPath)
{
    ExpectHalved(effect, "the edited effect");
    auto* v3 = static_cast<VST3PluginInstance*>(effect.Instance());
    // The kind is checked before the pointer is used as a VST 3 instance, because the static_cast
    // checks nothing.
    ASSERT_TRUE(v3 && v3->GetKind() == 3);
    ASSERT_TRUE(SaveVST3PresetFile(v3, presetPath.c_str()));
    // A fresh instance: its processor starts at unity and learns 0.5 only
    // from the preset's component state.
    VSTPluginProcess fresh(effect.Path());
    ASSERT_TRUE(fresh.IsUsable());
    auto* f3 = static_cast<VST3PluginInstance*>(fresh.Instance());
    ASSERT_TRUE(f3 && f3->GetKind() == 3);
    ASSERT_TRUE(LoadVST3PresetFile(f3, presetPath.c_str()));
    ExpectHalved(fresh, "a fresh instance from the preset");
}

// Passes the flags on unchanged; false has the same three causes as in EditFromModuleThread.
bool RestartFromController(const std::string& bundle, int32_t flags)
{
    void* h = dlopen(vst3::ModuleBinaryPath(bundle).c_str(), RTLD_LAZY | RTLD_NOLOAD);
    if (!h)
        return false;
    auto restart = reinterpret_cast<bool (*)(int32_t)>(dlsym(h, "vst3_fixture_restart"));
    dlclose(h);
    return restart && restart(flags);
}

std::string Fixtures::FreshBundle(const std::string& name)
{
    // Shared by all Fixtures objects of the process, and atomic, so that no two calls get the same
    // number. The process id keeps test programs running side by side apart.
    static std::atomic<int> serial{0};
    const std::string dir = folder_ + "/b" + std::to_string(getpid()) + "-" + std::to_string(serial++);
    std::filesystem::create_directories(dir);
    // The unique part is in the folder, so the bundle keeps its own name: Knob gives a path like
    // b1234-0/Knob.vst3.
    const std::string to = dir + "/" + name + ".vst3";
    std::filesystem::copy(BuiltBundle(name), to, std::filesystem::copy_options::recursive);
    return to;
}

} // namespace vst3fix

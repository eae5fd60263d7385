#pragma once

// The VST 3 fixture modules: fresh copies of a built bundle (a library never
// mapped before in this process, so with fresh state) and their logs.

#include "audio/stream/sound_source.h"
#include "tests/effects/plugins/vst/vst3_fixture_plugin.h"
#include "tests/effects/plugins/vst/vst_fixture_helper.h"

#include <functional>
#include <string>

class VSTPluginProcess;

namespace vst3fix {

// "Reverb", "Plain" or "Lonely" as the build made it.
std::string BuiltBundle(const std::string& name);
// The log of a bundle's mapped library; null when it is not mapped.
VST3FixtureLog* LogOf(const std::string& bundle);

// Kind 4 ("Knob"): the edit a click on its knob makes, from a thread of the
// module's own; false when no controller of it lives.
bool EditFromModuleThread(const std::string& bundle, double value);
// Kind 4: the controller's restartComponent(flags); false when no controller
// of it lives.
bool RestartFromController(const std::string& bundle, int32_t flags);
// The "Knob" effect after its gain was edited to 0.5 (the controller's edit
// only): a 1 kHz sine at 0.8 through the effect's stream comes out at half,
// sample for sample from the first block; a ".vstpreset" saved to presetPath
// then restores 0.5 into a fresh instance, checked the same way.
void ExpectHalvedThroughStreamAndPreset(VSTPluginProcess& effect, const std::string& presetPath);
// A 1 kHz sine at 0.8, mono at 44100 Hz, and its sample at a frame.
LSoundSource Sine1kSource(LSoundTime length);
float Sine1kValue(LSoundTime frame);
// A 1 kHz sine at 0.8 through the effect's stream comes out at gain times
// the input, sample for sample from the first block.
void ExpectGain(VSTPluginProcess& effect, float gain, const char* what);
// The "Knob" effect, nothing played through it yet, while its processor has
// not seen the edits editToHalf makes (the controller's edit to 0.5; false
// when it could not be made): a ".vstpreset" saved after one gives a fresh
// instance 0.5, and a preset at 0.25 loaded after another sounds at 0.25.
// The presets go into folder.
void ExpectPresetsOverUnprocessedEdits(VSTPluginProcess& effect, const std::string& folder,
                                       const std::function<bool()>& editToHalf);

class Fixtures : public vstfix::Fixtures
{
protected:
    // A copy of the bundle in a folder of its own; the path of the ".vst3".
    std::string FreshBundle(const std::string& name);
};

} // namespace vst3fix

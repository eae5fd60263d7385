#pragma once

// The VST 3 fixture modules: fresh copies of a built bundle (a library never
// mapped before in this process, so with fresh state) and their logs.

#include "tests/effects/plugins/vst/vst3_fixture_plugin.h"
#include "tests/effects/plugins/vst/vst_fixture_helper.h"

#include <string>

namespace vst3fix {

// "Reverb", "Plain" or "Lonely" as the build made it.
std::string BuiltBundle(const std::string& name);
// The log of a bundle's mapped library; null when it is not mapped.
VST3FixtureLog* LogOf(const std::string& bundle);

class Fixtures : public vstfix::Fixtures
{
protected:
    // A copy of the bundle in a folder of its own; the path of the ".vst3".
    std::string FreshBundle(const std::string& name);
};

} // namespace vst3fix

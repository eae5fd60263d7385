#pragma once

// The fixture plug-ins for the host's tests: fresh copies (a library never
// loaded before in this process, so with fresh state), what each recorded,
// and the validated list of the user's search in a private settings store.

#include "tests/effects/plugins/vst/fixture_plugin.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

class LSDFChunkIterator;
class LSDFReader;
class LSDFWriter;

namespace vstfix {

// The built fixture of that name ("gain", "chunks", ...).
std::string BuiltPath(const std::string& name);
// True when the library at path is mapped into this process.
bool IsMapped(const std::string& path);
// The log of a mapped fixture; null when it is not mapped.
FixtureLog* LogOf(const std::string& path);

class Fixtures : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A copy of the fixture under a name of its own (extension ext).
    std::string Fresh(const std::string& name, const std::string& ext = ".so");
    // Writes the validated list ("VST Plugins") with these paths.
    void Validate(const std::vector<std::string>& paths);
    std::string Path(const std::string& name) const { return folder_ + "/" + name; }
    void Put(const std::string& name, const std::string& bytes);
    std::string Bytes(const std::string& name) const;
    // Opens a chain file and calls body with an iterator on the root's first child.
    void ReadChain(const std::string& name, const std::function<void(LSDFReader&, LSDFChunkIterator&)>& body);
    // Writes a chain file (type 11, flags 1) whose root body fills.
    void WriteChain(const std::string& name, const std::function<void(LSDFWriter&)>& body);

    std::string folder_;
    std::string config_;
    std::string oldConfig_;
    bool hadConfig_ = false;
};

} // namespace vstfix

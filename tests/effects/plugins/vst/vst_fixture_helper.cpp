/*
 * Locates, copies and inspects the fixture plug-ins, and gives each test a temporary folder with a
 * settings directory inside it. Fresh copies a built fixture there under a new name, so that the
 * loader treats it as another library with static state of its own. Once a host has loaded the
 * copy, LogOf finds the same mapping by its path and returns the record the plug-in keeps. SetUp
 * has to run before the other Fixtures methods, which build their paths from folder_.
 */
#include "tests/effects/plugins/vst/vst_fixture_helper.h"

#include "core/files/buffered_file.h"
#include "core/files/file_handle.h"
#include "core/files/sdf_reader.h"
#include "core/files/sdf_writer.h"
#include "core/settings/settings_store.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace vstfix {

std::string BuiltPath(const std::string& name)
{
    // The build puts them in "vst-fixtures" beside the test program.
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
    return (self.parent_path() / "vst-fixtures" / (name + ".so")).string();
}

bool IsMapped(const std::string& path)
{
    // RTLD_NOLOAD gives a handle just for a library that is already mapped, so asking does not
    // load it. The handle counts as a reference and is given back at once.
    void* h = dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD);
    if (h)
        dlclose(h);
    return h != nullptr;
}

FixtureLog* LogOf(const std::string& path)
{
    void* h = dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD);
    if (!h)
        return nullptr;
    auto proc = reinterpret_cast<FixtureLogProc>(dlsym(h, "fixture_log"));
    dlclose(h); // the host's own handle keeps it mapped
    return proc ? proc() : nullptr;
}

void Fixtures::SetUp()
{
    std::string pattern = "/tmp/klangor-vst-XXXXXX";
    // mkdtemp writes the final name over the X's in place, so folder_ is taken from the buffer
    // afterwards.
    ASSERT_TRUE(mkdtemp(pattern.data()));
    folder_ = pattern;
    config_ = folder_ + "/config";
    std::filesystem::create_directories(config_);
    // The old value is copied before setenv can invalidate the pointer. hadConfig_ tells an unset
    // variable from an empty one, which TearDown restores differently.
    const char* old = getenv("XDG_CONFIG_HOME");
    hadConfig_ = old != nullptr;
    oldConfig_ = old ? old : "";
    setenv("XDG_CONFIG_HOME", config_.c_str(), 1);
}

void Fixtures::TearDown()
{
    if (hadConfig_)
        setenv("XDG_CONFIG_HOME", oldConfig_.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
    // Loaded copies stay mapped; removing their files does not unmap them.
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
}

std::string Fixtures::Fresh(const std::string& name, const std::string& ext)
{
    static std::atomic<int> serial{0};
    const std::string to =
        folder_ + "/" + name + "-" + std::to_string(getpid()) + "-" + std::to_string(serial++) + ext;
    // copy_file throws when the target exists; the running serial keeps two copies of one fixture
    // apart.
    std::filesystem::copy_file(BuiltPath(name), to);
    return to;
}

void Fixtures::Validate(const std::vector<std::string>& paths)
{
    WriteSettingInt("VST Plugins", "VSTs Counts", int32_t(paths.size()));
    for (size_t i = 0; i < paths.size(); ++i) {
        WriteSettingString(kSettingsCurrentUser, "VST Plugins", ("VSTName " + std::to_string(i)).c_str(),
                           "x");
        WriteSettingString(kSettingsCurrentUser, "VST Plugins", ("VSTPath " + std::to_string(i)).c_str(),
                           paths[i].c_str());
    }
}

void Fixtures::Put(const std::string& name, const std::string& bytes)
{
    // The temporary stream closes at the end of the statement, so the file is complete when Put
    // returns.
    std::ofstream(Path(name), std::ios::binary) << bytes;
}

std::string Fixtures::Bytes(const std::string& name) const
{
    std::ifstream in(Path(name), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void Fixtures::ReadChain(const std::string& name,
                         const std::function<void(LSDFReader&, LSDFChunkIterator&)>& body)
{
    LFileHandle file(open(Path(name).c_str(), O_RDONLY | O_CLOEXEC));
    // A failed assertion leaves just this helper: body is not run, but the calling test goes on.
    ASSERT_TRUE(file.IsOpen());
    LBufferedFile buffered(file.Descriptor());
    LSDFReader r;
    ASSERT_TRUE(r.Open(&buffered, kSDFTypeEffectChain));
    LSDFChunkIterator it;
    ASSERT_TRUE(r.BeginRoot(&it));
    body(r, it);
}

void Fixtures::WriteChain(const std::string& name, const std::function<void(LSDFWriter&)>& body)
{
    LFileHandle file(open(Path(name).c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    ASSERT_TRUE(file.IsOpen());
    LSDFWriter w;
    ASSERT_TRUE(w.Open(&file, kSDFTypeEffectChain, kSDFFlagsDefault));
    body(w);
    // Checked after body has run, so a write that failed inside it fails the test before the file
    // is closed.
    ASSERT_TRUE(w.Usable());
    ASSERT_TRUE(w.Close());
}

} // namespace vstfix

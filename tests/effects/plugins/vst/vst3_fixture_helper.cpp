#include "tests/effects/plugins/vst/vst3_fixture_helper.h"

#include "effects/plugins/vst/vst3_host.h"

#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>

namespace vst3fix {

std::string BuiltBundle(const std::string& name)
{
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
    return (self.parent_path() / "vst-fixtures" / (name + ".vst3")).string();
}

VST3FixtureLog* LogOf(const std::string& bundle)
{
    void* h = dlopen(vst3::ModuleBinaryPath(bundle).c_str(), RTLD_LAZY | RTLD_NOLOAD);
    if (!h)
        return nullptr;
    auto proc = reinterpret_cast<VST3FixtureLogProc>(dlsym(h, "vst3_fixture_log"));
    dlclose(h); // the host's own handle keeps it mapped
    return proc ? proc() : nullptr;
}

std::string Fixtures::FreshBundle(const std::string& name)
{
    static std::atomic<int> serial{0};
    const std::string dir = folder_ + "/b" + std::to_string(getpid()) + "-" + std::to_string(serial++);
    std::filesystem::create_directories(dir);
    const std::string to = dir + "/" + name + ".vst3";
    std::filesystem::copy(BuiltBundle(name), to, std::filesystem::copy_options::recursive);
    return to;
}

} // namespace vst3fix

#include "app/shell/shell_sandbox_helper.h"

#include "app/shell/web_links.h"
#include "core/files/process.h"
#include "core/settings/feature_flags.h"

#include <stdlib.h>

namespace {

bool RecordUrl(const char* url)
{
    OpenedShellUrls().push_back(url);
    return true;
}

} // namespace

std::vector<std::string>& OpenedShellUrls()
{
    static std::vector<std::string> urls;
    return urls;
}

void ShellSandbox::SetUp()
{
    char tmpl[] = "/tmp/shell_test_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    folder_ = tmpl;
    setenv("XDG_CONFIG_HOME", (folder_ + "/config").c_str(), 1);
    setenv("XDG_CACHE_HOME", (folder_ + "/cache").c_str(), 1);
    // The desktop's recent documents are merged into the recent files.
    setenv("XDG_DATA_HOME", (folder_ + "/data").c_str(), 1);
    setenv("HOME", folder_.c_str(), 1);
    OpenedShellUrls().clear();
    SetURLOpener(RecordUrl);
    SetVariantSeedSource(nullptr);
}

void ShellSandbox::TearDown()
{
    SetURLOpener(nullptr);
    SetVariantSeedSource(nullptr);
    SetUsageCounts(nullptr, 0);
    ASSERT_EQ(system(("rm -rf '" + folder_ + "'").c_str()), 0);
}

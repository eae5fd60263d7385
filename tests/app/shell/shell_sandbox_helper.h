#pragma once

// Points XDG_CONFIG_HOME, XDG_CACHE_HOME and HOME at a fresh temporary
// folder, so the shell tests never touch the user's own settings, and records
// the URLs the shell would open instead of opening them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

// URLs handed to the opener since the sandbox was set up.
std::vector<std::string>& OpenedShellUrls();

class ShellSandbox : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
    std::string folder_;
};

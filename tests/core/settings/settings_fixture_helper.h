#pragma once

// Points XDG_CONFIG_HOME at a fresh temporary folder, so the settings tests
// never touch the user's own settings.

#include <gtest/gtest.h>

#include <string>

class SettingsSandbox : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
    std::string folder_;
};

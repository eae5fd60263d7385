/*
 * Creates the folder with mkdtemp before each test and deletes it with its contents afterwards, so
 * no files carry over.
 */
#include "core/settings/settings_fixture_helper.h"

#include <stdlib.h>

void SettingsSandbox::SetUp()
{
    char tmpl[] = "/tmp/settings_test_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    folder_ = tmpl;
    setenv("XDG_CONFIG_HOME", folder_.c_str(), 1);
}

void SettingsSandbox::TearDown()
{
    ASSERT_EQ(system(("rm -rf '" + folder_ + "'").c_str()), 0);
}

// The loopback servers, made certificates and private settings of the shared
// test helpers, built into this test binary.

#include "core/net/net_test_helper.cpp"
#include "core/settings/settings_fixture_helper.cpp"

// The loopback server and certificates of the network tests and the
// settings sandbox, built into this binary as well.
#include "core/net/net_test_helper.cpp"
#include "core/settings/settings_fixture_helper.cpp"

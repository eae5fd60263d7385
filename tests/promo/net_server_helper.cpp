// The network tests' loopback server, built into this binary as well so the
// stock service runs on a real TLS peer on 127.0.0.1.
#include "core/net/net_test_helper.cpp"

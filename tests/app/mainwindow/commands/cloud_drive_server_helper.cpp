// The cloud stand-ins' shared pieces (recording task context, the browser's
// page fetch) and the settings sandbox they use, built into this binary for
// the commands' Dropbox tests. The loopback server comes with the shell's.
#include "core/settings/settings_fixture_helper.cpp"
#include "net/cloud/drive_server_helper.cpp"

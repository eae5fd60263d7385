#pragma once

// Model components are installed by the application (download, size and
// SHA-256 check, unpacking into the components folder), a layer above the
// runtime: start-up sets the installer once, and without one no component
// is available.

#include <string>

class LTaskContext;

// True with the component's folder in folder, whole, when it is available.
using NeuralComponentInstaller = bool (*)(LTaskContext* task, const char* name, std::string& folder);

void SetModelComponentInstaller(NeuralComponentInstaller installer);

// The installer's answer; false (folder empty) when none is set.
bool InstallModelComponent(LTaskContext* task, const char* name, std::string& folder);

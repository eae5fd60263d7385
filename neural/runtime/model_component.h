#pragma once

// Model components are installed by the application (download, size and
// SHA-256 check, unpacking into the components folder), a layer above the
// runtime: start-up sets the installer once, and without one no component
// is available.

class LTaskContext;

// True with the component's folder in folder (260 bytes) when it is available.
using NeuralComponentInstaller = bool (*)(LTaskContext* task, const char* name, char folder[260]);

void SetModelComponentInstaller(NeuralComponentInstaller installer);

// The installer's answer; false (folder empty) when none is set.
bool InstallModelComponent(LTaskContext* task, const char* name, char folder[260]);

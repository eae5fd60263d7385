#include "neural/runtime/model_component.h"

#include <atomic>

namespace {

std::atomic<NeuralComponentInstaller> g_installer{nullptr};

} // namespace

void SetModelComponentInstaller(NeuralComponentInstaller installer)
{
    g_installer.store(installer);
}

bool InstallModelComponent(LTaskContext* task, const char* name, char folder[260])
{
    folder[0] = 0;
    NeuralComponentInstaller installer = g_installer.load();
    return installer && name && installer(task, name, folder);
}

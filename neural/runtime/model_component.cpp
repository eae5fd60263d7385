#include "neural/runtime/model_component.h"

#include <atomic>

namespace {

std::atomic<NeuralComponentInstaller> g_installer{nullptr};

} // namespace

void SetModelComponentInstaller(NeuralComponentInstaller installer)
{
    g_installer.store(installer);
}

bool InstallModelComponent(LTaskContext* task, const char* name, std::string& folder)
{
    folder.clear();
    NeuralComponentInstaller installer = g_installer.load();
    return installer && name && installer(task, name, folder);
}

#pragma once

// Who starts the assistant's guides: the guide commands and the menus reach
// it, the paste commands facet (which owns the assistant bar) answers.

#include <cstdint>

class MainDialogAssistantStarter
{
public:
    virtual ~MainDialogAssistantStarter() = default;

    // Starts the guide with the command id in the assistant bar.
    virtual void StartAssistant(uint32_t id) = 0;
};

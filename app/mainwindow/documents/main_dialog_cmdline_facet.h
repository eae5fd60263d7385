#pragma once

// The main window's command-line state (main_dialog_cmdline.cpp): what
// "-batch" hands the batch converter, and the later starts' command lines
// held until no modal loop runs.

#include "core/threads/single_instance.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

class MainDialogCmdlineFacet
{
public:
    // What the command line's "-batch" hands the batch converter.
    struct BatchState
    {
        std::vector<std::string> files;
        std::string script;
        std::string inputFolder, outputFolder, outputFormat;
        bool run = false, quit = false, filesGiven = false;
    };
    BatchState batchState;
    std::deque<std::unique_ptr<SingleInstanceMessage>> laterCommandLines;
    uint32_t laterCommandLinesTimer = 0;
};

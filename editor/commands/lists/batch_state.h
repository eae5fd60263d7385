#pragma once

// The record the batch converter's parts share: the files, the command list,
// the script it came from, the command-line values and the wizard's flags.
// The main window holds one; the wizard pages, the command list editor and
// the batch engine keep a pointer to it. A preview run builds its own.

#include "editor/commands/lists/command_data_item.h"

#include <cstdint>
#include <string>
#include <vector>

namespace platform {
class View;
}

struct BatchFile
{
    std::string path; // empty when none; whole
    bool modified = false;
};

struct KRBatchStateData
{
    std::vector<std::string> files; // whole paths, in the order added
    std::vector<CommandDataItem> commands;
    uint32_t scriptVersion = 0;
    platform::View* ownerView = nullptr; // parent of the engine's message boxes
    BatchFile loadedScript;
    std::string inputFolder;
    std::string outputFolder;
    std::string outputFormat;
    bool runImmediately = false;
    bool quitWhenDone = false;
    bool autoAdvance = false;
    bool previewOnly = false;
    int32_t selectedFileIndex = -1;
    bool fileListChanged = false;

    // The files page's add: no path twice (compared byte for byte). False
    // when it was there already.
    bool AddFileOnce(const std::string& path);
};

// Carries what the "-batch" command line gathered (a record with files,
// script, inputFolder, outputFolder, outputFormat, run, quit and filesGiven)
// into the state: its files are appended as given, without the files page's
// test; a file or an input folder lets the pages pass on by themselves.
template <class CommandLine> void TakeBatchCommandLine(const CommandLine& given, KRBatchStateData* out)
{
    out->files.insert(out->files.end(), given.files.begin(), given.files.end());
    if (!given.script.empty()) {
        out->loadedScript.path = given.script;
        out->loadedScript.modified = false;
    }
    out->inputFolder = given.inputFolder;
    out->outputFolder = given.outputFolder;
    out->outputFormat = given.outputFormat;
    out->runImmediately = given.run || given.quit;
    out->quitWhenDone = given.quit;
    out->autoAdvance = given.filesGiven;
}

inline bool KRBatchStateData::AddFileOnce(const std::string& path)
{
    for (const std::string& f : files)
        if (f == path)
            return false;
    files.push_back(path);
    return true;
}

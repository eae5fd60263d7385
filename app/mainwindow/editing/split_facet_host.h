#pragma once

// What the split commands need of the rest of the main window beyond the
// editor frame, the documents and the facets they are handed: the safe
// record mode's refusal, the progress window the engine runs in, the
// assistant bar's feature note and a menu under its bar button.

#include <cstdint>
#include <functional>
#include <initializer_list>

class LTaskContext;

class MainDialogSplitHost
{
public:
    virtual ~MainDialogSplitHost() = default;

    virtual int RunEffectTask(const char* title, const std::function<int(LTaskContext*)>& run) = 0;
};

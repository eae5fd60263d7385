#pragma once

// A stand-in for the open-a-file callout that hands each request to the test.

#include "app/mainwindow/dispatch/open_file_first_prompt.h"

#include <functional>
#include <utility>

class OpenFilePromptStandIn : public MainDialogOpenFilePrompt
{
public:
    explicit OpenFilePromptStandIn(std::function<void(int)> record) : record_(std::move(record)) {}
    void ShowOpenFileFirstPrompt(int command) override { record_(command); }

private:
    std::function<void(int)> record_;
};

#pragma once

// What the file commands need of the main window: its file windows, its
// document area and the window around them, each an interface of its own.
// The commands library sits below the application, so the main window
// implements them and hands itself to the commands; the containers and tabs
// stay its own.

#include "editor/files/file_command_window.h"
#include "editor/files/file_document_area.h"
#include "editor/files/file_window_list.h"

class LFileCommandHost : public LFileWindowList, public LFileDocumentArea, public LFileCommandWindow
{
public:
    ~LFileCommandHost() override = default;
};

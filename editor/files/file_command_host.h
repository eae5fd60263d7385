#pragma once

// What the file commands need of the main window: its file windows, its
// document area and the window around them, each an interface of its own.
// The commands library sits below the application, so the main window
// hands the commands what implements each; the containers and tabs stay
// its own.

#include "editor/files/file_command_window.h"
#include "editor/files/file_document_area.h"
#include "editor/files/file_window_list.h"

class LFileCommandHost
{
public:
    virtual ~LFileCommandHost() = default;

    // The open file windows, the document area, the window around them.
    virtual LFileWindowList& FileWindowList() = 0;
    virtual LFileDocumentArea& FileDocumentArea() = 0;
    virtual LFileCommandWindow& FileCommandWindow() = 0;
};

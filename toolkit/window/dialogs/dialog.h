#pragma once

// The dialog record most dialogs are defined with: a size in points, a
// title, a close box and a build function that creates the controls and
// fills the window's root layout table. LLayoutWindow::CreateFromGenData
// makes the window from it, RunDialog runs it modally (window.h).

#include <cstdint>

class LWindow;

// Called with (window, 0, 0, true) once the native window exists.
using LDialogBuildFunction = void (*)(LWindow* window, int x, int y, bool create);

struct LDialogGenData
{
    int32_t width = 0;  // client width in points
    int32_t height = 0; // client height in points
    char title[260] = {};
    bool closable = true;
    LDialogBuildFunction build = nullptr;
};

// Fills a record; the title is cut to 259 bytes at a character boundary.
void SetDialogGenData(LDialogGenData* record, int32_t width, int32_t height, const char* title, bool closable,
                      LDialogBuildFunction build);

#pragma once

// The walk that repeats an effect on every other open file (Amplify and
// Normalize with every file selected): each window with audio and room on
// its volume shows "Applying to %s" and gets its own undo step.

#include <functional>

class KREditorFrame;
class KRFileWindow;
class LTaskContext;

struct OtherOpenFilesWalk
{
    KREditorFrame* frame = nullptr;
    KRFileWindow* done = nullptr; // the window the command processed itself
    const char* actionName = "";  // each file's undo step
    const char* usageName = "";   // counted for each file done
    // The effect over the window's selection (nothing selected: the whole
    // file); 0 done, 1 cancelled, 2 failed. The document stays as it was
    // unless 0.
    std::function<int(LTaskContext* task, KRFileWindow* window)> apply;
};

// 0 every file walked, 1 cancelled or an undo step refused (the files before
// keep their change), 2 when the frame does not ask for all open files. A
// file whose effect fails is put back and the walk goes on.
int ApplyToOtherOpenFiles(LTaskContext* task, const OtherOpenFilesWalk& walk);

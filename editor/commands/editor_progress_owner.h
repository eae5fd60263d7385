#pragma once

// Where an edit's message boxes and progress windows go: the main window and
// its view.

class LWindow;
namespace platform {
class View;
}

class KREditorProgressOwner
{
public:
    virtual ~KREditorProgressOwner() = default;

    // Null before the window exists.
    virtual platform::View* ProgressOwnerView() = 0;
    virtual LWindow* ProgressOwnerWindow() = 0;
};

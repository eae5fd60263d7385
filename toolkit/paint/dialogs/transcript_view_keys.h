#pragma once

// The keyboard of the transcript view: Return and Escape are OK and Cancel,
// Tab and the arrows move the focus between the child views, unless the
// focused child asks for the key itself. The main window embeds one such
// view; its embedded form stops the view's detached threads before the view
// goes.

#include "core/threads/thread.h"
#include "toolkit/paint/dialogs/view_dialog.h"

class LTranscriptKeyView : public LViewDialog
{
public:
    uint32_t OnInput(LTypedValue& m) override;

    // Threads the view starts for itself (loading, recognition).
    LDetachedThreadList detachedThreads;
};

// The embedded instance: the view class, whose threads are stopped and
// joined before anything of the view is torn down.
template <class View>
class LEmbeddedTranscriptView final : public View
{
public:
    ~LEmbeddedTranscriptView() override { this->detachedThreads.StopAll(); }
};

#pragma once

// The hover handler a dialog attaches to a list view or to a paint control,
// found again through the control it is bound to. The LListView accessors
// themselves are declared with the list (list_view.h).

#include "toolkit/controls/list_view.h"

#include <cstdint>

class LWindow;

class LListviewMouseHoverHandler
{
public:
    virtual ~LListviewMouseHoverHandler();
    // Notifications; the dialog decides what they mean.
    virtual void OnHoverBegin(int32_t, int32_t, int32_t) {}
    virtual void OnHoverMove(int32_t, int32_t, int32_t) {}
    virtual void OnHoverEnd(int32_t) {}

    // Binds to the paint control or the list with the id; nothing while the
    // handler is bound to another window.
    void Attach(LWindow* window, int32_t id);
    void Detach();

    // The handler bound to a control, null when none.
    static LListviewMouseHoverHandler* Of(plat::View* control);

    int32_t listId = -1;
    int32_t paintControlId = -1;
    LWindow* owner = nullptr;
};

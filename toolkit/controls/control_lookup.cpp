// Lookups shared by the accessor families: a control's content and the
// editor of a focused text field.

#include "platform/ui/text_field.h"
#include "platform/ui/window.h"
#include "toolkit/controls/text_input.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/frames/scroll_view.h"

platform::View* LControl::FindContentView(platform::View* view, int id)
{
    platform::View* control = Find(view, id);
    if (auto* scroll = dynamic_cast<LCustomCocoaScrollView*>(control))
        return scroll->DocumentView();
    return control;
}

platform::TextField* LTextField::FindFieldEditor(platform::View* view, int32_t id)
{
    auto* field = dynamic_cast<platform::TextField*>(LControl::Find(view, id));
    platform::Window* window = field ? field->GetWindow() : nullptr;
    // Focus in any other view (a multi-line editor included) is not this
    // field's editing.
    return window && window->FirstResponder() == field ? field : nullptr;
}

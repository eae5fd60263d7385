/*
 * Stores a view's appearance as an associated value on the view itself; a null view reads as
 * System.
 */
#include "platform/ui/appearance.h"

#include "platform/ui/view.h"

namespace platform {

namespace {
// Only its address matters, as the key.
const char kAppearanceKey = 0;
} // namespace

void SetAppearance(View* view, Appearance appearance)
{
    if (!view)
        return;
    view->SetAssociatedValue(&kAppearanceKey, uint64_t(appearance));
    view->SetNeedsDisplay();
}

Appearance GetAppearance(const View* view)
{
    return view ? Appearance(view->AssociatedValue(&kAppearanceKey)) : Appearance::System;
}

} // namespace platform

#include "toolkit/window/dialogs/tab_view.h"

#include "platform/ui/controls.h"
#include "toolkit/window/base/window.h"

#include <algorithm>

void LCocoaTabViewImpl::addTab(const char* label, plat::View* page)
{
    if (!page)
        return;
    plat::Ref<plat::View> keep(page);
    page->RemoveFromSuperview();
    auto item = plat::MakeRef<LCocoaTabViewItemImpl>(page);
    page->SetHidden(true);
    if (label)
        item->SetLabel(label);
    AddItem(item.get());
    LAssociatedData::SetData(page, uint64_t(item->TabState()), &kTabItemKey);
}

void LCocoaTabViewImpl::selectTab(int index)
{
    if (Count() == 0)
        return;
    SelectItemAt(index < 0 ? 0 : std::min(index, Count() - 1));
}

void LCocoaTabViewImpl::enableDarkTheme(bool dark)
{
    darkTheme = dark;
    SetNeedsDisplay();
    plat::ControlChanged(this);
}

void LCocoaTabViewImpl::SelectionChanged(plat::TabViewItem* old, plat::TabViewItem* current)
{
    for (plat::TabViewItem* item : {old, current})
        if (item && item->GetView())
            LAssociatedData::SetData(item->GetView(), uint64_t(item->TabState()), &kTabItemKey);
}

/*
 * Extends the platform's tab view with page handling, commands around a tab change and label
 * drawing for the dark theme. A change first sends the selecting command; afterwards the stored
 * tab states of both page views are renewed and only then the selected command goes out. The
 * LTabView functions reach the same object through a dialog's view and a control id, and do
 * nothing or return a default when the id names no tab view.
 */
#include "toolkit/window/dialogs/tab_view.h"

#include "platform/ui/controls.h"
#include "core/settings/system_info.h"
#include "toolkit/controls/dark/dark_records.h"
#include "toolkit/controls/dark/dark_theme.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/window.h"

#include <algorithm>
#include <vector>

void LCocoaTabViewImpl::addTab(const char* label, platform::View* page)
{
    if (!page)
        return;
    insertTab(label, page, Count());
}

void LCocoaTabViewImpl::insertTab(const char* label, platform::View* page, int index)
{
    // Removing the page from its superview may drop the last reference to it; this one keeps it
    // alive until the item holds it.
    platform::Ref<platform::View> keep(page);
    if (page) {
        page->RemoveFromSuperview();
        page->SetHidden(true);
    }
    auto item = platform::MakeRef<LCocoaTabViewItemImpl>(page);
    if (label)
        item->SetLabel(label);
    InsertItem(item.get(), index);
    // The state is read after the insertion, so it is the one the item has inside the tab view.
    if (page)
        LAssociatedData::SetData(page, uint64_t(item->TabState()), &kTabItemKey);
}

void LCocoaTabViewImpl::removeTab(int index)
{
    if (platform::TabViewItem* item = ItemAt(index))
        RemoveItem(item);
}

std::string LCocoaTabViewImpl::getTabLabel(int index) const
{
    platform::TabViewItem* item = ItemAt(index);
    return item ? item->Label() : std::string();
}

void LCocoaTabViewImpl::setTabLabel(int index, const char* label)
{
    if (platform::TabViewItem* item = ItemAt(index))
        item->SetLabel(label ? label : "");
}

int LCocoaTabViewImpl::getTabHeight() const
{
    // With a frame 340 high and a content area of 300 this gives 20; an odd difference such as 41
    // is cut to 20 as well.
    return int((Frame().height - ContentRect().height) * 0.5);
}

void LCocoaTabViewImpl::SendTabCommand(int32_t command)
{
    if (command < 0)
        return;
    // With pWindow set the first round already sends there. Otherwise the walk goes up from this
    // view to the nearest one bound to a window. The command is sent once at most, and is dropped
    // when no window is found.
    for (platform::View* v = this; v; v = v->Superview())
        if (LWindow* window = pWindow ? pWindow : GetBoundWindow(v)) {
            SendCommandWithExtraDetail(this, command, 0, window);
            return;
        }
}

void LCocoaTabViewImpl::SelectionWillChange(platform::TabViewItem*)
{
    SendTabCommand(iSelectingCmd);
}

void LCocoaTabViewImpl::selectTab(int index)
{
    // Without this test the upper limit below would be -1.
    if (Count() == 0)
        return;
    // With three tabs, index 5 selects tab 2 and index -4 selects tab 0.
    SelectItemAt(index < 0 ? 0 : std::min(index, Count() - 1));
}

void LCocoaTabViewImpl::enableDarkTheme(bool dark)
{
    // This only stores the flag and repaints; the platform appearance is changed in
    // EnableDarkThemeForView.
    darkTheme = dark;
    SetNeedsDisplay();
    platform::ControlChanged(this);
}

void LCocoaTabViewImpl::EnableDarkThemeForView(bool on)
{
    platform::SetAppearance(this, DarkThemeAppearance(on));
    SetNeedsDisplay();
    platform::ControlChanged(this);
}

bool LCocoaTabViewItemImpl::DrawLabelDarkTheme(bool, const LRectangle& rect, platform::Canvas& ctx)
{
    uint8_t major = 0, minor = 0, patch = 0;
    GetSystemVersion(&major, &minor, &patch);
    // Only on the vibrant systems: their tabs go light, with the label
    // drawn here.
    if (!(major == 10 && minor >= 10 && minor <= 13))
        return false;
    platform::TabView* tabs = GetTabView();
    if (!tabs)
        return false;
    // The test keeps each repaint from setting the appearance again, since this runs while
    // drawing.
    if (platform::GetAppearance(tabs) != platform::Appearance::Light) {
        platform::SetAppearance(tabs, platform::Appearance::Light);
        if (TabState() == 0)
            tabs->SetNeedsDisplay();
    }
    // White text for an item in state 1, black for the others.
    const uint8_t grey = TabState() == 1 ? 255 : 0;
    const int format[4] = {0, 0, 0, 0};
    LFontSpec font = DarkControlFont(tabs);
    DarkThemeDrawText(ctx, {rect.left, rect.top, rect.right, rect.bottom}, Label().c_str(), dark::Grey(grey), format,
                      &font);
    return true;
}

void LCocoaTabViewImpl::SelectionChanged(platform::TabViewItem* old, platform::TabViewItem* current)
{
    // Either item can be null, for example the old one at the first selection. Both states are
    // stored before the command goes out, so its handler already sees which page counts as shown.
    for (platform::TabViewItem* item : {old, current})
        if (item && item->GetView())
            LAssociatedData::SetData(item->GetView(), uint64_t(item->TabState()), &kTabItemKey);
    SendTabCommand(iSelectedCmd);
    if (current && current->GetView())
        current->GetView()->SetNeedsDisplay();
}

namespace {

LCocoaTabViewImpl* FindTabView(platform::View* view, int32_t id)
{
    // An id that belongs to another kind of control gives null as well, through the cast.
    return view ? dynamic_cast<LCocoaTabViewImpl*>(LControl::Find(view, id)) : nullptr;
}

} // namespace

void LTabView::Create(LWindow* window, int32_t id)
{
    if (!window || !window->view)
        return;
    auto tabs = platform::MakeRef<LCocoaTabViewImpl>();
    tabs->SetFrame({0, -300, 500, 30});
    tabs->SetTag(id);
    // With the window set, SendTabCommand needs no search through the superviews.
    tabs->pWindow = window;
    window->view->AddSubview(tabs.get());
    platform::ControlChanged(tabs.get());
    if (window->darkTheme)
        EnableDarkTheme(tabs.get(), true);
}

int LTabView::GetCurrentTab(platform::View* view, int32_t id)
{
    LCocoaTabViewImpl* tabs = FindTabView(view, id);
    // A missing tab view gives 0, the same as a selected first tab, while an existing one without
    // a selection gives -1.
    return tabs ? tabs->getCurrentTab() : 0;
}

void LTabView::AddTabs(platform::View* view, int32_t id, const char* const* labels)
{
    LCocoaTabViewImpl* tabs = FindTabView(view, id);
    if (!tabs || !labels)
        return;
    // The tabs have no page view and serve only as a selector. They go in from index 0, so they
    // land before tabs that are already there.
    for (int i = 0; labels[i]; ++i)
        tabs->insertTab(labels[i], nullptr, i);
}

void LTabView::SetSelectedCommand(platform::View* view, int32_t id, int32_t command)
{
    if (LCocoaTabViewImpl* tabs = FindTabView(view, id))
        tabs->iSelectedCmd = command;
}

void LTabView::SetSelectingCommand(platform::View* view, int32_t id, int32_t command)
{
    if (LCocoaTabViewImpl* tabs = FindTabView(view, id))
        tabs->iSelectingCmd = command;
}

void LTabView::SelectTab(platform::View* view, int32_t id, int index)
{
    if (LCocoaTabViewImpl* tabs = FindTabView(view, id))
        tabs->selectTab(index);
}

std::string LTabView::GetTabLabel(platform::View* view, int32_t id, int index)
{
    LCocoaTabViewImpl* tabs = FindTabView(view, id);
    return tabs ? tabs->getTabLabel(index) : std::string();
}

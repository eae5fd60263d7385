#include "app/mainwindow/tabbed_file_window.h"

#include "core/files/show_in_folder.h"
#include "core/text/formatter.h"
#include "core/text/paths.h"
#include "editor/filewindow/file_window.h"
#include "toolkit/paint/dialogs/popup_menu.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/base/keys.h"
#include "toolkit/window/menus/menu.h"
#include "toolkit/window/paint/brush.h"
#include "toolkit/window/paint/paint_context.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr uint32_t kCommandKey = 1u << 16;
LRevealFunction gReveal = ShowFileInFolder;

std::string FileNameOf(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

void Fill(LPaintContext& context, uint8_t r, uint8_t g, uint8_t b, float x, float y, float w, float h)
{
    context.FillRect(LGuiSolidBrush(LGuiColorAlpha{LRGBColor::FromBytes(r, g, b), 255}), x, y, w, h);
}

void Text(LPaintContext& context, const char* text, int horizontal, uint8_t grey, float x, float y, float w,
          float h)
{
    const float box[4] = {x, y, x + w, y + h};
    const int format[4] = {horizontal, 1, 0, 3};
    context.DrawTextInRect(text, box, format,
                           LGuiSolidBrush(LGuiColorAlpha{LRGBColor::FromBytes(grey, grey, grey), 255}));
}

} // namespace

void SetRevealFunction(LRevealFunction reveal)
{
    gReveal = reveal ? reveal : ShowFileInFolder;
}

// ---- the tab bar ----

int KRFileTabStrip::TabWidth() const
{
    const size_t count = container ? container->tabs.size() : 0;
    if (count == 0)
        return preferredTabWidth;
    // Room for the new-tab button; tabs shrink to share the rest.
    const int room = std::max(0, width - height);
    return std::max(1, std::min(preferredTabWidth, room / int(count)));
}

int KRFileTabStrip::TabAt(int x, int y, bool* onClose, bool* onNew) const
{
    *onClose = false;
    *onNew = false;
    if (!container || y < 0 || y >= height || x < 0)
        return -1;
    const int tabWidth = TabWidth();
    const int count = int(container->tabs.size());
    const int index = x / tabWidth;
    if (index >= count) {
        *onNew = x < count * tabWidth + height;
        return -1;
    }
    // The close box: a square of the bar's height at the tab's right end.
    *onClose = x >= (index + 1) * tabWidth - height;
    return index;
}

void KRFileTabStrip::Paint(LPaintContext& context)
{
    Fill(context, 38, 40, 46, 0, 0, float(width), float(height));
    if (!container)
        return;
    const int tabWidth = TabWidth();
    const int selected = container->TabIndexOf(container->current);
    for (size_t i = 0; i < container->tabs.size(); ++i) {
        const float x = float(int(i) * tabWidth);
        const bool on = int(i) == selected;
        if (on)
            Fill(context, 62, 65, 74, x, 0, float(tabWidth), float(height));
        else if (int(i) == hovered)
            Fill(context, 50, 52, 60, x, 0, float(tabWidth), float(height));
        Fill(context, 24, 25, 30, x + float(tabWidth) - 1, 0, 1, float(height));
        const float pad = float(height) / 3;
        Text(context, container->tabs[i].fileName.c_str(), 0, on ? 240 : 190, x + pad, 0,
             float(tabWidth - height) - pad, float(height));
        Text(context, "\xC3\x97", 1, on ? 220 : 150, x + float(tabWidth - height), 0, float(height),
             float(height));
    }
    const float plus = float(int(container->tabs.size()) * tabWidth);
    Text(context, "+", 1, 200, plus, 0, float(height), float(height));
}

void KRFileTabStrip::OnLButtonDown(int x, int y)
{
    bool onClose = false, onNew = false;
    const int tab = TabAt(x, y, &onClose, &onNew);
    if (!container)
        return;
    if (onNew) {
        container->OnCommand(kTabNewButtonCommand, 0);
    } else if (tab >= 0 && onClose) {
        hovered = tab;
        container->OnCommand(kTabCloseButtonCommand, tab);
    } else if (tab >= 0) {
        container->OnCommand(kTabSelectedCommand, tab);
    }
}

void KRFileTabStrip::OnRButtonDown(int x, int y)
{
    bool onClose = false, onNew = false;
    const int tab = TabAt(x, y, &onClose, &onNew);
    if (tab < 0 || !container)
        return;
    lastRightClicked = tab;
    container->OnCommand(kTabRightClickCommand, tab);
}

void KRFileTabStrip::OnMouseMove(int x, int y)
{
    bool onClose = false, onNew = false;
    const int tab = TabAt(x, y, &onClose, &onNew);
    if (view) {
        std::string tip;
        if (onNew)
            tip = newTabTip;
        else if (tab >= 0 && onClose)
            tip = closeTip;
        else if (tab >= 0)
            tip = container->tabs[size_t(tab)].toolTip;
        view->SetToolTip(tip);
    }
    if (tab != hovered) {
        hovered = tab;
        Redraw();
    }
}

void KRFileTabStrip::OnMouseLeave()
{
    if (hovered != -1) {
        hovered = -1;
        Redraw();
    }
}

// ---- the container ----

KRTabbedFileWindow::KRTabbedFileWindow()
{
    tabStrip.container = this;
}

KRTabbedFileWindow::~KRTabbedFileWindow()
{
    if (stripAttached)
        tabStrip.Detach();
}

void KRTabbedFileWindow::Create()
{
    AddPaintControlHost(this, kTabStripId);
    tabStrip.Attach(this, kTabStripId);
    stripAttached = tabStrip.view != nullptr;
    tabStrip.preferredTabWidth = int(std::lround(25 * charWidthPixels));
    char shortcut[kMenuTitleSize];
    FormatShortcutText(LKey::Raw('n' | kCommandKey), shortcut);
    char tip[260];
    FormatToBuffer(tip, sizeof tip, "%s (%s)", "Open a new tab", shortcut);
    tabStrip.newTabTip = tip;
}

int KRTabbedFileWindow::TabBarHeight() const
{
    return int(std::lround(1.53 * charHeightPixels));
}

void KRTabbedFileWindow::Layout(int width, int height)
{
    const int bar = stripAttached ? TabBarHeight() : 0;
    if (stripAttached) {
        MoveControl(const_cast<KRTabbedFileWindow*>(this), kTabStripId, 0, 0, std::min(width, 8192), bar);
        tabStrip.UpdateSizeFromView();
        tabStrip.Redraw();
    }
    if (current && current->OuterView())
        current->SetRect(0, bar, width, std::max(0, height - bar));
}

void KRTabbedFileWindow::OnSize(int width, int height)
{
    Report(kContainerResizedEvent, nullptr);
    Layout(width, height);
}

void KRTabbedFileWindow::Report(int32_t event, KRFileWindow* window)
{
    if (owner)
        owner->OnContainerEvent(event, this, window);
    else
        events.push_back(event);
}

void KRTabbedFileWindow::OnActivate()
{
    Report(kContainerActivatedEvent, nullptr);
}

void KRTabbedFileWindow::OnDeactivate()
{
    Report(kContainerDeactivatedEvent, current);
}

int KRTabbedFileWindow::TabIndexOf(const KRFileWindow* window) const
{
    for (size_t i = 0; i < tabs.size(); ++i)
        if (tabs[i].window == window && window)
            return int(i);
    return -1;
}

void KRTabbedFileWindow::Append(std::unique_ptr<KRFileWindow> window)
{
    if (!window)
        return;
    KRFileWindow* w = window.get();
    TabRecord tab;
    const std::string path = w->Document() ? w->Document()->path : std::string();
    tab.fileName = FileNameOf(path);
    tab.toolTip = path;
    tab.window = w;
    tabs.push_back(std::move(tab));
    windows.push_back(std::move(window));
    SetCurrentFileWindow(w);
}

void KRTabbedFileWindow::SetCurrentFileWindow(KRFileWindow* window)
{
    if (current == window)
        return;
    if (current && current->OuterView())
        current->LWindow::Show(current, false);
    current = window;
    if (current && current->OuterView()) {
        if (OuterView()) {
            int width = 0, height = 0;
            GetContentSize(&width, &height);
            Layout(width, height);
        }
        current->LWindow::Show(current, true);
    }
    if (stripAttached)
        tabStrip.Redraw();
}

bool KRTabbedFileWindow::SetTabTitle(KRFileWindow* window, bool modified)
{
    const int index = TabIndexOf(window);
    if (index < 0 || !window->Document())
        return false;
    TabRecord& tab = tabs[size_t(index)];
    const std::string name = FileNameOf(window->Document()->path);
    tab.fileName = modified ? "*" + name : name;
    tab.toolTip = window->Document()->path;
    if (stripAttached)
        tabStrip.Redraw();
    return true;
}

void KRTabbedFileWindow::RefreshTitle()
{
    if (!current || !current->Document())
        return;
    if (frame)
        frame->SetTitle(FileNameOf(current->Document()->path).c_str());
    if (stripAttached)
        tabStrip.Redraw();
    Report(kContainerTitleEvent, nullptr);
}

void KRTabbedFileWindow::CloseTabFile(int tab)
{
    if (tab < 0 || size_t(tab) >= tabs.size())
        return;
    KRFileWindow* window = tabs[size_t(tab)].window;
    if (tabs.size() > 1) {
        if (window && Contains(window) && !window->closing)
            Report(kTabCloseFileEvent, window);
        return;
    }
    if (frame)
        frame->PostMessageToHost(kContainerCloseEvent, serial); // the host finds it by serial
    else
        Report(kContainerCloseEvent, window);
}

void KRTabbedFileWindow::BuildTabMenu(int tab, LMenuRecord* menu) const
{
    KRFileWindow* window = tab >= 0 && size_t(tab) < tabs.size() ? tabs[size_t(tab)].window : nullptr;
    KREditDocument* document = window ? window->Document() : nullptr;
    char shortcut[kMenuTitleSize];
    AddMenuItem(menu, kTabMenuSaveFile, "Save File")->enabled = document && document->modified;
    FormatShortcutText(LKey::Raw('n' | kCommandKey), shortcut);
    std::strcpy(AddMenuItem(menu, kTabMenuNewFile, "New File")->rightText, shortcut);
    FormatShortcutText(LKey::Raw('w' | kCommandKey), shortcut);
    std::strcpy(AddMenuItem(menu, kTabMenuCloseFile, "Close File")->rightText, shortcut);
    AddMenuItem(menu, kTabMenuCloseOthers, "Close All Tabs But This")->enabled = windows.size() > 1;
    AddMenuSeparator(menu);
    AddMenuItem(menu, kTabMenuReveal, "Reveal in Finder")->enabled =
        document && !GetFolderOfPath(document->Path()).empty();
    AddMenuItem(menu, kTabMenuCopyAudio, "Copy Tab Audio To Clipboard");
    AddMenuSeparator(menu);
    AddMenuItem(menu, kTabMenuTileHorizontal, "Tile Tab Horizontal");
    AddMenuItem(menu, kTabMenuTileVertical, "Tile Tab Vertical");
}

void KRTabbedFileWindow::OnCommand(int command, int extraDetail)
{
    const int clicked = tabStrip.lastRightClicked;
    KRFileWindow* clickedWindow =
        clicked >= 0 && size_t(clicked) < tabs.size() ? tabs[size_t(clicked)].window : nullptr;
    switch (command) {
    case kTabSelectedCommand: {
        if (extraDetail < 0 || size_t(extraDetail) >= tabs.size())
            return;
        KRFileWindow* window = tabs[size_t(extraDetail)].window;
        SetCurrentFileWindow(window);
        RefreshTitle();
        Report(kTabSelectedEvent, window);
        return;
    }
    case kTabCloseButtonCommand:
        CloseTabFile(extraDetail >= 0 ? extraDetail : tabStrip.hovered);
        return;
    case kTabNewButtonCommand:
    case kTabMenuNewFile:
        if (owner)
            owner->OnContainerCommand(1001);
        return;
    case kTabRightClickCommand: {
        tabStrip.lastRightClicked = extraDetail;
        LMenuRecord menu;
        BuildTabMenu(extraDetail, &menu);
        LPoint mouse;
        GetMouseScreenPosition(&mouse);
        RunPopupMenu(this, &menu, int(mouse.x), int(mouse.y));
        return;
    }
    case kTabMenuCloseFile:
        if (clickedWindow)
            CloseTabFile(clicked);
        return;
    case kTabMenuReveal:
        if (clickedWindow && clickedWindow->Document() &&
            !GetFolderOfPath(clickedWindow->Document()->Path()).empty())
            gReveal(clickedWindow->Document()->Path());
        return;
    case kTabDragStarted:
        return;
    case kTabDragEnded:
        if (owner && !floating)
            owner->OnContainerCommand(1057);
        return;
    case kTabMenuCloseOthers:
        if (clickedWindow && windows.size() >= 2)
            Report(kCloseOtherTabsEvent, clickedWindow);
        return;
    case kTabMenuCopyAudio:
        if (clickedWindow)
            Report(kCopyTabAudioEvent, clickedWindow);
        return;
    case kTabMenuTileHorizontal:
        if (clickedWindow)
            Report(kTileTabsHorizontalEvent, clickedWindow);
        return;
    case kTabMenuTileVertical:
        if (clickedWindow)
            Report(kTileTabsVerticalEvent, clickedWindow);
        return;
    case kTabMenuSaveFile:
        if (clickedWindow)
            Report(kSaveTabFileEvent, clickedWindow);
        return;
    case 227:
    case 228:
        Report(command, nullptr);
        return;
    default:
        if (owner)
            owner->OnContainerCommand(command);
        LMDIWindow::OnCommand(command, extraDetail);
        return;
    }
}

int KRTabbedFileWindow::RemoveClosedWindows()
{
    int removed = 0;
    for (size_t i = 0; i < windows.size();) {
        if (!windows[i]->closing) {
            ++i;
            continue;
        }
        KRFileWindow* w = windows[i].get();
        if (current == w)
            current = nullptr;
        tabs.erase(
            std::remove_if(tabs.begin(), tabs.end(), [w](const TabRecord& t) { return t.window == w; }),
            tabs.end());
        safeDelete.push_back(std::move(windows[i]));
        windows.erase(windows.begin() + long(i));
        ++removed;
    }
    if (removed && stripAttached)
        tabStrip.Redraw();
    return removed;
}

bool KRTabbedFileWindow::Contains(const KRFileWindow* window) const
{
    return std::any_of(windows.begin(), windows.end(), [window](const auto& w) { return w.get() == window; });
}

void KRTabbedFileWindow::FittedSize(double charWidth, double charHeight, int areaWidth, int areaHeight,
                                    int* width, int* height)
{
    *width = int(std::trunc(128 * charWidth + 0.5));
    *height = int(std::trunc(17.6 * charHeight + 0.5));
    if (areaWidth > 0)
        *width = std::min(*width, areaWidth);
    if (areaHeight > 0)
        *height = std::min(*height, areaHeight);
}

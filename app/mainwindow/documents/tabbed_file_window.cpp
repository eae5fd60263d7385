/*
 * Keeps three lists in step: the owned file windows, the tab records and the strip's tabs, joined
 * by a key made from the window's address. Append adds to all three and RemoveClosedWindows takes
 * out of all three, while SetCurrentFileWindow picks the window shown and Layout gives it the room
 * under the bar. Strip and menu commands arrive in OnCommand, which mostly turns them into events
 * or commands for the owner. Closing is only reported from here: a window leaves once its closing
 * flag is set elsewhere and RemoveClosedWindows runs.
 */
#include "app/mainwindow/documents/tabbed_file_window.h"

#include "core/formats/rounding.h"

#include "core/files/show_in_folder.h"
#include "core/text/formatter.h"
#include "core/text/paths.h"
#include "editor/filewindow/file_window.h"
#include "toolkit/window/base/command_routing.h"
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

// Lies above the low 16 bits, so it can be combined with a letter: 'n' is 0x6E and becomes
// 0x1006E.
constexpr uint32_t kCommandKey = 1u << 16;
// Shared by all containers, and not null, since SetRevealFunction puts the default back for null;
// callers therefore call it without a test.
LRevealFunction gReveal = ShowFileInFolder;

} // namespace

void SetRevealFunction(LRevealFunction reveal)
{
    gReveal = reveal ? reveal : ShowFileInFolder;
}

bool RevealPath(const char* path)
{
    return gReveal(path);
}

// ---- the container ----

namespace {

// The key is the bare address, so it identifies a window only while that window exists. A tab must
// leave the strip before its window is destroyed, or a new window at the same address could match
// it.
uint64_t KeyOf(const KRFileWindow* window)
{
    return uint64_t(reinterpret_cast<uintptr_t>(window));
}

} // namespace

KRTabbedFileWindow::KRTabbedFileWindow() = default;

KRTabbedFileWindow::~KRTabbedFileWindow()
{
    if (stripAttached)
        tabStrip.Detach();
}

void KRTabbedFileWindow::Create()
{
    AddPaintControlHost(this, kTabStripId);
    tabStrip.Attach(this, kTabStripId);
    // A strip without a view counts as not attached; drawing, bar layout and the final Detach all
    // depend on this flag.
    stripAttached = tabStrip.view != nullptr;
    DocumentTabStrip& s = tabStrip;
    s.controlId = kTabStripId;
    s.showCloseButtons = true;
    s.Layout();
    s.ClampScroll();
    char shortcut[kMenuTitleSize];
    FormatShortcutText(LKey::Raw('n' | kCommandKey), shortcut);
    FormatToBuffer(s.newTabToolTip, sizeof s.newTabToolTip, "%s (%s)", "Open a new tab", shortcut);
    s.showNewTab = true;
    s.Layout();
    s.ClampScroll();
    s.fixedWidth = true;
    // Taken from the character width once, here: at 8 pixels a tab is 25 * 8 = 200 pixels wide.
    s.fixedTabWidth = RoundHalfAwayFromZero(25 * charWidthPixels);
    s.cmdBeforeSelect = 0;
    s.cmdAfterSelect = kTabSelectedCommand;
    s.cmdClose = kTabCloseButtonCommand;
    s.cmdNewTab = kTabNewButtonCommand;
    s.cmdContext = kTabRightClickCommand;
    // Zero stands for no command; OnCommand returns on 0 instead of passing it to the owner.
    s.cmdNewTabAlt = 0;
    s.cmdDragStart = kTabDragStarted;
    s.cmdDrop = kTabDragEnded;
    s.closeShortcut = LKey::Raw('w' | kCommandKey);
}

int KRTabbedFileWindow::TabBarHeight() const
{
    // At a character height of 16 this is 1.53 * 16 = 24.48, so 24 pixels.
    return int(std::lround(1.53 * charHeightPixels));
}

void KRTabbedFileWindow::Layout(int width, int height)
{
    const int bar = stripAttached ? TabBarHeight() : 0;
    // The bar is at most 8192 pixels wide, while the file window below it gets the full width.
    // Without a strip the bar height is 0 and the file window starts at the top.
    if (stripAttached) {
        // Moving the view resizes the strip, which lays its tabs out again.
        MoveControl(const_cast<KRTabbedFileWindow*>(this), kTabStripId, 0, 0, std::min(width, 8192), bar);
        tabStrip.Redraw();
    }
    if (current && current->OuterView())
        current->SetRect(0, bar, width, std::max(0, height - bar));
}

void KRTabbedFileWindow::OnSize(int width, int height)
{
    // The owner hears of the new size before the bar and the file window are moved to it.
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
    // Names the current window, which may be null; activation passes no window.
    Report(kContainerDeactivatedEvent, current);
}

KRFileWindow* KRTabbedFileWindow::WindowOfTab(const DocumentTab* tab) const
{
    if (!tab)
        return nullptr;
    // Goes through the records instead of turning the key back into a pointer, so a tab whose
    // record is gone gives null.
    for (const TabRecord& t : tabs)
        if (KeyOf(t.window) == tab->key)
            return t.window;
    return nullptr;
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
    // Kept because the owning pointer is moved away below, while the tab and the selection still
    // need the address.
    KRFileWindow* w = window.get();
    TabRecord tab;
    const std::string path = w->Document() ? w->Document()->path : std::string();
    tab.fileName = FileName(path);
    tab.toolTip = path;
    tab.window = w;
    // Not freed here, and its key is read again after AppendTab, so that call has to leave the tab
    // alive.
    auto* stripTab = new DocumentTab;
    stripTab->key = KeyOf(w);
    stripTab->hasCloseButton = true;
    CopyTabText(stripTab->title, tab.fileName.c_str());
    tabStrip.AppendTab(stripTab);
    tabStrip.SetTabToolTip(stripTab->key, path.c_str());
    tabs.push_back(std::move(tab));
    windows.push_back(std::move(window));
    // Comes last because the selection looks the window up by its key, which the strip must
    // already hold.
    SetCurrentFileWindow(w);
}

void KRTabbedFileWindow::SetCurrentFileWindow(KRFileWindow* window)
{
    // Done even when the window is already current, so the strip's selection is brought back in
    // line with it. A null window leaves the selection alone and only hides the old window.
    if (window)
        tabStrip.SelectTabById(KeyOf(window));
    if (current == window)
        return;
    if (current && current->OuterView())
        current->LWindow::Show(current, false);
    current = window;
    if (current && current->OuterView()) {
        // Laid out before it is shown, as a hidden window gets no new size from Layout while
        // another one is current.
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
    // The index test has to come first: a null window gives -1, and only then is it certain that
    // Document() is not called on null.
    if (index < 0 || !window->Document())
        return false;
    TabRecord& tab = tabs[size_t(index)];
    const std::string name = FileName(window->Document()->path);
    // The star goes to the tab alone: "take.wav" shows as "*take.wav" there, while RefreshTitle
    // gives the frame the plain name.
    tab.fileName = modified ? "*" + name : name;
    tab.toolTip = window->Document()->path;
    tabStrip.SetTabTitle(KeyOf(window), tab.fileName.c_str());
    tabStrip.SetTabToolTip(KeyOf(window), tab.toolTip.c_str());
    return true;
}

void KRTabbedFileWindow::RefreshTitle()
{
    if (!current || !current->Document())
        return;
    if (frame)
        frame->SetTitle(FileName(current->Document()->path).c_str());
    if (stripAttached)
        tabStrip.Redraw();
    Report(kContainerTitleEvent, nullptr);
}

void KRTabbedFileWindow::CloseTabFile(int tab)
{
    // TabIndexOf answers -1 for an unknown window, so callers can pass its result straight in.
    if (tab < 0 || size_t(tab) >= tabs.size())
        return;
    KRFileWindow* window = tabs[size_t(tab)].window;
    if (tabs.size() > 1) {
        // The closing test keeps a second click on the same button from reporting the window again
        // while it waits to be removed.
        if (window && Contains(window) && !window->closing)
            Report(kTabCloseFileEvent, window);
        return;
    }
    // The last tab takes the container with it. Posting lets this call return first; closing at
    // once could destroy the container while its own command handler is still running.
    if (frame)
        frame->PostMessageToHost(kContainerCloseEvent, serial); // the host finds it by serial
    else
        Report(kContainerCloseEvent, window);
}

void KRTabbedFileWindow::BuildTabMenu(int tab, LMenuRecord* menu) const
{
    // An index out of range still builds the whole menu, with Save File and Reveal in Finder
    // disabled.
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
    // A document whose path is a bare name has no folder to show.
    AddMenuItem(menu, kTabMenuReveal, "Reveal in Finder")->enabled =
        document && !GetFolderOfPath(document->Path()).empty();
    AddMenuItem(menu, kTabMenuCopyAudio, "Copy Tab Audio To Clipboard");
    AddMenuSeparator(menu);
    AddMenuItem(menu, kTabMenuTileHorizontal, "Tile Tab Horizontal");
    AddMenuItem(menu, kTabMenuTileVertical, "Tile Tab Vertical");
}

void KRTabbedFileWindow::OnCommand(int command, int extraDetail)
{
    // The strip sets the tab it means before each command.
    KRFileWindow* clickedWindow = WindowOfTab(tabStrip.contextTab);
    // A tab without a record gives null and -1, which the menu cases test before they act.
    const int clicked = TabIndexOf(clickedWindow);
    switch (command) {
    case kTabSelectedCommand: {
        KRFileWindow* window = WindowOfTab(tabStrip.selected);
        if (!window)
            return;
        // The order matters: RefreshTitle reads the current window, and the owner should find both
        // window and title settled when the event arrives.
        SetCurrentFileWindow(window);
        RefreshTitle();
        Report(kTabSelectedEvent, window);
        return;
    }
    case kTabCloseButtonCommand:
        // Uses the tab whose button was hit, which need not be the selected one or the one the
        // menu was opened on.
        CloseTabFile(TabIndexOf(WindowOfTab(tabStrip.closeClicked)));
        return;
    case 0: // the strip's new-tab button with Command held: no alternative here
        return;
    case kTabNewButtonCommand:
    case kTabMenuNewFile:
        if (owner)
            owner->OnContainerCommand(1001);
        return;
    case kTabRightClickCommand: {
        if (clicked < 0)
            return;
        LMenuRecord menu;
        BuildTabMenu(clicked, &menu);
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
        // The end of a drag in a floating container is not passed on.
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
    case kCmdWindowReady:
        // The container's own ready step; passed up, the main window would
        // run its start-up steps once more for every new container.
        LMDIWindow::OnCommand(command, extraDetail);
        return;
    default:
        // An unknown command goes to the owner and then to the base class as well, so both may act
        // on it.
        if (owner)
            owner->OnContainerCommand(command);
        LMDIWindow::OnCommand(command, extraDetail);
        return;
    }
}

int KRTabbedFileWindow::RemoveClosedWindows()
{
    int removed = 0;
    // The index moves on only past a window that stays, since erasing slides the next one into the
    // same place. With A open and B and C closing it stays at 1 twice, and the result is 2.
    for (size_t i = 0; i < windows.size();) {
        if (!windows[i]->closing) {
            ++i;
            continue;
        }
        KRFileWindow* w = windows[i].get();
        // No successor is chosen here; after a removal the caller has to make another window
        // current.
        if (current == w)
            current = nullptr;
        tabs.erase(
            std::remove_if(tabs.begin(), tabs.end(), [w](const TabRecord& t) { return t.window == w; }),
            tabs.end());
        tabStrip.RemoveTab(KeyOf(w));
        // Moved aside instead of destroyed, because a call into the window may still be under way.
        // Its tab and record are already gone, so nothing here finds it by key any more.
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
    // Compares addresses only and never reads through the argument, so it can be asked about a
    // window that may no longer exist.
    return std::any_of(windows.begin(), windows.end(), [window](const auto& w) { return w.get() == window; });
}

// Rounds to whole pixels and then cuts to the area: characters of 8 x 16 give 1024 x 282 (17.6 *
// 16 = 281.6), and an area 1000 wide makes that 1000 x 282. An area side of zero or less sets no
// limit.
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

// The window tab bar: one toggle button per open tool window and per
// document window, an overflow button when they do not fit; choosing a tab
// stops the transport, brings the window forward and plays or scrubs again.
// Also the scrub toggle (command 112) and what a cursor move does to the
// players.

#include "app/mainwindow/documents/main_dialog_window_tabs_facet.h"
#include "app/mainwindow/dispatch/main_dialog_dispatch_facet.h"

#include "app/mainwindow/commands/main_dialog_tool_commands_facet.h"
#include "app/mainwindow/dispatch/main_dialog_refresh_facet.h"
#include "app/mainwindow/documents/open_file_limit.h"
#include "app/mainwindow/documents/tabbed_file_window.h"
#include "app/mainwindow/events/selection_status.h"
#include "app/mainwindow/transport/main_dialog_play_facet.h"
#include "core/settings/usage_counter.h"
#include "core/text/paths.h"
#include "core/text/string_functions.h"
#include "editor/commands/editor_transport.h"
#include "editor/filewindow/file_window.h"
#include "platform/ui/application.h"
#include "platform/ui/window.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/base/window_manager.h"
#include "toolkit/window/frames/document_host.h"
#include "toolkit/window/frames/mdi_window.h"

#include <algorithm>
#include <cmath>

namespace {

// Left-to-right order of the tool tabs, which is not the numeric order. Planning, counting and
// hiding all walk this list, so an id known to ToolWindowSlot but absent here would get no tab.
constexpr int32_t kToolTabOrder[] = {200, 201, 206, 203, 207, 202, 204, 205};
constexpr int32_t kFirstDocumentTab = 400;
// 400 to 444 makes 45 document buttons, as many as kMaxOpenFiles allows files.
constexpr int32_t kLastDocumentTab = 444;
constexpr int32_t kOverflowTab = 210;
constexpr int kTabTitleChars = 36;

// Cuts toward zero instead of rounding: 33 points at scale 1.5 give 49 pixels, not 50.
int Scaled(double points, double scale)
{
    return int(std::trunc(points * scale));
}

// Names only the container's current window, so a container with several files shows one title.
// Empty when there is no container, current window or document.
std::string TabFileName(const KRTabbedFileWindow* container)
{
    const KRFileWindow* window = container ? container->current : nullptr;
    if (!window || !window->Document())
        return "";
    return FileName(window->Document()->path);
}

} // namespace

platform::View* (*MainDialogWindowTabsFacet::keyWindowSeam)() = nullptr;

// Keeps references to everything passed in, so all of it must outlive the facet. The play facet
// fills two roles: it answers IsPlayerHeld, and it is the scrub player until SetScrubPlayer swaps
// in another; passing null there returns to it.
MainDialogWindowTabsFacet::MainDialogWindowTabsFacet(LDocumentHostMainWindow& window,
                                                     MainDialogWindowTabsHost& host,
                                                     MainDialogDocuments& documents,
                                                     MainDialogPlayFacet& play,
                                                     MainDialogToolWindows& toolWindows,
                                                     MainDialogRefreshFacet& refresh,
                                                     MainDialogToolCommandsFacet& toolCommands,
                                                     MainDialogDispatchFacet& dispatch,
                                                     MainDialogSelectionStatus& selectionStatus,
                                                     KREditorTransport& transport)
    : window_(window), host_(host), documents_(documents), toolWindows_(toolWindows),
      selectionStatus_(selectionStatus), transport_(transport), refresh_(refresh),
      dispatch_(dispatch), toolCommands_(toolCommands), scrubPlayer_(&play), play_(play),
      windowScrubPlayer_(play)
{
}

// Works on plain numbers and touches no view. A single empty window still counts in n, and so in
// the width of each tab, but gets no button of its own; next to just one tool window it keeps the
// whole bar hidden.
WindowTabPlan PlanWindowTabs(int available, double scale, int containers,
                             const std::vector<int32_t>& openTools, bool singleEmptyWindow)
{
    WindowTabPlan plan;
    int n = containers + int(openTools.size());
    const int t = int(openTools.size());
    plan.shown = !(n < 2 || (t == 1 && singleEmptyWindow));
    if (!plan.shown)
        return plan;
    // n is at least 2 here, since smaller counts have returned already.
    int w = available / n;
    if (w >= Scaled(320, scale))
        w = Scaled(320, scale);
    if (w < Scaled(132, scale)) {
        plan.overflow = true;
        // Drops one tab at a time until the rest reach 132 points beside the 40-point overflow
        // button. With 1000 pixels, scale 1 and 10 tabs, w starts at 100; n = 9 gives 106, n = 8
        // gives 120 and n = 7 gives 137, which ends the loop. It also ends at n = 1, so the
        // division never sees zero.
        while (n >= 2) {
            --n;
            w = (available - Scaled(40, scale)) / n;
            if (w >= Scaled(132, scale) || n < 2)
                break;
        }
    }
    plan.width = w;
    plan.height = Scaled(32, scale) - 3;
    int x = 0;
    // Open tools are placed first and keep their buttons even in an overflow; the documents give
    // way.
    for (int32_t id : kToolTabOrder) {
        if (std::find(openTools.begin(), openTools.end(), id) == openTools.end())
            continue;
        plan.buttons.push_back({id, x, w});
        x += w;
    }
    if (containers > 0) {
        // Documents get what the tools leave of n. In the example above, 2 tools and 8 containers
        // leave 5 documents, ids 400 to 404, firstHiddenDocument is 405, and the overflow button
        // starts at x = 959.
        const int documents = singleEmptyWindow ? 0 : std::max(0, n - t);
        for (int i = 0; i < documents && kFirstDocumentTab + i <= kLastDocumentTab; ++i) {
            plan.buttons.push_back({kFirstDocumentTab + i, x, w});
            x += w;
        }
        plan.firstHiddenDocument = kFirstDocumentTab + documents;
    }
    if (plan.overflow)
        plan.buttons.push_back({kOverflowTab, x, Scaled(40, scale)});
    return plan;
}

// Returns the address of the holder, not the window, so a known id can still lead to an empty
// holder. Callers must check both the slot and what it holds. The history window (206) is owned by
// this facet, the others by the tool windows object.
std::unique_ptr<LWindow>* MainDialogWindowTabsFacet::ToolWindowSlot(int32_t id)
{
    switch (id) {
    case 200:
        return &toolWindows_.BookmarkListWindowHolder();
    case 201:
        return &toolWindows_.RegionListWindowHolder();
    case 202:
        return &toolWindows_.TemporalFftWindowHolder();
    case 203:
        return &toolWindows_.FftWindowHolder();
    case 204:
        return &toolWindows_.EffectChainWindowHolder();
    case 205:
        return &toolWindows_.SpeechWindowHolder();
    case 206:
        return &historyWindow;
    case 207:
        return &toolWindows_.LiveFftWindowHolder();
    default:
        return nullptr;
    }
}

std::vector<int32_t> MainDialogWindowTabsFacet::OpenToolWindowTabs()
{
    std::vector<int32_t> open;
    for (int32_t id : kToolTabOrder) {
        // The cast gives null for an empty holder and for a window that is not an LMDIWindow; both
        // then meet only the plain check for being open.
        std::unique_ptr<LWindow>* slot = ToolWindowSlot(id);
        // A tool window that only ever floats over the file area (the effect
        // chain) is no tab: its tab would shorten the docked file window.
        if (auto* pane = slot ? dynamic_cast<LMDIWindow*>(slot->get()) : nullptr; pane && pane->neverDocks)
            continue;
        if (slot && *slot)
            open.push_back(id);
    }
    return open;
}

// Counts containers, not files: three files in one container and one open tool window make 2.
int MainDialogWindowTabsFacet::CountTabbedWindows()
{
    return int(documents_.ContainerList().size() + OpenToolWindowTabs().size());
}

// True only for one container with one window whose document has length 0. A window without a
// document does not qualify, nor does a document with noSuggestions set.
bool MainDialogWindowTabsFacet::IsSingleEmptyWindow()
{
    if (documents_.ContainerList().size() != 1 || documents_.ContainerList().front()->windows.size() != 1)
        return false;
    const KRFileWindow* window = documents_.ContainerList().front()->windows.front().get();
    const KREditDocument* document = window ? window->Document() : nullptr;
    return document && document->sound.GetLength() == 0 && !document->noSuggestions;
}

bool MainDialogWindowTabsFacet::UpdateWindowTabs()
{
    if (documents_.GetOpenFileCount() > kMaxOpenFiles)
        return false;
    // Fewer than two tabs means no bar. If one was showing, the layout below plans with the same
    // count and clears tabBarShown, so the next call returns false at once.
    if (CountTabbedWindows() < 2) {
        if (!tabBarShown)
            return false;
        if (window_.view)
            LResizable::FitToScreen(&window_, &window_);
        LayoutFileWindows();
        return true;
    }
    bool needLayout = !tabBarShown;
    // Document frames are key windows of their own; docked containers sit in
    // the main window, which is then the key window.
    platform::View* key = nullptr;
    // A seam that returns null is final: the toolkit and the platform are not asked after it.
    if (keyWindowSeam) {
        key = keyWindowSeam();
    } else if (platform::View* frame = GetKeyWindowView()) {
        key = frame;
    } else if (platform::Window* window = platform::Application::Shared().KeyWindow()) {
        key = window->ContentView();
    }
    // Without a key window neither titles nor selection are brought up to date.
    if (!key)
        return needLayout;
    const bool mainIsKey = window_.view && key == window_.view.get();
    for (int32_t id : kToolTabOrder) {
        std::unique_ptr<LWindow>* slot = ToolWindowSlot(id);
        // The window is already in front, so only its button is marked. Passing true would stop
        // and restart the transport on every refresh.
        if (slot && *slot && (*slot)->view.get() == key)
            SelectWindowTab(id, false);
    }
    // Ids follow the order of ContainerList: container n has button 400 + n, and SelectWindowTab
    // turns the id back into that index.
    int32_t id = kFirstDocumentTab;
    for (KRTabbedFileWindow* container : documents_.ContainerList()) {
        if (id > kLastDocumentTab)
            break;
        platform::View* button = window_.view ? LControl::Find(window_.view.get(), id) : nullptr;
        // A button that is missing, detached or hidden calls for a layout, which is how a newly
        // opened container gets its tab shown.
        if (!needLayout && (!button || !button->Superview() || button->IsHiddenOrHasHiddenAncestor()))
            needLayout = true;
        char title[260];
        EllipsizeMiddle(title, TabFileName(container).c_str(), kTabTitleChars);
        // The shortened title is recorded even when there is no view to show it.
        windowTabTitles[id] = title;
        if (window_.view)
            LButton::SetText(window_.view.get(), id, title);
        if (container->OuterView() == key || (mainIsKey && container == documents_.ActiveContainer()))
            SelectWindowTab(id, false);
        ++id;
    }
    if (needLayout)
        LayoutFileWindows();
    return needLayout;
}

void MainDialogWindowTabsFacet::LayoutFileWindows()
{
    // Without a view the scale is 1 and the plan is still made, so windowTabPlan and tabBarShown
    // stay current.
    const double scale = window_.view ? GetBackingScaleFactor(window_.view.get()) : 1.0;
    const int toolbar = window_.view && window_.isTopLevel ? GetToolbarHeight(window_.view.get()) : 0;
    // In pixels. Until the layout gives the bar its own place it sits at
    // the document area's top.
    const bool placed = tabBarWidth > 0;
    // The tabBar fields are used as they are, while the document area is multiplied by the scale:
    // a width of 800 at scale 2 gives 1600.
    const int available = placed ? tabBarWidth : int(window_.documentArea.width * scale);
    const int left = placed ? tabBarLeft : int(window_.documentArea.x * scale);
    // The toolbar height is added only in the fallback place, not to tabBarTop.
    const int top = placed ? tabBarTop : int(window_.documentArea.y * scale) + toolbar;
    const std::vector<int32_t> tools = OpenToolWindowTabs();
    windowTabPlan = PlanWindowTabs(available, scale, int(documents_.ContainerList().size()), tools, IsSingleEmptyWindow());
    tabBarShown = windowTabPlan.shown;
    if (!window_.view)
        return;
    auto place = [this, left, top](int32_t id, bool shown, int x, int width) {
        platform::View* button = LControl::Find(window_.view.get(), id);
        if (!button)
            return;
        button->SetHidden(!shown);
        if (!shown)
            return;
        window_.PlaceSubview(button, left + x, top, width, windowTabPlan.height);
        // Above the document host's views, which may cover the same rows.
        platform::View* parent = button->Superview();
        if (parent && !parent->Subviews().empty() && parent->Subviews().back().get() != button) {
            // Holds a reference while the button has no parent; otherwise removing it could free
            // it before it is added again.
            platform::Ref<platform::View> keep(button);
            button->RemoveFromSuperview();
            parent->AddSubview(button);
        }
    };
    // Everything is hidden first, so buttons of windows closed since the last layout do not
    // linger; the plan then shows its own.
    for (int32_t id : kToolTabOrder)
        place(id, false, 0, 0);
    for (int32_t id = kFirstDocumentTab; id <= kLastDocumentTab; ++id)
        place(id, false, 0, 0);
    place(kOverflowTab, false, 0, 0);
    for (const WindowTabPlan::Button& b : windowTabPlan.buttons)
        place(b.id, true, b.x, b.width);
}

bool MainDialogWindowTabsFacet::IsPlayerHeld()
{
    return play_.IsPlayerHeld();
}

// With activate false this only moves the highlight. With true it also switches windows and
// carries playback or scrubbing over to the new one.
void MainDialogWindowTabsFacet::SelectWindowTab(int32_t id, bool activate)
{
    if (activate) {
        if (id >= 200 && id <= 207) {
            // A tool window comes forward before the transport is asked to stop, so it stays there
            // even if the stop is declined. A document is activated only after a successful stop.
            std::unique_ptr<LWindow>* slot = ToolWindowSlot(id);
            if (slot && *slot && (*slot)->view)
                window_.ActivateMDIChild((*slot)->view.get());
            if ((id == 204 || id == 206) && window_.view)
                LResizable::FitToScreen(&window_, &window_);
        }
        // Both states are read before StopTransport, which would end what they report. A held
        // player counts as not playing and is not restarted.
        const bool playing = host_.IsPlayerPlaying() && !IsPlayerHeld();
        bool scrubbing = false;
        // scrubActive is believed only while the scrub source can deliver; otherwise it is stale
        // and cleared, so no scrub is resumed below.
        if (scrubPlayer_->ScrubSourceCanDeliver()) {
            scrubbing = scrubActive;
        } else {
            scrubActive = false;
            scrubPosition = 0;
        }
        if (!host_.StopTransport(true))
            return;
        if (id >= kFirstDocumentTab) {
            const size_t n = size_t(id - kFirstDocumentTab);
            // An index past the list, or a container without a current window, changes no
            // document, but playback still resumes.
            if (n < documents_.ContainerList().size() && documents_.ContainerList()[n]->current)
                documents_.ActivateFileWindow(documents_.ContainerList()[n]->current);
        }
        // Scrubbing is tested first because the player may report playing during a scrub, and a
        // plain Play would end the scrub mode.
        if (scrubbing)
            ToggleScrub(true);
        else if (playing)
            host_.Play(-1);
    }
    if (!window_.view)
        return;
    // Clears the old choice before the new one is set, so the two do not stay lit together.
    for (int32_t t = kFirstDocumentTab; t <= 445; ++t)
        LButton::SetToggled(&window_, t, false);
    for (int32_t t = 200; t <= 207; ++t)
        LButton::SetToggled(&window_, t, false);
    LButton::SetToggled(&window_, id, true);
}

void MainDialogWindowTabsFacet::ToggleScrub(bool start)
{
    // Asked before the transport is touched, so with no audio anywhere only the prompt appears.
    if (!refresh_.AnyFileHasAudio()) {
        dispatch_.OpenFilePrompt().ShowOpenFileFirstPrompt(112);
        return;
    }
    if (!host_.StopTransport(true))
        return;
    KRFileWindow* window = documents_.GetActiveFileWindow();
    // Leaves the scrub state as it was when no window is active or the active one is still
    // recording.
    if (!window || window->recording)
        return;
    // Only the stop branch changes scrubActive, scrubPosition and the check mark here.
    if (start) {
        scrubPlayer_->StartScrub();
        IncrementUsageCounter("ScrubStart");
    } else {
        scrubPlayer_->StopScrubPlayer();
        scrubActive = false;
        scrubPosition = 0;
        window_.CheckMenuItem(112, false);
        IncrementUsageCounter("ScrubStop");
    }
    host_.UpdatePauseScrubButton();
}

void MainDialogWindowTabsFacet::OnCursorMoved(LSoundTime position, bool restart)
{
    // Kept from before the changes below, since the players may be stopped and started on the way;
    // it also decides the button update near the end.
    const bool playing = host_.IsPlayerPlaying();
    if (playing) {
        // No scrub is running, so leftover scrub state is dropped and normal playback continues
        // from the new position.
        if (!scrubPlayer_->IsScrubPlayerActive()) {
            scrubActive = false;
            scrubPosition = 0;
            host_.Play(position);
        } else if (scrubActive && !restart) {
            // A running scrub just follows the cursor; only restart forces the stop and new start
            // below.
            scrubPlayer_->SetScrubPosition(position);
        } else if (scrubActive) {
            scrubPlayer_->StopScrubPlayer();
            scrubActive = false;
            scrubPosition = 0;
            scrubPlayer_->StartScrub();
        } else {
            host_.Play(position);
        }
    }
    if (transport_.IsRecording()) {
        // Runs before StopRecording because the windows are picked by their recording flag. Each
        // gets an empty selection at its own document's cursor, not at the position passed in.
        for (KRTabbedFileWindow* container : documents_.ContainerList())
            for (auto& w : container->windows)
                if (w->recording && w->Document()) {
                    SelectionRange range;
                    range.start = range.end = w->Document()->cursor;
                    w->SetSelection(range, kSourceOther);
                }
        host_.StopRecording(false);
    }
    selectionStatus_.UpdateSelectionStatus(true);
    if (playing)
        host_.UpdatePauseScrubButton();
    if (toolWindows_.FftWindowHolder())
        toolCommands_.RefreshFrequencyAnalysis();
}

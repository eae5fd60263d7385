// The window tab bar: one toggle button per open tool window and per
// document window, an overflow button when they do not fit; choosing a tab
// stops the transport, brings the window forward and plays or scrubs again.
// Also the scrub toggle (command 112) and what a cursor move does to the
// players.

#include "app/mainwindow/main_dialog.h"
#include "core/settings/usage_counter.h"
#include "core/text/paths.h"
#include "core/text/string_functions.h"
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

constexpr int32_t kToolTabOrder[] = {200, 201, 206, 203, 207, 202, 204, 205};
constexpr int32_t kFirstDocumentTab = 400;
constexpr int32_t kLastDocumentTab = 444;
constexpr int32_t kOverflowTab = 210;
constexpr int kTabTitleChars = 36;

int Scaled(double points, double scale)
{
    return int(std::trunc(points * scale));
}

std::string TabFileName(const KRTabbedFileWindow* container)
{
    const KRFileWindow* window = container ? container->current : nullptr;
    if (!window || !window->Document())
        return "";
    return FileName(window->Document()->path);
}

} // namespace

platform::View* (*MainDialog::keyWindowSeam)() = nullptr;

WindowTabPlan PlanWindowTabs(int available, double scale, int containers,
                             const std::vector<int32_t>& openTools, bool singleEmptyWindow)
{
    WindowTabPlan plan;
    int n = containers + int(openTools.size());
    const int t = int(openTools.size());
    plan.shown = !(n < 2 || (t == 1 && singleEmptyWindow));
    if (!plan.shown)
        return plan;
    int w = available / n;
    if (w >= Scaled(320, scale))
        w = Scaled(320, scale);
    if (w < Scaled(132, scale)) {
        plan.overflow = true;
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
    for (int32_t id : kToolTabOrder) {
        if (std::find(openTools.begin(), openTools.end(), id) == openTools.end())
            continue;
        plan.buttons.push_back({id, x, w});
        x += w;
    }
    if (containers > 0) {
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

std::unique_ptr<LWindow>* MainDialog::ToolWindowSlot(int32_t id)
{
    switch (id) {
    case 200:
        return &bookmarkListWindow;
    case 201:
        return &regionListWindow;
    case 202:
        return &temporalFftWindow;
    case 203:
        return &fftWindow;
    case 204:
        return &effectChainWindow;
    case 205:
        return &speechWindow;
    case 206:
        return &historyWindow;
    case 207:
        return &liveFftWindow;
    default:
        return nullptr;
    }
}

std::vector<int32_t> MainDialog::OpenToolWindowTabs()
{
    std::vector<int32_t> open;
    for (int32_t id : kToolTabOrder) {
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

int MainDialog::CountTabbedWindows()
{
    return int(containerList.size() + OpenToolWindowTabs().size());
}

bool MainDialog::IsSingleEmptyWindow()
{
    if (containerList.size() != 1 || containerList.front()->windows.size() != 1)
        return false;
    const KRFileWindow* window = containerList.front()->windows.front().get();
    const KREditDocument* document = window ? window->Document() : nullptr;
    return document && document->sound.GetLength() == 0 && !document->noSuggestions;
}

bool MainDialog::UpdateWindowTabs()
{
    if (GetOpenFileCount() > kMaxOpenFiles)
        return false;
    if (CountTabbedWindows() < 2) {
        if (!tabBarShown)
            return false;
        if (view)
            LResizable::FitToScreen(this, this);
        LayoutFileWindows();
        return true;
    }
    bool needLayout = !tabBarShown;
    // Document frames are key windows of their own; docked containers sit in
    // the main window, which is then the key window.
    platform::View* key = nullptr;
    if (keyWindowSeam) {
        key = keyWindowSeam();
    } else if (platform::View* frame = GetKeyWindowView()) {
        key = frame;
    } else if (platform::Window* window = platform::Application::Shared().KeyWindow()) {
        key = window->ContentView();
    }
    if (!key)
        return needLayout;
    const bool mainIsKey = view && key == view.get();
    for (int32_t id : kToolTabOrder) {
        std::unique_ptr<LWindow>* slot = ToolWindowSlot(id);
        if (slot && *slot && (*slot)->view.get() == key)
            SelectWindowTab(id, false);
    }
    int32_t id = kFirstDocumentTab;
    for (KRTabbedFileWindow* container : containerList) {
        if (id > kLastDocumentTab)
            break;
        platform::View* button = view ? LControl::Find(view.get(), id) : nullptr;
        if (!needLayout && (!button || !button->Superview() || button->IsHiddenOrHasHiddenAncestor()))
            needLayout = true;
        char title[260];
        EllipsizeMiddle(title, TabFileName(container).c_str(), kTabTitleChars);
        windowTabTitles[id] = title;
        if (view)
            LButton::SetText(view.get(), id, title);
        if (container->OuterView() == key || (mainIsKey && container == activeContainer))
            SelectWindowTab(id, false);
        ++id;
    }
    if (needLayout)
        LayoutFileWindows();
    return needLayout;
}

void MainDialog::LayoutFileWindows()
{
    const double scale = view ? GetBackingScaleFactor(view.get()) : 1.0;
    const int toolbar = view && isTopLevel ? GetToolbarHeight(view.get()) : 0;
    // In pixels. Until the layout gives the bar its own place it sits at
    // the document area's top.
    const bool placed = tabBarWidth > 0;
    const int available = placed ? tabBarWidth : int(documentArea.width * scale);
    const int left = placed ? tabBarLeft : int(documentArea.x * scale);
    const int top = placed ? tabBarTop : int(documentArea.y * scale) + toolbar;
    const std::vector<int32_t> tools = OpenToolWindowTabs();
    windowTabPlan = PlanWindowTabs(available, scale, int(containerList.size()), tools, IsSingleEmptyWindow());
    tabBarShown = windowTabPlan.shown;
    if (!view)
        return;
    auto place = [this, left, top](int32_t id, bool shown, int x, int width) {
        platform::View* button = LControl::Find(view.get(), id);
        if (!button)
            return;
        button->SetHidden(!shown);
        if (!shown)
            return;
        PlaceSubview(button, left + x, top, width, windowTabPlan.height);
        // Above the document host's views, which may cover the same rows.
        platform::View* parent = button->Superview();
        if (parent && !parent->Subviews().empty() && parent->Subviews().back().get() != button) {
            platform::Ref<platform::View> keep(button);
            button->RemoveFromSuperview();
            parent->AddSubview(button);
        }
    };
    for (int32_t id : kToolTabOrder)
        place(id, false, 0, 0);
    for (int32_t id = kFirstDocumentTab; id <= kLastDocumentTab; ++id)
        place(id, false, 0, 0);
    place(kOverflowTab, false, 0, 0);
    for (const WindowTabPlan::Button& b : windowTabPlan.buttons)
        place(b.id, true, b.x, b.width);
}

bool MainDialog::IsPlayerHeld()
{
    return follower.hold || (player && player->IsFeederHeld());
}

void MainDialog::SelectWindowTab(int32_t id, bool activate)
{
    if (activate) {
        if (id >= 200 && id <= 207) {
            std::unique_ptr<LWindow>* slot = ToolWindowSlot(id);
            if (slot && *slot && (*slot)->view)
                ActivateMDIChild((*slot)->view.get());
            if ((id == 204 || id == 206) && view)
                LResizable::FitToScreen(this, this);
        }
        const bool playing = IsPlayerPlaying() && !IsPlayerHeld();
        bool scrubbing = false;
        if (ScrubSourceCanDeliver()) {
            scrubbing = scrubActive;
        } else {
            scrubActive = false;
            scrubPosition = 0;
        }
        if (!StopTransport(true))
            return;
        if (id >= kFirstDocumentTab) {
            const size_t n = size_t(id - kFirstDocumentTab);
            if (n < containerList.size() && containerList[n]->current)
                ActivateFileWindow(containerList[n]->current);
        }
        if (scrubbing)
            ToggleScrub(true);
        else if (playing)
            Play(-1);
    }
    if (!view)
        return;
    for (int32_t t = kFirstDocumentTab; t <= 445; ++t)
        LButton::SetToggled(this, t, false);
    for (int32_t t = 200; t <= 207; ++t)
        LButton::SetToggled(this, t, false);
    LButton::SetToggled(this, id, true);
}

void MainDialog::ToggleScrub(bool start)
{
    if (!AnyFileHasAudio()) {
        dispatchFacet.OpenFilePrompt().ShowOpenFileFirstPrompt(112);
        return;
    }
    if (!StopTransport(true))
        return;
    KRFileWindow* window = GetActiveFileWindow();
    if (!window || window->recording)
        return;
    if (start) {
        StartScrub();
        IncrementUsageCounter("ScrubStart");
    } else {
        StopScrubPlayer();
        scrubActive = false;
        scrubPosition = 0;
        CheckMenuItem(112, false);
        IncrementUsageCounter("ScrubStop");
    }
    UpdatePauseScrubButton();
}

void MainDialog::OnCursorMoved(LSoundTime position, bool restart)
{
    const bool playing = IsPlayerPlaying();
    if (playing) {
        if (!IsScrubPlayerActive()) {
            scrubActive = false;
            scrubPosition = 0;
            Play(position);
        } else if (scrubActive && !restart) {
            SetScrubPosition(position);
        } else if (scrubActive) {
            StopScrubPlayer();
            scrubActive = false;
            scrubPosition = 0;
            StartScrub();
        } else {
            Play(position);
        }
    }
    if (IsRecording()) {
        for (KRTabbedFileWindow* container : containerList)
            for (auto& w : container->windows)
                if (w->recording && w->Document()) {
                    SelectionRange range;
                    range.start = range.end = w->Document()->cursor;
                    w->SetSelection(range, kSourceOther);
                }
        StopRecording(false);
    }
    UpdateSelectionStatus(true);
    if (playing)
        UpdatePauseScrubButton();
    if (fftWindow)
        RefreshFrequencyAnalysis();
}

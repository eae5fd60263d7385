/*
 * Keeps menus as linked records and runs them as a borderless top window with a chain of submenu
 * windows. RunPopupMenu blocks in its own event loop while the dialog holds the mouse capture, so
 * mouse input arrives at the top level and is routed down the chain by position. A list view
 * reports to its level with extra 1 to open a submenu, or with a choice; a submenu's choice climbs
 * the chain as kPopupDone. The dialog then asks the chain for the chosen id, posts it to the owner
 * and ends. Views and windows keep plain pointers into the records, so these must outlive the run.
 */
#include "toolkit/paint/dialogs/popup_menu.h"

#include "platform/graphics/canvas.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/application.h"
#include "platform/ui/window.h"
#include "toolkit/paint/dialogs/view_dialog_modal.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/frames/embedded_window.h"
#include "toolkit/window/paint/brush.h"
#include "toolkit/window/paint/paint_context.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

using namespace viewmsg;

// ---- records ----

LMenuRecord::~LMenuRecord()
{
    // The head is moved on before the item is freed. Deleting a submenu runs this destructor
    // again, so the top record frees the whole tree, and a record returned by AddSubmenu must not
    // be deleted separately.
    while (first) {
        LMenuItemRecord* item = first;
        first = item->next;
        delete item->submenu;
        delete item;
    }
}

namespace {

LMenuItemRecord* Append(LMenuRecord* menu, LMenuItemRecord* item)
{
    // Walking the address of the link makes an empty menu no special case: the new item is written
    // either to first or to the last next.
    LMenuItemRecord** at = &menu->first;
    while (*at)
        at = &(*at)->next;
    *at = item;
    return item;
}

void CopyText(char (&to)[260], const char* text)
{
    // Longer text is cut to 259 bytes plus the terminator, and null becomes an empty string.
    std::snprintf(to, sizeof to, "%s", text ? text : "");
}

LGuiSolidBrush Brush(const LGuiColor& c)
{
    return LGuiSolidBrush(LGuiColorAlpha{c.rgb, 255});
}

} // namespace

// The enabled state is fixed here from the menu's disabled list, so ids added to that list later
// do not affect this item. A command of 0 cannot be chosen, because the levels read 0 as no
// choice.
LMenuItemRecord* AddMenuItem(LMenuRecord* menu, int32_t command, const char* text)
{
    if (!menu)
        return nullptr;
    auto* item = new LMenuItemRecord;
    item->kind = kMenuItemCommand;
    item->command = command;
    CopyText(item->text, text);
    item->enabled = std::find(menu->disabled.begin(), menu->disabled.end(), command) == menu->disabled.end();
    return Append(menu, item);
}

LMenuItemRecord* AddMenuSeparator(LMenuRecord* menu)
{
    if (!menu)
        return nullptr;
    auto* item = new LMenuItemRecord;
    item->kind = kMenuItemSeparator;
    return Append(menu, item);
}

LMenuRecord* AddSubmenu(LMenuRecord* menu, const char* text, bool enabled)
{
    if (!menu)
        return nullptr;
    auto* item = new LMenuItemRecord;
    item->kind = kMenuItemSubmenu;
    CopyText(item->text, text);
    item->enabled = enabled;
    item->submenu = new LMenuRecord;
    // The child gets a copy of the list as it stands now, so the parent's disabled ids must be
    // filled in before its submenus are added.
    item->submenu->disabled = menu->disabled;
    Append(menu, item);
    return item->submenu;
}

// ---- the list view ----

PopupMenuListView::PopupMenuListView(LViewContainer* parent, int32_t id, const LViewBox& rect)
    : LViewTextControl(parent, id, rect)
{
}

PopupMenuListView::~PopupMenuListView()
{
    timer.KillAllTimers();
}

void PopupMenuListView::OnCreate()
{
    LViewTextControl::OnCreate();
    background = viewcolours::Rgb(65, 67, 76);
    hoverColour = viewcolours::Rgb(77, 80, 90);
    frameColour = viewcolours::Rgb(94, 96, 108);
    textColour = viewcolours::Rgb(255, 255, 255);
}

void PopupMenuListView::OnDestroy()
{
    timer.KillTimer(kHoverTimer);
    hovered = chosen = -1;
}

// The nodes point at the items of the record, which must stay alive until another menu is set.
// Rows are placed in a second pass because each rectangle needs the final width. Null leaves no
// rows.
void PopupMenuListView::SetMenu(LMenuRecord* menu)
{
    timer.KillTimer(kHoverTimer);
    hovered = chosen = -1;
    nodes.clear();
    // Command items only: a submenu's own text does not widen the menu.
    float widest = 0;
    bool anyCommand = false;
    for (LMenuItemRecord* item = menu ? menu->first : nullptr; item; item = item->next) {
        if (item->kind != kMenuItemCommand)
            continue;
        float w = MeasureTextWidth(font, item->text);
        if (item->rightText[0])
            w += MeasureTextWidth(font, item->rightText);
        // The first command sets the value outright and later ones can only raise it; a menu
        // without commands keeps 0 and is as wide as its padding.
        widest = anyCommand ? std::max(widest, w) : w;
        anyCommand = true;
    }
    // Whole pixels, so the windows it sizes hold all of it.
    width = std::ceil(widest) + float(UnitsToPixelsX(4.0f)) + float(UnitsToPixelsX(8.0f)) +
            float(UnitsToPixelsX(2.0f));
    float y = 0;
    float row = float(UnitsToPixelsY(2.0f)), rule = float(UnitsToPixelsY(0.5f));
    for (LMenuItemRecord* item = menu ? menu->first : nullptr; item; item = item->next) {
        float h = item->kind == kMenuItemSeparator ? rule : row;
        nodes.push_back({item, {0, y, width, y + h}});
        y += h;
    }
    Invalidate();
}

// The last row's bottom is the full height. With no rows the height is 0, on which the top level
// stops its layout, while a submenu window raises it to 1.
LViewBox PopupMenuListView::PreferredSize() const
{
    return {0, 0, width, nodes.empty() ? 0 : nodes.back().rect.y2};
}

// Rows are kept relative to the view's own corner, so the point must be too. Where two rows touch,
// the upper one wins, as the first hit is returned.
int PopupMenuListView::NodeAt(float x, float y) const
{
    for (size_t i = 0; i < nodes.size(); ++i)
        if (nodes[i].rect.Contains(x, y))
            return int(i);
    return -1;
}

void PopupMenuListView::SetHovered(int node)
{
    // Moves within one row stop here; otherwise they would restart the timer and the submenu would
    // not open until the mouse rested.
    if (node == hovered)
        return;
    auto repaint = [this](int i) {
        if (i >= 0 && i < int(nodes.size()))
            InvalidateRect(nodes[size_t(i)].rect.Offset(bounds.x1, bounds.y1));
    };
    repaint(hovered);
    repaint(node);
    hovered = node;
    // Leaving the rows does not stop the timer; a tick that comes with nothing hovered is dropped
    // in OnTimer.
    if (node >= 0)
        timer.SetTimer(kHoverTimer, kHoverMs);
}

void PopupMenuListView::HoverTimer::OnTimer(uint32_t id)
{
    if (id != kHoverTimer || list->hovered < 0)
        return;
    // Every tick while a row is hovered; the level opens that row's submenu.
    list->timer.SetTimer(kHoverTimer, kHoverMs);
    // The level closes its open submenu before looking at the hovered row, so resting on a plain
    // command puts away the submenu of another row.
    list->Notify(1);
}

uint32_t PopupMenuListView::HandleEvent(LTypedValue& m)
{
    switch (m.code) {
    case kSetMenu:
        // The size must match the record exactly, yet only the pointer is taken on, so the sender
        // keeps ownership.
        if (!m.value || m.size != sizeof(LMenuRecord)) {
            m.error = kErrorWrongSize;
            return kPayloadError;
        }
        SetMenu(static_cast<LMenuRecord*>(m.Pointer()));
        return kHandled;
    case kGetChosenCommand: {
        // A choice exists only after a release on an enabled command. The sender must offer room
        // for the four bytes of the id.
        if (chosen < 0 || nodes[size_t(chosen)].item->kind != kMenuItemCommand || !m.value)
            return kNotHandled;
        int32_t id = nodes[size_t(chosen)].item->command;
        std::memcpy(m.Pointer(), &id, 4);
        return kHandled;
    }
    default:
        return LViewTextControl::HandleEvent(m);
    }
}

uint32_t PopupMenuListView::OnInput(LTypedValue& m)
{
    int32_t x = 0, y = 0;
    switch (m.code) {
    case kMouseMove:
        m.GetPoint(&x, &y);
        SetHovered(NodeAt(float(x), float(y)));
        return kHandled;
    case kMouseLeft:
        Invalidate();
        SetHovered(-1);
        pressed = false;
        return kHandled;
    // A choice is made on release, so the button may go down on one row and up on another. The
    // hover is updated first because opening a submenu looks at hovered, not at the point.
    case kLButtonUp: {
        pressed = false;
        m.GetPoint(&x, &y);
        int node = NodeAt(float(x), float(y));
        SetHovered(node);
        if (node < 0)
            return kHandled;
        LMenuItemRecord* item = nodes[size_t(node)].item;
        if (item->kind == kMenuItemSubmenu)
            Notify(1);
        else if (item->kind == kMenuItemCommand && item->enabled) {
            // The choice is stored before the command is sent, since the level reads it back
            // through kGetChosenCommand.
            chosen = node;
            SendCommand();
        }
        return kHandled;
    }
    // Reporting these as handled keeps a right press on the menu from counting as one outside,
    // which would dismiss it.
    case kRButtonDown:
    case kRButtonUp:
        return kHandled;
    default:
        return LViewTextControl::OnInput(m);
    }
}

void PopupMenuListView::Paint(LPaintContext& c)
{
    // Smoothing is switched off on both the context and the canvas so that the one pixel lines
    // stay sharp. The old setting is put back at the end for whatever is painted next with this
    // context.
    bool aa = c.antialias;
    c.antialias = false;
    if (c.canvas)
        c.canvas->SetAntialias(false);
    LViewBox b = bounds;
    c.FillRect(Brush(background), b.x1, b.y1, b.Width(), b.Height());
    c.SelectFont(font);
    float textLeft = float(UnitsToPixelsX(4.0f)), textRight = float(UnitsToPixelsX(2.0f));
    float ruleInset = float(UnitsToPixelsX(1.5f));
    for (size_t i = 0; i < nodes.size(); ++i) {
        LViewBox r = nodes[i].rect.Offset(b.x1, b.y1);
        LMenuItemRecord* item = nodes[i].item;
        if (item->kind == kMenuItemSeparator) {
            // The rule starts on a whole pixel: a row from 40 to 45 has its middle at 42.5, and
            // the line is drawn at 42.
            float mid = std::floor((r.y1 + r.y2) / 2);
            c.FillRect(Brush(frameColour), r.x1 + ruleInset, mid, r.Width() - 2 * ruleInset, 1);
            continue;
        }
        c.FillRect(Brush(int(i) == hovered ? hoverColour : background), r.x1, r.y1, r.Width(), r.Height());
        LGuiSolidBrush text = Brush(item->enabled ? textColour : viewcolours::Rgb(160, 160, 160));
        float box[4] = {r.x1 + textLeft, r.y1, r.x2 - textRight, r.y2};
        int left[4] = {0, 1, 0, 3}, right[4] = {2, 1, 0, 3};
        c.DrawTextInRect(item->text, box, left, text);
        if (item->kind == kMenuItemSubmenu)
            c.DrawTextInRect("\xE2\x9D\xAF", box, right, text);
        else if (item->rightText[0])
            c.DrawTextInRect(item->rightText, box, right, text);
    }
    // The frame along the inside.
    c.FillRect(Brush(frameColour), b.x1, b.y1, b.Width(), 1);
    c.FillRect(Brush(frameColour), b.x1, b.y2 - 1, b.Width(), 1);
    c.FillRect(Brush(frameColour), b.x1, b.y1, 1, b.Height());
    c.FillRect(Brush(frameColour), b.x2 - 1, b.y1, 1, b.Height());
    c.antialias = aa;
    if (c.canvas)
        c.canvas->SetAntialias(aa);
}

// ---- levels ----

PopupMenuLevel::~PopupMenuLevel()
{
    CloseSubmenu();
}

// The member is cleared before the delete, so code that runs during the teardown finds no submenu
// and cannot delete it twice.
void PopupMenuLevel::CloseSubmenu()
{
    PopupSubmenuWindow* s = submenu;
    submenu = nullptr;
    delete s; // closes its own chain and its host
}

void PopupMenuLevel::OpenSubmenu(LViewWindow* self, PopupMenuListView* l)
{
    // This comes before the tests on purpose: a row without a submenu still closes the one that
    // was open.
    CloseSubmenu();
    if (!l || l->hovered < 0 || l->hovered >= int(l->nodes.size()))
        return;
    const PopupMenuListView::Node& node = l->nodes[size_t(l->hovered)];
    if (node.item->kind != kMenuItemSubmenu || !node.item->enabled || !node.item->submenu)
        return;
    // The submenu starts half a unit inside the row's right edge and level with its top. If half a
    // unit is 4 pixels and the row ends at 200, it opens at 196, so the mouse crosses no gap on
    // its way over.
    float x = l->bounds.x1 + node.rect.x2 - float(l->UnitsToPixelsX(0.5f));
    float y = l->bounds.y1 + node.rect.y1;
    submenu = new PopupSubmenuWindow(node.item->submenu);
    submenu->OpenAt(self->handle, x, y);
}

// Asks this level's list first and then works down the open chain, so the caller need not know at
// which depth the choice was made. The result is 0 when no level has one.
int32_t PopupMenuLevel::ChosenCommand(PopupMenuListView* l)
{
    int32_t id = 0;
    LTypedValue ask(kGetChosenCommand, uint64_t(reinterpret_cast<uintptr_t>(&id)), 4);
    if (l && l->HandleEvent(ask) == kHandled && id)
        return id;
    return submenu ? submenu->ChosenCommand(submenu->list) : 0;
}

// The calls name LViewWindow's handler outright, because the dialog's own OnInput calls Route and
// a virtual call would come straight back here.
uint32_t PopupMenuLevel::Route(LViewWindow* self, LTypedValue& m)
{
    int32_t x = 0, y = 0;
    if (!m.GetPoint(&x, &y))
        return self->LViewWindow::OnInput(m);
    // The extra comparisons leave out the right and bottom edges, so a point exactly on them
    // counts as outside.
    if (self->bounds.Contains(float(x), float(y)) && x < self->bounds.x2 && y < self->bounds.y2)
        return self->LViewWindow::OnInput(m);
    // Outside: this level still hears it (a hover ends), then the child level.
    LTypedValue copy = m;
    self->LViewWindow::OnInput(copy);
    if (!submenu || !submenu->IsOpen())
        return kNotHandled;
    // The point is carried over by the difference of the screen corners. With this level at (100,
    // 100) and the submenu at (296, 140), the point (210, 50) becomes (14, 10) there. The result
    // is kNotHandled when the last open level is missed as well, which the dialog uses to
    // recognise a press outside.
    LViewBox mine = self->GetScreenRect(), theirs = submenu->GetScreenRect();
    LTypedValue moved =
        LTypedValue::Point(m.code, x + int32_t(mine.x1 - theirs.x1), y + int32_t(mine.y1 - theirs.y1));
    return submenu->Route(submenu, moved);
}

// ---- the top level ----

PopupMenuDialog::PopupMenuDialog(float left, float top, LMenuRecord* menu) : left(left), top(top), menu(menu)
{
}

PopupMenuDialog::~PopupMenuDialog()
{
    // The chain is closed while the dialog is still whole; the level's own destructor then finds
    // nothing left to close.
    CloseSubmenu();
}

void PopupMenuDialog::BuildLayout()
{
    list = AddChild<PopupMenuListView>(PopupMenuListView::kViewId, LViewBox{});
    LTypedValue set(kSetMenu, uint64_t(reinterpret_cast<uintptr_t>(menu)), sizeof(LMenuRecord));
    list->HandleEvent(set);
    LViewBox size = list->PreferredSize();
    float w = size.Width(), h = size.Height();
    // A menu without rows has no height, so neither host nor list gets a size.
    if (w <= 0 || h <= 0)
        return;
    // The work area of the screen the menu opens on: the host is moved
    // there first (it was made on the owner's screen).
    if (host)
        host->SetRect(int(left), int(top), int(w), int(h), false);
    // With a work area ending at 900, a menu of height 250 opened at 800 moves up to 650. A start
    // already past the edge is left alone, as the first half of each test shows.
    LRectangle area{};
    GetScreenWorkArea(host && host->view ? host->view.get() : nullptr, &area);
    // Only the right and bottom edges push the menu back.
    if (float(area.bottom) > top && top + h > float(area.bottom))
        top = float(area.bottom) - h;
    if (float(area.right) > left && left + w > float(area.right))
        left = float(area.right) - w;
    if (host) {
        host->SetRect(int(left), int(top), int(w), int(h), false);
        if (adapter.view)
            host->PlaceSubview(adapter.view.get(), 0, 0, int(w), int(h));
    }
    float b[4] = {0, 0, w, h};
    LTypedValue bounds = LTypedValue::Record(kSetBounds, b, 16);
    LViewContainerScrollable::HandleEvent(bounds);
}

void PopupMenuDialog::FitToContent()
{
    if (!list)
        return;
    float b[4] = {0, 0, bounds.Width(), bounds.Height()};
    LTypedValue m = LTypedValue::Record(kSetBounds, b, 16);
    list->HandleEvent(m);
}

// An extra of 1 asks for the hovered row's submenu and leaves the menu running. Other values mean
// a choice, perhaps made further down, so the whole chain is asked. The id is posted before
// EndDialog, while the host still has the view it is posted from.
void PopupMenuDialog::OnChildCommand(int32_t, uint64_t extra)
{
    if (extra == 1) {
        OpenSubmenu(this, list);
        return;
    }
    int32_t id = ChosenCommand(list);
    if (!id)
        return;
    if (host && host->view)
        PostCommandToOwner(host->view.get(), id);
    EndDialog(uint32_t(kCmdOK));
}

bool PopupMenuDialog::SetCapture(LHandle h)
{
    if (!running)
        return LViewDialog::SetCapture(h);
    captureChild = h;
    capturing = true;
    adapter.SetCapture();
    return true;
}

// While the menu runs, a release hands the capture back to the dialog instead of giving it up.
// Without it a press outside the menu would not arrive and could not dismiss it. RunPopupMenu gets
// past this by clearing running first.
bool PopupMenuDialog::ReleaseCapture()
{
    if (!running)
        return LViewDialog::ReleaseCapture();
    captureChild = handle;
    capturing = true;
    adapter.SetCapture();
    return true;
}

uint32_t PopupMenuDialog::OnInput(LTypedValue& m)
{
    if (m.code == kFocusLostByControl && running) {
        // Another program's window took the keys: the menu goes, choosing nothing.
        LViewDialog::OnInput(m);
        EndDialog(uint32_t(kCmdCancel));
        return kHandled;
    }
    if (m.code == kPopupDone) {
        // A choice in a submenu.
        OnChildCommand(PopupMenuListView::kViewId, 0);
        return kHandled;
    }
    if (m.InputClass() != kClassMouse)
        return LViewDialog::OnInput(m);
    uint32_t r = Route(this, m);
    // Only presses dismiss. Moves and releases outside pass without effect, so letting go of the
    // button that opened the menu does not close it.
    bool press = m.code == kLButtonDown || m.code == kRButtonDown;
    if (press && r != kHandled && running) {
        // A press outside every level dismisses the menu.
        if (menu && menu->cancelCommand && host && host->view)
            PostCommandToOwner(host->view.get(), menu->cancelCommand);
        EndDialog(uint32_t(kCmdCancel));
        return kHandled;
    }
    return r;
}

// ---- submenus ----

PopupSubmenuWindow::PopupSubmenuWindow(LMenuRecord* menu) : menu(menu) {}

PopupSubmenuWindow::~PopupSubmenuWindow()
{
    // Deeper levels close before this level's own window does.
    CloseSubmenu();
    ClosePopup();
}

void PopupSubmenuWindow::OpenAt(LHandle ownerView, float x, float y)
{
    activateOnOpen = false;
    // Opens one pixel large, because the list can only be created and measured once the window
    // exists; the real size follows below.
    OpenPopup(ownerView, {x, y, x + 1, y + 1});
    if (!IsOpen())
        return;
    // The program's key window comes forward unless it is the level's own.
    if (platform::Window* key = platform::Application::Shared().KeyWindow()) {
        LWindow* level = GetViewHostWindow(table->Lookup(ownerView));
        if (!level || key != level->nsWindow.get())
            key->OrderFront();
    }
    CloseSubmenu();
    list = AddChild<PopupMenuListView>(PopupMenuListView::kViewId, LViewBox{});
    LTypedValue set(kSetMenu, uint64_t(reinterpret_cast<uintptr_t>(menu)), sizeof(LMenuRecord));
    list->HandleEvent(set);
    LViewBox size = list->PreferredSize();
    float w = std::max(1.0f, size.Width()), h = std::max(1.0f, size.Height());
    LViewPopupHostWindow* h0 = popupHost;
    int sx = 0, sy = 0;
    // The given x and y were relative to the owner's view, so the screen position is read back
    // from the host before it is compared with the work area.
    h0->GetScreenPosition(&sx, &sy);
    h0->SetRect(sx, sy, int(w), int(h), false);
    LRectangle area{};
    GetScreenWorkArea(h0->view.get(), &area);
    float l = float(sx), t = float(sy);
    float al = float(area.left), at = float(area.top), ar = float(area.right), ab = float(area.bottom);
    // Unlike the top level, a submenu is held to all four edges. It is first cut to the area's
    // size and then slid inside: in an area from 0 to 1000, a width of 200 at 900 moves to 800. As
    // the size fits by then, sliding back from one edge cannot push it past the opposite one.
    if (!(l >= al && t >= at && l + w <= ar && t + h <= ab)) {
        w = std::min(w, ar - al);
        h = std::min(h, ab - at);
        if (l < al)
            l = al;
        else if (l + w > ar)
            l = ar - w;
        if (t < at)
            t = at;
        else if (t + h > ab)
            t = ab - h;
    }
    h0->rect = {l, t, l + w, t + h};
    h0->SetRect(int(l), int(t), int(w), int(h), false);
    h0->SizeContent(int(w), int(h));
    float b[4] = {0, 0, w, h};
    LTypedValue lb = LTypedValue::Record(kSetBounds, b, 16);
    list->HandleEvent(lb);
}

void PopupSubmenuWindow::OnChildCommand(int32_t childId, uint64_t extra)
{
    if (extra == 1) {
        OpenSubmenu(this, list);
        return;
    }
    LViewPopupWindow::OnChildCommand(childId, 0);
}

uint32_t PopupSubmenuWindow::OnInput(LTypedValue& m)
{
    if (m.code == kPopupDone) {
        // A choice further down: tell the level above.
        LView* o = table->Lookup(owner);
        if (!IsSentinel(o))
            o->OnInput(m);
        return kHandled;
    }
    if (m.code == kFocusLostByControl)
        return kHandled; // the top level decides when the menu ends
    return LViewWindow::OnInput(m);
}

// ---- running ----

void RunPopupMenu(LWindow* owner, LMenuRecord* menu, int x, int y)
{
    // Returns only when the menu has closed, so the record need not live longer than this call.
    // The choice is not returned; it reaches the owner as a posted command.
    if (!menu)
        return;
    PopupMenuDialog dialog(float(x), float(y), menu);
    LViewDialogHostWindow host(&dialog, 0, 0);
    host.style = platform::kStyleBorderless;
    if (!host.CreateNative(owner ? owner->view.get() : nullptr))
        return;
    // The owner's units (making the window measured the system font).
    if (owner) {
        host.charWidthPixels = owner->charWidthPixels;
        host.charHeightPixels = owner->charHeightPixels;
        host.charWidthPoints = owner->charWidthPoints;
        host.charHeightPoints = owner->charHeightPoints;
    }
    host.nsWindow->SetLevel(platform::kLevelModalPanel);
    host.SetOwner(owner);
    if (owner && owner->IsAlive() && owner->nsWindow)
        owner->nsWindow->AddChildWindow(host.nsWindow.get());
    // Must be set before the capture is taken, since SetCapture and ReleaseCapture behave as in a
    // plain dialog while it is off.
    dialog.running = true;
    host.PrepareAndShow(0, true);
    // Showing the window can already end the dialog, so the state is tested before the capture as
    // well as on each turn of the loop.
    if (host.IsAlive() && dialog.host == &host) {
        dialog.SetCapture(dialog.handle);
        while (host.IsAlive() && dialog.host == &host && dialog.adapter.view)
            platform::RunLoop::Step(true);
    }
    // Cleared first, so that losing focus during the teardown no longer ends the dialog a second
    // time and the capture is really released.
    dialog.running = false;
    dialog.CloseSubmenu();
    dialog.LViewWindow::ReleaseCapture();
    if (host.IsAlive())
        host.DestroyWindow();
    // The host was declared last and is destroyed first, so the dialog lets go of it before either
    // destructor runs.
    if (dialog.host == &host)
        dialog.DetachFromHost();
}

// The transcript page: rebuilds from the editor's messages (keeping the old
// blocks when nothing changed, so selection and hover survive a refresh),
// the paragraph layout, painting, and the pointer as a small state machine:
// press, range selection with Shift, drags of the selection over the gaps,
// the action bar, gap markers and keys.

#include "app/mainwindow/transcript/transcript_page.h"

#include "platform/ui/cursor.h"
#include "toolkit/paint/widgets/image_text_button.h"
#include "toolkit/window/base/keys.h"
#include "toolkit/window/paint/paint_context.h"
#include "toolkit/window/paint/picture_ids.h"
#include "toolkit/window/transfer/cursors.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace viewmsg;
using namespace transcriptmsg;

namespace {

// Ids start at 1 because hoveredButton uses 0 for no button.
constexpr int32_t kMoveButton = 2, kDeleteButton = 1;
constexpr int32_t kMoveImage = 310;
constexpr int32_t kDeleteImage = 643;
static_assert(IsListedPicture(kMoveImage) && IsListedPicture(kDeleteImage));
constexpr int kCursorStateA = 311, kCursorStateB = 312;
// Compared with a strict greater-than: a move by 3 and 4 pixels is exactly 5.0 and still a click,
// one by 4 and 4 is about 5.7 and starts a drag.
constexpr double kDragThreshold = 5.0;
constexpr uint32_t kSetToolTipText = 0x0A000402;
// The arrow goes back only after a marker cursor was set.
bool gMarkerCursorSet = false;

// A wrong type is reported through m.error, since HandleEvent answers kHandled either way. A null
// address counts as success with nothing written.
bool WriteInt64(LTypedValue& m, int64_t v)
{
    if (m.ValueType() != kTypeGetInt64) {
        m.error = kErrorWrongType;
        return false;
    }
    if (m.value)
        std::memcpy(m.Pointer(), &v, sizeof v);
    return true;
}

bool ReadInt64(LTypedValue& m, int64_t* out)
{
    if (m.ValueType() != kTypeSetInt64) {
        m.error = kErrorWrongType;
        return false;
    }
    *out = int64_t(m.value);
    return true;
}

} // namespace

LSndTranscriptDlgActionButton::LSndTranscriptDlgActionButton() : image(std::make_unique<LViewPicture>()) {}
LSndTranscriptDlgActionButton::~LSndTranscriptDlgActionButton() = default;
LSndTranscriptDlgActionButton::LSndTranscriptDlgActionButton(LSndTranscriptDlgActionButton&&) noexcept = default;
LSndTranscriptDlgActionButton&
LSndTranscriptDlgActionButton::operator=(LSndTranscriptDlgActionButton&&) noexcept = default;

// The page ------------------------------------------------------------------------

LSndTranscriptDlgPage::LSndTranscriptDlgPage(LViewContainer* parent, int32_t id) : LView(parent, id)
{
    background = LGuiColor{kTranscriptPageColour};
}

LSndTranscriptDlgPage::~LSndTranscriptDlgPage()
{
    DeleteList(blocks);
    DeleteList(previousBlocks);
}

// Takes the head by reference and leaves it null. Ghosts and the range ends may still point into
// the list, so ForgetBlocks has to come before the deletion of blocks they may refer to.
void LSndTranscriptDlgPage::DeleteList(LSndTranscriptDlgBlock*& list)
{
    while (list) {
        LSndTranscriptDlgBlock* next = list->next;
        delete list;
        list = next;
    }
}

void LSndTranscriptDlgPage::UpdateMetrics()
{
    LViewContainer* p = LiveParent();
    metrics.leftMargin = p ? p->UnitsToPixelsX(5.0f) : UnitsToPixelsX(5.0f);
    metrics.lineHeight = UnitsToPixelsY(1.5f);
    metrics.padding = UnitsToPixelsX(0.25f);
    metrics.gap = UnitsToPixelsX(1.0f);
    metrics.markerWidth = UnitsToPixelsX(2.5f);
    buttonSize = UnitsToPixelsY(2.0f);
    buttonGap = UnitsToPixelsX(0.5f);
}

void LSndTranscriptDlgPage::OnCreate()
{
    UpdateMetrics();
    if (!buttons.empty())
        return;
    buttons.resize(2);
    const int32_t ids[2] = {kMoveButton, kDeleteButton};
    const int32_t images[2] = {kMoveImage, kDeleteImage};
    for (int i = 0; i < 2; ++i) {
        buttons[i].id = uint32_t(ids[i]);
        buttons[i].padding = UnitsToPixelsX(0.5f);
        buttons[i].image->LoadResource(images[i]);
    }
    const float n = float(buttons.size());
    barFrame = {0, 0, n * float(buttonSize) + (n - 1) * float(buttonGap), float(buttonSize)};
}

int LSndTranscriptDlgPage::CountBlocks() const
{
    int n = 0;
    for (LSndTranscriptDlgBlock* b = blocks; b; b = b->next)
        ++n;
    return n;
}

LSndTranscriptDlgBlock* LSndTranscriptDlgPage::BlockAt(int index) const
{
    LSndTranscriptDlgBlock* b = blocks;
    for (; b && index > 0; --index)
        b = b->next;
    return b;
}

LSndTranscriptDlgBlock* LSndTranscriptDlgPage::LastBlock() const
{
    LSndTranscriptDlgBlock* b = blocks;
    while (b && b->next)
        b = b->next;
    return b;
}

// A block's first line shares the row of the block before it, so only its further lines add rows:
// blocks of 1, 3 and 1 lines take 1 + 0 + 2 + 0 = 3 rows. An empty page counts as one row.
int32_t LSndTranscriptDlgPage::RowCount() const
{
    int32_t rows = 1;
    for (LSndTranscriptDlgBlock* b = blocks; b; b = b->next)
        rows += int32_t(b->GetLineCount()) - 1;
    return rows;
}

// Rebuilds ------------------------------------------------------------------------

void LSndTranscriptDlgPage::Clear()
{
    // The shown blocks become the previous list and wait for Commit to compare them. If a second
    // Clear comes with no Commit between, the older list is dropped here, after whatever points
    // into it.
    if (previousBlocks)
        ForgetBlocks();
    DeleteList(previousBlocks);
    previousBlocks = blocks;
    blocks = nullptr;
    appendTail = &blocks;
    UpdateMetrics();
    measure = std::make_unique<LMeasuringPaintContext>(font);
    // The widths hold while the font does.
    if (std::memcmp(&measuredFont, &font, sizeof font) != 0) {
        widths.widths.clear();
        measuredFont = font;
    }
    if (barShown) {
        HideBar();
        hoveredButton = 0;
    }
}

void LSndTranscriptDlgPage::ForgetBlocks()
{
    // Ghosts and the range point into the list that goes; a drag ends with it.
    ghosts.clear();
    rangeAnchor = rangeEnd = nullptr;
    dragging = dropOnSecondClick = false;
}

// A text equal to the silence caption makes a silence block, so this string is what tells a pause
// from a word. The pending values are not reset afterwards: an append without a new kStart, say,
// would use the last block's start again.
void LSndTranscriptDlgPage::Append()
{
    LSndTranscriptDlgBlock* block;
    if (std::strcmp(pendingText, kTranscriptSilenceCaption) == 0)
        block = new LSndTranscriptDlgSilenceBlock(pendingStart, pendingEnd, &metrics);
    else {
        if (!measure)
            measure = std::make_unique<LMeasuringPaintContext>(font);
        block = new LSndTranscriptDlgWordBlock(pendingStart, pendingEnd, pendingText, &metrics, measure.get(),
                                               &widths);
    }
    *appendTail = block;
    appendTail = &block->next;
}

// Walks both lists in step; a block left over in either means different lengths. If they are
// equal, the new list is deleted and the old one returns with its selection. If not, the ghosts
// and the range are dropped before the blocks they point to. When no Clear came first, as with the
// commits that Fit sends after a resize, previousBlocks is null and only the layout is done.
void LSndTranscriptDlgPage::Commit()
{
    bool same = true;
    LSndTranscriptDlgBlock *a = blocks, *b = previousBlocks;
    for (; a && b; a = a->next, b = b->next)
        if (!a->HasSameContent(*b)) {
            same = false;
            break;
        }
    if (a || b)
        same = false;
    // With both lists empty, same is true but there is no last block to take the tail from; the
    // test of previousBlocks keeps that case out.
    if (same && previousBlocks) {
        DeleteList(blocks);
        blocks = previousBlocks;
        previousBlocks = nullptr;
        appendTail = &LastBlock()->next;
    } else {
        if (previousBlocks)
            ForgetBlocks();
        DeleteList(previousBlocks);
    }
    LayoutBlocks();
}

void LSndTranscriptDlgPage::LayoutBlocks()
{
    // Half a gap goes before and half after a block, except at the left margin. With margin 50 and
    // gap 10, a block that ends at 90 leaves x at 95 and the next one starts at 100. The row
    // counting must match RowCount, from which the page's height is set.
    const int32_t maximumX = int32_t(std::ceil(bounds.Width())) - UnitsToPixelsX(5.0f);
    const int32_t margin = metrics.leftMargin, half = metrics.gap / 2;
    int32_t x = margin, row = 0;
    for (LSndTranscriptDlgBlock* b = blocks; b; b = b->next) {
        if (x > margin)
            x += half;
        x = b->Layout(x, row, maximumX);
        if (x > margin)
            x += half;
        row += int32_t(b->GetLineCount()) - 1;
    }
}

// Messages ------------------------------------------------------------------------

uint32_t LSndTranscriptDlgPage::HandleEvent(LTypedValue& m)
{
    switch (m.code) {
    case kText:
        LTypedValue::GetString(m, pendingText);
        return kHandled;
    case kStart:
        ReadInt64(m, &pendingStart);
        return kHandled;
    case kEnd:
        ReadInt64(m, &pendingEnd);
        return kHandled;
    case kAppend:
        Append();
        return kHandled;
    case kClear:
        Clear();
        return kHandled;
    case kCommit:
        Commit();
        return kHandled;
    case kFit:
        Invalidate();
        return kHandled;
    case kRowCount: {
        if (m.ValueType() != kTypeGetInteger) {
            m.error = kErrorWrongType;
            return kHandled;
        }
        const int32_t rows = RowCount();
        if (m.value)
            std::memcpy(m.Pointer(), &rows, sizeof rows);
        return kHandled;
    }
    case kClickedTime:
        WriteInt64(m, clickedTime);
        return kHandled;
    case kSelectionStart:
        WriteInt64(m, selectionStart);
        return kHandled;
    case kSelectionEnd:
        WriteInt64(m, selectionEnd);
        return kHandled;
    case kDropTime:
        WriteInt64(m, dropTime);
        return kHandled;
    default:
        return LView::HandleEvent(m);
    }
}

// Painting ------------------------------------------------------------------------

void LSndTranscriptDlgPage::Paint(LPaintContext& c)
{
    c.FillRectRGBA(kTranscriptPageColour.red, kTranscriptPageColour.green, kTranscriptPageColour.blue, 255, bounds.x1,
                   bounds.y1, bounds.Width(), bounds.Height());
    c.SelectFont(font);
    c.textColour = {kTranscriptTextColour, 255};
    for (LSndTranscriptDlgBlock* b = blocks; b; b = b->next)
        b->Paint(c, format);
    for (const Ghost& g : ghosts)
        g.block->PaintDragged(c, format, g.dx, g.dy);
    if (!barShown)
        return;
    const LRGBColor& k = kTranscriptBarColour;
    c.FillRectRGBA(k.red, k.green, k.blue, 255, barFrame.x1, barFrame.y1, barFrame.Width(), barFrame.Height());
    for (const LSndTranscriptDlgActionButton& button : buttons) {
        if (!button.image->Usable() || button.image->resourceId == -1)
            continue;
        if (button.id == hoveredButton) {
            const LRGBColor& h = kTranscriptBarHoverColour;
            c.FillRectRGBA(h.red, h.green, h.blue, 255, button.x1, button.y1, button.x2 - button.x1,
                           button.y2 - button.y1);
        }
        const float p = float(button.padding);
        c.DrawImageBuffer(*button.image->image, button.x1 + p, button.y1 + p, button.x2 - button.x1 - 2 * p,
                          button.y2 - button.y1 - 2 * p, 1.0f);
    }
}

// Redraws ----------------------------------------------------------------------------

void LSndTranscriptDlgPage::InvalidateBlock(const LSndTranscriptDlgBlock& b)
{
    InvalidateChildRect(b.GetBounds());
    InvalidateChildRect(b.startMarker.Box());
    InvalidateChildRect(b.endMarker.Box());
}

void LSndTranscriptDlgPage::InvalidateMarker(const LSndTranscriptDlgEdgeMarker& m)
{
    InvalidateChildRect(m.Box());
}

// Uses the offset the ghost has now, so Move calls this before changing dx and dy and again after;
// otherwise the old picture would stay on the page.
void LSndTranscriptDlgPage::InvalidateGhost(const Ghost& g)
{
    InvalidateChildRect(g.block->GetBounds().Offset(float(g.dx), float(g.dy)));
}

// An id of 0 matches no button, so Move can pass the old and the new hover without a test.
void LSndTranscriptDlgPage::InvalidateButton(uint32_t id)
{
    for (const LSndTranscriptDlgActionButton& b : buttons)
        if (b.id == id)
            InvalidateChildRect({b.x1, b.y1, b.x2, b.y2});
}

// The action bar ------------------------------------------------------------------------

void LSndTranscriptDlgPage::HideBar()
{
    barShown = false;
    hoveredButton = 0;
    InvalidateChildRect(barFrame);
}

void LSndTranscriptDlgPage::MoveBar(float x, float y)
{
    if (barShown && barFrame.x1 == x && barFrame.y1 == y)
        return;
    // The old frame is kept to erase the bar where it was. The buttons step by size plus gap: at x
    // = 100 with size 40 and gap 5 they cover 100 to 140 and 145 to 185, the bar's full width of
    // 85.
    const LViewBox old = barFrame;
    barShown = true;
    barFrame = barFrame.Offset(x - barFrame.x1, y - barFrame.y1);
    float bx = x;
    for (LSndTranscriptDlgActionButton& b : buttons) {
        b.x1 = bx;
        b.y1 = y;
        b.x2 = bx + float(buttonSize);
        b.y2 = y + float(buttonSize);
        bx += float(buttonSize + buttonGap);
    }
    InvalidateChildRect(old);
    InvalidateChildRect(barFrame);
}

void LSndTranscriptDlgPage::MoveBarTo(const LSndTranscriptDlgBlock& block)
{
    float x = 0, y = 0;
    block.GetActionBarPosition(barFrame, &x, &y);
    MoveBar(x, y);
}

// Hits ----------------------------------------------------------------------------

LSndTranscriptDlgBlock* LSndTranscriptDlgPage::BlockHit(int32_t x, int32_t y) const
{
    for (LSndTranscriptDlgBlock* b = blocks; b; b = b->next)
        if (b->HitTest(x, y))
            return b;
    return nullptr;
}

// skipOuter leaves out the first block's start and the last block's end, which have a block on one
// side only. Move sets it for hovering; Press does not, so a click there still sets clickedTime.
LSndTranscriptDlgEdgeMarker* LSndTranscriptDlgPage::MarkerAt(int32_t x, int32_t y, bool skipOuter)
{
    LSndTranscriptDlgBlock* last = LastBlock();
    for (LSndTranscriptDlgBlock* b = blocks; b; b = b->next) {
        if (!(skipOuter && b == blocks) && b->startMarker.Contains(float(x), float(y)))
            return &b->startMarker;
        if (!(skipOuter && b == last) && b->endMarker.Contains(float(x), float(y)))
            return &b->endMarker;
    }
    return nullptr;
}

// Height decides first and the horizontal distance only breaks an exact tie, so a marker level
// with the pointer wins however far along the row it is. At (100, 50) a marker centred at (400,
// 50) beats one at (100, 80). The result is null only for a page without blocks.
LSndTranscriptDlgEdgeMarker* LSndTranscriptDlgPage::NearestMarker(int32_t x, int32_t y)
{
    LSndTranscriptDlgEdgeMarker* best = nullptr;
    double bestY = 1e9, bestX = 1e9;
    for (LSndTranscriptDlgBlock* b = blocks; b; b = b->next)
        for (LSndTranscriptDlgEdgeMarker* m : {&b->startMarker, &b->endMarker}) {
            const double dy = std::fabs(double(y) - m->CentreY()), dx = std::fabs(double(x) - m->CentreX());
            if (dy < bestY || (dy == bestY && dx < bestX)) {
                best = m;
                bestY = dy;
                bestX = dx;
            }
        }
    return best;
}

// Finds the first gap that holds t, both ends included: between a block ending at 400 and one
// starting at 500, the times 400, 450 and 500 match. The two markers facing the gap get the same
// state, so they look and act as one.
void LSndTranscriptDlgPage::SetGapState(int64_t t, bool a, bool b)
{
    for (LSndTranscriptDlgBlock* p = blocks; p && p->next; p = p->next) {
        LSndTranscriptDlgBlock* n = p->next;
        if (!(p->end <= t && t <= n->start))
            continue;
        for (LSndTranscriptDlgEdgeMarker* m : {&p->endMarker, &n->startMarker}) {
            if (m->stateA == a && m->stateB == b)
                continue;
            m->stateA = a;
            m->stateB = b;
            InvalidateMarker(*m);
        }
        return;
    }
}

void LSndTranscriptDlgPage::UpdatePointerShape(const LSndTranscriptDlgEdgeMarker* m)
{
    if (m && m->stateA) {
        SetCursorFromResource(kCursorStateA);
        gMarkerCursorSet = true;
    } else if (m && m->stateB) {
        SetCursorFromResource(kCursorStateB);
    } else if (gMarkerCursorSet) {
        platform::Cursor::Set(platform::Cursor::Kind::Arrow);
    }
}

void LSndTranscriptDlgPage::CollectGhosts()
{
    ghosts.clear();
    for (LSndTranscriptDlgBlock* b = blocks; b; b = b->next)
        if (b->selected)
            ghosts.push_back({b, 0, 0});
}

void LSndTranscriptDlgPage::ClearGhosts()
{
    for (const Ghost& g : ghosts)
        InvalidateGhost(g);
    ghosts.clear();
}

// Pointer -----------------------------------------------------------------------------

uint32_t LSndTranscriptDlgPage::Press(int32_t x, int32_t y)
{
    buttonDown = true;
    LSndTranscriptDlgBlock* b = BlockHit(x, y);
    pressedOnSelected = b && b->selected;
    if (dragging)
        return kHandled; // ends a move started from the action bar
    // A drag is measured from the press.
    pressX = x;
    pressY = y;
    if (barShown && hoveredButton == uint32_t(kDeleteButton)) {
        Notify(kTranscriptDeleteWords);
        HideBar();
        return kHandled;
    }
    if (barShown && hoveredButton == uint32_t(kMoveButton)) {
        // A move started from the bar goes on with no button held. The release of this click only
        // clears dropOnSecondClick; the next press returns early above, and its release makes the
        // drop.
        CollectGhosts();
        dragging = true;
        dropOnSecondClick = true;
        HideBar();
        return kHandled;
    }
    if (barShown)
        HideBar();
    if (LSndTranscriptDlgEdgeMarker* m = MarkerAt(x, y, false)) {
        // Stored before the notice, since the editor's CursorTime may be asked for it while the
        // notice is handled. A click on a gap with a state then swaps state A and state B.
        clickedTime = m->time;
        if (m->stateA) {
            Notify(kTranscriptGapClicked);
            SetGapState(clickedTime, false, true);
        } else if (m->stateB) {
            Notify(kTranscriptGapClickedB);
            SetGapState(clickedTime, true, false);
        }
        UpdatePointerShape(m);
        return kHandled;
    }
    if (!IsModifierKeyDown(kLKeyCommand)) {
        // A plain press drops the selection but remembers its serials, because it may turn out to
        // be the start of a drag of those very blocks.
        savedSelection.clear();
        for (LSndTranscriptDlgBlock* s = blocks; s; s = s->next)
            if (s->selected) {
                savedSelection.push_back(s->serial);
                s->selected = false;
                InvalidateBlock(*s);
            }
    }
    if (b) {
        if (!b->selected) {
            b->selected = true;
            InvalidateBlock(*b);
        }
        // These are the times of the pressed block alone, even when the command key keeps others
        // selected. They are in place before the notice, so that SelectionTimes gives them to
        // whoever asks while it is handled.
        selectionStart = b->start;
        selectionEnd = b->end;
        Notify(kTranscriptSelectionChanged);
        MoveBarTo(*b);
        if (IsModifierKeyDown(kLKeyShift)) {
            // With Shift the block becomes both ends of a range that Move extends; the bar stays
            // hidden until Release.
            rangeAnchor = rangeEnd = b;
            for (LSndTranscriptDlgBlock* o = blocks; o; o = o->next)
                if (o != b && o->selected) {
                    o->selected = false;
                    InvalidateBlock(*o);
                }
            HideBar();
        }
    }
    return kNotHandled;
}

uint32_t LSndTranscriptDlgPage::Move(int32_t x, int32_t y)
{
    lastX = x;
    lastY = y;
    const bool ranging = rangeAnchor && rangeEnd;
    if (ranging) {
        if (LSndTranscriptDlgBlock* c = BlockHit(x, y)) {
            rangeEnd = c;
            // The earlier block becomes first, so a range can be drawn backwards. With blocks A to
            // D, the anchor on C and the pointer on B, first is B and last is C: both become
            // selected, A and D do not. With the pointer off the blocks the last range stays.
            LSndTranscriptDlgBlock* first = rangeAnchor->start <= c->start ? rangeAnchor : c;
            LSndTranscriptDlgBlock* last = first == c ? rangeAnchor : c;
            bool inside = false;
            for (LSndTranscriptDlgBlock* o = blocks; o; o = o->next) {
                if (o == first)
                    inside = true;
                if (o->selected != inside) {
                    o->selected = inside;
                    InvalidateBlock(*o);
                }
                if (o == last)
                    inside = false;
            }
        }
    }
    const bool held = IsPrimaryButtonHeld();
    const double distance = std::hypot(double(x - pressX), double(y - pressY));
    if (!dragging && distance > kDragThreshold && !ranging && held) {
        // Press had cleared the selection. If it landed on a selected block, the whole group is
        // selected again and moves together; a plain press on another block drags just that one.
        // Serials are compared instead of pointers, so the list may have been rebuilt since.
        if (pressedOnSelected)
            for (LSndTranscriptDlgBlock* o = blocks; o; o = o->next)
                if (std::find(savedSelection.begin(), savedSelection.end(), o->serial) != savedSelection.end() &&
                    !o->selected) {
                    o->selected = true;
                    InvalidateBlock(*o);
                }
        CollectGhosts();
        if (barShown)
            HideBar();
        dragging = true;
    }
    if (dragging) {
        for (Ghost& g : ghosts) {
            InvalidateGhost(g);
            g.dx = x - pressX;
            g.dy = y - pressY;
            InvalidateGhost(g);
        }
    } else if (!held) {
        // While no button is down and nothing is dragged the press point follows the pointer, so a
        // drag's distance does not start from some older place.
        pressX = x;
        pressY = y;
    }
    LSndTranscriptDlgEdgeMarker* target = NearestMarker(x, y);
    for (LSndTranscriptDlgBlock* o = blocks; o; o = o->next)
        for (LSndTranscriptDlgEdgeMarker* m : {&o->startMarker, &o->endMarker}) {
            // At most one marker is hot, and only during a drag. Release looks for its target with
            // the same NearestMarker, so the two must keep the same rule.
            const bool hot = dragging && m == target;
            if (m->hot != hot) {
                m->hot = hot;
                InvalidateMarker(*m);
            }
        }
    if (barShown) {
        uint32_t over = 0;
        if (!ranging && !dragging)
            for (const LSndTranscriptDlgActionButton& b : buttons)
                if (float(x) >= b.x1 && float(x) <= b.x2 && float(y) >= b.y1 && float(y) <= b.y2)
                    over = b.id;
        if (over != hoveredButton) {
            InvalidateButton(hoveredButton);
            hoveredButton = over;
            InvalidateButton(over);
        }
    }
    LSndTranscriptDlgEdgeMarker* hoveredMarker = nullptr;
    if (!hoveredButton && !ranging && !dragging) {
        hoveredMarker = MarkerAt(x, y, true);
        for (LSndTranscriptDlgBlock* o = blocks; o; o = o->next)
            for (LSndTranscriptDlgEdgeMarker* m : {&o->startMarker, &o->endMarker}) {
                const bool hover = m == hoveredMarker;
                if (m->hover != hover) {
                    m->hover = hover;
                    InvalidateMarker(*m);
                }
            }
        UpdatePointerShape(hoveredMarker);
    }
    bool anyBlockHovered = false;
    if (!ranging) {
        const bool clear = (hoveredMarker && (hoveredMarker->stateA || hoveredMarker->stateB)) || hoveredButton ||
                           dragging;
        LSndTranscriptDlgBlock* over = clear ? nullptr : BlockHit(x, y);
        for (LSndTranscriptDlgBlock* o = blocks; o; o = o->next) {
            const bool hover = o == over;
            if (o->hovered != hover) {
                o->hovered = hover;
                InvalidateBlock(*o);
            }
        }
        anyBlockHovered = over != nullptr;
    }
    return anyBlockHovered || hoveredMarker || hoveredButton ? kHandled : kNotHandled;
}

uint32_t LSndTranscriptDlgPage::Release(int32_t x, int32_t y)
{
    buttonDown = false;
    if (dragging) {
        if (dropOnSecondClick) {
            dropOnSecondClick = false;
        } else {
            ClearGhosts();
            LSndTranscriptDlgEdgeMarker* t = NearestMarker(x, y);
            dropTime = -1;
            if (t) {
                LSndTranscriptDlgBlock* last = LastBlock();
                if (t == &blocks->startMarker || t == &last->endMarker) {
                    dropTime = t->time;
                } else {
                    // Keeps the start of the block after the last gap that is not between two
                    // selected blocks. With A at 0 to 10 and B and C selected at 10 to 20 and 20
                    // to 30, a drop between B and C gives 10, the start of the selected run. If
                    // that run begins with the first block, no gap qualifies, dropTime stays -1
                    // and no notice is sent.
                    for (LSndTranscriptDlgBlock* p = blocks; p && p->next; p = p->next) {
                        LSndTranscriptDlgBlock* n = p->next;
                        if (!(p->selected && n->selected))
                            dropTime = n->start;
                        if (&p->endMarker == t || &n->startMarker == t)
                            break;
                    }
                }
                for (LSndTranscriptDlgBlock* o = blocks; o; o = o->next)
                    for (LSndTranscriptDlgEdgeMarker* m : {&o->startMarker, &o->endMarker})
                        if (m->hot) {
                            m->hot = false;
                            InvalidateMarker(*m);
                        }
                if (dropTime != -1)
                    Notify(kTranscriptDropped);
            }
            dragging = false;
        }
    }
    // Ends a Shift range: an anchor at 500 to 600 and an end at 200 to 300 give a selection from
    // 200 to 600, whichever way it was drawn. The bar goes to the anchor.
    if (rangeAnchor) {
        MoveBarTo(*rangeAnchor);
        if (rangeEnd) {
            selectionStart = std::min(rangeAnchor->start, rangeEnd->start);
            selectionEnd = std::max(rangeAnchor->end, rangeEnd->end);
            Notify(kTranscriptSelectionChanged);
        }
    }
    rangeAnchor = rangeEnd = nullptr;
    return kHandled;
}

uint32_t LSndTranscriptDlgPage::Key(uint32_t code)
{
    const LKey key = LKey::Raw(code);
    // The modifiers are compared as a whole, not bit by bit, so one more modifier makes a shortcut
    // fail. That is how Z with command means undo and Z with command and shift means redo.
    const uint8_t mods = key.Modifiers();
    const uint16_t ch = key.Character();
    const uint8_t command = uint8_t(kLKeyCommand >> 16), shift = uint8_t(kLKeyShift >> 16);
    if ((ch == 'Z' || ch == 'z') && mods == command) {
        Notify(kTranscriptUndoKey);
        return kHandled;
    }
    if (((ch == 'Y' || ch == 'y') && mods == command) || ((ch == 'Z' || ch == 'z') && mods == (command | shift))) {
        Notify(kTranscriptRedoKey);
        return kHandled;
    }
    if (key.KeyCode() == 0x75 && mods == 0) {
        Notify(kTranscriptDeleteWords);
        return kHandled;
    }
    return kNotHandled;
}

uint32_t LSndTranscriptDlgPage::OnInput(LTypedValue& m)
{
    int32_t x = 0, y = 0;
    switch (m.code) {
    case kLButtonDown:
        m.GetPoint(&x, &y);
        // With the capture, a drag still gets its moves and its release outside the page.
        SetCapture(handle);
        return Press(x, y);
    case kMouseMove:
        m.GetPoint(&x, &y);
        return Move(x, y);
    case kLButtonUp: {
        m.GetPoint(&x, &y);
        const uint32_t r = Release(x, y);
        if (HasCapture(handle))
            ReleaseCapture();
        return r;
    }
    case kMouseEntered:
        // The button went up where the page did not hear of it. The drag is finished at the last
        // known point before the notice below makes the editor rebuild the page.
        if (buttonDown && !IsPrimaryButtonHeld())
            Release(lastX, lastY);
        Notify(kTranscriptPointerEntered);
        return kHandled;
    case kKeyDown:
        return Key(uint32_t(m.value));
    default:
        return LView::OnInput(m);
    }
}

// The container ---------------------------------------------------------------------

LSndTranscriptDlgContainerScrollable::LSndTranscriptDlgContainerScrollable(LViewContainer* parent, int32_t id)
    : LViewScrollContainer(parent, id)
{
    background = LGuiColor{kTranscriptPageColour};
}

void LSndTranscriptDlgContainerScrollable::OnCreate()
{
    LViewScrollContainer::OnCreate();
    page = AddChild<LSndTranscriptDlgPage>(kTranscriptPageId);
    Fit();
}

uint32_t LSndTranscriptDlgContainerScrollable::HandleEvent(LTypedValue& m)
{
    switch (m.code) {
    // The container sizes the page first and then passes kFit on, which makes the page repaint.
    // The other page messages go straight through, so the editor can send them to the container.
    // They count as handled even before there is a page.
    case kFit:
        Fit();
        [[fallthrough]];
    case kCommit:
    case kClear:
    case kAppend:
    case kText:
    case kSetToolTipText:
    case kClickedTime:
    case kSelectionStart:
    case kSelectionEnd:
    case kDropTime:
    case kStart:
    case kEnd:
        if (page)
            page->HandleEvent(m);
        return kHandled;
    default:
        return LViewScrollContainer::HandleEvent(m);
    }
}

// The page's height depends on its width, and the width on whether the scroll bar shows. The page
// is laid out at the present width, its rows are counted and the height is set. If that makes the
// bar appear, the words need one more pass at the narrower width; vBarShown is true from the start
// of that pass, so it does not repeat.
void LSndTranscriptDlgContainerScrollable::Fit()
{
    if (!page)
        return;
    ++fits;
    const bool barBefore = vBarShown;
    int32_t width = int32_t(bounds.Width());
    if (vBarShown)
        width -= UnitsToPixelsX(3.0f);
    float frame[4] = {0, 0, float(width), 0};
    LTypedValue set = LTypedValue::Record(kSetBounds, frame, sizeof frame);
    page->HandleEvent(set);
    LTypedValue commit(kCommit, 0, 0);
    page->HandleEvent(commit);
    int32_t rows = 0;
    LTypedValue query = LTypedValue::Record(kRowCount, &rows, sizeof rows);
    page->HandleEvent(query);
    // One spare row is added, at the line height of UpdateMetrics: with 30 pixels to a line, 9
    // rows give 10 * 30 = 300. In a container 400 high the page still gets 400, so it fills the
    // view.
    frame[3] = std::max(float(rows + 1) * float(UnitsToPixelsY(1.5f)), bounds.Height());
    LTypedValue set2 = LTypedValue::Record(kSetBounds, frame, sizeof frame);
    page->HandleEvent(set2);
    LayoutScrollBars(this);
    if (!barBefore && vBarShown)
        Fit();
}

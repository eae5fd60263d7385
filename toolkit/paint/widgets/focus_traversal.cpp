/*
 * Finds the view that should get the keyboard focus next and moves the focus there. MoveFocus
 * starts from the window's focusChild, or from an edge child when nothing is focused. Neighbour
 * then climbs towards the root and hands sibling after sibling to FocusableIn, which searches
 * downwards. The helpers pass handles and keep no state of their own; 0 means that nothing was
 * found.
 */
#include "toolkit/paint/widgets/focus_traversal.h"

#include "toolkit/paint/widgets/control_views.h"

#include <cstring>

using namespace viewmsg;

namespace {

LView* ViewOf(LHandle h)
{
    if (!h)
        return nullptr;
    LView* v = LHandleTable<LView>::Get().Lookup(h);
    return LView::IsSentinel(v) ? nullptr : v;
}

// A yes/no question; a view that does not answer says no.
bool Ask(LView* v, uint32_t code)
{
    uint8_t answer = 0;
    LTypedValue m(code, uint64_t(reinterpret_cast<uintptr_t>(&answer)), 1);
    if (v->HandleEvent(m) != kHandled)
        return false;
    return answer != 0;
}

LHandle ChildHandle(LView* v, uint32_t code)
{
    LHandle h = 0;
    LTypedValue m = LTypedValue::Record(code, &h, 8);
    if (v->HandleEvent(m) != kHandled)
        return 0;
    // The answer is looked up as well: a handle that leads to no real view becomes 0, which ends
    // the descent in FocusableIn.
    return ViewOf(h) ? h : 0;
}

LHandle SiblingOf(LHandle h, int step)
{
    LView* v = ViewOf(h);
    LViewContainer* p = v ? v->LiveParent() : nullptr;
    if (!p)
        return 0;
    const std::vector<LView*>& kids = p->Children();
    for (size_t i = 0; i < kids.size(); ++i) {
        if (kids[i] != v)
            continue;
        if (step > 0)
            return i + 1 < kids.size() ? kids[i + 1]->handle : 0;
        // i is unsigned, so the test for 0 has to come before i - 1.
        return i > 0 ? kids[i - 1]->handle : 0;
    }
    return 0;
}

LHandle FocusableIn(LHandle h, uint32_t childCode)
{
    while (LView* v = ViewOf(h)) {
        if (Ask(v, kCanTakeFocus))
            return h;
        if (!v->visible)
            return 0;
        h = ChildHandle(v, childCode);
    }
    return 0;
}

LHandle Neighbour(LHandle current, bool strict, int step)
{
    uint32_t childCode = step > 0 ? kGetFirstChild : kGetLastChild;
    LHandle s = current;
    LHandle root = s;
    // Siblings in the step's direction are tried before the climb; the parent itself is not
    // tested. If the root holds A and B, and A holds a1 and a2, a forward step from a2 finds no
    // sibling, climbs to A and tests B.
    for (LHandle p = ViewOf(s) ? viewfocus::ParentOf(s) : 0; p; p = viewfocus::ParentOf(s)) {
        for (LHandle sib = SiblingOf(s, step); sib; sib = SiblingOf(sib, step))
            if (LHandle f = FocusableIn(sib, childCode))
                return f;
        s = p;
        root = p;
    }
    if (strict)
        return 0;
    // Wrapping enters the tree again at its root and may lead back to current.
    return FocusableIn(root, childCode);
}

// Nothing focused yet: the walk starts before the window's first (after its
// last) child, so the first Tab reaches the first focusable view even when
// a label leads the tree.
LHandle FirstStep(LViewContainer* window, bool forward)
{
    const std::vector<LView*>& kids = window->Children();
    if (kids.empty())
        return 0;
    LHandle edge = forward ? kids.front()->handle : kids.back()->handle;
    // Neighbour looks only beyond its starting view, so the edge child must be tested here first.
    if (LHandle f = FocusableIn(edge, forward ? kGetFirstChild : kGetLastChild))
        return f;
    return Neighbour(edge, true, forward ? 1 : -1);
}

} // namespace

namespace viewfocus {

LHandle ParentOf(LHandle h)
{
    LView* v = ViewOf(h);
    LViewContainer* p = v ? v->LiveParent() : nullptr;
    return p ? LView::AsView(p)->handle : 0;
}

LHandle NextSiblingOf(LHandle h)
{
    return SiblingOf(h, 1);
}

LHandle PreviousSiblingOf(LHandle h)
{
    return SiblingOf(h, -1);
}

LHandle FirstFocusableIn(LHandle h)
{
    return FocusableIn(h, kGetFirstChild);
}

LHandle LastFocusableIn(LHandle h)
{
    return FocusableIn(h, kGetLastChild);
}

LHandle NextFocusable(LHandle current, bool strict)
{
    return Neighbour(current, strict, 1);
}

LHandle PreviousFocusable(LHandle current, bool strict)
{
    return Neighbour(current, strict, -1);
}

} // namespace viewfocus

bool MoveFocus(LViewContainer* window, bool forward, bool strict)
{
    if (!window)
        return false;
    // A focusChild that no longer resolves counts as no focus. focused keeps the starting view for
    // the code after the loop, while current moves on.
    LHandle focused = ViewOf(window->focusChild) ? window->focusChild : 0;
    LHandle current = focused;
    for (;;) {
        LHandle next;
        if (current)
            next = forward ? viewfocus::NextFocusable(current, strict) : viewfocus::PreviousFocusable(current, strict);
        else
            next = FirstStep(window, forward);
        LView* v = ViewOf(next);
        if (!v)
            break;
        // A non-strict walk takes its first candidate; only a strict one loops past refusals, and
        // it ends because it does not wrap.
        if (!strict || Ask(v, kAcceptsKeyboardFocus)) {
            if (Ask(v, kWantsFocusCue))
                window->keyboardCues = true;
            v->SetFocus(next, true);
            return true;
        }
        current = next;
    }
    // The focus stays put, but the key press can still switch the cues on; the focused view is
    // then repainted to show its cue.
    if (window->keyboardCues || !focused)
        return false;
    LView* f = ViewOf(focused);
    if (Ask(f, kWantsFocusCue)) {
        window->keyboardCues = true;
        float b[4] = {};
        LTypedValue m = LTypedValue::Record(kGetBounds, b, 16);
        if (f->HandleEvent(m) == kHandled)
            f->InvalidateRect({b[0], b[1], b[2], b[3]});
    }
    return false;
}

/*
 * Turns mouse events over a linked list of rectangles into commands posted to a window's view.
 * Clicks and moves both refresh the point first, then walk the list in insertion order. Moves also
 * carry the last entered id and the hand state from one event to the next, which is how entering
 * and leaving are noticed.
 */
#include "toolkit/window/base/hot_spots.h"

#include "platform/ui/application.h"
#include "platform/ui/cursor.h"
#include "toolkit/window/base/command_routing.h"

void HideToolTip(LWindow* window, LTipObject* tip)
{
    if (window && window->IsAlive() && tip)
        tip->Hide();
}

LHotSpotMouseHandler::~LHotSpotMouseHandler()
{
    toolTip = platform::Ref<LTipObject>();
    platform::Cursor::Set(platform::Cursor::Kind::Arrow);
    while (LHotSpot* s = spots) {
        spots = s->next;
        delete s;
    }
    Detach();
}

void LHotSpotMouseHandler::AddSpot(const LHotSpot& spot)
{
    auto* copy = new LHotSpot(spot);
    // The copied struct brings the caller's next pointer along; it must be cleared or the walk
    // would run into a foreign list.
    copy->next = nullptr;
    LHotSpot** tail = &spots;
    while (*tail)
        tail = &(*tail)->next;
    *tail = copy;
}

void LHotSpotMouseHandler::RereadPoint(int* x, int* y) const
{
    // A top-level window takes the point from the current event again.
    if (!window->isTopLevel)
        return;
    if (const platform::Event* e = platform::Application::Shared().CurrentEvent()) {
        int cx, cy;
        if (GetEventPoint(*e, &cx, &cy))
            *x = cx, *y = cy;
    }
}

bool LHotSpotMouseHandler::OnLButtonDown(int x, int y)
{
    if (!window)
        return false;
    RereadPoint(&x, &y);
    LWindow* target = commandWindow ? commandWindow : window;
    // Where spots overlap, the one added first takes the click.
    for (LHotSpot* s = spots; s; s = s->next)
        if (s->Contains(x, y)) {
            PostCommandToView(target->view.get(), int32_t(s->clickCommand));
            return true;
        }
    return false;
}

bool LHotSpotMouseHandler::OnMouseMove(int x, int y)
{
    if (!window)
        return false;
    RereadPoint(&x, &y);
    LWindow* target = commandWindow ? commandWindow : window;
    bool wasShown = handShown;
    handShown = false;
    bool posted = false;
    bool inAny = false;
    for (LHotSpot* s = spots; s; s = s->next) {
        if (s->Contains(x, y)) {
            inAny = true;
            platform::Cursor::Set(platform::Cursor::Kind::PointingHand);
            handShown = true;
            // Posts once per entry: further moves inside the same spot find its id in lastId. An
            // id of 0 equals the idle value, so such a spot posts no hover command.
            if (int32_t(s->id) != lastId) {
                if (s->hoverCommand) {
                    PostCommandToView(target->view.get(), int32_t(s->hoverCommand));
                    posted = true;
                }
                lastId = int32_t(s->id);
            }
        } else if (int32_t(s->id) == lastId) {
            HideToolTip(target, toolTip.get());
        }
    }
    // The arrow returns only if this handler had set the hand.
    if (wasShown && !inAny) {
        platform::Cursor::Set(platform::Cursor::Kind::Arrow);
        lastId = 0;
    }
    return posted;
}

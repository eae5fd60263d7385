/*
 * Records the pointer shape and custom cursor in process-wide globals. Both are updated before the
 * single observer runs, so it reads a matching pair.
 */
#include "platform/ui/cursor.h"

namespace platform {
namespace {
Cursor::Kind gCurrent = Cursor::Kind::Arrow;
Ref<CustomCursor> gCustom;
std::function<void()> gObserver;

void Changed()
{
    if (gObserver)
        gObserver();
}
} // namespace

void Cursor::Set(Kind kind)
{
    // Custom without a recorded cursor falls back to the arrow, so Current() never reports Custom
    // with a null cursor.
    gCurrent = kind == Kind::Custom && !gCustom ? Kind::Arrow : kind;
    if (gCurrent != Kind::Custom)
        gCustom = nullptr;
    Changed();
}

Cursor::Kind Cursor::Current()
{
    return gCurrent;
}

void Cursor::SetCustom(CustomCursor* cursor)
{
    gCustom = cursor;
    gCurrent = cursor ? Kind::Custom : Kind::Arrow;
    Changed();
}

void Cursor::SetObserver(std::function<void()> observer)
{
    gObserver = std::move(observer);
}

CustomCursor* Cursor::CurrentCustom()
{
    return gCustom.get();
}

} // namespace platform

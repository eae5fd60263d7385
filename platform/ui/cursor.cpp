#include "platform/ui/cursor.h"

namespace plat {
namespace {
Cursor::Kind gCurrent = Cursor::Kind::Arrow;
Ref<CustomCursor> gCustom;
} // namespace

void Cursor::Set(Kind kind)
{
    gCurrent = kind == Kind::Custom && !gCustom ? Kind::Arrow : kind;
    if (gCurrent != Kind::Custom)
        gCustom = nullptr;
}

Cursor::Kind Cursor::Current()
{
    return gCurrent;
}

void Cursor::SetCustom(CustomCursor* cursor)
{
    gCustom = cursor;
    gCurrent = cursor ? Kind::Custom : Kind::Arrow;
}

CustomCursor* Cursor::CurrentCustom()
{
    return gCustom.get();
}

} // namespace plat

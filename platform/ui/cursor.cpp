#include "platform/ui/cursor.h"

namespace plat {
namespace {
Cursor::Kind gCurrent = Cursor::Kind::Arrow;
} // namespace

void Cursor::Set(Kind kind)
{
    gCurrent = kind;
}

Cursor::Kind Cursor::Current()
{
    return gCurrent;
}

} // namespace plat

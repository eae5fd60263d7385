#pragma once

// The current pointer shape. Backends show it; the model only records it.

namespace plat {

class Cursor
{
public:
    enum class Kind
    {
        Arrow,
        IBeam,
        PointingHand,
        OpenHand,
        ClosedHand,
        ResizeLeftRight,
        ResizeUpDown,
    };
    static void Set(Kind kind);
    static Kind Current();
};

} // namespace plat

#include "promo/launcher/launch_tiles.h"

#include "core/formats/rounding.h"

#include <algorithm>
#include <cmath>

namespace {

int Clamp(int v)
{
    return std::min(255, std::max(0, v));
}

TileRGB Scale(const TileRGB& c, double f)
{
    return {Clamp(RoundHalfAwayFromZero(c.r * f)), Clamp(RoundHalfAwayFromZero(c.g * f)),
            Clamp(RoundHalfAwayFromZero(c.b * f))};
}

bool Contains(const SuiteRect& r, int x, int y)
{
    return x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
}

} // namespace

TileButtonShade ShadeTileButton(bool installed, bool pressed, bool hovered)
{
    TileRGB base = installed ? kRunButtonColour : kOpenButtonColour;
    if (pressed)
        base = {Clamp(base.r - 10), Clamp(base.g - 40), Clamp(base.b - 30)};
    else if (hovered)
        base = {Clamp(base.r + 30), Clamp(base.g + 30), Clamp(base.b + 30)};
    return {Scale(base, 1.05), Scale(base, 0.87)};
}

const char* TileButtonTitle(bool installed)
{
    return installed ? "Run It Now" : "Open App";
}

int LayoutTiles(SuiteTaskList* list, const TileMetrics& m, const TileMeasure& measure)
{
    const int spacing = RoundHalfAwayFromZero(0.7 * m.charHeight);
    const int column = m.gridWidth - RoundHalfAwayFromZero(19 * m.charWidth);
    const int buttonLeft = m.gridWidth - RoundHalfAwayFromZero(16 * m.charWidth);
    const int buttonWidth = RoundHalfAwayFromZero(14 * m.charWidth);
    const int buttonHeight = RoundHalfAwayFromZero(1.8 * m.charHeight);
    int y = spacing / 2;
    for (auto& node : list->programs) {
        const TileTextHeights h = measure(*node, column);
        const int height = std::max(h.name + h.description + 1, buttonHeight) + spacing;
        node->tile = {0, y, m.gridWidth, height};
        node->button = {buttonLeft, y + (height - buttonHeight) / 2, buttonWidth, buttonHeight};
        y += height;
    }
    return y + spacing / 2;
}

RelatedProgramNode* LaunchTileMouse::NodeAt(int x, int y, bool* onButton) const
{
    *onButton = false;
    for (auto& node : list_->programs) {
        if (!Contains(node->tile, x, y + scrollOffset))
            continue;
        *onButton = node->button.height > 0 && Contains(node->button, x, y + scrollOffset);
        return node.get();
    }
    return nullptr;
}

bool LaunchTileMouse::Move(int x, int y)
{
    bool onButton;
    RelatedProgramNode* node = NodeAt(x, y, &onButton);
    bool changed = false;
    for (auto& n : list_->programs) {
        const bool hover = n.get() == node && onButton;
        changed = changed || n->hovered != hover;
        n->hovered = hover;
    }
    active_ = node != nullptr;
    if (node != hoveredNode_ || onButton != hoveredOnButton_) {
        hoveredNode_ = node;
        hoveredOnButton_ = onButton;
        tip_.clear();
        if (node) {
            const char* format = !onButton ? "Click to visit the webpage for " :
                                 node->installed ? "Click to run " : "Click to install and run ";
            tip_ = std::string(format) + node->program->displayName;
        }
        changed = true;
    }
    return changed;
}

bool LaunchTileMouse::Down(int x, int y)
{
    for (auto& n : list_->programs)
        n->pressed = false;
    bool onButton;
    RelatedProgramNode* node = NodeAt(x, y, &onButton);
    if (!node)
        return true;
    if (onButton) {
        node->pressed = true;
        return true;
    }
    send_(2, node);
    return true;
}

bool LaunchTileMouse::Up(int x, int y)
{
    RelatedProgramNode* pressed = nullptr;
    for (auto& n : list_->programs)
        if (n->pressed)
            pressed = n.get();
    if (!pressed)
        return false;
    pressed->pressed = false;
    bool onButton;
    if (NodeAt(x, y, &onButton) == pressed && onButton)
        send_(1, pressed);
    return true;
}

bool LaunchTileMouse::Leave()
{
    hoveredNode_ = nullptr;
    hoveredOnButton_ = false;
    active_ = false;
    tip_.clear();
    for (auto& n : list_->programs)
        n->hovered = false;
    return true;
}

void LaunchTileMouse::Reset()
{
    hoveredNode_ = nullptr;
    hoveredOnButton_ = false;
    active_ = false;
    tip_.clear();
    for (auto& n : list_->programs)
        n->hovered = n->pressed = false;
}

#pragma once

// The launcher's tile grid without its drawing surface: where each program's
// tile and run button go, the button's colours, and what the mouse does on
// them. Rectangles are in list coordinates; the pointer's y is moved by the
// scroll offset before it is tested.

#include "promo/launcher/suite_lists.h"

#include <cstdint>
#include <functional>
#include <string>

struct TileRGB
{
    int r = 0, g = 0, b = 0;
    bool operator==(const TileRGB& o) const { return r == o.r && g == o.g && b == o.b; }
};

constexpr TileRGB kTileBackground{48, 49, 55};
constexpr TileRGB kTileNameColour{255, 255, 255};
constexpr TileRGB kTileDescriptionColour{205, 205, 205};
constexpr TileRGB kRunButtonColour{76, 118, 200};
constexpr TileRGB kOpenButtonColour{34, 201, 106};

// The button's vertical gradient: top and bottom colours.
struct TileButtonShade
{
    TileRGB top, bottom;
};
TileButtonShade ShadeTileButton(bool installed, bool pressed, bool hovered);
// "Run It Now" or "Open App".
const char* TileButtonTitle(bool installed);

// Heights of a tile's texts wrapped to the text column.
struct TileTextHeights
{
    int name = 0, description = 0;
};
using TileMeasure = std::function<TileTextHeights(const RelatedProgramNode& node, int columnWidth)>;

struct TileMetrics
{
    double charWidth = 7, charHeight = 14;
    int gridWidth = 0; // less the scroller when one shows
};

// Lays the tiles out from the top and answers the document height.
int LayoutTiles(SuiteTaskList* list, const TileMetrics& metrics, const TileMeasure& measure);

// Message 1 runs the item's program, message 2 opens its web page.
using TileMessage = std::function<void(int message, const RelatedProgramNode* node)>;

class LaunchTileMouse
{
public:
    LaunchTileMouse(SuiteTaskList* list, TileMessage send) : list_(list), send_(std::move(send)) {}

    // Each answers whether the view needs redrawing.
    bool Move(int x, int y);
    bool Down(int x, int y);
    bool Up(int x, int y);
    bool Leave();
    // Forgets the hovered node, pressed marks and tip (the lists were rebuilt).
    void Reset();

    int scrollOffset = 0;
    bool handCursor() const { return active_; }
    const std::string& toolTip() const { return tip_; }
    const RelatedProgramNode* hovered() const { return hoveredNode_; }

private:
    RelatedProgramNode* NodeAt(int x, int y, bool* onButton) const;

    SuiteTaskList* list_;
    TileMessage send_;
    RelatedProgramNode* hoveredNode_ = nullptr;
    bool hoveredOnButton_ = false;
    bool active_ = false;
    std::string tip_;
};

#pragma once

// Draws the tile grid laid out by LayoutTiles into a paint context.

#include "promo/launcher/launch_tiles.h"

class LPaintContext;

struct TilePaintArea
{
    int width = 0, height = 0; // the visible area
    int scrollOffset = 0;
    float baseFontSize = 13;   // the system font's size in points
};

// Fills the area with the grid's background, then each visible tile: its
// name in white over its description in light grey, and its shaded button
// with the white title.
void PaintTileGrid(LPaintContext& context, const SuiteTaskList& list, const TileMetrics& metrics,
                   const TilePaintArea& area);
// The measure LayoutTiles needs, with the same fonts as the painting.
TileMeasure MeasureTilesWith(LPaintContext& context, const TilePaintArea& area);

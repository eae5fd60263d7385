#pragma once

// Draws the "Featured Tasks" list into a paint context.

#include "promo/launcher/featured_tasks.h"

class LPaintContext;

struct FeaturedPaintArea
{
    int width = 0, height = 0;
    float baseFontSize = 13; // the system font's size in points
};

// The metrics LayoutFeaturedLines needs, measured with the painting's fonts.
FeaturedMetrics MeasureFeaturedWith(LPaintContext& context, const FeaturedPaintArea& area, double charWidth,
                                    FeaturedMeasure* measure);
// The dialog colour with a one-pixel border, the header, then each line laid
// out before: bullet, task text (underlined while hovered) and "Open App".
void PaintFeaturedList(LPaintContext& context, const std::vector<RelatedTaskNode*>& lines,
                       const FeaturedMetrics& metrics, const FeaturedPaintArea& area);

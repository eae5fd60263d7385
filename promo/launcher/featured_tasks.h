#pragma once

// The launcher's "Featured Tasks" list without its drawing surface: one line
// per task (the running program's own never), its "Open App" word after the
// text, and the hover and release that run a task's program.

#include "promo/launcher/launch_tiles.h"

constexpr TileRGB kFeaturedBorder{137, 140, 149};
constexpr TileRGB kFeaturedTaskColour{178, 204, 255};
constexpr TileRGB kFeaturedOpenColour{107, 230, 160};

// The line's text: the task's, or the program's name without a task.
const char* FeaturedLineText(const RelatedTaskNode& node);

struct FeaturedMetrics
{
    double charWidth = 7;
    int headerHeight = 0; // "Featured Tasks" in the large bold font
    int lineHeight = 0;
};
// Widths of a line's text (small font) and of "Open App".
using FeaturedMeasure = std::function<int(const char* text)>;

// Stores each shown line's rectangle: bullet, text and, 3.3 character widths
// after the text, "Open App". Answers the lines shown, in order.
std::vector<RelatedTaskNode*> LayoutFeaturedLines(SuiteTaskList* list, const FeaturedMetrics& metrics,
                                                  const FeaturedMeasure& measure);

class FeaturedTaskMouse
{
public:
    FeaturedTaskMouse(SuiteTaskList* list, std::function<void(int message, const RelatedTaskNode*)> send)
        : list_(list), send_(std::move(send))
    {
    }
    // Answer whether lines need redrawing.
    bool Move(int x, int y);
    bool Up(int x, int y);
    bool ClearHover();

    bool handCursor() const { return active_; }
    const std::string& toolTip() const { return tip_; }
    const RelatedTaskNode* hovered() const { return hovered_; }

private:
    RelatedTaskNode* LineAt(int x, int y) const;

    SuiteTaskList* list_;
    std::function<void(int, const RelatedTaskNode*)> send_;
    RelatedTaskNode* hovered_ = nullptr;
    bool active_ = false;
    std::string tip_;
};

/*
 * Places one clickable line for each task that belongs to another program, and turns mouse
 * positions into hovering, a tip and a click. The layout stores each rectangle in its task node
 * and the mouse code tests those same rectangles, so layout must run before mouse input and again
 * when the metrics change. The hovered line is kept as a plain pointer into the list, so its node
 * must outlive the hover.
 */
#include "promo/launcher/featured_tasks.h"

#include <cmath>
#include <cstring>

namespace {

bool IsOwnProgram(const RelatedProgramInfo* program)
{
    return program && strcmp(program->key, kOwnProgramKey) == 0;
}

} // namespace

const char* FeaturedLineText(const RelatedTaskNode& node)
{
    return node.task ? node.task->text : node.program->displayName;
}

std::vector<RelatedTaskNode*> LayoutFeaturedLines(SuiteTaskList* list, const FeaturedMetrics& m,
                                                  const FeaturedMeasure& measure)
{
    std::vector<RelatedTaskNode*> lines;
    const int left = int(std::lround(m.charWidth));
    const int textLeft = left + m.lineHeight + int(std::lround(0.5 * m.charWidth));
    const int openGap = int(std::lround(3.3 * m.charWidth));
    const int openWidth = measure("Open App");
    int y = m.headerHeight + m.lineHeight / 2;
    for (auto& program : list->programs) {
        for (auto& task : program->tasks) {
            if (IsOwnProgram(task->program)) {
                // Clears any earlier rectangle; the line takes no height, so the next task moves
                // up.
                task->rect = {};
                continue;
            }
            const int textWidth = measure(FeaturedLineText(*task));
            // Spans icon-high indent, text, gap and "Open App". With charWidth 6, lineHeight 16,
            // text 100 and label 50: 19 + 100 + 20 + 50 = 189.
            task->rect = {left, y, textLeft - left + textWidth + openGap + openWidth, m.lineHeight};
            lines.push_back(task.get());
            y += m.lineHeight;
        }
    }
    return lines;
}

RelatedTaskNode* FeaturedTaskMouse::LineAt(int x, int y) const
{
    for (auto& program : list_->programs)
        for (auto& task : program->tasks) {
            const SuiteRect& r = task->rect;
            // Right and bottom edges are excluded, so touching lines never both match.
            if (!IsOwnProgram(task->program) && r.height > 0 && x >= r.x && x < r.x + r.width && y >= r.y &&
                y < r.y + r.height)
                return task.get();
        }
    return nullptr;
}

bool FeaturedTaskMouse::Move(int x, int y)
{
    RelatedTaskNode* line = LineAt(x, y);
    if (line == hovered_)
        return false;
    if (hovered_)
        hovered_->hovered = false;
    hovered_ = line;
    active_ = line != nullptr;
    tip_.clear();
    if (line) {
        line->hovered = true;
        tip_ = std::string("Click to run ") + line->program->displayName;
    }
    return true;
}

bool FeaturedTaskMouse::Up(int x, int y)
{
    RelatedTaskNode* line = LineAt(x, y);
    // A release counts only on the line Move last marked.
    if (line && active_ && line == hovered_)
        send_(1, line);
    return false;
}

bool FeaturedTaskMouse::ClearHover()
{
    if (!hovered_)
        return false;
    hovered_->hovered = false;
    hovered_ = nullptr;
    active_ = false;
    tip_.clear();
    return true;
}

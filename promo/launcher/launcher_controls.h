#pragma once

// The launcher's three drawn controls: the tile grid, the featured tasks
// and the website image. Each forwards its mouse to the launcher's models.

#include "promo/launcher/featured_tasks.h"
#include "promo/launcher/featured_tasks_paint.h"
#include "promo/launcher/launch_tiles.h"
#include "promo/launcher/launch_tiles_paint.h"
#include "promo/launcher/launcher_dialog.h"
#include "toolkit/paint/host/paint_control.h"
#include "toolkit/window/paint/paint_context.h"

#include <algorithm>
#include <cmath>

#include <string>

// The system font's size at the backing scale.
float LauncherFontSize(double scale);
// Shows the control's tip while the pointer is on something that has one
// (shown remembers the last text), hides it otherwise.
void UpdateLauncherTip(LPaintControl& control, BubbleTip* holder, const std::string& tip, std::string* shown,
                       int x, int y);
void SetLauncherCursor(bool hand);

// A launcher control that follows its mouse model with the hand cursor and
// the tool tip of what is under the pointer.
class LauncherTipControl : public LPaintControl
{
public:
    explicit LauncherTipControl(SuiteLauncherDialog* dialog) : dialog_(dialog) {}
    ~LauncherTipControl() override { LWindow::HideBubbleTip(window, &tip_); }

protected:
    void Follow(bool hand, const std::string& tip, int x, int y)
    {
        SetLauncherCursor(hand);
        UpdateLauncherTip(*this, &tip_, tip, &shownTip_, x, y);
    }
    SuiteLauncherDialog* dialog_;

private:
    BubbleTip tip_;
    std::string shownTip_;
};

class LaunchTileGridControl : public LauncherTipControl
{
public:
    explicit LaunchTileGridControl(SuiteLauncherDialog* dialog)
        : LauncherTipControl(dialog), mouse(&dialog->tiles, [dialog](int message, const RelatedProgramNode* node) {
              dialog->HandleItemMessage(message, node, nullptr);
          })
    {
    }

    // Lays the tiles out for the current width; answers the document height.
    int Relayout()
    {
        LFontSpec spec;
        spec.size = LauncherFontSize(backingScale);
        LMeasuringPaintContext measuring(spec);
        TilePaintArea area;
        area.width = width;
        area.height = height;
        area.baseFontSize = spec.size;
        metrics.gridWidth = width;
        documentHeight = LayoutTiles(&dialog_->tiles, metrics, MeasureTilesWith(measuring, area));
        return documentHeight;
    }
    void ScrollTo(int offset)
    {
        mouse.scrollOffset = std::clamp(offset, 0, std::max(0, documentHeight - height));
        Redraw();
    }

    void Paint(LPaintContext& context) override
    {
        TilePaintArea area;
        area.width = width;
        area.height = height;
        area.scrollOffset = mouse.scrollOffset;
        area.baseFontSize = LauncherFontSize(backingScale);
        PaintTileGrid(context, dialog_->tiles, metrics, area);
    }
    void OnMouseMove(int x, int y) override
    {
        if (mouse.Move(x, y))
            Redraw();
        Follow(x, y);
    }
    void OnLButtonDown(int x, int y) override
    {
        if (mouse.Down(x, y))
            Redraw();
    }
    void OnLButtonUp(int x, int y) override
    {
        if (mouse.Up(x, y) && window && window->IsAlive())
            Redraw();
    }
    void OnMouseLeave() override
    {
        if (mouse.Leave())
            Redraw();
        Follow(0, 0);
    }
    // The right button stands for the Control-click of a one-button mouse.
    void OnRButtonUp(int x, int y) override
    {
        mouse.Move(x, y);
        if (const RelatedProgramNode* node = mouse.hovered())
            dialog_->ShowTileMenu(node, x, y);
    }
    void OnMouseWheel(int, int, int delta) override
    {
        dialog_->OnCommand(kLauncherGridScrolled,
                           mouse.scrollOffset - delta * int(std::lround(metrics.charHeight)));
    }

    TileMetrics metrics;
    int documentHeight = 0;
    LaunchTileMouse mouse;

private:
    void Follow(int x, int y) { LauncherTipControl::Follow(mouse.handCursor(), mouse.toolTip(), x, y); }
};

class LaunchFeaturedControl : public LauncherTipControl
{
public:
    explicit LaunchFeaturedControl(SuiteLauncherDialog* dialog)
        : LauncherTipControl(dialog), mouse(&dialog->featured, [dialog](int message, const RelatedTaskNode* task) {
              dialog->HandleItemMessage(message, nullptr, task);
          })
    {
    }

    void Paint(LPaintContext& context) override
    {
        FeaturedPaintArea area;
        area.width = width;
        area.height = height;
        area.baseFontSize = LauncherFontSize(backingScale);
        FeaturedMeasure measure;
        const FeaturedMetrics metrics = MeasureFeaturedWith(context, area, charWidth, &measure);
        const std::vector<RelatedTaskNode*> lines = LayoutFeaturedLines(&dialog_->featured, metrics, measure);
        PaintFeaturedList(context, lines, metrics, area);
    }
    void OnMouseMove(int x, int y) override
    {
        if (mouse.Move(x, y))
            Redraw();
        Follow(x, y);
    }
    void OnLButtonUp(int x, int y) override
    {
        if (mouse.Up(x, y) && window && window->IsAlive())
            Redraw();
    }
    void OnMouseLeave() override
    {
        if (mouse.ClearHover())
            Redraw();
        Follow(0, 0);
    }

    double charWidth = 7;
    FeaturedTaskMouse mouse;

private:
    void Follow(int x, int y) { LauncherTipControl::Follow(mouse.handCursor(), mouse.toolTip(), x, y); }
};

class LaunchWebsiteControl : public LPaintControl
{
public:
    explicit LaunchWebsiteControl(SuiteLauncherDialog* dialog) : dialog_(dialog) {}

    // The maker's mark: a rounded badge with the site's name.
    void Paint(LPaintContext& context) override
    {
        context.FillRoundRect(LRGBColor::FromBytes(34, 201, 106), true, true, true, true, 0, 0, float(width),
                              float(height), float(height) / 4);
        LFontSpec spec;
        spec.size = LauncherFontSize(backingScale);
        spec.style = kFontStyleBold;
        context.SelectFont(spec);
        context.textColour.rgb = LRGBColor::FromBytes(255, 255, 255);
        context.textColour.alpha = 255;
        context.DrawText("Our website", 1, 1, 0, 2, true, 0, 0, float(width), float(height));
    }
    void OnMouseEnter() override
    {
        SetLauncherCursor(true);
        dialog_->OnCommand(kLauncherWebsiteHover, 0);
    }
    void OnMouseLeave() override { SetLauncherCursor(false); }
    void OnLButtonUp(int x, int y) override
    {
        if (x >= 0 && y >= 0 && x < width && y < height)
            dialog_->OnCommand(kLauncherWebsiteClick, 0);
    }

private:
    SuiteLauncherDialog* dialog_;
};

#pragma once

// The custom-drawn items of the side bar: a topic (a header strip with a
// title and an arrow that folds the topic) and the links under it, as text
// or as image tiles, that send commands.

#include "toolkit/controls/explorer_bar.h"
#include "toolkit/paint/host/paint_control.h"
#include "toolkit/window/paint/brush.h"
#include "toolkit/window/paint/gui_image.h"

#include <string>

class LExplorerBarLink;

class LExplorerBarTopic : public LPaintControlPrePaint
{
public:
    explicit LExplorerBarTopic(LExplorerBar* owner) : owner(owner) {}
    ~LExplorerBarTopic() override;

    void OnMouseLeave() override;
    void OnMouseMove(int x, int y) override;
    // A press in the header folds or unfolds the topic.
    void OnLButtonDown(int x, int y) override;
    void OnMouseWheel(int x, int y, int delta) override;
    void PaintContent(LPaintContext& context) override;

    // R(2 x character height of the side bar).
    int32_t HeaderHeight() const;

    LExplorerBarTopic* next = nullptr;
    LList<LExplorerBarLink> items; // owned
    bool collapsed = false;
    bool hover = false;
    std::string title;
    LGuiJPG collapsedImage;
    LGuiJPG expandedImage;
    int32_t imageWidth = 0, imageHeight = 0;
    LGuiColor headerLeft, headerRight;
    LGuiColor hoverTextColour, textColour;
    LGuiSolidBrush bodyBrush;
    LGuiFont font;
    LExplorerBar* owner;
    // The side bar's group the topic heads, folded along with it (may be null).
    LExplorerBarGroup* group = nullptr;
};

class LExplorerBarLink : public LPaintControlPrePaint
{
public:
    explicit LExplorerBarLink(LExplorerBar* owner) : owner(owner) {}
    ~LExplorerBarLink() override;

    void OnMouseEnter() override;
    void OnMouseLeave() override;
    // The command goes to the side bar, which passes it to its owner.
    void OnLButtonUp(int x, int y) override;
    void OnMouseWheel(int x, int y, int delta) override;
    void PaintContent(LPaintContext& context) override;

    LExplorerBarLink* next = nullptr;
    std::string text;
    int32_t commandId = 0;
    bool hover = false;
    LGuiColor hoverTextColour, textColour;
    LGuiSolidBrush background;
    LGuiFont font;
    LExplorerBar* owner;
};

struct LGuiSolidPen
{
    bool dashed = false;
    LGuiColor colour;
    float width = 1;
};

class LExplorerBarImageLink : public LExplorerBarLink
{
public:
    using LExplorerBarLink::LExplorerBarLink;
    ~LExplorerBarImageLink() override;

    void PaintContent(LPaintContext& context) override;

    LGuiFont captionFont;
    LGuiJPG image;
    LGuiColor tileColour, tileHoverColour;
    LGuiSolidPen framePen;
};

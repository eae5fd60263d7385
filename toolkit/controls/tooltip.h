#pragma once

// The toolkit's own tip window: a plain tool tip (a rectangle) or a bubble
// tip (rounded, with an arrow at a spot). It places itself around its anchor
// so that it lies on the main screen, and hides after 10 seconds, on any
// mouse press and when its parent window stops being key.

#include "platform/runloop/run_loop.h"
#include "platform/ui/controls.h"
#include "platform/ui/window.h"
#include "toolkit/window/base/window.h"

#include <string>

// The tip's text, drawn with the font and width it was measured with, so the
// whole text shows inside the bubble whatever the desktop's label font.
class LTooltipTextView : public plat::View
{
public:
    using plat::View::View;
    bool DrawsItself() const override { return true; }
    void DrawRect(const plat::Rect& dirty, platform::Canvas* canvas) override;

    std::string text;
    double fontSize = 11;
    double wrapWidth = 290;
};

class LCocoaTooltipView : public plat::View
{
public:
    LCocoaTooltipView(plat::Rect frame, const std::string& text, bool bubble);

    void setText(const std::string& text);
    void setArrowSide(int side) { arrowSide = side; }
    void setMaxWidthPts(float v);
    void setFontSizePts(float v);
    plat::Size sizeText() const;
    plat::Size sizeTextContainer() const;
    plat::Size getSize() const { return getSizeWithArrow(arrowSide); }
    plat::Size getSizeWithArrow(int side) const;
    void relayout();

    plat::Ref<LTooltipTextView> textView;
    int arrowSide;
    std::string nszText;
    bool bBubbletip;
    float fArrowSize;
    float fTextMargin;
    float fCornerRadius;
    float fMaxTextWidthPts = 290;
    double fontSize;
};

class LCocoaTooltipImpl : public plat::Window
{
public:
    LCocoaTooltipImpl(const std::string& text, bool bubble);
    ~LCocoaTooltipImpl() override;

    bool CanBecomeKey() const override { return false; }
    bool WorksWhenModal() const override { return true; }

    void setText(const std::string& text);
    const std::string& text() const { return nszText; }
    void moveToScreenPoint(plat::Point p);
    void moveToScreenPixel(int x, int y);
    void moveToControl(plat::View* control);
    void moveToPoint(plat::Point p, plat::View* control);
    void setTooltipPlace(int place) { tooltipPlace = place; }
    static int getArrowSideFor(int place);
    plat::Rect offsetTooltipRect(plat::Rect r) const;
    bool isTooltipFit() const;
    void updateTooltip();
    void show();
    void hide();
    bool isShown() const { return bIsShown; }
    void setMaxWidthPts(float v) { tooltipView->setMaxWidthPts(v); }
    void setFontSizePts(float v) { tooltipView->setFontSizePts(v); }
    void invalidateTimer();
    void setParentWindow(plat::Window* parent);

    std::string nszText;
    plat::Ref<LCocoaTooltipView> tooltipView;
    plat::View* hwndControl = nullptr;
    bool bIsShown = true;
    bool bBubbletip;
    plat::Point nsPoint;
    int tooltipPlace = 0;
    // How long a shown tip stays.
    static constexpr unsigned kAutoHideMs = 10000;

private:
    platform::RunLoop::Id timer_ = 0;
    uint64_t localMonitor_ = 0;
    uint64_t parentObserver_ = 0;
    plat::Window* observedParent_ = nullptr;
};

// The tip object a window's BubbleTip holds.
class LBubbleTipObject : public LTipObject
{
public:
    explicit LBubbleTipObject(bool bubble);
    ~LBubbleTipObject() override;
    void Hide() override { tip->hide(); }
    plat::Ref<LCocoaTooltipImpl> tip;
    uint64_t destroyToken = 0;
};

// The tip window of a bubble tip holder, null when none.
LCocoaTooltipImpl* GetTipWindow(const BubbleTip* holder);

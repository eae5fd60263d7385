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
class LTooltipTextView : public platform::View
{
public:
    using platform::View::View;
    bool DrawsItself() const override { return true; }
    void DrawRect(const platform::Rect& dirty, platform::Canvas* canvas) override;

    std::string text;
    double fontSize = 11;
    double wrapWidth = 290;
};

class LCocoaTooltipView : public platform::View
{
public:
    LCocoaTooltipView(platform::Rect frame, const std::string& text, bool bubble);

    void setText(const std::string& text);
    void setArrowSide(int side) { arrowSide = side; }
    void setMaxWidthPts(float v);
    void setFontSizePts(float v);
    platform::Size sizeText() const;
    platform::Size sizeTextContainer() const;
    platform::Size getSize() const { return getSizeWithArrow(arrowSide); }
    platform::Size getSizeWithArrow(int side) const;
    void relayout();

    platform::Ref<LTooltipTextView> textView;
    int arrowSide;
    std::string nszText;
    bool bBubbletip;
    float fArrowSize;
    float fTextMargin;
    float fCornerRadius;
    float fMaxTextWidthPts = 290;
    double fontSize;
};

class LCocoaTooltipImpl : public platform::Window
{
public:
    LCocoaTooltipImpl(const std::string& text, bool bubble);
    ~LCocoaTooltipImpl() override;

    bool CanBecomeKey() const override { return false; }
    bool WorksWhenModal() const override { return true; }

    void setText(const std::string& text);
    const std::string& text() const { return nszText; }
    void moveToScreenPoint(platform::Point p);
    void moveToScreenPixel(int x, int y);
    void moveToControl(platform::View* control);
    void moveToPoint(platform::Point p, platform::View* control);
    void setTooltipPlace(int place) { tooltipPlace = place; }
    static int getArrowSideFor(int place);
    platform::Rect offsetTooltipRect(platform::Rect r) const;
    bool isTooltipFit() const;
    void updateTooltip();
    void show();
    void hide();
    bool isShown() const { return bIsShown; }
    void setMaxWidthPts(float v) { tooltipView->setMaxWidthPts(v); }
    void setFontSizePts(float v) { tooltipView->setFontSizePts(v); }
    void invalidateTimer();
    void setParentWindow(platform::Window* parent);

    std::string nszText;
    platform::Ref<LCocoaTooltipView> tooltipView;
    platform::View* hwndControl = nullptr;
    bool bIsShown = true;
    bool bBubbletip;
    platform::Point nsPoint;
    int tooltipPlace = 0;
    // How long a shown tip stays.
    static constexpr unsigned kAutoHideMs = 10000;

private:
    platform::RunLoop::Id timer_ = 0;
    uint64_t localMonitor_ = 0;
    uint64_t parentObserver_ = 0;
    platform::Window* observedParent_ = nullptr;
};

// The tip object a window's BubbleTip holds.
class LBubbleTipObject : public LTipObject
{
public:
    explicit LBubbleTipObject(bool bubble);
    ~LBubbleTipObject() override;
    void Hide() override { tip->hide(); }
    platform::Ref<LCocoaTooltipImpl> tip;
    uint64_t destroyToken = 0;
};

// The tip window of a bubble tip holder, null when none.
LCocoaTooltipImpl* GetTipWindow(const BubbleTip* holder);

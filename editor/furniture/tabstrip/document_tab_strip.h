#pragma once

// The row of file tabs across the top of a document container: one tab per
// file window with a close cross, a new-tab button, and scroll arrows at both
// ends while the tabs do not fit. The strip only records which tab was
// involved and sends its owner a command; the owner opens, closes and
// activates documents.

#include "toolkit/paint/host/paint_control.h"
#include "toolkit/window/base/event_timer_owner.h"
#include "toolkit/window/base/keys.h"
#include "toolkit/window/paint/paint_types.h"

#include <cstdint>

class LVectorPath;
class LWindow;

// One tab; allocated by the owner, owned by the strip's list.
struct DocumentTab
{
    DocumentTab* next = nullptr;
    char title[260] = {};   // UTF-8
    char toolTip[260] = {}; // empty: none
    char badge[260] = {};   // a second, smaller label; empty: none
    uint64_t key = 0;       // the owner's identifier (its file window)
    bool hasCloseButton = false;
    LRectangle tabRect;
    LRectangle textRect;
    LRectangle badgeRect;
    LRectangle closeRect;
    int32_t width = 0;
};

// Copies a NUL-terminated text into a 260-byte field: at most 259 bytes, cut
// before a character that would not fit whole.
void CopyTabText(char (&field)[260], const char* text);

// RoundHalfAwayFromZero(max(x, 1)).
int AtLeastOne(double x);

// The right-pointing triangle of the given size centred on (cx, cy), mirrored
// for pointsLeft.
void BuildArrowGlyph(LVectorPath& path, bool pointsLeft, float size, float cx, float cy);

class DocumentTabStrip : public LPaintControl
{
public:
    DocumentTabStrip();
    ~DocumentTabStrip() override;

    // Binds to the owner's host view with the id and keeps both.
    void Attach(LWindow* owner, int32_t id) override;

    // Layout and scrolling (document_tab_strip.cpp).
    void Layout();
    int MeasureText(const char* text, int pixelSize) const;
    int MeasureTitle(const char* title) const;
    int GetTabAreaRight() const;
    bool IsTabPartlyHidden(const DocumentTab* tab) const;
    bool CanScrollLeft() const;
    bool CanScrollRight() const;
    int MinScroll() const;
    int TotalWidth() const;
    void ClampScroll();
    void MakeTabVisible(DocumentTab* tab);
    void SelectTab(DocumentTab* tab);
    void SelectTabById(uint64_t key);
    void SetTabTitle(uint64_t key, const char* text);
    void SetTabToolTip(uint64_t key, const char* text);
    void ScrollLeftStep();
    void ScrollRightStep();
    void RepeatScrollLeft();
    void RepeatScrollRight();
    void AnimateToTab(DocumentTab* tab);
    void OnTimer(int timerId);
    void OnSize() override;
    // The owner's two list steps: append a tab (then it lays out), and take
    // one out, dropping every state pointer to it first.
    void AppendTab(DocumentTab* tab);
    void RemoveTab(uint64_t key);
    DocumentTab* FindTab(uint64_t key) const;
    // The host window's character width to the nearest pixel and its
    // character height; 0 without a host.
    int UnitWidth() const;
    float UnitHeight() const;

    // Painting (document_tab_strip_paint.cpp).
    void Paint(LPaintContext& context) override { OnPaint(context); }
    void OnPaint(LPaintContext& context);
    void PaintTab(LPaintContext& context, const DocumentTab* tab);
    void BuildTabShape(LVectorPath& path, const DocumentTab* tab, bool inset) const;
    void DrawTabTitle(LPaintContext& context, const DocumentTab* tab);
    void DrawTabBadge(LPaintContext& context, const DocumentTab* tab);
    void DrawCloseButton(LPaintContext& context, const DocumentTab* tab);
    void BuildLeftArrowPanel(LVectorPath& path, bool filled) const;
    void BuildRightArrowPanel(LVectorPath& path, bool filled) const;
    LGuiColor GetArrowPanelColour() const;
    bool IsDark() const;
    bool IsEnabled() const;

    // Pointer input and tool tips (document_tab_strip_input.cpp).
    bool HitLeftArrow(int x, int y) const;
    bool HitRightArrow(int x, int y) const;
    bool HitScrollArrow(int x, int y) const;
    DocumentTab* HitTestTab(int x, int y) const;
    DocumentTab* HitTestCloseButton(int x, int y) const;
    bool InsideNewTab(int x, int y) const;
    void OnMouseLeave() override;
    void OnMouseMove(int x, int y) override;
    void OnLButtonDown(int x, int y) override;
    void OnLButtonUp(int x, int y) override;
    void OnRButtonUp(int x, int y) override;
    void OnRButtonDown(int x, int y) override;
    void OnAuxButtonUp(int x, int y) override;
    void OnAuxButtonDown(int x, int y) override;
    void OnLButtonDblClk(int x, int y) override;
    void OnKillFocus() override;
    void SetToolTip(const char* text);
    void ClearToolTip();
    void SendCommand(uint16_t command);
    void ReleaseMouseCapture();

    LWindow* owner = nullptr;
    uint32_t controlId = 0;
    DocumentTab* tabs = nullptr;
    DocumentTab* selected = nullptr;
    DocumentTab* hovered = nullptr;
    DocumentTab* pressed = nullptr;
    DocumentTab* closeClicked = nullptr;
    DocumentTab* contextTab = nullptr;
    bool selectedVisible = false;
    bool showCloseButtons = false;
    DocumentTab* closeHovered = nullptr;
    DocumentTab* closePressed = nullptr;
    char closeToolTip[260] = "Close this tab";
    bool closeOnAuxPress = false;
    bool leftArrowHovered = false, rightArrowHovered = false;
    bool leftArrowPressed = false, rightArrowPressed = false;
    bool leftRepeating = false, rightRepeating = false;
    int32_t scrollOffset = 0;
    float textScale = 0; // 0: 1.3
    int32_t animStart = 0, animTarget = 0;
    int64_t animSteps = 0, animStep = 0;
    // Timer 1: arrow auto-repeat; timer 2: the scroll animation.
    LTimerCallBack<DocumentTabStrip> repeatTimer{this, [](DocumentTabStrip* s) { s->OnTimer(1); }};
    LTimerCallBack<DocumentTabStrip> animTimer{this, [](DocumentTabStrip* s) { s->OnTimer(2); }};
    LRectangle newTabRect;
    char newTabToolTip[260] = "Open a new tab";
    bool showNewTab = false, newTabHovered = false, newTabPressed = false;
    bool tabPressPending = false, dragStarted = false;
    int32_t pressX = 0, pressY = 0, dropX = 0, dropY = 0;
    bool fixedWidth = false;
    int32_t fixedTabWidth = 0;
    uint16_t cmdBeforeSelect = 0, cmdAfterSelect = 0, cmdClose = 0, cmdContext = 0;
    uint16_t cmdNewTab = 0, cmdNewTabAlt = 0, cmdDragStart = 0, cmdDrop = 0;
    LKey closeShortcut;

    // Auto-repeat and animation steps are 10 ms apart; an animation takes 50.
    static constexpr double kStepSeconds = 0.01;
    static constexpr int kScrollStep = 10;
    static constexpr int64_t kAnimationSteps = 50;
};

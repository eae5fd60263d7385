#pragma once

// The editing state of the caption tool bar's search box over a styled-text
// layout: caret, selection, typing attributes, the caret blink and the
// owner's notifications; and the search box with its key map.

#include "toolkit/controls/caption/caption_search_box.h"
#include "toolkit/controls/styledtext/app_search_item.h"
#include "toolkit/controls/styledtext/styled_text_layout.h"
#include "toolkit/window/base/event_timer_owner.h"

#include <memory>
#include <mutex>
#include <string>

class LWindow;
class LGuiImageStates;
class LCocoaTooltipImpl;
template <class T> class LViewWindowTemplate;
class LPaintControlPrePaint;
using LViewWindow = LViewWindowTemplate<LPaintControlPrePaint>;
struct LKey;
namespace platform {
class View;
}

class LStyledTextEditor
{
public:
    explicit LStyledTextEditor(LStyledTextLayout* layout);
    ~LStyledTextEditor();
    LStyledTextEditor(const LStyledTextEditor&) = delete;
    LStyledTextEditor& operator=(const LStyledTextEditor&) = delete;

    void MoveLeft(bool extend);
    void MoveRight(bool extend);
    void MoveUp(bool extend);
    void MoveDown(bool extend);
    void MoveRowStart(bool extend);
    void MoveRowEnd(bool extend);
    void MoveTextStart(bool extend);
    void MoveTextEnd(bool extend);
    void MoveWordLeft(bool extend);
    void MoveWordRight(bool extend);
    void SelectAll();
    // The point in the owner's pixels.
    void ClickAt(float x, float y, bool extend);
    void Delete(bool backward);
    // Invalid UTF-8 is cut at its first bad byte.
    void InsertText(const char* text);
    void SetTypingColour(LRGBColor colour);
    void SetResetTypingOnMove(bool on);
    void CopyToClipboard();

    bool HasSelection() const { return anchor != kStyledTextNone && anchor != caret; }
    // [lo, hi) of the selection; lo == hi without one.
    void GetSelection(uint64_t* lo, uint64_t* hi) const;
    // Starts the caret blink (0.5 s, re-armed while the owner's view is shown).
    void StartBlinking();
    void StopBlinking() { blink.Stop(); }
    bool IsBlinking() const { return blink.IsInstalled(); }

    LStyledTextLayout* layout;
    float box[4] = {}; // left, top, right, bottom in the owner's pixels
    uint64_t caret = 0;
    uint64_t anchor = kStyledTextNone;
    bool resetTypingOnMove = false;
    float desiredX = 0;
    bool caretPhase = false;
    LStyledTextAttributes typing;
    bool typingColourSet = false;
    bool typingApplied = false;
    bool typingPending = false;
    LWindow* owner = nullptr;
    int redrawMessage = 0;
    int changeMessage = 0;

private:
    static void OnBlink(LStyledTextEditor* editor);
    void BeginMove(bool extend);
    void EndMove(bool updateX, bool clearPhase);
    void Notify(int message);
    void Relayout();
    float BoxWidth() const { return box[2] - box[0]; }
    float BoxHeight() const { return box[3] - box[1]; }

    LTimerCallBack<LStyledTextEditor> blink{this, &LStyledTextEditor::OnBlink};
    std::mutex blinkLock_;
};

// The search box of the caption tool bar. The search itself (run, repeat,
// end, refresh, feature search) belongs to the main window furniture, which
// overrides the operations; the key map and the editing live here.
class LAppSearchBar : public LCaptionSearchBox
{
public:
    LAppSearchBar();
    ~LAppSearchBar() override;
    LAppSearchBar(const LAppSearchBar&) = delete;
    LAppSearchBar& operator=(const LAppSearchBar&) = delete;

    // Keys while the box has the focus; Command+Shift+F otherwise.
    bool HandleKey(const LKey& key);
    // Binds the box and its editor to the main window (search_bar_attach.cpp).
    void Attach(LWindow* window, int boxId, int redrawMessage, int changeMessage);

    virtual void RefreshResults() {}
    virtual void RunSearch() {}
    virtual void RepeatLastSearch() {}
    void EndSearch() override {}
    void CloseResultList() override {}

    // The caption tool bar's side (search_box_caption.cpp).
    bool IsBusy() const override { return busy; }
    bool IsResultListShown() const override { return false; }
    bool IsEditing() const override { return editing; }
    LRectangle BoxRect() const override;
    // left <= x < right + (16 s - 3) / 2 and top <= y < bottom, s the scale
    // of the last drawing: about half an icon past the right edge.
    bool HitTest(int x, int y) const override;
    // 15 x 16 s wide, 2 x 16 s from the right, centred; white while edited,
    // else (77, 80, 90) at alpha 100 (50 hovered), outlined; the magnifier,
    // then the text from 1.2 icon widths right of it.
    bool PaintInCaption(LPaintContext& context, int width, int height, double s) override;
    void OnMouseDown(int x, int y, bool shift) override;
    void OnMouseMove(int x, int y) override;
    void OnMouseUp(int x, int y) override;
    // The hover text, "Just start typing here to search for <product> features.".
    std::string HoverToolTip() const;
    // The feature-search dialog, modal over the result list (search_bar_attach.cpp).
    virtual void RunFeatureSearch();

    LStyledTextLayout layout;
    LStyledTextEditor editor{&layout};
    bool busy = false;
    bool editing = false;
    bool hintShown = false;
    LWindow* resultList = nullptr;
    platform::View* toolbarView = nullptr; // the caption tool bar's view, when there is one
    float rect[4] = {};
    LViewWindow* featureSearch = nullptr;
    std::string searchString;
    int selectedResult = -1;
    LWindow* window = nullptr;
    int id = 0, controlId = 0;
    int length = 0;
    int attributes[6] = {};
    bool needsUpdate = false;
    int32_t iconId = 0; // the magnifier image resource beside the text
    bool hovered = false;
    bool disabled = false;
    bool selecting = false; // the mouse is held in the text
    bool captured = false;
    double scale = 1; // of the last drawing
    const char* productName = "Klangor";
    std::unique_ptr<LGuiImageStates> icon; // loaded on first drawing
    LCocoaTooltipImpl* toolTip = nullptr;  // retained, made on first hover
    // The feature index, in the order it was built; owned by the box.
    std::vector<AppSearchItem> items;
};

// The main window's font and colour of the box, and the placeholder text.
void SetUpSearchBarText(LAppSearchBar* bar);

class LPaintContext;
// Draws the box's text from its run and row records, the selection behind it
// and, in the visible phase of the blink, the caret; the box rectangle is the
// editor's. The caption tool bar's view calls it.
void PaintSearchBarText(LPaintContext& context, LAppSearchBar& bar, bool showCaret);

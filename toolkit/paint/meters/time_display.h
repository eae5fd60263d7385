#pragma once

// Playback positions and lengths as large grey text on a dark gradient panel:
// one value (the transport area and the preview player), the editable value of
// the main window (a click types a new cursor position), and four
// labelled values in two rows and two columns. The owners format the texts.

#include "toolkit/paint/host/paint_control.h"
#include "toolkit/window/paint/brush.h"

#include <functional>
#include <string>

// The grey of the values and labels.
inline constexpr uint8_t kTimeDisplayTextGrey = 205;

class KRSndTimeDisplayBase : public LPaintControlPrePaint
{
public:
    // Gradient from topColour to bottomColour and the frame.
    void PaintBackground(LPaintContext& context);

    LGuiColor topColour;
    LGuiColor bottomColour;
    LGuiSolidBrush frameBrush;
    bool cornered = false;
    int32_t cornerRadius = 0;
    std::string text;

protected:
    // The window's backing scale (of the native window's content view for a pane).
    double ViewScale() const;
};

// The single-value paint shared by the plain and the editable display.
class KRSndTimeDisplay : public KRSndTimeDisplayBase
{
public:
    void PaintContent(LPaintContext& context) override;

    // The text's left edge for a one-line width w in a control W wide: may be
    // negative, the view clips.
    static int32_t TextLeft(int32_t W, int32_t w) { return (W - w) >> 1; }
};

// The pop-up that takes a time between minimum and maximum from the user:
// false when it could not be shown, else the value and whether a field was
// changed. The owner installs it (the pop-up lives above the toolkit).
using LTimeEntryRun =
    std::function<bool(int64_t minimum, int64_t value, int64_t maximum, int64_t* entered, bool* changed)>;

class KREditableSndTime : public KRSndTimeDisplay
{
public:
    // The event posted to the owning window after an edit; p1 = changed.
    static constexpr int32_t kEditedEvent = 403;

    // Only while editable: the I-beam and the tip over the control.
    void OnMouseEnter() override;
    void OnMouseLeave() override;
    void OnLButtonDown(int, int) override { Edit(); }
    // Runs the pop-up from 0 to the largest position; true when it posted.
    bool Edit();

    std::string secondText;

    // What the display shows, in milliseconds, and the edit not applied yet.
    int64_t cursorMs = 0, startMs = 0, endMs = 0, fileLengthMs = 0;
    // What the last edit left, for the owner to apply.
    int64_t committedCursorMs = 0, committedStartMs = 0, committedEndMs = 0;
    int32_t sampleRate = 0;
    bool enabled = false;
    bool edited = false;
    LTimeEntryRun timeEntry;
};

// Where the four cells of the quad display go.
struct LTimeQuadLayout
{
    int32_t margin = 0, lineHeight = 0, rowGap = 0, valueWidth = 0;
    int32_t leftLabelWidth = 0, rightLabelWidth = 0;
    // Labels A (row 1 left), B (row 2 left), C (row 1 right), D (row 2 right)
    // and their values.
    LRectangle label[4];
    LRectangle value[4];

    // W, H the control; cw, ch the window's character size (0 without one);
    // vw the width of "000:00:00.000"; lw the four label widths.
    static LTimeQuadLayout Compute(int32_t W, int32_t H, double cw, double ch, int32_t vw,
                                   const int32_t lw[4]);
};

class KREditableSndTimeQuad : public KRSndTimeDisplayBase
{
public:
    void PaintContent(LPaintContext& context) override;

    // Value A is `text`.
    std::string valueB, valueC, valueD;
    std::string labelA, labelB, labelC, labelD;
    bool ownBackground = false;
    LGuiColor ownTop;
    LGuiColor ownBottom;
    LGuiSolidBrush ownFrameBrush;

    // Editing the start and end values --------------------------------------
    // The pop-up that takes a time between minimum and maximum from the user:
    // false when it could not be shown, else the value and whether a field
    // was changed. The owner installs it (the pop-up lives above the toolkit).
    using TimeEntry = LTimeEntryRun;
    // The event posted to the owning window after an edit; p1 = changed.
    static constexpr int32_t kEditedEvent = 403;

    void OnMouseMove(int x, int y) override { Hover(x, y); }
    // On the release, so the release never reaches the open pop-up's owner.
    void OnLButtonUp(int x, int y) override { Click(x, y); }
    // I-beam and tip over a value area, set once per entry; the arrow elsewhere.
    void Hover(int x, int y);
    // Runs the pop-up for the value under the point; true when it posted.
    bool Click(int x, int y);
    // The numbers follow the texts; the hot areas follow the size and font.
    void RebuildHotAreas(LPaintContext& context);
    // Sets the highlight flag; redraws when it changed.
    void SetHighlight(bool on);

    TimeEntry timeEntry;
    bool selectionNotEmpty = false;
    // Times in milliseconds.
    int64_t cursorMs = 0, startMs = 0, endMs = 0, fileLengthMs = 0;
    int64_t requestedCursorMs = 0, requestedStartMs = 0, requestedEndMs = 0;
    int32_t sampleRate = 0;
    bool enabled = false;
    bool changed = false;
    LRectangle startArea{0, 0, 0, 0};
    LRectangle endArea{0, 0, 0, 0};
    bool overStart = false, overEnd = false;
    int64_t selectionLengthMs = 0;
    bool highlighted = false;
};

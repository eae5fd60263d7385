#pragma once

// The multi-line text editor of the mail dialogs, drawn by the program. It
// keeps UTF-8 text (positions are byte offsets), cuts it into runs of words,
// blanks, tabs and line breaks, wraps the runs into lines at the text area's
// width and paints the lines, the selection, a blinking caret, a grey cue
// while empty and a one-pixel border. Every change goes through an undoable
// insert or remove action; changes less than 300 ms apart undo together.

#include "core/files/undo_history.h"
#include "toolkit/paint/views/scroll_container.h"
#include "toolkit/paint/widgets/control_views.h"
#include "toolkit/window/base/event_timer_owner.h"

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace viewmsg {
constexpr uint32_t kTextEditCut = 0x06000A41;
constexpr uint32_t kTextEditCopy = 0x06000A42;
constexpr uint32_t kTextEditPaste = 0x06000A43;
constexpr uint32_t kTextEditUndo = 0x06000A44;
constexpr uint32_t kTextEditRedo = 0x06000A45;
constexpr uint32_t kTextEditGetContentBounds = 0x10000A46;
constexpr uint32_t kTextEditSetPageStep = 0x0E000A47;
constexpr uint32_t kTextEditSetCue = 0x0A000404;
constexpr uint32_t kTextEditSetLongText = 0x26000401;
constexpr uint32_t kTextEditGetLongText = 0x24000401;
constexpr uint32_t kTextBoxGetInheritBackground = 0x18000403;
constexpr uint32_t kTextBoxSetInheritBackground = 0x1A000405;
} // namespace viewmsg

struct TextRun
{
    uint64_t offset = 0;
    uint64_t length = 0;
    uint8_t isBreak = 0;
    uint8_t isTab = 0;
    float width = 0;
    float height = 0;
};

struct LineSegment
{
    uint64_t offset = 0;
    uint64_t length = 0;
    LViewBox rect;
};

struct TextLine
{
    std::vector<LineSegment> segments;
    LViewBox rect;
    uint64_t offset = 0;
    uint64_t length = 0;
};

struct SelectionRect
{
    LViewBox rect;
    uint64_t line = 0;
    bool operator==(const SelectionRect& o) const { return rect == o.rect && line == o.line; }
};

// Width and height of a byte range of the text, one line, no wrapping.
using TextMeasureFn = std::function<void(const char* bytes, uint64_t n, float* width, float* height)>;

// The run and line model, apart from any view so it can be laid out for any
// measure.
namespace textlayout {

// Byte length of the character with this lead byte (1 to 6).
int CharLength(unsigned char lead);
// The start of the character before `pos`: continuation bytes are skipped.
uint64_t PreviousChar(const char* text, uint64_t pos);
uint64_t NextChar(const char* text, uint64_t length, uint64_t pos);

// Runs of blanks (lead byte below 33) and non-blanks; a tab, a line feed, a
// carriage return and a carriage return with its line feed each stand alone.
// Break runs are `breakWidth` wide.
std::vector<TextRun> CutRuns(const char* text, uint64_t length, const TextMeasureFn& measure, float breakWidth);

struct Margins
{
    float left = 0;  // L
    float top = 0;   // T
    float space = 0; // width of one space
};

// The runs wrapped into lines no wider than w; returns the union of the lines.
LViewBox Wrap(const char* text, const std::vector<TextRun>& runs, float w, const Margins& margins,
              const TextMeasureFn& measure, std::vector<TextLine>* lines);

// Widths that differ by no more than 1.1920929e-7.
bool SameWidth(float a, float b);

// The index of the line that holds p (or the last line when p is its end).
size_t LineOf(const std::vector<TextLine>& lines, uint64_t p);

} // namespace textlayout

// A text-bearing view with the control fields (label, format, the palette,
// font, focus) over a scrolling base.
class TextBoxView : public LViewContainerScrollable, public LControlFields
{
public:
    TextBoxView(LViewContainer* parent, int32_t id, const LViewBox& rect);

    uint32_t HandleEvent(LTypedValue& m) override;
    uint32_t OnInput(LTypedValue& m) override;
    void OnCreate() override;
    // The base swallows these for containers of children; this view paints itself.
    void Invalidate() override { LView::Invalidate(); }
    LViewBox GetScreenRect() override { return LView::GetScreenRect(); }
    void OnChildCommand(int32_t childId, uint64_t extra) override;

    bool inheritBackground = true;
};

class TextChangeListener
{
public:
    virtual ~TextChangeListener() = default;
    virtual void OnTextChanged(uint64_t position) = 0;
};

// The two undoable edits; performing one is its first Redo.
class InsertTextAction : public LUndoRecord
{
public:
    InsertTextAction(std::string* text, uint64_t position, std::string inserted, TextChangeListener* listener);
    void Undo() override;
    void Redo() override;
    void GetName(char out[260]) override;

    std::string* text;
    uint64_t position;
    std::string inserted;
    TextChangeListener* listener;
};

class RemoveTextAction : public LUndoRecord
{
public:
    RemoveTextAction(std::string* text, uint64_t position, uint64_t length, TextChangeListener* listener);
    void Undo() override;
    void Redo() override;
    void GetName(char out[260]) override;

    std::string* text;
    uint64_t position;
    uint64_t length;
    std::string removed; // filled when performed
    TextChangeListener* listener;
};

class TextEditControl : public TextBoxView, public TextChangeListener
{
public:
    static constexpr double kBlinkSeconds = 0.53;
    static constexpr uint32_t kJoinMs = 300;

    TextEditControl(LViewContainer* parent, int32_t id, const LViewBox& rect);
    ~TextEditControl() override;

    void Paint(LPaintContext& context) override;
    uint32_t HandleEvent(LTypedValue& m) override;
    uint32_t OnInput(LTypedValue& m) override;
    void OnCreate() override;
    void ComputeContentBounds() override;
    void NeedsScrollBars(bool* vertical, bool* horizontal) override;
    void OnTextChanged(uint64_t position) override;

    // The 32-bit millisecond clock edits are stamped with; null restores the system clock.
    static void SetClock(std::function<uint32_t()> clock);
    static uint32_t NowMs();

    // Editing (keys, mouse and messages all come here).
    void SetCaret(uint64_t position, bool extend);
    void InsertText(uint64_t position, const std::string& text);
    void RemoveText(uint64_t position, uint64_t length);
    void Cut();
    void Copy();
    void Paste();
    void Undo();
    void Redo();
    uint32_t OnKeyDown(uint32_t key);
    uint32_t OnCharacter(uint32_t key);

    // Geometry, in content coordinates (the view's top left, unscrolled).
    LViewBox CaretRectFor(uint64_t p);
    uint64_t PositionAt(float x, float y);
    // The text area in the parent's coordinates: inset by one, less the bar.
    LViewBox TextArea();
    float WrapWidth();
    // Runs again from the text; lines again for the width (forced after text changes).
    void RebuildRuns();
    bool WrapFor(float width, bool force);
    void UpdateScrollLayout(bool force);

    bool HasSelection() const { return anchor != end; }
    uint64_t SelectionStart() const { return std::min(anchor, end); }
    uint64_t SelectionEnd() const { return std::max(anchor, end); }
    const std::string& Text() const { return text; }

    bool overText = false;
    std::vector<TextRun> runs;
    std::vector<TextLine> lines;
    LViewBox textBounds; // union of the lines
    float pageStep = 0;
    std::vector<SelectionRect> selectionRects;
    LGuiColor highlightColour = viewcolours::Rgb(30, 144, 255);
    std::string text;
    std::unique_ptr<std::string> cueText;
    uint64_t caret = 0;
    float desiredX = 0;
    uint64_t anchor = 0, end = 0;
    LTimerCallBack<TextEditControl> blinkTimer;
    bool caretVisible = false;
    LViewBox caretRect;
    LUndoHistory undo;
    LUndoGroup* currentGroup = nullptr;
    uint32_t lastEditMs = 0;
    bool inUndo = false;
    uint64_t undoCaret = 0;

protected:
    void Measure(const char* bytes, uint64_t n, float* width, float* height);
    float MeasureWidth(uint64_t from, uint64_t to);
    float LineHeight();
    void AddToHistory(LUndoRecord* action);
    void StepHistory(bool redo);
    void UpdateSelectionRects();
    std::vector<SelectionRect> ComputeSelectionRects();
    // A box in content coordinates repainted where it shows.
    void InvalidateContent(const LViewBox& box);
    void ScrollCaretIntoView();
    void StartBlink();
    static void Blink(TextEditControl* control);
    void Notify();
    // Run boundaries around p.
    uint64_t RunStartBefore(uint64_t p) const;
    uint64_t RunEndAfter(uint64_t p) const;
    uint64_t LineEndForCaret(size_t line) const;
    void MoveVertically(int direction, bool extend);
    void SetFocused(bool on);

    std::unordered_map<std::string, std::pair<float, float>> measureCache;
    LFontSpec measuredFont;
    bool pressedHere = false;
};

// The editor at the rectangle (local coordinates of the container), appended,
// registered and created.
TextEditControl* AddMultiLineTextEdit(LViewContainer* container, int32_t id, const LViewBox& rect);

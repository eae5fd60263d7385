#pragma once

// The single-line text field of view dialogs, drawn by the program: a dark
// box with a one-pixel frame, white text, a blue selection band, a blinking
// caret and a grey placeholder while empty. It scrolls sideways to keep the
// caret visible, selects with the mouse, moves and deletes by words, copies
// and pastes through the system clipboard, and may be read-only or take
// digits only. Every change the user makes sends the field's command; text
// set by message sends none. Indexes count UTF-16 code units.

#include "core/text/string_long.h"
#include "core/text/utf_conversion.h"
#include "toolkit/paint/widgets/control_views.h"
#include "toolkit/window/base/event_timer_owner.h"

namespace viewmsg {
constexpr uint32_t kTextEditSelectAll = 0x06000BD2;
constexpr uint32_t kGetText = 0x08000402;
constexpr uint32_t kSetText = 0x0A000401;
constexpr uint32_t kSetPlaceholder = 0x0A000404;
constexpr uint32_t kGetTextLength = 0x0C000BD1;
constexpr uint32_t kGetCaretRect = 0x1000010B;
constexpr uint32_t kSetReadOnly = 0x1A000BD3;
constexpr uint32_t kSetDigitsOnly = 0x1A000BD4;
constexpr uint32_t kGetLongText = 0x24000401;
constexpr uint32_t kSetLongText = 0x26000401;
} // namespace viewmsg

class LViewTextEdit : public LViewTextControl
{
public:
    static constexpr double kBlinkSeconds = 0.53;

    LViewTextEdit(LViewContainer* parent, int32_t id, const LViewBox& rect);
    ~LViewTextEdit() override;

    void Paint(LPaintContext& context) override;
    uint32_t HandleEvent(LTypedValue& m) override;
    uint32_t OnInput(LTypedValue& m) override;
    void OnCreate() override;
    // The key in the message's value (an LKey code).
    virtual uint32_t OnKeyDown(LTypedValue& m);
    virtual uint32_t OnCharacter(LTypedValue& m);
    // Puts the selection on the clipboard; nothing selected leaves it as it was.
    virtual void Copy();
    virtual Utf16Buffer& GetTextBuffer() { return text; }

    // Geometry, in the parent's coordinates where an x is taken or given.
    float Origin();
    // Width of the text from the first visible unit to i, plus the origin.
    float OffsetOf(uint32_t i);
    uint32_t IndexAt(float x);
    uint32_t VisibleCount();
    uint32_t Length() const { return uint32_t(text.Count()); }
    bool HasSelection() const { return anchor != selectionEnd; }
    uint32_t SelectionStart() const { return std::min(anchor, selectionEnd); }
    uint32_t SelectionEnd() const { return std::max(anchor, selectionEnd); }
    // The core of all editing: caret, selection, scrolling and blink.
    void MoveCaret(uint32_t index, bool extend, bool show);
    void SelectAll();
    // The text as UTF-8.
    LStringLongTemplate<char> TextUtf8() const;

    Utf16Buffer text;
    float margin = 0;
    LStringLongTemplate<char> placeholder;
    uint32_t firstVisible = 0;
    uint32_t caret = 0;
    uint32_t anchor = 0;
    uint32_t selectionEnd = 0;
    bool caretShown = false;
    bool readOnly = false;
    bool digitsOnly = false;
    float caretX = 0;
    float lastReleaseX = 0;
    LViewBox band;
    LTimerCallBack<LViewTextEdit> blinkTimer;
    LGuiColor selectionColour = viewcolours::Rgb(0x1e, 0x90, 0xff);
    LGuiColor placeholderColour = viewcolours::Rgb(0xcd, 0xcd, 0xcd);
    bool measureAntialias = true;

protected:
    // Width of the units [from, to) (negative when to is before from).
    float Width(uint32_t from, uint32_t to);
    LViewBox TextArea() const;
    LViewBox CaretRect() const;
    void UpdateBand();
    void StartBlink();
    void StopBlink();
    static void Blink(LViewTextEdit* edit);
    // Replaces [at, at + removed) by the units; redraws what moved and sends no command.
    void Edit(uint32_t at, uint32_t removed, const uint16_t* units, uint32_t n);
    bool DeleteSelection();
    // The user's edits; each ends with the field's command.
    void TypeCharacter(uint16_t c);
    void DeleteBackward();
    void DeleteForward();
    void DeletePreviousWord();
    void DeleteNextWord();
    void Paste();
    uint32_t PreviousWord() const;
    uint32_t NextWord() const;
    void SelectWordAtCaret();
    // Replaces the whole text (by message).
    void SetTextUnits(const uint16_t* units, uint32_t n);
    void LoseFocus();
};

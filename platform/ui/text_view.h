#pragma once

// A multi-line, optionally styled text view of the model (the GTK backend
// mirrors it as a GtkTextView). The model holds the text in UTF-16 with a
// character style per unit and a paragraph style per unit (the style of a
// paragraph is the one at its first unit), the selection, the typing style
// and an undo history; the person's edits arrive as key events or through
// ReplaceFromUser and pass the ShouldChangeText hook of the owner first.

#include "platform/ui/undo_manager.h"
#include "platform/ui/view.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

struct TextRgb
{
    double r = 0, g = 0, b = 0;
    bool operator==(const TextRgb& o) const { return r == o.r && g == o.g && b == o.b; }
    bool operator!=(const TextRgb& o) const { return !(*this == o); }
};

struct CharStyle
{
    std::string family; // empty: the view's font
    double size = 0;    // points; 0: the view's font size
    bool bold = false, italic = false, underline = false, strike = false;
    std::optional<TextRgb> color, backColor;
    bool operator==(const CharStyle& o) const
    {
        return family == o.family && size == o.size && bold == o.bold && italic == o.italic &&
               underline == o.underline && strike == o.strike && color == o.color && backColor == o.backColor;
    }
    bool operator!=(const CharStyle& o) const { return !(*this == o); }
};

struct ParaStyle
{
    bool set = false; // false: the paragraph has no style of its own
    double firstLineHeadIndent = 0, spaceBefore = 0, spaceAfter = 0;
    int alignment = 0; // 0 left, 1 centre, 2 right
    bool operator==(const ParaStyle& o) const
    {
        return set == o.set && firstLineHeadIndent == o.firstLineHeadIndent && spaceBefore == o.spaceBefore &&
               spaceAfter == o.spaceAfter && alignment == o.alignment;
    }
    bool operator!=(const ParaStyle& o) const { return !(*this == o); }
};

// A piece of styled text (what is replaced and put back).
struct StyledText
{
    std::u16string text;
    std::vector<CharStyle> chars;
    std::vector<ParaStyle> paras;
};

class TextView : public View
{
public:
    using View::View;

    // The view's own font (styles without a family or size use it).
    std::string fontFamily = "Sans";
    double fontSize = 13;
    bool richText = false;
    bool editable = true;
    bool singleLine = false;
    bool horizontallyScrolls = false, verticallyScrolls = true;
    bool border = false; // a sunken frame around the view
    // Blank pixels between the frame and the text on either side.
    int leftMargin = 2, rightMargin = 2;
    int alignment = 0; // of paragraphs without a style
    std::string placeholder;

    // Text. Programmatic changes register no undo step.
    const std::u16string& Text16() const { return text_; }
    std::string StringValue() const;
    void SetStringValue(const std::string& utf8);
    void SetStyledText(const StyledText& styled);
    StyledText Styled(size_t start, size_t length) const;
    size_t Length() const { return text_.size(); }

    // Replaces a range with styled text, registering the inverse replace.
    void ReplaceStyled(size_t start, size_t length, const StyledText& with);
    // Replaces a range with text in the typing style (or the style at the
    // start of the range); `typing` joins a run of typing into one step.
    void ReplaceText(size_t start, size_t length, const std::u16string& with, bool typing = false);

    // Styles. Setters act without undo (the owner registers inverses).
    const std::vector<CharStyle>& CharStyles() const { return chars_; }
    const std::vector<ParaStyle>& ParaStyles() const { return paras_; }
    CharStyle CharStyleAt(size_t index) const;
    void SetCharStyles(size_t start, size_t length, const std::function<void(CharStyle&)>& change);
    // Widened to whole paragraphs by the caller (ParagraphRange).
    void SetParaStyles(size_t start, size_t length, const ParaStyle& style);
    CharStyle typingStyle;
    // The whole paragraphs the range touches.
    void ParagraphRange(size_t start, size_t length, size_t* outStart, size_t* outLength) const;

    // Selection (UTF-16 units). Programmatic: no hook.
    size_t SelectionStart() const { return selStart_; }
    size_t SelectionEnd() const { return selEnd_; }
    void SetSelection(size_t start, size_t end);
    // A selection the person made (a click, a drag, keys): passes
    // ProposeSelection first, then SelectionDidChange.
    void SetSelectionFromUser(size_t start, size_t end);
    bool HasFocus() const { return focused_; }

    // The view's undo history; an owner may install its own.
    virtual UndoManager* GetUndoManager() { return &undo_; }
    bool Undo();
    bool Redo();

    // The person's edits.
    bool InsertText(const std::u16string& s);
    bool DeleteBackward();
    bool DeleteForward();
    void InsertNewline();
    void InsertTabCharacter();
    bool Paste();
    void Copy();
    bool Cut();
    void SelectAll() { SetSelectionFromUser(0, text_.size()); }
    // What a backend's widget did to the text on its own (a drop, its
    // menu's Delete): goes through the hook like typing does.
    bool ReplaceFromUser(size_t start, size_t length, const std::u16string& with);

    void SetEnabled(bool enabled) override;
    bool AnswersEnabled() const override { return true; }
    bool IsEnabled() const override { return enabled_; }

    bool AcceptsFirstResponder() const override { return acceptsFocus; }
    bool CanBecomeKeyView() const override { return acceptsFocus && enabled_ && !IsHiddenOrHasHiddenAncestor(); }
    bool BecomeFirstResponder() override;
    bool ResignFirstResponder() override;
    void KeyDown(const Event& e) override;
    bool acceptsFocus = true;

    // Set by a right press the owner did not take: the backend shows its
    // own context menu for the view.
    bool wantsContextMenu = false;

protected:
    // The owner's say over an edit: false refuses it; `replacement` may be
    // changed (filters). Only the person's edits ask.
    virtual bool ShouldChangeText(size_t start, size_t length, std::u16string* replacement)
    {
        (void)start;
        (void)length;
        (void)replacement;
        return true;
    }
    // After every change of the text (also programmatic ones).
    virtual void TextDidChange() {}
    // The person's selection before it is taken; the result is taken.
    virtual void ProposeSelection(size_t oldStart, size_t oldEnd, size_t* start, size_t* end)
    {
        (void)oldStart;
        (void)oldEnd;
        (void)start;
        (void)end;
    }
    virtual void SelectionDidChange() {}
    virtual void DidBecomeFocus() {}
    virtual void DidResignFocus() {}

private:
    bool UserReplace(size_t start, size_t length, std::u16string with, bool typing);
    void Changed();

    std::u16string text_;
    std::vector<CharStyle> chars_;
    std::vector<ParaStyle> paras_;
    size_t selStart_ = 0, selEnd_ = 0;
    bool enabled_ = true;
    bool focused_ = false;
    UndoManager undo_;
    uint64_t typingToken_ = 0;
    size_t typingEnd_ = 0;
    std::shared_ptr<size_t> typingRunEnd_;
};

// The desktop's double-click interval in milliseconds (500 until a backend
// sets its own).
unsigned DoubleClickIntervalMs();
void SetDoubleClickIntervalMs(unsigned ms);

// The line breaks of a text: 10, 13 (13 10 counts once), 0x2028, 0x2029.
bool IsLineBreak(char16_t c);

} // namespace platform

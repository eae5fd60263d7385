#pragma once

// The multi-line (or single-line) text editor of the dialogs: a model text
// view inside a toolkit scroll view that carries the control id. It filters
// typing, enforces a length limit, keeps an undo history of its own (text
// edits and the inverse calls of attribute changes), reports focus, text,
// selection and clicks to its window as commands, keeps the selection while
// another control has the focus, and reads and writes its styles as RTF.

#include "platform/ui/text_view.h"

#include <cstdint>
#include <string>

class LWindow;
class LCustomCocoaScrollView;

struct LEditFlags
{
    uint8_t resizeWithParent = 0; // multi-line only
    uint8_t lowerCase = 0;
    uint8_t upperCase = 0;
    uint8_t digitsOnly = 0;
    uint8_t readOnly = 0;
    uint8_t border = 0;
    uint8_t horizontalScroller = 0;
    uint8_t verticalScroller = 0;
    uint8_t singleLine = 0;
    uint8_t richText = 0;
    uint8_t detectLinks = 0;
    uint8_t unused = 0;
    int32_t alignment = -1; // 0 left, 1 centre, 2 right; others: the default
};

struct LRange
{
    uint64_t location = 0;
    uint64_t length = 0;
    bool operator==(const LRange& o) const { return location == o.location && length == o.length; }
};

class LCocoaEditViewImpl : public platform::TextView
{
public:
    LCocoaEditViewImpl(platform::Rect frame, LWindow* window, LEditFlags flags);
    ~LCocoaEditViewImpl() override;

    void setID(int id) { SetTag(id); }
    // Text; every setter runs the change notice.
    void setText(const char* utf8);
    bool setRTFText(const char* bytes, size_t length);
    void setTextFromFile(const char* path);
    void setRTFTextFromFile(const char* path);
    // Up to size - 1 bytes (at most 259), never splitting a character.
    char* getText(char* buffer, size_t size = 260) const;
    void getTextLong(std::string* out) const;
    // Clears the string and appends the RTF of the whole text.
    void getRTFTextLong(std::string* out) const;
    void setInt(int value);
    int getInt() const;
    void setMaximumTextLength(uint32_t n) { uTextMaximumLength = n; }
    void setReadonly(bool readOnly);
    bool isTextChanged() const { return bIsTextChanged; }
    void setTextChanged(bool changed) { bIsTextChanged = changed; }
    platform::UndoManager* undoManager() { return &undoMgr; }
    platform::UndoManager* GetUndoManager() override { return &undoMgr; }
    const std::string& prompt() const { return placeholder; }
    void setPrompt(const char* text);
    bool isEnabled() const { return bEnabled; }
    void setEnabled(bool enabled);
    void setVerticalScroll(bool on);
    void setHorizontalScroll(bool on);

    // Lines (UTF-16 units, paragraphs ended by a line break).
    int getNumberOfLinesBasedOnLineBreaks() const;
    int getCharIndexOfLine(int line) const;
    int getLineLength(int index) const;
    int getLineFromCharIndex(int index) const;

    // The selection; an empty one in a non-empty text answers the character
    // before the caret (the first one at 0).
    LRange getSelectionRange() const;
    bool isSelectionSameCharProperties() const;

    // Character attributes (length 0: the typing style), each undoable.
    void setBold(bool on, LRange range);
    bool getBoldForRange(LRange range) const;
    void setItalic(bool on, LRange range);
    bool getItalicForRange(LRange range) const;
    void setUnderline(bool on, LRange range);
    bool getUnderlineForRange(LRange range) const;
    void setStrikeOut(bool on, LRange range);
    bool getStrikeOutForRange(LRange range) const;
    void setFontSize(double size, LRange range);
    double getFontSizeForRange(LRange range) const;
    void setFont(const char* family, LRange range);
    // The family when the whole range has one (260-byte buffer), else false.
    bool getFontForRange(LRange range, char* family) const;
    void setFontColor(const platform::TextRgb* color, LRange range);
    platform::TextRgb getFontColorForRange(LRange range) const;
    void setBackColor(const platform::TextRgb* color, LRange range);
    std::optional<platform::TextRgb> getBackColorForRange(LRange range) const;
    // Paragraph attributes (widened to whole paragraphs), each undoable.
    void setFirstLineHeadIndent(double value, LRange range);
    double getFirstLineHeadIndent(LRange range) const;
    void setParagraphSpaceBefore(double value, LRange range);
    double getParagraphSpaceBefore(LRange range) const;
    void setParagraphSpaceAfter(double value, LRange range);
    double getParagraphSpaceAfter(LRange range) const;
    void setAlignmentX(int code, LRange range);
    int getAlignmentX(LRange range) const;

    // Mouse: presses counted by the platform (clickCount).
    void MouseDown(const platform::Event& e) override;
    void RightMouseDown(const platform::Event& e) override;
    void KeyUp(const platform::Event& e) override;
    void KeyDown(const platform::Event& e) override;
    // The single-click check waits for the platform's double-click interval.
    static unsigned DoubleClickIntervalMs() { return platform::DoubleClickIntervalMs(); }

    LWindow* pWindow = nullptr;
    bool bIsUppercase = false, bIsLowercase = false, bIsNumber = false;
    bool bIsSingleline = false;
    bool bIsTextChanged = false;
    bool bIsDoubleClick = false;
    uint32_t uTextMaximumLength = 4294967295u;
    bool bEnabled = true;
    platform::UndoManager undoMgr;
    LRange savedSelectionRange;
    bool bValidSavedSelectionRange = false;
    bool bHandlingTextChange = false;

protected:
    bool ShouldChangeText(size_t start, size_t length, std::u16string* replacement) override;
    void TextDidChange() override;
    void ProposeSelection(size_t oldStart, size_t oldEnd, size_t* start, size_t* end) override;
    void SelectionDidChange() override;
    void DidBecomeFocus() override;
    void DidResignFocus() override;

private:
    // The view carrying the control id and the command table: the
    // enclosing scroll view, else the editor.
    platform::View* Carrier();
    bool SendKeyed(const void* key);
    bool RangeInside(LRange r) const { return r.length > 0 && r.location + r.length <= Length(); }
    template <class Get> bool AllRuns(LRange r, Get get) const;
    void SetParagraph(LRange range, const std::function<void(platform::ParaStyle&)>& change,
                      const std::function<void()>& registerInverse);
    platform::ParaStyle ParagraphStyleAt(LRange range, bool* found) const;

    uint32_t clickTimer_ = 0;
};

struct LEditView
{
    // A toolkit scroll view with the id holding an editor of the flags, at
    // (x, y, w, h) points of the window view.
    static LCocoaEditViewImpl* Create(LWindow* window, int32_t id, const LEditFlags& flags, int x, int y, int w,
                                      int h);
    // The editor of the control with the id, when it is one.
    static LCocoaEditViewImpl* Find(platform::View* view, int32_t id);
    // The transcript editor of the speech-to-text window, addressed by these
    // without an id. Positions are UTF-16 units (SetSelection) or UTF-8
    // bytes (GetSelection).
    static constexpr int32_t kTranscriptId = 1012;
    static void SetSelection(platform::View* view, int from, int to);
    static void GetSelection(platform::View* view, int* from, int* to);
    // In UTF-16 units: of the editor, else of a text input 1012, else 0.
    static int GetTextLength(LWindow* window);
};

// RTF of styled text: this editor's own attributes (fonts, sizes, bold,
// italic, underline, strike-out, colours, paragraph indent, spacing and
// alignment). Reading answers false for data that is not RTF.
std::string StyledTextToRtf(const platform::StyledText& text, const std::string& defaultFamily, double defaultSize);
bool RtfToStyledText(const std::string& rtf, platform::StyledText* out);

/*
 * Builds a text editor on the platform's text view and reports edits, clicks, focus and selection
 * changes to its window as commands. They are sent in the name of the enclosing scroll view, which
 * carries the control id. Proposed edits are limited and filtered in ShouldChangeText, and
 * TextDidChange reports the result. Attribute setters on a non-empty range register their inverse
 * before they change styles, and replacing the whole text empties that history. A selection saved
 * when the focus is lost is restored when it returns, and held until a key or click releases it.
 */
#include "toolkit/controls/edit_view.h"

#include "platform/runloop/run_loop.h"
#include "platform/ui/text_field.h"
#include "platform/ui/window.h"
#include "toolkit/controls/command_keys.h"
#include "toolkit/controls/control_support.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/window.h"
#include "toolkit/window/frames/scroll_view.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

using namespace controls_detail;

namespace {

// Starts of the paragraphs; a break is 10, 13, 13 10 (once), 0x2028, 0x2029.
std::vector<size_t> ParagraphStarts(const std::u16string& t)
{
    // A break at the very end opens no further paragraph: "a\n" gives {0}, while "a\r\nb" gives
    // {0, 3} because the pair is stepped over as one break. Empty text gives no starts at all, so
    // callers must not assume an entry 0.
    std::vector<size_t> starts;
    if (t.empty())
        return starts;
    starts.push_back(0);
    for (size_t i = 0; i < t.size(); ++i) {
        if (!platform::IsLineBreak(t[i]))
            continue;
        if (t[i] == 13 && i + 1 < t.size() && t[i + 1] == 10)
            ++i;
        if (i + 1 < t.size())
            starts.push_back(i + 1);
    }
    return starts;
}

bool EndsWithBreak(const std::u16string& t)
{
    return !t.empty() && platform::IsLineBreak(t.back());
}

// Only the ASCII digits survive, so a sign or decimal point is lost as well: "-1.5" becomes "15".
std::u16string FilterDigits(const std::u16string& s)
{
    std::u16string out;
    for (char16_t c : s)
        if (c >= u'0' && c <= u'9')
            out.push_back(c);
    return out;
}

// Maps unit by unit, so the length stays the same and the limit checked before the mapping still
// holds.
std::u16string MapCase(const std::u16string& s, bool upper)
{
    std::u16string out = s;
    for (char16_t& c : out)
        c = upper ? platform::UnicharToUpper(c) : platform::UnicharToLower(c);
    return out;
}

// Each break unit becomes one space, so 13 10 turns into two. The length does not change, which
// keeps per-character styles lined up with their text.
std::u16string SpacesForBreaks(std::u16string s)
{
    for (char16_t& c : s)
        if (platform::IsLineBreak(c))
            c = u' ';
    return s;
}

} // namespace


LCocoaEditViewImpl::LCocoaEditViewImpl(platform::Rect frame, LWindow* window, LEditFlags flags)
    : platform::TextView(frame), pWindow(window)
{
    bIsTextChanged = false;
    bIsDoubleClick = false;
    bIsSingleline = flags.singleLine != 0;
    // The limit for several lines is the largest 32-bit unsigned value. ShouldChangeText treats
    // the limit as exclusive.
    uTextMaximumLength = bIsSingleline ? 32767u : 4294967295u;
    singleLine = bIsSingleline;
    // A single line ignores the vertical flag and scrolls sideways whatever the horizontal flag
    // says, since it cannot wrap onto a second line.
    verticallyScrolls = flags.verticalScroller && !bIsSingleline;
    horizontallyScrolls = flags.horizontalScroller || bIsSingleline;
    richText = flags.richText != 0;
    // Any other alignment value leaves the one the platform view started with.
    if (flags.alignment >= 0 && flags.alignment <= 2)
        alignment = flags.alignment;
    bIsUppercase = flags.upperCase != 0;
    bIsLowercase = flags.lowerCase != 0;
    bIsNumber = flags.digitsOnly != 0;
    editable = flags.readOnly == 0;
    border = flags.border != 0;
    bEnabled = true;
    acceptsFocus = true;
}

LCocoaEditViewImpl::~LCocoaEditViewImpl()
{
    if (clickTimer_)
        platform::RunLoop::Cancel(clickTimer_);
}



// LEditView::Create gives the id to the scroll view and not to the editor, so commands and their
// bindings are looked up there. An editor outside such a scroll view stands for itself.
platform::View* LCocoaEditViewImpl::Carrier()
{
    for (platform::View* v = Superview(); v; v = v->Superview())
        if (dynamic_cast<LCustomCocoaScrollView*>(v))
            return v;
    return this;
}

bool LCocoaEditViewImpl::SendKeyed(const void* key)
{
    if (!pWindow)
        return false;
    // A command handler may remove the control from its window; the reference keeps the editor
    // valid until the call returns.
    platform::Ref<platform::View> keep(this);
    return SendCommandWithKey(Carrier(), key, pWindow);
}

// Text.

void LCocoaEditViewImpl::setText(const char* utf8)
{
    // Null counts as empty text, so it clears the editor.
    std::string text = utf8 ? utf8 : "";
    if (bIsSingleline)
        std::replace(text.begin(), text.end(), '\n', ' ');
    // Offsets of earlier steps mean nothing in a new text.
    undoMgr.RemoveAll();
    SetStringValue(text);
}

bool LCocoaEditViewImpl::setRTFText(const char* bytes, size_t length)
{
    if (!bytes || length == 0)
        return false;
    platform::StyledText styled;
    if (!RtfToStyledText(std::string(bytes, length), &styled))
        return false;
    // Done on the parsed text, before it is shown; the one-for-one replacement leaves the styles
    // at their offsets.
    if (bIsSingleline)
        styled.text = SpacesForBreaks(styled.text);
    // Reached only after a successful parse, so bytes that cannot be read leave both the text and
    // its undo history as they were.
    undoMgr.RemoveAll();
    SetStyledText(styled);
    return true;
}

void LCocoaEditViewImpl::setTextFromFile(const char* path)
{
    std::string data;
    if (path) {
        std::ifstream in(path, std::ios::binary);
        if (in) {
            std::ostringstream s;
            s << in.rdbuf();
            data = s.str();
        }
    }
    // A null path or a file that cannot be opened clears the editor, as data is still empty. The
    // text passes as a C string, so it ends at the first zero byte of the file.
    setText(data.c_str());
}

void LCocoaEditViewImpl::setRTFTextFromFile(const char* path)
{
    // Unlike the plain text reader, a missing, unreadable or empty file leaves the present text in
    // place.
    if (!path)
        return;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return;
    std::ostringstream s;
    s << in.rdbuf();
    std::string data = s.str();
    setRTFText(data.data(), data.size());
}

char* LCocoaEditViewImpl::getText(char* buffer, size_t size) const
{
    if (!buffer || size == 0)
        return buffer;
    std::string text = StringValue();
    // At most 259 bytes and the closing zero are written, even into a larger buffer; getTextLong
    // has no such limit.
    size_t n = std::min(text.size(), std::min<size_t>(size - 1, 259));
    // Steps back while the first byte left out is a UTF-8 continuation byte, so that no character
    // is cut in half. With size 4 and the bytes 61 62 C3 A9, n starts at 3, finds A9 there, drops
    // to 2 and copies "ab".
    while (n > 0 && n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
        --n;
    memcpy(buffer, text.data(), n);
    buffer[n] = 0;
    return buffer;
}

void LCocoaEditViewImpl::getTextLong(std::string* out) const
{
    if (out)
        *out = StringValue();
}

void LCocoaEditViewImpl::getRTFTextLong(std::string* out) const
{
    if (!out)
        return;
    out->clear();
    out->append(StyledTextToRtf(Styled(0, Length()), fontFamily, fontSize));
}

void LCocoaEditViewImpl::setInt(int value)
{
    char text[32];
    snprintf(text, sizeof text, "%d", value);
    // Goes through setText, so setting a number also empties the undo history.
    setText(text);
}

int LCocoaEditViewImpl::getInt() const
{
    // Reads leading digits and stops at the first character that does not fit: "12abc" gives 12,
    // and text without a leading number gives 0.
    return int(strtol(StringValue().c_str(), nullptr, 10));
}

void LCocoaEditViewImpl::setReadonly(bool readOnly)
{
    editable = !readOnly;
    platform::ControlChanged(this);
}

void LCocoaEditViewImpl::setPrompt(const char* text)
{
    placeholder = text ? text : "";
    platform::ControlChanged(this);
}

void LCocoaEditViewImpl::setEnabled(bool enabled)
{
    if (bEnabled == enabled)
        return;
    bEnabled = enabled;
    SetEnabled(enabled);
}

void LCocoaEditViewImpl::setVerticalScroll(bool on)
{
    verticallyScrolls = on;
    platform::ControlChanged(this);
}

void LCocoaEditViewImpl::setHorizontalScroll(bool on)
{
    horizontallyScrolls = on;
    platform::ControlChanged(this);
}

// Edits and the change notice.

bool LCocoaEditViewImpl::ShouldChangeText(size_t, size_t length, std::u16string* replacement)
{
    if (!bEnabled)
        return false;
    // The length the text would have after the edit, in 64 bits so that the sum cannot wrap. In a
    // full single line of 32766 units, replacing 1 unit by 1 gives 32766 and passes, while
    // inserting 1 gives 32767 and is refused with the max-text command.
    uint64_t newLength = uint64_t(Length()) - length + replacement->size();
    if (newLength >= uTextMaximumLength) {
        SendKeyed(&kCommandKeyMaxText);
        return false;
    }
    // The first flag that is set wins: upper case over lower case, and either over digits only.
    // With upper case on, the digits flag has no effect.
    if (bIsUppercase)
        *replacement = MapCase(*replacement, true);
    else if (bIsLowercase)
        *replacement = MapCase(*replacement, false);
    else if (bIsNumber)
        *replacement = FilterDigits(*replacement);
    // A single-line editor holds one line, also when text is pasted.
    if (bIsSingleline)
        *replacement = SpacesForBreaks(*replacement);
    return true;
}

void LCocoaEditViewImpl::TextDidChange()
{
    // A handler of the command below may change the text again; the flag stops that change from
    // sending a second command from inside the first.
    if (bHandlingTextChange)
        return;
    // Plain text counts only what happens while the editor has the focus.
    if (!richText && !HasFocus())
        return;
    bHandlingTextChange = true;
    bIsTextChanged = true;
    if (pWindow) {
        platform::Ref<platform::View> keep(this);
        platform::View* carrier = Carrier();
        // With no text-change command bound (-1), the control's own id is sent as the command, so
        // the window still hears of the edit.
        int32_t command = GetCommandId(carrier, &kCommandKeyTextChange);
        SendCommand(carrier, command != -1 ? command : carrier->Tag(), pWindow);
    }
    bHandlingTextChange = false;
}

void LCocoaEditViewImpl::KeyDown(const platform::Event& e)
{
    // A single-line editor swallows line breaks and tabs: nothing is
    // inserted and the focus stays.
    if (bIsSingleline && (e.keyCode == platform::kKeyReturn || e.keyCode == platform::kKeyTab) &&
        !(e.modifierFlags & (platform::kFlagCommand | platform::kFlagControl)))
        return;
    platform::TextView::KeyDown(e);
}

void LCocoaEditViewImpl::KeyUp(const platform::Event& e)
{
    // A key may have moved the caret or changed the text, so the selection saved at the last loss
    // of focus is out of date. While it counted as valid, ProposeSelection could hold the caret
    // back.
    bValidSavedSelectionRange = false;
    platform::TextView::KeyUp(e);
}

// Focus and selection.

void LCocoaEditViewImpl::DidBecomeFocus()
{
    if (bValidSavedSelectionRange) {
        LRange r = savedSelectionRange;
        // The text may have been replaced while the focus was elsewhere. A saved range {5, 3}
        // needs 8 units; if only 6 are left it is dropped and the present selection stays.
        if (r.location + r.length <= Length())
            SetSelection(size_t(r.location), size_t(r.location + r.length));
        else
            bValidSavedSelectionRange = false;
    }
    SendKeyed(&kCommandKeySetFocus);
}

void LCocoaEditViewImpl::DidResignFocus()
{
    // Saved before the command goes out, so that whatever its handler does to the selection does
    // not alter what is restored.
    savedSelectionRange = {SelectionStart(), SelectionEnd() - SelectionStart()};
    bValidSavedSelectionRange = true;
    SendKeyed(&kCommandKeyKillFocus);
}

void LCocoaEditViewImpl::ProposeSelection(size_t oldStart, size_t oldEnd, size_t* start, size_t* end)
{
    if (!bValidSavedSelectionRange)
        return;
    LRange saved = savedSelectionRange;
    LRange previous{oldStart, oldEnd - oldStart};
    LRange proposed{*start, *end - *start};
    bool keep = false;
    // A saved stretch is kept if it is still the current selection and the new one starts inside
    // it, both ends included. For saved {4, 3}, starts 4 to 7 keep it and 8 lets the new selection
    // through. A saved caret is matched only by a proposed caret at the same place.
    if (saved.length > 0)
        keep = saved == previous && proposed.location >= saved.location &&
               proposed.location <= saved.location + saved.length;
    else
        keep = saved.location == proposed.location && proposed.length == 0;
    if (keep) {
        *start = oldStart;
        *end = oldEnd;
    }
}

void LCocoaEditViewImpl::SelectionDidChange()
{
    SendKeyed(&kCommandKeySelChange);
}

LRange LCocoaEditViewImpl::getSelectionRange() const
{
    size_t s = SelectionStart(), e = SelectionEnd();
    // A bare caret stands for the character before it, so that attribute queries have something to
    // look at: caret 5 gives {4, 1}. At the start of a text it takes the first character, {0, 1}.
    // Only an empty text gives an empty range.
    if (s == e && Length() > 0)
        return {s > 0 ? s - 1 : 0, 1};
    return {s, e - s};
}

bool LCocoaEditViewImpl::isSelectionSameCharProperties() const
{
    LRange r = getSelectionRange();
    if (r.length == 0)
        return true;
    const auto& styles = CharStyles();
    // Comparing each character with the first is enough to prove them all equal. A caret yields
    // one character at most and so is always uniform.
    for (uint64_t i = r.location + 1; i < r.location + r.length && i < styles.size(); ++i)
        if (styles[i] != styles[r.location])
            return false;
    return true;
}

// Clicks.

void LCocoaEditViewImpl::MouseDown(const platform::Event& e)
{
    if (!bEnabled)
        return;
    // The press is placed by the platform first: a click back inside the
    // kept selection keeps it; the kept selection is forgotten after.
    platform::Ref<platform::View> keep(this);
    // The posted call holds its own reference, so the editor still exists when the run loop gets
    // to it.
    platform::RunLoop::Post([keep] { static_cast<LCocoaEditViewImpl*>(keep.get())->bValidSavedSelectionRange = false; });
    if (e.clickCount >= 2) {
        bIsDoubleClick = true;
        // The first press of the pair left a timer that would report a single click. Cancelling it
        // leaves only the double-click command to be sent.
        if (clickTimer_) {
            platform::RunLoop::Cancel(clickTimer_);
            clickTimer_ = 0;
        }
        SendKeyed(&kCommandKeyDoubleClick);
        return;
    }
    bIsDoubleClick = false;
    if (clickTimer_)
        platform::RunLoop::Cancel(clickTimer_);
    // A single click is reported only once the double-click interval has passed, as a second press
    // may still follow. The captured reference keeps the editor alive until then.
    clickTimer_ = platform::RunLoop::AddTimer(DoubleClickIntervalMs(), [keep] {
        auto* self = static_cast<LCocoaEditViewImpl*>(keep.get());
        // Cleared first, so that a later press or the destructor does not cancel a timer that has
        // already fired.
        self->clickTimer_ = 0;
        // The editor may have been taken out of its window during the wait; then there is no first
        // responder to set and nothing to report.
        if (!self->GetWindow() || self->bIsDoubleClick)
            return;
        if (!self->HasFocus())
            self->GetWindow()->MakeFirstResponder(self);
        self->SendKeyed(&kCommandKeyClick);
    });
}

void LCocoaEditViewImpl::RightMouseDown(const platform::Event&)
{
    if (!bEnabled)
        return;
    // Released before the command is sent, so that a selection made by its handler is not turned
    // back by ProposeSelection.
    bValidSavedSelectionRange = false;
    // The platform's context menu only when no command is bound.
    wantsContextMenu = !SendKeyed(&kCommandKeyRightClick);
}

// Character attributes.

template <class Get> bool LCocoaEditViewImpl::AllRuns(LRange r, Get get) const
{
    // A range that does not fit the text answers false, which also keeps the loop within the style
    // array. Callers deal with an empty range themselves, from the typing style.
    if (!RangeInside(r))
        return false;
    const auto& styles = CharStyles();
    for (uint64_t i = r.location; i < r.location + r.length; ++i)
        if (!get(styles[i]))
            return false;
    return true;
}

void LCocoaEditViewImpl::setBold(bool on, LRange r)
{
    // An empty range has no characters to restyle, so the typing style takes the value and no undo
    // step is made. The other character setters treat an empty range the same way.
    if (r.length == 0) {
        typingStyle.bold = on;
        return;
    }
    if (!RangeInside(r))
        return;
    LCocoaEditViewImpl* self = this; // the history is the editor's own
    // The step calls the setter again, which in turn registers the opposite step. Registering
    // comes after the range check, so a refused call leaves no step behind.
    undoMgr.RegisterUndo([self, on, r] { self->setBold(!on, r); });
    SetCharStyles(r.location, r.length, [on](platform::CharStyle& s) { s.bold = on; });
}

bool LCocoaEditViewImpl::getBoldForRange(LRange r) const
{
    if (r.length == 0)
        return typingStyle.bold;
    // True only if every character is bold: a half-bold range reads as not bold, and so does a
    // range outside the text. Italic, underline and strike-out are read in the same way.
    return AllRuns(r, [](const platform::CharStyle& s) { return s.bold; });
}

void LCocoaEditViewImpl::setItalic(bool on, LRange r)
{
    if (r.length == 0) {
        typingStyle.italic = on;
        return;
    }
    if (!RangeInside(r))
        return;
    LCocoaEditViewImpl* self = this; // the history is the editor's own
    undoMgr.RegisterUndo([self, on, r] { self->setItalic(!on, r); });
    SetCharStyles(r.location, r.length, [on](platform::CharStyle& s) { s.italic = on; });
}

bool LCocoaEditViewImpl::getItalicForRange(LRange r) const
{
    if (r.length == 0)
        return typingStyle.italic;
    return AllRuns(r, [](const platform::CharStyle& s) { return s.italic; });
}

void LCocoaEditViewImpl::setUnderline(bool on, LRange r)
{
    if (r.length == 0) {
        typingStyle.underline = on;
        return;
    }
    if (!RangeInside(r))
        return;
    LCocoaEditViewImpl* self = this; // the history is the editor's own
    undoMgr.RegisterUndo([self, on, r] { self->setUnderline(!on, r); });
    SetCharStyles(r.location, r.length, [on](platform::CharStyle& s) { s.underline = on; });
}

bool LCocoaEditViewImpl::getUnderlineForRange(LRange r) const
{
    if (r.length == 0)
        return typingStyle.underline;
    return AllRuns(r, [](const platform::CharStyle& s) { return s.underline; });
}

void LCocoaEditViewImpl::setStrikeOut(bool on, LRange r)
{
    if (r.length == 0) {
        typingStyle.strike = on;
        return;
    }
    if (!RangeInside(r))
        return;
    LCocoaEditViewImpl* self = this; // the history is the editor's own
    undoMgr.RegisterUndo([self, on, r] { self->setStrikeOut(!on, r); });
    SetCharStyles(r.location, r.length, [on](platform::CharStyle& s) { s.strike = on; });
}

bool LCocoaEditViewImpl::getStrikeOutForRange(LRange r) const
{
    if (r.length == 0)
        return typingStyle.strike;
    return AllRuns(r, [](const platform::CharStyle& s) { return s.strike; });
}

void LCocoaEditViewImpl::setFontSize(double size, LRange r)
{
    if (r.length == 0) {
        typingStyle.size = size;
        return;
    }
    if (!RangeInside(r))
        return;
    // Must be read before SetCharStyles; afterwards the lookup would return the new size and undo
    // would change nothing.
    double before = getFontSizeForRange(r);
    LCocoaEditViewImpl* self = this; // the history is the editor's own
    undoMgr.RegisterUndo(
        [self, before, r] { self->setFontSize(before, r); });
    SetCharStyles(r.location, r.length, [size](platform::CharStyle& s) { s.size = size; });
}

double LCocoaEditViewImpl::getFontSizeForRange(LRange r) const
{
    const platform::CharStyle s = r.length == 0 ? typingStyle : CharStyleAt(size_t(r.location));
    // A stored size of 0 or less means the character has none of its own and follows the editor:
    // with fontSize 13, a style of size 0 reads as 13.
    return s.size > 0 ? s.size : fontSize;
}

void LCocoaEditViewImpl::setFont(const char* family, LRange r)
{
    // A null family is stored as an empty name, which getFontForRange reads as the editor's own
    // font.
    std::string name = family ? family : "";
    if (r.length == 0) {
        typingStyle.family = name;
        return;
    }
    if (!RangeInside(r))
        return;
    char before[260];
    // This succeeds only when the whole range has one family; over mixed families the change is
    // made without an undo step.
    if (getFontForRange(r, before)) {
        std::string previous = before;
        LCocoaEditViewImpl* self = this; // the history is the editor's own
        undoMgr.RegisterUndo([self, previous, r] {
            self->setFont(previous.c_str(), r);
        });
    }
    SetCharStyles(r.location, r.length, [name](platform::CharStyle& s) { s.family = name; });
}

bool LCocoaEditViewImpl::getFontForRange(LRange r, char* family) const
{
    // Families are compared as they take effect. If fontFamily is "Sans", a character that stores
    // "Sans" and one that stores nothing count as the same font.
    auto effective = [this](const platform::CharStyle& s) { return s.family.empty() ? fontFamily : s.family; };
    std::string name;
    if (r.length == 0) {
        name = effective(typingStyle);
    } else {
        if (!RangeInside(r))
            return false;
        name = effective(CharStyles()[r.location]);
        if (!AllRuns(r, [&](const platform::CharStyle& s) { return effective(s) == name; }))
            return false;
    }
    // Written only on success, so on false the caller's buffer is unchanged. It must hold 260
    // bytes; null just asks whether the font is uniform.
    if (family)
        CopyToBuffer260(family, name);
    return true;
}

void LCocoaEditViewImpl::setFontColor(const platform::TextRgb* color, LRange r)
{
    // The colour is copied at once, so the caller's pointer need not outlive the call. Null takes
    // the colour away, and the undo step relies on that to restore text that had none.
    std::optional<platform::TextRgb> value;
    if (color)
        value = *color;
    if (r.length == 0) {
        typingStyle.color = value;
        return;
    }
    if (!RangeInside(r))
        return;
    std::optional<platform::TextRgb> before = CharStyleAt(size_t(r.location)).color;
    LCocoaEditViewImpl* self = this; // the history is the editor's own
    undoMgr.RegisterUndo([self, before, r] {
        self->setFontColor(before ? &*before : nullptr, r);
    });
    SetCharStyles(r.location, r.length, [value](platform::CharStyle& s) { s.color = value; });
    // No colour counts as the default TextRgb here, so going from none to that same value is not
    // reported as a change. TextDidChange still applies its own test: in a plain text editor
    // without the focus nothing is sent.
    if (before.value_or(platform::TextRgb{}) != value.value_or(platform::TextRgb{}))
        TextDidChange();
}

platform::TextRgb LCocoaEditViewImpl::getFontColorForRange(LRange r) const
{
    const platform::CharStyle s = r.length == 0 ? typingStyle : CharStyleAt(size_t(r.location));
    return s.color.value_or(platform::TextRgb{});
}

void LCocoaEditViewImpl::setBackColor(const platform::TextRgb* color, LRange r)
{
    std::optional<platform::TextRgb> value;
    if (color)
        value = *color;
    if (r.length == 0) {
        typingStyle.backColor = value;
        return;
    }
    if (!RangeInside(r))
        return;
    std::optional<platform::TextRgb> before = CharStyleAt(size_t(r.location)).backColor;
    LCocoaEditViewImpl* self = this; // the history is the editor's own
    undoMgr.RegisterUndo([self, before, r] {
        self->setBackColor(before ? &*before : nullptr, r);
    });
    // This setter makes no TextDidChange call of its own, unlike the one for the font colour.
    SetCharStyles(r.location, r.length, [value](platform::CharStyle& s) { s.backColor = value; });
}

std::optional<platform::TextRgb> LCocoaEditViewImpl::getBackColorForRange(LRange r) const
{
    const platform::CharStyle s = r.length == 0 ? typingStyle : CharStyleAt(size_t(r.location));
    // Stays optional, so that a caller can tell text without a background from text with a
    // default-coloured one; the font colour getter merges the two.
    return s.backColor;
}

// Paragraph attributes.

platform::ParaStyle LCocoaEditViewImpl::ParagraphStyleAt(LRange range, bool* found) const
{
    size_t start = 0, length = 0;
    // Widens the range to whole paragraphs and answers for the first of them. A length of 0 means
    // there is no paragraph, and the caller then gets a default style with found false.
    ParagraphRange(size_t(range.location), size_t(range.length), &start, &length);
    *found = length > 0;
    return length > 0 ? ParaStyles()[start] : platform::ParaStyle{};
}

void LCocoaEditViewImpl::SetParagraph(LRange range, const std::function<void(platform::ParaStyle&)>& change,
                                      const std::function<void()>& registerInverse)
{
    size_t start = 0, length = 0;
    ParagraphRange(size_t(range.location), size_t(range.length), &start, &length);
    if (length == 0)
        return;
    platform::ParaStyle style = ParaStyles()[start];
    // A paragraph without a style of its own follows the editor's alignment. That is copied in
    // before the style counts as set; otherwise giving such a paragraph an indent could also move
    // its text to another side.
    if (!style.set) {
        style = platform::ParaStyle{};
        style.set = true;
        style.alignment = alignment;
    }
    // Called only when there is a paragraph to change, so a call without effect adds no undo step,
    // and before the change is written.
    registerInverse();
    change(style);
    SetParaStyles(start, length, style);
}

void LCocoaEditViewImpl::setFirstLineHeadIndent(double value, LRange r)
{
    // Read before SetParagraph changes it and captured by value for the undo step. The two spacing
    // setters below work in the same way.
    double before = getFirstLineHeadIndent(r);
    LCocoaEditViewImpl* self = this; // the history is the editor's own
    SetParagraph(r, [value](platform::ParaStyle& p) { p.firstLineHeadIndent = value; },
                 [&] {
                     undoMgr.RegisterUndo([self, before, r] {
                         self->setFirstLineHeadIndent(before, r);
                     });
                 });
}

double LCocoaEditViewImpl::getFirstLineHeadIndent(LRange r) const
{
    bool found = false;
    return ParagraphStyleAt(r, &found).firstLineHeadIndent;
}

void LCocoaEditViewImpl::setParagraphSpaceBefore(double value, LRange r)
{
    double before = getParagraphSpaceBefore(r);
    LCocoaEditViewImpl* self = this; // the history is the editor's own
    SetParagraph(r, [value](platform::ParaStyle& p) { p.spaceBefore = value; },
                 [&] {
                     undoMgr.RegisterUndo([self, before, r] {
                         self->setParagraphSpaceBefore(before, r);
                     });
                 });
}

double LCocoaEditViewImpl::getParagraphSpaceBefore(LRange r) const
{
    bool found = false;
    return ParagraphStyleAt(r, &found).spaceBefore;
}

void LCocoaEditViewImpl::setParagraphSpaceAfter(double value, LRange r)
{
    double before = getParagraphSpaceAfter(r);
    LCocoaEditViewImpl* self = this; // the history is the editor's own
    SetParagraph(r, [value](platform::ParaStyle& p) { p.spaceAfter = value; },
                 [&] {
                     undoMgr.RegisterUndo([self, before, r] {
                         self->setParagraphSpaceAfter(before, r);
                     });
                 });
}

double LCocoaEditViewImpl::getParagraphSpaceAfter(LRange r) const
{
    bool found = false;
    return ParagraphStyleAt(r, &found).spaceAfter;
}

void LCocoaEditViewImpl::setAlignmentX(int code, LRange r)
{
    int before = getAlignmentX(r);
    // Codes other than 1 and 2 are stored as 0, so code 7 has the same effect as 0.
    int value = code == 1 ? 1 : code == 2 ? 2 : 0;
    LCocoaEditViewImpl* self = this; // the history is the editor's own
    SetParagraph(r, [value](platform::ParaStyle& p) { p.alignment = value; },
                 [&] {
                     undoMgr.RegisterUndo([self, before, r] {
                         self->setAlignmentX(before < 0 ? 0 : before, r);
                     });
                 });
}

int LCocoaEditViewImpl::getAlignmentX(LRange r) const
{
    bool found = false;
    platform::ParaStyle p = ParagraphStyleAt(r, &found);
    if (!found)
        return 0;
    // -1 tells the caller that the paragraph follows the editor's alignment; 0 can mean a stored 0
    // or that there is no paragraph.
    if (!p.set)
        return -1;
    return p.alignment == 2 ? 2 : p.alignment == 1 ? 1 : 0;
}

// Lines.

int LCocoaEditViewImpl::getNumberOfLinesBasedOnLineBreaks() const
{
    // A closing break adds no line: "a\nb" and "a\nb\n" both count 2, and empty text counts 0.
    return int(ParagraphStarts(Text16()).size());
}

int LCocoaEditViewImpl::getCharIndexOfLine(int line) const
{
    std::vector<size_t> starts = ParagraphStarts(Text16());
    // A line number out of range gives 0, the same as the first line, so check it against the line
    // count beforehand.
    return line >= 0 && size_t(line) < starts.size() ? int(starts[size_t(line)]) : 0;
}

int LCocoaEditViewImpl::getLineLength(int index) const
{
    const std::u16string& t = Text16();
    std::vector<size_t> starts = ParagraphStarts(t);
    if (index < 0 || size_t(index) >= t.size())
        return 0;
    // Takes a character index, not a line number. The first start is 0, so upper_bound lands past
    // it and the subtraction cannot go below zero.
    size_t k = size_t(std::upper_bound(starts.begin(), starts.end(), size_t(index)) - starts.begin()) - 1;
    // The length runs to the next start and so includes the line's break: in "ab\ncd" index 1
    // gives 3 and index 4 gives 2.
    size_t end = k + 1 < starts.size() ? starts[k + 1] : t.size();
    return int(end - starts[k]);
}

int LCocoaEditViewImpl::getLineFromCharIndex(int index) const
{
    const std::u16string& t = Text16();
    if (index < 0 || size_t(index) > t.size() || t.empty())
        return 0;
    std::vector<size_t> starts = ParagraphStarts(t);
    // The place after the last character is a valid caret position. After a closing break it lies
    // on a new empty line: index 2 gives 1 in "a\n" but 0 in "ab". That line number is one more
    // than getCharIndexOfLine knows.
    if (size_t(index) == t.size())
        return int(starts.size()) - (EndsWithBreak(t) ? 0 : 1);
    return int(std::upper_bound(starts.begin(), starts.end(), size_t(index)) - starts.begin()) - 1;
}

// Toolkit functions.

LCocoaEditViewImpl* LEditView::Create(LWindow* window, int32_t id, const LEditFlags& flags, int x, int y, int w,
                                      int h)
{
    if (!window || !window->view)
        return nullptr;
    platform::Rect frame = AlignToBacking({double(x), double(y), double(w), double(h)}, Scale(window));
    auto scroller = platform::MakeRef<LCustomCocoaScrollView>(frame, id);
    bool none = !flags.horizontalScroller && !flags.verticalScroller;
    // Set before ContentSize is asked, because scrollers can take room from the area the editor is
    // to fill.
    scroller->SetHasScrollers(!none && flags.horizontalScroller, !none && flags.verticalScroller);
    platform::Size content = scroller->ContentSize();
    auto editor = platform::MakeRef<LCocoaEditViewImpl>(platform::Rect{0, 0, content.width, content.height}, window, flags);
    // Makes the editor the scroll view's content, where Find looks for it later; the id stays with
    // the scroll view.
    scroller->SetSubView(editor.get());
    AddToWindow(window, scroller.get());
    platform::ControlChanged(editor.get());
    return editor.get();
}

LCocoaEditViewImpl* LEditView::Find(platform::View* view, int32_t id)
{
    auto* scroller = controls_detail::Find<LCustomCocoaScrollView>(view, id);
    // A scroll view with this id may hold some other kind of view; the cast then gives null, just
    // as when no scroll view is found.
    return scroller ? dynamic_cast<LCocoaEditViewImpl*>(scroller->DocumentView()) : nullptr;
}

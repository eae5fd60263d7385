/*
 * Holds styled text as three arrays of equal length (units, character styles, paragraph styles)
 * and edits them under one selection. Keys, pastes and widget edits end in UserReplace, which asks
 * the owner's hook and hands the result to ReplaceText; from there ReplaceStyled changes the
 * arrays and registers the inverse, except that typing which continues a run is inserted directly.
 * A run of typing shares one undo step, tracked by typingToken_, typingEnd_ and the shared
 * typingRunEnd_, and a zero token means that no run is open. Text changes end in Changed and then
 * TextDidChange, so the hook sees arrays and selection already in step.
 */
#include "platform/ui/text_view.h"

#include "platform/ui/clipboard.h"
#include "platform/ui/controls.h"
#include "platform/ui/text_field.h"
#include "platform/ui/window.h"

#include <algorithm>
#include <memory>

namespace platform {

namespace {

constexpr uint16_t kKeyForwardDelete = 117;
constexpr uint16_t kKeyHome = 115;
constexpr uint16_t kKeyEnd = 119;

unsigned gDoubleClickMs = 500;

} // namespace

unsigned DoubleClickIntervalMs()
{
    return gDoubleClickMs;
}

void SetDoubleClickIntervalMs(unsigned ms)
{
    gDoubleClickMs = ms;
}

// Judges a single unit, so 13 10 reads as two breaks here; ParagraphRange joins the pair itself.
bool IsLineBreak(char16_t c)
{
    return c == 10 || c == 13 || c == 0x2028 || c == 0x2029;
}

std::string TextView::StringValue() const
{
    return ToUtf8(text_);
}

void TextView::Changed()
{
    SetNeedsDisplay();
    ControlChanged(this);
}

// The new text takes one style throughout, that of the old first unit. An empty view has none to
// copy, so the typing style and a default paragraph style stand in.
void TextView::SetStringValue(const std::string& utf8)
{
    StyledText s;
    s.text = ToUtf16(utf8);
    CharStyle style = chars_.empty() ? typingStyle : chars_.front();
    s.chars.assign(s.text.size(), style);
    s.paras.assign(s.text.size(), paras_.empty() ? ParaStyle{} : paras_.front());
    SetStyledText(s);
}

void TextView::SetStyledText(const StyledText& styled)
{
    text_ = styled.text;
    chars_ = styled.chars;
    paras_ = styled.paras;
    // The caller's style arrays may be shorter or longer than the text. Other methods index all
    // three arrays with the same offsets, so the lengths are made equal here.
    chars_.resize(text_.size(), typingStyle);
    paras_.resize(text_.size());
    selStart_ = selEnd_ = text_.size();
    typingToken_ = 0;
    Changed();
    TextDidChange();
}

// Out-of-range input is clamped: a start past the end gives an empty piece.
StyledText TextView::Styled(size_t start, size_t length) const
{
    start = std::min(start, text_.size());
    length = std::min(length, text_.size() - start);
    StyledText s;
    s.text = text_.substr(start, length);
    s.chars.assign(chars_.begin() + long(start), chars_.begin() + long(start + length));
    s.paras.assign(paras_.begin() + long(start), paras_.begin() + long(start + length));
    return s;
}

// Replacing 3 units at 1 in "hello" with "a" keeps "ell" as old; the inverse replaces 1 unit at 1
// with "ell" and selects 1 to 4. The inverse calls this method again and so registers its own
// opposite, which is what makes redo work.
void TextView::ReplaceStyled(size_t start, size_t length, const StyledText& with)
{
    start = std::min(start, text_.size());
    length = std::min(length, text_.size() - start);
    // Must be taken before the arrays change, since the inverse puts back this text with its
    // styles.
    StyledText old = Styled(start, length);
    size_t newLength = with.text.size();
    // No reference to the view: its history lives no longer than it does.
    GetUndoManager()->RegisterUndo([self = this, start, newLength, old] {
        self->ReplaceStyled(start, newLength, old);
        self->SetSelection(start, start + old.text.size());
    });
    text_.replace(start, length, with.text);
    chars_.erase(chars_.begin() + long(start), chars_.begin() + long(start + length));
    paras_.erase(paras_.begin() + long(start), paras_.begin() + long(start + length));
    std::vector<CharStyle> c = with.chars;
    std::vector<ParaStyle> p = with.paras;
    c.resize(newLength, typingStyle);
    p.resize(newLength);
    chars_.insert(chars_.begin() + long(start), c.begin(), c.end());
    paras_.insert(paras_.begin() + long(start), p.begin(), p.end());
    typingToken_ = 0;
    selStart_ = selEnd_ = start + newLength;
    Changed();
    TextDidChange();
}

// Without typing this is a plain ReplaceStyled with a step of its own. With typing, an insertion
// at the end of the open run extends that run's step, and anything else starts a new run.
void TextView::ReplaceText(size_t start, size_t length, const std::u16string& with, bool typing)
{
    start = std::min(start, text_.size());
    length = std::min(length, text_.size() - start);
    UndoManager* undo = GetUndoManager();
    // A run of typing is one step: extend it while it is still on top.
    if (typing && length == 0 && typingToken_ != 0 && typingToken_ == undo->TopToken() && start == typingEnd_ &&
        !undo->IsUndoing() && !undo->IsRedoing()) {
        // Plain text continues the style of the unit before it; rich text follows the typing
        // style, which may have changed in the middle of a run.
        CharStyle style = start > 0 ? chars_[start - 1] : typingStyle;
        if (richText)
            style = typingStyle;
        ParaStyle para = start > 0 ? paras_[start - 1] : start < paras_.size() ? paras_[start] : ParaStyle{};
        text_.insert(start, with);
        chars_.insert(chars_.begin() + long(start), with.size(), style);
        paras_.insert(paras_.begin() + long(start), with.size(), para);
        typingEnd_ = start + with.size();
        // The step's inverse removes the whole run.
        if (typingRunEnd_)
            *typingRunEnd_ = typingEnd_;
        selStart_ = selEnd_ = typingEnd_;
        Changed();
        TextDidChange();
        return;
    }
    StyledText s;
    s.text = with;
    // Plain text takes the style of the unit at start, which for a replacement is the first one
    // replaced. At the end of the text it takes the last unit's, and in an empty view the typing
    // style.
    CharStyle style = richText ? typingStyle : start < chars_.size() ? chars_[start] : start > 0 ? chars_[start - 1]
                                                                                               : typingStyle;
    ParaStyle para = start < paras_.size() ? paras_[start] : start > 0 ? paras_[start - 1] : ParaStyle{};
    s.chars.assign(with.size(), style);
    s.paras.assign(with.size(), para);
    if (!typing) {
        ReplaceStyled(start, length, s);
        return;
    }
    // The first keystroke of a run: an undo step whose inverse reads the
    // run's end when it runs.
    StyledText old = Styled(start, length);
    // Shared with the undo closure, so later keystrokes can move the end after the step is
    // registered. Typing "abc" at 5 takes it from 6 to 8, and one undo then removes 5 to 8.
    auto runEnd = std::make_shared<size_t>(start + with.size());
    typingToken_ = 0;
    // ReplaceStyled would register an inverse with a fixed length. Registration is off around it
    // so that the step below, which can grow, is the one recorded.
    undo->Disable();
    ReplaceStyled(start, length, s);
    undo->Enable();
    TextView* self = this;
    uint64_t token = undo->RegisterUndo([self, start, old, runEnd] {
        size_t end = std::min(*runEnd, self->text_.size());
        self->ReplaceStyled(start, end - start, old);
        self->SetSelection(start, start + old.text.size());
    });
    // Set only after ReplaceStyled, which clears the token.
    typingToken_ = token;
    typingEnd_ = start + with.size();
    // Extensions move the run's end; the closure reads it through runEnd.
    typingRunEnd_ = runEnd;
}

// An index at or past the end answers the typing style, so a caret after the last unit still has a
// style.
CharStyle TextView::CharStyleAt(size_t index) const
{
    return index < chars_.size() ? chars_[index] : typingStyle;
}

// Calls the change once for each unit in the clamped range. The text stays the same, so
// TextDidChange is not called.
void TextView::SetCharStyles(size_t start, size_t length, const std::function<void(CharStyle&)>& change)
{
    if (start >= chars_.size())
        return;
    length = std::min(length, chars_.size() - start);
    for (size_t i = start; i < start + length; ++i)
        change(chars_[i]);
    Changed();
}

void TextView::SetParaStyles(size_t start, size_t length, const ParaStyle& style)
{
    if (start >= paras_.size())
        return;
    length = std::min(length, paras_.size() - start);
    for (size_t i = start; i < start + length; ++i)
        paras_[i] = style;
    Changed();
}

// In "ab\ncd" a caret at 1 gives start 0 and length 3, the break included. A caret at 3 gives
// start 3 and length 2.
void TextView::ParagraphRange(size_t start, size_t length, size_t* outStart, size_t* outLength) const
{
    start = std::min(start, text_.size());
    size_t end = std::min(text_.size(), start + length);
    size_t s = start;
    while (s > 0 && !IsLineBreak(text_[s - 1]))
        --s;
    size_t e = end;
    // The e > s test matters for a caret at the start of a paragraph: the unit before it is a
    // break, yet the paragraph after it is the one wanted.
    if (e > s && e <= text_.size() && IsLineBreak(text_[e - 1]))
        ; // the range already ends after a break
    else {
        while (e < text_.size() && !IsLineBreak(text_[e]))
            ++e;
        if (e < text_.size())
            e += (text_[e] == 13 && e + 1 < text_.size() && text_[e + 1] == 10) ? 2 : 1;
    }
    *outStart = s;
    *outLength = e - s;
}

void TextView::SetSelection(size_t start, size_t end)
{
    start = std::min(start, text_.size());
    end = std::min(std::max(start, end), text_.size());
    selStart_ = start;
    selEnd_ = end;
    // The run survives only while an empty selection sits at its end. Moving the caret away closes
    // it, even if the caret comes back before the next key.
    typingToken_ = typingToken_ && end == typingEnd_ && start == end ? typingToken_ : 0;
    ModelChanged();
    ControlChanged(this);
}

void TextView::SetSelectionFromUser(size_t start, size_t end)
{
    start = std::min(start, text_.size());
    end = std::min(std::max(start, end), text_.size());
    ProposeSelection(selStart_, selEnd_, &start, &end);
    // Compared after ProposeSelection, so a proposal the owner turns back into the current
    // selection causes no notification.
    if (start == selStart_ && end == selEnd_)
        return;
    SetSelection(start, end);
    SelectionDidChange();
}

bool TextView::Undo()
{
    if (!editable || !enabled_)
        return false;
    // Closes the run, so typing after an undo starts a new step.
    typingToken_ = 0;
    return GetUndoManager()->Undo();
}

bool TextView::Redo()
{
    if (!editable || !enabled_)
        return false;
    typingToken_ = 0;
    return GetUndoManager()->Redo();
}

// The one gate for the person's edits. It returns false when the view is disabled or not editable,
// when the hook refuses, or when nothing would be removed or inserted.
bool TextView::UserReplace(size_t start, size_t length, std::u16string with, bool typing)
{
    if (!editable || !enabled_)
        return false;
    start = std::min(start, text_.size());
    length = std::min(length, text_.size() - start);
    // The hooks run the owner's code, which may drop its reference; this one keeps the view alive
    // until the call returns.
    Ref<View> keep(this);
    if (!ShouldChangeText(start, length, &with))
        return false;
    // Tested after the hook, which may have filtered the replacement down to nothing.
    if (length == 0 && with.empty())
        return false;
    size_t oldStart = selStart_, oldEnd = selEnd_;
    // Typing over a selection is a step of its own; a run starts with the next insertion at a bare
    // caret.
    ReplaceText(start, length, with, typing && length == 0);
    // Deleting forward from a caret at 4 leaves it at 4, so the text changes without a selection
    // notification.
    if (selStart_ != oldStart || selEnd_ != oldEnd)
        SelectionDidChange();
    return true;
}

bool TextView::ReplaceFromUser(size_t start, size_t length, const std::u16string& with)
{
    return UserReplace(start, length, with, false);
}

bool TextView::InsertText(const std::u16string& s)
{
    return UserReplace(selStart_, selEnd_ - selStart_, s, true);
}

bool TextView::DeleteBackward()
{
    size_t start = selStart_;
    if (selStart_ == selEnd_) {
        if (start == 0)
            return false;
        // A surrogate pair goes as a whole: with 0xD83D 0xDE00 before the caret, start moves back
        // by 2. Removing one unit would leave half a character.
        start -= (start >= 2 && text_[start - 1] >= 0xDC00 && text_[start - 1] < 0xE000 &&
                  text_[start - 2] >= 0xD800 && text_[start - 2] < 0xDC00)
                     ? 2
                     : 1;
    }
    return UserReplace(start, selEnd_ - start, u"", false);
}

bool TextView::DeleteForward()
{
    size_t end = selEnd_;
    if (selStart_ == selEnd_) {
        if (end >= text_.size())
            return false;
        end += (text_[end] >= 0xD800 && text_[end] < 0xDC00 && end + 1 < text_.size()) ? 2 : 1;
    }
    return UserReplace(selStart_, end - selStart_, u"", false);
}

// Goes in as typing, so at a bare caret a line break joins the current run and is undone with it.
void TextView::InsertNewline()
{
    InsertText(u"\n");
}

void TextView::InsertTabCharacter()
{
    InsertText(u"\t");
}

bool TextView::Paste()
{
    std::u16string s = ReadTextClipboard();
    if (s.empty())
        return false;
    // Not typing: a paste is its own undo step and ends the run.
    return UserReplace(selStart_, selEnd_ - selStart_, s, false);
}

void TextView::Copy()
{
    if (selEnd_ > selStart_)
        WriteTextClipboard(text_.substr(selStart_, selEnd_ - selStart_));
}

bool TextView::Cut()
{
    if (selEnd_ == selStart_)
        return false;
    // Copy reads the selection, so it has to come before the removal.
    Copy();
    return UserReplace(selStart_, selEnd_ - selStart_, u"", false);
}

void TextView::SetEnabled(bool enabled)
{
    if (enabled_ == enabled)
        return;
    enabled_ = enabled;
    Changed();
}

bool TextView::BecomeFirstResponder()
{
    focused_ = true;
    // A change of focus, here or in ResignFirstResponder, ends the run, so typing on either side
    // of it undoes separately.
    typingToken_ = 0;
    ControlChanged(this);
    DidBecomeFocus();
    return true;
}

bool TextView::ResignFirstResponder()
{
    focused_ = false;
    typingToken_ = 0;
    ControlChanged(this);
    DidResignFocus();
    return true;
}

void TextView::KeyDown(const Event& e)
{
    // Command and Control combinations are tried first, so that their characters are not inserted
    // as text below.
    switch (RunEditKey(*this, e, kFlagCommand | kFlagControl)) {
    case EditKey::kDone:
        return;
    case EditKey::kOther:
        View::KeyDown(e);
        return;
    case EditKey::kNotCommand:
        break;
    }
    const bool shift = (e.modifierFlags & kFlagShift) != 0;
    // With shift, the start of the selection is the fixed point: Home turns 3 to 6 into 0 to 3,
    // and End turns it into 3 to the text's end.
    auto caret = [&](size_t to) {
        to = std::min(to, text_.size());
        if (shift)
            SetSelectionFromUser(std::min(selStart_, to), std::max(selStart_, to));
        else
            SetSelectionFromUser(to, to);
    };
    switch (e.keyCode) {
    case kKeyTab:
        InsertTabCharacter();
        return;
    case kKeyReturn:
        InsertNewline();
        return;
    case kKeyDelete:
        DeleteBackward();
        return;
    case kKeyForwardDelete:
        DeleteForward();
        return;
    // Without shift, a selection collapses to its near edge and the caret moves no further; Right
    // does the same at the other edge.
    case kKeyLeft:
        if (selStart_ != selEnd_ && !shift)
            caret(selStart_);
        else if (shift)
            SetSelectionFromUser(selStart_ > 0 ? selStart_ - 1 : 0, selEnd_);
        else
            caret(selStart_ > 0 ? selStart_ - 1 : 0);
        return;
    case kKeyRight:
        if (selStart_ != selEnd_ && !shift)
            caret(selEnd_);
        else if (shift)
            SetSelectionFromUser(selStart_, std::min(selEnd_ + 1, text_.size()));
        else
            caret(selEnd_ + 1);
        return;
    case kKeyHome:
        caret(0);
        return;
    case kKeyEnd:
        caret(text_.size());
        return;
    case kKeyEscape:
        View::KeyDown(e);
        return;
    default:
        break;
    }
    // Control characters, below 0x20 or equal to 0x7F, are not inserted; such keys go on to the
    // base class.
    if (!e.characters.empty() && e.characters[0] >= 0x20 && e.characters[0] != 0x7F) {
        InsertText(e.characters);
        return;
    }
    View::KeyDown(e);
}

} // namespace platform

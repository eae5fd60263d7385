#include "platform/ui/text_field.h"

#include "platform/ui/clipboard.h"
#include "platform/ui/controls.h"
#include "platform/ui/window.h"

#include <algorithm>

namespace platform {

namespace {

struct Clipboard
{
    TextClipboardReader reader;
    TextClipboardWriter writer;
};

Clipboard& Clip()
{
    static Clipboard clip;
    return clip;
}

constexpr uint16_t kKeyForwardDelete = 117;
constexpr uint16_t kKeyHome = 115;
constexpr uint16_t kKeyEnd = 119;

} // namespace

void SetTextClipboard(TextClipboardReader reader, TextClipboardWriter writer)
{
    Clip().reader = std::move(reader);
    Clip().writer = std::move(writer);
}

// Without a replaced source the fields use the general pasteboard, the one
// clipboard the rest of the program (and, under GTK, other programs) use.
std::u16string ReadTextClipboard()
{
    if (Clip().reader)
        return Clip().reader();
    Pasteboard& board = Pasteboard::General();
    board.Synchronize();
    std::vector<uint8_t> bytes;
    if (board.ItemCount() == 0)
        return {};
    if (board.CopyItemFlavorData(1, uti::kUTF8PlainText, &bytes) == kPasteboardOk)
        return ToUtf16(std::string(bytes.begin(), bytes.end()));
    if (board.CopyItemFlavorData(1, uti::kUTF16PlainText, &bytes) == kPasteboardOk) {
        std::u16string out(bytes.size() / 2, u'\0');
        for (size_t i = 0; i < out.size(); ++i)
            out[i] = char16_t(bytes[2 * i] | (bytes[2 * i + 1] << 8));
        return out;
    }
    return {};
}

void WriteTextClipboard(const std::u16string& text)
{
    if (Clip().writer) {
        Clip().writer(text);
        return;
    }
    Pasteboard& board = Pasteboard::General();
    board.Clear();
    std::string utf8 = ToUtf8(text);
    board.PutItemFlavor(1, uti::kUTF8PlainText, utf8.data(), utf8.size());
}

std::u16string ToUtf16(const std::string& s)
{
    std::u16string out;
    size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        uint32_t cp = 0xFFFD;
        int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (len == 0 || i + size_t(len) > s.size()) {
            ++i;
        } else {
            cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
            bool ok = true;
            for (int k = 1; k < len; ++k) {
                unsigned char cc = static_cast<unsigned char>(s[i + size_t(k)]);
                if ((cc & 0xC0) != 0x80)
                    ok = false;
                cp = (cp << 6) | (cc & 0x3F);
            }
            if (!ok || cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000)) {
                cp = 0xFFFD;
                ++i;
            } else {
                i += size_t(len);
            }
        }
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(char16_t(0xD800 + (cp >> 10)));
            out.push_back(char16_t(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(char16_t(cp));
        }
    }
    return out;
}

std::string ToUtf8(const std::u16string& s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        uint32_t cp = s[i];
        if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp < 0xE000) {
            cp = 0xFFFD;
        }
        if (cp < 0x80)
            out.push_back(char(cp));
        else if (cp < 0x800) {
            out.push_back(char(0xC0 | (cp >> 6)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(char(0xE0 | (cp >> 12)));
            out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(char(0xF0 | (cp >> 18)));
            out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

void TextField::SetStringValue(const std::string& utf8)
{
    text_ = ToUtf16(utf8);
    selStart_ = selEnd_ = text_.size();
    lastWasTyping_ = false;
    SetNeedsDisplay();
    ControlChanged(this);
}

void TextField::SetEnabled(bool enabled)
{
    enabled_ = enabled;
    SetNeedsDisplay();
    ControlChanged(this);
}

void TextField::SetSelection(size_t start, size_t end)
{
    start = std::min(start, text_.size());
    end = std::min(std::max(start, end), text_.size());
    selStart_ = start;
    selEnd_ = end;
    lastWasTyping_ = false;
    ModelChanged();
}

bool TextField::ApplyEdit(std::u16string proposed, size_t caret, bool typing)
{
    if (!editable || !enabled_ || proposed == text_)
        return false;
    if (formatter_) {
        std::string error;
        if (!formatter_->IsPartialStringValid(proposed, &error)) {
            if (!error.empty())
                ValidationFailed(error);
            return false;
        }
    }
    size_t selBefore = selEnd_;
    // Typing runs form one undo step, as in every text editor.
    if (typing && lastWasTyping_ && !undo_.empty() && undo_.back().after == text_) {
        undo_.back().after = proposed;
        undo_.back().selAfter = caret;
    } else {
        undo_.push_back({text_, proposed, selBefore, caret});
    }
    redo_.clear();
    text_ = std::move(proposed);
    selStart_ = selEnd_ = std::min(caret, text_.size());
    lastWasTyping_ = typing;
    SetNeedsDisplay();
    ControlChanged(this);
    TextDidChange();
    return true;
}

bool TextField::InsertText(const std::u16string& s)
{
    std::u16string t = text_;
    t.replace(selStart_, selEnd_ - selStart_, s);
    return ApplyEdit(t, selStart_ + s.size(), true);
}

bool TextField::DeleteBackward()
{
    std::u16string t = text_;
    size_t start = selStart_;
    if (selStart_ == selEnd_) {
        if (start == 0)
            return false;
        start -= (start >= 2 && t[start - 1] >= 0xDC00 && t[start - 1] < 0xE000 && t[start - 2] >= 0xD800 &&
                  t[start - 2] < 0xDC00)
                     ? 2
                     : 1;
    }
    t.erase(start, selEnd_ - start);
    return ApplyEdit(t, start, false);
}

bool TextField::DeleteForward()
{
    std::u16string t = text_;
    size_t end = selEnd_;
    if (selStart_ == selEnd_) {
        if (end >= t.size())
            return false;
        ++end;
    }
    t.erase(selStart_, end - selStart_);
    return ApplyEdit(t, selStart_, false);
}

bool TextField::Paste()
{
    if (!PasteAllowed())
        return false;
    std::u16string s = ReadTextClipboard();
    // A single-line field keeps the first line.
    s = s.substr(0, std::min(s.find(u'\n'), s.find(u'\r')));
    std::u16string t = text_;
    t.replace(selStart_, selEnd_ - selStart_, s);
    return ApplyEdit(t, selStart_ + s.size(), false);
}

void TextField::Copy()
{
    if (!secure && selEnd_ > selStart_)
        WriteTextClipboard(text_.substr(selStart_, selEnd_ - selStart_));
}

bool TextField::Cut()
{
    if (secure || selEnd_ == selStart_)
        return false;
    Copy();
    return DeleteBackward();
}

bool TextField::Undo()
{
    if (undo_.empty() || !editable || !enabled_)
        return false;
    UndoStep step = undo_.back();
    undo_.pop_back();
    redo_.push_back(step);
    text_ = step.before;
    selStart_ = selEnd_ = std::min(step.selBefore, text_.size());
    lastWasTyping_ = false;
    SetNeedsDisplay();
    ControlChanged(this);
    TextDidChange();
    return true;
}

bool TextField::Redo()
{
    if (redo_.empty() || !editable || !enabled_)
        return false;
    UndoStep step = redo_.back();
    redo_.pop_back();
    undo_.push_back(step);
    text_ = step.after;
    selStart_ = selEnd_ = std::min(step.selAfter, text_.size());
    lastWasTyping_ = false;
    SetNeedsDisplay();
    ControlChanged(this);
    TextDidChange();
    return true;
}

bool TextField::ReplaceAllFromUser(const std::u16string& newText, size_t caret)
{
    // One character more or less at the caret counts as typing.
    bool typing = newText.size() == text_.size() + 1;
    return ApplyEdit(newText, caret, typing);
}

bool TextField::BecomeFirstResponder()
{
    editing_ = true;
    lastWasTyping_ = false;
    SelectAll();
    ControlChanged(this);
    TextDidBeginEditing();
    return true;
}

bool TextField::ResignFirstResponder()
{
    editing_ = false;
    selStart_ = selEnd_ = 0;
    lastWasTyping_ = false;
    ControlChanged(this);
    TextDidEndEditing();
    return true;
}

void TextField::InsertTab(bool backwards)
{
    if (Window* w = GetWindow()) {
        if (backwards)
            w->SelectKeyViewPreceding(this);
        else
            w->SelectKeyViewFollowing(this);
    }
}

void TextField::MouseDown(const Event&)
{
    // Becoming first responder happened on the press; the caret goes to the end.
    if (editing_)
        SetSelection(text_.size(), text_.size());
}

void TextField::KeyDown(const Event& e)
{
    switch (RunEditKey(*this, e, kFlagCommand)) {
    case EditKey::kDone:
        return;
    case EditKey::kOther:
        View::KeyDown(e);
        return;
    case EditKey::kNotCommand:
        break;
    }
    const bool shift = (e.modifierFlags & kFlagShift) != 0;
    switch (e.keyCode) {
    case kKeyTab:
        InsertTab(shift);
        return;
    case kKeyDelete:
        DeleteBackward();
        return;
    case kKeyForwardDelete:
        DeleteForward();
        return;
    case kKeyLeft:
        if (selStart_ != selEnd_)
            SetSelection(selStart_, selStart_);
        else if (selStart_ > 0)
            SetSelection(selStart_ - 1, selStart_ - 1);
        return;
    case kKeyRight:
        if (selStart_ != selEnd_)
            SetSelection(selEnd_, selEnd_);
        else if (selEnd_ < text_.size())
            SetSelection(selEnd_ + 1, selEnd_ + 1);
        return;
    case kKeyHome:
        SetSelection(0, 0);
        return;
    case kKeyEnd:
        SetSelection(text_.size(), text_.size());
        return;
    case kKeyReturn:
    case kKeyEscape:
    case kKeyUp:
    case kKeyDown:
        if (!HandleFieldKey(e))
            View::KeyDown(e);
        return;
    default:
        break;
    }
    if (!e.characters.empty() && e.characters[0] >= 0x20 && !(e.modifierFlags & kFlagControl)) {
        InsertText(e.characters);
        return;
    }
    View::KeyDown(e);
}

void ComboBox::SelectRow(int row)
{
    int n = numberOfItems ? numberOfItems() : 0;
    selectedRow_ = row >= 0 && row < n ? row : -1;
    ControlChanged(this);
}

void ComboBox::ReloadData()
{
    int n = numberOfItems ? numberOfItems() : 0;
    if (selectedRow_ >= n)
        selectedRow_ = -1;
    ControlChanged(this);
}

void ComboBox::OpenPopup()
{
    if (popupOpen_)
        return;
    WillPopUp();
    popupOpen_ = true;
    ControlChanged(this);
}

void ComboBox::ClosePopup()
{
    if (!popupOpen_)
        return;
    WillDismiss();
    popupOpen_ = false;
    ControlChanged(this);
}

void ComboBox::PickRow(int row)
{
    int n = numberOfItems ? numberOfItems() : 0;
    if (row < 0 || row >= n || !IsEnabled())
        return;
    Ref<View> keep(this);
    SetStringValue(itemText ? itemText(row) : std::string());
    selectedRow_ = row;
    ControlChanged(this);
    SelectionDidChange();
}

} // namespace platform

// Text accessors by id shared by every text-bearing control: reading a
// control's text, focus, static-text backgrounds, and the selection of the
// field being typed in or of the transcript editor.

#include "platform/ui/controls.h"
#include "platform/ui/text_field.h"
#include "platform/ui/window.h"
#include "toolkit/controls/button.h"
#include "toolkit/controls/control_support.h"
#include "toolkit/controls/edit_view.h"
#include "toolkit/controls/text_input.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/base/view_base.h"
#include "toolkit/window/base/window.h"

#include <limits>

using namespace controls_detail;

namespace {

// Null when the window, its view or the native window is missing, so callers can compare the
// result without further checks.
platform::View* FirstResponderOf(LWindow* window)
{
    platform::Window* native = window && window->view ? window->view->GetWindow() : nullptr;
    return native ? native->FirstResponder() : nullptr;
}

// Counts the bytes the first units of a UTF-16 string take in UTF-8: "aé€" gives 1 + 2 + 3 = 6. A
// count past the end stops at the end.
size_t Utf8Length(const std::u16string& s, size_t units)
{
    size_t bytes = 0;
    for (size_t i = 0; i < units && i < s.size(); ++i) {
        char16_t c = s[i];
        if (c < 0x80)
            bytes += 1;
        else if (c < 0x800)
            bytes += 2;
        else if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units && i + 1 < s.size()) {
            // Both halves must lie within the counted units. A pair cut by the limit, like a lone
            // surrogate, falls through to three bytes.
            bytes += 4; // a surrogate pair is one four-byte character
            ++i;
        } else
            bytes += 3;
    }
    return bytes;
}

} // namespace

// The buffer is emptied first, so a missing control or one that is neither label nor button reads
// as an empty string. No size is passed, so the caller must provide room for all that
// CopyToBuffer260 writes.
char* LControl::GetText(LWindow* window, int id, char* buffer)
{
    if (!buffer)
        return buffer;
    buffer[0] = 0;
    platform::View* v = window && window->view ? Find(window->view.get(), id) : nullptr;
    if (auto* label = dynamic_cast<platform::TextLabel*>(v))
        CopyToBuffer260(buffer, label->text);
    else if (auto* button = dynamic_cast<platform::Button*>(v))
        CopyToBuffer260(buffer, button->title);
    return buffer;
}

// Looks for a text field, then an edit view, then any other view with the id. The last kind counts
// only if it is one of the toolkit's own views or can become the key view.
bool LControl::HasFocus(LWindow* window, int id)
{
    if (!window || !window->view)
        return false;
    platform::View* first = FirstResponderOf(window);
    // Our inputs and editors are their own field editors.
    if (auto* input = controls_detail::Find<platform::TextField>(window, id))
        return first == input;
    if (auto* editor = LEditView::Find(window->view.get(), id))
        return first == editor;
    platform::View* v = Find(window->view.get(), id);
    if (!v || !(dynamic_cast<LCocoaViewBase*>(v) || v->CanBecomeKeyView()))
        return false;
    return first == v;
}

// A null colour leaves the label as it is. Alpha only switches the drawing of the background on or
// off and is not stored; the channels are scaled from 0..255 to 0..1, so 51 becomes 0.2.
void LTextStatic::SetBackground(platform::View* view, int32_t id, const LGuiColorAlpha* colour)
{
    auto* label = dynamic_cast<platform::TextLabel*>(LControl::Find(view, id));
    if (!label || !colour)
        return;
    label->drawsBackground = colour->alpha > 0;
    label->hasBackgroundColor = true;
    label->backgroundRed = colour->rgb.Red8() / 255.0;
    label->backgroundGreen = colour->rgb.Green8() / 255.0;
    label->backgroundBlue = colour->rgb.Blue8() / 255.0;
    if (!label->text.empty())
        label->SetText(label->text);
    platform::ControlChanged(label);
}

// A text field with the id takes precedence; the edit view is tried only when there is none.
void LTextField::SelectAllText(LWindow* window, int32_t id)
{
    if (!window || !window->view)
        return;
    if (platform::TextField* field = FindFieldEditor(window->view.get(), id))
        field->SelectAll();
    else if (auto* editor = LEditView::Find(window->view.get(), id))
        editor->SetSelection(0, editor->Length());
}

// Drops the selection by placing both of its ends at the end of the text, in the same lookup order
// as SelectAllText.
void LTextField::ResetSelection(LWindow* window, int32_t id)
{
    if (!window || !window->view)
        return;
    // The largest location: the model clamps it to the end.
    constexpr size_t kAll = std::numeric_limits<size_t>::max();
    if (platform::TextField* field = FindFieldEditor(window->view.get(), id))
        field->SetSelection(kAll, kAll);
    else if (auto* editor = LEditView::Find(window->view.get(), id))
        editor->SetSelection(kAll, kAll);
}

// Acts on the transcript editor alone. Negative offsets are ignored and do not stand for the end
// of the text.
void LEditView::SetSelection(platform::View* view, int from, int to)
{
    LCocoaEditViewImpl* editor = Find(view, kTranscriptId);
    if (!editor || from < 0 || to < 0)
        return;
    if (from != to) {
        editor->SetSelection(size_t(from), size_t(to));
        return;
    }
    // A caret: one character long while something was selected before.
    bool hadSelection = editor->SelectionEnd() > editor->SelectionStart();
    // The old selection has to be read before this call replaces it. Setting 5, 5 over an existing
    // selection selects 5 to 6; without one it places a plain caret at 5.
    editor->SetSelection(size_t(to), size_t(to) + (hadSelection ? 1 : 0));
}

// Either pointer may be null. Both results start at 0 and stay so without an editor.
void LEditView::GetSelection(platform::View* view, int* from, int* to)
{
    if (from)
        *from = 0;
    if (to)
        *to = 0;
    LCocoaEditViewImpl* editor = Find(view, kTranscriptId);
    if (!editor)
        return;
    const std::u16string& text = editor->Text16();
    // The editor counts UTF-16 units while the caller receives UTF-8 bytes: an offset of 2 in "é€"
    // is returned as 5.
    if (from && editor->SelectionStart() > 0)
        *from = int(Utf8Length(text, editor->SelectionStart()));
    if (to && editor->SelectionEnd() > 0)
        *to = int(Utf8Length(text, editor->SelectionEnd()));
}

// The edit view is asked first; a text input with the same id answers only when there is no edit
// view, and its length is in UTF-16 units, not bytes.
int LEditView::GetTextLength(LWindow* window)
{
    if (!window || !window->view)
        return 0;
    if (auto* editor = Find(window->view.get(), kTranscriptId))
        return int(editor->Length());
    if (auto* input = controls_detail::Find<LCocoaTextInputImpl>(window, kTranscriptId))
        return int(input->Text16().size());
    return 0;
}

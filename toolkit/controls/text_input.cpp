#include "toolkit/controls/text_input.h"

#include "core/text/number_text.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/date_picker.h"
#include "platform/ui/window.h"
#include "toolkit/controls/button.h"
#include "toolkit/controls/command_keys.h"
#include "toolkit/controls/control_support.h"
#include "toolkit/controls/edit_view.h"
#include "toolkit/controls/number_input.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/base/pane_enable.h"
#include "toolkit/window/base/window.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

using namespace controls_detail;

bool LTextMaxLengthFormatter::IsPartialStringValid(const std::u16string& proposed, std::string*)
{
    // Silently refused: no description, no tip.
    return uMaximumTextLength == 0 || proposed.size() <= uMaximumTextLength;
}

bool LEditControlFormatter::IsPartialStringValid(const std::u16string& proposed, std::string*)
{
    return pFunc && pFunc(pWindow, platform::ToUtf8(proposed).c_str());
}

LCocoaTextInputImpl::LCocoaTextInputImpl(platform::Rect frame, LWindow* window)
    : platform::TextField(frame), pWindow(window)
{
    setTextToken_ = platform::NotificationCenter::Default().AddObserver(
        kTextInputSetTextNotification, this, [this](const platform::Notification&) { textDidChange(); });
}

LCocoaTextInputImpl::~LCocoaTextInputImpl()
{
    platform::NotificationCenter::Default().RemoveObserver(setTextToken_);
}

void LCocoaTextInputImpl::setText(const char* text)
{
    SetStringValue(text ? text : "");
    platform::NotificationCenter::Default().Post({kTextInputSetTextNotification, this, 0});
}

void LCocoaTextInputImpl::setMaximumTextLength(uint32_t n)
{
    platform::Formatter* f = GetFormatter();
    if (auto* m = dynamic_cast<LTextMaxLengthFormatter*>(f))
        m->setMaximumTextLength(n);
    else if (auto* num = dynamic_cast<LNumberValueFormatter*>(f))
        num->setMaximumTextLength(n);
    else if (!f && n != 0)
        SetFormatter(platform::MakeRef<LTextMaxLengthFormatter>(n).get());
}

void LCocoaTextInputImpl::setFormatDecimal(bool decimal)
{
    auto f = platform::MakeRef<LNumberValueFormatter>();
    f->setDecimalFormat(decimal);
    SetFormatter(f.get());
}

void LCocoaTextInputImpl::setReadOnlyFlag(bool readOnly)
{
    bReadOnlyFlag = readOnly;
    if (readOnly)
        editable = false;
    platform::ControlChanged(this);
}

void LCocoaTextInputImpl::setEnabled(bool on)
{
    SetEnabled(on);
    selectable = on;
    // A read-only field keeps its editable state.
    if (!bReadOnlyFlag)
        editable = on;
    SetNeedsDisplay();
    platform::ControlChanged(this);
}

void LCocoaTextInputImpl::setPrompt(const char* text)
{
    placeholder = text ? text : "";
    SetNeedsDisplay();
    platform::ControlChanged(this);
}

void LCocoaTextInputImpl::textDidChange()
{
    platform::Ref<platform::View> keep(this);
    if (pWindow) {
        // A tip pointing at this field stays; any other goes.
        BubbleTip& tip = pWindow->bubbleTip;
        if (tip.control.get() != static_cast<platform::Object*>(this))
            LWindow::HideBubbleTip(pWindow, &tip);
    }
    _textChanged = true;
    int32_t command = GetCommandId(this, &kCommandKeyTextChange);
    if (pWindow)
        SendCommand(this, command != -1 ? command : Tag(), pWindow);
    platform::NotificationCenter::Default().Post({kTextInputChangedNotification, this, 0});
}

void LCocoaTextInputImpl::TextDidChange()
{
    textDidChange();
}

void LCocoaTextInputImpl::TextDidBeginEditing()
{
    if (pWindow)
        SendCommandWithKey(this, &kCommandKeySetFocus, pWindow);
}

void LCocoaTextInputImpl::TextDidEndEditing()
{
    platform::Ref<platform::View> keep(this);
    int32_t command = GetCommandId(this, &kCommandKeyKillFocus);
    if (pWindow)
        SendCommand(this, command != -1 ? command : Tag(), pWindow);
    platform::NotificationCenter::Default().Post({kTextInputDidEndEditingNotification, this, 0});
}

void LCocoaTextInputImpl::ValidationFailed(const std::string& description)
{
    // Shown on a later pass of the main queue, after the keystroke is done.
    platform::Ref<platform::View> keep(this);
    platform::RunLoop::Post([keep, description] {
        auto* field = static_cast<LCocoaTextInputImpl*>(keep.get());
        LWindow* w = field->pWindow;
        if (w && w->IsAlive() && keep->GetWindow())
            LWindow::ShowControlBubbleTip(w, &w->bubbleTip, keep->Tag(), description.c_str());
    });
}

bool LCocoaTextInputImpl::PasteAllowed()
{
    int32_t command = GetCommandId(this, &kCommandKeyPasteBlocked);
    if (command == -1)
        return true;
    if (pWindow)
        SendCommand(this, command, pWindow);
    return false;
}

void LCocoaTextInputImpl::MouseDown(const platform::Event& e)
{
    platform::TextField::MouseDown(e);
    if (pWindow && IsEditing())
        SendCommandWithKey(this, &kCommandKeyClick, pWindow);
}

void LCocoaTextInputImpl::RightMouseDown(const platform::Event&)
{
    // No context menu: the window decides.
    if (pWindow)
        SendCommandWithKey(this, &kCommandKeyRightClick, pWindow);
}

LCocoaTextInputPasswdImpl::LCocoaTextInputPasswdImpl(platform::Rect frame, LWindow* window)
    : platform::TextField(frame), pWindow(window)
{
    secure = true;
}

void LCocoaTextInputPasswdImpl::setMaximumTextLength(uint32_t n)
{
    platform::Formatter* f = GetFormatter();
    if (f && !dynamic_cast<LTextMaxLengthFormatter*>(f)) {
        SetFormatter(nullptr);
        f = nullptr;
    }
    if (n != 0 && !f)
        SetFormatter(platform::MakeRef<LTextMaxLengthFormatter>(n).get());
    else if (auto* m = dynamic_cast<LTextMaxLengthFormatter*>(f))
        m->setMaximumTextLength(n);
}

void LCocoaTextInputPasswdImpl::setReadOnlyFlag(bool readOnly)
{
    bReadOnlyFlag = readOnly;
    if (readOnly)
        editable = false;
    platform::ControlChanged(this);
}

void LCocoaTextInputPasswdImpl::TextDidChange()
{
    if (pWindow)
        SendCommandWithKey(this, &kCommandKeyTextChange, pWindow);
}

void LCocoaTextInputPasswdImpl::TextDidEndEditing()
{
    if (pWindow)
        SendCommandWithKey(this, &kCommandKeyKillFocus, pWindow);
}

void LCocoaTextInputPasswdImpl::RightMouseDown(const platform::Event&)
{
    if (pWindow)
        SendCommandWithKey(this, &kCommandKeyRightClick, pWindow);
}

// Toolkit functions.

namespace {

platform::Rect InputRect(LWindow* window, int x, int y, int width, int height)
{
    return AlignToBacking({double(x), double(y), double(width), double(height)}, Scale(window));
}

void CreateInput(LWindow* window, int32_t id, uint32_t flags, platform::Rect r)
{
    if (!window || !window->view)
        return;
    platform::Ref<platform::TextField> field;
    if (flags & kTextInputPassword) {
        auto p = platform::MakeRef<LCocoaTextInputPasswdImpl>(r, window);
        p->setID(id);
        p->setReadOnlyFlag(flags & kTextInputReadOnly);
        field = p;
    } else {
        auto t = platform::MakeRef<LCocoaTextInputImpl>(r, window);
        t->setID(id);
        if (flags & kTextInputNumbersOnly)
            t->setFormatDecimal(false);
        t->setReadOnlyFlag(flags & kTextInputReadOnly);
        field = t;
    }
    field->alignment = (flags & kTextInputAlignCentre) ? 1 : (flags & kTextInputAlignRight) ? 2 : 0;
    AddToWindow(window, field.get());
    MakeDark(window, field.get());
}

} // namespace

void LTextInput::Create(LWindow* window, int32_t id, uint32_t flags)
{
    CreateInput(window, id, flags, kPlaceholder);
}

void LTextInput::CreateAt(LWindow* window, int32_t id, uint32_t flags, int x, int y, int width)
{
    CreateInput(window, id, flags, InputRect(window, x, y, width, 21));
}

void LTextInput::CreateAt(LWindow* window, int32_t id, uint32_t flags, int x, int y, int width, int height)
{
    CreateInput(window, id, flags, InputRect(window, x, y, width, height));
}

void LTextInput::SetFilter(LWindow* window, int32_t id, LEditFilterFunction function)
{
    auto* field = Find<platform::TextField>(window, id);
    if (field && !dynamic_cast<LNumberValueFormatter*>(field->GetFormatter()))
        field->SetFormatter(platform::MakeRef<LEditControlFormatter>(function, window).get());
}

void LTextInput::SetMaxLength(LWindow* window, int32_t id, uint32_t length)
{
    if (auto* t = Find<LCocoaTextInputImpl>(window, id))
        t->setMaximumTextLength(length);
    else if (auto* p = Find<LCocoaTextInputPasswdImpl>(window, id))
        p->setMaximumTextLength(length);
}

void LTextInput::SetPrompt(LWindow* window, int32_t id, const char* prompt)
{
    if (auto* t = Find<LCocoaTextInputImpl>(window, id))
        t->setPrompt(prompt);
}

void LTextInput::SetPasteBlockedCommand(LWindow* window, int32_t id, int32_t command)
{
    SetCommand(window, id, &kCommandKeyPasteBlocked, command);
}

void LTextInput::SetCommand(LWindow* window, int32_t id, const void* key, int32_t command)
{
    if (platform::View* v = window && window->view ? LControl::Find(window->view.get(), id) : nullptr)
        SetCommandId(v, command, key);
}

namespace {

// The text accessors try the multi-line editor first.
LCocoaEditViewImpl* FindEditor(LWindow* window, int32_t id)
{
    return window ? LEditView::Find(window->view.get(), id) : nullptr;
}

} // namespace

void LTextField::SetText(LWindow* window, int32_t id, const char* text)
{
    if (auto* e = FindEditor(window, id))
        e->setText(text);
    else if (auto* t = Find<LCocoaTextInputImpl>(window, id))
        t->setText(text);
    else if (auto* f = Find<platform::TextField>(window, id))
        f->SetStringValue(text ? text : "");
}

char* LTextField::GetText(LWindow* window, int32_t id, char* buffer, size_t size)
{
    if (!buffer || size == 0)
        return buffer;
    buffer[0] = 0;
    if (auto* e = FindEditor(window, id))
        return e->getText(buffer, size);
    if (auto* f = Find<platform::TextField>(window, id)) {
        std::string text = f->StringValue();
        // The caller's size bounds the copy (a larger buffer takes more
        // than 259 bytes); never ending inside a character.
        size_t n = std::min(text.size(), size - 1);
        while (n > 0 && n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
            --n;
        memcpy(buffer, text.data(), n);
        buffer[n] = 0;
        return buffer;
    }
    // Neither an editor nor a field (a button, say): null, buffer empty.
    return nullptr;
}

void LTextField::GetTextLong(LWindow* window, int32_t id, std::string* out)
{
    if (!out)
        return;
    out->clear();
    if (auto* e = FindEditor(window, id))
        e->getTextLong(out);
    else if (auto* f = Find<platform::TextField>(window, id))
        *out = f->StringValue();
}

void LTextField::SetInt(LWindow* window, int32_t id, int64_t value)
{
    char text[32];
    snprintf(text, sizeof text, "%" PRId64, value);
    SetText(window, id, text);
}

int64_t LTextField::GetInt(LWindow* window, int32_t id)
{
    if (auto* e = FindEditor(window, id))
        return e->getInt();
    auto* f = Find<platform::TextField>(window, id);
    return f ? ParseInt64(f->StringValue().c_str()) : 0;
}

void LControl::SetFocus(LWindow* window, int id)
{
    platform::View* v = window && window->view ? LControl::Find(window->view.get(), id) : nullptr;
    // A flat button takes Return instead; the focus stays where it is.
    if (auto* b = dynamic_cast<LCocoaButtonImpl*>(v); b && b->isTypeCoolButton()) {
        b->keyEquivalent = "\r";
        platform::ControlChanged(b);
        return;
    }
    if (auto* updown = dynamic_cast<LCocoaInputUpDownImpl*>(v))
        v = updown->textField.get();
    if (v && v->GetWindow())
        v->GetWindow()->MakeFirstResponder(v);
}

void LControl::Enable(LWindow* window, int id, bool enable)
{
    // Enabling waits while the window itself is disabled; disabling never does.
    if (enable && window && window->view) {
        if (!window->isTopLevel && window->scrollView && window->view->AnswersEnabled() &&
            !window->view->IsEnabled())
            return;
        if (platform::Window* native = window->view->GetWindow(); native && !native->IsEnabled())
            return;
    }
    platform::View* v = window && window->view ? LControl::Find(window->view.get(), id) : nullptr;
    if (DeferToDisabledPane(v, enable))
        return;
    if (auto* e = FindEditor(window, id))
        e->setEnabled(enable);
    else if (auto* t = dynamic_cast<LCocoaTextInputImpl*>(v))
        t->setEnabled(enable);
    else if (auto* f = dynamic_cast<platform::TextField*>(v))
        f->SetEnabled(enable);
    else if (auto* b = dynamic_cast<LCocoaButtonImpl*>(v))
        b->setEnabled(enable);
    else if (auto* g = dynamic_cast<LCocoaRadioButtonGroupImpl*>(v))
        g->setEnabled(enable);
    else if (auto* u = dynamic_cast<LCocoaInputUpDownImpl*>(v))
        u->setEnabled(enable);
    else if (auto* pb = dynamic_cast<platform::Button*>(v)) {
        pb->enabled = enable;
        platform::ControlChanged(pb);
    } else if (auto* p = dynamic_cast<platform::PopUpButton*>(v))
        p->SetEnabled(enable);
    else if (auto* d = dynamic_cast<platform::DatePicker*>(v))
        d->SetEnabled(enable);
    else if (auto* l = dynamic_cast<platform::TextLabel*>(v)) {
        l->enabled = enable;
        LControl::EnableView(l, enable);
        platform::ControlChanged(l);
    }
}

size_t LControl::GetTextLength(LWindow* window, int id)
{
    if (auto* e = FindEditor(window, id))
        return e->StringValue().size();
    platform::View* v = window && window->view ? LControl::Find(window->view.get(), id) : nullptr;
    if (auto* b = dynamic_cast<platform::Button*>(v))
        return b->title.size();
    if (auto* f = dynamic_cast<platform::TextField*>(v))
        return f->StringValue().size();
    return 0;
}

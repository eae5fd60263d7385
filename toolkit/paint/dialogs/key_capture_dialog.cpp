#include "toolkit/paint/dialogs/key_capture_dialog.h"

#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/view_base.h"

void CreateKeyCaptureControls(LWindow* window, int x, int y, bool create)
{
    if (!window)
        return;
    if (window->darkTheme)
        ApplyDarkTheme(window);
    LTextStatic::CreateAt(window, kKeyCapturePromptId, kKeyCapturePrompt, LTextStaticStyle{}, x + 18, y + 14,
                          444, 21);
    LSeparator::CreateAt(window, kDialogSeparatorId, x + 18, y + 40, 444);
    if (!create)
        return;
    LButton::CreatePushButtonAt(window, kCmdHelp, "", x + 18, y + 56, 21, 21);
    // Not the default button: Return must reach the capture, which ignores it.
    LButton::CreatePushButtonAt(window, kCmdOK, "Cancel", x + 362, y + 56, 100, 21);
}

LDialogGenData KeyCaptureDialogRecord()
{
    LDialogGenData record;
    SetDialogGenData(&record, 480, 93, kKeyCaptureTitle, false, CreateKeyCaptureControls);
    return record;
}

KeyCaptureDialog::KeyCaptureDialog(LKey* result) : result(result) {}

KeyCaptureDialog::~KeyCaptureDialog()
{
    if (auto* base = dynamic_cast<LCocoaViewBase*>(handlerView_.get());
        base && base->KeyHandler() == &handler_)
        base->SetKeyHandler(nullptr);
}

void KeyCaptureDialog::Create()
{
    handler_.window = this;
    handler_.view = view.get();
    handlerView_ = view;
    if (auto* base = dynamic_cast<LCocoaViewBase*>(view.get()))
        base->SetKeyHandler(&handler_);
}

void KeyCaptureDialog::ShowHelp()
{
    OpenHelpTopic(kKeyCaptureHelpTopic);
}

bool KeyCaptureDialog::HandleKey(LKey key)
{
    uint32_t value = key.code;
    uint32_t keyPart = value & 0xFF00FFFF;
    LKey normal = keyPart != 0 ? LKey(value, key.capsLock) : key;
    value = normal.code;
    switch (value) {
    case kLKeyShift:
    case kLKeyOption:
    case kLKeyControl:
        return false;
    case kPackedEscape:
        // The window's own Escape handling closes it.
        return TranslateStandardKey(normal);
    case kPackedReturn:
        return true;
    default:
        break;
    }
    if (value != 0 && (value & 0xFF00FFFF) == 0)
        return true; // modifiers only
    if (result)
        *result = normal;
    EndDialog(kCmdOK);
    return true;
}

bool CaptureKeyCombination(platform::View* ownerView, LKey* out)
{
    if (!out)
        return false;
    *out = LKey();
    KeyCaptureDialog dialog(out);
    if (LWindow* owner = ownerView ? GetBoundWindow(ownerView) : nullptr)
        dialog.darkTheme = owner->darkTheme;
    dialog.RunDialog(ownerView, KeyCaptureDialogRecord());
    return out->Pack() != 0;
}

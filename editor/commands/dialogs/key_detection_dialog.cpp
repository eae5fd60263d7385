/*
 * Shows a detected key and asks whether to change it, returning only the answer. The builder
 * creates an empty label, Create puts in the text copied by the constructor, and OnReady then
 * gives the label its font. If the font step can't be done, the label keeps the look it was
 * created with and the dialog still works.
 */
#include "editor/commands/dialogs/key_detection_dialog.h"

#include "platform/graphics/font.h"
#include "platform/ui/controls.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/dialogs/dialog.h"

void BuildKeyDetectorDialog(LWindow* window, int x, int y, bool buttons)
{
    if (!window)
        return;
    ApplyDarkTheme(window);
    const LTextStaticStyle style;
    LTextStatic::CreateAt(window, 102, "Detected: ", style, x + 18, y + 14, 65, 21);
    LTextStatic::CreateAt(window, kDetectedKeyId, "", style, x + 89, y + 14, 293, 21);
    LTextStatic::CreateAt(window, 104, "Would you like to change the key?", style, x + 18, y + 40, 364, 21);
    // Without buttons only the three texts are made.
    if (!buttons)
        return;
    LSeparator::CreateAt(window, kDialogSeparatorId, x + 18, y + 66, 364);
    LButton::CreatePushButtonAt(window, kCmdCancel, "Cancel", x + 168, y + 82, 100, 21);
    LButton::CreatePushButtonAt(window, kCmdOK, "Change Key", x + 282, y + 82, 100, 21);
    if (!window->view)
        return;
    LButton::SetCancelKey(window->view.get());
    LButton::SetDefaultKey(window->view.get(), kCmdOK);
}

void KeyDetectorDlg::Create()
{
    LTextStatic::SetText(this, kDetectedKeyId, key_.c_str());
}

void KeyDetectorDlg::OnReady()
{
    KRSmallParamDialog::OnReady();
    // The label is looked up by id again, because no pointer to it is kept; a dialog without a
    // view has nothing to style.
    platform::View* key = view ? LControl::Find(view.get(), kDetectedKeyId) : nullptr;
    if (!key)
        return;
    LGuiFont font;
    LGuiFont::CreateVariant(&font, nullptr, nullptr, 0, 0, 0, 0, float(GetBackingScaleFactor(key)));
    auto* label = dynamic_cast<platform::TextLabel*>(key);
    // Both the label type and a created font are needed before the fields below are touched.
    if (!label || !font.font)
        return;
    // A GTK label takes the size as its CSS font size, laid out by Pango.
    label->bold = font.font->Bold();
    label->pointSize = font.font->PointSize();
    // The fields are set directly, so the control is told of the change and then asked to redraw.
    platform::ControlChanged(label);
    label->SetNeedsDisplay();
}

bool RunKeyDetectorDialog(platform::View* owner, const char* key)
{
    KeyDetectorDlg dialog(key);
    LDialogGenData record;
    SetDialogGenData(&record, 400, 119, "Key Detector", false, BuildKeyDetectorDialog);
    return dialog.RunDialog(owner, record);
}

#include "toolkit/paint/dialogs/prompt_dialog.h"

#include "platform/ui/text_field.h"
#include "toolkit/controls/text_input.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/layout/layout_table.h"

#include <langinfo.h>

#include <cstdio>
#include <cstring>

namespace {

int Units(double units, double metric)
{
    return int(units * metric + 0.5);
}

} // namespace

void CreatePromptControls(LWindow* window, int x, int y, bool create)
{
    if (!window)
        return;
    LTextStatic::CreateAt(window, kPromptLabelId, "Put your text here:", LTextStaticStyle{}, x + 18, y + 14, 444,
                          21);
    LTextInput::CreateAt(window, kPromptInputId, 0, x + 18, y + 40, 444);
    LSeparator::CreateAt(window, kDialogSeparatorId, x + 18, y + 72, 444);
    if (!create)
        return;
    LButton::CreatePushButtonAt(window, kCmdHelp, "", x + 18, y + 88, 21, 21);
    LButton::CreatePushButtonAt(window, kCmdOK, "OK", x + 362, y + 88, 100, 21);
    LButton::CreatePushButtonAt(window, kCmdCancel, "Cancel", x + 248, y + 88, 100, 21);
    if (window->view) {
        LButton::SetDefaultKey(window->view.get(), kCmdOK);
        LButton::SetCancelKey(window->view.get());
    }
}

LDialogGenData PromptDialogRecord()
{
    LDialogGenData record;
    SetDialogGenData(&record, 480, 125, "Enter your text", false, CreatePromptControls);
    return record;
}

bool IsDecimalText(const char* text, char separator)
{
    if (!text || !*text)
        return false;
    const char* p = text;
    if (*p == '-')
        ++p;
    bool digit = false, point = false;
    for (; *p; ++p) {
        if (*p >= '0' && *p <= '9') {
            digit = true;
        } else if (*p == separator && !point) {
            point = true;
        } else {
            return false;
        }
    }
    // A sign or a separator alone is no number.
    return digit;
}

char LocaleDecimalSeparator()
{
    const char* dp = nl_langinfo(RADIXCHAR);
    return dp && *dp ? dp[0] : '.';
}

PromptDialog::PromptDialog(char* text, const char* title, const char* label, const char* helpTopic,
                           const char* placeholder, const char* okCaption)
    : text(text), title(title), label(label), helpTopic(helpTopic), placeholder(placeholder), okCaption(okCaption)
{
}

void PromptDialog::Create()
{
    SetTitle(title ? title : "");
    char labelText[260];
    if (label)
        std::snprintf(labelText, sizeof labelText, "%s", label);
    else
        std::snprintf(labelText, sizeof labelText, "%s:", title ? title : "");
    LTextStatic::SetText(this, kPromptLabelId, labelText);
    if (placeholder)
        LTextInput::SetPrompt(this, kPromptInputId, placeholder);
    LTextField::SetText(this, kPromptInputId, text ? text : "");
    if (auto* field = dynamic_cast<plat::TextField*>(LControl::Find(view.get(), kPromptInputId)))
        field->SelectAll();
    LButton::SetText(view.get(), kCmdOK, okCaption ? okCaption : "OK");

    const double cw = charWidthPixels, lh = charHeightPixels;
    LGUILayoutTable* inner =
        rootTable.ResetWithMargins(Units(2, cw), Units(0.94, lh), Units(2, cw), Units(0.94, lh));
    inner->BeginRow();
    inner->AddControl(kPromptLabelId, Units(5, cw), Units(1, lh), 100, 0);
    inner->BeginRow();
    inner->AddSpacer(Units(0.59, lh), 0);
    inner->BeginRow();
    inner->AddControl(kPromptInputId, Units(5, cw), Units(1.23, lh), 100, 0);
    inner->BeginRow();
    inner->AddSpacer(Units(0.59, lh), 0);
    inner->CloseRow();
    rootTable.AddDialogButtonRow(true, true, true, 0, -1, -1, -1);

    CenterOnOwner();
    int width, height;
    GetSize(&width, &height);
    Relayout(width, height);
}

void PromptDialog::Relayout(int width, int height)
{
    plat::View* help = LControl::Find(view.get(), kCmdHelp);
    if (help && !helpTopic)
        help->SetHidden(true);
    rootTable.Layout(this, 0, 0, width, height);
    // The row keeps its place for OK and Cancel; Help stays away.
    if (help && !helpTopic)
        help->SetHidden(true);
}

void PromptDialog::ReadInput()
{
    if (text)
        LTextField::GetText(this, kPromptInputId, text, 260);
}

bool PromptDialog::Refuse(const char* message)
{
    LWindow::ShowControlBubbleTip(this, &bubbleTip, kPromptInputId, message);
    return false;
}

bool PromptDialog::OnOK()
{
    ReadInput();
    return true;
}

void PromptDialog::ShowHelp()
{
    OpenHelpTopic(helpTopic ? helpTopic : "index");
}

bool NonEmptyPromptDialog::OnOK()
{
    ReadInput();
    if (text && !*text && emptyMessage && *emptyMessage)
        return Refuse(emptyMessage);
    return true;
}

bool DecimalPromptDialog::OnOK()
{
    ReadInput();
    if (!text || !*text || IsDecimalText(text, LocaleDecimalSeparator()))
        return true;
    return Refuse(kDecimalRefusal);
}

bool AskForText(char* text, const char* title, plat::View* ownerView, const char* label, const char* helpTopic,
                const char* okCaption)
{
    PromptDialog dialog(text, title, label, helpTopic, nullptr, okCaption);
    return dialog.RunDialog(ownerView, PromptDialogRecord());
}

bool AskForDecimal(char* text, const char* title, plat::View* ownerView)
{
    DecimalPromptDialog dialog(text, title, nullptr, nullptr, nullptr, "OK");
    return dialog.RunDialog(ownerView, PromptDialogRecord());
}

#include "net/mail/email_settings_dialog.h"

#include "core/files/process.h"
#include "core/net/tcp.h"
#include "core/settings/enciphered_setting.h"
#include "core/settings/maker_hosts.h"
#include "core/settings/settings_store.h"
#include "net/cloud/google_auth.h"
#include "net/cloud/microsoft_auth.h"
#include "net/mail/email_settings.h"
#include "net/mail/smtp_client.h"
#include "platform/ui/controls.h"
#include "toolkit/controls/combo_box.h"
#include "toolkit/controls/text_input.h"
#include "toolkit/controls/value_controls.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/dialogs/progress_window.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr size_t kFieldLimit = 259;

std::string Trimmed(const char* text)
{
    const char* begin = text;
    while (*begin && static_cast<unsigned char>(*begin) <= ' ')
        ++begin;
    const char* end = begin + std::strlen(begin);
    while (end > begin && static_cast<unsigned char>(end[-1]) <= ' ')
        --end;
    return std::string(begin, end);
}

std::string ReadEmailText(const char* name)
{
    char value[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, kEmailSection, name, "", value);
    return value;
}

void WriteEmailText(const char* name, const std::string& value)
{
    WriteSettingString(kSettingsCurrentUser, kEmailSection, name, value.c_str());
}

void WriteEmailFlag(const char* name, bool on)
{
    WriteSettingString(kSettingsCurrentUser, kEmailSection, name, on ? "1" : "0");
}

std::string FieldText(LWindow* window, int32_t id)
{
    char text[kFieldLimit + 1];
    LTextField::GetText(window, id, text, sizeof text);
    return Trimmed(text);
}

// The index (separators not counted) of the first provider row from index 1
// on whose text holds the bracketed host; -1 when none does.
int FindProviderRow(const std::string& host)
{
    char wanted[kFieldLimit + 1];
    std::snprintf(wanted, sizeof wanted, "[%s]", host.c_str());
    EmailProviderRows rows = GetEmailProviderRows();
    int index = 0;
    for (size_t r = 0; r < rows.count; ++r) {
        if (!*rows.rows[r])
            continue;
        if (index >= 1 && std::strstr(rows.rows[r], wanted))
            return index;
        ++index;
    }
    return -1;
}

// Labels show their state by their colour.
void EnableControl(LWindow* window, int32_t id, bool enable)
{
    platform::View* control = window->view ? LControl::Find(window->view.get(), id) : nullptr;
    if (dynamic_cast<platform::TextLabel*>(control))
        LControl::EnableView(control, enable);
    else
        LControl::Enable(window, id, enable);
}

bool IsOn(LWindow* window, int32_t id)
{
    return window->view && LButton::GetState(window->view.get(), id) == 1;
}

} // namespace

void EmailSettingsDialog::CreateControls(LWindow* window, int x, int y, bool create)
{
    if (!window)
        return;
    ApplyDarkTheme(window);
    const LTextStaticStyle label;
    LGroup::CreateAt(window, kEmailMethodGroupId, "Send Method", x + 18, y + 14, 604, 292);
    LButton::StartRadioGroup(window);
    LButton::CreateRadioButton(window, kEmailMailProgramId, kEmailMailProgramText, x + 30, y + 40, 578, 21);
    LButton::CreateRadioButton(window, kEmailSendmailId, "Use sendmail unix default script", x + 30, y + 66,
                               578, 21);
    LButton::CreateRadioButton(window, kEmailDirectId,
                               "Send directly to other side (work as own SMTP server)", x + 30, y + 92, 578,
                               21);
    LButton::CreateRadioButton(window, kEmailSmtpId, "Use SMTP to send email directly to the mail server",
                               x + 30, y + 118, 578, 21);
    LTextStatic::CreateAt(window, kEmailHostLabelId, "SMTP Mail Host:", label, x + 54, y + 156, 154, 21);
    LComboBox::CreateAt(window, kEmailHostId, x + 208, y + 154, 400);
    LTextStatic::CreateAt(window, kEmailUserLabelId, "User Name:", label, x + 54, y + 188, 146, 21);
    LTextInput::CreateAt(window, kEmailUserId, 0, x + 208, y + 186, 240);
    LTextStatic::CreateAt(window, kEmailPasswordLabelId, "Password:", label, x + 54, y + 220, 146, 21);
    LTextInput::CreateAt(window, kEmailPasswordId, kTextInputPassword, x + 208, y + 218, 240);
    LButton::CreateCheckBox(window, kEmailTlsId, "Use secure connection (SSL/TLS) if available", x + 54,
                            y + 250, 554, 21);
    LButton::CreateCheckBox(window, kEmailFallbackId, "If server is down, attempt to send directly", x + 54,
                            y + 276, 554, 21);
    LGroup::CreateAt(window, kEmailReplyGroupId, "Default Reply Email", x + 18, y + 316, 604, 62);
    LTextStatic::CreateAt(window, kEmailReplyLabelId, "Default reply email:", label, x + 30, y + 344, 170,
                          21);
    LTextInput::CreateAt(window, kEmailReplyId, 0, x + 208, y + 342, 400);
    LSeparator::CreateAt(window, kDialogSeparatorId, x + 18, y + 388, 604);
    if (!create)
        return;
    LButton::CreatePushButtonAt(window, kCmdHelp, "", x + 18, y + 404, 21, 21);
    LButton::CreatePushButtonAt(window, kCmdOK, "OK", x + 522, y + 404, 100, 21);
    LButton::CreatePushButtonAt(window, kCmdCancel, "Cancel", x + 408, y + 404, 100, 21);
    if (window->view) {
        LButton::SetDefaultKey(window->view.get(), kCmdOK);
        LButton::SetCancelKey(window->view.get());
    }
}

void EmailSettingsDialog::Create()
{
    platform::View* v = view.get();
    if (!v)
        return;
    ApplyEmailDefaults();

    // Without the sendmail program its method cannot be chosen; the default stands.
    int32_t method = kEmailMailProgramId;
    if (ReadEmailFlag(kEmailSendDirect))
        method = kEmailDirectId;
    else if (ReadEmailFlag(kEmailUseSmtpHost))
        method = kEmailSmtpId;
    else if (ReadEmailFlag(kEmailUseSendmail) && IsSendmailAvailable())
        method = kEmailSendmailId;
    LButton::SetState(v, method, 1);
    LButton::SetState(v, kEmailFallbackId, ReadEmailFlag(kEmailDirectFallback) ? 1 : 0);

    LComboBox::SetPrompt(v, kEmailHostId, kEmailHostPlaceholder);
    LTextInput::SetPrompt(this, kEmailReplyId, kEmailReplyPlaceholder);
    EmailProviderRows rows = GetEmailProviderRows();
    for (size_t r = 0; r < rows.count; ++r) {
        if (*rows.rows[r])
            LComboBox::AppendItem(v, kEmailHostId, rows.rows[r]);
        else
            LComboBox::AddSeparator(v, kEmailHostId);
    }

    std::string host = ReadEmailText(kEmailSmtpHost);
    LTextField::SetText(this, kEmailReplyId, ReadEmailText(kEmailReplyTo).c_str());
    if (!host.empty()) {
        int index = FindProviderRow(host);
        if (index >= 0)
            LComboBox::SetSelectedIndex(v, kEmailHostId, index);
        else
            LComboBox::SetText(this, kEmailHostId, host.c_str());
    }
    LComboBox::SetSelectionChangeCommand(v, kEmailHostChosenCommand);

    LTextField::SetText(this, kEmailUserId, ReadEmailText(kEmailSmtpUserName).c_str());
    char password[260];
    ReadEncipheredSetting(kEmailSection, kEmailSmtpPassword, password);
    LTextField::SetText(this, kEmailPasswordId, password);
    std::memset(password, 0, sizeof password);
    LButton::SetState(v, kEmailTlsId, ReadEmailFlag(kEmailUseTls) ? 1 : 0);

    CenterOnOwner();
    UpdateControls();
}

void EmailSettingsDialog::OnCommand(int command, int extra)
{
    if (command == kEmailHostChosenCommand || command == kEmailHostChosenAgainCommand) {
        platform::View* v = view.get();
        if (v && LComboBox::GetSelectedIndex(v, kEmailHostId) >= 0) {
            char text[260];
            LComboBox::GetText(v, kEmailHostId, text);
            LButton::SetState(v, kEmailTlsId, std::strstr(text, ":25") ? 0 : 1);
        }
        return;
    }
    LWindow::OnCommand(command, extra);
}

void EmailSettingsDialog::UpdateControls()
{
    if (!view)
        return;
    const bool smtp = IsOn(this, kEmailSmtpId);
    const bool direct = IsOn(this, kEmailDirectId);
    EnableControl(this, kEmailMailProgramId, true);
    EnableControl(this, kEmailSendmailId, IsSendmailAvailable());
    for (int32_t id : {kEmailHostId, kEmailHostLabelId, kEmailUserId, kEmailUserLabelId, kEmailPasswordId,
                       kEmailPasswordLabelId, kEmailFallbackId, kEmailTlsId})
        EnableControl(this, id, smtp);
    EnableControl(this, kEmailReplyId, smtp || direct);
    EnableControl(this, kEmailReplyLabelId, smtp || direct);
}

int EmailSettingsDialog::SignInToRelay(const char* host)
{
    const std::string relay = host;
    return RunFunctionWithProgress(
        this, view.get(), "Authenticating User",
        [relay](LTaskContext* ctx) {
            int status = ValidateSmtpOAuthToken(ctx, relay.c_str());
            if (status != kNetFailed)
                return status;
            if (relay == kGmailSmtpHost)
                return AuthorizeGoogleInBrowser(ctx, kGmailAuthSection, GmailSendScope().c_str());
            return AuthorizeMicrosoftInBrowser(ctx, OutlookSmtpScope().c_str());
        },
        2);
}

bool EmailSettingsDialog::OnOK()
{
    platform::View* v = view.get();
    if (!v)
        return false;
    char hostText[260];
    LComboBox::GetText(v, kEmailHostId, hostText);
    std::string host = Trimmed(hostText);
    if (!host.empty() && LComboBox::GetSelectedIndex(v, kEmailHostId) != 0) {
        size_t open = host.find('[');
        if (open != std::string::npos) {
            size_t close = host.find(']', open + 1);
            host = host.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
        }
        if (host.size() > kFieldLimit)
            host.resize(kFieldLimit);
    } else {
        host.clear();
    }

    const std::string user = FieldText(this, kEmailUserId);
    std::string password = FieldText(this, kEmailPasswordId);
    const std::string reply = FieldText(this, kEmailReplyId);
    const bool tls = IsOn(this, kEmailTlsId);
    const bool smtp = IsOn(this, kEmailSmtpId);
    const bool direct = IsOn(this, kEmailDirectId);

    if (smtp || direct) {
        if (reply.empty()) {
            ShowControlBubbleTip(this, &bubbleTip, kEmailReplyId, kEmailNoReplyMessage);
            return false;
        }
        if (!IsValidEmailAddressList(reply.c_str())) {
            ShowControlBubbleTip(this, &bubbleTip, kEmailReplyId, kEmailBadReplyMessage);
            return false;
        }
    }
    if (smtp) {
        // The sign-in shows its own messages when it fails.
        if (IsOAuthSmtpHost(host.c_str()) && SignInToRelay(host.c_str()) != 0)
            return false;
        if (host.empty()) {
            ShowControlBubbleTip(this, &bubbleTip, kEmailHostId, kEmailNoHostMessage);
            return false;
        }
        if (user.empty()) {
            ShowControlBubbleTip(this, &bubbleTip, kEmailUserId, kEmailNoUserMessage);
            return false;
        }
        if (password.empty()) {
            ShowControlBubbleTip(this, &bubbleTip, kEmailPasswordId, kEmailNoPasswordMessage);
            return false;
        }
        WriteEmailFlag(kEmailDirectFallback, IsOn(this, kEmailFallbackId));
    }

    WriteEmailFlag(kEmailSendDirect, direct);
    WriteEmailFlag(kEmailUseMailProgram, IsOn(this, kEmailMailProgramId));
    WriteEmailFlag(kEmailUseSendmail, IsOn(this, kEmailSendmailId));
    WriteEmailFlag(kEmailUseSmtpHost, smtp);
    WriteEmailText(kEmailSmtpHost, host);
    WriteEmailText(kEmailSmtpUserName, user);
    WriteEncipheredSetting(kEmailSection, kEmailSmtpPassword, password.c_str());
    password.assign(password.size(), '\0');
    WriteEmailText(kEmailReplyTo, reply);
    WriteEmailFlag(kEmailUseTls, tls);
    WriteEmailFlag(kEmailSettingsViewed, true);
    return true;
}

void EmailSettingsDialog::ShowHelp()
{
    char host[260];
    GetMakerHost(MakerHost::kHelpSite, host);
    char url[2048];
    std::snprintf(url, sizeof url, "https://%s/kb/%d.html", host, kEmailSettingsHelpArticle);
    OpenURL(url);
}

LDialogGenData EmailSettingsDialogRecord()
{
    LDialogGenData record;
    SetDialogGenData(&record, 640, 441, "Email Settings", true, EmailSettingsDialog::CreateControls);
    return record;
}

bool RunEmailSettingsDialog(LWindow* owner)
{
    EmailSettingsDialog dialog;
    return dialog.RunDialog(owner ? owner->view.get() : nullptr, EmailSettingsDialogRecord());
}

#pragma once

// The "Email Settings" dialog: the send method, the relay host with its
// account, and the default reply address. OK checks the entries (signing in
// first for the OAuth relays) and stores them; Cancel stores nothing.

#include "toolkit/window/base/window.h"
#include "toolkit/window/dialogs/dialog.h"

#include <cstdint>

inline constexpr int32_t kEmailMethodGroupId = 101;
inline constexpr int32_t kEmailMailProgramId = 104;
inline constexpr int32_t kEmailSendmailId = 105;
inline constexpr int32_t kEmailDirectId = 106;
inline constexpr int32_t kEmailSmtpId = 108;
inline constexpr int32_t kEmailHostId = 110;
inline constexpr int32_t kEmailHostLabelId = 111;
inline constexpr int32_t kEmailUserId = 113;
inline constexpr int32_t kEmailUserLabelId = 114;
inline constexpr int32_t kEmailPasswordId = 115;
inline constexpr int32_t kEmailPasswordLabelId = 116;
inline constexpr int32_t kEmailTlsId = 117;
inline constexpr int32_t kEmailFallbackId = 118;
inline constexpr int32_t kEmailReplyGroupId = 122;
inline constexpr int32_t kEmailReplyId = 123;
inline constexpr int32_t kEmailReplyLabelId = 124;
// Commands of the host list that set the TLS box from the chosen row.
inline constexpr int32_t kEmailHostChosenCommand = 9000;
inline constexpr int32_t kEmailHostChosenAgainCommand = 9001;

inline constexpr int32_t kEmailSettingsHelpArticle = 10018;

inline constexpr const char* kEmailMailProgramText = "Use your mail program (xdg-email) to send email";
inline constexpr const char* kEmailHostPlaceholder = "smtp.example.com";
inline constexpr const char* kEmailReplyPlaceholder = "you@example.com";

inline constexpr const char* kEmailNoReplyMessage =
    "If you choose SMTP you must enter a valid reply-to address. Enter your email address.";
inline constexpr const char* kEmailBadReplyMessage = "Please enter a valid reply-to email address.";
inline constexpr const char* kEmailNoHostMessage =
    "If you choose SMTP you must enter an SMTP mail host. Call "
    "your ISP if you don't know what your SMTP mail host is.";
inline constexpr const char* kEmailNoUserMessage =
    "If your SMTP server requires authentication, you must enter "
    "a SMTP username to connect to your server.";
inline constexpr const char* kEmailNoPasswordMessage =
    "If your SMTP server requires authentication, you must "
    "enter a valid SMTP password to connect to your server.";

class EmailSettingsDialog : public LLayoutWindow
{
public:
    void Create() override;
    bool OnOK() override;
    void UpdateControls() override;
    void OnCommand(int command, int extra) override;
    void ShowHelp() override;

    // The controls at their places from (x, y); the buttons only with create.
    static void CreateControls(LWindow* window, int x, int y, bool create);

private:
    // The sign-in of an OAuth relay in a progress window over the dialog:
    // 0 when a usable token is stored afterwards.
    int SignInToRelay(const char* host);
};

// 640 x 441, "Email Settings", EmailSettingsDialog::CreateControls.
LDialogGenData EmailSettingsDialogRecord();

// Runs the dialog over the owner (null: the screen); true on OK.
bool RunEmailSettingsDialog(LWindow* owner);

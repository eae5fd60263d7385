#pragma once

// The e-mail settings (section "Email"): how mail leaves the program, the
// relay account and the reply address; their first-use defaults; the
// well-known providers offered for the relay; and the check of the address
// lists the mail dialogs ask for.

#include <cstddef>

constexpr const char* kEmailSection = "Email";

// Value names of the section. Booleans are "0" or "1".
constexpr const char* kEmailDefaultsSet = "DefaultsSet";
constexpr const char* kEmailSmtpHost = "MailSMTPHost";
constexpr const char* kEmailReplyTo = "ReplyToEmail";
constexpr const char* kEmailUseMailProgram = "UseAppleMail";
constexpr const char* kEmailUseSendmail = "UseSendMail";
constexpr const char* kEmailUseSmtpHost = "UseSMTPHost";
constexpr const char* kEmailSendDirect = "SendDirect";
constexpr const char* kEmailDirectFallback = "SMTPDownSend";
constexpr const char* kEmailSmtpUserName = "SMTPUserName";
constexpr const char* kEmailSmtpPassword = "SMTPPassword"; // enciphered
constexpr const char* kEmailUseTls = "UseSSL";
constexpr const char* kEmailSettingsViewed = "SetViewed";
constexpr const char* kEmailSendmailProgram = "SendmailProgram"; // absolute path; empty: the system's

// A stored boolean: set when the value is not empty and does not begin with
// '0'. A missing value counts as missingIsSet (the sender treats a missing
// "UseAppleMail" and "UseSMTPHost" as set, the dialog treats every missing
// value as not set).
bool ReadEmailFlag(const char* name, bool missingIsSet = false);

// The way the sender takes, in this order: the mail program, sendmail, the
// relay host, otherwise delivery straight to the recipients' exchangers.
enum class EmailSendMethod
{
    kMailProgram,
    kSendmail,
    kSmtpRelay,
    kDirect,
};
EmailSendMethod ReadEmailSendMethod();

// The first-use defaults, once per user: writes "DefaultsSet" and, when the
// system names a relay and an account, "MailSMTPHost" and "ReplyToEmail".
void ApplyEmailDefaults();
// The system's own SMTP host and mail account (260 bytes each, emptied
// first). Linux desktops keep no system-wide mail account, so this is false.
bool GetSystemMailSettings(char host[260], char account[260]);

// One or more valid addresses joined by commas, each comma optionally
// followed by blanks. Blanks alone between addresses, a leading or trailing
// blank, a trailing comma and an empty text fail.
bool IsValidEmailAddressList(const char* text);

// The sendmail program the sendmail method runs: the setting
// "SendmailProgram" when it is an absolute path, else /usr/sbin/sendmail; that
// method is offered only when it exists and is executable. Tests point it
// elsewhere (null returns to the setting).
const char* SendmailProgramPath();
void SetSendmailProgramPath(const char* path);
bool IsSendmailAvailable();

// The program that hands a message to the user's mail program.
constexpr const char* kMailProgramOpener = "xdg-email";

// The provider rows of the relay host list, in order, with an empty text
// where the separator goes: "--Most Popular--", nine popular providers,
// the separator, then the full list in alphabetical order. Each provider row
// reads "Name [host]" or "Name [host:25]".
struct EmailProviderRows
{
    const char* const* rows;
    size_t count; // separator included
};
EmailProviderRows GetEmailProviderRows();
constexpr const char* kEmailProviderHeader = "--Most Popular--";

#include "net/mail/email_settings.h"

#include "core/net/http_request.h"
#include "core/settings/settings_store.h"

#include <unistd.h>

#include <string>

namespace {

constexpr const char* kDefaultSendmail = "/usr/sbin/sendmail";

// A test's stand-in; empty when none is set.
std::string& SendmailOverride()
{
    static std::string path;
    return path;
}

// The host of each row is ours to choose; the six ":25" rows are relays that
// take submissions on port 25 only, without TLS.
const char* const kProviderRows[] = {
    kEmailProviderHeader,
    "Gmail [smtp.gmail.com]",
    "Hotmail / Live [smtp-mail.outlook.com]",
    "Outlook [smtp-mail.outlook.com]",
    "Office 365 [smtp.office365.com]",
    "Yahoo Mail [smtp.mail.yahoo.com]",
    "AOL [smtp.aol.com]",
    "AT&T [smtp.mail.att.net]",
    "Comcast [smtp.comcast.net]",
    "Verizon [smtp.verizon.net]",
    "",
    "1&1 (1and1) [smtp.1and1.com]",
    "1&1 Deutschland [smtp.1und1.de]",
    "163 [smtp.163.com]",
    "AOL [smtp.aol.com]",
    "AT&T [smtp.mail.att.net]",
    "BT Connect [mail.btconnect.com:25]",
    "BT Openworld [mail.btopenworld.com:25]",
    "BT Internet [mail.btinternet.com:25]",
    "Comcast [smtp.comcast.net]",
    "Daum [smtp.daum.net]",
    "EarthLink [smtpauth.earthlink.net]",
    "freenet [mx.freenet.de]",
    "Gmail [smtp.gmail.com]",
    "GMX.com [mail.gmx.com]",
    "GMX.net [mail.gmx.net]",
    "Hanmail [smtp.hanmail.net]",
    "Hotmail [smtp.live.com]",
    "Laposte [smtp.laposte.net]",
    "Live [smtp.live.com]",
    "Mail.com [smtp.mail.com]",
    "Mail.ru [smtp.mail.ru]",
    "Naver [smtp.naver.com]",
    "NTL [smtp.ntlworld.com]",
    "O2 UK [smtp.o2.co.uk:25]",
    "O2 Online Deutschland [mail.o2online.de:25]",
    "Office 365 [smtp.office365.com]",
    "Orange [smtp.orange.net]",
    "Outlook [smtp-mail.outlook.com]",
    "QQ [smtp.qq.com]",
    "Rackspace [secure.emailsrvr.com]",
    "Rambler [smtp.rambler.ru]",
    "Sina [smtp.sina.com:25]",
    "T-Online Deutschland [securesmtp.t-online.de]",
    "Verizon [smtp.verizon.net]",
    "Verizon (Yahoo) [smtp.mail.yahoo.com]",
    "Web.de [smtp.web.de]",
    "Yahoo AU/NZ [smtp.mail.yahoo.com.au]",
    "Yahoo Mail [smtp.mail.yahoo.com]",
    "Yahoo Mail Plus [plus.smtp.mail.yahoo.com]",
    "Yahoo UK [smtp.mail.yahoo.co.uk]",
    "Yahoo Japan [smtp.mail.yahoo.co.jp]",
    "Yandex [smtp.yandex.com]",
    "zoho Mail [smtp.zoho.com]",
};

bool IsBlankOrControl(char c)
{
    return static_cast<unsigned char>(c) < 33;
}

// The address up to the next blank, tab or comma, checked whole: a long
// address is never judged by a cut copy of itself.
bool CheckNextAddress(const char** cursor)
{
    const char* start = *cursor;
    const char* p = start;
    while (*p && *p != ' ' && *p != '\t' && *p != ',')
        ++p;
    *cursor = p;
    return IsValidEmailAddress(std::string(start, p).c_str());
}

} // namespace

bool ReadEmailFlag(const char* name, bool missingIsSet)
{
    char value[kSettingTextSize];
    char key[kSettingKeySize];
    MakeSettingKey(key, kEmailSection, name);
    if (!SettingExists(kSettingsCurrentUser, key))
        return missingIsSet;
    ReadSettingString(kSettingsCurrentUser, kEmailSection, name, "", value);
    if (missingIsSet)
        return value[0] != '0';
    return value[0] && value[0] != '0';
}

EmailSendMethod ReadEmailSendMethod()
{
    if (ReadEmailFlag(kEmailUseMailProgram, true))
        return EmailSendMethod::kMailProgram;
    if (ReadEmailFlag(kEmailUseSendmail))
        return EmailSendMethod::kSendmail;
    if (ReadEmailFlag(kEmailUseSmtpHost, true))
        return EmailSendMethod::kSmtpRelay;
    return EmailSendMethod::kDirect;
}

bool GetSystemMailSettings(char host[260], char account[260])
{
    host[0] = 0;
    account[0] = 0;
    return false;
}

void ApplyEmailDefaults()
{
    if (ReadEmailFlag(kEmailDefaultsSet))
        return;
    WriteSettingString(kSettingsCurrentUser, kEmailSection, kEmailDefaultsSet, "1");
    char host[260], account[260];
    if (GetSystemMailSettings(host, account)) {
        WriteSettingString(kSettingsCurrentUser, kEmailSection, kEmailSmtpHost, host);
        WriteSettingString(kSettingsCurrentUser, kEmailSection, kEmailReplyTo, account);
    }
}

bool IsValidEmailAddressList(const char* text)
{
    if (!text)
        return false;
    const char* p = text;
    if (!CheckNextAddress(&p))
        return false;
    while (*p) {
        while (*p && IsBlankOrControl(*p))
            ++p;
        if (!*p || *p != ',')
            return false;
        ++p;
        while (*p && IsBlankOrControl(*p))
            ++p;
        if (!CheckNextAddress(&p))
            return false;
    }
    return true;
}

const char* SendmailProgramPath()
{
    static thread_local std::string path;
    if (!SendmailOverride().empty()) {
        path = SendmailOverride();
        return path.c_str();
    }
    char value[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, kEmailSection, kEmailSendmailProgram, "", value);
    // Only an absolute path: a relative one would depend on the working folder.
    path = value[0] == '/' ? value : kDefaultSendmail;
    return path.c_str();
}

void SetSendmailProgramPath(const char* path)
{
    SendmailOverride() = path ? path : "";
}

bool IsSendmailAvailable()
{
    return access(SendmailProgramPath(), X_OK) == 0;
}

EmailProviderRows GetEmailProviderRows()
{
    return {kProviderRows, sizeof kProviderRows / sizeof kProviderRows[0]};
}

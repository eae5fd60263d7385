/*
 * Checks the e-mail settings from single stored values up to the modal dialog and its browser
 * sign-in. The first tests call the address check, the readers, the defaults and the provider
 * table directly. The dialog tests run a script from OnReady inside RunDialog, note what it sees
 * in local variables, and compare those and the stored section once the loop has ended. The
 * sign-in tests replace the URL opener with a browser thread that hands a redirect back. A script
 * must close the dialog, or RunDialog does not return.
 */
#include "net/mail/email_settings.h"
#include "net/mail/email_settings_dialog.h"

#include "core/files/process.h"
#include "core/net/browser_redirect.h"
#include "core/settings/enciphered_setting.h"
#include "core/settings/maker_hosts.h"
#include "core/settings/settings_fixture_helper.h"
#include "core/settings/settings_store.h"
#include "net/cloud/google_auth.h"
#include "net/cloud/microsoft_auth.h"
#include "net/mail/smtp_client.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/application.h"
#include "platform/ui/controls.h"
#include "platform/ui/headless/inject.h"
#include "platform/ui/text_field.h"
#include "tests/net/cloud/drive_server_helper.h"
#include "tests/net/cloud/onedrive_server_helper.h"
#include "toolkit/controls/combo_box.h"
#include "toolkit/controls/dark/dark_theme.h"
#include "toolkit/controls/text_input.h"
#include "toolkit/controls/tooltip.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/toolkit_window_helper.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

// The fallback "<missing>" tells an absent value from one stored as an empty string, a difference
// several tests below depend on.
std::string Stored(const char* name)
{
    char value[260];
    ReadSettingString(kSettingsCurrentUser, kEmailSection, name, "<missing>", value);
    return value;
}

void Store(const char* name, const char* value)
{
    WriteSettingString(kSettingsCurrentUser, kEmailSection, name, value);
}

// Every value of the section the dialog or the defaults may write, with
// the password's enciphered twin.
std::map<std::string, std::string> Snapshot()
{
    // Absent names are entered as "<missing>", so comparing two snapshots also reveals a value
    // that was created or deleted in between. A new setting must be added to this list, or the
    // Cancel tests will not notice it being written.
    std::map<std::string, std::string> values;
    for (const char* name :
         {kEmailDefaultsSet, kEmailSmtpHost, kEmailReplyTo, kEmailUseMailProgram, kEmailUseSendmail,
          kEmailUseSmtpHost, kEmailSendDirect, kEmailDirectFallback, kEmailSmtpUserName, kEmailSmtpPassword,
          kEmailUseTls, kEmailSettingsViewed, "__SMTPPassword"})
        values[name] = Stored(name);
    return values;
}

TEST(EmailAddressList, CommasWithOrWithoutBlanksJoinValidAddresses)
{
    // Whole addresses are checked, also past 259 bytes (up to the 320 an
    // address may have).
    const std::string longValid = std::string(64, 'l') + "@" + std::string(196, 'd') + ".com";
    // 264 bytes that are wrong only in the last one. Cut to 259 bytes the text would end in 'a'
    // and look valid, so a check working on a shortened copy would accept it.
    const std::string longCutValid = std::string(64, 'l') + "@b.c" + std::string(195, 'a') + "-";
    ASSERT_GT(longValid.size(), 259u);
    ASSERT_GT(longCutValid.size(), 259u);
    struct Case
    {
        std::string text;
        bool valid;
    } cases[] = {
        {"ann@example.com", true},
        {"ann@example.com,bob@example.org", true},
        {"ann@example.com, bob@example.org", true},
        {"ann@example.com ,bob@example.org", true},
        {"ann@example.com,\t  bob@example.org,cy@mail.example.net", true},
        {"ann@example.com bob@example.org", false},
        {" ann@example.com", false},
        {"ann@example.com ", false},
        {"ann@example.com,", false},
        {"ann@example.com, ", false},
        {"ann@example.com,,bob@example.org", false},
        {"", false},
        {" ", false},
        {",", false},
        {"ann", false},
        {"ann@example.com;bob@example.org", false},
        {"ann@example.com,bob", false},
        {longValid, true},
        {longCutValid, false},
    };
    // Blanks and tabs are allowed only around a comma between two addresses. At either end of the
    // text they make the list invalid, as do a trailing comma, two commas in a row and a
    // semicolon.
    for (const Case& c : cases)
        EXPECT_EQ(IsValidEmailAddressList(c.text.c_str()), c.valid) << "'" << c.text << "'";
    EXPECT_FALSE(IsValidEmailAddressList(nullptr));
}

class EmailSettingsStore : public SettingsSandbox
{
};

// The same reader serves two callers with different fallbacks. The second half shows how the flags
// combine into one send method.
TEST_F(EmailSettingsStore, FlagsAndTheSendersChoiceFollowTheReadingRules)
{
    // The dialog's rule: set when not empty and not beginning with '0'.
    EXPECT_FALSE(ReadEmailFlag(kEmailUseTls));
    EXPECT_TRUE(ReadEmailFlag(kEmailUseTls, true)) << "missing counts as set where the sender says so";
    const struct
    {
        const char* value;
        // dialog is the answer without a fallback, sender the one with the fallback true. They
        // differ for an empty value, which counts like a missing one; "00" is off for both because
        // its first character is '0'.
        bool dialog, sender;
    } flags[] = {
        {"", false, true}, {"0", false, false}, {"00", false, false}, {"1", true, true}, {"yes", true, true}};
    for (const auto& f : flags) {
        Store(kEmailUseTls, f.value);
        EXPECT_EQ(ReadEmailFlag(kEmailUseTls), f.dialog) << f.value;
        EXPECT_EQ(ReadEmailFlag(kEmailUseTls, true), f.sender) << f.value;
    }

    struct Case
    {
        std::vector<std::pair<const char*, const char*>> values;
        // The rows give the order of precedence. The mail program wins when its flag is missing or
        // set. Otherwise sendmail wins if its flag is set, with empty counting as off. Then comes
        // the SMTP relay unless its flag is "0", and direct sending is what remains.
        EmailSendMethod method;
    } cases[] = {
        {{}, EmailSendMethod::kMailProgram},
        {{{kEmailUseMailProgram, "0"}}, EmailSendMethod::kSmtpRelay},
        {{{kEmailUseMailProgram, "0"}, {kEmailUseSendmail, "1"}}, EmailSendMethod::kSendmail},
        {{{kEmailUseMailProgram, "0"}, {kEmailUseSendmail, ""}}, EmailSendMethod::kSmtpRelay},
        {{{kEmailUseMailProgram, "0"}, {kEmailUseSendmail, "0"}, {kEmailUseSmtpHost, "0"}},
         EmailSendMethod::kDirect},
        {{{kEmailUseMailProgram, "1"}, {kEmailUseSendmail, "1"}}, EmailSendMethod::kMailProgram},
        {{{kEmailUseMailProgram, "0"}, {kEmailUseSmtpHost, "1"}, {kEmailSendDirect, "1"}},
         EmailSendMethod::kSmtpRelay},
    };
    for (const Case& c : cases) {
        // Clears the four flags first, so that a value from the row before cannot decide this one.
        for (const char* name :
             {kEmailUseMailProgram, kEmailUseSendmail, kEmailUseSmtpHost, kEmailSendDirect})
            DeleteSetting(kEmailSection, name);
        for (const auto& [name, value] : c.values)
            Store(name, value);
        // The message is the number of values in the row, which helps to find the row that failed.
        EXPECT_EQ(ReadEmailSendMethod(), c.method) << c.values.size();
    }
}

TEST_F(EmailSettingsStore, DefaultsAreAppliedOnceAndTakeNothingFromTheSystem)
{
    // Both buffers start with text, so the empty strings below prove that the call clears them
    // even though it returns false.
    char host[260] = "x", account[260] = "y";
    EXPECT_FALSE(GetSystemMailSettings(host, account));
    EXPECT_STREQ(host, "");
    EXPECT_STREQ(account, "");

    ApplyEmailDefaults();
    EXPECT_EQ(Stored(kEmailDefaultsSet), "1");
    EXPECT_EQ(Stored(kEmailSmtpHost), "<missing>");
    EXPECT_EQ(Stored(kEmailReplyTo), "<missing>");

    // A "0" is not set: applied again. Once set, later calls change nothing.
    Store(kEmailDefaultsSet, "0");
    ApplyEmailDefaults();
    EXPECT_EQ(Stored(kEmailDefaultsSet), "1");
    // "yes" also counts as set, but differs from the "1" that applying the defaults writes.
    // Finding "yes" unchanged therefore shows that the later call wrote nothing.
    Store(kEmailDefaultsSet, "yes");
    Store(kEmailSmtpHost, "mail.example.net");
    ApplyEmailDefaults();
    EXPECT_EQ(Stored(kEmailDefaultsSet), "yes");
    EXPECT_EQ(Stored(kEmailSmtpHost), "mail.example.net");
}

TEST(EmailProviders, FiftyThreeRowsAroundOneSeparator)
{
    EmailProviderRows rows = GetEmailProviderRows();
    // 54 rows are one heading, nine popular providers, one empty separator and 43 rows of the full
    // list. That leaves 52 rows with a name and a host.
    ASSERT_EQ(rows.count, 54u);
    std::vector<std::string> names, hosts;
    size_t separators = 0;
    for (size_t r = 0; r < rows.count; ++r) {
        std::string row = rows.rows[r];
        if (row.empty()) {
            ++separators;
            // The heading is row 0 and the popular providers are rows 1 to 9, so the separator
            // sits at 10.
            EXPECT_EQ(r, 10u);
            continue;
        }
        if (r == 0) {
            EXPECT_EQ(row, "--Most Popular--");
            continue;
        }
        size_t open = row.find(" [");
        ASSERT_NE(open, std::string::npos) << row;
        ASSERT_EQ(row.back(), ']') << row;
        // A second bracket would make it unclear where the host begins.
        EXPECT_EQ(row.find('[', open + 2), std::string::npos) << row;
        names.push_back(row.substr(0, open));
        // Leaves out " [" in front and "]" at the end. In "Sina [smtp.sina.com:25]" open is 4 and
        // the size is 23, so the host starts at 6 and is 23 - 4 - 3 = 16 characters long.
        hosts.push_back(row.substr(open + 2, row.size() - open - 3));
        EXPECT_FALSE(hosts.back().empty()) << row;
    }
    EXPECT_EQ(separators, 1u);
    ASSERT_EQ(names.size(), 52u);

    const std::vector<std::string> popular = {"Gmail",      "Hotmail / Live", "Outlook",
                                              "Office 365", "Yahoo Mail",     "AOL",
                                              "AT&T",       "Comcast",        "Verizon"};
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 9), popular);
    // The full list as the rows name it (the United States service and the
    // two GMX and the two mail services under the names we gave them).
    const std::vector<std::string> full = {"1&1 (1and1)",
                                           "1&1 Deutschland",
                                           "163",
                                           "AOL",
                                           "AT&T",
                                           "BT Connect",
                                           "BT Openworld",
                                           "BT Internet",
                                           "Comcast",
                                           "Daum",
                                           "EarthLink",
                                           "freenet",
                                           "Gmail",
                                           "GMX.com",
                                           "GMX.net",
                                           "Hanmail",
                                           "Hotmail",
                                           "Laposte",
                                           "Live",
                                           "Mail.com",
                                           "Mail.ru",
                                           "Naver",
                                           "NTL",
                                           "O2 UK",
                                           "O2 Online Deutschland",
                                           "Office 365",
                                           "Orange",
                                           "Outlook",
                                           "QQ",
                                           "Rackspace",
                                           "Rambler",
                                           "Sina",
                                           "T-Online Deutschland",
                                           "Verizon",
                                           "Verizon (Yahoo)",
                                           "Web.de",
                                           "Yahoo AU/NZ",
                                           "Yahoo Mail",
                                           "Yahoo Mail Plus",
                                           "Yahoo UK",
                                           "Yahoo Japan",
                                           "Yandex",
                                           "zoho Mail"};
    EXPECT_EQ(std::vector<std::string>(names.begin() + 9, names.end()), full);

    std::vector<std::string> port25;
    std::map<std::string, std::vector<std::string>> hostsOf;
    for (size_t i = 0; i < names.size(); ++i) {
        if (hosts[i].find(":25") != std::string::npos) {
            // The port has to close the host text, so a port such as 2525 would fail here instead
            // of passing as port 25.
            EXPECT_EQ(hosts[i].substr(hosts[i].size() - 3), ":25") << names[i];
            port25.push_back(names[i]);
        }
        // A provider listed among the popular ones and again in the full list gets two entries
        // here. The checks below demand the same host in both places.
        hostsOf[names[i]].push_back(hosts[i]);
    }
    // Compared in table order, so moving one of these rows fails the test as well.
    EXPECT_EQ(port25, (std::vector<std::string>{"BT Connect", "BT Openworld", "BT Internet", "O2 UK",
                                                "O2 Online Deutschland", "Sina"}));
    EXPECT_EQ(hostsOf["Gmail"], (std::vector<std::string>{kGmailSmtpHost, kGmailSmtpHost}));
    EXPECT_EQ(hostsOf["Outlook"], (std::vector<std::string>{kOutlookSmtpHost, kOutlookSmtpHost}));
    EXPECT_EQ(hostsOf["Hotmail / Live"], (std::vector<std::string>{kOutlookSmtpHost}));
    EXPECT_EQ(hostsOf["Office 365"], (std::vector<std::string>{kOffice365SmtpHost, kOffice365SmtpHost}));
    EXPECT_EQ(hostsOf["Hotmail"], hostsOf["Live"]);
    // The Hotmail and Live rows of the full list use a host with a plain password, unlike the
    // popular "Hotmail / Live" row, whose host signs in through OAuth.
    EXPECT_FALSE(IsOAuthSmtpHost(hostsOf["Hotmail"][0].c_str()));
    // Only the three OAuth rows' names carry the OAuth hosts.
    for (size_t i = 0; i < names.size(); ++i)
        if (IsOAuthSmtpHost(hosts[i].c_str()))
            EXPECT_TRUE(names[i] == "Gmail" || names[i] == "Outlook" || names[i] == "Hotmail / Live" ||
                        names[i] == "Office 365")
                << names[i];
}

// The dialog inside its modal loop, driven by a script once it is shown.
struct ScriptedEmailDialog : EmailSettingsDialog
{
    // Called inside RunDialog's loop. The script has to finish with Cancel or with an OK that is
    // accepted, since nothing else here ends the loop.
    std::function<void(ScriptedEmailDialog&)> onReady;
    void OnReady() override
    {
        if (onReady)
            onReady(*this);
    }
    platform::View* Control(int32_t id) { return LControl::Find(view.get(), id); }
    platform::Button* ButtonOf(int32_t id) { return dynamic_cast<platform::Button*>(Control(id)); }
    LCocoaComboBoxImpl* Hosts() { return dynamic_cast<LCocoaComboBoxImpl*>(Control(kEmailHostId)); }
    void Press(int32_t id) { ButtonOf(id)->PerformClick(); }
    void Type(int32_t id, const char* text) { LTextField::SetText(this, id, text); }
    bool On(int32_t id) { return LButton::GetState(view.get(), id) == 1; }
    // A label is off when its red part, scaled from 0..1 to 0..255 and rounded, equals
    // dark::kDisabledText; a label without a colour of its own counts as on. Other controls are
    // asked directly.
    bool Enabled(int32_t id)
    {
        // Labels show their state by their colour.
        if (auto* label = dynamic_cast<platform::TextLabel*>(Control(id)))
            return !(label->hasTextColor && int(label->textRed * 255 + 0.5) == dark::kDisabledText);
        return Control(id)->IsEnabled();
    }
    // The user opens the host list and picks the row (separators counted).
    void PickHostRow(int row)
    {
        Hosts()->OpenPopup();
        Hosts()->PickRow(row);
        Hosts()->ClosePopup();
    }
    std::string HostText() { return Hosts()->StringValue(); }
    // The bubble tip's text when it points at the control.
    std::string TipAt(int32_t id)
    {
        // The answer is empty both without a tip and when the tip points at another control, so
        // one comparison with the expected text checks text and place together.
        LCocoaTooltipImpl* tip = GetTipWindow(&bubbleTip);
        if (!tip || bubbleTip.control.get() != Control(id))
            return "";
        return tip->text();
    }
    // Checks closing as well as IsAlive, because a dialog that has begun to close may still have
    // its window.
    bool Open() { return IsAlive() && !closing; }
};

// Row of a provider text in the host list (the separator counted).
int RowOf(const char* text)
{
    // The index counts the heading and the separator, as PickHostRow expects. The first match
    // wins: "Gmail [smtp.gmail.com]" is in the table twice, and this gives the popular one, row 1.
    // A text not in the table gives -1.
    EmailProviderRows rows = GetEmailProviderRows();
    for (size_t r = 0; r < rows.count; ++r)
        if (std::strcmp(rows.rows[r], text) == 0)
            return int(r);
    return -1;
}

// Global because the opener is a plain function that cannot carry state of its own; SetUp empties
// it before each test.
std::vector<std::string> g_opened;
bool RecordUrl(const char* url)
{
    g_opened.push_back(url);
    return true;
}

class EmailSettingsDialogTest : public SettingsSandbox
{
protected:
    // Puts screen, click count, pointer, sendmail path and URL opener into a known state, so no
    // test depends on the machine or on the test before it.
    void SetUp() override
    {
        SettingsSandbox::SetUp();
        platform::headless::SetScreens({1920, 1080}, 1.0);
        platform::headless::ResetClickCount();
        // Parks the pointer off the screen, so that no control starts out under it.
        platform::headless::Move(nullptr, {-1000, -1000});
        // A path with no program behind it keeps the sendmail choice off, even on a machine that
        // has sendmail installed.
        SetSendmailProgramPath((folder_ + "/no-sendmail").c_str());
        g_opened.clear();
        SetURLOpener(RecordUrl);
    }
    void TearDown() override
    {
        SetSendmailProgramPath(nullptr);
        drivetest::JoinBrowsers();
        SetURLOpener(nullptr);
        // Work still posted to the run loop would otherwise run during the next test.
        while (platform::RunLoop::PendingPosts() > 0)
            platform::RunLoop::Step(false);
        // An EXPECT rather than an ASSERT, so that the base class is still torn down after a leak.
        EXPECT_TRUE(platform::Application::Shared().Windows().empty()) << "a test leaked a window";
        SettingsSandbox::TearDown();
    }
    bool Run(ScriptedEmailDialog& dialog) { return dialog.RunDialog(nullptr, EmailSettingsDialogRecord()); }
};

// The layout is checked twice: frames in a bare window filled by CreateControls, then texts and
// control types in the real dialog.
TEST_F(EmailSettingsDialogTest, ControlsSitAtTheirPlacesWithTheirTexts)
{
    LDialogGenData record = EmailSettingsDialogRecord();
    EXPECT_EQ(record.width, 640);
    EXPECT_EQ(record.height, 441);
    EXPECT_STREQ(record.title, "Email Settings");

    struct Case
    {
        int32_t id;
        platform::Rect frame;
        // Null for controls without a text to compare; those are only checked for being there.
        const char* text;
    } cases[] = {
        {kEmailMethodGroupId, {18, 14, 604, 292}, nullptr},
        {kEmailMailProgramId, {30, 40, 578, 21}, "Use your mail program (xdg-email) to send email"},
        {kEmailSendmailId, {30, 66, 578, 21}, "Use sendmail unix default script"},
        {kEmailDirectId, {30, 92, 578, 21}, "Send directly to other side (work as own SMTP server)"},
        {kEmailSmtpId, {30, 118, 578, 21}, "Use SMTP to send email directly to the mail server"},
        {kEmailHostLabelId, {54, 156, 154, 21}, "SMTP Mail Host:"},
        {kEmailUserLabelId, {54, 188, 146, 21}, "User Name:"},
        {kEmailPasswordLabelId, {54, 220, 146, 21}, "Password:"},
        {kEmailTlsId, {54, 250, 554, 21}, "Use secure connection (SSL/TLS) if available"},
        {kEmailFallbackId, {54, 276, 554, 21}, "If server is down, attempt to send directly"},
        {kEmailReplyGroupId, {18, 316, 604, 62}, nullptr},
        {kEmailReplyLabelId, {30, 344, 170, 21}, "Default reply email:"},
        {kCmdHelp, {18, 404, 21, 21}, nullptr},
        {kCmdOK, {522, 404, 100, 21}, "OK"},
        {kCmdCancel, {408, 404, 100, 21}, "Cancel"},
    };
    {
        RecordingWindow w;
        w.Open({100, 100, 700, 500});
        EmailSettingsDialog::CreateControls(&w, 0, 0, true);
        for (const Case& c : cases) {
            platform::View* v = LControl::Find(w.view.get(), c.id);
            ASSERT_NE(v, nullptr) << c.id;
            EXPECT_EQ(v->Frame(), c.frame) << c.id;
        }
        // The inputs start at their columns, on their rows.
        const struct
        {
            int32_t id;
            // The height of the inputs is left out of the comparison; only the left edge, top and
            // width are fixed.
            double x, y, width;
        } inputs[] = {{kEmailHostId, 208, 154, 400},
                      {kEmailUserId, 208, 186, 240},
                      {kEmailPasswordId, 208, 218, 240},
                      {kEmailReplyId, 208, 342, 400}};
        for (const auto& in : inputs) {
            platform::Rect f = LControl::Find(w.view.get(), in.id)->Frame();
            EXPECT_EQ(f.x, in.x) << in.id;
            EXPECT_EQ(f.y, in.y) << in.id;
            EXPECT_EQ(f.width, in.width) << in.id;
        }
        platform::View* separator = LControl::Find(w.view.get(), kDialogSeparatorId);
        ASSERT_NE(separator, nullptr);
        EXPECT_EQ(separator->Frame().y, 388);
    }

    std::string title;
    ScriptedEmailDialog d;
    d.onReady = [&](ScriptedEmailDialog& s) {
        title = s.nsWindow->Title();
        for (const Case& c : cases) {
            platform::View* v = s.Control(c.id);
            ASSERT_NE(v, nullptr) << c.id;
            // Buttons and labels keep their text in different fields, so the type decides which
            // one is read. The radio buttons and check boxes go through the button branch.
            if (auto* b = dynamic_cast<platform::Button*>(v); b && c.text)
                EXPECT_EQ(b->title, c.text) << c.id;
            if (auto* l = dynamic_cast<platform::TextLabel*>(v); l && c.text)
                EXPECT_EQ(l->text, c.text) << c.id;
        }
        EXPECT_NE(dynamic_cast<LCocoaTextInputPasswdImpl*>(s.Control(kEmailPasswordId)), nullptr);
        // The list holds the whole table, with the heading and the separator among the 54 items.
        EXPECT_EQ(s.Hosts()->manager()->numberOfItemsInComboBox(), 54);
        EXPECT_EQ(s.Hosts()->prompt(), kEmailHostPlaceholder);
        s.Press(kCmdCancel);
    };
    EXPECT_FALSE(Run(d));
    EXPECT_EQ(title, "Email Settings");
}

TEST_F(EmailSettingsDialogTest, EmptyStoreOpensOnTheMailProgramAndCancelStoresOnlyTheDefaultsMark)
{
    // Each variable starts at the opposite of what is expected, so the test also fails if the
    // script never runs.
    bool mailProgram = false, others = true, hostsEnabled = true, replyEnabled = true, sendmailEnabled = true;
    std::string host = "x", reply = "x";
    ScriptedEmailDialog d;
    d.onReady = [&](ScriptedEmailDialog& s) {
        mailProgram = s.On(kEmailMailProgramId);
        others = s.On(kEmailSendmailId) || s.On(kEmailDirectId) || s.On(kEmailSmtpId) || s.On(kEmailTlsId) ||
                 s.On(kEmailFallbackId);
        // Joined with "or": a single control left on makes this true, so the false expected below
        // proves that all of them are off.
        hostsEnabled = s.Enabled(kEmailHostId) || s.Enabled(kEmailUserId) || s.Enabled(kEmailPasswordId) ||
                       s.Enabled(kEmailTlsId) || s.Enabled(kEmailFallbackId) || s.Enabled(kEmailHostLabelId);
        replyEnabled = s.Enabled(kEmailReplyId) || s.Enabled(kEmailReplyLabelId);
        sendmailEnabled = s.Enabled(kEmailSendmailId);
        host = s.HostText();
        reply = dynamic_cast<platform::TextField*>(s.Control(kEmailReplyId))->StringValue();
        // Changes that Cancel must drop.
        s.Press(kEmailSmtpId);
        s.PickHostRow(RowOf("Comcast [smtp.comcast.net]"));
        s.Type(kEmailUserId, "ann");
        s.Type(kEmailPasswordId, "secret");
        s.Type(kEmailReplyId, "ann@example.com");
        s.Press(kCmdCancel);
    };
    EXPECT_FALSE(Run(d));
    EXPECT_TRUE(mailProgram);
    EXPECT_FALSE(others);
    EXPECT_FALSE(hostsEnabled);
    EXPECT_FALSE(replyEnabled);
    EXPECT_FALSE(sendmailEnabled) << "no sendmail program";
    EXPECT_EQ(host, "");
    EXPECT_EQ(reply, "");
    auto after = Snapshot();
    // Opening the dialog applies the defaults and writes their mark, which Cancel does not take
    // back. Everything else, including the enciphered password, must still be absent.
    for (const auto& [name, value] : after)
        EXPECT_EQ(value, name == kEmailDefaultsSet ? "1" : "<missing>") << name;
}

// Each row stores values, opens the dialog, reads the controls, changes two of them and cancels.
// The snapshots before and after must be equal.
TEST_F(EmailSettingsDialogTest, StoredValuesAreShownAndCancelKeepsThemAsTheyWere)
{
    struct Case
    {
        std::vector<std::pair<const char*, const char*>> values;
        // Asking for sendmail still shows the mail program here, as the fixture provides no
        // sendmail. With both the SMTP and the direct flag set, direct sending is shown.
        int32_t method;
        // A stored host that equals a row's host is shown as the full row text; any other host
        // appears as it was stored.
        std::string hostText;
        // Unlike RowOf, this index leaves the separator out. BT Connect is row 16 of the table
        // (heading 0, popular 1 to 9, separator 10, sixth of the full list), so 15 is expected. -1
        // means that no row is selected.
        int selected;
    } cases[] = {
        {{{kEmailUseSmtpHost, "1"}, {kEmailSmtpHost, "smtp.office365.com"}},
         kEmailSmtpId,
         "Office 365 [smtp.office365.com]",
         4},
        {{{kEmailUseSmtpHost, "1"}, {kEmailSmtpHost, "mail.btconnect.com:25"}},
         kEmailSmtpId,
         "BT Connect [mail.btconnect.com:25]",
         15},
        {{{kEmailUseSmtpHost, "1"}, {kEmailSendDirect, "1"}, {kEmailSmtpHost, "mail.example.net"}},
         kEmailDirectId,
         "mail.example.net",
         -1},
        // A part of a row's host is no match.
        {{{kEmailUseSendmail, "1"}, {kEmailSmtpHost, "gmail.com"}}, kEmailMailProgramId, "gmail.com", -1},
        {{{kEmailUseSmtpHost, "0"}, {kEmailSmtpHost, "smtp.live.com"}},
         kEmailMailProgramId,
         "Hotmail [smtp.live.com]",
         26},
    };
    // With the mark already set, opening the dialog writes nothing, which the comparison of the
    // snapshots needs.
    Store(kEmailDefaultsSet, "1");
    for (const Case& c : cases) {
        for (const auto& [name, value] : c.values)
            Store(name, value);
        Store(kEmailSmtpUserName, "ann");
        // The password is read back through the enciphered setting, so storing it as plain text
        // would not put it into the field.
        WriteEncipheredSetting(kEmailSection, kEmailSmtpPassword, "pa ss");
        Store(kEmailReplyTo, "ann@example.com");
        Store(kEmailUseTls, "1");
        Store(kEmailDirectFallback, "1");
        auto before = Snapshot();
        int32_t method = 0;
        std::string hostText, user, password, reply;
        int selected = -2;
        bool tls = false, fallback = false, replyEnabled = false;
        ScriptedEmailDialog d;
        d.onReady = [&](ScriptedEmailDialog& s) {
            // A second radio button that is on turns method into -1, so matching the expected id
            // proves that exactly one is chosen.
            for (int32_t id : {kEmailMailProgramId, kEmailSendmailId, kEmailDirectId, kEmailSmtpId})
                if (s.On(id))
                    method = method ? -1 : id;
            hostText = s.HostText();
            selected = LComboBox::GetSelectedIndex(s.view.get(), kEmailHostId);
            user = dynamic_cast<platform::TextField*>(s.Control(kEmailUserId))->StringValue();
            password = dynamic_cast<platform::TextField*>(s.Control(kEmailPasswordId))->StringValue();
            reply = dynamic_cast<platform::TextField*>(s.Control(kEmailReplyId))->StringValue();
            tls = s.On(kEmailTlsId);
            fallback = s.On(kEmailFallbackId);
            replyEnabled = s.Enabled(kEmailReplyId);
            s.Press(kEmailDirectId);
            s.Type(kEmailReplyId, "bob@example.org");
            s.Press(kCmdCancel);
        };
        EXPECT_FALSE(Run(d));
        EXPECT_EQ(method, c.method) << c.hostText;
        EXPECT_EQ(hostText, c.hostText);
        EXPECT_EQ(selected, c.selected) << c.hostText;
        EXPECT_EQ(user, "ann");
        EXPECT_EQ(password, "pa ss");
        EXPECT_EQ(reply, "ann@example.com");
        EXPECT_TRUE(tls);
        EXPECT_TRUE(fallback);
        EXPECT_EQ(replyEnabled, c.method != kEmailMailProgramId) << c.hostText;
        EXPECT_EQ(Snapshot(), before) << c.hostText;
        // Takes this row's values out again, because the next row may leave some of the same names
        // unset.
        for (const auto& [name, value] : c.values)
            DeleteSetting(kEmailSection, name);
    }
}

TEST_F(EmailSettingsDialogTest, SendmailIsOfferedOnlyWhenTheProgramExists)
{
    Store(kEmailUseMailProgram, "0");
    Store(kEmailUseSendmail, "1");
    Store(kEmailUseSmtpHost, "0");
    for (bool present : {false, true}) {
        SetSendmailProgramPath(present ? "/bin/true" : (folder_ + "/no-sendmail").c_str());
        // Starting from the wrong answers for this round, the checks pass only if the script has
        // set all three.
        bool enabled = !present, chosen = !present, mailProgram = present;
        ScriptedEmailDialog d;
        d.onReady = [&](ScriptedEmailDialog& s) {
            enabled = s.Enabled(kEmailSendmailId);
            chosen = s.On(kEmailSendmailId);
            mailProgram = s.On(kEmailMailProgramId);
            // OK goes through without a reply address, since neither the mail program nor sendmail
            // asks for one.
            s.Press(kCmdOK);
        };
        EXPECT_TRUE(Run(d));
        EXPECT_EQ(enabled, present);
        EXPECT_EQ(chosen, present);
        EXPECT_EQ(mailProgram, !present);
        // Without the program the dialog falls back to the mail program, and OK stores that choice
        // over the earlier request for sendmail.
        EXPECT_EQ(Stored(kEmailUseSendmail), present ? "1" : "0");
        EXPECT_EQ(Stored(kEmailUseMailProgram), present ? "0" : "1");
        // Store the sendmail choice again for the next round.
        Store(kEmailUseMailProgram, "0");
        Store(kEmailUseSendmail, "1");
    }
}

// Picks hosts one after another in one open dialog, noting the text and the TLS box after each
// pick, then switches the method to see which controls follow.
TEST_F(EmailSettingsDialogTest, ChoosingAProviderSetsTheTlsBoxAndEnablingFollowsTheMethod)
{
    std::vector<std::pair<std::string, bool>> seen;
    bool smtpEnables = false, directEnablesReplyOnly = false;
    ScriptedEmailDialog d;
    d.onReady = [&](ScriptedEmailDialog& s) {
        s.Press(kEmailSmtpId);
        smtpEnables = s.Enabled(kEmailHostId) && s.Enabled(kEmailUserId) && s.Enabled(kEmailPasswordId) &&
                      s.Enabled(kEmailTlsId) && s.Enabled(kEmailFallbackId) && s.Enabled(kEmailReplyId) &&
                      s.Enabled(kEmailPasswordLabelId) && s.Enabled(kEmailMailProgramId);
        for (const char* row :
             {"Sina [smtp.sina.com:25]", "Gmail [smtp.gmail.com]", "O2 UK [smtp.o2.co.uk:25]",
              "Yandex [smtp.yandex.com]", "BT Internet [mail.btinternet.com:25]", "--Most Popular--"}) {
            // Rows ending in ":25" clear the TLS box and the others set it, even the heading. The
            // rows alternate between the two kinds, so the box has to change from one pick to the
            // next.
            s.PickHostRow(RowOf(row));
            seen.emplace_back(s.HostText(), s.On(kEmailTlsId));
        }
        // Sending directly needs a reply address but no server, so only the reply field and its
        // label stay on among the controls checked here.
        s.Press(kEmailDirectId);
        directEnablesReplyOnly = s.Enabled(kEmailReplyId) && s.Enabled(kEmailReplyLabelId) &&
                                 !s.Enabled(kEmailHostId) && !s.Enabled(kEmailUserId) &&
                                 !s.Enabled(kEmailTlsId) && !s.Enabled(kEmailFallbackId);
        s.Press(kCmdCancel);
    };
    Run(d);
    EXPECT_TRUE(smtpEnables);
    EXPECT_TRUE(directEnablesReplyOnly);
    EXPECT_EQ(seen,
              (std::vector<std::pair<std::string, bool>>{{"Sina [smtp.sina.com:25]", false},
                                                         {"Gmail [smtp.gmail.com]", true},
                                                         {"O2 UK [smtp.o2.co.uk:25]", false},
                                                         {"Yandex [smtp.yandex.com]", true},
                                                         {"BT Internet [mail.btinternet.com:25]", false},
                                                         {"--Most Popular--", true}}));
}

// Each row leaves out or spoils one entry its method needs. OK must keep the dialog open, point at
// the right control and store nothing.
TEST_F(EmailSettingsDialogTest, OkRefusesMissingEntriesWithATipAtTheControl)
{
    struct Case
    {
        int32_t method;
        int row;           // picked host row, -1 none
        const char* typed; // typed host, null none
        const char* user;
        const char* password;
        const char* reply;
        // Entries made of blanks count as empty, as "  " for the reply address, "   " for the host
        // and " " for the user name show. The heading, row 0, names no host and is refused like an
        // empty one.
        int32_t tipAt;
        const char* tip;
    } cases[] = {
        {kEmailSmtpId, -1, "mail.example.net", "ann", "pw", "", kEmailReplyId, kEmailNoReplyMessage},
        {kEmailDirectId, -1, nullptr, "", "", "  ", kEmailReplyId, kEmailNoReplyMessage},
        {kEmailDirectId, -1, nullptr, "", "", "ann@example.com bob@example.org", kEmailReplyId,
         kEmailBadReplyMessage},
        {kEmailSmtpId, -1, "mail.example.net", "ann", "pw", "ann@", kEmailReplyId, kEmailBadReplyMessage},
        {kEmailSmtpId, -1, "   ", "ann", "pw", "ann@example.com", kEmailHostId, kEmailNoHostMessage},
        {kEmailSmtpId, 0, nullptr, "ann", "pw", "ann@example.com", kEmailHostId, kEmailNoHostMessage},
        {kEmailSmtpId, RowOf("Comcast [smtp.comcast.net]"), nullptr, " ", "pw", "ann@example.com",
         kEmailUserId, kEmailNoUserMessage},
        {kEmailSmtpId, RowOf("Comcast [smtp.comcast.net]"), nullptr, "ann", "", "ann@example.com",
         kEmailPasswordId, kEmailNoPasswordMessage},
    };
    for (const Case& c : cases) {
        bool open = false;
        std::string tip;
        ScriptedEmailDialog d;
        d.onReady = [&](ScriptedEmailDialog& s) {
            s.Press(c.method);
            if (c.row >= 0)
                s.PickHostRow(c.row);
            if (c.typed)
                s.Hosts()->SetStringValue(c.typed);
            s.Type(kEmailUserId, c.user);
            s.Type(kEmailPasswordId, c.password);
            s.Type(kEmailReplyId, c.reply);
            s.Press(kCmdOK);
            // RunDialog returns false after Cancel in any case, so whether OK was refused has to
            // be noted here, before Cancel is pressed.
            open = s.Open();
            tip = s.TipAt(c.tipAt);
            // If OK was wrongly accepted the dialog is already closing, and Cancel must not be
            // pressed as well.
            if (open)
                s.Press(kCmdCancel);
        };
        EXPECT_FALSE(Run(d)) << c.tip;
        EXPECT_TRUE(open) << c.tip;
        EXPECT_EQ(tip, c.tip);
        // The viewed mark and the user name stand for the whole section: a refused OK must not
        // store even the entries that were valid.
        EXPECT_EQ(Stored(kEmailSettingsViewed), "<missing>") << c.tip;
        EXPECT_EQ(Stored(kEmailSmtpUserName), "<missing>") << c.tip;
    }
}

// Fills in the same user name, password and reply addresses for each row, then checks every stored
// value for the method and host given.
TEST_F(EmailSettingsDialogTest, OkStoresTheChoicesWithThePasswordEnciphered)
{
    struct Case
    {
        int32_t method;
        int row;
        const char* typed;
        bool tls, fallback;
        // Blanks around a typed host are removed and its port is kept. From text with a bracket
        // only the part after it is stored, even when the closing bracket is missing: "Relay
        // [relay.example.net" gives "relay.example.net".
        const char* host; // as stored
        // Expected texts for the SMTP, direct, mail program and fallback values. Exactly one of
        // the first three is "1" in each row; "<missing>" means OK must not write the fallback at
        // all.
        const char *smtp, *direct, *mailProgram, *downSend;
    } cases[] = {
        {kEmailSmtpId, -1, "  mail.example.net:2525 ", true, true, "mail.example.net:2525", "1", "0", "0",
         "1"},
        {kEmailSmtpId, RowOf("BT Connect [mail.btconnect.com:25]"), nullptr, false, false,
         "mail.btconnect.com:25", "1", "0", "0", "0"},
        {kEmailSmtpId, -1, "Relay [relay.example.net", true, false, "relay.example.net", "1", "0", "0", "0"},
        // Without SMTP the fallback box is not stored; the host is, as shown.
        {kEmailDirectId, RowOf("Comcast [smtp.comcast.net]"), nullptr, true, true, "smtp.comcast.net", "0",
         "1", "0", "<missing>"},
        {kEmailMailProgramId, -1, nullptr, false, false, "", "0", "0", "1", "<missing>"},
    };
    for (const Case& c : cases) {
        ScriptedEmailDialog d;
        d.onReady = [&](ScriptedEmailDialog& s) {
            // SMTP is chosen first so that the server controls are on while they are filled in.
            // The method under test is pressed at the end, just before OK.
            s.Press(kEmailSmtpId);
            if (c.row >= 0)
                s.PickHostRow(c.row);
            if (c.typed)
                s.Hosts()->SetStringValue(c.typed);
            s.Type(kEmailUserId, " ann ");
            s.Type(kEmailPasswordId, "s3cret pass");
            s.Type(kEmailReplyId, "ann@example.com, bob@example.org");
            // Set after the host is picked, because picking a row changes the TLS box.
            LButton::SetState(s.view.get(), kEmailTlsId, c.tls);
            LButton::SetState(s.view.get(), kEmailFallbackId, c.fallback);
            s.Press(c.method);
            s.Press(kCmdOK);
        };
        ASSERT_TRUE(Run(d)) << c.host;
        EXPECT_EQ(Stored(kEmailSmtpHost), c.host);
        EXPECT_EQ(Stored(kEmailUseSmtpHost), c.smtp) << c.host;
        EXPECT_EQ(Stored(kEmailSendDirect), c.direct) << c.host;
        EXPECT_EQ(Stored(kEmailUseMailProgram), c.mailProgram) << c.host;
        EXPECT_EQ(Stored(kEmailUseSendmail), "0");
        EXPECT_EQ(Stored(kEmailDirectFallback), c.downSend) << c.host;
        EXPECT_EQ(Stored(kEmailUseTls), c.tls ? "1" : "0") << c.host;
        // The typed " ann " loses its outer blanks, while the blank inside the password below is
        // kept.
        EXPECT_EQ(Stored(kEmailSmtpUserName), "ann");
        EXPECT_EQ(Stored(kEmailReplyTo), "ann@example.com, bob@example.org");
        EXPECT_EQ(Stored(kEmailSettingsViewed), "1");
        // The password never sits in the store as it was typed.
        EXPECT_EQ(Stored(kEmailSmtpPassword), "<missing>");
        std::string twin = Stored("__SMTPPassword");
        EXPECT_NE(twin, "<missing>");
        EXPECT_EQ(twin.find("s3cret"), std::string::npos);
        char password[260];
        // Reading it back through the matching call shows that the stored text still yields the
        // whole password.
        ReadEncipheredSetting(kEmailSection, kEmailSmtpPassword, password);
        EXPECT_STREQ(password, "s3cret pass");
        // The next row may not write the fallback, and its "<missing>" would then meet this row's
        // value. A host left behind would be shown again, and the last row expects an empty one.
        for (const char* name : {kEmailDirectFallback, kEmailSmtpHost})
            DeleteSetting(kEmailSection, name);
    }
}

TEST_F(EmailSettingsDialogTest, HelpOpensTheSettingsArticle)
{
    ScriptedEmailDialog d;
    d.onReady = [&](ScriptedEmailDialog& s) {
        s.Press(kCmdHelp);
        s.Press(kCmdCancel);
    };
    Run(d);
    char host[260];
    GetMakerHost(MakerHost::kHelpSite, host);
    // The host is looked up the same way as in the program, so only the scheme and the article's
    // path are fixed here.
    EXPECT_EQ(g_opened, std::vector<std::string>{std::string("https://") + host + "/kb/10018.html"});
}

} // namespace

namespace {

// The browser: fetches the sign-in page and hands the redirect it answers
// with to the URL handler, as the desktop does with our scheme.
std::string g_signInUrl;
// Returns at once and leaves the fetching to another thread, so the caller can go on to wait for
// the redirect. An empty answer is not passed on.
bool FollowSignInPage(const char* url)
{
    g_signInUrl = url;
    // The thread can outlive this call, so it gets its own copy of the address.
    std::string copy = url;
    drivetest::StartBrowser([copy] {
        std::string redirect = drivetest::FetchRedirect(copy);
        if (!redirect.empty())
            HandleRedirectURL(redirect.c_str());
    });
    return true;
}

// A browser whose user ends up at a redirect of somebody else's making.
std::string g_fixedRedirect;
bool AnswerWithFixedRedirect(const char* url)
{
    g_signInUrl = url;
    // Ignores the page and hands over g_fixedRedirect, which the test must set before it presses
    // OK.
    drivetest::StartBrowser([] { HandleRedirectURL(g_fixedRedirect.c_str()); });
    return true;
}

struct OkOutcome
{
    bool open = false;
    // userTip is filled only when the tip points at the user name field; anyTip holds the text
    // wherever the tip points, so it can show that there was none.
    std::string userTip, anyTip;
};

// SMTP with the provider row, the reply address given, user name and
// password empty; OK pressed once.
OkOutcome PressOkWithRow(const char* row)
{
    OkOutcome out;
    ScriptedEmailDialog d;
    d.onReady = [&](ScriptedEmailDialog& s) {
        s.Press(kEmailSmtpId);
        s.PickHostRow(RowOf(row));
        s.Type(kEmailReplyId, "ann@example.com");
        // By the time Press returns, the sign-in and the checks behind OK have run, so the
        // dialog's state can be read on the next lines.
        s.Press(kCmdOK);
        out.open = s.Open();
        out.userTip = s.TipAt(kEmailUserId);
        LCocoaTooltipImpl* tip = GetTipWindow(&s.bubbleTip);
        out.anyTip = tip ? tip->text() : "";
        if (out.open)
            s.Press(kCmdCancel);
    };
    d.RunDialog(nullptr, EmailSettingsDialogRecord());
    return out;
}

void ShowHeadlessScreen()
{
    platform::headless::SetScreens({1920, 1080}, 1.0);
    platform::headless::ResetClickCount();
    platform::headless::Move(nullptr, {-1000, -1000});
}

void DrainPosts()
{
    while (platform::RunLoop::PendingPosts() > 0)
        platform::RunLoop::Step(false);
}

std::string Secret(const char* section, const char* name)
{
    // Uses the long form of the setting because tokens can be longer than the 260-byte buffers
    // used elsewhere here. A token that was never stored reads as an empty string.
    LStringLongTemplate<char> value;
    ReadEncipheredLongSetting(section, name, &value);
    return value.Text();
}

// A fixed time keeps the tokens' expiry from depending on when the test is run.
constexpr int64_t kGmailNow = 1800000000;
int64_t GmailClock()
{
    return kGmailNow;
}

class GmailSignInFromTheDialog : public drivetest::DriveFixture
{
protected:
    void SetUp() override
    {
        DriveFixture::SetUp();
        SetGoogleAuthClock(GmailClock);
        ShowHeadlessScreen();
        // Emptied so that a test can tell from this address whether the browser was asked.
        g_signInUrl.clear();
        SetURLOpener(FollowSignInPage);
    }
    void TearDown() override
    {
        // The browser threads are joined before the posts are drained, so that none of them can
        // hand in a redirect afterwards.
        drivetest::JoinBrowsers();
        SetURLOpener(nullptr);
        DrainPosts();
        EXPECT_TRUE(platform::Application::Shared().Windows().empty()) << "a test leaked a window";
        DriveFixture::TearDown();
    }
};

// With user name and password both empty, OK first runs the sign-in and only then complains about
// the user name.
TEST_F(GmailSignInFromTheDialog, SignInComesBeforeTheEmptyUserNameIsReported)
{
    OkOutcome out = PressOkWithRow("Gmail [smtp.gmail.com]");
    EXPECT_TRUE(out.open);
    EXPECT_EQ(out.userTip, kEmailNoUserMessage);
    ASSERT_FALSE(g_signInUrl.empty()) << "the browser was not asked";
    EXPECT_EQ(drivetest::QueryValue(g_signInUrl, "scope"), GmailSendScope());
    EXPECT_EQ(Secret(kGmailAuthSection, "AccessToken"), "access-1");
    EXPECT_EQ(Secret(kGmailAuthSection, "RefreshToken"), "refresh-1");
    // One request means that the code was exchanged for tokens exactly once.
    EXPECT_EQ(drive->RequestsTo("POST", "/token").size(), 1u);
    // The tokens are kept although OK was refused; the dialog's own values are not.
    EXPECT_EQ(Stored(kEmailSettingsViewed), "<missing>");

    // With the token stored the browser is not asked again.
    g_signInUrl.clear();
    out = PressOkWithRow("Gmail [smtp.gmail.com]");
    EXPECT_EQ(out.userTip, kEmailNoUserMessage);
    EXPECT_TRUE(g_signInUrl.empty());
    // Still the one request from the first round, so the stored token was used without another
    // exchange.
    EXPECT_EQ(drive->RequestsTo("POST", "/token").size(), 1u);
}

TEST_F(GmailSignInFromTheDialog, AFailedSignInKeepsTheDialogOpenWithoutATipOrStoredValues)
{
    SetURLOpener(AnswerWithFixedRedirect);
    // The state does not belong to the sign-in that was started, so the redirect is refused before
    // its code is exchanged. That is why no token request is expected below.
    g_fixedRedirect = "orvo.klangor:googleauth?code=auth-code-7&state=forged";
    OkOutcome out = PressOkWithRow("Gmail [smtp.gmail.com]");
    EXPECT_FALSE(g_signInUrl.empty());
    EXPECT_TRUE(out.open);
    EXPECT_EQ(out.anyTip, "") << "the sign-in reports its own failure";
    EXPECT_EQ(Secret(kGmailAuthSection, "AccessToken"), "");
    EXPECT_EQ(drive->RequestsTo("POST", "/token").size(), 0u);
    EXPECT_EQ(Stored(kEmailSettingsViewed), "<missing>");
    EXPECT_EQ(Stored(kEmailSmtpHost), "<missing>");

    // Hosts without OAuth never ask the browser.
    g_signInUrl.clear();
    // This host needs no OAuth, so OK goes straight to the empty user name even though no token is
    // stored.
    out = PressOkWithRow("Yandex [smtp.yandex.com]");
    EXPECT_EQ(out.userTip, kEmailNoUserMessage);
    EXPECT_TRUE(g_signInUrl.empty());
}

class OutlookSignInFromTheDialog : public onedrivetest::OneDriveFixture
{
protected:
    void SetUp() override
    {
        OneDriveFixture::SetUp();
        ShowHeadlessScreen();
        g_signInUrl.clear();
        SetURLOpener(FollowSignInPage);
    }
    void TearDown() override
    {
        drivetest::JoinBrowsers();
        SetURLOpener(nullptr);
        DrainPosts();
        EXPECT_TRUE(platform::Application::Shared().Windows().empty()) << "a test leaked a window";
        OneDriveFixture::TearDown();
    }
};

TEST_F(OutlookSignInFromTheDialog, OutlookAndOffice365SignInWithTheSmtpScope)
{
    for (const char* row : {"Outlook [smtp-mail.outlook.com]", "Office 365 [smtp.office365.com]",
                            "Hotmail / Live [smtp-mail.outlook.com]"}) {
        // A token left from the row before would let OK skip the browser, and the scope check
        // would have no address to look at.
        ClearMicrosoftAuthorization();
        g_signInUrl.clear();
        OkOutcome out = PressOkWithRow(row);
        EXPECT_TRUE(out.open) << row;
        EXPECT_EQ(out.userTip, kEmailNoUserMessage) << row;
        ASSERT_FALSE(g_signInUrl.empty()) << row;
        EXPECT_EQ(drivetest::QueryValue(g_signInUrl, "scope"), OutlookSmtpScope()) << row;
        EXPECT_EQ(ReadMicrosoftAccessToken(), "access-1") << row;
    }
    // A stored token that Graph takes is used as it is.
    StoreTokens("access-0", 3600, "");
    g_signInUrl.clear();
    OkOutcome out = PressOkWithRow("Office 365 [smtp.office365.com]");
    EXPECT_EQ(out.userTip, kEmailNoUserMessage);
    // The browser stays unasked because the token stored just above is accepted; only the missing
    // user name is reported.
    EXPECT_TRUE(g_signInUrl.empty());
}

} // namespace

// The Send Email dialog in its modal host on the headless backend: its
// fields, the remembered recipients, the checks at the fields, the footer,
// a real send through a capture script standing in for sendmail, the
// settings dialog first when never seen, a cancelled send, and the ringtone
// wizard's variant that only checks and hands the fields back.

#include "app/mainwindow/commands/send_email_dialog.h"

#include "core/settings/settings_store.h"
#include "net/mail/email_settings.h"
#include "net/widgets/text_edit_combo.h"
#include "net/widgets/text_edit_control.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/alert.h"
#include "platform/ui/application.h"
#include "platform/ui/headless/inject.h"
#include "platform/ui/window.h"
#include "tests/editor/filewindow/document_fixture.h"
#include "toolkit/paint/dialogs/view_dialog_modal.h"
#include "toolkit/paint/widgets/button_views.h"
#include "toolkit/paint/widgets/control_views.h"
#include "toolkit/paint/widgets/text_edit.h"
#include "toolkit/window/base/command_routing.h"
#include "tests/app/mainwindow/commands/send_test_helpers.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

using sendtest::Setting;
using sendtest::Store;
using sendtest::ReadFile;

using namespace viewmsg;

// Each test sets up the stored settings, then lets the fixture's Run enter the modal dialog and
// call a script from a timer inside it. The script fills fields by sending messages to the views
// and presses Send by issuing the button's command, so no pointer or keyboard is involved. What
// happened is read from several traces: the return value, stillOpen, the recorded alerts, the
// stored recipients and the files the capture script leaves. A missing argument file is the proof
// that nothing was sent.
uint64_t Address(const void* p)
{
    return uint64_t(reinterpret_cast<uintptr_t>(p));
}

// False whenever stat fails, so a path that was never created counts as absent.
bool Exists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// Holds what the tests look at after the dialog has gone. The vectors only grow during a test, so
// one that runs several dialogs clears them itself where it needs exact contents.
class SendEmailDialogTest : public DocumentFixture
{
protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        // A fixed screen at scale 1 gives the layout checks known units to measure in.
        platform::headless::SetScreens({1920, 1080}, 1.0);
        platform::SetAlertPresenter([this](platform::Alert& alert) {
            alerts.push_back(alert.messageText + "|" + alert.informativeText);
            // Taken while the alert is up, before it is answered. This shows whether the
            // recipients were stored before or after the box.
            countAtAlert.push_back(Setting(kEmailRecipientsSection, "Count"));
            alert.Respond(platform::kAlertFirstButton);
        });
        // A capture script as sendmail: its arguments one a line, its input.
        mkdir((root_ + "/bin").c_str(), 0700);
        sendmail = root_ + "/bin/sendmail";
        // The shell truncates both files on each run, so they describe the latest send only. The
        // argument file appears as soon as the script starts, even if no input follows.
        const std::string script = "#!/bin/sh\n"
                                   "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" +
                                   root_ + "/sendmail.argv'\n/bin/cat > '" + root_ + "/sendmail.stdin'\n";
        int fd = open(sendmail.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0700);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(write(fd, script.data(), script.size()), ssize_t(script.size()));
        // Closed before the first send, as Linux does not execute a file that is open for writing.
        close(fd);
        SetSendmailProgramPath(sendmail.c_str());
        Store(kEmailSection, kEmailUseMailProgram, "0");
        Store(kEmailSection, kEmailUseSendmail, "1");
        Store(kEmailSection, kEmailSettingsViewed, "1");
        // This address is expected again as the From header and as the argument after -f.
        Store(kEmailSection, kEmailReplyTo, "me@example.org");
    }
    void TearDown() override
    {
        // The repeating timer refers to this fixture and must not outlive it. An id of 0 means
        // that none was started.
        if (watch)
            platform::RunLoop::Cancel(watch);
        SetSendmailProgramPath(nullptr);
        platform::SetAlertPresenter(nullptr);
        // Work still queued is run first, so a window whose closing was only posted is not taken
        // for a leaked one by the check below.
        while (platform::RunLoop::PendingPosts() > 0)
            platform::RunLoop::Step(false);
        EXPECT_TRUE(platform::Application::Shared().Windows().empty()) << "a test leaked a window";
        DocumentFixture::TearDown();
    }

    // Runs the dialog; the script runs once it is shown. A dialog the script
    // left open is cancelled afterwards. True when it ended with OK.
    bool Run(SendEmailDialog& dialog, const std::function<void(SendEmailDialog&)>& script)
    {
        // Added before the modal call, which blocks until the dialog ends. The references to
        // script and dialog stay valid because both belong to callers that wait for that call.
        platform::RunLoop::AddTimer(10, [&] {
            script(dialog);
            // Noted before the cancel below, since that sets an end code as well. It separates a
            // refused Send, which leaves the dialog open, from one that ended it.
            stillOpen = dialog.endCode == LViewDialog::kNoEndCode;
            if (stillOpen && dialog.host)
                dialog.host->EndDialog(kCmdCancel);
        });
        return RunSendEmailDialog(&dialog, nullptr);
    }
    // Closes every modal window with this title as its Cancel does, recording it.
    void CloseModalTitled(const std::string& title)
    {
        // A script that presses Send is held up while a further modal window is open, so only a
        // timer can close that window. The title is captured by copy because the timer outlives
        // this call.
        watch = platform::RunLoop::AddRepeatingTimer(5, [this, title] {
            platform::Window* modal = platform::Application::Shared().ModalWindow();
            // Only the current modal window with exactly this title is closed, so the Send Email
            // dialog underneath is left alone.
            if (modal && modal->Title() == title) {
                closed.push_back(title);
                modal->PerformClose();
            }
            return true;
        });
    }

    static LView* Find(SendEmailDialog& d, int32_t id) { return d.layoutOwner.FindChild(id); }
    // Sets the field's whole text in one message instead of typing it. The message carries only
    // the address of the text, so the text must stay valid until HandleEvent returns. A missing
    // view is a fatal failure, but it ends only this helper and not the calling script.
    static void Type(SendEmailDialog& d, int32_t id, const char* text)
    {
        LView* v = Find(d, id);
        ASSERT_NE(v, nullptr) << id;
        // The long form: a single-line field's short one stops at 259 bytes.
        LTypedValue m(kSetLongText, Address(text), 0);
        v->HandleEvent(m);
    }
    // Asks the view by message, but takes a label's text straight from its member. For a null view
    // the cast gives null too and the result is an empty string, so a missing control fails the
    // comparison instead of crashing.
    static std::string Caption(LView* v)
    {
        char text[260] = {};
        LTypedValue m = LTypedValue::Record(kGetCaption, text, sizeof text);
        if (v)
            v->HandleEvent(m);
        if (auto* label = dynamic_cast<LViewLabel*>(v))
            return label->caption;
        return text;
    }
    static void Fill(SendEmailDialog& d, const char* to, const char* subject, const char* body)
    {
        Type(d, kSendEmailToId, to);
        Type(d, kSendEmailSubjectId, subject);
        Type(d, kSendEmailBodyId, body);
    }
    // Enters the dialog where the button's command arrives. Checks and sending are finished when
    // it returns, so a script can read the focus, the fields or the end code in the next
    // statement.
    static void PressSend(SendEmailDialog& d) { d.OnChildCommand(kCmdOK, 0); }

    std::string sendmail;
    // alerts and countAtAlert get one entry each per box, so equal indices belong together.
    std::vector<std::string> alerts, countAtAlert, closed;
    platform::RunLoop::Id watch = 0;
    // True when the script left the dialog without an end code. Run sets it again each time.
    bool stillOpen = false;
};

// Checks the dialog in three steps: the kind and content of each control, then the arrangement by
// comparing bounds, and finally the window size and the default footer.
TEST_F(SendEmailDialogTest, FieldsCarryTheirIdsLabelsAndRowsAtTheDialogsSize)
{
    Store(kEmailSection, kEmailFooterAddressName, "https://example.org/klangor");
    SendEmailDialog d;
    d.subject = "Take 3";
    d.attachment = "take3.wav";
    d.body.Assign("Here it is.");
    d.attachmentEditable = false;
    std::string title;
    LViewBox size;
    Run(d, [&](SendEmailDialog& s) {
        // Title and size are copied out while the window exists and compared after it has closed.
        title = s.host->nsWindow->Title();
        size = s.bounds;
        const struct
        {
            int32_t id;
            const char* caption; // of a label or button, null for a field
        } views[] = {{kSendEmailToLabelId, "Send To:"},
                     {kSendEmailSubjectLabelId, "Subject:"},
                     {kSendEmailFooterLabelId, "Footer:"},
                     {kSendEmailAttachmentLabelId, "Attachment:"},
                     {kSendEmailSettingsId, "Settings..."},
                     {kCmdOK, "Send"},
                     {kCmdCancel, "Cancel"}};
        // The label and button captions go through the same helper, which handles both kinds of
        // view.
        for (const auto& v : views)
            EXPECT_EQ(Caption(Find(s, v.id)), v.caption) << v.id;
        EXPECT_NE(dynamic_cast<TextEditComboView*>(Find(s, kSendEmailToId)), nullptr);
        EXPECT_NE(dynamic_cast<LViewTextEdit*>(Find(s, kSendEmailSubjectId)), nullptr);
        EXPECT_NE(dynamic_cast<LViewTextEdit*>(Find(s, kSendEmailAttachmentId)), nullptr);
        EXPECT_NE(dynamic_cast<TextEditControl*>(Find(s, kSendEmailBodyId)), nullptr);
        EXPECT_NE(dynamic_cast<TextEditControl*>(Find(s, kSendEmailFooterId)), nullptr);
        auto* rule = dynamic_cast<LViewSeparator*>(Find(s, kSendEmailSeparatorId));
        ASSERT_NE(rule, nullptr);
        EXPECT_EQ(rule->lineColour.rgb.red, 0x3000);
        EXPECT_EQ(rule->lineColour.rgb.green, 0x3000);
        EXPECT_EQ(rule->lineColour.rgb.blue, 0x3000);

        char text[260];
        s.ReadShortText(kSendEmailSubjectId, text);
        EXPECT_STREQ(text, "Take 3");
        s.ReadShortText(kSendEmailAttachmentId, text);
        EXPECT_STREQ(text, "take3.wav");
        LStringLongTemplate<char> long1;
        s.ReadLongText(kSendEmailBodyId, &long1);
        EXPECT_STREQ(long1.Text(), "Here it is.");
        // No footer line is ever set: the footer is the web address alone.
        s.ReadLongText(kSendEmailFooterId, &long1);
        EXPECT_STREQ(long1.Text(), "https://example.org/klangor");
        EXPECT_FALSE(s.RefreshFooter()) << "already showing the composed footer";
        auto* attachment = dynamic_cast<LViewTextEdit*>(Find(s, kSendEmailAttachmentId));
        EXPECT_FALSE(attachment->enabled) << "the ringtone's attachment is fixed";

        // Rows top to bottom in the table's order; labels left of their fields.
        const int32_t order[] = {kSendEmailToId,      kSendEmailSubjectId,    kSendEmailBodyId,
                                 kSendEmailFooterId,  kSendEmailAttachmentId, kSendEmailSeparatorId,
                                 kSendEmailSettingsId};
        // Each row must start below the end of the one before, with half a unit allowed for
        // rounding: after a row ending at 100, a start of 99.6 passes and 99.5 does not.
        for (size_t i = 1; i < std::size(order); ++i)
            EXPECT_GT(Find(s, order[i])->bounds.y1, Find(s, order[i - 1])->bounds.y2 - 0.5f) << order[i];
        const std::pair<int32_t, int32_t> pairs[] = {{kSendEmailToLabelId, kSendEmailToId},
                                                     {kSendEmailSubjectLabelId, kSendEmailSubjectId},
                                                     {kSendEmailFooterLabelId, kSendEmailFooterId},
                                                     {kSendEmailAttachmentLabelId, kSendEmailAttachmentId}};
        // A label must end before its field starts, and the two must overlap in height. A label
        // from 10 to 27 beside a field from 8 to 30 passes, as 10 < 30 and 27 > 8.
        for (const auto& [label, field] : pairs) {
            EXPECT_LE(Find(s, label)->bounds.x2, Find(s, field)->bounds.x1) << label;
            EXPECT_LT(Find(s, label)->bounds.y1, Find(s, field)->bounds.y2) << label;
            EXPECT_GT(Find(s, label)->bounds.y2, Find(s, field)->bounds.y1) << label;
        }
        // The body and the rule go across the table; the body takes the spare height.
        EXPECT_FLOAT_EQ(Find(s, kSendEmailBodyId)->bounds.x1, Find(s, kSendEmailToLabelId)->bounds.x1);
        EXPECT_FLOAT_EQ(Find(s, kSendEmailBodyId)->bounds.x2, Find(s, kSendEmailToId)->bounds.x2);
        EXPECT_FLOAT_EQ(Find(s, kSendEmailSeparatorId)->bounds.x2, Find(s, kSendEmailToId)->bounds.x2);
        EXPECT_GT(Find(s, kSendEmailBodyId)->bounds.Height(), 0.4f * s.bounds.Height());
        // The last row: Settings at the left, then Send, Cancel and help.
        const float row = Find(s, kSendEmailSettingsId)->bounds.y1;
        float x = Find(s, kSendEmailSettingsId)->bounds.x2;
        // The casts give the list a single element type, which the loop needs to deduce it. x
        // moves on to the right edge of each button, so every button is compared with its left
        // neighbour.
        for (int32_t id : {int32_t(kCmdOK), int32_t(kCmdCancel), int32_t(kCmdHelp)}) {
            EXPECT_FLOAT_EQ(Find(s, id)->bounds.y1, row) << id;
            EXPECT_GT(Find(s, id)->bounds.x1, x) << id;
            x = Find(s, id)->bounds.x2;
        }
        // x now holds the right edge of the last button, which must still lie inside the dialog.
        EXPECT_LE(x, s.bounds.x2);
    });
    EXPECT_EQ(title, "Send Email");
    // 95 x 35.75 of the host's 8 x 17 character cell.
    EXPECT_FLOAT_EQ(size.Width(), 95 * 8);
    // 35.75 * 17 is 607.75, not a whole number, so a height rounded either way to 607 or 608 is
    // accepted.
    EXPECT_NEAR(size.Height(), 35.75 * 17, 1.0);

    // Without the setting the footer is the product page of the maker's site.
    DeleteSetting(kEmailSection, kEmailFooterAddressName);
    SendEmailDialog plain;
    char footer[260];
    // Works on a dialog that was never shown, because the footer comes from the settings and not
    // from a field.
    plain.ComposeFooter(footer);
    EXPECT_STREQ(footer, "https://www.orvosoftware.com/klangor/");
}

TEST_F(SendEmailDialogTest, RememberedRecipientsGoIntoTheListOnceEach)
{
    // Three stored items, of which the second repeats the first. The third holds two addresses but
    // stays one entry, as a list is remembered the way it was typed.
    Store(kEmailRecipientsSection, "Count", "3");
    Store(kEmailRecipientsSection, "Item 1", "a@x.org");
    Store(kEmailRecipientsSection, "Item 2", "a@x.org");
    Store(kEmailRecipientsSection, "Item 3", "b@y.org, c@z.org");
    SendEmailDialog d;
    std::vector<std::string> listed;
    // The -1 stays if the combo never answers, so a message that goes unhandled cannot pass for an
    // empty list.
    int32_t rows = -1, rowsAfter = -1;
    Run(d, [&](SendEmailDialog& s) {
        for (uint64_t i = 0; i < s.recipients.Count(); ++i)
            listed.push_back(s.recipients[i]);
        LView* field = Find(s, kSendEmailToId);
        // The record message points at rows, and the combo writes its count there.
        LTypedValue count = LTypedValue::Record(kComboGetCount, &rows, sizeof rows);
        field->HandleEvent(count);
        // Exact match: another letter case is another entry, a repeat is none.
        s.AddRecipient("A@x.org");
        s.AddRecipient("b@y.org, c@z.org");
        LTypedValue again = LTypedValue::Record(kComboGetCount, &rowsAfter, sizeof rowsAfter);
        field->HandleEvent(again);
    });
    EXPECT_EQ(listed, (std::vector<std::string>{"a@x.org", "b@y.org, c@z.org"}));
    EXPECT_EQ(rows, 2);
    EXPECT_EQ(rowsAfter, 3);
    EXPECT_EQ(d.recipients.Count(), 3u);
}

// The cases fix the order of the checks: recipients, then subject, then body. The first one is
// wrong in all three fields and must report the recipients; the fourth lacks subject and body and
// must report the subject.
TEST_F(SendEmailDialogTest, ChecksRefuseAtTheFieldInOrderAndSendNothing)
{
    struct Case
    {
        const char *to, *subject, *body;
        int32_t field;
        const char* message;
    } cases[] = {
        {"ann", "", "", kSendEmailToId, kSendEmailBadAddress},
        {"", "Hi", "Text", kSendEmailToId, kSendEmailBadAddress},
        {"ann@example.com bob@example.org", "Hi", "Text", kSendEmailToId, kSendEmailBadAddress},
        {"ann@example.com", "   ", "", kSendEmailSubjectId, kSendEmailNoSubject},
        {"ann@example.com, bob@example.org", "", "Text", kSendEmailSubjectId, kSendEmailNoSubject},
        {"ann@example.com", " Hi ", "     ", kSendEmailBodyId, kSendEmailNoBody},
        {"ann@example.com", "Hi", "", kSendEmailBodyId, kSendEmailNoBody},
    };
    for (const Case& c : cases) {
        SendEmailDialog d;
        // The two start values differ, so the comparison fails if the script never runs.
        LHandle focused = 0, fieldHandle = 1;
        EXPECT_FALSE(Run(d, [&](SendEmailDialog& s) {
            Fill(s, c.to, c.subject, c.body);
            PressSend(s);
            focused = s.focusChild;
            fieldHandle = Find(s, c.field)->handle;
        })) << c.message;
        // Run also returns false for a dialog that was cancelled, so this shows that the refusal
        // itself did not close it.
        EXPECT_TRUE(stillOpen) << c.message;
        EXPECT_STREQ(d.lastFieldError, c.message);
        EXPECT_EQ(d.lastFieldErrorId, c.field) << c.message;
        EXPECT_EQ(focused, fieldHandle) << "the field takes the focus: " << c.message;
        EXPECT_FALSE(Exists(root_ + "/sendmail.argv")) << c.message;
        EXPECT_TRUE(alerts.empty()) << c.message;
    }
    EXPECT_EQ(Setting(kEmailRecipientsSection, "Count"), "<none>");
}

// The same recipients are sent to twice, followed by a long list and a different address, to
// follow how the stored list grows.
TEST_F(SendEmailDialogTest, ASendCarriesTheTrimmedBodyAndFooterAndRemembersTheRecipientsOnce)
{
    for (int round = 0; round < 2; ++round) {
        alerts.clear();
        countAtAlert.clear();
        SendEmailDialog d;
        EXPECT_TRUE(Run(d, [&](SendEmailDialog& s) {
            // The blanks around subject and body must be gone from the message: "  Take 3  " goes
            // out as "Take 3" and "   The mix.  " as "The mix.".
            Fill(s, "a@x.org, b@y.org", "  Take 3  ", "   The mix.  ");
            Type(s, kSendEmailFooterId, "x");
            PressSend(s);
        }));
        EXPECT_FALSE(stillOpen);
        EXPECT_EQ(alerts, (std::vector<std::string>{"Email Sent|Email sent successfully."}));
        // The box comes before the recipients are stored.
        EXPECT_EQ(countAtAlert, (std::vector<std::string>{round == 0 ? "<none>" : "1"}));
        EXPECT_EQ(Setting(kEmailRecipientsSection, "Count"), "1") << round;
        EXPECT_EQ(Setting(kEmailRecipientsSection, "Item 1"), "a@x.org, b@y.org");
        EXPECT_EQ(Setting(kEmailRecipientsSection, "Item 2"), "<none>");
        // With -t sendmail takes the recipients from the message headers, so they do not appear as
        // arguments. With -oi a line holding a single dot does not end the message.
        EXPECT_EQ(ReadFile(root_ + "/sendmail.argv"), "-f\nme@example.org\n-oi\n-t\n");
        // No attachment text: a single-part message.
        EXPECT_EQ(ReadFile(root_ + "/sendmail.stdin"),
                  "Mime-Version: 1.0\nFrom: me@example.org\nTo: a@x.org, b@y.org\nSubject: Take 3\n"
                  "Content-Type: text/plain; charset=\"utf-8\"\n\nThe mix.\n\n\nx");
        // Removed so that the next round cannot pass by reading this round's message.
        unlink((root_ + "/sendmail.stdin").c_str());
    }

    // A list longer than 259 bytes goes whole.
    std::string many;
    // Ten addresses of 21 bytes, ten of 22 and 19 separators of 2 make 430 + 38 = 468 bytes.
    for (int i = 0; i < 20; ++i)
        many += (i ? ", " : "") + std::string("listener") + std::to_string(i) + "@example.org";
    ASSERT_GT(many.size(), 259u);
    {
        SendEmailDialog d;
        EXPECT_TRUE(Run(d, [&](SendEmailDialog& s) {
            Fill(s, many.c_str(), "S", "B");
            PressSend(s);
        }));
        EXPECT_NE(ReadFile(root_ + "/sendmail.stdin").find("\nTo: " + many + "\nSubject: S\n"),
                  std::string::npos);
        // Takes the long list out of the remembered entries again, so the last part starts from
        // one entry and can expect a count of 2.
        DeleteSetting(kEmailRecipientsSection, "Item 2");
        Store(kEmailRecipientsSection, "Count", "1");
    }

    // A recipient typed differently is a second entry.
    SendEmailDialog d;
    EXPECT_TRUE(Run(d, [&](SendEmailDialog& s) {
        Fill(s, "c@z.org", "S", "B");
        PressSend(s);
    }));
    EXPECT_EQ(Setting(kEmailRecipientsSection, "Count"), "2");
    EXPECT_EQ(Setting(kEmailRecipientsSection, "Item 1"), "a@x.org, b@y.org");
    EXPECT_EQ(Setting(kEmailRecipientsSection, "Item 2"), "c@z.org");
}

// A subject and an attachment path the caller gives past 259 bytes go into
// their fields, and out with the message, whole.
TEST_F(SendEmailDialogTest, ALongSubjectAndAttachmentPathGoWhole)
{
    std::string subject;
    for (int i = 0; i < 150; ++i)
        subject += "\xC3\xA9"; // 300 bytes of two-byte characters
    std::string folder = root_;
    // A single path component may have at most 255 bytes on common Linux file systems, so the
    // length is spread over three nested folders of 120 characters. Each is created in turn, since
    // mkdir makes no parents.
    for (int i = 0; i < 3; ++i) {
        folder += "/" + std::string(120, char('a' + i));
        ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    }
    const std::string attachment = folder + "/take.wav";
    ASSERT_GT(attachment.size(), 259u);
    // The file has to exist, because the send reads it to build the attachment.
    FILE* f = std::fopen(attachment.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("RIFF", f);
    std::fclose(f);
    SendEmailDialog d;
    d.subject = subject;
    d.attachment = attachment;
    d.attachmentEditable = false;
    std::string shownSubject, shownAttachment;
    EXPECT_TRUE(Run(d, [&](SendEmailDialog& s) {
        LStringLongTemplate<char> text;
        // The long read is needed here: the short one would cut the 300-byte subject and hide
        // whether the field holds all of it.
        s.ReadLongText(kSendEmailSubjectId, &text);
        shownSubject = text.Text();
        s.ReadLongText(kSendEmailAttachmentId, &text);
        shownAttachment = text.Text();
        Type(s, kSendEmailToId, "ann@example.com");
        Type(s, kSendEmailBodyId, "B");
        PressSend(s);
    }));
    EXPECT_EQ(shownSubject, subject);
    EXPECT_EQ(shownAttachment, attachment);
    EXPECT_EQ(alerts, (std::vector<std::string>{"Email Sent|Email sent successfully."}));
    const std::string message = ReadFile(root_ + "/sendmail.stdin");
    // Only the last part of the path is used as the attachment's name. A failure prints just the
    // first 400 bytes of the message.
    EXPECT_NE(message.find("filename=\"take.wav\""), std::string::npos) << message.substr(0, 400);
}

TEST_F(SendEmailDialogTest, NeverSeenSettingsComeFirstAndTheirCancelSendsNothing)
{
    Store(kEmailSection, kEmailSettingsViewed, "0");
    // Started before Run, because the settings dialog opens inside PressSend and the script cannot
    // go on until it is closed.
    CloseModalTitled("Email Settings");
    SendEmailDialog d;
    EXPECT_FALSE(Run(d, [&](SendEmailDialog& s) {
        Fill(s, "a@x.org", "S", "B");
        PressSend(s);
    }));
    // Cancelling the settings returns to the open Send Email dialog, which only the fixture then
    // closes.
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(closed, (std::vector<std::string>{"Email Settings"}));
    EXPECT_FALSE(Exists(root_ + "/sendmail.argv"));
    EXPECT_TRUE(alerts.empty());
    EXPECT_EQ(Setting(kEmailRecipientsSection, "Count"), "<none>");
}

TEST_F(SendEmailDialogTest, ACancelledSendShowsTheFailureAndKeepsTheDialogAsItWas)
{
    // An attachment long enough that the send tests its Cancel many times.
    const std::string big = root_ + "/big.bin";
    ASSERT_EQ(system(("head -c 3000000 /dev/urandom > '" + big + "'").c_str()), 0);
    CloseModalTitled("Sending Email");
    SendEmailDialog d;
    std::string toAfter, bodyAfter;
    EXPECT_FALSE(Run(d, [&](SendEmailDialog& s) {
        Fill(s, "a@x.org", "S", "B");
        Type(s, kSendEmailAttachmentId, big.c_str());
        // Returns after the timer has closed the progress window and the failure box has been
        // answered, so the reads below see the fields as the failed send left them.
        PressSend(s);
        char to[260];
        s.ReadShortText(kSendEmailToId, to);
        toAfter = to;
        LStringLongTemplate<char> body;
        s.ReadLongText(kSendEmailBodyId, &body);
        bodyAfter = body.Text();
    }));
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(closed, (std::vector<std::string>{"Sending Email"}));
    EXPECT_EQ(alerts,
              (std::vector<std::string>{"Error Sending Email|Unable to send the email, please check your "
                                        "settings and the address you are sending to."}));
    EXPECT_EQ(toAfter, "a@x.org");
    EXPECT_EQ(bodyAfter, "B") << "the fields stay as typed";
    // Recipients are remembered only after a successful send.
    EXPECT_EQ(Setting(kEmailRecipientsSection, "Count"), "<none>");
}

TEST_F(SendEmailDialogTest, TheRingtoneVariantChecksAndHandsTheFieldsBackWithoutSending)
{
    // Eight 36-byte addresses: past any fixed 260-byte field, so a cut list
    // would lose the end of the last one (and could still look valid).
    std::string eight;
    for (int i = 0; i < 8; ++i) {
        char one[48];
        // Each address has 36 bytes and each of the seven separators 2, so the list has 8 * 36 +
        // 14 = 302 bytes. The buffer of 48 holds the longest piece, 38 bytes and the terminating
        // zero.
        std::snprintf(one, sizeof one, "%sperson%02d.lastname@example-domain.org", i ? ", " : "", i);
        eight += one;
    }
    ASSERT_GT(eight.size(), 300u);
    // The closing mark makes a cut visible: trimmed, the subject is 321 bytes long and must still
    // end in "!".
    const std::string longSubject = "  " + std::string(320, 's') + "!  ";
    struct Case
    {
        std::string to, subject, body;
        const char* message; // null: accepted
        std::string subjectAfter;
    } cases[] = {
        {"ann", "S", "B", kSendEmailBadAddress, ""},
        {"ann@example.com", "  ", "B", kSendEmailNoSubject, ""},
        {"ann@example.com", "S", "  ", kSendEmailNoBody, ""},
        {"ann@example.com, bob@example.org", "  My tone ", "  Enjoy.  ", nullptr, "My tone"},
        {eight, longSubject, "B", nullptr, std::string(320, 's') + "!"},
    };
    for (const Case& c : cases) {
        // Declared before the dialog, which is given its address, so the fields are destroyed
        // after it.
        RingtoneEmailFields fields;
        RingtoneEmailDialog d(&fields);
        const bool ok = Run(d, [&](SendEmailDialog& s) {
            Fill(s, c.to.c_str(), c.subject.c_str(), c.body.c_str());
            Type(s, kSendEmailFooterId, "the footer");
            PressSend(s);
        });
        // An accepted Send ends this dialog with OK although no message goes out; a refused one
        // leaves it open until Run cancels it.
        EXPECT_EQ(ok, c.message == nullptr) << c.subject;
        EXPECT_STREQ(d.lastFieldError, c.message ? c.message : "");
        if (!c.message) {
            // The recipients come back exactly as typed, while subject and body come back trimmed.
            EXPECT_EQ(std::string(fields.to.Text()), c.to);
            EXPECT_EQ(std::string(fields.subject.Text()), c.subjectAfter);
            EXPECT_STREQ(fields.body.Text(), c.body == "B" ? "B" : "Enjoy.");
            EXPECT_STREQ(fields.footer.Text(), "the footer");
        }
    }
    // Holds for the accepted cases as well: no mail program ran, no success box appeared and no
    // recipient was stored.
    EXPECT_FALSE(Exists(root_ + "/sendmail.argv"));
    EXPECT_TRUE(alerts.empty());
    EXPECT_EQ(Setting(kEmailRecipientsSection, "Count"), "<none>");
}

} // namespace

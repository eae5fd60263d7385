/*
 * Builds and runs the e-mail dialog, a form of views placed by a two-column table. BuildLayout
 * creates and fills the fields, then describes the table, and FitToContent places it in the
 * current bounds. The base dialog's Send reads the fields back, checks them, sends the message
 * with a progress display and stores the recipients for next time. RingtoneEmailDialog shares the
 * form but replaces Send: it checks the fields and hands them to its target, and the caller does
 * the sending.
 */
#include "app/mainwindow/commands/send_email_dialog.h"

#include "core/settings/maker_hosts.h"
#include "core/settings/settings_store.h"
#include "core/text/string_functions.h"
#include "net/mail/email_settings.h"
#include "net/mail/email_settings_dialog.h"
#include "net/mail/send_email.h"
#include "net/widgets/text_edit_combo.h"
#include "net/widgets/text_edit_control.h"
#include "toolkit/paint/dialogs/view_dialog_modal.h"
#include "toolkit/paint/views/view_sends.h"
#include "toolkit/paint/widgets/button_views.h"
#include "toolkit/paint/widgets/control_views.h"
#include "toolkit/paint/widgets/text_edit.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/window.h"
#include "toolkit/window/dialogs/message_box.h"

#include <cstdio>
#include <cstring>
#include <string>

using namespace viewmsg;

namespace {

constexpr const char* kSentText = "Email sent successfully.";
constexpr const char* kSentTitle = "Email Sent";
constexpr const char* kFailedText =
    "Unable to send the email, please check your settings and the address you are sending to.";
constexpr const char* kFailedTitle = "Error Sending Email";

// Accepts a null view so that callers can pass the result of FindChild directly. A field that is
// absent is then skipped.
void SendTo(LView* v, uint32_t code, uint64_t value, uint64_t size = 0)
{
    if (!v)
        return;
    LTypedValue m(code, value, size);
    v->HandleEvent(m);
}

// Carries a pointer in an event's numeric value. The text it points to has to stay alive until
// HandleEvent returns.
uint64_t Address(const void* p)
{
    return uint64_t(reinterpret_cast<uintptr_t>(p));
}

// A label as AddLabelAndTextEdit makes them: left, centred on its row.
void AddFieldLabel(LViewContainer* container, int32_t id, const char* text)
{
    LViewLabel* label = container->AddLabelView(id, LViewBox{});
    SendViewText(label, kSetCaption, text);
    SendTo(label, kSetHorizontalAlign, 0);
    SendTo(label, kSetVerticalAlign, 1);
}

// Leading and trailing blanks (byte 32 only) off a long text.
void TrimBlanks(LStringLongTemplate<char>* text)
{
    const char* s = text->Text();
    uint64_t begin = 0, end = text->Length();
    while (begin < end && s[begin] == ' ')
        ++begin;
    while (end > begin && s[end - 1] == ' ')
        --end;
    // Built in a second string because s points into the text being replaced.
    LStringLongTemplate<char> trimmed;
    trimmed.AppendBytes(s + begin, end - begin);
    *text = trimmed;
}

// Keeps at most 259 bytes and the closing zero. Null becomes an empty text.
void CopyCut(char out[260], const char* text)
{
    std::snprintf(out, 260, "%s", text ? text : "");
}

} // namespace

SendEmailDialog::SendEmailDialog() = default;

// Members go in the order the dialog lists them: body, recipients, then the
// layout with the view dialog.
SendEmailDialog::~SendEmailDialog()
{
    body.Free();
    recipients.Clear();
}

RingtoneEmailDialog::~RingtoneEmailDialog() = default;

// Adds a recipient to the list and, if the field exists, to its drop-down. Null and texts already
// listed are skipped. The text is one entry even when it holds several addresses, so a group
// mailed together comes back as a group.
void SendEmailDialog::AddRecipient(const char* text)
{
    if (!text || recipients.Find(text) != kStringListNotFound)
        return;
    recipients.Add(text);
    if (LView* field = layoutOwner.FindChild(kSendEmailToId))
        SendTo(field, kComboAppendItem, Address(text));
}

// The footer is footerLine, if there is one, with the address on the line below. The address comes
// from the settings, with a page on the maker's site as the default. The result is cut to 259
// bytes.
void SendEmailDialog::ComposeFooter(char out[260])
{
    char host[260];
    GetMakerHost(MakerHost::kWebSite, host);
    char fallback[kSettingTextSize];
    std::snprintf(fallback, sizeof fallback, "https://%s/klangor/", host);
    char address[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, kEmailSection, kEmailFooterAddressName, fallback, address);
    std::string text = footerLine;
    if (!text.empty())
        text += "\n";
    text += address;
    CopyCut(out, text.c_str());
}

// Puts the composed footer into the field if the field shows something else, and returns whether
// it differed. Text the user typed there is replaced. The field is read whole, so a longer text
// cannot match by its first 259 bytes.
bool SendEmailDialog::RefreshFooter()
{
    LStringLongTemplate<char> shown;
    ReadLongText(kSendEmailFooterId, &shown);
    char wanted[260];
    ComposeFooter(wanted);
    if (std::strcmp(shown.Text(), wanted) == 0)
        return false;
    if (LView* field = layoutOwner.FindChild(kSendEmailFooterId))
        SendTo(field, kSetLongText, Address(wanted));
    return true;
}

void SendEmailDialog::ReadShortText(int32_t id, char out[260])
{
    // Emptied first, so a missing field gives an empty text and not what the buffer held before.
    out[0] = 0;
    if (LView* field = layoutOwner.FindChild(id)) {
        LTypedValue m = LTypedValue::Record(kGetText, out, 260);
        field->HandleEvent(m);
    }
}

void SendEmailDialog::ReadLongText(int32_t id, LStringLongTemplate<char>* out)
{
    out->Clear();
    if (LView* field = layoutOwner.FindChild(id)) {
        LTypedValue m = LTypedValue::Record(kGetLongText, out, sizeof *out);
        field->HandleEvent(m);
    }
}

// Works in two passes: the views are made and filled with no position, then the table refers to
// them by id. A new field needs both a view and a cell.
void SendEmailDialog::BuildLayout()
{
    if (host)
        host->SetTitle("Send Email");
    const LViewBox none{0, 0, 0, 0};

    AddFieldLabel(this, kSendEmailToLabelId, "Send To:");
    AddTextEditComboView(this, kSendEmailToId, none);
    // Entries are numbered from 1, as Send writes them: a Count of 2 reads "Item 1" and "Item 2".
    // The To field has to exist by now, because AddRecipient also fills its drop-down.
    const int32_t count = ReadSettingInt(kEmailRecipientsSection, "Count", 0);
    for (int32_t i = 1; i <= count; ++i) {
        char name[32], item[kSettingTextSize];
        std::snprintf(name, sizeof name, "Item %d", i);
        ReadSettingString(kSettingsCurrentUser, kEmailRecipientsSection, name, "", item);
        AddRecipient(item);
    }

    AddLabelAndTextEdit(this, kSendEmailSubjectId, kSendEmailSubjectLabelId, "Subject:");
    SendViewText(layoutOwner.FindChild(kSendEmailSubjectId), kSetText, subject.c_str());
    TextEditControl* bodyField = AddMultiLineTextEdit(this, kSendEmailBodyId, none);
    SendTo(bodyField, kSetLongText, Address(body.Text()));
    AddFieldLabel(this, kSendEmailFooterLabelId, "Footer:");
    AddMultiLineTextEdit(this, kSendEmailFooterId, none);
    // Must follow the creation of the footer field, which it reads and fills.
    RefreshFooter();
    AddLabelAndTextEdit(this, kSendEmailAttachmentId, kSendEmailAttachmentLabelId, "Attachment:");
    LView* attachmentField = layoutOwner.FindChild(kSendEmailAttachmentId);
    SendViewText(attachmentField, kSetText, attachment.c_str());
    // A disabled field still shows its text. The ringtone wizard uses this to show the file's name
    // without letting the user change it.
    SendTo(attachmentField, kSetEnabled, attachmentEditable ? 1 : 0);
    LViewSeparator* rule = AddSeparatorView(kSendEmailSeparatorId, none);
    uint16_t grey[3] = {0x3000, 0x3000, 0x3000};
    LTypedValue colour = LTypedValue::Record(kSetLineColour, grey, sizeof grey);
    rule->HandleEvent(colour);
    SendViewText(AddButtonView(kSendEmailSettingsId, none), kSetCaption, "Settings...");
    LViewButton* send = AddButtonView(kCmdOK, none);
    SendViewText(send, kSetCaption, "Send");
    SetAccentButtonColours(send);
    SendViewText(AddButtonView(kCmdCancel, none), kSetCaption, "Cancel");
    SendViewText(AddButtonView(kCmdHelp, none), kSetCaption, "?");

    // A label column and a field column, a spacing row between rows.
    layout.Reset(&layoutOwner);
    const int32_t unitX = UnitsToPixelsX(1.0f), unitY = UnitsToPixelsY(1.0f);
    const int32_t rowHeight = UnitsToPixelsY(1.5f), labelWidth = UnitsToPixelsX(13.0f);
    LControlLayoutTable* table = layout.AddMarginTable(2 * unitX, unitY, 2 * unitX, unitY);
    // Spacers go between rows and not above the first one. The seven rows of this form, the
    // buttons included, get six spacers of half a unit.
    bool first = true;
    auto spacing = [&] {
        if (!first) {
            table->BeginRow();
            table->AddCell(new LControlLayoutCell(0, unitY / 2, 0, 0))->columnSpan = 2;
            table->EndRow();
        }
        first = false;
    };
    auto beginRow = [&] {
        spacing();
        table->BeginRow();
    };
    // The field's width weight of 100 against the label's 0 gives extra width to the field, while
    // the labels keep their 13 units.
    auto labelled = [&](int32_t label, int32_t field, int32_t height, int32_t vWeight) {
        beginRow();
        table->AddCell(new LControlLayoutViewCell(label, labelWidth, rowHeight, 0, 0, 0, 0));
        table->AddCell(new LControlLayoutViewCell(field, UnitsToPixelsX(40.0f), height, 100, vWeight, 0, 0));
        table->EndRow();
    };
    auto across = [&](LControlLayoutCell* cell) {
        beginRow();
        table->AddCell(cell)->columnSpan = 2;
        table->EndRow();
    };
    labelled(kSendEmailToLabelId, kSendEmailToId, rowHeight, 0);
    labelled(kSendEmailSubjectLabelId, kSendEmailSubjectId, rowHeight, 0);
    // The one row with a height weight, so a taller dialog gives the extra height to the body.
    across(new LControlLayoutViewCell(kSendEmailBodyId, 0, UnitsToPixelsY(6.0f), 100, 100, 0, 0));
    labelled(kSendEmailFooterLabelId, kSendEmailFooterId, UnitsToPixelsY(3.0f), 0);
    labelled(kSendEmailAttachmentLabelId, kSendEmailAttachmentId, rowHeight, 0);
    across(new LControlLayoutViewCell(kSendEmailSeparatorId, 0, 1, 100, 0, 0, 0));
    spacing();
    // A nested table spanning both columns, so that the button widths do not disturb the label and
    // field columns.
    LControlLayoutTable* buttons = table->AddNestedTable(&layoutOwner);
    buttons->columnSpan = 2;
    const int32_t buttonWidth = UnitsToPixelsX(12.0f), buttonHeight = UnitsToPixelsY(1.75f);
    buttons->BeginRow();
    buttons->AddCell(
        new LControlLayoutViewCell(kSendEmailSettingsId, UnitsToPixelsX(14.0f), buttonHeight, 0, 0, 0, 0));
    // An empty cell that takes the spare width. It keeps Settings at the left and pushes Send,
    // Cancel and Help to the right.
    buttons->AddCell(new LControlLayoutCell(0, 0, 100, 0));
    buttons->AddCell(new LControlLayoutViewCell(kCmdOK, buttonWidth, buttonHeight, 0, 0, 0, 0));
    buttons->AddCell(new LControlLayoutCell(unitX, 0, 0, 0));
    buttons->AddCell(new LControlLayoutViewCell(kCmdCancel, buttonWidth, buttonHeight, 0, 0, 0, 0));
    buttons->AddCell(new LControlLayoutCell(unitX, 0, 0, 0));
    buttons->AddCell(new LControlLayoutViewCell(kCmdHelp, UnitsToPixelsX(3.0f), buttonHeight, 0, 0, 0, 0));
    buttons->EndRow();
}

void SendEmailDialog::FitToContent()
{
    layout.Place(0, 0, int32_t(bounds.Width()), int32_t(bounds.Height()));
}

// Settings opens over the dialog and leaves it running. Other buttons, Send and Cancel among them,
// must reach the base class.
void SendEmailDialog::OnChildCommand(int32_t childId, uint64_t extra)
{
    if (childId == kSendEmailSettingsId) {
        RunEmailSettingsDialog(host);
        return;
    }
    LViewDialog::OnChildCommand(childId, extra);
}

void SendEmailDialog::ShowHelp()
{
    OpenHelpTopic("sendemaildialog");
}

// The text and id are stored before the field is looked up, so they are set even if nothing can be
// shown. The bubble needs a visible host and points at the middle of the field's lower edge: x
// from 100 to 300 with y2 at 50 gives the point 200, 50.
void SendEmailDialog::ShowFieldError(int32_t id, const char* text)
{
    CopyCut(lastFieldError, text);
    lastFieldErrorId = id;
    LView* field = layoutOwner.FindChild(id);
    if (!field)
        return;
    SetFocus(field->handle, true);
    if (host && host->IsShown()) {
        const LViewBox r = field->GetScreenRect();
        LWindow::ShowBubbleTipAt(host, text, int((r.x1 + r.x2) / 2), int(r.y2));
    }
}

bool SendEmailDialog::Send()
{
    // Whole texts: a recipient list cut at 259 bytes could still read as
    // valid and send to a cut address.
    LStringLongTemplate<char> toText, subjectText, bodyText, footer, attachmentText;
    ReadLongText(kSendEmailToId, &toText);
    ReadLongText(kSendEmailSubjectId, &subjectText);
    ReadLongText(kSendEmailBodyId, &bodyText);
    ReadLongText(kSendEmailFooterId, &footer);
    ReadLongText(kSendEmailAttachmentId, &attachmentText);
    const char* to = toText.Text();

    // Checks run from the top of the form down and stop at the first problem, so one field is
    // reported at a time. The To text is checked as typed, without trimming.
    if (!IsValidEmailAddressList(to)) {
        ShowFieldError(kSendEmailToId, kSendEmailBadAddress);
        return false;
    }
    TrimBlanks(&subjectText);
    if (subjectText.IsEmpty()) {
        ShowFieldError(kSendEmailSubjectId, kSendEmailNoSubject);
        return false;
    }
    TrimBlanks(&bodyText);
    // Tested before the footer is added, or a footer alone would pass for a body.
    if (bodyText.IsEmpty()) {
        ShowFieldError(kSendEmailBodyId, kSendEmailNoBody);
        return false;
    }
    // The three line breaks leave two empty lines: "Hi" with footer "F" is sent as "Hi", two empty
    // lines, then "F". This goes into the local copy, so another try after a failure does not add
    // the footer twice.
    if (!footer.IsEmpty()) {
        bodyText.Append("\n\n\n");
        bodyText.Append(footer.Text());
    }
    TrimBlanks(&attachmentText);

    // Until the e-mail settings have been viewed, they are shown before the first send. Declining
    // them stops the send.
    if (!ReadEmailFlag(kEmailSettingsViewed) && !RunEmailSettingsDialog(host))
        return false;
    ApplyEmailDefaults();

    const char* attachments[1] = {attachmentText.Text()};
    // The message points into the local strings above, so these must not be changed before the
    // task has run.
    LEmailMessage message;
    message.to = to;
    message.subject = subjectText.Text();
    message.body = bodyText.Text();
    message.attachments = attachments;
    message.attachmentCount = 1;
    message.from = ReadReplyToAddress();
    KRSendEmailTask task(host, "Sending Email", message);
    task.RunWithProgress(host ? host->view.get() : nullptr);

    platform::View* owner = host ? host->view.get() : nullptr;
    // A result other than 0 is reported with one general text, and the recipient is not stored.
    if (task.result() != 0) {
        LMessageBox box(owner, kFailedText, kFailedTitle);
        box.style = 2;
        box.Show();
        return false;
    }
    LMessageBox box(owner, kSentText, kSentTitle);
    box.style = 1;
    box.Show();
    // Reached after a successful send, so addresses that failed are not remembered. The whole list
    // is written again with its count, in the numbering BuildLayout reads.
    AddRecipient(to);
    char number[32];
    std::snprintf(number, sizeof number, "%llu", static_cast<unsigned long long>(recipients.Count()));
    WriteSettingString(kSettingsCurrentUser, kEmailRecipientsSection, "Count", number);
    for (uint64_t i = 0; i < recipients.Count(); ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "Item %llu", static_cast<unsigned long long>(i + 1));
        WriteSettingString(kSettingsCurrentUser, kEmailRecipientsSection, name, recipients[i]);
    }
    return true;
}

// Sends nothing and stores no recipients. The texts go into the target before they are checked, so
// a refused attempt leaves unchecked text there and the caller may use the target just after true.
// The footer stays apart from the body, because the export joins them when it sends.
bool RingtoneEmailDialog::Send()
{
    if (!target)
        return false;
    ReadLongText(kSendEmailToId, &target->to);
    ReadLongText(kSendEmailSubjectId, &target->subject);
    ReadLongText(kSendEmailBodyId, &target->body);
    ReadLongText(kSendEmailFooterId, &target->footer);
    if (!IsValidEmailAddressList(target->to.Text())) {
        ShowFieldError(kSendEmailToId, kSendEmailBadAddress);
        return false;
    }
    TrimBlanks(&target->subject);
    if (target->subject.IsEmpty()) {
        ShowFieldError(kSendEmailSubjectId, kSendEmailNoSubject);
        return false;
    }
    TrimBlanks(&target->body);
    if (target->body.IsEmpty()) {
        ShowFieldError(kSendEmailBodyId, kSendEmailNoBody);
        return false;
    }
    return true;
}

// Runs the dialog modally and returns true when it was accepted. A null dialog gives false. The
// size is passed in layout units, not pixels.
bool RunSendEmailDialog(SendEmailDialog* dialog, LWindow* owner)
{
    return dialog && RunViewDialogModal(dialog, owner, kSendEmailWidthUnits, kSendEmailHeightUnits);
}

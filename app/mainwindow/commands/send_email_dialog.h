#pragma once

// The "Send Email" dialog: recipients (a field with the remembered ones as
// its list), subject, body, footer and one attachment. Send checks the
// fields, sends in a progress window and remembers the recipients. The
// ringtone wizard's variant only checks the fields and hands them back.

#include "core/text/string_list.h"
#include "core/text/string_long.h"
#include "toolkit/paint/dialogs/view_dialog.h"

#include <cstdint>

class LWindow;

// View ids.
inline constexpr int32_t kSendEmailToLabelId = 2000;
inline constexpr int32_t kSendEmailToId = 1000;
inline constexpr int32_t kSendEmailSubjectLabelId = 2001;
inline constexpr int32_t kSendEmailSubjectId = 1001;
inline constexpr int32_t kSendEmailBodyId = 1100;
inline constexpr int32_t kSendEmailFooterLabelId = 2002;
inline constexpr int32_t kSendEmailFooterId = 1002;
inline constexpr int32_t kSendEmailAttachmentLabelId = 2003;
inline constexpr int32_t kSendEmailAttachmentId = 1003;
inline constexpr int32_t kSendEmailSeparatorId = 3000;
inline constexpr int32_t kSendEmailSettingsId = 3001;

// The remembered recipients: "Count" and "Item 1" .. "Item <Count>".
inline constexpr const char* kEmailRecipientsSection = "EmailRecipients";

// The web address the footer carries: "Email"/"FooterAddress", by default
// the product page on the maker's web site ("Servers"/"WebSite").
inline constexpr const char* kEmailFooterAddressName = "FooterAddress";

inline constexpr const char* kSendEmailBadAddress = "Please enter a valid email address.";
inline constexpr const char* kSendEmailNoSubject = "Subject is empty.";
inline constexpr const char* kSendEmailNoBody = "Body is empty.";

// Its size in the host's dialog units.
inline constexpr float kSendEmailWidthUnits = 95.0f;
inline constexpr float kSendEmailHeightUnits = 35.75f;

// What the ringtone wizard keeps of an accepted dialog.
struct RingtoneEmailFields
{
    // Whole texts, as the plain dialog reads them: a recipient list cut at a
    // fixed size could still read as valid and reach a cut address.
    LStringLongTemplate<char> to;
    LStringLongTemplate<char> subject;
    LStringLongTemplate<char> body;
    LStringLongTemplate<char> footer;
};

class SendEmailDialog : public LViewDialog
{
public:
    SendEmailDialog();
    ~SendEmailDialog() override;

    // Create: the fields, the remembered recipients, the layout.
    void BuildLayout() override;
    // OnLayout: the table in the dialog's current box.
    void FitToContent() override;
    void OnChildCommand(int32_t childId, uint64_t extra) override;
    bool ValidateOK() override { return Send(); }
    void ShowHelp() override;

    // True when the dialog may end with OK.
    virtual bool Send();
    // Puts ComposeFooter's text into the footer field when it differs; true
    // when it changed the field.
    virtual bool RefreshFooter();
    // The footer text: the footer line (empty), then the product's web
    // address; at most 259 bytes.
    virtual void ComposeFooter(char out[260]);

    // Appends the text to the remembered recipients and to the field's list
    // unless it is there already (exact, case-sensitive match).
    void AddRecipient(const char* text);

    // A validation message at the field with the id: the field takes the
    // focus and a tip pointing at it shows the text. The dialog stays open.
    void ShowFieldError(int32_t id, const char* text);

    // The field texts as the Send operation reads them.
    void ReadShortText(int32_t id, char out[260]);
    void ReadLongText(int32_t id, LStringLongTemplate<char>* out);

    LStringListTemplate<char> recipients;
    std::string subject;
    std::string attachment;
    LStringLongTemplate<char> body;
    bool attachmentEditable = true;
    RingtoneEmailFields* target = nullptr;
    // The last validation message shown (empty when none).
    char lastFieldError[260] = {};
    int32_t lastFieldErrorId = 0;
    // The footer line before the web address: never set, so empty.
    char footerLine[260] = {};
};

// Checks the fields into `target`; sends nothing and stores nothing.
class RingtoneEmailDialog : public SendEmailDialog
{
public:
    explicit RingtoneEmailDialog(RingtoneEmailFields* fields) { target = fields; }
    ~RingtoneEmailDialog() override;
    bool Send() override;
};

// Shows the dialog modally over the owner at its 95 x 35.75 units; true when
// it ended with OK (sent, or accepted by the ringtone variant).
bool RunSendEmailDialog(SendEmailDialog* dialog, LWindow* owner);

/*
 * Runs the two ringtone wizards over one shared RingtoneWizardState. In the first, the phone page
 * stores the phone kind, the action page stores the delivery with its folder or e-mail fields, and
 * the export page reads them to encode the sound into a private folder and then mail it, move it
 * or leave it there. That order matters, since the phone kind decides the file extension, the
 * folder setting and the delivery choices. RunRingtoneWizards opens the second wizard after a
 * successful export meant for an iPhone. The private folder goes once its file is moved or sent,
 * or with the first wizard if the result is not 0.
 */
#include "app/mainwindow/commands/ringtone_wizard.h"

#include "app/mainwindow/commands/send_email_dialog.h"
#include "app/shell/low_disk_space_prompt.h"
#include "audio/analysis/cache_retention.h"
#include "audio/io/save/encoder_settings.h"
#include "audio/storage/cache_streams.h"
#include "audio/storage/disk_space.h"
#include "core/files/app_folders.h"
#include "core/files/file_io.h"
#include "core/files/folders.h"
#include "core/files/low_disk_space.h"
#include "core/files/process.h"
#include "core/files/replace_file.h"
#include "core/settings/maker_hosts.h"
#include "core/settings/settings_store.h"
#include "core/text/paths.h"
#include "core/text/string_long.h"
#include "editor/files/save_format_dialogs.h"
#include "editor/files/save_sound.h"
#include "effects/framework/dialogs/mp3_encoder_options.h"
#include "net/mail/email_settings.h"
#include "net/mail/send_email.h"
#include "toolkit/controls/hyper_link.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/dialogs/file_panels.h"
#include "toolkit/window/dialogs/message_box.h"

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The action page writes the chosen folder to this section and MoveToFolder reads it back from
// there, so both must use the same name.
constexpr const char* kSettingsSection = "Settings";

constexpr const char* kEmailInstructions = "Your ringtone is attached. Save the attached MP3 file on your "
                                           "phone, then choose it as the ringtone in the "
                                           "phone's sound settings.";

// The ringtone e-mail dialog over owner, the ringtone's name as its fixed
// attachment text; true when accepted, the fields then in state->email. The
// fields start afresh each time, so a dialog cancelled and asked again shows
// the instructions once.
bool AskRingtoneEmail(LWindow* owner, RingtoneWizardState* state)
{
    // Declared before the dialog because the dialog holds a pointer to it, and locals are
    // destroyed in reverse order. The accepted texts are copied out before both go.
    RingtoneEmailFields fields;
    RingtoneEmailDialog dialog(&fields);
    const std::string name = RingtoneFileTitle(state->title) + ".mp3";
    dialog.subject = name;
    dialog.attachment = name;
    // The name shown is not a path and the file does not exist yet. Deliver attaches
    // state->filePath whatever this field shows, so editing it would have no effect.
    dialog.attachmentEditable = false;
    dialog.body.Assign(kEmailInstructions);
    if (!RunSendEmailDialog(&dialog, owner))
        return false;
    state->email.to = fields.to.Text();
    state->email.subject = fields.subject.Text();
    state->email.body = fields.body.Text();
    state->email.footer = fields.footer.Text();
    return true;
}

// Overwrites the previous record, so the two values describe the latest failure. The reasons
// written in this code are Encode, SendToMail, NoFreeSpace and MoveToHD, one for the step that
// stopped.
void RecordFailure(const char* reason)
{
    WriteSettingString(kSettingsCurrentUser, "UsageStats", "LastFailed", "Ringtone");
    WriteSettingString(kSettingsCurrentUser, "UsageStats", "LastFailedReason", reason);
}

// Goes through the long string type and not a fixed buffer, because the values read here are
// folder paths and a cut path would name another place.
std::string ReadLongSetting(const char* section, const char* name, const char* def)
{
    LStringLongTemplate<char> value;
    ReadSettingLongString(kSettingsCurrentUser, section, name, def, &value);
    return value.Text();
}

// The wizard's buttons as the export leaves them.
void ShowFinishOnly(LWizard* wizard)
{
    if (!wizard || !wizard->IsAlive() || !wizard->view)
        return;
    LControl::ShowView(LControl::Find(wizard->view.get(), kCmdWizardFinish), true);
    LControl::Enable(wizard, kCmdWizardFinish, true);
    LControl::Enable(wizard, kCmdWizardBack, false);
    LControl::Enable(wizard, kCmdOK, false);
}

// Used after a failed export: the user can go back and change the encoder or delivery, or press
// OK. Finish keeps the disabled state RunTask gave it. The guard covers a wizard that is gone by
// the time the export ends.
void SetBackEnabled(LWizard* wizard, bool enable)
{
    if (!wizard || !wizard->IsAlive())
        return;
    LControl::Enable(wizard, kCmdWizardBack, enable);
    LControl::Enable(wizard, kCmdOK, true);
}

// Forgetting the path after the delete makes a second call harmless. Export, Deliver, MoveToFolder
// and the wizard's destructor can therefore call this without knowing whether another has done so.
void RemoveRingtoneFolder(RingtoneWizardState* state)
{
    if (!state->ringtoneFolder.empty())
        DeleteDirectoryTree(state->ringtoneFolder.c_str());
    state->ringtoneFolder.clear();
}

// The page must begin with a slash, since nothing is put between the host and it.
std::string MakerPage(const char* page)
{
    char host[260];
    GetMakerHost(MakerHost::kWebSite, host);
    return std::string("https://") + host + page;
}

void BuildPhonePage(LWindow* window, int x, int y, bool)
{
    if (!window)
        return;
    LButton::CreateRadioButton(window, kRingtonePhoneIphoneId, "iPhone (uses m4r)", x + 18, y + 14, 572, 21);
    LButton::CreateRadioButton(window, kRingtonePhoneAndroidId, "Android phones (uses mp3)", x + 18, y + 40,
                               572, 21);
    LButton::CreateRadioButton(window, kRingtonePhoneOtherId, "Other phones (default mp3)", x + 18, y + 66,
                               572, 21);
}

void BuildActionPage(LWindow* window, int x, int y, bool)
{
    if (!window)
        return;
    LButton::CreateRadioButton(window, kRingtoneActionFirstId, "Email as mp3", x + 18, y + 14, 572, 21);
    LButton::CreateRadioButton(window, kRingtoneActionSaveId, "Save ringtone", x + 18, y + 40, 572, 21);
}

void BuildExportPage(LWindow* window, int x, int y, bool)
{
    if (!window)
        return;
    LTextStaticStyle style;
    // These ids are the ones the RingtoneExportPage constructor hands to its base class, which
    // ties the status lines and the bar to SetStatusText and SetProgress. Change them in both
    // places.
    LTextStatic::CreateAt(window, kRingtoneStatus0Id, "", style, x + 18, y + 14, 572, 21);
    LTextStatic::CreateAt(window, kRingtoneStatus1Id, "", style, x + 18, y + 40, 572, 21);
    LTextStatic::CreateAt(window, kRingtoneStatus2Id, "", style, x + 18, y + 66, 572, 21);
    LProgressBar::CreateAt(window, kRingtoneProgressId, x + 18, y + 92, 572);
}

struct IphoneText
{
    int32_t id;
    const char* text;
    int x, y, width;
};

// Positions are relative to the page's origin. Rows are 26 apart, except for the gap between 208
// and 266, where BuildIphonePage puts the folder link at y + 234 as part of step 4.
const IphoneText kIphoneTexts[] = {
    {64607, "1. Connect your iPhone.", 42, 78, 548},
    {64608, "2. On your iPhone, click the iPhone button next to the drop-down menu", 42, 104, 548},
    {64609, "    on the top bar.", 42, 130, 548},
    {64610, "3. Scroll down to the Options section on the Summary page and click", 42, 156, 548},
    {64611, "    'Manually manage music and videos'. Hit the Done button then Apply.", 42, 182, 548},
    {64612, "4. On your computer, browse to the ringtone file you created then copy it.", 42, 208, 548},
    {64615, "5. Return to iTunes. Click your device on the left-hand side bar then click 'Tones'.", 42, 266,
     548},
    {64616, "    Paste your file on the right side panel using Ctrl+V (Cmd+V on Mac).", 42, 292, 548},
    {64617, "    Your custom ringtone will now be available on your iPhone.", 42, 318, 548},
    {64618, "6. Go to Settings > Sound and Haptics > Ringtone, then choose your", 42, 344, 548},
    {64619, "     ringtone on the list.", 42, 370, 548},
};

void BuildIphonePage(LWindow* window, int x, int y, bool)
{
    if (!window)
        return;
    // Link height follows the font, and the 0.5 rounds to the nearest pixel. A character height of
    // 13 gives 15.99 + 0.5 = 16.49, cut to 16.
    const int linkHeight = int(1.23 * window->charHeightPixels + 0.5);
    // Each marker sits 6 lower than its link (20 against 14, 52 against 46) to line up with the
    // link's text. Create disables both, so they serve as display.
    LButton::CreateMixedCheckBox(window, kIphoneInstalledMarkerId, x + 18, y + 20);
    LHyperLink::CreateAt(window, kIphoneInstallLinkId, "Install iTunes", nullptr, 0, x + 43, y + 14, 547,
                         linkHeight);
    LButton::CreateMixedCheckBox(window, kIphoneLaunchedMarkerId, x + 18, y + 52);
    LHyperLink::CreateAt(window, kIphoneLaunchLinkId, "Launch iTunes", nullptr, 0, x + 43, y + 46, 547,
                         linkHeight);
    LTextStaticStyle style;
    for (const IphoneText& t : kIphoneTexts)
        LTextStatic::CreateAt(window, t.id, t.text, style, x + t.x, y + t.y, t.width, 21);
    LHyperLink::CreateAt(window, kIphoneFolderLinkId, "Ringtone folder", nullptr, 0, x + 58, y + 234, 532,
                         linkHeight);
    LSeparator::CreateAt(window, kIphoneSeparatorId, x + 18, y + 428, 572);
    LHyperLink::CreateAt(window, kIphoneVideoLinkId, "Watch video tutorial", nullptr, 0, x + 18, y + 444, 572,
                         linkHeight);
}

// The builders run later, when a page gets its window, so the height must be given here by hand.
// The phone page's last button ends at 66 + 21 = 87, within its height of 92. A row added to a
// builder needs a larger height in its record.
LDialogGenData Record(int width, int height, const char* title, LDialogBuildFunction build)
{
    LDialogGenData record;
    SetDialogGenData(&record, width, height, title, false, build);
    return record;
}

} // namespace

// ---- names and folders ----

std::string RingtoneTitle(const char* fileName)
{
    std::string title = fileName ? fileName : "";
    for (char& c : title)
        if (c == '@')
            c = '-';
        else if (c == ':')
            c = '_';
    return title;
}

// Cuts at the last dot, so "song.final.wav" gives "song.final". A name without a dot, or with its
// last dot in front as in ".wav", comes back whole, which keeps the result from becoming empty for
// a title that is not.
std::string RingtoneFileTitle(const std::string& title)
{
    const size_t dot = title.rfind('.');
    return dot == std::string::npos || dot == 0 ? title : title.substr(0, dot);
}

// Two settings, so that an iPhone folder does not replace the one for other phones. Android and
// other phones share a setting.
const char* RingtoneFolderKey(uint32_t phoneKind)
{
    return phoneKind == kRingtoneIphone ? "ExportRingtoneIphoneFolder" : "ExportRingtoneFolder";
}

// A starting point for the folder dialog when nothing is stored yet. For an iPhone it is a fixed
// place under the music folder. For the rest it is the folder last stored as "OpenFileDir", with
// the music folder if there is none.
std::string DefaultRingtoneFolder(uint32_t phoneKind)
{
    std::string music;
    GetUserFolder(music, LUserFolderKind::Music, "Music");
    if (phoneKind == kRingtoneIphone)
        return JoinPath(music.c_str(), "iTunes/iTunes Media", "");
    return ReadLongSetting(kSettingsSection, "OpenFileDir", music.c_str());
}

LDialogGenData RingtonePhonePageRecord()
{
    return Record(608, 92, "", BuildPhonePage);
}

LDialogGenData RingtoneActionPageRecord()
{
    return Record(608, 66, "", BuildActionPage);
}

LDialogGenData RingtoneExportPageRecord()
{
    return Record(608, 144, "", BuildExportPage);
}

LDialogGenData RingtoneIphonePageRecord()
{
    return Record(608, 476, "", BuildIphonePage);
}

// ---- step 1: the phone ----

void RingtonePhonePage::Create()
{
    if (!view)
        return;
    ClearDarkTheme();
    // Selects the iPhone at the start, in line with the default of state->phoneKind.
    LButton::SetState(view.get(), kRingtonePhoneIphoneId, 1);
}

// Stores the phone kind and then asks for that format's encoder settings. The return value is the
// options dialog's, so declining it refuses the step. The kind is stored by then, but the next OK
// sets it again from the buttons.
bool RingtonePhonePage::OnOK()
{
    platform::View* v = view.get();
    if (!v || !state)
        return false;
    // The options dialogs need a rate and channel count even without a sound, so stereo at 44100
    // stands in for them.
    const uint32_t rate = state->sound ? uint32_t(state->sound->GetRate()) : 44100;
    const uint8_t channels = state->sound ? uint8_t(state->sound->GetChannels()) : 2;
    if (LButton::GetState(v, kRingtonePhoneIphoneId) == 1) {
        state->phoneKind = kRingtoneIphone;
        // The M4A dialog reads and stores "AACEncoder" and "M4AEncoder".
        SaveFormatOptionsRequest request;
        request.okLabel = "OK";
        return ShowSaveFormatOptionsDialog(".m4a", "", v, rate, channels, true, request);
    }
    // With neither the iPhone nor the Android button set, the kind falls to other phones. Both of
    // these kinds get an mp3.
    state->phoneKind =
        LButton::GetState(v, kRingtonePhoneAndroidId) == 1 ? kRingtoneAndroid : kRingtoneOtherPhone;
    MP3EncoderSettings settings;
    LoadMP3EncoderSettings(&settings, "");
    MP3OptionsContext context;
    std::snprintf(context.okText, sizeof context.okText, "%s", "OK");
    context.losslessMode = 0;
    context.previewWanted = 1;
    // The preview needs both a source and something to play it on. If either is missing, the
    // context keeps its defaults and the options are still offered.
    if (state->sound && state->player) {
        CreateCutListSource(context.previewSource, *state->sound);
        context.player = state->player;
    }
    return ShowMP3EncoderOptionsDialog(&settings, v, &context);
}

void RingtonePhonePage::ShowHelp()
{
    OpenHelpTopic(kRingtoneHelpTopic);
}

// ---- step 2: the delivery ----

void RingtoneActionPage::Create()
{
    if (!view)
        return;
    ClearDarkTheme();
    // The first radio button has two meanings: on an iPhone it sets the ringtone, elsewhere it
    // sends e-mail. Phone kinds and actions share an enum and overlap in value (kRingtoneIphone
    // and kRingtoneEmail are both 0), so compare each field with names from its own group.
    if (state)
        state->action = state->phoneKind == kRingtoneIphone ? kRingtoneSetOnIphone : kRingtoneEmail;
    LButton::SetState(view.get(), kRingtoneActionFirstId, 1);
}

// The title and first button depend on the phone kind, which the user may change by going back to
// step 1. Setting them when the page is shown, and not just in Create, keeps them in step with
// that choice.
void RingtoneActionPage::OnPageShown()
{
    if (!state || !view)
        return;
    const char* title = state->phoneKind == kRingtoneIphone    ? "Step 2: Select Action (iPhone)"
                        : state->phoneKind == kRingtoneAndroid ? "Step 2: Select Action (Android)"
                                                               : "Step 2: Select Action (Others)";
    if (pageViewItem)
        pageViewItem->setTitle(title);
    LButton::SetText(view.get(), kRingtoneActionFirstId,
                     state->phoneKind == kRingtoneIphone ? "Set ringtone on iPhone" : "Email as mp3");
}

// Fixes the action for the export and gathers what it needs beforehand. The action is stored after
// the folder or e-mail dialog is accepted, so a cancelled dialog leaves the earlier one in place.
bool RingtoneActionPage::OnOK()
{
    platform::View* v = view.get();
    if (!v || !state)
        return false;
    // Tested first because saving is offered for each phone kind. If this button is not set, the
    // choice counts as the first button.
    if (LButton::GetState(v, kRingtoneActionSaveId) == 1) {
        // The stored folder for this phone kind opens the dialog, or the default if none is
        // stored. The accepted folder travels to MoveToFolder through the setting and not through
        // the state.
        const char* key = RingtoneFolderKey(state->phoneKind);
        std::string folder =
            ReadLongSetting(kSettingsSection, key, DefaultRingtoneFolder(state->phoneKind).c_str());
        if (!ShowChooseFolderDialog(v, &folder, kRingtoneFolderPrompt))
            return false;
        WriteSettingString(kSettingsCurrentUser, kSettingsSection, key, folder.c_str());
        state->action = kRingtoneSaveToFolder;
        return true;
    }
    if (state->phoneKind == kRingtoneIphone) {
        state->action = kRingtoneSetOnIphone;
        return true;
    }
    // The e-mail's fields are asked here, before the file exists; the
    // export sends it. A cancel keeps the page and forgets the fields.
    if (!AskRingtoneEmail(wizard, state)) {
        state->email = RingtoneEmail();
        return false;
    }
    state->action = kRingtoneEmail;
    return true;
}

void RingtoneActionPage::ShowHelp()
{
    OpenHelpTopic(kRingtoneHelpTopic);
}

// ---- step 3: the export ----

RingtoneExportPage::RingtoneExportPage(RingtoneWizardState* state)
    : LWizardProgressPage(kRingtoneStatus0Id, kRingtoneStatus1Id, kRingtoneStatus2Id, kRingtoneProgressId),
      state(state)
{
}

void RingtoneExportPage::ShowHelp()
{
    OpenHelpTopic(kRingtoneHelpTopic);
}

// Wraps Export with what the user sees: buttons, messages and the stored result. Result 0 leaves
// Finish, result 2 allows another try, and a cancelled run (1) shows no message and leaves the
// buttons alone.
void RingtoneExportPage::RunTask()
{
    if (!state)
        return;
    // Only Cancel while the file is made.
    if (wizard && wizard->IsAlive()) {
        LControl::Enable(wizard, kCmdWizardBack, false);
        LControl::Enable(wizard, kCmdWizardFinish, false);
    }
    const uint32_t result = Export();
    state->result = result;
    if (result == 0) {
        ShowFinishOnly(wizard);
    } else if (result == 2) {
        // A save to a folder that fails after the file was made has had its message from
        // MoveToFolder. The test avoids a second one and picks the encoding or the sending text
        // for the remaining failures.
        if (!state->created || state->action == kRingtoneEmail)
            ShowMessage(state->created ? kRingtoneSendFailedMessage : kRingtoneEncodeFailedMessage);
        SetBackEnabled(wizard, true);
    }
    // Counted last, once the result is stored and the buttons are set, so that a change in this
    // number means the run has ended.
    ++finishedRuns;
}

uint32_t RingtoneExportPage::Export()
{
    // A run after a failed one starts afresh.
    RemoveRingtoneFolder(state);
    state->created = false;
    state->filePath.clear();
    state->deliveredTo.clear();

    std::string folder = MakePrivateCacheFolder("0");
    // Mode 0700 keeps the folder to its owner. If it cannot be set, the still empty folder is
    // removed and the run takes the same failure path as when no folder could be made.
    if (!folder.empty() && chmod(folder.c_str(), 0700) != 0) {
        rmdir(folder.c_str());
        folder.clear();
    }
    state->ringtoneFolder = folder;
    const bool iphone = state->phoneKind == kRingtoneIphone;
    // The request below carries no format apart from this extension. "Song.wav" becomes Song.m4a
    // for an iPhone and Song.mp3 otherwise.
    std::string path =
        JoinPath(folder.c_str(), RingtoneFileTitle(state->title).c_str(), iphone ? ".m4a" : ".mp3");
    SetStatusText("Create ringtone...", 0);

    if (folder.empty() || !state->sound) {
        RecordFailure("Encode");
        return 2;
    }
    SaveRequest request;
    request.sound = state->sound;
    request.path = path;
    request.owner = view.get();
    // Without a wizard there is no window for the low disk space prompt, so the request keeps its
    // default.
    if (wizard)
        request.lowDiskDialog = MakeLowDiskSpacePromptMaker(wizard);
    const int saved = SaveSoundAsFile(this, &request);
    // Just a failure is recorded. A cancelled save also leaves here, but without a record. The
    // save's code is passed on as the export's own result, so the two sets of numbers have to
    // agree.
    if (saved == kSaveSoundFailed)
        RecordFailure("Encode");
    if (saved != kSaveSoundDone)
        return uint32_t(saved);
    // Read back from the request, since the save may have changed the path it was given.
    path = request.path;
    state->created = true;

    // An iPhone ringtone is the same M4A data under the extension m4r, so a rename is enough:
    // Song.m4a becomes Song.m4r.
    if (iphone) {
        const size_t dot = path.rfind('.');
        std::string renamed = path.substr(0, dot) + ".m4r";
        struct stat st;
        // lstat does not follow links, so even a dangling link counts as a taken name and is left
        // alone. If the name is taken or the move fails, the export goes on with the m4a file.
        if (lstat(renamed.c_str(), &st) != 0 && MoveFileReplacing(path.c_str(), renamed.c_str()))
            path = renamed;
    }
    state->filePath = path;
    return Deliver();
}

// Called by Export once state->filePath names a finished file. Returns the same codes as Export: 0
// done, 1 cancelled, 2 failed.
uint32_t RingtoneExportPage::Deliver()
{
    switch (state->action) {
    case kRingtoneEmail: {
        SetStatusText("Send email...", 0);
        // The footer joins the text sent; the fields stay as accepted.
        std::string body = state->email.body;
        if (!state->email.footer.empty())
            body += "\n\n\n" + state->email.footer;
        ApplyEmailDefaults();
        // The message holds plain pointers into body, attachments and the state's strings. They
        // must stay unchanged until SendEmailMessage returns.
        const char* attachments[] = {state->filePath.c_str()};
        LEmailMessage message;
        message.to = state->email.to.c_str();
        message.subject = state->email.subject.c_str();
        message.body = body.c_str();
        message.attachments = attachments;
        message.attachmentCount = 1;
        message.from = ReadReplyToAddress();
        const int sent = SendEmailMessage(this, message);
        // A cancelled send is passed on without a failure record.
        if (sent == 2)
            RecordFailure("SendToMail");
        if (sent != 0)
            return uint32_t(sent);
        state->deliveredTo = state->email.to;
        // The mail program reads the attachment after we handed it over;
        // the other methods have sent it.
        if (ReadEmailSendMethod() != EmailSendMethod::kMailProgram)
            RemoveRingtoneFolder(state);
        SetProgress(1.0);
        return 0;
    }
    // The file stays in the private folder, which the second wizard's folder link opens for the
    // user to copy from. Removing the folder here would break that step.
    case kRingtoneSetOnIphone:
        SetProgress(1.0);
        return 0;
    default:
        return MoveToFolder();
    }
}

// Relies on Export having checked state->sound, which the space test uses without a check. The
// loop ends when the folder has room or the user gives up, and the move follows.
uint32_t RingtoneExportPage::MoveToFolder()
{
    std::string folder = ReadLongSetting(kSettingsSection, RingtoneFolderKey(state->phoneKind), "");
    const std::string name = GetFileNamePart(state->filePath.c_str());
    auto warn = [this](const char* title, const char* text) {
        LMessageBox box(view.get(), text, title);
        box.style = 0;
        box.Show();
    };
    for (;;) {
        // Built again on each pass because the folder may have changed, and the message has to
        // name the current one.
        const std::string destination = JoinPath(folder.c_str(), name.c_str(), "");
        char message[4096];
        std::snprintf(message, sizeof message, kRingtoneNoSpaceMessage, destination.c_str());
        if (::HasEnoughDiskSpace(folder.c_str(), state->sound->GetLength(), state->sound->GetChannels(), warn,
                                 message))
            break;
        std::unique_ptr<LLowDiskSpaceDialog> dialog;
        if (wizard)
            dialog = MakeLowDiskSpacePromptMaker(wizard)(folder.c_str(), "Save Failed",
                                                         "Save failed due to insufficient free space.");
        // 0 gives up, 3 asks for another folder, and other answers test the same folder again, for
        // instance after files were removed. Without a wizard there is no prompt, which counts as
        // giving up.
        const int answer = dialog ? HandleLowDiskSpace(dialog.get()) : 0;
        if (answer == 0) {
            RecordFailure("NoFreeSpace");
            // Giving up returns 1, so RunTask shows no further message, though the reason is
            // recorded.
            return 1;
        }
        // Another place: another folder for the same file.
        if (answer == 3) {
            std::string chosen = folder;
            if (!ShowChooseFolderDialog(view.get(), &chosen, kRingtoneFolderPrompt)) {
                RecordFailure("NoFreeSpace");
                return 1;
            }
            // Applies to this run alone. The setting keeps the folder chosen on the action page.
            folder = chosen;
        }
    }
    const std::string destination = JoinPath(folder.c_str(), name.c_str(), "");
    // By the one rule: a ringtone of the same name there keeps its mode, a link stays a link.
    if (folder.empty() || !MoveFileReplacing(state->filePath.c_str(), destination.c_str())) {
        ShowMessage(kRingtoneMoveFailedMessage);
        RecordFailure("MoveToHD");
        return 2;
    }
    // The state takes the new path before the private folder is removed, so filePath names the
    // file that remains.
    state->filePath = destination;
    state->deliveredTo = folder;
    RemoveRingtoneFolder(state);
    SetProgress(1.0);
    return 0;
}

// ---- the first wizard ----

RingtoneWizard::RingtoneWizard(RingtoneWizardState* state)
    : state(state), phonePage(state), actionPage(state), exportPage(state)
{
    // The pages are members of the wizard and are added by address, so they live as long as it
    // does. The order of these calls is the order of the steps.
    AddPage(&phonePage, RingtonePhonePageRecord(), "Step 1: Select target phone type for ringtone",
            "Select target phone type", true);
    AddPage(&actionPage, RingtoneActionPageRecord(), "Step 2: Choose ringtone delivery method",
            "Select action", true);
    AddPage(&exportPage, RingtoneExportPageRecord(), "Step 3: Create ringtone and export it...",
            "Exporting...", true);
    if (state)
        state->owner = this;
}

RingtoneWizard::~RingtoneWizard()
{
    // Nothing was delivered: what a failed or cancelled run made goes.
    if (state && state->result != 0)
        RemoveRingtoneFolder(state);
}

// ---- step 4: the iPhone ----

void RingtoneIphonePage::Create()
{
    platform::View* v = view.get();
    if (!v)
        return;
    ClearDarkTheme();
    // The install and video links get web addresses here. The folder and launch links have none
    // and are handled by command in OnCommand.
    LHyperLink::SetURL(v, kIphoneInstallLinkId, MakerPage("/itunes-download.html").c_str());
    LHyperLink::SetURL(v, kIphoneVideoLinkId, MakerPage("/ringtone-tutorial.html").c_str());
    // The markers show progress; the user does not tick them.
    for (int32_t id : {kIphoneInstalledMarkerId, kIphoneLaunchedMarkerId})
        LControl::Enable(this, id, false);
    CheckITunes();
}

// Brings the markers and the launch link up to date. Runs at creation and again when the
// application is activated, as the user may have been away in another program.
void RingtoneIphonePage::CheckITunes()
{
    platform::View* v = view.get();
    if (!v)
        return;
    if (launched) {
        LButton::SetTriState(v, kIphoneLaunchedMarkerId, 1);
        v->SetNeedsDisplay();
    }
    // The phone's music library program has no Linux form: nothing is ever
    // found, so it cannot be launched either.
    application.clear();
    const bool found = !application.empty();
    LButton::SetTriState(v, kIphoneInstalledMarkerId, found ? 2 : 0);
    LHyperLink::SetEnabled(v, kIphoneLaunchLinkId, found);
    LButton::SetTriState(v, kIphoneLaunchedMarkerId, 0);
}

// Handles the activation notice and the two links without an address. Other commands must reach
// the base class, or the wizard's own buttons would stop working on this page.
void RingtoneIphonePage::OnCommand(int command, int extraDetail)
{
    if (command == kIphoneActivatedCommand) {
        CheckITunes();
        return;
    }
    if (command == kIphoneFolderLinkId) {
        // The folder is the private one from the export, kept because the first wizard ended with
        // result 0.
        if (state && !state->ringtoneFolder.empty())
            OpenURL(state->ringtoneFolder.c_str());
        return;
    }
    if (command == kIphoneLaunchLinkId) {
        if (!application.empty() && OpenURL(application.c_str())) {
            LButton::SetTriState(view.get(), kIphoneLaunchedMarkerId, 2);
            launched = true;
        }
        return;
    }
    LWizardPage::OnCommand(command, extraDetail);
}

void RingtoneIphonePage::ShowHelp()
{
    OpenHelpTopic(kRingtoneHelpTopic);
}

RingtoneIphoneWizard::RingtoneIphoneWizard(RingtoneWizardState* state) : page(state)
{
    AddPage(&page, RingtoneIphonePageRecord(), "Step 4: Set ringtone on iPhone", "Set Ringtone on iPhone",
            true);
}

RingtoneIphoneWizard::~RingtoneIphoneWizard() = default;

// ---- both ----

bool RunRingtoneWizards(platform::View* ownerView, RingtoneWizardState* state)
{
    if (!state)
        return false;
    {
        // The inner block destroys the first wizard before the second opens. Its destructor reads
        // the state, so the state must outlive it, and owner is cleared because it points to this
        // wizard.
        RingtoneWizard wizard(state);
        wizard.Run(ownerView, kRingtoneWizardTitle);
        state->owner = nullptr;
    }
    if (state->result != 0)
        return false;
    // Both tests are needed. An iPhone ringtone saved to a folder has been moved out of the
    // private folder, so the steps page does not apply to it.
    if (state->phoneKind == kRingtoneIphone && state->action == kRingtoneSetOnIphone) {
        RingtoneIphoneWizard wizard(state);
        wizard.Run(ownerView, kRingtoneWizardTitle);
    }
    return true;
}

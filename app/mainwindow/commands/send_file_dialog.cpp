#include "app/mainwindow/commands/send_file_dialog.h"

#include "app/mainwindow/commands/shown_command_groups_dialogs.h"
#include "editor/files/file_command_window.h"
#include "core/files/app_folders.h"
#include "core/files/file_io.h"
#include "core/files/folders.h"
#include "core/settings/enciphered_setting.h"
#include "core/settings/settings_store.h"
#include "core/text/paths.h"
#include "core/text/string_long.h"
#include "editor/files/save_sound.h"
#include "net/mail/email_settings.h"
#include "net/mail/email_settings_dialog.h"
#include "net/mail/send_file_task.h"
#include "platform/ui/controls.h"
#include "toolkit/controls/edit_view.h"
#include "toolkit/controls/text_input.h"
#include "toolkit/controls/value_controls.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/dialogs/message_box.h"
#include "toolkit/window/dialogs/progress_window.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr const char* kProductCaption = "Klangor Audio Editor";
constexpr const char* kEstimateTitle = "Compression size estimating..";
constexpr const char* kSavingTitle = "Saving WaveForm..";
constexpr const char* kSettingsSection = "Settings";
constexpr int32_t kRadioIds[4] = {kSendOriginalId, kSendStandardMp3Id, kSendSmallMp3Id, kSendFlacId};

void ShowErrorMessage(LWindow* window, const char* text)
{
    ShowErrorBox(window && window->view ? window->view.get() : nullptr, text, kProductCaption);
}

std::string ReadText(const char* section, const char* name)
{
    LStringLongTemplate<char> value;
    ReadSettingLongString(kSettingsCurrentUser, section, name, "", &value);
    return value.Text();
}

void WriteText(const char* section, const char* name, const std::string& value)
{
    WriteSettingString(kSettingsCurrentUser, section, name, value.c_str());
}

std::string FieldText(LWindow* window, int32_t id)
{
    std::string text;
    LTextField::GetTextLong(window, id, &text);
    return text;
}

bool IsOn(LWindow* window, int32_t id)
{
    return window->view && LButton::GetState(window->view.get(), id) == 1;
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

bool IsRegularFile(const std::string& path, uint64_t* size = nullptr)
{
    struct stat st;
    if (path.empty() || stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    if (size)
        *size = uint64_t(st.st_size);
    return true;
}

// The message text in a new private file of the caches folder; its path, or
// empty when it could not be written whole.
std::string WriteMessageFile(const std::string& text)
{
    std::string caches;
    if (!GetCachesFolder(caches) || caches.empty())
        return {};
    std::string pattern = caches + "/0XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back(0);
    // mkstemps makes it 0600: the message is the user's own text.
    const int fd = mkstemps(name.data(), 0);
    if (fd < 0)
        return {};
    bool ok = flock(fd, LOCK_EX) == 0;
    size_t done = 0;
    while (ok && done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        if (ok)
            done += size_t(n);
    }
    ok = close(fd) == 0 && ok;
    if (!ok) {
        unlink(name.data());
        return {};
    }
    return name.data();
}

} // namespace

std::string SendCompressionLabel(int index, double bytes)
{
    static const char* const kKb[4] = {"Original (%d kB)", "Standard MP3 (approximately %d kB)",
                                       "Small MP3 (approximately %d kB)",
                                       "Lossless FLAC (approximately %d kB)"};
    static const char* const kMb[4] = {"Original (%.2f MB)", "Standard MP3 (approximately %.1f MB)",
                                       "Small MP3 (approximately %.1f MB)",
                                       "Lossless FLAC (approximately %.1f MB)"};
    if (index < 0 || index > 3)
        return {};
    const double kb = bytes / 1000.0;
    char text[260];
    if (kb < 200.0)
        std::snprintf(text, sizeof text, kKb[index], int(kb));
    else
        std::snprintf(text, sizeof text, kMb[index], kb / 1000.0);
    return text;
}

int SaveSoundForSending(LWindow* window, const LCutListAudio& sound, const std::string& path,
                        const char* title)
{
    SaveRequest request;
    request.sound = &sound;
    request.path = path;
    request.owner = window && window->view ? window->view.get() : nullptr;
    return RunFunctionWithProgress(
        window, request.owner, title, [&](LTaskContext* task) { return SaveSoundAsFile(task, &request); },
        kSaveSoundFailed);
}

int EncodeSendFlac(LWindow* window, const LCutListAudio& sound, const std::string& path, const char* title)
{
    return SaveSoundForSending(window, sound, path, title);
}

MP3EncoderSettings SendMp3Settings(bool small)
{
    MP3EncoderSettings s;
    s.constantBitRate = 1;
    s.cbrBitRate = small ? 8 : 44;
    s.highQuality = 1;
    s.vbrMinBitRate = 32;
    s.vbrMaxBitRate = 128;
    s.vbrQuality = 4;
    s.errorProtection = 0;
    s.channelMode = small ? 3 : 1;
    s.quality = 3;
    s.bitRateControlMethod = 1;
    s.lowpass = 0;
    s.abrBitRate = 32;
    return s;
}

int EncodeSendMp3(LWindow* window, LCutListAudio* sound, const std::string& path, const char* title,
                  bool small)
{
    SaveMP3EncoderSettings(SendMp3Settings(small));
    platform::View* ownerView = window && window->view ? window->view.get() : nullptr;
    const LConvertAudioRequest convert{sound, small ? 8000 : 44100,
                                       uint8_t(small ? 1 : std::max(1, int(sound->GetChannels())))};
    const int converted = RunFunctionWithProgress(
        window, ownerView, "Convert Sample Rate",
        [&](LTaskContext* task) { return ConvertAudioFormat(task, convert); }, kSaveSoundFailed);
    if (converted != 0)
        return converted;
    return SaveSoundForSending(window, *sound, path, title);
}

SendFileDialog::SendFileDialog(const KRSendFileRequest& request)
    : documentPath(request.path), document(request.sound), sample(request.preview),
      tempFolder(request.tempFolder), savedMp3Settings(request.mp3)
{
    // The preview holds at most 50000 frames of the start and is not padded:
    // the share of the file it stands for is at most the whole.
    sizeScale = std::min(request.previewRatio, 1.0);
}

SendFileDialog::~SendFileDialog()
{
    SaveMP3EncoderSettings(savedMp3Settings);
    if (!tempFolder.empty() && !handedToMailProgram)
        DeleteDirectoryTree(tempFolder.c_str());
    sample.Clear();
    document.Clear();
}

void SendFileDialog::BuildControls(LWindow* window, int x, int y, bool create)
{
    if (!window)
        return;
    ApplyDarkTheme(window);
    const LTextStaticStyle label;
    LGroup::CreateAt(window, kSendMethodGroupId, "Send Method", x + 18, y + 14, 444, 401);
    LButton::StartRadioGroup(window);
    LButton::CreateRadioButton(window, kSendByEmailId, "Email (Send file as an attachment to an email)",
                               x + 30, y + 40, 418, 21);
    LTextStatic::CreateAt(window, kSendToLabelId, "To:", label, x + 54, y + 68, 91, 21);
    LTextInput::CreateAt(window, kSendToId, 0, x + 153, y + 66, 295);
    LTextStatic::CreateAt(window, kSendSubjectLabelId, "Subject:", label, x + 54, y + 100, 91, 21);
    LTextInput::CreateAt(window, kSendSubjectId, 0, x + 153, y + 98, 295);
    LTextStatic::CreateAt(window, kSendMessageLabelId, "Message:", label, x + 54, y + 133, 99, 21);
    LEditFlags flags;
    flags.border = 1;
    flags.verticalScroller = 1;
    LEditView::Create(window, kSendMessageId, flags, x + 153, y + 130, 295, 85);
    LButton::CreatePushButtonAt(window, kSendFileSettingsId, "Settings...", x + 54, y + 225, 197, 21);
    LButton::CreateRadioButton(window, kSendByFtpId, "Direct Internet Connection (Upload to an FTP Server)",
                               x + 30, y + 257, 418, 21);
    LTextStatic::CreateAt(window, kSendServerLabelId, "Server:", label, x + 54, y + 285, 91, 21);
    LTextInput::CreateAt(window, kSendServerId, 0, x + 153, y + 283, 295);
    LTextStatic::CreateAt(window, kSendUserLabelId, "User Name:", label, x + 54, y + 317, 91, 21);
    LTextInput::CreateAt(window, kSendUserId, 0, x + 153, y + 315, 295);
    LTextStatic::CreateAt(window, kSendPasswordLabelId, "Password:", label, x + 54, y + 349, 91, 21);
    LTextInput::CreateAt(window, kSendPasswordId, kTextInputPassword, x + 153, y + 347, 295);
    LTextStatic::CreateAt(window, kSendDirectoryLabelId, "Directory:", label, x + 54, y + 381, 91, 21);
    LTextInput::CreateAt(window, kSendDirectoryId, 0, x + 153, y + 379, 295);
    LGroup::CreateAt(window, kSendCompressionGroupId, "Compression", x + 18, y + 425, 444, 134);
    LButton::StartRadioGroup(window);
    for (int i = 0; i < 4; ++i)
        LButton::CreateRadioButton(window, kRadioIds[i], "", x + 30, y + 451 + 26 * i, 418, 21);
    if (!create)
        return;
    LButton::CreatePushButtonAt(window, kCmdHelp, "", x + 18, y + 569, 21, 21);
    LButton::CreatePushButtonAt(window, kCmdCancel, "Cancel", x + 248, y + 569, 100, 21);
    LButton::CreatePushButtonAt(window, kCmdOK, "Send", x + 362, y + 569, 100, 21);
    if (window->view) {
        LButton::SetDefaultKey(window->view.get(), kCmdOK);
        LButton::SetCancelKey(window->view.get());
    }
}

void SendFileDialog::Create()
{
    platform::View* v = view.get();
    if (!v)
        return;
    const int32_t method = ReadSettingInt(kSettingsSection, "SendMethod", 0);
    if (method == 0)
        LButton::SetState(v, kSendByEmailId, 1);
    else if (method == 1)
        LButton::SetState(v, kSendByFtpId, 1);

    LTextField::SetText(this, kSendToId, ReadText(kSendEmailSection, kSendEmailAddress).c_str());
    LTextField::SetText(this, kSendSubjectId, ReadText(kSendEmailSection, kSendEmailSubject).c_str());
    const std::string contents = ReadText(kSendEmailSection, kSendEmailContentsFile);
    if (IsRegularFile(contents))
        if (LCocoaEditViewImpl* message = LEditView::Find(v, kSendMessageId)) {
            LStringLongTemplate<char> text;
            ReadWholeFile(contents.c_str(), &text);
            message->setText(text.Text());
        }

    LTextField::SetText(this, kSendServerId, ReadText(kSendFtpSection, kSendFtpServer).c_str());
    LTextField::SetText(this, kSendUserId, ReadText(kSendFtpSection, kSendFtpUserName).c_str());
    char password[260];
    ReadEncipheredSetting(kSendFtpSection, kSendFtpPassword, password);
    LTextField::SetText(this, kSendPasswordId, password);
    std::memset(password, 0, sizeof password);
    LTextField::SetText(this, kSendDirectoryId, ReadText(kSendFtpSection, kSendFtpDirectory).c_str());

    const int32_t compression = ReadSettingInt(kSettingsSection, "SendCompression", 0);
    if (compression >= 0 && compression < 4)
        LButton::SetState(v, kRadioIds[compression], 1);

    CenterOnOwner();
    EstimateSizes();
    for (int i = 0; i < 4; ++i)
        LButton::SetText(v, kRadioIds[i], SendCompressionLabel(i, estimates[i]).c_str());
    UpdateControls();
}

void SendFileDialog::EstimateSizes()
{
    bool failed = false;
    auto measure = [&](int index, int status, const std::string& path, bool scaled) {
        uint64_t size = 0;
        if (status != 0 || !IsRegularFile(path, &size) || (scaled && sizeScale <= 0)) {
            estimates[index] = 0;
            EnableControl(this, kRadioIds[index], false);
            failed = true;
            return;
        }
        estimates[index] = scaled ? double(size) / sizeScale : double(size);
    };

    uint64_t originalSize = 0;
    if (IsRegularFile(documentPath, &originalSize)) {
        estimates[0] = double(originalSize);
    } else {
        const std::string path = tempFolder + "/" + FileName(documentPath);
        measure(0, SaveSoundForSending(this, sample, path, kEstimateTitle), path, true);
        unlink(path.c_str());
    }
    // Each encode gets its own copy: the MP3 encodes convert theirs in place.
    for (int small = 0; small < 2; ++small) {
        LCutListAudio copy = sample;
        const std::string path = tempFolder + (small ? "/temp_small.mp3" : "/temp.mp3");
        measure(1 + small, EncodeSendMp3(this, &copy, path, kEstimateTitle, small != 0), path, true);
        unlink(path.c_str());
    }
    const std::string flac = tempFolder + "/temp.flac";
    measure(3, EncodeSendFlac(this, sample, flac, kEstimateTitle), flac, true);
    unlink(flac.c_str());
    if (failed)
        ShowErrorBox(view.get(), kSendEstimateFailed, kProductCaption);
}

void SendFileDialog::UpdateControls()
{
    if (!view)
        return;
    const bool email = IsOn(this, kSendByEmailId);
    const bool ftp = IsOn(this, kSendByFtpId);
    for (int32_t id = kSendToId; id <= kSendFileSettingsId; ++id)
        EnableControl(this, id, email);
    for (int32_t id = kSendServerId; id <= kSendDirectoryLabelId; ++id)
        EnableControl(this, id, ftp);
}

void SendFileDialog::OnCommand(int command, int extra)
{
    if (command == kSendFileSettingsId) {
        RunEmailSettingsDialog(this);
        return;
    }
    LWindow::OnCommand(command, extra);
}

void SendFileDialog::ShowHelp()
{
    OpenHelpTopic("files");
}

bool SendFileDialog::OnOK()
{
    platform::View* v = view.get();
    if (!v)
        return false;
    const bool email = IsOn(this, kSendByEmailId);
    if (!email) {
        const std::string server = FieldText(this, kSendServerId);
        if (server.empty()) {
            ShowErrorMessage(this, kSendNoServer);
            return false;
        }
        WriteText(kSendFtpSection, kSendFtpServer, server);
        WriteText(kSendFtpSection, kSendFtpUserName, FieldText(this, kSendUserId));
        std::string password = FieldText(this, kSendPasswordId);
        // Enciphered as the mail password is: never in the store as typed.
        WriteEncipheredSetting(kSendFtpSection, kSendFtpPassword, password.c_str());
        password.assign(password.size(), '\0');
        const std::string folder = FieldText(this, kSendDirectoryId);
        if (folder.empty()) {
            ShowErrorMessage(this, kSendNoDirectory);
            return false;
        }
        WriteText(kSendFtpSection, kSendFtpDirectory, folder);
    } else {
        const std::string address = FieldText(this, kSendToId);
        WriteText(kSendEmailSection, kSendEmailAddress, address);
        if (address.empty()) {
            ShowErrorMessage(this, kSendNoAddress);
            return false;
        }
        if (!IsValidEmailAddressList(address.c_str())) {
            ShowErrorMessage(this, kSendBadAddress);
            return false;
        }
        WriteText(kSendEmailSection, kSendEmailSubject, FieldText(this, kSendSubjectId));
        const std::string old = ReadText(kSendEmailSection, kSendEmailContentsFile);
        if (!old.empty())
            unlink(old.c_str());
        std::string message;
        if (LCocoaEditViewImpl* field = LEditView::Find(v, kSendMessageId))
            field->getTextLong(&message);
        WriteText(kSendEmailSection, kSendEmailContentsFile,
                  message.empty() ? "" : WriteMessageFile(message));
    }

    int chosen = -1;
    for (int i = 0; i < 4; ++i)
        if (IsOn(this, kRadioIds[i]))
            chosen = i;
    std::string path;
    int made = 0;
    const std::string title = FileTitle(documentPath);
    switch (chosen) {
    case 0:
        if (IsRegularFile(documentPath)) {
            path = documentPath;
        } else {
            path = tempFolder + "/" + FileName(documentPath);
            made = SaveSoundForSending(this, document, path, kSavingTitle);
        }
        break;
    case 1:
    case 2: {
        LCutListAudio copy = document;
        path = tempFolder + "/" + title + ".mp3";
        made = EncodeSendMp3(this, &copy, path, kSavingTitle, chosen == 2);
        break;
    }
    case 3:
        path = tempFolder + "/" + title + ".flac";
        made = EncodeSendFlac(this, document, path, kSavingTitle);
        break;
    default:
        // No compression chosen: the document's own file.
        path = documentPath;
        break;
    }
    // A cancelled save or encode keeps the dialog; it is not a failure.
    if (made == kSaveSoundCancelled)
        return false;
    if (made != 0) {
        EnableControl(this, kRadioIds[chosen], false);
        ShowErrorMessage(this, kSendProduceFailed);
        path = documentPath;
    }

    WriteSettingInt(kSettingsSection, "SendMethod", email ? 0 : 1);
    WriteSettingInt(kSettingsSection, "SendCompression", chosen < 0 ? 0 : chosen);

    sentPath = path;
    SendFileRequest request;
    request.path = path;
    request.useFtp = email ? 0 : 1;
    SendFileTask task(this, "Sending File...", request);
    task.RunWithProgress(v);
    if (task.result() == 2)
        ShowErrorMessage(this, kSendNotDelivered);
    handedToMailProgram = email && task.result() == 0 && ReadEmailSendMethod() == EmailSendMethod::kMailProgram;
    return task.result() == 0;
}

namespace {
std::atomic<bool> gLastSendWentToMailProgram{false};
} // namespace

bool LastSendWentToMailProgram()
{
    return gLastSendWentToMailProgram.load();
}

void SetLastSendWentToMailProgram(bool handedOver)
{
    gLastSendWentToMailProgram.store(handedOver);
}

LDialogGenData SendFileDialogRecord()
{
    LDialogGenData record;
    SetDialogGenData(&record, 480, 606, "Send File", true, SendFileDialog::BuildControls);
    return record;
}

bool ShownCommandGroupsDialogs::RunSendFileDialog(const KRSendFileRequest& request)
{
    SendFileDialog dialog(request);
    const bool sent = dialog.RunDialog(files_.CommandView(), SendFileDialogRecord());
    SetLastSendWentToMailProgram(sent && dialog.handedToMailProgram);
    return sent;
}

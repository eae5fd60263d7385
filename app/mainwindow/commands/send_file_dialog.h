#pragma once

// The "Send File" dialog: the active file goes out as the attachment of an
// e-mail or as an FTP upload, in one of four compressions whose labels show
// the size each would have, estimated from the send request's preview. Send
// stores the fields, makes the file in the request's private folder and
// runs the send task in a progress window.

#include "app/mainwindow/commands/file_window_commands_b.h"
#include "audio/io/save/encoder_settings.h"
#include "audio/storage/cut_list.h"
#include "toolkit/window/base/window.h"
#include "toolkit/window/dialogs/dialog.h"

#include <cstdint>
#include <string>

// Control ids.
inline constexpr int32_t kSendMethodGroupId = 101;
inline constexpr int32_t kSendByEmailId = 102;
inline constexpr int32_t kSendToId = 104;
inline constexpr int32_t kSendToLabelId = 105;
inline constexpr int32_t kSendSubjectId = 106;
inline constexpr int32_t kSendSubjectLabelId = 107;
inline constexpr int32_t kSendMessageId = 108;
inline constexpr int32_t kSendMessageLabelId = 109;
inline constexpr int32_t kSendFileSettingsId = 110;
inline constexpr int32_t kSendByFtpId = 111;
inline constexpr int32_t kSendServerId = 113;
inline constexpr int32_t kSendServerLabelId = 114;
inline constexpr int32_t kSendUserId = 115;
inline constexpr int32_t kSendUserLabelId = 116;
inline constexpr int32_t kSendPasswordId = 117;
inline constexpr int32_t kSendPasswordLabelId = 118;
inline constexpr int32_t kSendDirectoryId = 119;
inline constexpr int32_t kSendDirectoryLabelId = 120;
inline constexpr int32_t kSendCompressionGroupId = 121;
inline constexpr int32_t kSendOriginalId = 122;
inline constexpr int32_t kSendStandardMp3Id = 123;
inline constexpr int32_t kSendSmallMp3Id = 124;
inline constexpr int32_t kSendFlacId = 125;

inline constexpr const char* kSendNoServer = "FTP Server Name has not been provided";
inline constexpr const char* kSendNoDirectory = "FTP Directory has not been provided";
inline constexpr const char* kSendNoAddress = "Please enter the email address of the recipient.";
inline constexpr const char* kSendBadAddress = "Please enter a valid email address.";
inline constexpr const char* kSendEstimateFailed =
    "Something wrong happened when estimating the size of compressed file";
inline constexpr const char* kSendProduceFailed = "Unable to generate the compressed file.";
inline constexpr const char* kSendNotDelivered = "Message could not be delivered";

// The label of a compression radio (0 original .. 3 FLAC) for a size in
// bytes: whole kB below 200 kB, else MB.
std::string SendCompressionLabel(int index, double bytes);

// The edit list saved to the path in the format of its extension, as a task
// with a progress window titled title over the window: 0 saved, 1
// cancelled, 2 failed.
int SaveSoundForSending(LWindow* window, const LCutListAudio& sound, const std::string& path,
                        const char* title);
int EncodeSendFlac(LWindow* window, const LCutListAudio& sound, const std::string& path, const char* title);
// Writes the fixed send settings as the MP3 encoder settings, converts the
// list in place (44100 Hz; small: 8000 Hz mono), then saves it as above.
int EncodeSendMp3(LWindow* window, LCutListAudio* sound, const std::string& path, const char* title,
                  bool small);
// Those fixed settings.
MP3EncoderSettings SendMp3Settings(bool small);

class SendFileDialog : public LLayoutWindow
{
public:
    explicit SendFileDialog(const KRSendFileRequest& request);
    ~SendFileDialog() override;

    // The controls at their places from (x, y); the buttons only with create.
    static void BuildControls(LWindow* window, int x, int y, bool create);

    void Create() override;
    bool OnOK() override;
    void UpdateControls() override;
    void OnCommand(int command, int extra) override;
    void ShowHelp() override;

    // The four size estimates in bytes (0 for one that failed), as Create
    // makes them.
    void EstimateSizes();

    std::string documentPath;
    LCutListAudio document;
    LCutListAudio sample;
    std::string tempFolder;
    MP3EncoderSettings savedMp3Settings;
    double sizeScale = 0;
    double estimates[4] = {0, 0, 0, 0};
    // The path the last Send handed to the send task.
    std::string sentPath;
    // The mail program has the attachment's path and reads it later: the
    // folder outlives the dialog (its owner lists it for the exit).
    bool handedToMailProgram = false;
};

// Whether the send the last Send File dialog made went to the mail program (its
// folder then stays till the exit); ShownCommandGroupsDialogs::RunSendFileDialog sets it.
bool LastSendWentToMailProgram();
void SetLastSendWentToMailProgram(bool handedOver);

// 480 x 606, "Send File", SendFileDialog::BuildControls.
LDialogGenData SendFileDialogRecord();

#pragma once

// The modal runs the transport, file and edit command groups and the cloud
// transfers hand over to a person, and the outside answers they wait on (the
// cloud clients, the record devices, the windows brought back after a
// browser sign-in). ShownCommandGroupsDialogs shows and asks the real ones;
// tests hand the facet a stand-in.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class KRCloudService;
class KRFileWindow;
struct CloudFileEntry;
struct KRSendFileRequest;

class MainDialogCommandGroupsDialogs
{
public:
    virtual ~MainDialogCommandGroupsDialogs() = default;

    // The one-line text dialog ("Update BPM ..."); false when cancelled.
    virtual bool AskLineOfText(const char* prompt, std::string* text) = 0;
    // The Peak Limiter dialog with the level in percent; false when not confirmed.
    virtual bool RunPeakLimiterDialog(KRFileWindow* window, double* percent) = 0;
    // The Send File dialog (commands/send_file_dialog.cpp); false when not sent.
    virtual bool RunSendFileDialog(const KRSendFileRequest& request) = 0;
    // The record devices and a device's channels.
    virtual uint32_t RecordDeviceCount() = 0;
    virtual uint32_t RecordDeviceChannelCount(int32_t device) = 0;

    // The Cloud Upload or Cloud Download dialog: the service index chosen and,
    // for an upload, 0 the active file or 1 the project. False when cancelled.
    virtual bool RunCloudTransferDialog(bool upload, int32_t* service, uint32_t* what) = 0;
    // The cloud browser in open mode from folder: the entries it listed
    // (handed to the caller, who frees them) and the serials chosen, in the
    // dialog's order. False when it ended without a choice or cannot be shown.
    virtual bool RunCloudBrowserDialog(KRCloudService* client, const char* title, const char* folder,
                                       CloudFileEntry** listed, std::vector<uint32_t>* chosen) = 0;
    // The cloud save dialog offering the file types: the remote path chosen.
    virtual bool RunCloudSaveDialog(KRCloudService* client, const char* title,
                                    const std::vector<const char*>& types, const char* defaultName,
                                    std::string* remotePath) = 0;
    // The SoundCloud save dialog: the remote name and the track's public and
    // downloadable options (both start on). False when cancelled or not shown.
    virtual bool RunSoundCloudSaveDialog(KRCloudService* client, const char* title,
                                         const std::vector<const char*>& types, const char* defaultName,
                                         std::string* remotePath, bool* isPublic, bool* downloadable) = 0;
    // The client of a service index of the transfer dialogs (0 Dropbox,
    // 1 SoundCloud, 2 Google Drive, 3 OneDrive); null for one not built in.
    virtual std::unique_ptr<KRCloudService> MakeCloudClient(int32_t service) = 0;
    // After a browser sign-in: the windows back and the main window in front.
    virtual void BringForwardAfterSignIn() = 0;
};

/*
 * Answers the questions the command groups ask through MainDialogCommandGroupsDialogs, so that
 * their code can work against that interface and leave the actual windows to this class. A call
 * reports through its return value and hands longer answers back through pointer parameters.
 */
#pragma once

// The command groups' modal runs as a person sees them, over the main
// window, and the outside answers as the system gives them.

#include "app/mainwindow/commands/command_groups_dialogs.h"

class LDocumentHostMainWindow;
class LFileCommandWindow;
class MainDialogCommandGroupsHost;

class ShownCommandGroupsDialogs : public MainDialogCommandGroupsDialogs
{
public:
    ShownCommandGroupsDialogs(LDocumentHostMainWindow& window, LFileCommandWindow& files,
                              MainDialogCommandGroupsHost& host)
        : window_(window), files_(files), host_(host)
    {
    }

    bool AskLineOfText(const char* prompt, std::string* text) override;
    bool RunPeakLimiterDialog(KRFileWindow* window, double* percent) override;
    bool RunSendFileDialog(const KRSendFileRequest& request) override;
    uint32_t RecordDeviceCount() override;
    uint32_t RecordDeviceChannelCount(int32_t device) override;
    bool RunCloudTransferDialog(bool upload, int32_t* service, uint32_t* what) override;
    bool RunCloudBrowserDialog(KRCloudService* client, const char* title, const char* folder,
                               CloudFileEntry** listed, std::vector<uint32_t>* chosen) override;
    bool RunCloudSaveDialog(KRCloudService* client, const char* title, const std::vector<const char*>& types,
                            const char* defaultName, std::string* remotePath) override;
    bool RunSoundCloudSaveDialog(KRCloudService* client, const char* title, const std::vector<const char*>& types,
                                 const char* defaultName, std::string* remotePath, bool* isPublic,
                                 bool* downloadable) override;
    // Ownership of the client passes to the caller; the cloud dialogs above take a client as a
    // plain pointer.
    std::unique_ptr<KRCloudService> MakeCloudClient(int32_t service) override;
    void BringForwardAfterSignIn() override;

private:
    // References, not copies: the window, the file command window and the host must outlive this
    // object, and one object cannot be assigned to another.
    LDocumentHostMainWindow& window_;
    LFileCommandWindow& files_;
    MainDialogCommandGroupsHost& host_;
};

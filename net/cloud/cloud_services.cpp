/*
 * Turns a service index into a newly made client or its display name; outside 0-3 there is
 * neither.
 */
#include "net/cloud/cloud_services.h"

#include "net/cloud/dropbox.h"
#include "net/cloud/google_drive.h"
#include "net/cloud/onedrive.h"
#include "net/cloud/soundcloud.h"

std::unique_ptr<KRCloudService> MakeCloudService(int32_t serviceIndex)
{
    switch (serviceIndex) {
    case 0: {
        auto dropbox = std::make_unique<DropboxService>();
        // Gives the client its stored token before first use; with an empty token
        // CheckAuthorization would ask for a sign-in.
        dropbox->LoadToken();
        return dropbox;
    }
    case 1:
        return std::make_unique<SoundCloudService>();
    case 2:
        return std::make_unique<GoogleDriveService>();
    case 3:
        return std::make_unique<OneDriveService>();
    default:
        return nullptr;
    }
}

const char* CloudServiceDisplayName(int32_t serviceIndex)
{
    // The order has to match the cases of MakeCloudService.
    static const char* const kNames[] = {"DropBox", "SoundCloud", "Google Drive", "OneDrive"};
    return serviceIndex >= 0 && serviceIndex < 4 ? kNames[serviceIndex] : "";
}

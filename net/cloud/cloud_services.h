#pragma once

// The cloud clients by the service index of the cloud commands and dialogs
// (0 Dropbox, 1 SoundCloud, 2 Google Drive, 3 OneDrive). The commands build
// one for the length of a command and call only the KRCloudService operations.

#include "net/cloud/cloud_service.h"

#include <cstdint>
#include <memory>

// The client of a service, or null for an index without one (a service whose
// client is not part of this build, or an index outside 0-3).
std::unique_ptr<KRCloudService> MakeCloudService(int32_t serviceIndex);
// The name the commands show for the service ("DropBox", "SoundCloud",
// "Google Drive", "OneDrive"); "" outside 0-3.
const char* CloudServiceDisplayName(int32_t serviceIndex);

#pragma once

// The two small dialogs that ask which cloud service a transfer goes to or
// comes from: their control layouts, and the modal run the main window's
// cloud commands use.

#include <cstdint>

class LWindow;

namespace platform {
class View;
}

// Control ids of both dialogs.
enum : int32_t
{
    kCloudDownloadGroupId = 101,
    kCloudDownloadListId = 102,
    kCloudUploadTypeGroupId = 101,
    kCloudUploadAudioRadioId = 103,
    kCloudUploadProjectRadioId = 104,
    kCloudUploadServiceGroupId = 105,
    kCloudUploadListId = 106,
};

// Content sizes in points.
constexpr int32_t kCloudDownloadDialogWidth = 480, kCloudDownloadDialogHeight = 121;
constexpr int32_t kCloudUploadDialogWidth = 480, kCloudUploadDialogHeight = 223;

// The services in list order; their index is the service index of the
// transfer commands.
extern const char* const kCloudServiceListNames[4];

class CloudDownloadDialog
{
public:
    // "Cloud Service" with its list; help, Cancel and OK only with buttons.
    static void BuildControls(LWindow* window, int x, int y, bool withButtons);
};

class CloudUploadDialog
{
public:
    // "File Type" with the two choices, "Cloud Service" with its list; help,
    // Cancel and OK only with buttons.
    static void BuildControls(LWindow* window, int x, int y, bool withButtons);
};

// Runs the upload (what: 0 the audio file, 1 the project) or the download
// dialog modally over the owner with the service preselected; false when
// cancelled or when it cannot be shown.
bool RunCloudTransferChoice(platform::View* owner, bool upload, int32_t* service, uint32_t* what);

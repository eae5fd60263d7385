#pragma once

// "Load Audio CD Track(s)": the user picks an optical drive, sees the audio
// tracks of its disc (named by the online lookup when enabled) and loads the
// selected ones, or all, as new 44.1 kHz stereo cache edit lists.

#include "editor/files/file_level_commands.h"
#include "toolkit/controls/list_view.h"
#include "toolkit/window/base/window.h"
#include "toolkit/window/dialogs/progress_window.h"
#include "tools/cd/cd_disc.h"

#include <cstdint>
#include <string>
#include <vector>

namespace platform {
class View;
}

constexpr int32_t kCdDriveGroupId = 101;
constexpr int32_t kCdDriveListId = 103;
constexpr int32_t kCdRefreshId = 104;
constexpr int32_t kCdTrackGroupId = 105;
constexpr int32_t kCdTrackListId = 106;
constexpr int32_t kCdLookupGroupId = 107;
constexpr int32_t kCdLookupBoxId = 108;
// The drive pull-down changed.
constexpr int32_t kCdDriveChanged = 1001;
constexpr int32_t kLoadCdHelpArticle = 1281;

// One drive of the scan.
struct CdScannedDrive
{
    char vendor[9] = {};
    char product[41] = {};
    uint32_t mediaType = 19; // index into the media type texts
};

class ScanDrivesTask : public LTaskWorker
{
public:
    explicit ScanDrivesTask(LWindow* owner) : LTaskWorker(owner, "Loading CD Drives", 0) {}
    ~ScanDrivesTask() override = default;
    void Run() override;

    int result = 2; // 0 done, 1 cancelled, 2 failed
    std::vector<CdScannedDrive> drives;
};

class ReadTocTask : public LTaskWorker
{
public:
    ReadTocTask(LWindow* owner, CDDiscInfo* info) : LTaskWorker(owner, "Loading Track(s)", 0), info_(info) {}
    ~ReadTocTask() override = default;
    void Run() override;

    int result = 2;
    std::string identity; // of the table read, empty without one

private:
    CDDiscInfo* info_;
};

// Reads the identity of the disc in a drive again before loading, retrying a
// drive that is not ready yet.
class CheckDiscTask : public LTaskWorker
{
public:
    CheckDiscTask(LWindow* owner, uint8_t drive) : LTaskWorker(owner, "Checking CD", 0), drive_(drive) {}
    ~CheckDiscTask() override = default;
    void Run() override;

    bool cancelled = false;
    std::string identity; // empty without a disc

private:
    uint8_t drive_;
};

class LoadTrackTask : public LTaskWorker
{
public:
    LoadTrackTask(LWindow* owner, uint8_t drive, const CDTrackInfo& track, LCutListAudio* target)
        : LTaskWorker(owner, "Loading Clip", 0), drive_(drive), track_(track), target_(target)
    {
    }
    ~LoadTrackTask() override = default;
    void Run() override;

    int result = 2;

private:
    uint8_t drive_;
    CDTrackInfo track_;
    LCutListAudio* target_;
};

class LoadCDDialog : public LLayoutWindow
{
public:
    void Create() override;
    void OnDestroy() override;
    bool OnOK() override;
    void UpdateControls() override;
    void OnCommand(int command, int extra) override;
    void ShowHelp() override;

    void LoadDrives();
    void LoadTracks();
    // The controls from (x, y); the buttons only when asked for.
    static void LayoutLoadCDDialog(LWindow* window, int x, int y, bool buttons);

    DefaultListSorter sorter;
    CDDiscInfo disc;
    uint16_t driveCount = 0;
    std::vector<KRCdTrack>* tracks = nullptr;
    // The identity of the disc whose tracks the list shows: Linux mounts no
    // audio CD, so the disc id stands where a mount folder would.
    std::string loadedDisc;

private:
    void ClearTracks();
    uint8_t SelectedDrive();
    const CDTrackInfo* TrackNumbered(uint32_t number) const;
};

// Runs the dialog modally over owner; true when every chosen track loaded,
// with the tracks and their titles in tracks.
bool RunLoadCdDialog(platform::View* owner, int drives, std::vector<KRCdTrack>* tracks);

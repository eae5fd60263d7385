#pragma once

// The playlist creator: files gathered from the open files and the file
// chooser into an ordered list and written as a ".pls", ".m3u", ".xml" or
// ".wpl" playlist.

#include "toolkit/controls/list_view.h"
#include "toolkit/window/base/window.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class LTaskContext;

enum : int32_t
{
    kPlaylistAudioLabelId = 102,
    kPlaylistAudioListId = 103,
    kPlaylistAddFilesId = 104,
    kPlaylistAddId = 106,
    kPlaylistAddAllId = 107,
    kPlaylistRemoveId = 108,
    kPlaylistFilesLabelId = 109,
    kPlaylistListId = 110,
    kPlaylistOutputLabelId = 112,
    kPlaylistPathId = 114,
    kPlaylistBrowseId = 115,
    kPlaylistTypeLabelId = 116,
    kPlaylistTypeListId = 117,
    kPlaylistAudioSelection = 10000,
    kPlaylistSelection = 10001,
    kPlaylistTypeChanged = 10002,
    kPlaylistAudioDoubleClick = 10003,
};

// Moves the entry at from to where a drop at dropRow puts it: row 0 below 1,
// else dropRow but at most the last row (a drop below the last row moves it
// to the end). False, and nothing moved, when that is where it stands or
// from is not a row.
bool MovePlaylistEntry(std::vector<std::string>* entries, int32_t from, int32_t dropRow);

// Which chosen paths join the audio list: audio and video files at once,
// anything else as ask answers (true: add) until it says to remember.
// Missing files are left out.
struct PlaylistAddAnswer
{
    bool add = false;
    bool remember = false;
};
std::vector<std::string> FilterChosenFiles(const std::vector<std::string>& chosen,
                                           const std::function<PlaylistAddAnswer(const std::string&)>& ask);

class PlaylistCreatorDialog : public LLayoutWindow, public LListViewDragHandler
{
public:
    // The paths of the open files, shown first in the audio list.
    explicit PlaylistCreatorDialog(std::vector<std::string> audio);

    void Create() override;
    void OnDestroy() override;
    bool OnOK() override;
    void UpdateControls() override;
    void OnCommand(int command, int extra) override;
    void ShowHelp() override;

    void OnBeginDrag(int32_t list) override;
    void OnDragMove(int32_t list, int32_t x, int32_t y) override;
    void OnDropRow(int32_t list, int32_t row) override;

    void AddRows(bool selectedOnly);
    // Adds the chosen paths by FilterChosenFiles with the question box.
    void AddChosenFiles(const std::vector<std::string>& chosen);

    const std::vector<std::string>& AudioList() const { return audio_; }
    const std::vector<std::string>& Playlist() const { return playlist_; }
    // The message of the last error or question shown (tests read it).
    std::string lastMessage;
    // Runs the write in the progress window "Creating Playlist File"; its
    // status (0 done, 1 cancelled, 2 not run).
    std::function<int(PlaylistCreatorDialog&, const std::function<int(LTaskContext*)>&)> runTask;

    static void BuildLayout(LWindow* window, int x, int y, bool create);

private:
    void FillList(int32_t list, const std::vector<std::string>& paths);
    std::vector<int32_t> SelectedRows(int32_t list);
    std::string SelectedType();

    std::vector<std::string> audio_;
    std::vector<std::string> playlist_;
    int32_t draggedRow_ = -1;
    int32_t highlightedRow_ = -1;
};

// Runs the dialog "Playlist" (960 x 618) over owner; true when a playlist
// was written.
bool RunPlaylistCreatorDialog(platform::View* owner, const std::vector<std::string>& audio);
// The same with the dialog's runner of the write (tests).
bool RunPlaylistCreatorDialog(
    platform::View* owner, const std::vector<std::string>& audio,
    std::function<int(PlaylistCreatorDialog&, const std::function<int(LTaskContext*)>&)> runTask);

#pragma once

// The recent-files entries of the File menu: "RecentFileList"/"File0".."File9"
// (place 0 the newest) open through commands 9050 + place; a file that went
// away is reported in the message bar and its place removed, the later
// places moving up.

#include <string>
#include <vector>

class LMainWindow;
class LWindow;

constexpr int kCmdMoreRecentFiles = 9049;
constexpr int kCmdFirstRecentFile = 9050;
constexpr int kCmdLastRecentFile = 9059;
constexpr int kCmdClearRecentFiles = 9060;
constexpr int kRecentFilePlaces = 10;

// The one writer of the ten places: "File0".."File9" take the paths in
// order, the places beyond them the empty text.
void WriteRecentFileList(const std::vector<std::string>& paths);

// Place i of the list, whole ("" when empty).
std::string ReadRecentFilePlace(int place);

// Removes place i: each later place moves up one, the last becomes empty.
void RemoveRecentFilePlace(int place);

// Command 9050 + place: opens the entry, or reports that it moved, removes
// it and hands the path to the window, whose open reports the failure.
void OpenRecentFileCommand(LMainWindow* window, int place);

// A window that opens recent-list entries its own way (stopping the
// transport, the open-file limit, projects).
class LRecentFilesHost
{
public:
    virtual ~LRecentFilesHost() = default;
    virtual void OpenRecentFile(const char* path) = 0;
};

// The window's open-recent-file operation: a recent-files host's own, else
// count "OpenRcntF" and open the path as a document.
void OpenRecentFile(LMainWindow* window, const char* path);

// Rebuilds the submenu of "More Recent Files" (9049) from the stored places:
// one item per existing file, titled with its path, else the disabled
// "No Recent Files". A main menu without 9049 gets it at the end of its
// "File" menu (made when missing). Nothing without a main menu.
void ShowRecentFilesMenu(LWindow* window);

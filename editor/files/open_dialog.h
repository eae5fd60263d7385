#pragma once

// The Open File dialog: the system open panel for several files, the
// remembered folders, and the sorting of the chosen paths into projects,
// multi-track project files, playlists and audio files, with the questions
// that concern the whole selection asked once.

#include <string>
#include <vector>

class LFileCommandHost;
class LOpenFileCommand;

// The panel's filters: "Audio Files" (every type the open dispatch reads,
// with playlists and projects), then "All Files"; projects only: "krp".
const std::string& OpenAudioFilesFilter();
const std::string& OpenProjectFilesFilter();

// A remembered folder of the "Settings" section (e.g. "OpenFileDir"), else
// the user's Music folder.
std::string ReadFolderSetting(const char* name);

// The Open command's front end. False when playback could not be stopped,
// the panel or a question was cancelled, or the main window went away
// during the opens; true otherwise. Playlists, projects and files go through
// the command and the host; only the first opened file may ask for raw or
// VOX settings. opened (may be null) receives the paths opened as files.
bool ShowOpenDialog(LFileCommandHost* host, LOpenFileCommand* command, const char* title, bool projectsOnly,
                    bool newTabContainer, std::vector<std::string>* opened);

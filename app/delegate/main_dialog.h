#pragma once

// The single main window object of the editor. The application delegate
// constructs it before launching finishes (no native window yet), creates and
// shows it afterwards, hands it the command lines of the start and of later
// starts (the single-instance hand-over), and deletes it at termination.
// Until the file windows exist it keeps the documents it was asked to open
// as the recent-files list.

#include "core/threads/single_instance.h"
#include "platform/ui/menu.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/frames/main_window.h"

#include <string>
#include <vector>

// Commands the shell sends to the main window.
constexpr int kStartupCommand = 3332;

// The recent-files list: "RecentFileList"/"File1".. newest first.
constexpr int kRecentFileCount = 16;
void AddToRecentFileList(const char* path);

class MainDialog : public LDocumentHostMainWindow
{
public:
    MainDialog();
    // Stops the member threads, saves the placement and, at a clean end,
    // deletes the run marker.
    ~MainDialog() override;

    // Creates the native main window's contents: menus, command tables and
    // the background analyzers. The native window exists already.
    void Create() override;
    void UpdateControls() override;
    void OnCommand(int command, int extraDetail) override;
    void OnDestroy() override;
    void OnMinimize() override;

    // The main window's command line: file names to open and its options.
    void ProcessCommandLine(const char* const* words, int count) override;
    // Opens one document; failures are reported by the window.
    void OpenDocument(const char* path) override;
    void ShowPreferences() override;

    // A later start's command line, on the main thread.
    void OnSingleInstanceMessage(const SingleInstanceMessage& message) override;
    // Open-document requests: stored until the window is ready (a second
    // list before the first was handled is dropped), opened at once after.
    void QueueOpenDocuments(std::vector<std::string> paths);
    // What the start-up command does: the pending documents, else the
    // launch-property text, else the program's own arguments.
    void RunStartupCommand();
    // Builds the main menu (application menu first) and shows it.
    void CreateApplicationMenus();

    // Shell state (the ready flag, the pending documents, the launch property,
    // the system-quit and deferred start-up flags).
    bool ready = false;
    bool hasPendingDocuments = false;
    std::vector<std::string> pendingDocuments;
    bool hasLaunchProperty = false;
    std::string launchProperty;
    bool systemQuit = false;
    bool deferredStartup = false;
    bool minimizedMark = false;
    std::vector<std::string> openedDocuments;
    plat::Ref<plat::Menu> mainMenu;
};

// Who hears that the main window went away (the application delegate).
using MainWindowClosedHandler = void (*)();
void SetMainWindowClosedHandler(MainWindowClosedHandler handler);

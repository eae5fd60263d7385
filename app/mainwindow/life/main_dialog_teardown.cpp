// The main window's end: the cache clean-up, the threads stopped and joined
// before the state they read goes, the recent files and the auto-save file's
// fate written on the way.

#include "app/mainwindow/main_dialog.h"
#include "app/mainwindow/transport/record_standby.h"
#include "editor/filewindow/quick_menu.h"
#include "image/processing/image_buffer.h"

#include "app/mainwindow/documents/tabbed_file_window.h"
#include "app/shell/recent_files.h"
#include "app/shell/recent_files_merge.h"
#include "app/startup/process_state.h"
#include "audio/analysis/analyzer_registry.h"
#include "audio/analysis/cache_reuse.h"
#include "editor/filewindow/file_window.h"
#include "platform/ui/application.h"
#include "toolkit/paint/meters/logo_background.h"
#include "toolkit/window/menus/menu.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

std::vector<std::string>* MainDialog::teardownTrace = nullptr;

namespace {

void Note(const char* step)
{
    if (MainDialog::teardownTrace)
        MainDialog::teardownTrace->push_back(step);
}

} // namespace

bool MainDialog::RecentFilesLoaded() const
{
    constexpr int kRecentFilesStep = 40;
    const std::vector<int>& trace = creationFacet.creationTrace;
    return std::find(trace.begin(), trace.end(), kRecentFilesStep) != trace.end();
}

MainDialog::~MainDialog()
{
    RunTeardown();
}

void MainDialog::RunTeardown()
{
    // A window deleted without being closed (a termination signal) ends as
    // a closed one would, before anything it uses goes.
    if (view)
        lifeFacet.RunShutdown();
    // Shut-down mode: old caches by "Cache"/"RetentionDays" (28 by default).
    Note("cache clean-up");
    CleanCacheFolder();
    notificationsFacet.recordingSink.Reset();
    Note("sinks");

    // Nothing may reach the window once it starts to go.
    if (LIOSEventHandlerRecord* record = FindWindowEventHandler(this)) {
        RemoveAnalysisListener(record);
        UnregisterWindowEventHandler(this);
    }
    if (keysFacet.keyMonitor)
        platform::Application::Shared().RemoveMonitor(keysFacet.keyMonitor);

    // Only a list read at creation is written back: a window that never read
    // it must not wipe what other runs stored.
    if (MainRecentFileRecord().IsBoundTo(this)) {
        // Only the program's own list outlives the run, not the merged one.
        MainRecentFileRecord().WriteAtShutDown();
        MainRecentFileRecord().Unbind();
        Note("recent files");
    } else if (RecentFilesLoaded()) {
        WriteRecentFileList(creationFacet.recentFiles);
        Note("recent files");
    }

    // The recorder and the player go before the timers, windows and project
    // their reports touch; each joins its threads.
    if (notificationsFacet.recorder) {
        notificationsFacet.recorder->Stop();
        notificationsFacet.recorder.reset();
    }
    Note("recorder");
    // The standby recorder's reports reach the meters and the live pane.
    notificationsFacet.standby.reset();
    if (eventsFacet.quickMenuSource) {
        SetQuickMenuCommandSource(nullptr);
        eventsFacet.quickMenuSource.reset();
    }
    if (notificationsFacet.player) {
        notificationsFacet.player->Stop();
        notificationsFacet.player.reset();
    }
    Note("player");
    notificationsFacet.timers.KillAllTimers();
    Note("timers");
    notificationsFacet.busyWindow.reset();

    devicesFacet.discObserver.Stop();
    devicesFacet.deviceMonitor.reset();
    deviceNotifyPort = nullptr;
    devicesFacet.clipboardWatcher.reset();
    SetClipboardPromiseKeeper(nullptr);
    if (creationFacet.menuDelegate)
        creationFacet.menuDelegate->SetWindow(nullptr);
    // File windows go before the views they live in.
    creationFacet.containerList.clear();
    creationFacet.activeContainer = nullptr;
    notificationsFacet.recordingTarget = nullptr;
    for (auto& container : creationFacet.containers)
        creationFacet.ReleaseContainer(container.get());
    creationFacet.containers.clear();
    Note("file windows");
    if (GetMainWindow() == this)
        SetMainWindow(nullptr);
    if (mainMenu && GetMainMenu() == mainMenu.get()) {
        SetMainMenuWindow(nullptr);
        SetMainMenu(nullptr);
        SetApplicationHelpMenu(nullptr);
        SetApplicationWindowsMenu(nullptr);
    }

    // A clean end with overwriting allowed leaves no auto-save file: the next
    // start has nothing to recover. Otherwise the file and its backup stay.
    if (frameFacet.autoSave.overwriteAllowed && !frameFacet.autoSave.autoSavePath.empty()) {
        struct stat st;
        if (lstat(frameFacet.autoSave.autoSavePath.c_str(), &st) == 0)
            unlink(frameFacet.autoSave.autoSavePath.c_str());
    }
    Note("auto-save");

    socketListener.StopAndWait();
    notificationClient.Stop();
    Note("listener");
    if (view && nsWindow)
        SavePlacement("MainWindow");
    if (view)
        DestroyWindow();
    // Reaching here is a clean end of the run.
    RemoveRunMarkerIfCreator();
}

/*
 * Finishes the main window's construction, builds its application menu, updates the stored
 * recent-files list and reports the window's end. The facets are members, so they exist before the
 * constructor body runs; the body fills in their state and installs hooks that forward to them. On
 * close, OnDestroy runs the life facet's shutdown first and then posts a process-wide handler that
 * does not depend on the window object.
 */
#include "app/mainwindow/main_dialog.h"
#include "app/mainwindow/transcript/transcript_editor.h"
#include "app/mainwindow/transport/record_standby.h"
#include "editor/filewindow/quick_menu.h"
#include "image/processing/image_buffer.h"

#include "platform/ui/application.h"

#include "app/delegate/command_line_text.h"
#include "app/mainwindow/documents/open_file_prompt.h"
#include "app/mainwindow/documents/tabbed_file_window.h"
#include "editor/filewindow/file_window.h"
#include "app/entry/process_entry.h"
#include "app/mainwindow/events/notice_poller.h"
#include "app/shell/recent_files.h"
#include "app/startup/process_state.h"
#include "audio/analysis/analyzer_registry.h"
#include "core/files/file_io.h"
#include "core/files/text_readers.h"
#include "core/settings/settings_store.h"
#include "core/text/formatter.h"
#include "core/text/paths.h"
#include "core/text/string_long.h"
#include "platform/runloop/run_loop.h"
#include "toolkit/paint/meters/logo_background.h"
#include "toolkit/window/base/keys.h"
#include "toolkit/window/menus/menu.h"
#include "toolkit/window/dialogs/message_box.h"

#include <cstring>
#include <strings.h>
#include <unistd.h>

namespace {

MainWindowClosedHandler gClosedHandler = nullptr;

} // namespace

void SetMainWindowClosedHandler(MainWindowClosedHandler handler)
{
    // One handler serves the whole process: a later call replaces the earlier one, and null turns
    // the notice off.
    gClosedHandler = handler;
}

// Path must not be null. It goes first and the stored entries follow in slot order, so opening B
// with A, B, C stored gives B, A, C.
void AddToRecentFileList(const char* path)
{
    // Newest first, no duplicates; the oldest falls off the end. Entries are
    // read whole: a path cut short names no file and never matches its twin.
    std::vector<std::string> list{path};
    for (int i = 0; i < kRecentFileCount; ++i) {
        // Sixteen bytes hold "File", the longest int (11 characters) and the terminator.
        char name[16];
        FormatToBuffer(name, sizeof name, "File%d", i);
        LStringLongTemplate<char> value;
        ReadSettingLongString(kSettingsCurrentUser, "RecentFileList", name, "", &value);
        // An empty slot is skipped, not taken as the end, so a gap hides no later entry. The
        // comparison is byte for byte: paths differing only in case both stay.
        if (!value.IsEmpty() && strcmp(value.Text(), path) != 0)
            list.emplace_back(value.Text());
    }
    // The list holds up to kRecentFileCount + 1 entries here, when every slot was filled and none
    // matched path.
    WriteRecentFileList(list);
    ShowRecentFilesMenu(GetMainWindow());
}

MainDialog::MainDialog()
{
    toolEventsFacet.transcriptDialog = std::make_unique<KRTranscriptEditor>();
    eventsFacet.InitTimeDisplays();
    startScreenFacet.featuredItems = MainDialogLifeFacet::DefaultFeaturedItems();
    // The events reach the chain, menu and arrangement through these, so a
    // test can stand in for them.
    furnitureFacet.windowUtilities.applyEffectChain = [this](KRFileWindow* w) { playFacet.ApplyEffectChain(w); };
    furnitureFacet.windowUtilities.previewEffectChain = [this](KRFileWindow* w) { playFacet.PreviewEffectChain(w); };
    furnitureFacet.windowUtilities.showChainTargetMenu = [this] { playFacet.ShowChainTargetMenu(); };
    furnitureFacet.windowUtilities.showEditContextMenu = [this] { playFacet.ShowEditContextMenu(); };
    furnitureFacet.windowUtilities.setAutoArrange = [this](bool on) { viewCommandsFacet.SetAutoArrange(on); };
    furnitureFacet.windowUtilities.openSecondWindow = [this](KRFileWindow* w) {
        return furnitureFacet.OpenSecondWindow(w);
    };
    furnitureFacet.windowUtilities.refreshRegionsInAllWindows = [this] {
        furnitureFacet.RefreshRegionsInAllWindows();
    };
}

void MainDialog::CreateApplicationMenus()
{
    // A second call keeps the existing menu, whose raw pointer has been handed out below.
    if (mainMenu)
        return;
    // Shortcuts: Command (the Ctrl key) in the modifier byte.
    constexpr uint32_t kCommand = 1u << 16;
    mainMenu = LCocoaMenuImpl::CreateMenu("MainMenu");
    platform::Ref<platform::Menu> app = LCocoaMenuImpl::CreateMenu("Klangor");
    LMenu holder;
    holder.menu = app.get();
    holder.window = this;
    LMenu::AddCommand(&holder, kCmdAbout, "About Klangor");
    LCocoaMenuImpl::AddSeparator(app.get());
    // The character sits in the low bits and Command in bit 16: ',' is 0x2C, giving 0x1002C.
    LMenu::AddCommandWithShortcut(&holder, kCmdPreferences, "Settings...", LKey::Raw(',' | kCommand));
    LCocoaMenuImpl::AddSeparator(app.get());
    // Hiding iconifies the program's windows; the desktop keeps other
    // programs' windows to itself, so the other two stay disabled.
    LMenu::AddCommandWithShortcut(&holder, kCmdHideApp, "Hide Klangor", LKey::Raw('h' | kCommand));
    LMenu::AddCommand(&holder, kCmdHideOthers, "Hide Others");
    LMenu::AddCommand(&holder, kCmdShowAll, "Show All");
    LCocoaMenuImpl::EnableItem(app.get(), kCmdHideOthers, false);
    LCocoaMenuImpl::EnableItem(app.get(), kCmdShowAll, false);
    LCocoaMenuImpl::AddSeparator(app.get());
    LMenu::AddCommandWithShortcut(&holder, kCmdQuit, "Quit Klangor", LKey::Raw('q' | kCommand));
    LCocoaMenuImpl::AddSubmenu(mainMenu.get(), "Klangor", app.get());
    // Runs after the submenu is attached, so the tree passed here already contains it.
    AssociateWindowWithMenuTree(mainMenu.get(), this);
    // Only a raw pointer is passed; mainMenu keeps ownership, and RunTeardown clears the
    // registration before that member is destroyed.
    SetMainMenu(mainMenu.get());
    SetMainMenuWindow(this);
}

void MainDialog::OnDestroy()
{
    lifeFacet.RunShutdown();
    cmdlineFacet.ready = false;
    // Posted rather than called directly, so the handler does not run inside OnDestroy. The lambda
    // captures nothing, so it stays valid if the window is deleted first.
    if (gClosedHandler)
        platform::RunLoop::Post([] {
            // Tested again because the handler may have been cleared between the post and this
            // run.
            if (gClosedHandler)
                gClosedHandler();
        });
}

void MainDialog::OnMinimize()
{
    cmdlineFacet.minimizedMark = true;
    LDocumentHostMainWindow::OnMinimize();
}

void MainDialog::ShowPreferences()
{
    quickActionCommandsFacet.SettingsCommand(0);
}

void MainDialog::ShowOpenFileCallout(int command)
{
    ::ShowOpenFileFirstPrompt(*this, command);
}

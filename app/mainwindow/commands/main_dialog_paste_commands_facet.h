#pragma once

// The main window's Paste as New, Select to Start and End, Play Again, the
// caption tool bar and its search field, the "keys.dat" macros, the voice
// presets' preview, Batch Convert and the assistant's guides. The commands
// edit through the editor frame, find the open files through the documents,
// reach the rest of the window through the host and hand their modal runs
// to the dialogs handed in (tests hand stand-ins).

#include "app/mainwindow/commands/paste_commands_dialogs.h"
#include "app/mainwindow/commands/paste_commands_facet_host.h"
#include "app/mainwindow/guide/assistant_bar_owner.h"
#include "app/mainwindow/guide/assistant_starter.h"
#include "app/mainwindow/owned_window_holder.h"
#include "editor/furniture/assistant/assistant_bar.h"
#include "toolkit/controls/caption/caption_toolbar.h"
#include "toolkit/controls/styledtext/styled_text_editor.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class KREditorFrame;
struct KRMacroKeysManager;
class KRFileWindow;
class LAppSearchBar;
class LDocumentHostMainWindow;
class LFileCommandHost;
class LWizard;
class MainDialogCmdlineFacet;
class MainDialogActiveRefreshFacet;
class MainDialogCommandGroupsFacet;
class MainDialogCreationFacet;
class MainDialogDocuments;
class MainDialogFilesFacet;
class MainDialogFrameFacet;
class MainDialogKeysFacet;
class MainDialogLayoutFacet;
class MainDialogMenubarFacet;
class MainDialogPlayFacet;
class MainDialogRefreshFacet;
class MainDialogRegionsFacet;
class MainDialogToolEventsFacet;
class MainDialogWindowTabsFacet;
namespace platform {
class View;
}

class MainDialogPasteCommandsFacet : public MainDialogAssistantBarOwner, public MainDialogAssistantStarter
{
public:
    // The facets whose state the commands read and set (most built after
    // this one: only kept here).
    struct Neighbours
    {
        MainDialogCmdlineFacet& cmdline;             // the batch's files
        MainDialogCommandGroupsFacet& commandGroups; // what follows a scrub
        MainDialogCreationFacet& creation;           // the command table, the presets, the bar attached
        MainDialogFilesFacet& files;                 // Paste as New's window
        MainDialogFrameFacet& frame;                 // the actions the guides count
        MainDialogKeysFacet& keys;                   // the macros, the search field
        MainDialogLayoutFacet& layout;               // the side strip
        MainDialogMenubarFacet& menubar;             // the menu's description
        MainDialogPlayFacet& play;                   // the history window
        MainDialogRefreshFacet& refresh;             // the tool bar
        MainDialogRegionsFacet& regions;             // Stop before a paste's play
        MainDialogToolEventsFacet& toolEvents;       // Play Again's start, the channel check
        MainDialogWindowTabsFacet& windowTabs;       // the scrub
        MainDialogActiveRefreshFacet& activeRefresh; // the caption buttons' states
    };
    MainDialogPasteCommandsFacet(LDocumentHostMainWindow& window, KREditorFrame& frame, LFileCommandHost& files,
                                 MainDialogPasteCommandsHost& host, MainDialogDocuments& documents,
                                 MainDialogPasteDialogs& dialogs, Neighbours neighbours)
        : window_(window), frame_(frame), files_(files), host_(host), documents_(documents),
          facets_(neighbours), shownDialogs_(dialogs), dialogs_(&dialogs)
    {
    }
    MainDialogPasteCommandsFacet(const MainDialogPasteCommandsFacet&) = delete;
    MainDialogPasteCommandsFacet& operator=(const MainDialogPasteCommandsFacet&) = delete;

    // The modal runs from now on; null gives back the ones handed to the constructor.
    void SetDialogs(MainDialogPasteDialogs* dialogs) { dialogs_ = dialogs ? dialogs : &shownDialogs_; }
    MainDialogPasteDialogs& Dialogs() { return *dialogs_; }

    // Paste as New and the quick transport commands (commands/paste_commands.cpp).
    // 2053: the clipboard's audio as a new file window; false when nothing was made.
    bool PasteAsNewCommand();
    // 3020: stops and plays again from where the last Play Again started.
    void PlayAgain();
    // Select to Start (toStart) or to End; false without an audio file.
    bool SelectToFileEnd(bool toStart);

    // Caption tool bar, "keys.dat" macros and the saved-file preview
    // (main_dialog_caption.cpp, main_dialog_macros.cpp, main_dialog_preview_save.cpp).
    enum class MacroFileStatus
    {
        kNotOpened, // missing, unreadable or locked by a writer: no macros, no message
        kBadVersion,
        kRead,
    };
    // <application-support folder>/keys.dat; empty without the folder.
    static std::string MacroKeysFilePath();
    // Appends the file's macros in file order; a short tail keeps what was read.
    static MacroFileStatus ReadMacroKeysFile(const char* path, KRMacroKeysManager* manager);
    // Creation step 29: the file into the window's macros, a bad version told.
    void LoadMacroKeys();
    // Creation step 20: the title-bar buttons, the search field and its index.
    void BuildCaptionToolBar();
    // The view the preview's progress window and player run over.
    platform::View* PreviewOwnerView();

    // Caption tool bar and search field (main_dialog_caption.cpp).
    std::unique_ptr<LCaptionToolbar> captionToolbar;
    std::unique_ptr<LAppSearchBar> searchField;

    // Voice effect presets (commands/effect_chain_presets_main.cpp): the chain file
    // previewed and put in place of the selection; true when applied to the active file.
    bool ApplyEffectChainPreset(int32_t command, const char* name, const std::string& path,
                                const std::string& title);

    // The checks after a file window was opened: the inverted-channel notice
    // for an analysis that finished before the window was there.
    void RunPostOpenChecks(KRFileWindow* window);
    // Batch Convert and the assistant (main_dialog_batch.cpp, main_dialog_assistant.cpp).
    // Stops the transport, takes the pending files when asked, runs the
    // wizard with the analyzers off, then a quit asked meanwhile.
    void BatchConvertCommand(bool takePendingFiles);
    // Starts the guide with the command id in the assistant bar.
    void StartAssistant(uint32_t id) override;
    LAssistantBar& GetAssistantBar() override;
    LAssistantBar* AssistantBarIfMade() override { return assistantBar.get(); }
    // The bar placed in the side strip, the window laid out and its controls refreshed.
    void RelayoutForAssistant() override;

    // Batch Convert and the assistant: state.
    OwnedWindowHolder<LAssistantBar> assistantBar;
    std::vector<std::string> pendingBatchFiles; // other commands leave paths for the batch here
    LWizard* runningBatchConverter = nullptr;
    bool quitAskedDuringBatch = false;

private:
    LDocumentHostMainWindow& window_;
    KREditorFrame& frame_;
    LFileCommandHost& files_;
    MainDialogPasteCommandsHost& host_;
    MainDialogDocuments& documents_;
    Neighbours facets_;
    MainDialogPasteDialogs& shownDialogs_;
    MainDialogPasteDialogs* dialogs_;
};

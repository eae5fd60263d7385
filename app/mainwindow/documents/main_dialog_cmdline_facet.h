#pragma once

// The main window's command line (the process's own and a later start's),
// the desktop's open-documents requests, the recent files, the crash-recovery
// offer with its project, Batch Join and the shell's state: the ready flag,
// the documents that wait for it, what "-batch" hands the batch converter and
// the later starts' command lines held until no modal loop runs. The requests
// act through the toolkit window, the editor, the documents and the facets
// handed in; what goes to the desktop, a person or a neighbour's loop goes to
// the dialogs handed in (tests hand stand-ins).

#include "app/mainwindow/dispatch/key_targets.h"
#include "app/mainwindow/documents/cmdline_dialogs.h"
#include "app/mainwindow/documents/cmdline_facet_host.h"
#include "core/threads/single_instance.h"
#include "editor/commands/editor_saved_file_preview.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

class KREditorFrame;
class KRFileWindow;
class LDocumentHostMainWindow;
class LFileCommandHost;
class MainDialogDocuments;
class MainDialogFilesFacet;
class MainDialogFrameFacet;
class MainDialogFurnitureFacet;
class MainDialogLifeFacet;
class MainDialogPasteCommandsFacet;
class MainDialogSaveFacet;
class MainDialogServicesFacet;
class MainDialogWindowLayout;

class MainDialogCmdlineFacet : public KREditorSavedFilePreview, public MainDialogKeyTargets
{
public:
    // The facets the requests open, save and recover through.
    struct Neighbours
    {
        MainDialogFilesFacet& files;
        MainDialogFrameFacet& frame;
        MainDialogFurnitureFacet& furniture;
        MainDialogLifeFacet& life;
        MainDialogPasteCommandsFacet& pasteCommands;
        MainDialogSaveFacet& save;
        MainDialogServicesFacet& services;
        MainDialogWindowLayout& layout; // the arrangement and beat marks of a recovery
    };

    MainDialogCmdlineFacet(LDocumentHostMainWindow& window, KREditorFrame& frame, LFileCommandHost& files,
                           MainDialogCmdlineHost& host, MainDialogDocuments& documents,
                           MainDialogCmdlineDialogs& dialogs, Neighbours neighbours, std::weak_ptr<int> alive)
        : window_(window), frame_(frame), files_(files), host_(host), documents_(documents),
          shownDialogs_(dialogs), dialogs_(&dialogs), facets_(neighbours), alive_(std::move(alive))
    {
    }
    MainDialogCmdlineFacet(const MainDialogCmdlineFacet&) = delete;
    MainDialogCmdlineFacet& operator=(const MainDialogCmdlineFacet&) = delete;

    // The hand-overs from now on; null gives back the ones handed to the constructor.
    void SetDialogs(MainDialogCmdlineDialogs* dialogs) { dialogs_ = dialogs ? dialogs : &shownDialogs_; }
    MainDialogCmdlineDialogs& Dialogs() { return *dialogs_; }

    // The main window's command line: file names to open and its options.
    void ProcessCommandLine(const char* const* words, int count);
    // Opens one document; failures are reported by the window.
    void OpenDocument(const char* path);
    // A file of the command line; an unattended run tells when it failed.
    void OpenCommandLineFile(const char* path);
    // A later start's command line, on the main thread.
    void OnSingleInstanceMessage(const SingleInstanceMessage& message);
    // Open-document requests: stored until the window is ready (a second
    // list before the first was handled is dropped), opened at once after.
    void QueueOpenDocuments(std::vector<std::string> paths);
    // What the start-up command does: the pending documents, else the
    // launch-property text, else the program's own arguments.
    void RunStartupCommand();
    // The open-documents request of the desktop, one path at a time.
    void OnOpenDocumentEvent(const char* path);
    void OpenRecentFile(const char* path);
    // The "Preview" link after a save: the preview player on the last saved file.
    void PreviewSavedFile() override;
    // A folder's projects and audio files, in name order, while the limit allows.
    void LoadFolderOfFiles(const char* folder);
    void AddBatchFile(const char* path);
    // Saves the window to path without the format settings; true when saved.
    bool SaveFileWindowAs(KRFileWindow* window, const char* path, bool showSettings);
    // The run (by "Settings"/"KlangorRuns" before it) that offers the sibling
    // multitrack program: n = runs + 1 is 7 x 2^k.
    static bool IsMultitrackOfferRun(int32_t runs);
    // The auto-save project and its backup offered back (documents/main_dialog_recovery.cpp).
    void OfferCrashRecovery();
    // The recovery project's load (never cancelled) and its windows (main_dialog_project_load.cpp).
    bool LoadRecoveryProject(const char* path);
    void OpenProjectWindows();
    // A later start's line waits while a modal window or loop runs (inside
    // one "-exit" would be refused) and behind the lines held before it.
    bool MustHoldLaterCommandLine();
    void HoldLaterCommandLine(const SingleInstanceMessage& message);
    // Command 2041 and Command-J: the open files and regions joined into a new file.
    void BatchJoin();
    void JoinFiles() override { BatchJoin(); }

    // Shell state (the ready flag, the pending documents, the launch property,
    // the deferred start-up flag; the system-quit flag is the frame's).
    bool ready = false;
    bool hasPendingDocuments = false;
    std::vector<std::string> pendingDocuments;
    bool hasLaunchProperty = false;
    std::string launchProperty;
    bool deferredStartup = false;
    bool minimizedMark = false;
    std::vector<std::string> openedDocuments;

    // What the command line's "-batch" hands the batch converter.
    struct BatchState
    {
        std::vector<std::string> files;
        std::string script;
        std::string inputFolder, outputFolder, outputFormat;
        bool run = false, quit = false, filesGiven = false;
    };
    BatchState batchState;
    std::deque<std::unique_ptr<SingleInstanceMessage>> laterCommandLines;
    uint32_t laterCommandLinesTimer = 0;

private:
    LDocumentHostMainWindow& window_;
    KREditorFrame& frame_;
    LFileCommandHost& files_;
    MainDialogCmdlineHost& host_;
    MainDialogDocuments& documents_;
    MainDialogCmdlineDialogs& shownDialogs_;
    MainDialogCmdlineDialogs* dialogs_;
    Neighbours facets_;
    // Expires with the window: what a post or a timer left checks it first.
    std::weak_ptr<int> alive_;
};

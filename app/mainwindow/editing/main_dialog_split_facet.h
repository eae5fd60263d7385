#pragma once

// The main window's split commands (2022, 2023, 2050, 2052 and the split
// menu of 2108 and 2151): the split dialog over the active file, then the
// chosen split into files or into new file windows. The parts are edited
// through the editor frame and made by the clipboard facet, the point
// search runs through the paste facet's dialogs, and the split dialog is
// the one handed in (tests hand a stand-in).

#include "app/mainwindow/editing/split_commands_dialogs.h"
#include "app/mainwindow/editing/split_facet_host.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class KREditorFrame;
class KRFileWindow;
struct KRSplitRequest;
struct LMenu;
class LDocumentHostMainWindow;
class MainDialogClipboardFacet;
class MainDialogDispatchFacet;
class MainDialogDocuments;
class MainDialogEffectCommandsFacet;
class MainDialogPasteCommandsFacet;
class MainDialogSafeRecordGuard;
class MainDialogToolCommandsFacet;
using LSoundTime = int64_t;

class MainDialogSplitFacet
{
public:
    MainDialogSplitFacet(LDocumentHostMainWindow& window, KREditorFrame& frame, MainDialogSplitHost& host,
                         MainDialogDocuments& documents, MainDialogClipboardFacet& clipboard,
                         MainDialogDispatchFacet& dispatch, MainDialogPasteCommandsFacet& pasteCommands,
                         MainDialogSplitDialogs& dialogs, MainDialogEffectCommandsFacet& effectCommands,
                         MainDialogToolCommandsFacet& toolCommands, MainDialogSafeRecordGuard& safeRecord)
        : window_(window), frame_(frame), host_(host), documents_(documents), clipboard_(clipboard),
          dispatch_(dispatch), pasteCommands_(pasteCommands), shownDialogs_(dialogs), dialogs_(&dialogs),
          effectCommands_(effectCommands), toolCommands_(toolCommands), safeRecord_(safeRecord)
    {
    }
    MainDialogSplitFacet(const MainDialogSplitFacet&) = delete;
    MainDialogSplitFacet& operator=(const MainDialogSplitFacet&) = delete;

    // The modal run from now on; null gives back the one handed to the constructor.
    void SetDialogs(MainDialogSplitDialogs* dialogs) { dialogs_ = dialogs ? dialogs : &shownDialogs_; }
    MainDialogSplitDialogs& Dialogs() { return *dialogs_; }

    void SplitCommand(uint32_t kind);
    void SplitAtSilences(KRFileWindow* window, KRSplitRequest* request);
    void SplitIntoIntervals(KRFileWindow* window, KRSplitRequest* request);
    void SplitByPartLength(KRFileWindow* window, KRSplitRequest* request, LSoundTime partLength,
                           bool roundUp);
    // The wanted count's part length; more parts than frames are refused with a message.
    void SplitIntoEqualParts(KRFileWindow* window, KRSplitRequest* request);
    void SplitAutomatically(KRFileWindow* window, KRSplitRequest* request);
    // The split menu at the mouse; its entries are kept in the dispatch facet's lastPopupMenu.
    void ShowSplitMenuAtMouse();
    // The split menu's entries into the menu (editing/main_dialog_split.cpp):
    // each way to cut the active file, enabled when it can work on it.
    void ShowSplitMenu(LMenu* menu);
    // The engine in a progress window titled title, its failure told; the
    // engine's status.
    int RunSplitToFiles(const char* title, KRSplitRequest* request);
    // A new window per range [start, end) of the source, named with the
    // suffixes; false when the window limit refused them (told).
    bool OpenSplitPartWindows(KRFileWindow* source, const std::vector<std::pair<LSoundTime, LSoundTime>>& parts,
                              const std::vector<std::string>& suffixes, const char* undoName,
                              const char* lastUndoName);

private:
    LDocumentHostMainWindow& window_;
    KREditorFrame& frame_;
    MainDialogSplitHost& host_;
    MainDialogDocuments& documents_;
    MainDialogClipboardFacet& clipboard_;
    MainDialogDispatchFacet& dispatch_;
    MainDialogPasteCommandsFacet& pasteCommands_;
    MainDialogSplitDialogs& shownDialogs_;
    MainDialogSplitDialogs* dialogs_;
    MainDialogEffectCommandsFacet& effectCommands_; // the assistant bar's feature code
    MainDialogToolCommandsFacet& toolCommands_;     // the split menu under the tool bar
    MainDialogSafeRecordGuard& safeRecord_;
};

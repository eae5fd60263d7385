#pragma once

// The main window's clipboard edits: Copy, Cut, Paste, Delete, Split at
// Cursor, copies of a file window, the upkeep of the project's regions and
// the active file's bookmarks as audio moves, and the plain message bar
// (main_dialog_clipboard.cpp, commands/paste_commands.cpp,
// dispatch/main_dialog_active_refresh.cpp, speech/main_dialog_text_to_speech.cpp).
// The edits go through the editor frame, the files through the documents.
// The facet answers the paste keys (Paste Mix, Paste Cycle).

#include "app/mainwindow/dispatch/paste_key_targets.h"
#include "app/mainwindow/editing/region_overlays.h"
#include "app/mainwindow/editing/clipboard_facet_host.h"
#include "editor/commands/editor_project_regions.h"
#include "editor/commands/editor_speech_synthesis.h"

#include <cstdint>

class KREditorFrame;
class KRFileWindow;
class LDocumentHostMainWindow;
class MainDialogDispatchFacet;
class MainDialogDocuments;
class MainDialogFilesFacet;
class MainDialogFurnitureFacet;
class MainDialogLogoFacet;
class MainDialogPasteCommandsFacet;
class MainDialogPasteMixFacet;
class MainDialogPlayFacet;
class MainDialogRegionsFacet;
class MainDialogSaveFacet;
class MainDialogSpeechCommands;
class MainDialogToolWindows;
class MainDialogWindowLayout;
using LSoundTime = int64_t;

namespace platform {
class View;
}

class MainDialogClipboardFacet : public MainDialogPasteKeyTargets,
                                 public KREditorSpeechSynthesis,
                                 public KREditorProjectRegions,
                                 public MainDialogRegionOverlays
{
public:
    // The facets the edits reach (built in the window's member order: only
    // kept here, never used while the window is being built).
    struct Neighbours
    {
        MainDialogDispatchFacet& dispatch;       // the message bar's last text
        MainDialogFilesFacet& files;             // new windows, unique names
        MainDialogLogoFacet& logo;               // the logo behind the document area
        MainDialogPasteCommandsFacet& pasteCommands; // Paste as New
        MainDialogPasteMixFacet& pasteMix;       // the paste tip, Paste Mix
        MainDialogPlayFacet& play;               // the history window
        MainDialogRegionsFacet& regions;         // the pasted clip's region, the region list
        MainDialogSaveFacet& save;               // New File, the deferred deletion
        MainDialogToolWindows& toolWindows;      // the analysis pane a delete refreshes
        MainDialogWindowLayout& layout;          // the arrangement and beat marks after a paste
        MainDialogSpeechCommands& speech;        // the Text to Speech dialog
        MainDialogFurnitureFacet& furniture;     // the region overlays of every window
    };
    MainDialogClipboardFacet(LDocumentHostMainWindow& window, KREditorFrame& frame, MainDialogClipboardHost& host,
                             MainDialogDocuments& documents, Neighbours neighbours)
        : window_(window), frame_(frame), host_(host), documents_(documents), facets_(neighbours)
    {
    }
    MainDialogClipboardFacet(const MainDialogClipboardFacet&) = delete;
    MainDialogClipboardFacet& operator=(const MainDialogClipboardFacet&) = delete;

    void CopyCommand();
    void CutCommand();
    void PasteCommand();
    // Command-V: Paste Mix over the active file.
    void PasteMixCommand() override;
    // Back one copy through the clipboard history, then Paste.
    void PasteCycleCommand() override;
    void DeleteCommand();
    // A valid selection, or the select-region dialog for the action; a
    // dismissed dialog leaves an empty selection at the cursor.
    bool EnsureSelectionForEdit(const char* actionName);
    void SplitAtCursor(bool twoNewFiles);
    void SplitAtPosition(LSoundTime position);
    // A copy of source as a new window of the active container; the suffix
    // goes between the file title and its extension.
    KRFileWindow* CreateFileWindowFrom(KRFileWindow* source, const char* suffix);
    // 2008: a copy of source as a new file "<title>_1<ext>" (none past the
    // open-file limit), with beat marks on when source shows them.
    void DuplicateFileWindow(KRFileWindow* source);
    // 2007: the selection (asked for when there is none) as a new file.
    void CopySelectionToNewFile();
    void DeleteRegion(uint32_t id, bool recordUndo);
    // With no file window left: a quiet New File, its container hidden.
    void NewFileIfNoneOpen();
    void DeleteRegionsInRange(LSoundTime start, LSoundTime end) override;
    void ShiftProjectRegions(LSoundTime at, int64_t delta) override;
    // The overlays of every window and the region list, after an undo or redo.
    void RefreshRegions() override;
    void ShiftBookmarksOfActiveFile(LSoundTime at, int64_t delta);
    void CloseFFTWindow(platform::View* host);
    // The commands above; false for other commands.
    bool HandleClipboardCommand(int command);
    // Text to speech: the file a Synthesize Speech dialog made for this text,
    // else the dialog over the text, as 16-bit WAV at path.
    bool SynthesizeSpeechToFile(const char* text, const char* path) override;
    // Re-synchronises the window's overlays with the project's regions.
    void SyncRegionOverlays(KRFileWindow* window) override;
    // The message bar with plain text, no links, close command 11001.
    void ShowPlainMessageBar(const char* text, int32_t style);

    // The position command 2082 splits at.
    LSoundTime storedSplitPosition = 0;

private:
    LDocumentHostMainWindow& window_;
    KREditorFrame& frame_;
    MainDialogClipboardHost& host_;
    MainDialogDocuments& documents_;
    Neighbours facets_;
};

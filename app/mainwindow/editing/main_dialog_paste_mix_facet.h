#pragma once

// Paste Mix and Mix with File of the main window: the clipboard's audio or
// an audio file laid over the active file through the paste-mix mode
// dialog, under one undo point the window's Undo takes back. The mixes edit
// through the editor frame, find the active file through the documents and
// reach the tool-bar callout and the main player through the host.

#include "app/mainwindow/editing/paste_mix_facet_host.h"

#include <string>

class KREditorFrame;
class KRFileWindow;
class LCutListAudio;
class LDocumentHostMainWindow;
class MainDialogDocuments;
class MainDialogServicesFacet;

class MainDialogPasteMixFacet
{
public:
    MainDialogPasteMixFacet(LDocumentHostMainWindow& window, KREditorFrame& frame, MainDialogPasteMixHost& host,
                            MainDialogDocuments& documents, MainDialogServicesFacet& services)
        : window_(window), frame_(frame), host_(host), documents_(documents), services_(services)
    {
    }
    MainDialogPasteMixFacet(const MainDialogPasteMixFacet&) = delete;
    MainDialogPasteMixFacet& operator=(const MainDialogPasteMixFacet&) = delete;

    // 2009, 2118 and 2066 mix the clipboard's audio, 2044 and 2068 a chosen
    // file; 2039 and 2040 take the bed mode when "PasteMix"/"Mode" is 1.
    void PasteMix(bool background);
    void MixWithFile(bool background);
    // Mix File: loads the file and mixes it into the active file; false when
    // nothing was mixed (a file that cannot be read is reported).
    bool MixFile(const char* path, bool background);
    // Loads a file for an edit under "Loading Audio File Source", asking for
    // the settings a raw or text file needs; the loader's status.
    int LoadAudioFileForEdit(const char* path, LCutListAudio* sound);
    // The clip in the document's format over the selection (cursor to end
    // without one) through the mode dialog, under one undo point that every
    // failure takes back with what it changed; exactly the mixed stretch is
    // selected afterwards. -1 stopped before the dialog, 0 mixed, 1 the
    // dialog was cancelled or a task stopped, 2 a task failed.
    int MixClipIntoFile(KRFileWindow* window, LCutListAudio* clip, bool background, const char* undoName);
    // The bubble tip at the waveform's cursor (tests read the text).
    void ShowPasteMixTip(KRFileWindow* window, const char* text);
    std::string lastPasteMixTip;

private:
    LDocumentHostMainWindow& window_;
    KREditorFrame& frame_;
    MainDialogPasteMixHost& host_;
    MainDialogDocuments& documents_;
    MainDialogServicesFacet& services_;
};

#pragma once

// Names of open files: a name made unique among the open windows with the
// "FileNameFormat" pattern, the "_1" name of a duplicate, and the project's
// list of open documents.

#include "editor/filewindow/edit_document.h"

#include <functional>
#include <string>
#include <vector>

// Whether a file name (no folder) is taken by an open window.
using LFileNameInUse = std::function<bool(const char* name)>;

// out = name when it is free; otherwise a free name from the name's trailing
// number (or 1) with the name's separator (or '_'), or from
// "Settings"/"FileNameFormat" (default "Untitled_%autonumber%") counting from
// 0 when the name has that form. wholeName keeps an extension-like ending as
// part of the base. True when the name had to change.
bool MakeUniqueFileName(std::string* out, const char* name, bool wholeName, const LFileNameInUse& inUse);

// The documents shown in file windows, in the order added.
class KRProject
{
public:
    void AddDocument(const KREditDocumentPtr& document, bool modified);
    // The first entry holding the document leaves; the project is modified.
    void RemoveDocument(const KREditDocument* document);
    size_t Count() const { return documents.size(); }
    bool Contains(const KREditDocument* document) const;

    // Bookmarks of every document in the list.
    size_t CountBookmarks() const;

    std::vector<KREditDocumentPtr> documents;
    // The file list changed since the project was last saved.
    bool modified = false;
    bool regionsModified = false;
    bool settingsModified = false;
    // The bookmark list window was open when the project was saved.
    bool bookmarkListShown = false;
    // What a project file held that this program does not read, with the
    // places of the two lists, so a save puts it all back (all ones: none).
    LSDFKeptChunks keptRoot;
    uint32_t fileListOrder = 0xFFFFFFFFu;
    LSDFKeptChunks keptFileList;
    uint32_t regionListOrder = 0xFFFFFFFFu;
    LSDFKeptChunks keptRegionList;
    // The project's own file, whole; empty while it has none.
    std::string path;
    // The regions of all files (the project's first region list).
    RegionList regions;
    // The automatic-trim regions, the project's second list.
    RegionList trimRegions;
    // The lossless MP3 editing mode the project was last worked in.
    bool losslessMode = false;
    bool losslessModeSet = false;
};

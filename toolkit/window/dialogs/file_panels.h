#pragma once

// The modal file panels every open and save command asks through: open one
// file, open several, choose a folder, save. A file filter is one text of
// NUL-terminated pairs (group description, patterns such as "*.wav;*.mp3")
// ended by an empty string; its groups become the panel's file-type pop-up.
// Paths are held whole.

#include "core/text/string_list.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {
class FilePanel;
class View;
} // namespace platform

// Builds the file-type lists of a filter: the group names, every extension
// (without "*."; "*.*" adds none), each group's first-extension index (-1
// when its first pattern is "*.*"; firstIndices may be null), the 1-based
// group holding the default extension (without case, its leading '.'
// skipped; 0 when none) and the widest group name in points in the system
// font. A missing or empty filter writes nothing at all.
void ParseFileFilter(LStringListTemplate<char>* extensions, std::vector<int32_t>* firstIndices,
                     LStringListTemplate<char>* groupNames, const char* defaultExtension, int32_t* defaultGroup,
                     float* widestName, const char* filter);

// The pop-up of file-type groups below a panel ("Format:" on a save panel,
// "Enable:" on an open panel). Choosing a group narrows the panel to that
// group's extensions, up to the next group's first index; a -1 group lists
// every file.
class LSavePanelFileTypesControl
{
public:
    // Null when any of the lists is missing or empty (the panel then keeps
    // no pop-up). The lists are copied.
    static std::unique_ptr<LSavePanelFileTypesControl>
    Create(platform::FilePanel* panel, const LStringListTemplate<char>* fileGroups,
           const LStringListTemplate<char>* fileTypes, const std::vector<int32_t>* fileTypeIndices,
           int32_t defaultGroupIndex, float maxGroupNameWidth, bool isSavePanel);
    ~LSavePanelFileTypesControl();

    // The pop-up's action: item is 0-based.
    void HandleSelection(int item);
    int32_t GetSelectedGroup() const { return iSelectedGroupIndex; }

    platform::FilePanel* pSavePanel = nullptr;
    LStringListTemplate<char> naFileGroups;
    LStringListTemplate<char> naFileTypes;
    std::vector<int32_t> naFileTypeIndices;
    int32_t iDefaultGroupIndex = 1; // 1-based
    int32_t iSelectedGroupIndex = 1;
    float fMaxGroupNameWidth = 0;
    bool bSavePanel = false;

private:
    LSavePanelFileTypesControl() = default;
    std::vector<std::string> GroupExtensions(int item) const;
};

// A message box: the title as its message, the question as its informative
// text, buttons "Repeat Selection" (1), "Cancel" (2) and thirdButton (3).
int AskRepeatSelection(platform::View* ownerView, const char* question, const char* title, const char* thirdButton);

// All panels are modal above the owner view's window (shown first when it is
// hidden) and answer true when the user confirmed. A start folder that exists
// is where the panel starts. On a cancel the caller's texts stay as they were,
// except the save panel's start folder and selected group.

// One file: path receives it, and startFolder (when it is another string) its folder.
bool ShowOpenFileDialog(platform::View* ownerView, std::string* path, const char* title, std::string* startFolder,
                        const char* filter, const char* defaultExtension);
// Several files (and folders when asked): paths is cleared and receives them in
// the panel's order; startFolder receives the folder of the first.
bool ShowOpenFilesDialog(platform::View* ownerView, LStringListTemplate<char>* paths, const char* title,
                         std::string* startFolder, const char* filter, const char* defaultExtension,
                         bool mayChooseFolders);
// One folder, starting in folder when it exists, else in Documents.
bool ShowChooseFolderDialog(platform::View* ownerView, std::string* folder, const char* title);
// Saving: the name offered is path's title (else "Untitled") with the default
// extension. path receives the chosen path and startFolder its folder;
// selectedGroup receives the 1-based group of the pop-up (0 without one) also
// on a cancel. The pop-up starts on defaultGroup (1-based; 0 the first)
// when the caller knows the type, else (-1) on the first group holding the
// default extension. A chosen name without an extension, or (with at most one
// extension in the filter) with another one than the default, is questioned:
// repeat the selection, cancel, or go on.
bool ShowSaveFileDialog(platform::View* ownerView, std::string* path, const char* title, std::string* startFolder,
                        const char* filter, const char* defaultExtension, int32_t* selectedGroup,
                        int32_t defaultGroup = -1);

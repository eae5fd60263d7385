#pragma once

// The user-level saves of a file window: Save, Save As and the routine both
// end in. The routine checks the target (space, read-only, locked, formats it
// cannot write), shows the format's settings dialog, writes the file through
// a progress task running SaveSoundAsFile (which replaces the target only
// when the new file is complete), writes the bookmarks as marker tags and
// the bookmark side file, and updates the document. Every save leaves a
// result code that the commands turn into usage records.

#include "editor/files/save_sound.h"
#include "audio/meta/tags/tag_set.h"
#include "core/files/folders.h" // SanitizeFileName
#include "editor/filewindow/edit_document.h"

#include <cstdint>
#include <string>
#include <vector>

template <class Output> class LSoundPlayerTemplate;
class LSoundPlayerLLCA;
using LSoundPlayer = LSoundPlayerTemplate<LSoundPlayerLLCA>;

namespace platform {
class View;
}
class KRFileWindow;
class LWindow;
struct CloseAnswers;

// Save result codes.
enum : int32_t
{
    kSaveCodeNone = 0,      // saved, or nothing to report
    kSaveCodeCancelled = 1, // the user stopped it somewhere
    kSaveCodeEmpty = 3,
    kSaveCodeReadOnly = 4, // the user kept the read-only mark
    kSaveCodeWriteFailed = 5,
    kSaveCodeFailed = 6,
};

// The reason Save As records for a code: "Cancelled", "EmptyFile",
// "ReadOnly", "EncodingFailed", "Failed", else "".
const char* SaveResultReason(int32_t code);

// "Settings"/"SaveFormatPrompt": 0 the format settings on every save, 1 only
// on a window's first save, 2 never. An old "SuppressSaveFormatPrompt" that
// is set becomes mode 1 and goes.
int ReadSaveFormatPromptSetting();
void WriteSaveFormatPromptSetting(int mode);
// "SaveAsFormat" = the path's extension without leading '.' or '*'.
void WriteSaveAsFormatSetting(const char* path);
// "uppressSaveAsFormatPrompt" (so spelled) hides the settings on Save As.
bool IsSaveAsFormatPromptSuppressed();

// The Save As file types in their order; the last is the project.
struct SaveAsFileType
{
    const char* description;
    const char* patterns; // "*.aiff;*.aif"
};
constexpr int kSaveAsFileTypeCount = 20;
extern const SaveAsFileType kSaveAsFileTypes[kSaveAsFileTypeCount];
// The panel filter ("description\0patterns\0" pairs, the project as a
// second group when asked).
std::string SaveAsFilter(bool withProject);
// The 1-based position of the first type whose patterns hold the extension
// (no dot), 0 when none does.
int DefaultSaveAsType(const char* extension);
// The extensions of a type (".aiff", ".aif"); none for 0 or out of range.
std::vector<std::string> SaveAsTypeExtensions(int type);
// With a type chosen: the path with the type's first extension appended
// unless it ends in one of the type's extensions exactly (letter case counts).
std::string ApplySaveAsType(const std::string& path, int type);

// Lossy formats (the document may be refreshed from what was written):
// .mp3, .wma, .mpc, .ogg, .aac, .adts, and .m4a .m4r .m4b unless
// "M4AEncoder"/"CodecType" is not 0.
bool IsLossySaveExtension(const char* extension);

// The bookmark positions (frames) sorted with repeats dropped.
std::vector<int64_t> BookmarkCuePositions(const BookmarkList& bookmarks);
constexpr size_t kMaxFlacCueIndexes = 99;

// Replaces the marker tags by the bookmarks. After a document that came from
// ".wav", ".aif", ".aiff" or ".aifc" (previousPath) markers count frames at
// rate (type 1); otherwise milliseconds (type 0, rate 0).
void WriteBookmarkMarkers(TagSet* tags, const BookmarkList& bookmarks, const char* previousPath,
                          int32_t rate);

// Has a copy of the tags written into the saved file through the writer the
// tag layer installs (none: nothing is written): with ENCODEDBY from
// "Settings"/"VanityTag" (kDefaultVanityTag unless set; an empty text adds
// nothing) when the set lacks one; nothing for an empty set, a missing or
// read-only file or a folder that cannot take a new file. The document's
// own tags are not changed.
constexpr const char* kDefaultVanityTag = "Klangor audio editor";
using LFileTagWriter = bool (*)(const char* path, const TagSet& tags);
void SetFileTagWriter(LFileTagWriter writer);
void WriteEncodedByTag(const char* path, TagSet* tags);

// A document whose path has a folder and names an existing file.
bool HasSavedFile(const KREditDocument* document);

// What the saves need of the main window.
class LSaveCommandHost
{
public:
    virtual ~LSaveCommandHost() = default;
    virtual platform::View* CommandView() = 0;
    virtual LWindow* CommandWindow() = 0;
    // Stops playback and recording, asking first; false when refused.
    virtual bool StopTransport() { return true; }
    // The open files saved as a project.
    virtual bool SaveProjectToPath(const char*) { return false; }
    virtual void AddRecentFile(const char*) {}
    // The window's document was saved (tab title, file-dependent views).
    virtual void OnDocumentSaved(KRFileWindow*) {}
    virtual void RefreshFileViews() {}
    virtual void RenameFileInRegions(const char* /*newName*/, const char* /*oldName*/) {}
    // The active window's sound to that many channels; false when not done.
    virtual bool ConvertChannels(KRFileWindow*, uint8_t) { return false; }
    // Brings the document to a lossy format's rate and channels before it
    // overwrites its own file; true when it changed the document (undone
    // by UndoFormatMatch when the save then fails).
    virtual bool MatchDocumentToFormat(KRFileWindow*, const char*) { return false; }
    virtual void UndoFormatMatch(KRFileWindow*) {}
    // The low-disk prompt handed to the save.
    virtual LLowDiskSpaceDialogMaker LowDiskDialogMaker() { return nullptr; }
    // Whether MP3 documents are edited losslessly: their saves then offer
    // to copy the source's frames instead of encoding anew.
    virtual bool IsLosslessMP3Mode() { return false; }
    // The player the MP3 options preview plays on; none: no preview.
    virtual LSoundPlayer* PreviewPlayer() { return nullptr; }
};

// The editor frame's save state.
struct KRSaveState
{
    int32_t resultCode = kSaveCodeNone;
    std::string lastSavedPath;
    // A lossy save refreshed the document from what it wrote.
    bool documentDiffers = false;
    bool differsShown = false;
    // Windows saved at least once (mode 1 of "SaveFormatPrompt").
    std::vector<const KRFileWindow*> savedOnce;

    bool WasSaved(const KRFileWindow* window) const;
    void Forget(const KRFileWindow* window);
};

// Save: to the document's file with the settings shown as mode asks (0
// always, 1 on the window's first save), or Save As without a saved file.
bool SaveFile(LSaveCommandHost* host, KRSaveState* state, int mode, KRFileWindow* window);
// Save As: the "Save Audio File As" panel starting in folder (or
// "SaveAsDir"), then the save routine. True when a file was saved.
bool SaveFileAs(LSaveCommandHost* host, KRSaveState* state, KRFileWindow* window, const char* folder);
// The routine every save ends in. True when saved.
bool SaveFileToPath(LSaveCommandHost* host, KRSaveState* state, bool showSettings, KRFileWindow* window,
                    const char* path);
// A close's question about a modified file and the save it asks for: true
// to go on closing, false when the user cancelled or the save failed.
bool PromptSaveChanges(LSaveCommandHost* host, KRSaveState* state, KRFileWindow* window,
                       CloseAnswers* answers);

// The message bar after a successful save.
struct PostSaveMessage
{
    int32_t kind = 0; // 16 higher-bit-rate notice, 7 share message
    std::string text;
    std::vector<std::pair<std::string, int32_t>> links; // text, command
    int32_t closeCommand = 11001;
};
// What the bar shows after a save ("SaveCount" counted already); false for
// nothing. The higher-bit-rate notice clears documentDiffers.
bool ChoosePostSaveMessage(KRSaveState* state, PostSaveMessage* out);

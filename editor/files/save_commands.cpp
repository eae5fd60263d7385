/*
 * Carries out Save, Save As and the save asked for before closing, and picks the message shown
 * after a save. SaveFile sends a document that already has a file on disk to SaveFileToPath and
 * the rest to SaveFileAs, which asks for a name and then calls SaveFileToPath too. SaveFileToPath
 * goes back to SaveFileAs when the target cannot be used, so the two call each other until a save
 * succeeds, fails or is cancelled. Both leave their outcome in KRSaveState, which
 * ChoosePostSaveMessage reads afterwards. The helpers at the top split paths, show message boxes
 * and run the encoding and decoding behind a progress window.
 */
#include "editor/files/save_commands.h"

#include "audio/stream/sound_source.h"
#include "audio/io/open/open_sound_file.h"
#include "editor/files/close_files.h"
#include "editor/files/file_loader.h"
#include "editor/files/lossless_mp3_task.h"
#include "editor/files/save_format_dialogs.h"
#include "audio/io/save/encoder_settings.h"
#include "audio/io/save/lossless_mp3_save.h"
#include "audio/io/save/save_registry.h"
#include "audio/meta/tags/marker_tags.h"
#include "audio/storage/bookmark_side_file.h"
#include "audio/storage/cache_streams.h"
#include "audio/storage/lossless_mp3.h"
#include "audio/storage/range_source.h"
#include "core/files/app_folders.h"
#include "core/files/file_io.h"
#include "core/files/file_lock.h"
#include "core/files/replace_file.h"
#include "core/files/low_disk_space.h"
#include "core/settings/feature_flags.h"
#include "core/settings/settings_store.h"
#include "core/settings/usage_counter.h"
#include "core/text/formatter.h"
#include "editor/filewindow/file_window.h"
#include "toolkit/window/dialogs/file_panels.h"
#include "toolkit/window/dialogs/message_box.h"
#include "toolkit/window/dialogs/progress_window.h"

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// Whether any stretch of the sound still has the MP3 frames it came from.
bool HasLosslessFrames(const LCutListAudio& sound)
{
    for (const LCutListSegment& s : sound.GetSegments())
        if (HasLosslessSideFile(s.id))
            return true;
    return false;
}

constexpr const char* kAppTitle = "Klangor Audio Editor";

// Both slash kinds separate folders. The result points into the caller's string, so it is valid
// only while that string lives unchanged.
const char* FileNamePart(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\");
    return path.c_str() + (slash == std::string::npos ? 0 : slash + 1);
}

// The folder without its trailing slash, except for the root: "/m/a.wav" gives "/m", "/a.wav"
// gives "/", and a bare "a.wav" gives an empty string.
std::string FolderOf(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\");
    if (slash == std::string::npos)
        return std::string();
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// The extension with its dot, from the last '.' of the file name.
std::string ExtensionOf(const std::string& path)
{
    // Searching the file name alone keeps a dot in a folder from counting: "/a.b/c" has no
    // extension.
    const char* name = FileNamePart(path);
    const char* dot = std::strrchr(name, '.');
    return dot ? std::string(dot) : std::string();
}

// Only the last dot cuts, so "take.1.wav" gives "take.1"; a name without a dot comes back whole.
std::string TitleOf(const std::string& path)
{
    std::string name = FileNamePart(path);
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

bool Is(const std::string& extension, const char* other)
{
    return strcasecmp(extension.c_str(), other) == 0;
}

bool IsAny(const std::string& extension, std::initializer_list<const char*> list)
{
    return std::any_of(list.begin(), list.end(), [&](const char* e) { return Is(extension, e); });
}

// A folder counts as well, and every failure of stat, such as a path that may not be searched,
// reads as absent.
bool Exists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// One pair of values is kept, so each new failure overwrites the one before.
void RecordFailure(const char* what, const char* reason)
{
    WriteSettingString(kSettingsCurrentUser, "UsageStats", "LastFailed", what);
    WriteSettingString(kSettingsCurrentUser, "UsageStats", "LastFailedReason", reason);
}

// Shows a box with up to three buttons and returns its answer; the callers here take 1 as the
// first button and anything else as a refusal. Captions longer than the box's buffers are cut.
int Ask(platform::View* owner, const std::string& text, const char* title, const char* b1, const char* b2 = "",
        const char* b3 = "", int style = 1)
{
    LMessageBox box(owner, text.c_str(), title);
    box.style = uint64_t(style);
    snprintf(box.button1, sizeof box.button1, "%s", b1);
    snprintf(box.button2, sizeof box.button2, "%s", b2);
    snprintf(box.button3, sizeof box.button3, "%s", b3);
    return box.Show();
}

void ShowEmptyFileMessage(platform::View* owner)
{
    Ask(owner, "This file does not contain any audio data and cannot be saved.", "Cannot Save Empty Files",
        "OK");
}

// The progress task "Saving..." around SaveSoundAsFile.
class KRSaveTask : public LTaskWorker
{
public:
    // The request is borrowed and must outlive the task. SaveFileToPath reads its path again after
    // the run, because the save may have changed it.
    KRSaveTask(LWindow* owner, SaveRequest* request) : LTaskWorker(owner, "Saving...", 0), request_(request)
    {
    }
    void Run() override { result = SaveSoundAsFile(this, request_); }
    // Starts as a failure, so a run that never reaches the save is not taken for a success.
    int result = kSaveSoundFailed;

private:
    SaveRequest* request_;
};

// The written file decoded again into a new cache ("Updating Sound
// Cache"); the sound becomes that cache only when the decode is whole.
class KRRefreshFromFileTask : public LTaskWorker
{
public:
    KRRefreshFromFileTask(LWindow* owner, const std::string& path, LCutListAudio* sound)
        : LTaskWorker(owner, "Updating Sound Cache", 0), path_(path), sound_(sound)
    {
    }
    // Each early return leaves result at kLoadFailed and the target sound as it was. The decode
    // goes into a local list first, so a cancelled or broken decode never reaches the document.
    void Run() override
    {
        LSoundSource stream;
        const int opened = OpenSoundFileForEffect(this, stream, path_.c_str(), true);
        if (opened == kOpenFailed || opened == kOpenCancelled || stream.IsEmpty())
            return;
        LCutListAudio decoded;
        result = DecodeIntoNewCache(this, path_.c_str(), stream.Get(), &decoded);
        // SetSingleSegment takes one segment, so a finished decode with none or several is turned
        // into a failure, and the caller then leaves the document alone.
        if (result == kLoadDone && decoded.SegmentCount() == 1)
            sound_->SetSingleSegment(decoded.GetSegments().front(), decoded.GetRate(), decoded.GetChannels());
        else if (result == kLoadDone)
            result = kLoadFailed;
    }
    int result = kLoadFailed;

private:
    std::string path_;
    LCutListAudio* sound_;
};

// Null until SetFileTagWriter is called; until then WriteEncodedByTag does nothing.
LFileTagWriter gTagWriter = nullptr;

// A document whose path has no separator carries only a title and has no file of its own yet.
bool HasFolder(const std::string& path)
{
    return path.find_first_of("/\\") != std::string::npos;
}

// Moves a finished file into place by the one rule; across volumes by copy and delete.
bool MoveFileInto(const std::string& from, const std::string& to)
{
    return MoveFileReplacing(from.c_str(), to.c_str());
}

} // namespace

// ---- settings and tables

const char* SaveResultReason(int32_t code)
{
    switch (code) {
    case kSaveCodeNone:
        return "";
    case kSaveCodeCancelled:
        return "Cancelled";
    case kSaveCodeEmpty:
        return "EmptyFile";
    case kSaveCodeReadOnly:
        return "ReadOnly";
    case kSaveCodeWriteFailed:
        return "EncodingFailed";
    case kSaveCodeFailed:
        return "Failed";
    default:
        return "";
    }
}

// The mode SaveFile works by: 0 shows the format options at each save, 1 only at a window's first
// save, other values not at all. An older on/off value that is set becomes mode 1 and is removed,
// so the conversion happens once and a later choice is not overridden by it.
int ReadSaveFormatPromptSetting()
{
    const std::string old = SettingText("Settings", "SuppressSaveFormatPrompt", "");
    if (!old.empty() && old != "0") {
        RemoveSettingValue(kSettingsCurrentUser, "Settings", "SuppressSaveFormatPrompt");
        WriteSaveFormatPromptSetting(1);
        return 1;
    }
    return ReadSettingInt("Settings", "SaveFormatPrompt", 0);
}

void WriteSaveFormatPromptSetting(int mode)
{
    char text[32];
    FormatToBuffer(text, sizeof text, "%d", mode);
    WriteSettingString(kSettingsCurrentUser, "Settings", "SaveFormatPrompt", text);
}

// Leading dots and stars are dropped, so "/m/a.wav" stores "wav", the form DefaultSaveAsType
// expects since it adds the dot itself. A null path stores an empty text.
void WriteSaveAsFormatSetting(const char* path)
{
    std::string extension = ExtensionOf(path ? path : "");
    size_t skip = 0;
    while (skip < extension.size() && (extension[skip] == '.' || extension[skip] == '*'))
        ++skip;
    WriteSettingString(kSettingsCurrentUser, "Settings", "SaveAsFormat", extension.c_str() + skip);
}

bool IsSaveAsFormatPromptSuppressed()
{
    const std::string value = SettingText("Settings", "uppressSaveAsFormatPrompt", "");
    return !value.empty() && value != "0";
}

// The type number used by the save panel is the row index plus one, so moving a row renumbers the
// types. The project row must stay last because SaveAsFilter leaves it out by shortening the
// count. In a row with several patterns the first is the one appended to a name.
const SaveAsFileType kSaveAsFileTypes[kSaveAsFileTypeCount] = {
    {"Wave (*.wav)", "*.wav"},
    {"MPEG Layer-3 (*.mp3)", "*.mp3"},
    {"Advanced Audio Codec (*.aac)", "*.aac"},
    {"MPEG-4 Audio (*.m4a)", "*.m4a"},
    {"QuickTime Audio (*.mov)", "*.mov"},
    {"Ogg Vorbis (*.ogg)", "*.ogg"},
    {"Opus (*.opus)", "*.opus"},
    {"Apple AIFF(*.aiff, *.aif)", "*.aiff;*.aif"},
    {"iPhone Ringtone(*.m4r)", "*.m4r"},
    {"Sun AU (*.au)", "*.au"},
    {"FLAC (*.flac)", "*.flac"},
    {"GSM (*.gsm)", "*.gsm"},
    {"Dialogic Vox (*.vox)", "*.vox"},
    {"Raw Audio (*.raw)", "*.raw"},
    {"RSS Podcast Audio (*.rss)", "*.rss"},
    {"AMR Narrowband Audio (*.amr)", "*.amr"},
    {"Speex (*.spx)", "*.spx"},
    {"Tavren (*.dct)", "*.dct"},
    {"Windows Media Audio (*.wma)", "*.wma"},
    {"Klangor Audio Editor Project (.krp)", "*.krp"},
};

// Each row becomes a description and its patterns, both ended by a zero character. The string
// therefore holds zeros inside, and c_str() adds the further one that closes the list; copying it
// as a plain C string would stop after the first description.
std::string SaveAsFilter(bool withProject)
{
    std::string filter;
    const int count = withProject ? kSaveAsFileTypeCount : kSaveAsFileTypeCount - 1;
    for (int i = 0; i < count; ++i) {
        filter += kSaveAsFileTypes[i].description;
        filter += '\0';
        filter += kSaveAsFileTypes[i].patterns;
        filter += '\0';
    }
    return filter;
}

// Type 8, "*.aiff;*.aif", gives ".aiff" and ".aif". A type outside the table, such as the 0 that
// stands for no match, gives an empty list.
std::vector<std::string> SaveAsTypeExtensions(int type)
{
    std::vector<std::string> out;
    if (type < 1 || type > kSaveAsFileTypeCount)
        return out;
    std::string patterns = kSaveAsFileTypes[type - 1].patterns;
    size_t start = 0;
    while (start <= patterns.size()) {
        size_t end = patterns.find(';', start);
        if (end == std::string::npos)
            end = patterns.size();
        std::string p = patterns.substr(start, end - start);
        if (!p.empty() && p[0] == '*')
            p.erase(0, 1);
        if (!p.empty())
            out.push_back(p);
        // Steps over the semicolon. After the last pattern end is the text's size, so start passes
        // it and the loop ends; for "*.aiff;*.aif" start runs 0, 7, 13 against a size of 12.
        start = end + 1;
    }
    return out;
}

// Letter case does not count, as in the panel's own reading of a filter.
int DefaultSaveAsType(const char* extension)
{
    // The first matching row wins: "aif" gives 8. A null, empty or unknown extension gives 0,
    // which is no valid type.
    const std::string wanted = std::string(".") + (extension ? extension : "");
    for (int type = 1; type <= kSaveAsFileTypeCount; ++type)
        for (const std::string& e : SaveAsTypeExtensions(type))
            if (strcasecmp(e.c_str(), wanted.c_str()) == 0)
                return type;
    return 0;
}

// Appends rather than replaces: "a.mp3" saved as type 1 becomes "a.mp3.wav". A name that already
// ends in one of the type's extensions stays, so "a.aif" is kept for type 8, and so does any name
// when the type is unknown.
std::string ApplySaveAsType(const std::string& path, int type)
{
    const std::vector<std::string> extensions = SaveAsTypeExtensions(type);
    if (extensions.empty())
        return path;
    const std::string own = ExtensionOf(path);
    for (const std::string& e : extensions)
        if (own == e)
            return path;
    return path + extensions.front();
}

// The MPEG-4 extensions depend on the encoder's stored codec choice, where 0, also the default,
// counts as lossy. The answer can therefore change between two saves of the same file.
bool IsLossySaveExtension(const char* extension)
{
    const std::string e = extension ? extension : "";
    if (IsAny(e, {".mp3", ".wma", ".mpc", ".ogg", ".aac", ".adts"}))
        return true;
    return IsAny(e, {".m4a", ".m4r", ".m4b"}) && ReadSettingInt("M4AEncoder", "CodecType", 0) == 0;
}

// Sorted and without repeats: bookmarks at 500, 100 and 500 give 100 and 500. The cuesheet limit
// is checked against this shorter list, not the number of bookmarks.
std::vector<int64_t> BookmarkCuePositions(const BookmarkList& bookmarks)
{
    std::vector<int64_t> positions;
    for (const BookmarkNode& b : bookmarks)
        positions.push_back(b.position);
    std::sort(positions.begin(), positions.end());
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
    return positions;
}

// Rebuilds the marker tags from the bookmarks. The unit follows the extension of previousPath, not
// of the file being written: frames for WAV and AIFF, milliseconds for the rest. At 44100 Hz a
// bookmark at 1500 ms is stored as 66150 in the first case and as 1500 in the second.
void WriteBookmarkMarkers(TagSet* tags, const BookmarkList& bookmarks, const char* previousPath, int32_t rate)
{
    ClearMarkerTags(tags);
    const std::string previous = ExtensionOf(previousPath ? previousPath : "");
    const bool frames = IsAny(previous, {".wav", ".aif", ".aiff", ".aifc"});
    SetTagNumber(tags, "marker_postype", frames ? 1 : 0);
    if (frames)
        SetMarkerSampleRate(tags, rate);
    else
        tags->Remove("marker_samplerate"); // milliseconds refer to no rate
    for (const BookmarkNode& b : bookmarks) {
        MarkerTag m;
        // The id is drawn from the set as it stands, so each marker has to be added before the
        // next one asks for its id.
        m.id = NextMarkerId(*tags);
        m.name = b.name;
        if (frames) {
            const int64_t ms = b.milliseconds;
            const int64_t position = MillisecondsToFrames(ms, int32_t(rate));
            m.position = m.end = position;
            m.positionType = 1;
            m.rate = uint32_t(rate);
        } else {
            m.position = m.end = b.milliseconds;
        }
        // A marker already in the set is not added a second time.
        if (FindMarkerTag(*tags, m) < 0)
            AddMarkerTag(tags, m);
    }
}

void SetFileTagWriter(LFileTagWriter writer)
{
    gTagWriter = writer;
}

// Writes the document's tags into a finished file, filling in ENCODEDBY from the settings when it
// is missing or empty. Without a path, a writer, any tag or write permission it returns quietly,
// and the save still counts as done.
void WriteEncodedByTag(const char* path, TagSet* tags)
{
    if (!path || !gTagWriter)
        return;
    // The writer gets a copy with its own pictures: the document's set stays as it was.
    TagSet copy;
    copy.CopyFrom(*tags);
    const char* encodedBy = copy.Get("ENCODEDBY");
    if (!encodedBy || !*encodedBy) {
        const std::string vanity = SettingText("Settings", "VanityTag", kDefaultVanityTag);
        if (!vanity.empty())
            copy.Set("ENCODEDBY", vanity.c_str());
    }
    if (copy.Empty())
        return;
    // The replacing writers make a sibling file, so the folder must take one.
    std::string folder = FolderOf(path);
    // A bare file name has no folder part and is turned away here too.
    if (folder.empty() || access(folder.c_str(), W_OK) != 0 || access(path, W_OK) != 0)
        return;
    gTagWriter(path, copy);
}

// The folder test comes first because a bare title would be looked up in the process's current
// folder and could match an unrelated file there.
bool HasSavedFile(const KREditDocument* document)
{
    return document && HasFolder(document->path) && Exists(document->path);
}

bool KRSaveState::WasSaved(const KRFileWindow* window) const
{
    return std::find(savedOnce.begin(), savedOnce.end(), window) != savedOnce.end();
}

// Windows are remembered by address alone. One that is destroyed without being forgotten could
// pass its saved mark to a new window at the same address. Forgetting an unknown window does
// nothing.
void KRSaveState::Forget(const KRFileWindow* window)
{
    savedOnce.erase(std::remove(savedOnce.begin(), savedOnce.end(), window), savedOnce.end());
}

// ---- the commands

bool SaveFile(LSaveCommandHost* host, KRSaveState* state, int mode, KRFileWindow* window)
{
    if (!window || !window->Document())
        return false;
    bool saved;
    if (HasSavedFile(window->Document())) {
        // In mode 1 the options appear until this window has been saved once; SaveFileToPath adds
        // it to savedOnce on success.
        const bool show = mode == 0 || (mode == 1 && !state->WasSaved(window));
        const std::string path = window->Document()->path;
        saved = SaveFileToPath(host, state, show, window, path.c_str());
    } else {
        saved = SaveFileAs(host, state, window, "");
    }
    // A finished audio save refreshes the views itself, so this covers the other outcomes.
    if (!saved)
        host->RefreshFileViews();
    return saved;
}

// True means the caller may go on closing. A cancelled or failed save gives false just like
// Cancel, so unsaved changes are not dropped.
bool PromptSaveChanges(LSaveCommandHost* host, KRSaveState* state, KRFileWindow* window,
                       CloseAnswers* answers)
{
    switch (AskSaveChanges(host->CommandView(), window, answers)) {
    case SaveChangesStep::kGoOn:
        return true;
    case SaveChangesStep::kCancel:
        return false;
    case SaveChangesStep::kSaveAs:
        return SaveFileAs(host, state, window, "");
    case SaveChangesStep::kSave:
        break;
    }
    return SaveFile(host, state, ReadSaveFormatPromptSetting(), window);
}

// Asks for a name and type, then saves there. A non-empty folder overrides both the document's own
// folder and the remembered one as the place to start.
bool SaveFileAs(LSaveCommandHost* host, KRSaveState* state, KRFileWindow* window, const char* folder)
{
    if (!window || !window->Document())
        return false;
    platform::View* owner = host->CommandView();
    if (!host->StopTransport()) {
        state->resultCode = kSaveCodeCancelled;
        return false;
    }
    KREditDocument* document = window->Document();
    if (document->sound.GetLength() <= 0) {
        ShowEmptyFileMessage(owner);
        state->resultCode = kSaveCodeEmpty;
        return false;
    }
    // Copied because a successful save replaces document->path, and the old name is needed
    // afterwards to rename the file in the regions.
    const std::string oldPath = document->path;
    const bool hadFolder = HasFolder(oldPath);
    std::string defaultExtension;
    // A document with a folder offers its own format again; a new one offers the format last
    // chosen for a new document, or wav.
    if (hadFolder) {
        defaultExtension = ExtensionOf(oldPath);
        if (!defaultExtension.empty())
            defaultExtension.erase(0, 1);
    } else {
        defaultExtension = SettingText("Settings", "SaveAsFormat", "wav");
    }
    const std::string title = TitleOf(SanitizeFileName(FileNamePart(oldPath)));
    const int defaultType = DefaultSaveAsType(defaultExtension.c_str());

    // The suggestion for "/m/a.wav" is that path itself, or "/x/a" when folder is "/x". A document
    // without any folder suggests its title alone.
    std::string path = folder && *folder ? std::string(folder) + "/" + title : oldPath;
    if (!hadFolder && !(folder && *folder))
        path = title;
    std::string music;
    GetUserFolder(music, LUserFolderKind::Music, "Music");
    std::string startFolder = SettingText("Settings", "SaveAsDir", music.c_str());
    if (folder && *folder)
        startFolder = folder;
    int32_t group = 0;
    const std::string filter = SaveAsFilter(true);
    if (!ShowSaveFileDialog(owner, &path, "Save Audio File As", &startFolder, filter.c_str(),
                            defaultExtension.c_str(), &group, defaultType)) {
        state->resultCode = kSaveCodeCancelled;
        return false;
    }
    // Group 0 means the panel reported no type, and the typed name is used as it is.
    if (group >= 1) {
        path = ApplySaveAsType(path, group);
        const std::vector<std::string> extensions = SaveAsTypeExtensions(group);
        if (!extensions.empty() && extensions.front() == ".krp") {
            // A project is written by the host and none of the audio steps below run. False with
            // kSaveCodeNone tells the caller that the sound itself was not saved, though nothing
            // was cancelled.
            host->SaveProjectToPath(path.c_str());
            host->AddRecentFile(path.c_str());
            state->resultCode = kSaveCodeNone;
            return false;
        }
    }
    if (!SaveFileToPath(host, state, !IsSaveAsFormatPromptSuppressed(), window, path.c_str()))
        return false;
    // Remembered only after a successful save, so a cancelled one does not move the next panel's
    // starting folder.
    WriteSettingString(kSettingsCurrentUser, "Settings", "SaveAsDir", FolderOf(path).c_str());
    // The stored format is read only for documents without a folder, so only their saves update
    // it.
    if (!hadFolder)
        WriteSaveAsFormatSetting(path.c_str());
    host->RenameFileInRegions(FileNamePart(path), FileNamePart(oldPath));
    return true;
}

// Works in a fixed order: checks on the target, format options, changes to the sound, writing,
// tags, an optional decode, and last the document's new path and clean state. The path and the
// modified mark change only after the file is in place, so a failed write leaves the document
// still tied to its old file.
bool SaveFileToPath(LSaveCommandHost* host, KRSaveState* state, bool showSettings, KRFileWindow* window,
                    const char* pathText)
{
    if (!window || !window->Document() || !pathText)
        return false;
    platform::View* owner = host->CommandView();
    KREditDocument* document = window->Document();
    // Copied at once: document->path is assigned further down, and the caller's pointer may lead
    // into it.
    const std::string path = pathText;
    if (document->sound.GetLength() <= 0) {
        ShowEmptyFileMessage(owner);
        state->resultCode = kSaveCodeEmpty;
        return false;
    }

    // Free space, with the low-disk prompt's choices.
    for (;;) {
        const std::string message = "Cannot save the file \"" + path +
                                    "\" because there is not enough free disk space. Please try saving the "
                                    "file to a different location or making more space by removing unwanted "
                                    "files then try again.";
        const std::string folder = FolderOf(path);
        if (window->HasEnoughDiskSpace(folder.c_str(), message.c_str()))
            break;
        LLowDiskSpaceDialogMaker maker = host->LowDiskDialogMaker();
        std::unique_ptr<LLowDiskSpaceDialog> dialog =
            maker ? maker(folder.c_str(), "Save Failed", "Save failed due to insufficient free space.")
                  : nullptr;
        // Without a dialog the answer is 0, which cancels. 3 chooses another place, and every
        // other answer goes round the loop to measure the space again.
        const int answer = dialog ? HandleLowDiskSpace(dialog.get()) : 0;
        if (answer == 3)
            return SaveFileAs(host, state, window, "");
        if (answer == 0) {
            state->resultCode = kSaveCodeCancelled;
            return false;
        }
    }

    if (document->readOnly) {
        if (Ask(owner, "File is read-only. Would you like to remove the restriction?", "Read only file",
                "Continue", "Cancel") != 1) {
            state->resultCode = kSaveCodeReadOnly;
            return false;
        }
        document->readOnly = 0;
    }
    // A file without write permission counts as read-only for every user,
    // the administrator included.
    struct stat st;
    // access alone is not enough because it grants the administrator writing whatever the mode
    // says, so the write bits are tested too: 0444 & 0222 is 0 and refuses, 0644 & 0222 is 0200
    // and passes. A target that does not exist yet skips the check.
    if (stat(path.c_str(), &st) == 0 && (access(path.c_str(), W_OK) != 0 || (st.st_mode & 0222) == 0)) {
        char text[1200];
        FormatToBuffer(
            text, sizeof text,
            "The file %s is a read only file. You cannot overwrite this file. Please save it under a "
            "different name",
            path.c_str());
        Ask(owner, text, "Read only file", "OK");
        RecordFailure("Save", "ReadOnly");
        return SaveFileAs(host, state, window, "");
    }
    bool locked = Exists(path) && IsFileLocked(path.c_str());
    if (!locked) {
        // Another instance that has the file open holds its ".lck".
        LLockFile probe;
        // The probe lives only to the end of this block, so it is gone before the writing starts.
        locked = !probe.Acquire(path.c_str());
    }
    if (locked) {
        char text[1200];
        FormatToBuffer(text, sizeof text,
                       "The file %s is in use by another application. Please save it under a different name.",
                       path.c_str());
        Ask(owner, text, "File in use", "OK");
        RecordFailure("Save", "WriteBlocked");
        return SaveFileAs(host, state, window, "");
    }

    const std::string extension = ExtensionOf(path);
    if (IsAny(extension, {".ra", ".ram", ".rm"})) {
        if (Ask(owner,
                "Saving in real audio file format is not supported. Do you want to save in another format "
                "(wav, "
                "mp3, gsm, vox) instead?",
                kAppTitle, "Change Format", "Cancel") == 1)
            return SaveFileAs(host, state, window, "");
        return false;
    }
    // Reached when the name itself ends in .krp without the panel's project type having been
    // picked.
    if (Is(extension, ".krp"))
        return host->SaveProjectToPath(path.c_str());

    // Rate and channels are read before the options can change the document, so the bit rate hint
    // below describes the sound as it was when the save began.
    const uint32_t rate = uint32_t(document->sound.GetRate());
    const uint8_t channels = document->sound.GetChannels();
    // Kept because document->path is replaced at the end, while the settings, the request and the
    // marker unit still need the old one.
    const std::string previousPath = document->path;
    const bool samePath = previousPath == path;
    const bool lossy = IsLossySaveExtension(extension.c_str());
    // The rate of the same sound as 16-bit PCM in kbps: 44100 Hz stereo gives 1411, 8000 Hz mono
    // gives 128.
    const uint32_t bitRateHint = rate * channels * 16 / 1000;

    // Formats this system cannot write go back to the panel.
    bool writable = IsWritableSaveExtension(extension.c_str());
    // These formats may need a separate program. An empty component name means none is needed;
    // otherwise the format is writable only if a lookup function is set and finds the program.
    if (writable && IsAny(extension, {".mp3", ".ogg", ".mpc", ".mpp", ".spx", ".amr"})) {
        char component[260];
        GetSaveFormatComponent(component, extension.c_str());
        std::string program;
        const LSaveWriterFactories& factories = GetSaveWriterFactories();
        writable = !component[0] || (factories.findProgram && factories.findProgram(component, program));
    }
    if (!writable)
        return SaveFileAs(host, state, window, FolderOf(path).c_str());

    // A ringtone is written as ".m4a" and renamed at the end.
    std::string writePath = path;
    // "/m/ring.m4r" is written as "/m/ring.m4a" and moved after the encoding.
    if (Is(extension, ".m4r"))
        writePath = FolderOf(path) + "/" + TitleOf(path) + ".m4a";

    SaveRequest request;
    // Declining the question saves the file without a cuesheet, while too many distinct positions
    // stop the save before anything is written.
    if (Is(extension, ".flac") && !document->bookmarks.empty() && IsFeatureVariantOn("BJ2l")) {
        if (Ask(owner, "Write bookmarks as cuesheet indexes in the FLAC metadata?", kAppTitle, "OK",
                "Cancel") == 1) {
            std::vector<int64_t> cues = BookmarkCuePositions(document->bookmarks);
            if (cues.size() > kMaxFlacCueIndexes) {
                Ask(owner, "FLAC cuesheets support up to 99 bookmark indexes.", kAppTitle, "OK");
                return false;
            }
            request.cuePositions = cues;
            request.writeCueSheet = 1;
        }
    }

    // The options start from the file about to be overwritten, else from the document's present
    // file, else from no file at all.
    const std::string settingsSource = Exists(path)           ? path
                                       : Exists(previousPath) ? previousPath
                                                              : std::string();
    MP3EncoderSettings mp3;
    SaveFormatOptionsRequest options;
    options.okLabel = "Save";
    options.sourceFormat = document->sampleFormat;
    // Set by the MP3 options when the chosen rate is at least the hint: the
    // file then sounds as the document does and is not decoded again.
    uint8_t meetsHint = 0;
    // A losslessly edited MP3 document may keep its frames; the dialog asks.
    uint8_t lossless = Is(extension, ".mp3") && host->IsLosslessMP3Mode() && HasLosslessFrames(document->sound);
    if (Is(extension, ".mp3")) {
        options.mp3 = &mp3;
        options.losslessMode = &lossless;
        options.warnLowQuality = 1;
        // Capped at 320 because the hint is often far higher: 1411 becomes 320. The cap also makes
        // the value fit 16 bits.
        options.minimumKbps = uint16_t(std::min<uint32_t>(bitRateHint, 320));
        options.meetsMinimum = &meetsHint;
        // The options can play the selection encoded with them.
        const LSoundTime from = std::min(document->selectionStart, document->selectionEnd);
        const LSoundTime to = std::max(document->selectionStart, document->selectionEnd);
        options.player = host->PreviewPlayer();
        if (options.player && to > from) {
            LSoundSource whole;
            CreateCutListSource(whole, document->sound);
            CreateRangeSource(options.previewSource, whole, from, to - from);
        }
    }
    // Called even when showSettings is false, and its refusal ends the save in both cases.
    if (!ShowSaveFormatOptionsDialog(extension.c_str(), settingsSource.c_str(), owner, rate, channels,
                                     showSettings, options)) {
        RecordFailure("Save", "GenSinkCheckSettings");
        state->resultCode = kSaveCodeCancelled;
        return false;
    }
    // The settings are loaded again because they decide the channels here. In channel mode 3 the
    // document itself is reduced to one channel before the encoder reads it. A lossless save skips
    // this, since it keeps the existing frames.
    if (Is(extension, ".mp3") && !lossless) {
        LoadMP3EncoderSettings(&mp3, "");
        if (mp3.channelMode == 3)
            host->ConvertChannels(window, 1);
    }
    // Only an MP3 below the source's 16-bit rate (or one whose choice was
    // not seen) is decoded again after the save.
    const bool skipRefresh = !Is(extension, ".mp3") || (bitRateHint <= 320 && meetsHint);
    // The order of the tests matters: the last one changes the document and may run only for a
    // lossy, re-encoded save over the document's own file. Its answer is kept so that a failed
    // save can undo the change.
    const bool matched = !lossless && lossy && samePath && host->MatchDocumentToFormat(window, extension.c_str());

    // The request points at the document's live sound, so the channel and format changes above
    // have to be finished before the task runs.
    request.sound = &document->sound;
    request.path = writePath;
    request.sourcePath = previousPath;
    // The document's own format, not its path's: the file before this save
    // may be gone, or be a copy saved in a lossy format.
    request.sourceFormat = document->sampleFormat;
    request.showFormatOptions = showSettings ? 1 : 0;
    request.owner = owner;
    request.lowDiskDialog = host->LowDiskDialogMaker();
    // The save writes beside the target and renames over it only when the
    // new file is complete, so a failure leaves the old file as it was.
    int result = kSaveSoundDone;
    if (lossless) {
        KRLosslessMP3SaveTask task(host->CommandWindow(), document->sound, writePath.c_str());
        task.RunWithProgress(owner);
        // The lossless task has its own result codes; they are mapped so that the handling below
        // is the same for both ways of saving.
        result = task.result == kLosslessSaveDone        ? kSaveSoundDone
                 : task.result == kLosslessSaveCancelled ? kSaveSoundCancelled
                                                         : kSaveSoundFailed;
    } else {
        KRSaveTask task(host->CommandWindow(), &request);
        task.RunWithProgress(owner);
        result = task.result;
    }
    if (result != kSaveSoundDone) {
        state->resultCode = result == kSaveSoundCancelled ? kSaveCodeCancelled : kSaveCodeWriteFailed;
        RecordFailure("Save", extension.c_str());
        if (matched)
            host->UndoFormatMatch(window);
        return false;
    }
    std::string savedPath = request.path; // the low-disk step may have moved it
    // Moves the file only if it was written where planned. If the save went elsewhere, that place
    // is kept as the saved path.
    if (savedPath == writePath && writePath != path) {
        if (!MoveFileInto(writePath, path)) {
            state->resultCode = kSaveCodeFailed;
            RecordFailure("Save", extension.c_str());
            return false;
        }
        savedPath = path;
    }
    IncrementUsageCounter(("Save" + extension).c_str());

    // Must come before the tag writing, which copies the document's tags with the new markers in
    // them.
    WriteBookmarkMarkers(&document->tags, document->bookmarks, previousPath.c_str(), int32_t(rate));
    WriteEncodedByTag(savedPath.c_str(), &document->tags);

    // After a lossy save the document holds what the file holds: its own
    // file's decode when it overwrote it, else the new file's decode is only
    // cached for the next open.
    if (lossy && !skipRefresh) {
        LCutListAudio scratch;
        LCutListAudio* target = samePath ? &document->sound : &scratch;
        KRRefreshFromFileTask refresh(host->CommandWindow(), savedPath, target);
        refresh.RunWithProgress(owner);
        if (refresh.result == kLoadDone) {
            if (samePath) {
                // The document is now the lossy file's decode.
                document->sampleFormat = LSampleFormat();
                const LSoundTime length = document->sound.GetLength();
                // The decode can be shorter than the sound it replaces, so the positions are
                // pulled inside it: a selection end of 100000 becomes 99000 when that is the new
                // length.
                document->selectionStart = std::clamp<LSoundTime>(document->selectionStart, 0, length);
                document->selectionEnd = std::clamp<LSoundTime>(document->selectionEnd, 0, length);
                document->cursor = std::clamp<LSoundTime>(document->cursor, 0, length);
                window->SyncWithDocument();
            }
            // ChoosePostSaveMessage picks this up and offers a preview. Frames kept by a lossless
            // save were not compressed again, so there is no difference to report.
            if (!lossless)
                state->documentDiffers = true;
        }
    }

    if (std::find(state->savedOnce.begin(), state->savedOnce.end(), window) == state->savedOnce.end())
        state->savedOnce.push_back(window);
    state->lastSavedPath = savedPath;
    document->path = savedPath;
    // Comes after the tag writing, which changes the file's time once more.
    document->RecordFileModTime();

    // The new file name goes into copies made for the side file; the document's own bookmarks are
    // not touched.
    std::vector<BookmarkNode> bookmarks(document->bookmarks.begin(), document->bookmarks.end());
    for (BookmarkNode& b : bookmarks)
        b.fileName = FileNamePart(savedPath);
    WriteBookmarkSideFile(bookmarks, savedPath.c_str());

    document->ClearModified();
    host->OnDocumentSaved(window);
    host->RefreshFileViews();
    host->AddRecentFile(savedPath.c_str());
    return true;
}

// Returns false and leaves out untouched when there is nothing to show. The notice about a
// differing file goes before the sharing message.
bool ChoosePostSaveMessage(KRSaveState* state, PostSaveMessage* out)
{
    if (state->documentDiffers) {
        out->kind = 16;
        out->text =
            "Your file has been saved with higher bitrate compression. To listen to the saved file click "
            "Preview.";
        out->links = {{"Preview", 1029}};
        out->closeCommand = 11001;
        // Cleared so that one save brings the notice up only once.
        state->documentDiffers = false;
        state->differsShown = true;
        return true;
    }
    // The sharing message appears only while the stored count is exactly 1 or 5. The count is just
    // read here, not advanced.
    const int32_t count = ReadSettingInt("Settings", "SaveCount", 0);
    if (count != 1 && count != 5)
        return false;
    out->kind = 7;
    out->text = "Tell your friends about your sound project";
    out->links = {{"Share on Facebook", 9310}, {"No Thanks", 11001}};
    // The same command as the "No Thanks" link, so closing the message and declining it have one
    // effect.
    out->closeCommand = 11001;
    return true;
}

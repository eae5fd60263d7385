#pragma once

#include "audio/io/save/source_format.h"

// One audio file on disk into an open, shown document. An unchanged file
// reopens from the cache it was decoded into before; any other is opened
// through the open dispatch and decoded once into a new cache that records
// the file's path, modification time and size.

#include "audio/storage/cache_writer.h"
#include "audio/storage/cut_list.h"
#include "editor/filewindow/edit_document.h"

#include <cstdint>
#include <string>
#include <vector>

namespace platform {
class View;
}
class LFileCommandHost;
class LSoundSourceBase;
class LTaskContext;
class LWindow;

enum : int
{
    kLoadDone = 0,
    kLoadCancelled = 1,
    kLoadFailed = 2,
};

// Events the loader sends to the main window's view.
constexpr int32_t kEventLowDiskWhileDecoding = 800;
constexpr int32_t kEventLowDiskAfterFailure = 109;
// Room kept free on the working folder's volume besides the decoded audio.
constexpr uint64_t kDecodeReserveBytes = 104857600;

struct FileLoadRequest
{
    std::string path;
    LCutListAudio* sound = nullptr;
    // Raw and VOX files ask for their settings first; written back (set
    // again unless the dialog was told to remember), so a request shared by
    // several files asks once.
    bool promptSettings = false;
    LWindow* owner = nullptr;        // owns the settings dialog
    platform::View* eventView = nullptr; // hears the low-disk event
    bool hasAudio = true;            // cleared for a missing or empty stream
    // A failure that has said so already (the low-disk event), and a text
    // that says more than the generic one.
    bool failureShown = false;
    std::string failureText;
    // What the window's message bar says once the document shows (only the
    // part of a FLAC file before a change of format was opened).
    std::string notice;
    // The sample format the file opened as (its header's or its decoder's),
    // set by a load that succeeded; unknown for a lossy file.
    LSampleFormat format;
};

// 0 loaded, 1 cancelled, 2 failed.
int LoadAudioFileIntoCutList(LTaskContext* task, FileLoadRequest* request);

// Decodes the stream into a new cache, makes sound one segment over it and
// records the source file in the cache's side file (only for a complete
// decode, so a cancelled one is never taken for the file). An ".mp3" cache
// gets its lossless side copy. 0 done, 1 cancelled, 2 failed.
// A render that runs out of room leaves no cache and tells so in failure;
// so does a stream that delivers more than it declared.
int DecodeIntoNewCache(LTaskContext* task, const char* path, LSoundSourceBase* stream, LCutListAudio* sound,
                       LRenderFailure* failure = nullptr);

// Appends to the id's side file the record of the source file as it is now
// (path, modification time in seconds, size): the record an open of that
// file looks for to reuse the cache.
bool AppendCacheSourceRecord(uint16_t id, const char* path, uint64_t modified, uint64_t size);

// Fills a document's tags from its file; the start-up installs the tag
// readers (without one no file has tags).
using LFileTagReader = void (*)(const char* path, KREditDocument* document);
void SetFileTagReader(LFileTagReader reader);

// The MP4 "ftyp" box among the first bytes of a file: false when there is
// none. brand gets size/8 bytes ending at the end of the box header, in
// capitals.
bool FindMP4FileTypeBox(const char* path, std::string* brand);

// "Error loading file" texts by extension (letter case ignored).
std::string LoadFailureText(const char* path);
// For a WAV file whose sample rate lies above the reader's highest, the text
// that names it; "" otherwise.
std::string WaveRateRefusalText(const char* path);
// The text for a decode that delivered more than the file announced.
std::string OverlongDecodeText(const char* path);

// Bookmarks from the marker tags ("marker_count", "marker_%u_pos",
// "marker_%u_postype", "marker_%u_name", "marker_samplerate"), skipping
// markers already bookmarked (within 2 ms for ".wav", ".aif", ".aiff" and
// ".aifc" exactly as written).
void AddMarkerBookmarks(KREditDocument* document, const char* path);

// A FLAC cue sheet's tracks with their indexes (offsets in samples).
struct FlacCueIndex
{
    uint64_t offset = 0;
    uint8_t number = 0;
};
struct FlacCueTrack
{
    uint64_t offset = 0;
    uint8_t number = 0;
    std::vector<FlacCueIndex> indexes;
};
// False when the file has no complete cue sheet; tracks without indexes are dropped.
bool ReadFlacCueSheet(const char* path, std::vector<FlacCueTrack>* tracks);
// Adds "Track %u Index %u" bookmarks for indexes inside the sound that no
// bookmark holds at exactly that frame; the count added.
int AddCueSheetBookmarks(KREditDocument* document, const std::vector<FlacCueTrack>& tracks);

// The main window's file loader: the document, the load in a progress
// window, the side information, the messages, then the window. True when
// the file was loaded and a file window is active afterwards.
bool LoadAudioFileIntoWindow(LFileCommandHost* host, const char* path, bool promptSettings,
                             bool newTabContainer, bool readOnly);

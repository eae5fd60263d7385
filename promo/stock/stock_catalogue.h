#pragma once

// The stock sound service below its window: the per-folder catalogues
// ("index.csv"), the cache that mirrors the server's folders, downloads of
// catalogues, sounds and previews, and the descrambling of ".ns" files.
//
// Server layout (B the base URL, F a folder path with "/", N a sound name):
// B/index.csv, B/F/index.csv, B/F/N.ns (a WAV inside), B/F/preview_N.ns (an
// MP3 inside). The cache C holds the same names plus N.wav, preview_N.mp3 and
// C/index.bak, the catalogue being refreshed.
//
// Names come from the server: a folder or sound name that could leave the
// cache (".." parts, a leading "/", "\", NUL or control bytes) is skipped.

#include <cstddef>
#include <cstdint>
#include <string>

class LTaskContext;

// ".ns": a 15-byte header, then the payload with every byte XOR the mask.
inline constexpr uint8_t kStockScrambleMask = 0xA7;
inline constexpr size_t kStockScrambleHeader = 15;

// Settings of the service, section "StockData" of the settings store:
// "BaseURL" (http or https; anything else gives the default), "PartnerFolder"
// (a safe single name) and "PartnerName".
struct StockService
{
    std::string baseUrl; // without a trailing "/"
    std::string cache;   // the cache folder C
    std::string partnerFolder;
    std::string partnerName;
};
inline constexpr const char* kStockDefaultBaseUrl = "https://stock.orvosoftware.com/audio";
inline constexpr const char* kStockDefaultPartnerFolder = "soundwell";
inline constexpr const char* kStockDefaultPartnerName = "Soundwell";
StockService ReadStockService();
// The default "BaseURL": the maker's service, which this build cannot reach.
bool IsBuiltInStockService(const StockService& service);

// "StockData"/"CacheLocation" of the shared XML settings file, else the
// application-support folder + "/Orvo Software/Stock/Audio". Empty when
// neither can be had.
std::string GetStockCacheFolder();
// The default location alone (what the opener stores when none is set).
std::string GetDefaultStockCacheFolder();

// Letters, digits and ! - . / : \ _ ~ kept, every other byte "%XX"
// (upper case); the result cut to 259 characters.
std::string StockUrlEncode(const std::string& url);

// "%.1f KB" below 1 KB, "%.1f MB" from 1 MB, else "%.0f KB".
std::string FormatStockSize(double megabytes);

// A name taken from a catalogue, safe to join under the cache: not empty, no
// "." or ".." part, no leading "/", no "\", NUL or control byte; a sound name
// (folderPath false) holds no "/" either.
bool IsSafeStockName(const std::string& name, bool folderPath);

struct StockSoundLine
{
    std::string name, length, sizeText, composer, publisher;
};

enum class StockLineKind
{
    kFolder,
    kSound,
    kSkipped, // an unsafe or empty name, or an empty line
};
// A line whose file title begins with "index" names a sub-folder (the text
// before its last "/" or "\"); anything else is a sound of up to five fields.
StockLineKind ParseStockLine(const char* line, std::string* folder, StockSoundLine* sound);

// What a catalogue load hands the window, in the order read.
class StockLoadSink
{
public:
    virtual ~StockLoadSink() = default;
    // A new folder item under parent; returns its item handle.
    virtual uint64_t AddFolderItem(uint64_t parent, const std::string& name) = 0;
    // One sound row of the catalogue of folder (whose item is parent).
    virtual void AddSoundRow(uint64_t parent, const std::string& folder, const StockSoundLine& sound,
                             const char* status) = 0;
    virtual void SetBusy(bool) {}
    // The root catalogue could not be had (the message box).
    virtual void ShowConnectionFailure() {}
};

struct StockLoadRequest
{
    uint64_t parent = 0;
    std::string folder;      // empty for the root
    std::string target;      // the folder to open; empty for none
    bool hasTarget = false;
    uint64_t found = 0;      // out: the item of target
    StockLoadSink* sink = nullptr;
    bool refresh = false;
};

// 0 read to its end, 1 cancelled, 2 the root catalogue could not be had or a
// catalogue not opened, else the sub-folder download's result. Recurses
// along the target, so only the catalogues on its path are fetched.
uint32_t LoadStockFolder(LTaskContext* task, const StockService& service, StockLoadRequest& request);

// True when C/index.csv exists or was downloaded (C created when missing).
bool EnsureStockRootIndex(LTaskContext* task, const StockService& service);

// Moves file to C/index.bak (an older one removed; copy and delete across
// file systems) and back.
bool MoveStockFileToBackup(const StockService& service, const std::string& file);
bool RestoreStockBackup(const StockService& service, const std::string& file);

// Writes the payload of scrambled to output, descrambled, through a temporary
// file and a rename. Nothing is touched when scrambled is missing or shorter
// than the header; a failure keeps the old output.
bool DescrambleStockFile(const char* output, const char* scrambled);

// Paths of one sound: C/F/N.wav, C/F/N.ns and B/F/N.ns (not yet encoded).
struct StockSoundPaths
{
    std::string wav, scrambled, remote;
};
StockSoundPaths GetStockSoundPaths(const StockService& service, const std::string& folder,
                                   const std::string& name);
// C/F/preview_N.mp3, C/F/preview_N.ns and B/F/preview_N.ns.
StockSoundPaths GetStockPreviewPaths(const StockService& service, const std::string& folder,
                                     const std::string& name);

// One download of an encoded remote into local, of at most maxBytes; a
// failed one leaves no file. 0 done, 1 cancelled, 2 failed.
int DownloadStockFile(LTaskContext* task, const std::string& remote, const std::string& local,
                      uint64_t maxBytes);
// The caps: a catalogue index lists names, a sound is a clip of minutes.
constexpr uint64_t kStockIndexLimit = 16ull << 20;
constexpr uint64_t kStockSoundLimit = 512ull << 20;

// Steps of one sound's download below the window: an existing ".wav" is used
// as it is; an existing ".ns" is only descrambled ("Re-Downloaded");
// otherwise download runs (remote not yet encoded, local the ".ns") and a
// success gives "Downloaded". 0 the ".wav" is ready in *wav, 1 cancelled,
// 2 the download failed, 3 the ".ns" could not be descrambled.
using StockDownloadRunner = int (*)(void* context, const std::string& remote, const std::string& local);
int FetchStockSound(const StockService& service, const std::string& folder, const std::string& name,
                    StockDownloadRunner download, void* context, std::string* status, std::string* wav);
// The preview: an existing ".mp3" is used; otherwise the ".ns" is downloaded
// and descrambled. 0 the MP3 is in *mp3, else as above.
int FetchStockPreviewFile(const StockService& service, const std::string& folder, const std::string& name,
                          StockDownloadRunner download, void* context, std::string* mp3);

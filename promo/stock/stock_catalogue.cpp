/*
 * Reads a sound catalogue kept as index files of comma-separated lines on a web service, mirrors
 * it in a cache folder, and fetches sounds and previews into that cache. ReadStockService supplies
 * the address and the cache; LoadStockFolder gets the index files it needs, parses them line by
 * line and reports folders and sounds to a sink, calling itself along the path to a wanted folder.
 * The Fetch functions obtain a scrambled file through the caller's download function and unpack it
 * beside the download. Names are checked by IsSafeStockName before they enter a cache path. Loads
 * and fetches return 0 when done and 1 when cancelled.
 */
#include "promo/stock/stock_catalogue.h"

#include "core/files/app_folders.h"
#include "core/files/file_handle.h"
#include "core/files/file_io.h"
#include "core/files/file_lock.h"
#include "core/files/folders.h"
#include "core/files/replace_file.h"
#include "core/files/text_readers.h"
#include "core/net/http_download.h"
#include "core/settings/settings_store.h"
#include "core/settings/xml_settings.h"
#include "core/text/number_text.h"
#include "core/text/paths.h"
#include "core/threads/task_context.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// One less than the 260-byte line and text buffers used here, which leaves room for the
// terminator.
constexpr size_t kLineLimit = 259;

// Uses lstat, so a symbolic link counts as existing even when its target is gone.
bool Exists(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// An empty name stands for the catalogue's root and gives the folder itself, without a trailing
// slash.
std::string Under(const std::string& folder, const std::string& name)
{
    return name.empty() ? folder : folder + "/" + name;
}

// The next comma-separated field, cut to 259 bytes; the cursor moves past
// the comma (to the end without one).
std::string TakeField(const char*& cursor)
{
    const char* comma = strchr(cursor, ',');
    const size_t length = comma ? size_t(comma - cursor) : strlen(cursor);
    std::string field(cursor, std::min(length, kLineLimit));
    // Moves by the field's full length and not by the cut one, so the rest of an overlong field is
    // not taken for the next. At the end of the text the cursor stays put, and further calls
    // return empty fields.
    cursor += length + (comma ? 1 : 0);
    return field;
}

// Takes lower-case http and https prefixes only, and refuses blanks and control characters
// anywhere. The cast keeps bytes above 127 from turning negative and counting as control
// characters.
bool SafeBaseUrl(const char* url)
{
    if (strncmp(url, "https://", 8) != 0 && strncmp(url, "http://", 7) != 0)
        return false;
    for (const char* p = url; *p; ++p)
        if (static_cast<unsigned char>(*p) <= 32 || *p == 127)
            return false;
    return true;
}

// Renames, or copies and deletes across file systems.
bool MoveFile(const std::string& from, const std::string& to)
{
    if (rename(from.c_str(), to.c_str()) == 0)
        return true;
    if (errno != EXDEV)
        return false;
    // The source is deleted only after the copy has succeeded, so a failed move leaves it in
    // place.
    if (!CopyFileReplacing(from.c_str(), to.c_str()))
        return false;
    unlink(from.c_str());
    return true;
}

// The folder of a cache file, with its missing parents (the names were
// checked before).
void MakeFolderFor(const std::string& file)
{
    const std::string folder = GetFolderOfPath(file.c_str());
    if (!folder.empty() && !IsDirectory(folder.c_str()))
        CreateDirectoryPath(folder.c_str());
}

} // namespace

std::string GetDefaultStockCacheFolder()
{
    std::string support;
    if (!GetAppSupportFolder(support) || support.empty())
        return {};
    return support + "/Orvo Software/Stock/Audio";
}

std::string GetStockCacheFolder()
{
    const std::string xml = GetSettingsXmlPath();
    if (!xml.empty()) {
        char stored[260];
        ReadXmlSetting(xml.c_str(), "StockData", "CacheLocation", "", stored);
        // Only a whole absolute folder: a relative one would follow the
        // working folder.
        if (stored[0] == '/')
            return stored;
    }
    return GetDefaultStockCacheFolder();
}

// Compares the exact text, so the same service spelled differently counts as another one.
bool IsBuiltInStockService(const StockService& service)
{
    return service.baseUrl == kStockDefaultBaseUrl;
}

// Each unusable setting falls back to its default on its own: an address without a proper prefix,
// a partner folder that is not a single plain name, or an empty partner name.
StockService ReadStockService()
{
    StockService service;
    char text[260];
    ReadSettingString(kSettingsCurrentUser, "StockData", "BaseURL", kStockDefaultBaseUrl, text);
    service.baseUrl = SafeBaseUrl(text) ? text : kStockDefaultBaseUrl;
    // Paths are added with their own slash later, so trailing ones are dropped here. The limit of
    // 8, the length of the https prefix, keeps a bare prefix from being eaten away.
    while (service.baseUrl.size() > 8 && service.baseUrl.back() == '/')
        service.baseUrl.pop_back();
    ReadSettingString(kSettingsCurrentUser, "StockData", "PartnerFolder", kStockDefaultPartnerFolder, text);
    service.partnerFolder = IsSafeStockName(text, false) ? text : kStockDefaultPartnerFolder;
    ReadSettingString(kSettingsCurrentUser, "StockData", "PartnerName", kStockDefaultPartnerName, text);
    service.partnerName = text[0] ? text : kStockDefaultPartnerName;
    service.cache = GetStockCacheFolder();
    return service;
}

// Keeps ASCII letters, digits and a few marks and writes other bytes as percent escapes: a space
// becomes "%20". A percent sign is escaped as well, so the address must not be encoded already.
std::string StockUrlEncode(const std::string& url)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : url) {
        // The test for zero is needed because strchr also finds the terminator of its list and
        // would let a zero byte through.
        if (isascii(c) && (isalnum(c) || strchr("!-./:\\_~", c)) && c != 0)
            out.push_back(char(c));
        else {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
        }
        if (out.size() >= kLineLimit)
            break;
    }
    // The last escape can carry the text up to 261 bytes, since the loop checks the length only
    // after adding all three characters.
    if (out.size() > kLineLimit)
        out.resize(kLineLimit);
    return out;
}

// Picks the unit by size: 0.0005 gives "0.5 KB", 0.5 gives "512 KB" and 2.5 gives "2.5 MB". Only
// whole kilobytes go without a decimal.
std::string FormatStockSize(double megabytes)
{
    char text[64];
    const double kb = megabytes * 1024;
    if (kb < 1)
        snprintf(text, sizeof text, "%.1f KB", kb);
    else if (megabytes >= 1)
        snprintf(text, sizeof text, "%.1f MB", megabytes);
    else
        snprintf(text, sizeof text, "%.0f KB", kb);
    // The same text whatever the locale's decimal mark.
    for (char* p = text; *p; ++p)
        if (*p == ',')
            *p = '.';
    return text;
}

// Decides whether a name from an index or the settings may become part of a path below the cache.
// Slashes are allowed only with folderPath, and then each part must be non-empty and neither "."
// nor "..", so the path cannot climb out of the cache: "Music/Drums" passes, "Music/../x" does
// not.
bool IsSafeStockName(const std::string& name, bool folderPath)
{
    if (name.empty() || name[0] == '/')
        return false;
    for (unsigned char c : name)
        if (c < 32 || c == 127 || c == '\\' || (!folderPath && c == '/'))
            return false;
    size_t start = 0;
    // The comparison includes the end, so a trailing slash yields one more, empty part and is
    // refused: "Music/" fails.
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string::npos)
            end = name.size();
        const std::string part = name.substr(start, end - start);
        if (part.empty() || part == "." || part == "..")
            return false;
        start = end + 1;
    }
    return true;
}

// A line naming an index file is a folder: "Music/index.csv" gives "Music". Other lines are sounds
// with name, length, size in megabytes, composer and publisher; "Rain,0:12,0.5" gives the size
// text "512 KB" and leaves the last two empty. The outputs are written only for the kind returned.
StockLineKind ParseStockLine(const char* line, std::string* folder, StockSoundLine* sound)
{
    std::string text(line, strnlen(line, kLineLimit));
    if (text.empty())
        return StockLineKind::kSkipped;
    if (FileTitle(text).compare(0, 5, "index") == 0) {
        const size_t slash = text.find_last_of("/\\");
        std::string name = slash == std::string::npos ? "" : slash == 0 ? "/" : text.substr(0, slash);
        // An index line without a folder in front gives an empty name, which is refused here, so
        // an index that lists itself adds no folder.
        if (!IsSafeStockName(name, true))
            return StockLineKind::kSkipped;
        *folder = name;
        return StockLineKind::kFolder;
    }
    const char* cursor = text.c_str();
    StockSoundLine s;
    s.name = TakeField(cursor);
    s.length = TakeField(cursor);
    const std::string size = TakeField(cursor);
    s.composer = TakeField(cursor);
    s.publisher = TakeField(cursor);
    if (!IsSafeStockName(s.name, false))
        return StockLineKind::kSkipped;
    double megabytes = 0;
    // An unreadable size does not lose the sound; it is shown as "0.0 KB".
    if (!StringToDouble(size.c_str(), &megabytes))
        megabytes = 0;
    s.sizeText = FormatStockSize(megabytes);
    *sound = s;
    return StockLineKind::kSound;
}

// The cache has a single backup slot for all folders, so a new backup replaces the last. A restore
// must therefore come before another index is moved here.
bool MoveStockFileToBackup(const StockService& service, const std::string& file)
{
    const std::string backup = service.cache + "/index.bak";
    unlink(backup.c_str());
    return MoveFile(file, backup);
}

// False when there is no backup; otherwise the backup is used up by the move.
bool RestoreStockBackup(const StockService& service, const std::string& file)
{
    const std::string backup = service.cache + "/index.bak";
    if (!Exists(backup))
        return false;
    return MoveFile(backup, file);
}

int DownloadStockFile(LTaskContext* task, const std::string& remote, const std::string& local,
                      uint64_t maxBytes)
{
    const std::string url = StockUrlEncode(remote);
    // The client writes beside local and renames only a whole 2xx body, so a
    // failure leaves nothing half written to delete.
    return HttpGetDownload(task, url.c_str(), local.c_str(), true, maxBytes);
}

// True when the root index is in the cache, whether it was there before or has just been fetched.
// An index already present is never checked for age; a refresh has to move it away first.
bool EnsureStockRootIndex(LTaskContext* task, const StockService& service)
{
    if (service.cache.empty())
        return false;
    if (!IsDirectory(service.cache.c_str()))
        CreateDirectoryPath(service.cache.c_str());
    const std::string index = service.cache + "/index.csv";
    if (Exists(index))
        return true;
    // The built-in service is the maker's and does not answer this build.
    if (IsBuiltInStockService(service))
        return false;
    return DownloadStockFile(task, service.baseUrl + "/index.csv", index, kStockIndexLimit) == 0;
}

// Lists one folder into the sink and, when a target is given, goes on down the path to it. The
// root index is required first, whichever folder is asked for. Returns 0 when the index was read
// to its end, 1 on a cancel, and otherwise a failure. Both task and sink may be null.
uint32_t LoadStockFolder(LTaskContext* task, const StockService& service, StockLoadRequest& r)
{
    if (task)
        task->SetStatusText("Connecting to Server...", 0);
    if (service.cache.empty())
        return 2;
    std::string index = service.cache + "/index.csv";
    if (Exists(index) && r.refresh) {
        MoveStockFileToBackup(service, index);
        if (!EnsureStockRootIndex(task, service)) {
            // EnsureStockRootIndex only says that it failed, so the task is asked whether the user
            // cancelled. Either way the old index comes back, and the cache stays usable offline.
            if (task && task->IsCancelled()) {
                RestoreStockBackup(service, index);
                return 1;
            }
            if (r.sink)
                r.sink->ShowConnectionFailure();
            RestoreStockBackup(service, index);
            return 2;
        }
    } else if (!Exists(index) && !EnsureStockRootIndex(task, service)) {
        // A cancel is no connection failure.
        if (task && task->IsCancelled())
            return 1;
        if (r.sink)
            r.sink->ShowConnectionFailure();
        return 2;
    }
    const std::string& f = r.folder;
    if (!f.empty()) {
        // The load request's folder comes from the tree or the settings.
        if (!IsSafeStockName(f, true))
            return 2;
        const std::string dir = service.cache + "/" + f;
        // The result is not looked at, because mkdir also fails when the folder is already there.
        mkdir(dir.c_str(), 0777);
        index = dir + "/index.csv";
        if (!Exists(index) || r.refresh) {
            // Remembered before the move: without an index of its own this folder must not restore
            // the backup, which could be another folder's.
            const bool hadOne = Exists(index);
            if (hadOne)
                MoveStockFileToBackup(service, index);
            const int result = DownloadStockFile(task, service.baseUrl + "/" + f + "/index.csv", index, kStockIndexLimit);
            if (result != 0) {
                if (hadOne)
                    RestoreStockBackup(service, index);
                return uint32_t(result);
            }
        }
    }

    LFileHandle file(open(index.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file.IsOpen())
        return 2;
    // Shared, so several readers can hold it at once, and without waiting: if someone holds the
    // index exclusively, the load fails at once. Closing the file drops the lock.
    if (flock(file.Descriptor(), LOCK_SH | LOCK_NB) != 0)
        return 2;
    const std::string folderOfIndex = GetFolderOfPath(index.c_str());
    for (;;) {
        if (task && task->IsCancelled())
            return 1;
        char line[260];
        if (!ReadTextLine(file, line))
            return 0;
        std::string folder;
        StockSoundLine sound;
        switch (ParseStockLine(line, &folder, &sound)) {
        case StockLineKind::kFolder: {
            const uint64_t item = r.sink ? r.sink->AddFolderItem(r.parent, folder) : 0;
            if (!r.hasTarget)
                break;
            const std::string path = f.empty() ? folder : f + "/" + folder;
            if (r.target == path)
                r.found = item;
            // Goes down only into folders on the way to the target. The slash makes it compare
            // whole names: target "Music/Drums" leads into "Music" but not into "Mus". At the
            // target itself the extra load lists its contents.
            if (r.target == path || r.target.compare(0, path.size() + 1, path + "/") == 0) {
                StockLoadRequest sub;
                sub.parent = item;
                sub.folder = path;
                sub.target = r.target;
                sub.hasTarget = true;
                sub.sink = r.sink;
                sub.refresh = r.refresh;
                if (r.sink)
                    r.sink->SetBusy(true);
                const uint32_t result = LoadStockFolder(task, service, sub);
                if (r.sink)
                    r.sink->SetBusy(false);
                // Carries the find up through the levels, since the target's item is known only to
                // the load that listed its line.
                if (sub.found)
                    r.found = sub.found;
                // Only a cancel ends the whole load; when a subfolder fails, the remaining lines
                // of this index are still listed.
                if (result == 1)
                    return 1;
            }
            break;
        }
        case StockLineKind::kSound: {
            // Judged by the downloaded .ns file beside the index, not by the unpacked sound.
            const char* status = Exists(folderOfIndex + "/" + sound.name + ".ns") ? "Downloaded" : "";
            if (r.sink)
                r.sink->AddSoundRow(r.parent, f, sound, status);
            break;
        }
        case StockLineKind::kSkipped:
            break;
        }
    }
}

// Skips the header, XORs the remaining bytes with one fixed mask and writes them to a temporary
// file beside the output, which replaces the output only when complete. A file shorter than the
// header is refused.
bool DescrambleStockFile(const char* output, const char* scrambled)
{
    LFileHandle in(open(scrambled, O_RDONLY | O_CLOEXEC));
    if (!in.IsOpen())
        return false;
    struct stat st;
    if (fstat(in.Descriptor(), &st) != 0 || !S_ISREG(st.st_mode) || uint64_t(st.st_size) < kStockScrambleHeader)
        return false;
    if (lseek(in.Descriptor(), off_t(kStockScrambleHeader), SEEK_SET) < 0)
        return false;
    const std::string temp = MakeSiblingTempFile(output);
    if (temp.empty())
        return false;
    LFileHandle out(open(temp.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC));
    if (!out.IsOpen()) {
        unlink(temp.c_str());
        return false;
    }
    // Counts the bytes still to convert: 2500 are handled as blocks of 1000, 1000 and 500. A short
    // read means the file ended early and fails the whole conversion.
    uint64_t left = uint64_t(st.st_size) - kStockScrambleHeader;
    bool ok = true;
    while (left && ok) {
        unsigned char block[1000];
        const uint64_t want = std::min<uint64_t>(left, sizeof block);
        const uint64_t got = ReadFully(in.Descriptor(), block, want);
        if (got != want) {
            ok = false;
            break;
        }
        for (uint64_t i = 0; i < got; ++i)
            block[i] ^= kStockScrambleMask;
        ok = WriteFully(out.Descriptor(), block, got);
        left -= got;
    }
    // The file is closed before it is put in place, and on failure the temporary file is removed.
    out.Reset();
    if (!ok) {
        unlink(temp.c_str());
        return false;
    }
    return CommitSiblingFile(temp.c_str(), output);
}

// For folder "Music" and name "Rain" this gives "Music/Rain.wav" and "Music/Rain.ns" in the cache,
// and "Music/Rain.ns" on the service. The remote address is still unencoded, as DownloadStockFile
// does that.
StockSoundPaths GetStockSoundPaths(const StockService& service, const std::string& folder,
                                   const std::string& name)
{
    const std::string local = Under(service.cache, folder) + "/" + name;
    return {local + ".wav", local + ".ns", Under(service.baseUrl, folder) + "/" + name + ".ns"};
}

// The same structure with a "preview_" prefix; its wav field holds the path of an MP3 file here.
StockSoundPaths GetStockPreviewPaths(const StockService& service, const std::string& folder,
                                     const std::string& name)
{
    const std::string local = Under(service.cache, folder) + "/preview_" + name;
    return {local + ".mp3", local + ".ns", Under(service.baseUrl, folder) + "/preview_" + name + ".ns"};
}

// Does only what is lacking: an unpacked sound is returned at once with an empty status, a
// scrambled file in the cache is just unpacked again, and otherwise the caller's function
// downloads it. Returns 1 on a cancel, 2 for refused names, no cache or a failed download, and 3
// when unpacking fails; wav is set only on 0.
int FetchStockSound(const StockService& service, const std::string& folder, const std::string& name,
                    StockDownloadRunner download, void* context, std::string* status, std::string* wav)
{
    status->clear();
    if (service.cache.empty() || !IsSafeStockName(name, false) || (!folder.empty() && !IsSafeStockName(folder, true)))
        return 2;
    const StockSoundPaths paths = GetStockSoundPaths(service, folder, name);
    MakeFolderFor(paths.wav);
    if (!Exists(paths.wav)) {
        if (Exists(paths.scrambled)) {
            *status = "Re-Downloaded";
        } else {
            const int result = download(context, paths.remote, paths.scrambled);
            if (result != 0)
                return result == 1 ? 1 : 2;
            *status = "Downloaded";
        }
        if (!DescrambleStockFile(paths.wav.c_str(), paths.scrambled.c_str()))
            return 3;
    }
    *wav = paths.wav;
    return 0;
}

// Unlike FetchStockSound it downloads whenever the unpacked preview is missing, even if the
// scrambled file is there. The result codes are the same.
int FetchStockPreviewFile(const StockService& service, const std::string& folder, const std::string& name,
                          StockDownloadRunner download, void* context, std::string* mp3)
{
    if (service.cache.empty() || !IsSafeStockName(name, false) || (!folder.empty() && !IsSafeStockName(folder, true)))
        return 2;
    const StockSoundPaths paths = GetStockPreviewPaths(service, folder, name);
    MakeFolderFor(paths.wav);
    if (!Exists(paths.wav)) {
        const int result = download(context, paths.remote, paths.scrambled);
        if (result != 0)
            return result == 1 ? 1 : 2;
        if (!DescrambleStockFile(paths.wav.c_str(), paths.scrambled.c_str()))
            return 3;
    }
    *mp3 = paths.wav;
    return 0;
}

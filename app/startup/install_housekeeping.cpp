#include "app/startup/install_housekeeping.h"

#include "app/entry/process_entry.h"
#include "app/shell/url_decode.h"
#include "app/shell/web_links.h"
#include "core/files/app_folders.h"
#include "core/files/file_io.h"
#include "core/files/folders.h"
#include "core/files/shell_command.h"
#include "core/net/http_request.h"
#include "core/settings/maker_hosts.h"
#include "core/settings/settings_store.h"
#include "core/settings/usage_counter.h"
#include "core/settings/xml_settings.h"
#include "core/text/formatter.h"
#include "core/text/paths.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

const PresetRename kPresetRenames[kPresetRenameCount] = {
    {"AM Radio", "AM Radio"},
    {"Alien", "Alien"},
    {"Angel", "Angel"},
    {"Astronaut", "Astronaut"},
    {"Auditorium", "Auditorium"},
    {"Autotune Pitch", "Autotune Pitch"},
    {"Autotune Robot", "Autotune Robot"},
    {"Bathroom", "Bathroom"},
    {"Big Guy", "Big Guy"},
    {"Cartoon", "Cartoon"},
    {"Cave Monster", "Cave Monster"},
    {"Cave", "Cave"},
    {"CB Radio", "CB Radio"},
    {"Child", "Child"},
    {"Chipmunk", "Chipmunk"},
    {"Concert Hall", "Concert Hall"},
    {"Cyborg", "Cyborg"},
    {"Darth Vader", "Darth Vader"},
    {"Demon", "Demon"},
    {"Dracula", "Dracula"},
    {"Ethereal", "Ethereal"},
    {"Fairy", "Fairy"},
    {"Female", "Female"},
    {"Frankenstein", "Frankenstein"},
    {"Geek", "Geek"},
    {"Goblin", "Goblin"},
    {"Grand Canyon", "Grand Canyon"},
    {"Hangar", "Hangar"},
    {"Heroic", "Heroic"},
    {"Impossible", "Impossible"},
    {"Jumpin' Jack", "Jumpin' Jack"},
    {"Klaxon", "Klaxon"},
    {"Lost in Space", "Lost in Space"},
    {"Male", "Male"},
    {"Nice and Clean", "Nice and Clean"},
    {"Ogre", "Ogre"},
    {"Old Male", "Old Man"},
    {"Old Woman", "Old Woman"},
    {"Pirate", "Pirate"},
    {"Pixie", "Pixie"},
    {"Professional Broadcast Female", "Professional Broadcast Female"},
    {"Professional Broadcast Male", "Professional Broadcast Male"},
    {"Protocol Droid", "Protocol Droid"},
    {"Robot", "Robot"},
    {"Robot 2", "Robot 2"},
    {"Squeaky", "Squeaky"},
    {"Stadium Announcer", "Stadium Announcer"},
    {"Super Villain", "Super Villain"},
    {"Teenager", "Teenager"},
    {"Telephone", "Telephone"},
    {"TV-Radio Advertisement", "TV-Radio Advertisement"},
};

namespace {

// xdg-mime runs at most this long (a stop no longer cuts it short).
constexpr uint32_t kToolTimeLimitMs = 30000;

// The referrer answer is a short query text; the connect, the send and the
// head are each due within the wait.
constexpr uint64_t kReferrerAnswerLimit = 4095;
constexpr uint32_t kReferrerWaitMs = 22000;

constexpr const char* kArchiveNames =
    "klangormacu.zip,klangorfreemacu.zip,klangormaci.zip,klangorfreemaci.zip";

// The first text line of a file that no one holds exclusively; empty otherwise.
void ReadFirstLine(const char* path, char out[260])
{
    out[0] = 0;
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return;
    if (flock(fd, LOCK_SH | LOCK_NB) != 0) {
        close(fd);
        return;
    }
    char buffer[260];
    ssize_t n;
    while ((n = read(fd, buffer, 259)) < 0 && errno == EINTR) {
    }
    close(fd);
    size_t k = 0;
    while (n > 0 && k < size_t(n) && buffer[k] != '\r' && buffer[k] != '\n')
        ++k;
    memcpy(out, buffer, k);
    out[k] = 0;
}

void WriteNow(const char* name, int64_t now)
{
    WriteSettingInt("Settings", name, int32_t(now));
}

int RunTool(LTaskContext* task, const char* const argv[])
{
    int32_t status = -1;
    // Several runs at once race in xdg-mime's own rewrite of mimeapps.list;
    // what it says of that is not the user's.
    int result = RunProgramAndWait(task, argv, kToolTimeLimitMs, &status, true);
    return result == 0 ? status : -1;
}

void RenamePreset(const char* folder, const PresetRename& pair)
{
    const std::string oldPath = JoinPath(folder, pair.oldName, ".ecf");
    const std::string newPath = JoinPath(folder, pair.newName, ".ecf");
    const char* oldFile = oldPath.c_str();
    const char* newFile = newPath.c_str();
    if (!FileExists(oldFile))
        return;
    if (strcasecmp(oldFile, newFile) != 0) {
        unlink(newFile);
        if (!FileExists(newFile) && rename(oldFile, newFile) != 0 && errno == EXDEV &&
            CopyFileReplacing(oldFile, newFile))
            unlink(oldFile);
    }
    ChmodTree(newFile);
}

// The text after key up to the next '&' or the end.
bool FindParameter(const char* text, const char* key, std::string* value)
{
    const char* at = strstr(text, key);
    if (!at)
        return false;
    at += strlen(key);
    const char* end = strchr(at, '&');
    value->assign(at, end ? size_t(end - at) : strlen(at));
    return true;
}

void EncodeDownloadName(const char* name, char out[260])
{
    size_t n = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; ++p) {
        bool plain = (*p >= 'A' && *p <= 'Z') || (*p >= 'a' && *p <= 'z') || (*p >= '0' && *p <= '9') ||
                     strchr("!-._~", *p);
        if (n + (plain ? 1 : 3) > 259)
            break;
        if (plain) {
            out[n++] = char(*p);
        } else {
            out[n++] = '%';
            out[n++] = "0123456789ABCDEF"[*p >> 4];
            out[n++] = "0123456789ABCDEF"[*p & 15];
        }
    }
    out[n] = 0;
}

} // namespace

bool RegisterProjectFileHandler(LTaskContext* task)
{
    // A MIME package for "*.krp", installed for this user, then the handler.
    std::string caches;
    GetCachesFolder(caches);
    const std::string packagePath = caches + "/klangor-project.xml";
    const char* package = packagePath.c_str();
    FILE* f = fopen(package, "we");
    if (!f)
        return false;
    fprintf(f,
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
            "  <mime-type type=\"%s\">\n"
            "    <comment>Klangor project</comment>\n"
            "    <glob pattern=\"*.krp\"/>\n"
            "  </mime-type>\n"
            "</mime-info>\n",
            kProjectMimeType);
    fclose(f);
    // The database xdg-mime rebuilds is made from the packages again by any
    // later update: it is not synced file by file on a busy disk.
    const char* install[] = {
        "env",  "PKGSYSTEM_ENABLE_FSYNC=0", "xdg-mime", "install", "--mode", "user", "--novendor", package,
        nullptr};
    int installed = RunTool(task, install);
    unlink(package);
    const char* handler[] = {"xdg-mime", "default", kDesktopEntryName, kProjectMimeType, nullptr};
    return RunTool(task, handler) == 0 && installed == 0;
}

KRInstallHousekeepingThread::KRInstallHousekeepingThread(const char* resourceFolder)
    : resources_(resourceFolder)
{
    if (resources_.empty())
        resources_ = GetResourcesFolder();
}

KRInstallHousekeepingThread::~KRInstallHousekeepingThread()
{
    StopAndWait();
}

void KRInstallHousekeepingThread::Run()
{
    settled_.Drain();
    std::string shared;
    GetAppSupportSubfolder("Shared", shared);

    char ref[260];
    ReadFirstLine(JoinPath(resources_.c_str(), "ref.txt", nullptr).c_str(), ref);
    WriteSettingString(kSettingsCurrentUser, "Software", "Ref", ref);
    WriteSharedSetting("Software", "Ref", ref);

    const std::string install = resources_.empty() ? std::string() : JoinPath(resources_.c_str(), "install", nullptr);
    if (!install.empty() && FileExists(install.c_str())) {
        InstallDefaultFiles(install.c_str(), install.c_str(), shared.c_str());
        // Copies keep the shipped modes (often read-only); the user may
        // change them, no one else may.
        ChmodTree(shared.c_str());
    }

    char previous[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, "Settings", "CurrentVersion", "", previous);
    for (const char* name : {"VersionCheckAfterCrash", "LastCrashCheck", "OSCheck", "NewerVersion", "Thanks"})
        DeleteSetting("Settings", name);

    std::string oldPresets, en, presets;
    GetSharedFolderPath("presets", oldPresets);
    GetSharedFolderPath("en", en);
    GetSharedFolderPath("en/presets", presets);
    // Moved by renames: the presets of an older version may be the user's,
    // and a rename neither rewrites them nor waits on the disk. The old
    // folder goes only once everything in it has moved.
    const bool moved = MoveDirectoryTree(oldPresets.c_str(), presets.c_str());
    ChmodTree(presets.c_str());
    if (moved)
        DeleteDirectoryTree(oldPresets.c_str());
    for (const PresetRename& pair : kPresetRenames)
        RenamePreset(presets.c_str(), pair);

    WriteSettingString(kSettingsCurrentUser, "Settings", "MetronomeEnabled", "0");
    WriteSettingString(kSettingsCurrentUser, "Settings", "FileModAlert", "1");
    IncrementUsageCounter("install");
    if (!previous[0])
        WriteSettingString(kSettingsCurrentUser, "Settings", "OSCheckRequired", "1");

    int64_t now = int64_t(time(nullptr));
    WriteNow("InstallDate", now);
    if (ReadSettingInt("Settings", "InstallDateFirst", 0) == 0)
        WriteNow("InstallDateFirst", now);
    WriteSettingInt("Settings", "RunsSinceLastInstall", 0);
    if (previous[0] && strcmp(previous, kProgramVersionText) != 0)
        WriteSettingString(kSettingsCurrentUser, "Settings", "PreviousVersion", previous);
    WriteSettingString(kSettingsCurrentUser, "Settings", "CurrentVersion", kProgramVersionText);

    char iid[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, "Software", "IID", "", iid);
    if (!iid[0])
        GenerateInstallId();

    settled_.Signal();
    // After the signal: the first window does not wait for xdg-mime. Run to
    // the end even when the program ends meanwhile, or the next start (no
    // longer a first run) would never register the handlers.
    LNullTaskContext uncancelled;
    RegisterProjectFileHandler(&uncancelled);
    for (auto& step : handlerSteps_)
        step(&uncancelled);
    LStringLongTemplate<char> refData;
    ReadSettingLongString(kSettingsCurrentUser, "Software", "RefData", "", &refData);
    if (refData.Length() == 0)
        RequestReferrerData();
}

void KRInstallHousekeepingThread::RequestReferrerData()
{
    int64_t start = int64_t(time(nullptr));
    std::string downloads;
    GetUserFolder(downloads, LUserFolderKind::Downloads, "Downloads");
    struct stat exe;
    const char* self = gProgramArgs && gProgramArgs[0] ? gProgramArgs[0] : "/proc/self/exe";
    int64_t exeTime = stat(self, &exe) == 0 ? int64_t(exe.st_mtime) : 0;
    char downloadName[260] = {};
    bool haveAge = false;
    int32_t age = 0;
    std::string names = kArchiveNames;
    for (size_t from = 0; from <= names.size() && !downloadName[0];) {
        size_t comma = names.find(',', from);
        std::string name = names.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
        from = comma == std::string::npos ? names.size() + 1 : comma + 1;
        const std::string whole = JoinPath(downloads.c_str(), name.c_str(), nullptr);
        const char* path = whole.c_str();
        struct stat st;
        if (!FileExists(path) || stat(path, &st) != 0 || st.st_mtime == 0 || int64_t(st.st_mtime) <= exeTime)
            continue;
        const char* slash = strrchr(path, '/');
        snprintf(downloadName, sizeof downloadName, "%s", slash ? slash + 1 : path);
        age = int32_t(start - int64_t(st.st_mtime));
        haveAge = true;
    }
    char id[260];
    GetInstallId(id);
    char agePart[64] = {};
    if (haveAge)
        FormatToBuffer(agePart, sizeof agePart, "&age=%d", age);
    char encoded[260];
    EncodeDownloadName(downloadName, encoded);
    char host[260];
    GetMakerHost(MakerHost::kWebSite, host);
    static thread_local char url[8194];
    FormatToBuffer(
        url, sizeof url,
        "https://%s/cgi-bin/getrefdata.exe?software=Klangor&lang=EN&platform=Mac&download=%s&iid=%s%s", host,
        encoded, id, agePart);
    // The fields are the body's: a header (a cookie, say) never stands for them.
    LStringLongTemplate<char> body;
    if (HttpGet(this, url, &body, kReferrerAnswerLimit, kReferrerWaitMs) != 0 || !body.Text())
        return;
    const char* answer = body.Text();
    std::string value;
    if (FindParameter(answer, "refdata=", &value)) {
        LStringLongTemplate<char> decoded;
        URLDecode(&decoded, value.c_str());
        WriteSettingString(kSettingsCurrentUser, "Software", "RefData", decoded.Text() ? decoded.Text() : "");
    }
    if (FindParameter(answer, "country=", &value)) {
        if (value.size() > 259)
            value.resize(259);
        if (!value.empty())
            WriteSettingString(kSettingsCurrentUser, "Software", "InstCountry", value.c_str());
    }
}

/*
 * Installs components on demand: it finds a component's archive in the list, downloads it, checks
 * size and digest, and has it unpacked. InstallComponentIfMissing and InstallComponentWithProgress
 * first look without the download lock, then go through DownloadComponent, which takes the lock,
 * looks again and tries the two hosts in turn. Shared components go through EnsureSharedComponent
 * instead and get a folder of their own. In both paths VerifyComponentArchive stands between the
 * download and the unpacking. The list path is shared between threads under its own mutex.
 */
#include "app/components/component_download.h"

#include "app/components/component_download_lock.h"
#include "app/components/components_folder.h"
#include "core/files/folders.h"
#include "core/net/http_download.h"
#include "core/net/http_request.h"
#include "core/settings/maker_hosts.h"
#include "core/settings/xml_settings.h"
#include "core/text/formatter.h"
#include "core/text/paths.h"
#include "core/threads/task_context.h"
#include "platform/crypto/sha256.h"
#include "toolkit/window/dialogs/progress_window.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr uint64_t kVersionFileBodyLimit = 2048; // a version file is a few lines
constexpr uint32_t kVersionFileTimeoutMs = 25000;

std::mutex gListPathMutex;
std::string gListPath; // empty: the shipped list

std::string ComponentListPath()
{
    {
        // The returned string is copied before the guard goes out of scope, so
        // SetComponentListPath cannot change it halfway through.
        std::lock_guard<std::mutex> lock(gListPathMutex);
        if (!gListPath.empty())
            return gListPath;
    }
    const std::string resources = GetResourcesFolder();
    return resources.empty() ? std::string() : JoinPath(resources.c_str(), "component_list.txt", nullptr);
}

bool IsHexDigest(const char* text)
{
    if (strlen(text) != 64)
        return false;
    // Upper-case digits are refused because digests are later compared as plain text, where "AB"
    // and "ab" differ.
    for (const char* p = text; *p; ++p)
        if (!((*p >= '0' && *p <= '9') || (*p >= 'a' && *p <= 'f')))
            return false;
    return true;
}

bool IsFolder(const char* path)
{
    struct stat st;
    return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

// The resolver may answer a soname for a system library; only a path inside
// the components folder is ours to delete.
bool IsInComponentsFolder(const char* path)
{
    std::string folder;
    if (!GetComponentsFolder(folder))
        return false;
    const size_t n = folder.size();
    // The separator test keeps sibling folders out: with folder "/d/Comp", "/d/Comp/lame" passes
    // but "/d/Comp2/lame" does not. Reading path[n] is in bounds because the first n characters
    // have already matched.
    return n && strncmp(path, folder.c_str(), n) == 0 && path[n] == '/';
}

// Runs under the download lock: the download's task, so that a cancel ends
// the wait rather than another process's queue for the lock.
void RecordComponentVersion(LTaskContext* task, const char* host, const char* name)
{
    char url[1024];
    FormatToBuffer(url, sizeof url, "https://%s/versions/components/%s_mac.txt", host, name);
    // A short text, framed as its headers say; a 2xx answer only.
    LStringLongTemplate<char> text;
    // Each early return leaves the stored version as it was; the caller gets no error, since the
    // component itself is already installed by then.
    if (HttpGet(task, url, &text, kVersionFileBodyLimit, kVersionFileTimeoutMs) != 0 || !text.Text())
        return;
    const char* at = strstr(text.Text(), "version=");
    if (!at)
        return;
    // The number is written the program's way whatever the user's locale.
    const char* number = at + 8;
    // "version=" is 8 characters long, so for "version=3.1" parsing starts at "3.1" and the
    // setting becomes "3.10". When no number follows, strtod_l leaves end at number and nothing is
    // written.
    char* end = nullptr;
    static locale_t cLocale = newlocale(LC_NUMERIC_MASK, "C", locale_t(0));
    double value = strtod_l(number, &end, cLocale);
    if (end == number)
        return;
    char version[64];
    FormatToBuffer(version, sizeof version, "%.2f", value);
    WriteSharedSetting("ComponentVersions", name, version);
}

class LComponentInstallTask : public LTaskWorker
{
public:
    LComponentInstallTask(LWindow* owner, ComponentRequest request)
        : LTaskWorker(owner, "Install-on-Demand", 0), request_(request)
    {
    }
    void Run() override { result = DownloadComponent(this, &request_); }

    // Starts as failed, so a task whose Run never got to store a result is not taken for an
    // installation.
    int result = 2;

private:
    // Holds only pointers to the caller's name and path string; both must outlive the task.
    ComponentRequest request_;
};

} // namespace

void SetComponentListPath(const char* path)
{
    std::lock_guard<std::mutex> lock(gListPathMutex);
    gListPath = path ? path : "";
}

// Scans the list from the top and stops at the first usable line for entry. size and sha256 are
// written only on success, so callers must not read them after false.
bool LookupComponentListEntry(const char* entry, uint64_t* size, char sha256[65])
{
    const std::string path = ComponentListPath();
    FILE* f = path.empty() ? nullptr : fopen(path.c_str(), "re");
    if (!f)
        return false;
    char line[512];
    bool found = false;
    while (!found && fgets(line, sizeof line, f)) {
        char name[260], digest[80];
        unsigned long long bytes;
        // The widths leave room for the terminator in name and digest. A digest longer than 64
        // characters still arrives with more than 64, up to 79, and so fails IsHexDigest instead
        // of being cut to a valid length.
        if (line[0] == '#' || sscanf(line, "%259s %llu %79s", name, &bytes, digest) != 3)
            continue;
        if (strcmp(name, entry) != 0 || !IsHexDigest(digest))
            continue;
        *size = bytes;
        // 64 digits plus the terminating zero, which IsHexDigest has shown to be at that place.
        memcpy(sha256, digest, 65);
        found = true;
    }
    fclose(f);
    return found;
}

// An entry that is not in the list fails, as does a file that cannot be read, so an unlisted
// archive is never accepted.
bool VerifyComponentArchive(const char* entry, const char* path)
{
    uint64_t expectedSize;
    char expected[65];
    if (!LookupComponentListEntry(entry, &expectedSize, expected))
        return false;
    uint8_t digest[platform::kSha256Size];
    uint64_t size;
    if (!platform::Sha256File(path, digest, &size) || size != expectedSize)
        return false;
    char hex[65];
    platform::Sha256ToHex(digest, hex);
    return strcmp(hex, expected) == 0;
}

int DownloadComponentArchive(LTaskContext* task, const char* host, const char* name, const char* base)
{
    char archive[260], local[260], url[1024];
    FormatToBuffer(archive, sizeof archive, "%si.zip", name);
    FormatToBuffer(local, sizeof local, "%si.zip", base);
    FormatToBuffer(url, sizeof url, "https://%s/components/mac/%s", host, archive);
    // The list names the archive's size: nothing longer is taken.
    uint64_t listedSize;
    char listedDigest[65];
    // Looked up before any traffic: an unlisted component fails with 2 without contacting the
    // host.
    if (!LookupComponentListEntry(name, &listedSize, listedDigest))
        return 2;
    int status = HttpGetDownload(task, url, local, false, listedSize);
    if (status != 0) {
        unlink(local);
        return status;
    }
    // Downloaded code is unpacked only when it is exactly what the list names.
    if (!VerifyComponentArchive(name, local)) {
        unlink(local);
        return 2;
    }
    chmod(local, 0600);
    // The "i" in the local name matters here: when the archive unpacks to "fooi" instead of "foo",
    // the installer derives that name from "fooi.zip" and renames the result.
    return InstallComponentFromZip(name, local, true);
}

int DownloadComponent(LTaskContext* task, ComponentRequest* request)
{
    // Must come before the lookup below. Two callers can both find the component missing; the
    // second one waits here and then finds what the first installed.
    ComponentDownloadLock lock;
    // Another thread or process may have installed it while we waited.
    if (FindComponent(request->name, *request->path))
        return 0;
    task->SetStatusText("Download install-on-demand", 0);
    task->SetStatusText(request->name, 1);
    std::string expected;
    // Called again for the path it leaves in expected when the component is missing; that path
    // becomes the base of the local archive name.
    if (!FindComponent(request->name, expected)) {
        char host[260];
        GetMakerHost(MakerHost::kDownloadServer, host);
        int status = DownloadComponentArchive(task, host, request->name, expected.c_str());
        // Only a failure moves on to the second host; a cancel (1) keeps its status and skips it.
        if (status == 2) {
            GetMakerHost(MakerHost::kWebSite, host);
            status = DownloadComponentArchive(task, host, request->name, expected.c_str());
        }
        if (status != 0) {
            ShowMessageFormatted(task, "Error downloading component %s", request->name);
            if (IsInComponentsFolder(expected.c_str()))
                unlink(expected.c_str());
            // A cancel is reported as such, while a failure falls through to the final lookup,
            // which decides between 0 and 2.
            if (status == 1)
                return 1;
        } else {
            GetMakerHost(MakerHost::kDownloadServer, host);
            RecordComponentVersion(task, host, request->name);
        }
    }
    // The resolver has the last word: even after a successful unpack the component must be found
    // under its name, and this call also fills in the caller's path.
    return FindComponent(request->name, *request->path) ? 0 : 2;
}

bool InstallComponentIfMissing(LTaskContext* task, const char* name, std::string& path)
{
    if (FindComponent(name, path))
        return true;
    path.clear();
    ComponentRequest request{name, &path};
    return DownloadComponent(task, &request) == 0;
}

bool InstallComponentWithProgress(const char* name, std::string& path, LWindow* owner)
{
    if (FindComponent(name, path))
        return true;
    path.clear();
    // The task borrows name and path, which stay valid because its result is read in this same
    // function after the progress run.
    LComponentInstallTask task(owner, ComponentRequest{name, &path});
    task.RunWithProgress(nullptr);
    return task.result == 0;
}

int DownloadSharedComponentArchive(LTaskContext* task, const char* host, const char* name, const char* zip)
{
    char url[1024], entry[300];
    FormatToBuffer(url, sizeof url, "https://%s/components/shared/%s.zip", host, name);
    FormatToBuffer(entry, sizeof entry, "shared/%s", name);
    // The listed size caps both attempts below. The digest is not used here; the caller checks the
    // finished zip.
    uint64_t listedSize;
    char listedDigest[65];
    if (!LookupComponentListEntry(entry, &listedSize, listedDigest))
        return 2;
    int status = HttpGetDownload(task, url, zip, false, listedSize);
    if (status == 0)
        return 0;
    unlink(zip);
    // A cancel is the user's answer; only a failure is tried once more.
    if (status == 1)
        return 1;
    status = HttpGetDownload(task, url, zip, false, listedSize);
    if (status != 0)
        unlink(zip);
    return status;
}

bool EnsureSharedComponent(LTaskContext* task, const char* name, std::string& path)
{
    std::string shared;
    GetSharedComponentsFolder(shared);
    path = shared + "/" + name;
    // The folder's existence alone counts as installed, so no list lookup or download happens for
    // it.
    if (IsFolder(path.c_str()))
        return true;
    if (!IsFolder(shared.c_str()))
        CreateDirectoryPath(shared.c_str());
    const std::string zipPath = shared + "/temp.zip";
    const char* zip = zipPath.c_str();
    char host[260];
    GetMakerHost(MakerHost::kWebSite, host);
    if (DownloadSharedComponentArchive(task, host, name, zip) != 0) {
        GetMakerHost(MakerHost::kDownloadServer, host);
        if (DownloadSharedComponentArchive(task, host, name, zip) != 0)
            return false;
    }
    if (access(zip, F_OK) == 0) {
        char entry[300];
        FormatToBuffer(entry, sizeof entry, "shared/%s", name);
        // The folder is created by the unpacking, so an archive that fails the check leaves no
        // folder and the final test returns false.
        if (VerifyComponentArchive(entry, zip))
            UnzipArchive(zip, path.c_str());
        unlink(zip);
    }
    return IsFolder(path.c_str());
}

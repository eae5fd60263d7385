/*
 * Asks the user after an abnormal end whether to report it, opens the bug page with system facts
 * in its address and uploads the newest crash report. RunCrashHandlerJob polls
 * FindLatestCrashReport until a fresh report appears or its rounds run out, then shows the
 * question. UploadCrashReport picks the remote name first, because the page address and the upload
 * must carry the same one, and deletes the local report afterwards. The address is put together
 * from parameters that are percent-encoded separately. Several functions build their results in
 * static buffers, so calls to them must not overlap.
 */
#include "app/crash/crash_reports.h"

#include "app/crash/crash_signal_handler.h"
#include "app/entry/process_entry.h"
#include "app/shell/web_links.h"
#include "core/files/file_lock.h"
#include "core/net/socket_connection.h"
#include "core/net/tcp.h"
#include "core/settings/diagnostic_record.h"
#include "core/settings/maker_hosts.h"
#include "core/settings/settings_store.h"
#include "core/settings/system_info.h"
#include "core/text/date_time.h"
#include "core/text/paths.h"
#include "core/text/text_utilities.h"
#include "toolkit/window/dialogs/message_box.h"
#include "toolkit/window/dialogs/progress_window.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr const char* kBoundary = "Ch3Ls1Ok3Vd1Ur4Om5Ie4Uh1Qf2";
constexpr int kTimeSlots = 1000;
// Pause between two looks for a report; RunCrashHandlerJob reads it anew in each round.
uint32_t gPollMs = 5000;

template <class... A> void Append(LFormatOutput* out, const char* format, const A&... args)
{
    // The extra default argument keeps the array from being empty when a format has no arguments,
    // as in Append(&text, "&"). FormatString receives only a pointer, with no count.
    const LFormatArg list[] = {LFormatArg(args)..., LFormatArg()};
    FormatString(out, format, static_cast<const LFormatArg*>(list));
}

// Letters, digits and "!-._~" stay; every other byte becomes %XX. An escape
// that does not fit ends the text.
void PercentEncode(const char* text, char* out, size_t capacity)
{
    size_t n = 0;
    // Reading unsigned bytes keeps the shift by 4 within 0 to 15; a negative char would index
    // outside the digit string.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        bool plain = (*p >= 'A' && *p <= 'Z') || (*p >= 'a' && *p <= 'z') || (*p >= '0' && *p <= '9') ||
                     strchr("!-._~", *p);
        size_t need = plain ? 1 : 3;
        // One byte stays reserved for the terminator. With capacity 4 a space fits as "%20"
        // because 0 + 3 is below 4; with capacity 3 it is left out whole. capacity must be at
        // least 1.
        if (n + need >= capacity)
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

// This executable's whole path; empty when it cannot be read.
std::string ExecutablePath()
{
    std::vector<char> buffer(1024);
    ssize_t n;
    // A filled buffer may hold a cut path, so it is doubled and read again until the result is
    // shorter than the buffer.
    while ((n = readlink("/proc/self/exe", buffer.data(), buffer.size())) > 0 && size_t(n) == buffer.size())
        buffer.resize(buffer.size() * 2);
    return n > 0 ? std::string(buffer.data(), size_t(n)) : std::string();
}

// The value after the key word and its blanks, up to the line end, whole.
std::string LineValue(const char* line)
{
    const char* p = line;
    while (*p && *p != ' ' && *p != '\t')
        ++p;
    while (*p == ' ' || *p == '\t')
        ++p;
    size_t n = 0;
    while (p[n] && p[n] != '\r' && p[n] != '\n')
        ++n;
    return std::string(p, n);
}

// The "Path:" test: the value names the program's folder, and from that name
// on it is the running executable's path.
bool SameProgramPath(const std::string& value)
{
    const std::string exe = ExecutablePath();
    const size_t slash = exe.rfind('/');
    if (slash == std::string::npos)
        return false;
    const std::string folder = exe.substr(0, slash);
    const size_t cut = folder.rfind('/');
    const std::string name = cut == std::string::npos ? folder : folder.substr(cut + 1);
    // With the executable "/opt/Klangor/app" the name is "Klangor" and the compared tail is
    // "Klangor/app", so "/mnt/opt/Klangor/app" matches although its beginning differs. Both
    // searches take the first occurrence of the name.
    const size_t inValue = value.find(name), inExe = exe.find(name);
    return inValue != std::string::npos && inExe != std::string::npos &&
           value.compare(inValue, std::string::npos, exe, inExe, std::string::npos) == 0;
}

// A text report of ours: all five facts must match.
bool ReadTextReport(const char* path, int64_t* time)
{
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // A shared lock lets other readers in but not a writer that holds the exclusive one; if it
    // cannot be had in time, the report does not qualify.
    if (LockFileWithRetry(fd, LOCK_SH | LOCK_NB, kLockTimeoutSmallFile) != 0) {
        close(fd);
        return false;
    }
    // From here the stream owns fd: fclose closes it and so gives up the lock. Only when fdopen
    // fails must fd be closed directly.
    FILE* f = fdopen(fd, "r");
    if (!f) {
        close(fd);
        return false;
    }
    bool process = false, programPath = false, identifier = false, version = false, date = false;
    char* line = nullptr;
    size_t lineSize = 0;
    while (getline(&line, &lineSize, f) > 0) {
        const char* p = line;
        // Skips blanks and control characters. The unsigned cast keeps bytes above 127 from
        // counting as negative and being skipped too.
        while (*p && static_cast<unsigned char>(*p) < 33)
            ++p;
        const std::string whole = LineValue(p);
        const char* value = whole.c_str();
        // A fact that has matched is not tested again, while one that failed may still be met by a
        // later line with the same key.
        if (!process && strncmp(p, "Process:", 8) == 0) {
            process = strstr(value, "Klangor") != nullptr;
        } else if (!programPath && strncmp(p, "Path:", 5) == 0) {
            programPath = SameProgramPath(whole);
        } else if (!identifier && strncmp(p, "Identifier:", 11) == 0) {
            identifier = strcmp(value, "com.orvosoftware.klangor") == 0;
        } else if (!version && strncmp(p, "Version:", 8) == 0) {
            char word[260];
            sscanf(value, "%259s", word);
            version = strcmp(word, kProgramVersionText) == 0;
        } else if (!date && strncmp(p, "Date/Time:", 10) == 0) {
            // Only the first date line counts, and its presence is enough for the fact. If it
            // cannot be read or converted, the report still qualifies with time 0, which ranks it
            // behind dated ones.
            date = true;
            int y, mo, d, h, mi, s;
            if (sscanf(value, "%d-%d-%d %d:%d:%d", &y, &mo, &d, &h, &mi, &s) == 6 &&
                !MakeLocalTime(time, y, mo, d, h, mi, s))
                *time = 0;
        }
    }
    free(line);
    fclose(f);
    return process && programPath && identifier && version && date;
}

class LProgressTask : public LTaskWorker
{
public:
    explicit LProgressTask(const char* caption) : LTaskWorker(nullptr, caption, 0) {}
    // Lets UploadCrashReport end the progress from outside the class.
    void Finish() { EndProgress(); }
};

} // namespace

// Reads the folder once, noting a time for each examined entry and a candidate for each that
// qualifies, then returns the candidate whose time equals the highest noted. out stays empty when
// the result is false.
bool FindLatestCrashReport(std::string& out)
{
    out.clear();
    const std::string folderPath = GetCrashReportFolder();
    const char* folder = folderPath.c_str();
    DIR* dir = folderPath.empty() ? nullptr : opendir(folder);
    if (!dir)
        return false;
    // Static, so it is cleared on each call; slots that stay unused hold 0 and cannot outrank a
    // dated report.
    static int64_t times[kTimeSlots];
    std::fill(times, times + kTimeSlots, 0);
    struct Candidate
    {
        int64_t time;
        std::string path;
    };
    std::vector<Candidate> candidates;
    int index = 0;
    while (dirent* e = readdir(dir)) {
        if (strncmp(e->d_name, "Klangor", 7) != 0)
            continue;
        // The table holds the first 1000 entries; later ones are not examined.
        if (index >= kTimeSlots)
            break;
        const std::string whole = JoinPath(folder, e->d_name, nullptr);
        const char* path = whole.c_str();
        char extension[260];
        GetFileExtension(extension, path);
        int64_t time = 0;
        bool qualifies = false;
        if (strcmp(extension, ".ips") == 0) {
            char title[260];
            GetFileTitle(title, path);
            // The time comes from the name alone; the file is not opened. In
            // "Klangor-Y-M-D-134502" the text after the first dash is parsed, and the two-digit
            // widths split the last group into 13, 45 and 02.
            const char* dash = strchr(title, '-');
            int y, mo, d, h, mi, s;
            if (dash && sscanf(dash + 1, "%d-%d-%d-%2d%2d%2d", &y, &mo, &d, &h, &mi, &s) == 6) {
                if (!MakeLocalTime(&time, y, mo, d, h, mi, s))
                    time = 0;
                qualifies = true;
            }
        } else {
            qualifies = ReadTextReport(path, &time);
        }
        times[index++] = time;
        if (!qualifies)
            continue;
        // Candidates are unique by time: a second report with the same time replaces the path of
        // the first, so the one read last wins.
        auto same = std::find_if(candidates.begin(), candidates.end(),
                                 [&](const Candidate& c) { return c.time == time; });
        if (same != candidates.end())
            same->path = path;
        else
            candidates.push_back({time, path});
    }
    closedir(dir);
    if (candidates.empty())
        return false;
    // The maximum covers all examined entries, not just the candidates. When the newest time
    // belongs to an entry that did not qualify, no candidate equals it and the search finds
    // nothing, rather than offering an older report.
    int64_t newest = *std::max_element(times, times + kTimeSlots);
    for (const Candidate& c : candidates) {
        if (c.time == newest && !c.path.empty()) {
            out = c.path;
            return true;
        }
    }
    return false;
}

void AppendSystemInfo(LFormatOutput* text)
{
    // Pages times page size, shifted down to mebibytes: 2097152 pages of 4096 bytes give 8192. The
    // 64-bit factors keep the product from overflowing where long has 32 bits.
    unsigned long memphys =
        (unsigned long)((uint64_t(sysconf(_SC_PHYS_PAGES)) * uint64_t(sysconf(_SC_PAGESIZE))) >> 20);
    std::string brand;
    std::ifstream cpuinfo("/proc/cpuinfo");
    for (std::string line; brand.empty() && std::getline(cpuinfo, line);) {
        if (line.rfind("model name", 0) == 0) {
            size_t colon = line.find(':');
            // When only blanks follow the colon, the start becomes line.size(), for which substr
            // returns an empty string; npos would make it throw. The loop then goes on to the next
            // processor's line.
            if (colon != std::string::npos)
                brand = line.substr(line.find_first_not_of(" \t", colon + 1) == std::string::npos
                                        ? line.size()
                                        : line.find_first_not_of(" \t", colon + 1));
        }
    }
    // Leaves space in the 300-byte buffer for the processor count after the name.
    if (brand.size() > 259)
        brand.resize(259);
    char cpu[300];
    FormatToBuffer(cpu, sizeof cpu, "%s (%d CPUs)", brand.c_str(), int(sysconf(_SC_NPROCESSORS_CONF)));
    // Display controllers on the PCI bus, named by vendor and device id.
    std::string disp;
    if (DIR* dir = opendir("/sys/bus/pci/devices")) {
        std::vector<std::string> names;
        while (dirent* e = readdir(dir)) {
            if (e->d_name[0] == '.')
                continue;
            std::string base = std::string("/sys/bus/pci/devices/") + e->d_name + "/";
            std::string cls, vendor, device;
            std::ifstream(base + "class") >> cls;
            // PCI class codes that begin with 03 are display controllers; other devices are
            // skipped.
            if (cls.rfind("0x03", 0) != 0)
                continue;
            std::ifstream(base + "vendor") >> vendor;
            std::ifstream(base + "device") >> device;
            names.push_back(vendor + ":" + device);
        }
        closedir(dir);
        // readdir has no fixed order. Sorting gives the same GPU0, GPU1 numbering on each run with
        // the same devices.
        std::sort(names.begin(), names.end());
        for (size_t i = 0; i < names.size(); ++i)
            disp += "GPU" + std::to_string(i) + ":" + names[i];
    }
    Append(text, "&memphys=%lu&cpu=%s&disp=%s", memphys, cpu, disp.c_str());
}

void BuildSystemInfoParameter(char out[8193])
{
    // Zero-filled and offered one byte short, so the text stays terminated even when it fills the
    // buffer.
    char raw[8193] = {};
    LFormatOutput text{raw, 0, sizeof raw - 1};
    AppendSystemInfo(&text);
    PercentEncode(raw, out, 8193);
}

void BuildDebugRecordParameter(char out[260])
{
    out[0] = 0;
    // Time 0 or no Time at all means there is no record, and the parameter stays empty.
    if (ReadSettingInt64("RDF", "Time", 0) == 0)
        return;
    char id[kSettingTextSize], thread[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, "RDF", "ID", "", id);
    ReadSettingString(kSettingsCurrentUser, "RDF", "Thread", "", thread);
    char idEncoded[260], threadEncoded[260];
    PercentEncode(id, idEncoded, sizeof idEncoded);
    PercentEncode(thread, threadEncoded, sizeof threadEncoded);
    char inner[260];
    FormatToBuffer(inner, sizeof inner, "id=%s&th=%s&cs=", idEncoded, threadEncoded);
    // Second encoding, because this text becomes a single value in the address. A blank in the id
    // is first "%20" and now "%2520", and the "&" between the fields becomes "%26", so it cannot
    // split the outer address.
    PercentEncode(inner, out, 260);
}

void WriteDebugRecord(const char* id)
{
    RecordDiagnosticMessage(id);
}

// Uses UTC, so the name does not depend on the user's time zone. The four random digits make a
// clash unlikely between reports named in the same second.
void MakeRemoteDumpName(int64_t now, char out[260])
{
    time_t t = time_t(now);
    tm utc;
    gmtime_r(&t, &utc);
    SeedRandom();
    char date[32], clock[32];
    // tm counts years from 1900 and months from 0, hence the two corrections.
    FormatToBuffer(date, sizeof date, "%.4d-%.2d-%.2d", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday);
    FormatToBuffer(clock, sizeof clock, "%.2d-%.2d-%.2d", utc.tm_hour, utc.tm_min, utc.tm_sec);
    FormatToBuffer(out, 260, "Mac_%s_%s-%s-%04d.crash", "Klangor", date, clock, rand() % 10000);
}

// dumpName may be null or empty; the address then has no dump field. The address holds data as one
// encoded value, so its inner "&" and "=" are escaped.
void BuildBugReportURL(const char* dumpName, char out[8193])
{
    static char data[8193];
    memset(data, 0, sizeof data);
    LFormatOutput text{data, 0, sizeof data - 1};
    if (dumpName && *dumpName)
        Append(&text, "dump=%s&", dumpName);
    Append(&text, "memfrhp=%d&memfrlg=%d", int(GetAvailableMemory() >> 20),
           int((uint64_t(sysconf(_SC_AVPHYS_PAGES)) * uint64_t(sysconf(_SC_PAGESIZE))) >> 20));
    Append(&text, "&");
    AppendSystemInfo(&text);
    static char encoded[8193];
    PercentEncode(data, encoded, sizeof encoded);
    char rdf[260];
    // Already encoded on return, so rdf goes into the address as it is, unlike iid and data.
    BuildDebugRecordParameter(rdf);
    char iid[260], iidEncoded[260];
    ReadSettingString(kSettingsCurrentUser, "Software", "IID", "", iid);
    PercentEncode(iid, iidEncoded, sizeof iidEncoded);
    uint8_t major, minor, patch;
    GetSystemVersion(&major, &minor, &patch);
    char host[260];
    GetMakerHost(MakerHost::kWebSite, host);
    // The system version is written without a separator and with a two-digit minor number: 12 and
    // 5 give "Mac1205".
    FormatToBuffer(
        out, 8193,
        "https://%s/software/bug.html?software=Klangor&version=%s&xi=AbTermOrHang-Mac%d%02d&iid=%s&data=%"
        "s&rdf=%s",
        host, kProgramVersionText, int(major), int(minor), iidEncoded, encoded, rdf);
}

// Sends the report as one multipart form field. result carries the state through the steps: 0 goes
// on, 1 is a cancel, 2 a failure, and each step runs only while it is 0. That way the connection
// and the file are closed at one place below.
int UploadCrashReportFile(LTaskContext* task, const char* reportPath, const char* remoteName)
{
    if (task->IsCancelled())
        return 1;
    // O_NONBLOCK keeps open from hanging if the name turns out to be a pipe without a writer;
    // regular files are read as usual.
    int fd = open(reportPath, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    // The lock is tried once without waiting, so a report that another process holds exclusively
    // gives 2 at once.
    if (fd < 0 || flock(fd, LOCK_SH | LOCK_NB) != 0) {
        if (fd >= 0)
            close(fd);
        return 2;
    }
    char host[260];
    GetMakerHost(MakerHost::kCrashDumpServer, host);
    const char* path = "/minidumpupload";
    LSocketConnection connection;
    int result = task->IsCancelled() ? 1 : connection.Connect(task, host, 60000);
    struct stat st;
    std::string partHead, requestHead;
    if (result == 0) {
        char buffer[1024];
        FormatToBuffer(
            buffer, sizeof buffer,
            "--%s\r\nContent-Disposition: form-data; name=\"file\"; filename=\"%s\"\r\nContent-Type: "
            "%s\r\n\r\n",
            kBoundary, remoteName, "application/octet-stream");
        partHead = buffer;
        // The 35 bytes are the closing line: 27 for the boundary, 4 for its dashes and 4 for two
        // line ends. The sum must stay within 32 bits because it is printed with %u below. fstat
        // comes first, so st is filled before its size is used here or later.
        if (fstat(fd, &st) != 0 || uint64_t(partHead.size()) + uint64_t(st.st_size) + 35 > 4294967294ull)
            result = 2;
    }
    if (result == 0) {
        char buffer[1024];
        uint64_t length = uint64_t(partHead.size()) + uint64_t(st.st_size) + 35;
        FormatToBuffer(buffer, sizeof buffer,
                       "POST %s HTTP/1.0\r\nHost: %s\r\nContent-Type: multipart/form-data; boundary=%s\r\n"
                       "Content-Length: %u\r\n\r\n",
                       path, host, kBoundary, uint32_t(length));
        requestHead = buffer;
        result =
            task->IsCancelled() ? 1 : connection.SendAll(task, requestHead.data(), requestHead.size(), 60000);
    }
    if (result == 0)
        result = task->IsCancelled() ? 1 : connection.SendAll(task, partHead.data(), partHead.size(), 60000);
    // The report goes in blocks straight from the file.
    uint64_t left = result == 0 ? uint64_t(st.st_size) : 0;
    double done = 0;
    char block[4096];
    while (result == 0 && left > 0) {
        size_t n = size_t(std::min<uint64_t>(sizeof block, left));
        if (task->IsCancelled()) {
            result = 1;
            break;
        }
        ssize_t r = read(fd, block, n);
        // Content-Length has already been sent, so the promised number of bytes must follow. A
        // short read, as when the file has shrunk, ends the upload with 2.
        if (r != ssize_t(n)) {
            result = 2;
            break;
        }
        result = connection.SendAll(task, block, n, 60000);
        left -= n;
        // A file of 10000 bytes goes out as 4096, 4096 and 1808, which moves the progress to about
        // 0.41, 0.82 and 1. An empty file never enters the loop, so there is no division by zero.
        done += double(n) / double(st.st_size);
        task->SetProgress(done);
    }
    if (result == 0) {
        char closing[64];
        FormatToBuffer(closing, sizeof closing, "\r\n--%s--\r\n", kBoundary);
        result = task->IsCancelled() ? 1 : connection.SendAll(task, closing, strlen(closing), 60000);
    }
    if (result == 0) {
        LStringLongTemplate<char> line;
        result = connection.ReadLine(task, &line, 30000);
        int status = 0;
        if (result == 0 && line.Text())
            sscanf(line.Text(), "HTTP/%*d.%*d %d %*s", &status);
    }
    // Reached from each state, including a failed connect; closing fd also gives up the shared
    // lock.
    connection.Close();
    close(fd);
    return result;
}

void UploadCrashReport(bool sendFile, LTaskContext* task)
{
    std::string report;
    char remote[260] = {};
    if (sendFile && FindLatestCrashReport(report) && !report.empty())
        MakeRemoteDumpName(int64_t(time(nullptr)), remote);
    else
        report.clear();
    static char url[8193];
    BuildBugReportURL(remote, url);
    OpenServerURL(url);
    if (report.empty())
        return;
    LProgressTask* progress = nullptr;
    // A progress window is created only when the caller brings no task. A task passed in stays the
    // caller's and is neither finished nor deleted here.
    if (!task) {
        progress = new LProgressTask("Uploading Crash Dump File");
        progress->CreateProgressWindow(nullptr);
        progress->BeginProgress();
        task = progress;
    }
    task->SetStatusText("Uploading crash dump file", 0);
    UploadCrashReportFile(task, report.c_str(), remote);
    // The report is gone after every attempt, sent or not.
    unlink(report.c_str());
    if (progress) {
        progress->Finish();
        delete progress;
    }
}

void SetCrashReportPollIntervalForTesting(uint32_t ms)
{
    gPollMs = ms;
}

// Looks up to 12 times with a pause after each round, so with the default 5000 ms it waits about a
// minute at most before asking. The question appears in any case; recent only decides whether a
// file goes along.
int RunCrashHandlerJob()
{
    // Taken once before the loop, so the limit does not move while waiting: a report changed up to
    // ten seconds before the start counts, as does any written later. An older one from an earlier
    // crash keeps the loop going.
    time_t now = time(nullptr);
    bool recent = false;
    for (int i = 0; i < 12 && !recent; ++i) {
        std::string report;
        if (FindLatestCrashReport(report)) {
            struct stat st;
            int64_t modified = stat(report.c_str(), &st) == 0 ? int64_t(st.st_mtime) : 0;
            if (modified >= int64_t(now) - 10) {
                recent = true;
                break;
            }
        }
        // Splits milliseconds into seconds and nanoseconds: 5250 gives 5 s and 250000000 ns.
        timespec pause{time_t(gPollMs / 1000), long(gPollMs % 1000) * 1000000L};
        // After a signal nanosleep stores the remaining time in pause, so the next call sleeps
        // only the rest.
        while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
        }
    }
    LMessageBox box(nullptr, kCrashHandlerQuestion, "Abnormal Termination Detected");
    box.style = 1;
    strcpy(box.button1, "Report Bug");
    strcpy(box.button2, "No");
    if (box.Show() == 1)
        UploadCrashReport(recent);
    return 0;
}

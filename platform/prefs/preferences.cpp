/*
 * Keeps small key and value texts in one XML property-list file per domain, with an in-memory copy
 * in front of each file. A read takes the domain's mutex, looks first at changes held back by a
 * batch, then at the cache, which Refresh reloads when the file's stamp differs. A write runs
 * through ApplyLocked, which takes a lock shared with other processes, refreshes, merges the
 * changes and replaces the file by rename. While a batch is open, writes only collect in memory,
 * and the outermost EndWriteBatch sends them down that same path.
 */
#include "platform/prefs/preferences.h"

#include "platform/system/home_folder.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>

namespace platform {

namespace prefs {

namespace {

// A writer never holds the lock for long: waits start at 1 ms (a child
// process between fork and exec briefly shares a held lock) and grow to
// 50 ms; after 4 s the lock is reported busy.
constexpr int kLockWaitLimitMs = 4000;
constexpr int kLockLongestSleepMs = 50;
constexpr mode_t kFileMode = 0600;

// What stat can tell about a file's identity and content. A replacement by rename brings another
// inode, and an edit in place moves size, mtime or ctime, so a difference means the cache must be
// loaded again. Two absent files compare equal.
struct FileStamp
{
    bool present = false;
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    timespec mtime{};
    timespec ctime{};

    bool operator==(const FileStamp& o) const
    {
        return present == o.present && dev == o.dev && ino == o.ino && size == o.size &&
               mtime.tv_sec == o.mtime.tv_sec && mtime.tv_nsec == o.mtime.tv_nsec &&
               ctime.tv_sec == o.ctime.tv_sec && ctime.tv_nsec == o.ctime.tv_nsec;
    }
};

struct Domain
{
    // Guards every field below and is held across file access too. DomainFor is called before it
    // is taken, so gDomainsMutex is not requested while a domain is locked.
    std::mutex mutex;
    bool loaded = false;
    bool damaged = false; // the file as loaded could not be read or parsed
    std::string path;     // the path the cache was loaded from (XDG_CONFIG_HOME may change in tests)
    FileStamp stamp;
    // The map's byte order carries over to the written file and to CopyKeyList.
    std::map<std::string, std::string> values;
    // Changes held back by a write batch, over what the file says.
    std::map<std::string, std::optional<std::string>> pending;
};

// Guards the gDomains map only; the contents of a Domain have their own mutex.
std::mutex gDomainsMutex;
// Counts for the whole process: a batch begun on one thread also holds back the changes of the
// others.
std::atomic<int> gBatchDepth{0};
std::atomic<pid_t> gBatchOwner{0};
std::map<std::string, std::unique_ptr<Domain>> gDomains;

// Creates the domain on first use. Entries are not removed and the unique_ptr keeps each address
// fixed, so the reference stays valid after the map's lock is released.
Domain& DomainFor(const std::string& name)
{
    std::lock_guard<std::mutex> lock(gDomainsMutex);
    auto& slot = gDomains[name];
    if (!slot)
        slot = std::make_unique<Domain>();
    return *slot;
}

FileStamp StampOf(const std::string& path)
{
    FileStamp s;
    struct stat st;
    if (stat(path.c_str(), &st) == 0) {
        s.present = true;
        s.dev = st.st_dev;
        s.ino = st.st_ino;
        s.size = st.st_size;
        s.mtime = st.st_mtim;
        s.ctime = st.st_ctim;
    }
    return s;
}

// Sets *missing only when open reports ENOENT, so the caller can tell an absent file from one that
// exists but cannot be read.
bool ReadFileText(const std::string& path, std::string* text, bool* missing)
{
    *missing = false;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        *missing = (errno == ENOENT);
        return false;
    }
    text->clear();
    char buf[16384];
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            close(fd);
            return false;
        }
        if (n == 0)
            break;
        text->append(buf, static_cast<size_t>(n));
    }
    close(fd);
    return true;
}

// Loads the file into the domain when it changed since the last load. A file
// that does not parse reads as empty (and is kept aside before the next write).
// Returns false when the file exists but cannot be read or parsed.
bool Refresh(Domain& d, const std::string& path)
{
    // The stamp is taken before the text is read. If the file is replaced in between, the cache
    // carries the older stamp and the next call loads again; a stamp taken afterwards could vouch
    // for text that was not read.
    FileStamp now = StampOf(path);
    if (d.loaded && d.path == path && d.stamp == now)
        return !d.damaged;
    d.values.clear();
    d.loaded = true;
    // Set in advance, so that each early failure below leaves an empty domain marked damaged. Only
    // the two successful ends clear it.
    d.damaged = true;
    d.path = path;
    d.stamp = now;
    std::string text;
    bool missing = !now.present;
    // ReadFileText may set missing itself when the file vanishes between stat and open. The second
    // test of missing lets that count as an absent file, not as a failure.
    if (!missing && !ReadFileText(path, &text, &missing) && !missing)
        return false;
    if (missing) {
        d.damaged = false;
        return true;
    }
    std::vector<std::pair<std::string, std::string>> list;
    if (!ParsePropertyList(text, &list))
        return false;
    // When a key occurs twice in the file, the later entry wins.
    for (auto& kv : list)
        d.values[kv.first] = std::move(kv.second);
    d.damaged = false;
    return true;
}

// write may accept only a part: after 4096 of 10000 bytes the loop goes on at offset 4096 with
// 5904 left. A result of 0 counts as failure, so the loop cannot spin without progress.
bool WriteAll(int fd, const std::string& text)
{
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Works from the deepest folder upwards: for a missing "/home/u/.config" it first ensures
// "/home/u", then makes the last part. The test for a slash above position 0 ends the recursion
// below the root. An existing path that is not a folder is a failure.
bool EnsureFolder(const std::string& folder)
{
    struct stat st;
    if (stat(folder.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode);
    // Create missing parents too; the config folder is private to the user.
    size_t slash = folder.rfind('/');
    if (slash != std::string::npos && slash > 0 && !EnsureFolder(folder.substr(0, slash)))
        return false;
    // EEXIST is fine: another process may have made the folder since the stat above.
    return mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}

// Holds the domain's lock file (beside the data file, which is replaced by
// rename and so cannot carry the lock itself).
class DomainLock
{
public:
    // The constructor may give up, so the caller must ask held() before touching the data file.
    explicit DomainLock(const std::string& path)
    {
        fd_ = open((path + ".lck").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, kFileMode);
        if (fd_ < 0)
            return;
        int waitedMs = 0;
        // The sleeps run 1, 2, 4, 8, 16, 32 and then 50 ms. The first six add up to 63 ms and 79
        // more of 50 ms reach 4013, where one last attempt is made before the loop ends. Only the
        // requested sleep time is counted.
        for (int sleepMs = 1;; sleepMs = std::min(sleepMs * 2, kLockLongestSleepMs)) {
            if (flock(fd_, LOCK_EX | LOCK_NB) == 0) {
                held_ = true;
                return;
            }
            if (errno != EWOULDBLOCK && errno != EINTR)
                return;
            if (waitedMs >= kLockWaitLimitMs)
                break;
            usleep(sleepMs * 1000);
            waitedMs += sleepMs;
        }
        fprintf(stderr, "preferences: %s stayed locked by another writer; the change was not written\n",
                path.c_str());
    }
    ~DomainLock()
    {
        // The lock file itself stays on disk. If it were unlinked, one process could hold the old
        // inode while another locks a new file of the same name.
        if (fd_ >= 0)
            close(fd_); // releases the flock
    }
    bool held() const { return held_; }

private:
    int fd_ = -1;
    bool held_ = false;
};

// The caller holds d.mutex. Returns true also when the changes alter nothing, and updates the
// cache only after the new file is in place.
bool ApplyLocked(Domain& d, const std::string& path, const std::vector<Change>& changes)
{
    size_t slash = path.rfind('/');
    // The folder has to exist before the lock is taken, because the lock file lives in it.
    if (slash == std::string::npos || !EnsureFolder(path.substr(0, slash)))
        return false;
    DomainLock lock(path);
    if (!lock.held())
        return false;
    // Re-read under the lock so another process's changes are not lost.
    if (!Refresh(d, path)) {
        // Unreadable or damaged: keep it for the user instead of overwriting it.
        std::string aside = path + ".damaged";
        if (rename(path.c_str(), aside.c_str()) != 0)
            return false;
        fprintf(stderr, "preferences: %s could not be read; kept as %s\n", path.c_str(), aside.c_str());
        // The file now starts from nothing, and the changes are applied to an empty set. The stamp
        // still describes the file moved away, so a later Refresh notices the difference even if
        // nothing is written below.
        d.values.clear();
        d.damaged = false;
    }
    // Work on a copy: if writing fails, d.values still matches the file on disk.
    std::map<std::string, std::string> next = d.values;
    bool changed = false;
    for (const Change& c : changes) {
        if (c.second) {
            auto it = next.find(c.first);
            if (it == next.end() || it->second != *c.second) {
                next[c.first] = *c.second;
                changed = true;
            }
        } else if (next.erase(c.first)) {
            changed = true;
        }
    }
    // Setting a key to the value it has, or removing an absent key, costs no rewrite and leaves
    // the file's stamp alone.
    if (!changed)
        return true;
    std::vector<std::pair<std::string, std::string>> list(next.begin(), next.end());
    std::string text = FormatPropertyList(list);

    // The temporary file sits in the same folder because rename replaces a file atomically only
    // within one file system. Readers see the old text or the new one, not a part.
    std::string temp = path + ".XXXXXX";
    std::vector<char> tempName(temp.begin(), temp.end());
    tempName.push_back('\0');
    int fd = mkostemp(tempName.data(), O_CLOEXEC); // mkostemp creates 0600
    if (fd < 0)
        return false;
    // fsync comes before the rename, so that the final name does not point at data that has not
    // reached the disk.
    bool ok = fchmod(fd, kFileMode) == 0 && WriteAll(fd, text) && fsync(fd) == 0;
    // close stands on the left of && so that it runs even when an earlier step failed.
    ok = (close(fd) == 0) && ok;
    if (!ok || rename(tempName.data(), path.c_str()) != 0) {
        unlink(tempName.data());
        return false;
    }
    d.values = std::move(next);
    // Still under the file lock, so the stamp belongs to the file just written and the next read
    // needs no reload.
    d.stamp = StampOf(path);
    d.path = path;
    return true;
}

// Makes text fit for element content. Quotes stay as they are, since the text is not placed in
// attributes.
void AppendEscaped(std::string& out, const std::string& text)
{
    for (unsigned char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        default:
            // c is unsigned, so the bytes of multi-byte UTF-8 characters are above 0x20 and pass
            // through unchanged. A CR becomes "&#13;"; the longest reference, "&#31;", fits in ref
            // with its terminator.
            if (c < 0x20 && c != '\t' && c != '\n') {
                // Control bytes (and CR, which XML readers fold) as character references.
                char ref[8];
                snprintf(ref, sizeof ref, "&#%u;", c);
                out += ref;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
}

// Appends one code point as one to four bytes: 0x20AC becomes E2 82 AC. Unescape rejects values
// above 0x10FFFF beforehand, so four bytes are enough.
void AppendUtf8(std::string& out, unsigned long cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// The reverse of AppendEscaped, which also takes quot, apos and hexadecimal references. An unknown
// or unfinished entity fails the whole text, and *out then holds only the part converted so far.
bool Unescape(const std::string& in, std::string* out)
{
    out->clear();
    for (size_t i = 0; i < in.size(); ++i) {
        if (in[i] != '&') {
            *out += in[i];
            continue;
        }
        size_t semi = in.find(';', i);
        // The limit keeps a stray '&' from pairing with a distant semicolon. The longest plain
        // reference, "&#x10FFFF;", has its semicolon 9 places after the '&'.
        if (semi == std::string::npos || semi - i > 12)
            return false;
        std::string ent = in.substr(i + 1, semi - i - 1);
        if (ent == "amp")
            *out += '&';
        else if (ent == "lt")
            *out += '<';
        else if (ent == "gt")
            *out += '>';
        else if (ent == "quot")
            *out += '"';
        else if (ent == "apos")
            *out += '\'';
        else if (ent.size() > 1 && ent[0] == '#') {
            // "&#0;" is how AppendEscaped writes a NUL byte, so it reads back as one.
            bool hex = ent[1] == 'x' || ent[1] == 'X';
            // For "&#x41;" ent is "#x41", so the digits start at index 2 and give 65, the letter
            // A. A reference without digits, such as "&#x;", leaves end equal to digits and is
            // refused.
            const char* digits = ent.c_str() + (hex ? 2 : 1);
            char* end = nullptr;
            unsigned long cp = strtoul(digits, &end, hex ? 16 : 10);
            if (!end || end == digits || *end != '\0' || cp > 0x10FFFF)
                return false;
            AppendUtf8(*out, cp);
        } else {
            return false;
        }
        // Continue at the semicolon; the loop's increment steps past it.
        i = semi;
    }
    return true;
}

// A small reader for the plist subset: tags, text between them, comments,
// processing instructions and a doctype.
class PlistReader
{
public:
    // Keeps a reference, not a copy: the text must outlive the reader.
    explicit PlistReader(const std::string& t) : text_(t) {}

    // Next tag; text before it goes into *textBefore. False at the end or on a
    // malformed tag.
    bool NextTag(std::string* name, bool* closing, bool* selfClosing, std::string* textBefore)
    {
        for (;;) {
            size_t lt = text_.find('<', pos_);
            if (lt == std::string::npos)
                return false;
            if (textBefore)
                textBefore->assign(text_, pos_, lt - pos_);
            // Comments are tested before the search for '>', because a comment may contain that
            // character.
            if (text_.compare(lt, 4, "<!--") == 0) {
                size_t e = text_.find("-->", lt + 4);
                if (e == std::string::npos)
                    return false;
                pos_ = e + 3;
                continue;
            }
            size_t gt = text_.find('>', lt);
            if (gt == std::string::npos)
                return false;
            if (text_[lt + 1] == '?' || text_[lt + 1] == '!') {
                pos_ = gt + 1;
                continue;
            }
            std::string inner = text_.substr(lt + 1, gt - lt - 1);
            pos_ = gt + 1;
            *closing = !inner.empty() && inner[0] == '/';
            *selfClosing = !inner.empty() && inner.back() == '/';
            // For "</key>" inner is "/key" and the name starts at 1; for "<string/>" it ends at
            // the slash; for a tag with attributes it ends at the first blank. The attributes are
            // ignored.
            size_t b = *closing ? 1 : 0;
            size_t e = b;
            while (e < inner.size() && inner[e] != ' ' && inner[e] != '/' && inner[e] != '\t' &&
                   inner[e] != '\n' && inner[e] != '\r')
                ++e;
            *name = inner.substr(b, e - b);
            return !name->empty();
        }
    }

private:
    const std::string& text_;
    size_t pos_ = 0;
};

// Skips the element whose opening tag was just read, nested ones included.
bool SkipElement(PlistReader& r, const std::string& opened)
{
    // Counts open elements. After "<array>", the tags "<string>", "</string>" and "</array>" take
    // the depth from 1 to 2, 1 and 0. Only the last closing name is compared with the opened one.
    int depth = 1;
    std::string name;
    bool closing, selfClosing;
    while (depth > 0) {
        if (!r.NextTag(&name, &closing, &selfClosing, nullptr))
            return false;
        if (closing)
            --depth;
        else if (!selfClosing)
            ++depth;
    }
    return name == opened;
}

} // namespace

std::string ConfigFolder()
{
    // A relative path is ignored, as the result would then depend on the current directory.
    const char* xdg = getenv("XDG_CONFIG_HOME");
    if (xdg && xdg[0] == '/')
        return xdg;
    std::string home = HomeFolder();
    return home.empty() ? std::string() : home + "/.config";
}

std::string DomainFile(const std::string& domain)
{
    // A leading dot would allow ".." and hidden files, a slash would leave the folder, and a NUL
    // byte would cut the path short at c_str().
    if (domain.empty() || domain[0] == '.' || domain.find('/') != std::string::npos ||
        domain.find('\0') != std::string::npos)
        return std::string();
    // Without a home folder there is no file: nothing is read and writes fail.
    std::string folder = ConfigFolder();
    if (folder.empty())
        return std::string();
    return folder + "/" + domain + ".plist";
}

std::optional<std::string> CopyValue(const std::string& domain, const std::string& key)
{
    std::string path = DomainFile(domain);
    if (path.empty())
        return std::nullopt;
    Domain& d = DomainFor(domain);
    std::lock_guard<std::mutex> lock(d.mutex);
    // A held change wins over the file. A held removal is an entry without a value, so it answers
    // nullopt here even though the file still has the key.
    if (auto held = d.pending.find(key); held != d.pending.end())
        return held->second;
    Refresh(d, path);
    auto it = d.values.find(key);
    if (it == d.values.end())
        return std::nullopt;
    return it->second;
}

bool SetValue(const std::string& domain, const std::string& key, const std::optional<std::string>& value)
{
    return Apply(domain, {Change(key, value)});
}

bool Apply(const std::string& domain, const std::vector<Change>& changes)
{
    std::string path = DomainFile(domain);
    if (path.empty())
        return false;
    Domain& d = DomainFor(domain);
    std::lock_guard<std::mutex> lock(d.mutex);
    // The domain is in gDomains and its mutex is held before the depth is read. If the depth is
    // above 0, the outermost EndWriteBatch has yet to lower it, so it will list this domain, wait
    // for the mutex and find the change.
    if (gBatchDepth.load() > 0) {
        for (const Change& c : changes)
            d.pending[c.first] = c.second;
        return true;
    }
    return ApplyLocked(d, path, changes);
}

void BeginWriteBatch()
{
    static std::once_flag atExit;
    // A process that ends inside a batch still writes what it held back; a
    // forked child that exits leaves its parent's changes to the parent.
    std::call_once(atExit, [] {
        // Unwinds all open levels; the write happens when the last one closes.
        atexit([] {
            while (getpid() == gBatchOwner.load() && gBatchDepth.load() > 0)
                EndWriteBatch();
        });
    });
    // Only the outermost call records the process. A batch nested by a forked child leaves the
    // parent as owner.
    if (gBatchDepth.fetch_add(1) == 0)
        gBatchOwner.store(getpid());
}

bool EndWriteBatch()
{
    // depth ends up as the value before the decrement. A failed exchange reloads it, and a call
    // without an open batch stays at 0 instead of going negative.
    int depth = gBatchDepth.load();
    while (depth > 0 && !gBatchDepth.compare_exchange_weak(depth, depth - 1)) {
    }
    // 1 means that this call closed the outermost batch; an inner end has nothing to write.
    if (depth != 1)
        return true;
    // The names are copied because DomainFor below locks gDomainsMutex itself, and that mutex is
    // not recursive. It also keeps other domains usable during the slow writes.
    std::vector<std::string> names;
    {
        std::lock_guard<std::mutex> lock(gDomainsMutex);
        for (const auto& entry : gDomains)
            names.push_back(entry.first);
    }
    bool ok = true;
    for (const std::string& name : names) {
        Domain& d = DomainFor(name);
        std::lock_guard<std::mutex> lock(d.mutex);
        if (d.pending.empty())
            continue;
        std::vector<Change> changes(d.pending.begin(), d.pending.end());
        d.pending.clear();
        std::string path = DomainFile(name);
        if (path.empty() || !ApplyLocked(d, path, changes)) {
            fprintf(stderr, "preferences: the held-back changes of %s could not be written\n", name.c_str());
            ok = false;
        }
    }
    return ok;
}

bool Synchronize(const std::string& domain)
{
    std::string path = DomainFile(domain);
    if (path.empty())
        return false;
    Domain& d = DomainFor(domain);
    std::lock_guard<std::mutex> lock(d.mutex);
    // Forces a load even if the stamp matches. Held changes stay pending.
    d.loaded = false;
    return Refresh(d, path);
}

std::vector<std::string> CopyKeyList(const std::string& domain)
{
    std::vector<std::string> keys;
    std::string path = DomainFile(domain);
    if (path.empty())
        return keys;
    Domain& d = DomainFor(domain);
    std::lock_guard<std::mutex> lock(d.mutex);
    Refresh(d, path);
    keys.reserve(d.values.size());
    for (const auto& kv : d.values) {
        // Skips keys whose removal is held back.
        auto held = d.pending.find(kv.first);
        if (held == d.pending.end() || held->second)
            keys.push_back(kv.first);
    }
    for (const auto& kv : d.pending) {
        // Adds keys that exist only in the batch, each at its sorted place. With a and c in the
        // file, a held removal of a and a held b, the first loop gives c and this one gives b, c.
        if (kv.second && !d.values.count(kv.first))
            keys.insert(std::lower_bound(keys.begin(), keys.end(), kv.first), kv.first);
    }
    return keys;
}

std::string FormatPropertyList(const std::vector<std::pair<std::string, std::string>>& values)
{
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n";
    for (const auto& kv : values) {
        out += "\t<key>";
        AppendEscaped(out, kv.first);
        out += "</key>\n\t<string>";
        AppendEscaped(out, kv.second);
        out += "</string>\n";
    }
    out += "</dict>\n</plist>\n";
    return out;
}

// On failure *values may hold the entries read up to that point, so callers use it only after
// true. Refresh copies it into the cache after that test.
bool ParsePropertyList(const std::string& text, std::vector<std::pair<std::string, std::string>>* values)
{
    values->clear();
    PlistReader r(text);
    std::string name, between;
    bool closing, selfClosing;
    if (!r.NextTag(&name, &closing, &selfClosing, nullptr) || name != "plist" || closing)
        return false;
    if (!r.NextTag(&name, &closing, &selfClosing, nullptr))
        return false;
    if (name == "plist" && closing)
        return true; // an empty plist
    if (name != "dict" || closing)
        return false;
    if (selfClosing)
        return true;
    for (;;) {
        if (!r.NextTag(&name, &closing, &selfClosing, nullptr))
            return false;
        if (closing && name == "dict")
            break;
        if (closing || name != "key")
            return false;
        std::string rawKey, key;
        // "<key/>" stands for an empty key; it has no closing tag to read.
        if (selfClosing) {
            rawKey.clear();
        } else if (!r.NextTag(&name, &closing, &selfClosing, &rawKey) || !closing || name != "key") {
            return false;
        }
        if (!Unescape(rawKey, &key))
            return false;
        if (!r.NextTag(&name, &closing, &selfClosing, nullptr) || closing)
            return false;
        if (name == "string") {
            std::string raw, value;
            if (!selfClosing &&
                (!r.NextTag(&name, &closing, &selfClosing, &raw) || !closing || name != "string"))
                return false;
            if (!Unescape(raw, &value))
                return false;
            // Duplicate keys are kept here in file order; the caller decides between them.
            values->emplace_back(std::move(key), std::move(value));
        } else if (!selfClosing && !SkipElement(r, name)) {
            return false;
        }
    }
    // After the dict only the closing plist tag is accepted, so a text cut off before it fails.
    return r.NextTag(&name, &closing, &selfClosing, nullptr) && closing && name == "plist";
}

} // namespace prefs

} // namespace platform
